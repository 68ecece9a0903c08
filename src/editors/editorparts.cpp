#include "editors/editorparts.h"

#include <QAction>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QDialog>
#include <QRadioButton>

#include "controls/krcomctrls.h"
#include "controls/krimagelist.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

TkrEditorActions AddEditorActions(QDialog *owner, QBoxLayout *layout, const QString &deleteHint)
{
    TkrEditorActions acts;
    acts.Bar = new TkrToolBar(owner);
    acts.Bar->setObjectName(u"tolCmd"_s);
    acts.Bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto action = [&](const char *name, const QString &caption, const QString &hint, int image) {
        auto *a = new QAction(caption, owner);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint.section(u'|', 0, 0));
        a->setStatusTip(hint.section(u'|', 1));
        SetButtonImage(a, image);
        acts.Bar->addAction(a);
        if (QWidget *w = acts.Bar->widgetForAction(a))
            w->setMinimumWidth(78);
        return a;
    };
    acts.Ok = action("actOk", u"登録(&C)"_s, u"登録|編集された情報を登録します。"_s, imgRegister);
    acts.Delete = action("actDelete", u"削除(&D)"_s, deleteHint, imgDelete);
    acts.Refresh = action("actRefresh", u"戻す(&R)"_s, u"戻す|編集前の状態に戻します。"_s, imgRevert);
    acts.Exit = action("actExit", u"終了(&X)"_s, u"終了|編集を中断し画面を閉じます。"_s, imgExit);
    layout->addWidget(acts.Bar);
    return acts;
}

QButtonGroup *RadioButtons(QWidget *parent, QBoxLayout *layout, const char *prefix, const QStringList &captions)
{
    auto *group = new QButtonGroup(parent);
    for (int i = 0; i < captions.size(); ++i) {
        auto *b = new QRadioButton(captions[i], parent);
        b->setObjectName(QLatin1String(prefix) + QString::number(i));
        layout->addWidget(b);
        group->addButton(b, i);
    }
    return group;
}

void ConnectEditorActions(QDialog *owner, const TkrEditorActions &acts, const std::function<bool()> &save,
                          const std::function<void()> &show, const std::function<void()> &remove)
{
    QObject::connect(acts.Ok, &QAction::triggered, owner, [owner, save] {
        if (save())
            owner->done(QDialog::Accepted);
    });
    QObject::connect(acts.Refresh, &QAction::triggered, owner, [show] {
        if (MsgBox(u"全ての変更を取り消しますか？"_s, MB_YESNO | MB_ICONQUESTION) == IDYES)
            show();
    });
    QObject::connect(acts.Exit, &QAction::triggered, owner, [owner] { owner->done(QDialog::Rejected); });
    QObject::connect(acts.Delete, &QAction::triggered, owner, remove);
}

void UpdateEditorActions(QAction *ok, QAction *refresh, QAction *remove, bool changed, bool exists)
{
    ok->setEnabled(changed);
    refresh->setEnabled(changed);
    remove->setEnabled(exists);
}
