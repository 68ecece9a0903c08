#include "editors/editorbar.h"

#include <QAction>

#include "controls/krcomctrls.h"
#include "controls/krimagelist.h"

using namespace Qt::StringLiterals;

namespace {

QAction *NewAction(QWidget *owner, const char *name, const QString &caption, const QString &hint, int image)
{
    auto *a = new QAction(caption, owner);
    a->setObjectName(QLatin1String(name));
    a->setToolTip(hint.section(u'|', 0, 0));
    a->setStatusTip(hint.section(u'|', 1));
    SetButtonImage(a, image);
    return a;
}

} // namespace

TkrToolBar *NewEditorBar(QWidget *owner, const QString &deleteHint, TkrEditorActions &actions)
{
    auto *bar = new TkrToolBar(owner);
    bar->setObjectName(u"tolCmd"_s);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    actions.Ok = NewAction(owner, "actOk", u"登録(&C)"_s, u"登録|編集された情報を登録します。"_s, imgRegister);
    actions.Delete = NewAction(owner, "actDelete", u"削除(&D)"_s, deleteHint, imgDelete);
    actions.Refresh = NewAction(owner, "actRefresh", u"戻す(&R)"_s, u"戻す|編集前の状態に戻します。"_s, imgRevert);
    actions.Exit = NewAction(owner, "actExit", u"終了(&X)"_s, u"終了|編集を中断し画面を閉じます。"_s, imgExit);
    for (QAction *a : {actions.Ok, actions.Delete, actions.Refresh, actions.Exit}) {
        bar->addAction(a);
        if (QWidget *w = bar->widgetForAction(a)) {
            w->setObjectName(u"btn"_s + a->objectName().mid(3));
            w->setMinimumWidth(78);
        }
    }
    return bar;
}
