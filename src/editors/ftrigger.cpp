/*
 * Edits one trigger of an entity in a modal dialog. ShowData copies the entity and trigger into
 * the controls, edits raise FChanged through SetChanged, and SaveData checks the name and writes
 * the controls back, creating the trigger first if there was none. The event filter watches the
 * name box, so that a rename is carried into the DDL text when the box loses focus. Closing goes
 * through done(), which offers to save pending edits, while registering and deleting call
 * QDialog::done directly and so skip that question.
 */
#include "editors/ftrigger.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "controls/modelhost.h"
#include "common/kroption.h"
#include "common/krutils.h"
#include "controls/commitinput.h"
#include "controls/krcomctrls.h"
#include "controls/krimagelist.h"
#include "controls/krmemo.h"
#include "controls/krmisc_gui.h"
#include "controls/krstdctl.h"
#include "diagram/model.h"
#include "editors/editorbar.h"
#include "editors/editorclose.h"
#include "editors/editorparts.h"
#include "editorrules/triggerrules.h"
#include "model/dbmapping.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/trigger.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

TfrmTrigger::TfrmTrigger(TkrModelHost *AOwner, TkrEntityInstance *AEntity, TkrTrigger *ATrigger)
    : QDialog(AOwner->HostWidget())
    , FOwner(AOwner)
    , FModel(AOwner->Model()->Instance())
    , FEntity(AEntity)
    , FTrigger(ATrigger)
{
    setObjectName(u"frmTrigger"_s);
    setWindowTitle(u"トリガー"_s);
    setProperty("HelpContext", 16500);
    setWindowIcon(MainImage(104));
    resize(801, 590);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    TkrToolBar *bar = NewEditorBar(this);
    auto action = [&](const char *name, const QString &caption, const QString &hint, int image) {
        return AddEditorCommand(this, bar, name, caption, hint, image);
    };
    actOk = action("actOk", u"登録(&C)"_s, u"登録|編集された情報を登録します。"_s, imgRegister);
    actDelete = action("actDelete", u"削除(&D)"_s, u"削除|表示中のトリガーを削除します。"_s, imgDelete);
    actRefresh = action("actRefresh", u"戻す(&R)"_s, u"戻す|編集前の状態に戻します。"_s, imgRevert);
    actExit = action("actExit", u"終了(&X)"_s, u"終了|編集を中断し画面を閉じます。"_s, imgExit);
    root->addWidget(bar);
    auto *names = new QHBoxLayout;
    names->setContentsMargins(6, 2, 6, 2);
    txtTriggerSchema = new QLineEdit(this);
    txtTriggerSchema->setObjectName(u"txtTriggerSchema"_s);
    txtTriggerSchema->setReadOnly(true);
    txtTriggerName = new TkrStrEdit(this);
    txtTriggerName->setObjectName(u"txtTriggerName"_s);
    txtTriggerName->SetRequired(true);
    SetNameRules(txtTriggerName, FModel->GetPNameSize(), gOption.PNameCase);
    txtTriggerName->installEventFilter(this);
    cmbDBMapping = new QComboBox(this);
    cmbDBMapping->setObjectName(u"cmbDBMapping"_s);
    auto *lblMapping = new QLabel(u"DBマッピング"_s, this);
    names->addWidget(new QLabel(u"スキーマ"_s, this));
    names->addWidget(txtTriggerSchema, 1);
    names->addWidget(new QLabel(u"トリガー名"_s, this));
    names->addWidget(txtTriggerName, 2);
    names->addWidget(lblMapping);
    names->addWidget(cmbDBMapping, 1);
    root->addLayout(names);
    const bool mapping = FModel->DBOption.DBMulti && FModel->DBOption.DBType == dtSQLServer;
    lblMapping->setVisible(mapping);
    cmbDBMapping->setVisible(mapping);
    // The blank entry at index 0 stands for no mapping and is saved as ID 0, so the search in
    // ShowData starts at index 1.
    cmbDBMapping->addItem(QString());
    for (TkrDBMapping *m : FModel->DBMappings())
        cmbDBMapping->addItem(m->Name(), QVariant::fromValue(m->ID()));
    txtDDL = new TkrMemo(this);
    txtDDL->setObjectName(u"txtDDL"_s);
    SetupMemo(txtDDL, TkrMemoProp(gOption.Editor, FModel->DBOption.DBType));
    root->addWidget(txtDDL, 1);

    // textEdited comes from typing and not from setText, so loading a name does not count as an
    // edit.
    connect(txtTriggerName, &QLineEdit::textEdited, this, [this] { SetChanged(true); });
    connect(cmbDBMapping, &QComboBox::activated, this, [this] { SetChanged(true); });
    // textChanged also fires on setText, hence the FLoading test. Blanks added at either end of
    // the text are no change. Once FChanged is up, typing the first text again does not lower it.
    connect(txtDDL, &QsciScintilla::textChanged, this, [this] {
        if (!FLoading && TrimBlank(txtDDL->text()) != TrimBlank(FirstDDL))
            SetChanged(true);
    });
    connect(actOk, &QAction::triggered, this, [this] {
        if (SaveData())
            QDialog::done(QDialog::Accepted);
    });
    connect(actRefresh, &QAction::triggered, this, [this] {
        if (MsgBox(u"全ての変更を取り消しますか？"_s, MB_YESNO | MB_ICONQUESTION) == IDYES)
            ShowData();
    });
    connect(actExit, &QAction::triggered, this, [this] { done(QDialog::Rejected); });
    connect(actDelete, &QAction::triggered, this, [this] {
        if (!FTrigger || MsgBoxFmt(u"この%sを削除しますか？"_s, {u"トリガー"_s},
                                   MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
            return;
        // The order matters: the backup is written while the trigger still exists, and FTrigger is
        // cleared after the delete so that nothing uses the dead pointer. The dialog then returns
        // Rejected although the model was modified.
        TkrModel *doc = FOwner->Model();
        doc->SaveToDelFile(doc->DelFileName());
        delete FTrigger;
        FTrigger = nullptr;
        doc->SetModified(true);
        FChanged = false;
        QDialog::done(QDialog::Rejected);
    });
    ShowData();
}

void TfrmTrigger::ShowData()
{
    FLoading = true;
    txtTriggerSchema->setText(FEntity->Schema());
    int map = 0;
    // The loop does not run for an ID of 0 or less, and an ID missing from the list finds no
    // match. In both cases map stays 0, the blank entry.
    for (int i = 1; i < cmbDBMapping->count() && FEntity->DBMappingID() > 0; ++i)
        if (cmbDBMapping->itemData(i).toLongLong() == FEntity->DBMappingID())
            map = i;
    cmbDBMapping->setCurrentIndex(map);
    txtTriggerName->setText(FTrigger ? FTrigger->Name() : QString());
    txtDDL->setText(FTrigger ? FTrigger->DDL().join(u'\n') : QString());
    // Read back from the editor instead of the trigger, so later comparisons are between two texts
    // that the editor itself returned.
    FirstDDL = txtDDL->text();
    // Must be lowered before SetChanged, which does nothing while loading.
    FLoading = false;
    SetChanged(false);
}

void TfrmTrigger::SetChanged(bool v)
{
    if (FLoading)
        return;
    FChanged = v;
    actOk->setEnabled(v);
    actRefresh->setEnabled(v);
    actDelete->setEnabled(FTrigger != nullptr);
}

bool TfrmTrigger::eventFilter(QObject *o, QEvent *e)
{
    if (o == txtTriggerName) {
        if (e->type() == QEvent::FocusIn)
            FNameOnEnter = txtTriggerName->text();
        else if (e->type() == QEvent::FocusOut)
            txtTriggerNameExit();
    }
    // The focus events are only observed; they still go on to the box.
    return QDialog::eventFilter(o, e);
}

void TfrmTrigger::txtTriggerNameExit()
{
    const QString before = txtDDL->text();
    const QString after = TriggerDDLForName(*FModel, *FEntity, txtTriggerSchema->text(), FNameOnEnter,
                                            txtTriggerName->text(), before);
    // This setText fires textChanged, which raises FChanged when the new text differs from the
    // loaded one.
    if (after != before)
        txtDDL->setText(after);
    // The current name becomes the next old name, so a second call without a new FocusIn does not
    // replace the earlier name again.
    FNameOnEnter = txtTriggerName->text();
}

bool TfrmTrigger::SaveData()
{
    // Runs before any control is read, so that input it commits is part of what is checked and
    // written.
    CommitActiveInput();
    const QString name = txtTriggerName->text();
    const QString refusal = CheckTriggerName(*FModel, FTrigger, name);
    if (!refusal.isEmpty()) {
        MsgBox(refusal, MB_OK | MB_ICONEXCLAMATION);
        txtTriggerName->setFocus();
        return false;
    }
    // Created only after the name has passed, so a refusal leaves no empty trigger behind. A
    // second save finds FTrigger set and updates the same object.
    if (!FTrigger)
        FTrigger = new TkrTrigger(FEntity, FModel->MaxID());
    FTrigger->SetName(name);
    FTrigger->Setschema(txtTriggerSchema->text());
    FTrigger->SetDBMappingID(cmbDBMapping->currentIndex() > 0 ? cmbDBMapping->currentData().toLongLong() : 0);
    const QString text = TrimCtl(txtDDL->text());
    // Splitting an empty string would give a list with one empty line, so empty text is stored as
    // an empty list. The text "a\nb" is stored as two lines, which ShowData joins again.
    FTrigger->SetDDL(text.isEmpty() ? QStringList() : text.split(u'\n'));
    FOwner->Model()->SetModified(true);
    SetChanged(false);
    return true;
}

// Escape and the title bar's close button reach this through QDialog::reject. A negative answer
// from AskSaveOnClose keeps the dialog open with its edits.
void TfrmTrigger::done(int r)
{
    if (r != QDialog::Accepted && FChanged) {
        r = AskSaveOnClose(r, [this] { return SaveData(); });
        if (r < 0)
            return;
    }
    QDialog::done(r);
}

int TfrmTrigger::ShowWindow(TkrModelHost *AOwner, TkrEntityInstance *AEntity, TkrTrigger *ATrigger)
{
    TfrmTrigger f(AOwner, AEntity, ATrigger);
    return f.exec();
}
