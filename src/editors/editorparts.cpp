/*
 * Builds and wires the parts the small editors have in common. An editor first gets its bar from
 * AddEditorActions, then passes the returned actions to ConnectEditorActions with its own save,
 * show and remove callbacks. UpdateEditorActions holds no state, so the editor has to call it
 * again whenever its edits or its object change.
 */
#include "editors/editorparts.h"

#include <QAction>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QDialog>
#include <QRadioButton>

#include "controls/krcomctrls.h"
#include "controls/krimagelist.h"
#include "controls/krstdctl.h"
#include "diagram/modelview.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

int RelationImage(const TkrModelView *page)
{
    return page && page->ERDType() == etIE ? 9 : 5;
}

int SubTypeImage(const TkrModelView *page)
{
    return page && page->ERDType() == etIE ? 8 : 4;
}

TkrEditorActions AddEditorActions(QDialog *owner, QBoxLayout *layout, const QString &deleteHint)
{
    TkrEditorActions acts;
    NewEditorBar(owner, deleteHint, acts);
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
        // The position is given as the id because QButtonGroup would otherwise assign negative
        // ids, starting at -2.
        group->addButton(b, i);
    }
    return group;
}

// The callbacks are copied into connections that end with owner, so whatever they capture must
// live as long as the dialog.
void ConnectEditorActions(QDialog *owner, const TkrEditorActions &acts, const std::function<bool()> &save,
                          const std::function<void()> &show, const std::function<void()> &remove)
{
    QObject::connect(acts.Ok, &QAction::triggered, owner, [owner, save] {
        // A save that answers false leaves the dialog open with its edits.
        if (save())
            owner->done(QDialog::Accepted);
    });
    QObject::connect(acts.Refresh, &QAction::triggered, owner, [show] {
        if (MsgBox(u"全ての変更を取り消しますか？"_s, MB_YESNO | MB_ICONQUESTION) == IDYES)
            show();
    });
    QObject::connect(acts.Exit, &QAction::triggered, owner, [owner] { owner->done(QDialog::Rejected); });
    // No question is asked and nothing is closed here; both are up to remove.
    QObject::connect(acts.Delete, &QAction::triggered, owner, remove);
}

void UpdateEditorActions(QAction *ok, QAction *refresh, QAction *remove, bool changed, bool exists)
{
    ok->setEnabled(changed);
    refresh->setEnabled(changed);
    remove->setEnabled(exists);
}

void SetNameRules(TkrStrEdit *edit, int maxLength, TEditCharCase letters)
{
    edit->SetMaxLength(maxLength);
    edit->SetCharCase(letters);
}
