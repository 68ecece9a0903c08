/*
 * Builds the shared shell of a storage dialog and runs its load, edit and save cycle, leaving the
 * data itself to the virtual hooks of the derived class. Edits reach SetChanged, which stores the
 * flag and enables the actions from it. Registering, changing the page and closing all save
 * through TrySave, where an EAbort raised by SaveData means that the user stays where they are.
 * The constructor doesn't load anything, as the hooks are still pure virtual at that point, so the
 * derived class has to call ShowData once its own controls exist.
 */
#include "editors/storageeditor.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/kroption.h"
#include "controls/commitinput.h"
#include "controls/krcomctrls.h"
#include "controls/krgrid.h"
#include "controls/krgridedit.h"
#include "controls/krimagelist.h"
#include "controls/krmemo.h"
#include "controls/krmisc_gui.h"
#include "controls/krstdctl.h"
#include "diagram/model.h"
#include "model/modelinstance.h"
#include "model/nameservices.h"
#include "platform/abort.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

namespace {

QAction *NewAction(QWidget *owner, const char *name, const QString &caption, const QString &hint, int image)
{
    auto *a = new QAction(caption, owner);
    a->setObjectName(QLatin1String(name));
    a->setProperty("Hint", hint);
    // The hint holds two texts split at the first bar: "登録|編集された情報を登録します。" gives the tool tip "登録"
    // and the rest as status tip.
    a->setToolTip(hint.section(u'|', 0, 0));
    a->setStatusTip(hint.section(u'|', 1));
    SetButtonImage(a, image);
    return a;
}

} // namespace

QLineEdit *NewNumEdit(QWidget *parent, const char *name, int maxLength)
{
    auto *e = new TkrNumEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->SetMaxLength(maxLength);
    return e;
}

void FollowPNameCase(QLineEdit *edit)
{
    // textEdited fires for typing but not for setText, so the correction below doesn't re-enter
    // this handler, and a name set by the program keeps its stored case.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        const QString cased = ApplyCharCase(text, gOption.PNameCase);
        if (cased != text) {
            // setText moves the cursor to the end, so the position is put back to let typing go on
            // in the middle of a name.
            const int pos = edit->cursorPosition();
            edit->setText(cased);
            edit->setCursorPosition(pos);
        }
    });
}

void DiscardGridEditor(TkrStringGrid *grid)
{
    for (TkrInplaceEditor *e : grid->findChildren<TkrInplaceEditor *>())
        e->hide();
    grid->HideEditor();
}

// AModel must not be null: its instance is read here and gives the length limit of the name.
TfrmStorageEditor::TfrmStorageEditor(QWidget *AOwner, TkrModel *AModel)
    : QDialog(AOwner)
    , FModel(AModel)
    , FRoot(AModel->Instance())
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    tolCmd = new TkrToolBar(this);
    tolCmd->setObjectName(u"tolCmd"_s);
    tolCmd->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    actOk = NewAction(this, "actOk", u"登録(&C)"_s, u"登録|編集された情報を登録します。"_s, imgRegister);
    actDelete = NewAction(this, "actDelete", u"削除(&D)"_s, u"削除|オブジェクトを削除します。"_s, imgDelete);
    actRefresh = NewAction(this, "actRefresh", u"戻す(&R)"_s, u"戻す|表示中の情報を変更前の状態に戻します。"_s, imgRevert);
    actExit = NewAction(this, "actExit", u"終了(&X)"_s, u"終了|画面を閉じます。"_s, imgExit);
    for (QAction *a : {actOk, actDelete, actRefresh, actExit}) {
        tolCmd->addAction(a);
        if (QWidget *w = tolCmd->widgetForAction(a)) {
            // The button takes the action's name with the prefix swapped: "actOk" becomes "btnOk".
            w->setObjectName(u"btn"_s + a->objectName().mid(3));
            w->setMinimumWidth(78);
        }
    }
    root->addWidget(tolCmd);
    auto *nameRow = new QHBoxLayout;
    nameRow->setContentsMargins(6, 4, 6, 4);
    lblName = new QLabel(this);
    lblName->setObjectName(u"lblName"_s);
    // The target's length limits what is typed; a longer stored name is
    // shown whole.
    auto *name = new TkrStrEdit(this);
    name->SetMaxLength(FRoot->GetPNameSize());
    txtName = name;
    txtName->setObjectName(u"txtName"_s);
    nameRow->addWidget(lblName);
    nameRow->addWidget(txtName, 1);
    root->addLayout(nameRow);
    pagObject = new QTabWidget(this);
    pagObject->setObjectName(u"pagObject"_s);
    tabDefine = new QWidget;
    tabDefine->setObjectName(u"tabDefine"_s);
    tabSource = new QWidget;
    tabSource->setObjectName(u"tabSource"_s);
    auto *sl = new QVBoxLayout(tabSource);
    sl->setContentsMargins(0, 0, 0, 0);
    txtDDL = new TkrMemo(tabSource);
    txtDDL->setObjectName(u"txtDDL"_s);
    SetupMemo(txtDDL, TkrMemoProp(gOption.Editor));
    txtDDL->setReadOnly(true);
    sl->addWidget(txtDDL);
    pagObject->addTab(tabDefine, u"定義"_s);
    pagObject->addTab(tabSource, u"DDL"_s);
    root->addWidget(pagObject, 1);

    FollowPNameCase(txtName);
    // textChanged also fires when ShowData fills the name, so ShowData must clear the changed flag
    // after its last setText.
    connect(txtName, &QLineEdit::textChanged, this, [this] { SetChanged(true); });
    connect(actOk, &QAction::triggered, this, [this] {
        CommitActiveInput();
        if (TrySave())
            accept();
    });
    connect(actDelete, &QAction::triggered, this, [this] {
        if (MsgBoxFmt(u"この%sを削除しますか？"_s, {KindName()}, MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION) != IDYES)
            return;
        DeleteObject();
        MarkModelModified();
        // Cleared before reject, as done would otherwise offer to save the object just deleted.
        FChanged = false;
        reject();
    });
    connect(actRefresh, &QAction::triggered, this, [this] {
        if (MsgBox(u"全ての変更を取り消しますか？"_s, MB_YESNO | MB_ICONQUESTION) == IDYES)
            ShowData();
    });
    connect(actExit, &QAction::triggered, this, [this] { reject(); });
    connect(pagObject, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == FPage)
            return;
        const int target = index;
        // The tab has already switched when this signal arrives. Going from page 0 to 1 with
        // changes, page 0 is shown again while the question is open, so that SaveData runs with
        // the edited page current. Cancel or a failed check stays on 0; yes or no moves on to 1.
        if (FChanged) {
            {
                const QSignalBlocker b(pagObject);
                pagObject->setCurrentIndex(FPage);
            }
            if (!AskSave())
                return;
            // FPage still holds the old page here, so an unblocked signal would run this handler
            // again.
            const QSignalBlocker b(pagObject);
            pagObject->setCurrentIndex(target);
        }
        FPage = target;
        // Reloads from the model, which also drops the edits after the answer no.
        ShowData();
    });
}

void TfrmStorageEditor::SetChanged(bool value)
{
    FChanged = value;
    UpdateActions();
}

void TfrmStorageEditor::UpdateActions()
{
    actOk->setEnabled(FChanged);
    actRefresh->setEnabled(FChanged);
    actDelete->setEnabled(Exists());
}

bool TfrmStorageEditor::OnDefinePage() const
{
    return pagObject->currentWidget() == tabDefine;
}

void TfrmStorageEditor::MarkModelModified() const
{
    FModel->SetModified(true);
}

bool TfrmStorageEditor::TrySave()
{
    // Only EAbort is treated as a failed check; the changed flag then stays set and the model is
    // not marked. Other exceptions pass through to the caller.
    try {
        SaveData();
    } catch (const EAbort &) {
        return false;
    }
    MarkModelModified();
    SetChanged(false);
    return true;
}

bool TfrmStorageEditor::AskSave()
{
    switch (MsgBox(u"情報が変更されています。保存しますか？"_s, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
        return TrySave();
    case IDNO:
        // The changed flag stays set here; the ShowData that follows in the page change clears it.
        return true;
    default:
        return false;
    }
}

// accept and reject both end here, so closing by Escape or the window's close button gets the same
// question as the exit action.
void TfrmStorageEditor::done(int r)
{
    if (FClosing) {
        QDialog::done(r);
        return;
    }
    // Must come before FChanged is tested, since committing an open input can still change the
    // data.
    CommitActiveInput();
    int result = r;
    if (r != QDialog::Accepted && FChanged) {
        switch (MsgBox(u"情報が変更されています。保存しますか？"_s, MB_YESNOCANCEL | MB_ICONQUESTION)) {
        case IDYES:
            if (!TrySave())
                return;
            // A save made while closing reports Accepted, so the caller sees the same result as
            // after registering.
            result = QDialog::Accepted;
            break;
        case IDNO:
            break;
        default:
            return;
        }
    }
    FClosing = true;
    QDialog::done(result);
}
