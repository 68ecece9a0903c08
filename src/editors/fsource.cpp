/*
 * Edits one procedure or function of the model: its name, schema and DDL text and, depending on
 * the database, a mapping or a drop statement. LoadSource fills the controls and keeps the loaded
 * DDL as the reference for later changes; SaveSource checks the input and writes it back, creating
 * the object if there was none. Leaving the name or schema field runs a rule that may rewrite the
 * DDL, so fields and text depend on each other. FLoading keeps loading from counting as an edit,
 * and FChanged drives the buttons and the question on closing.
 */
#include "editors/fsource.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "controls/modelhost.h"
#include "controls/formgeometry.h"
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
#include "editorrules/sourcerules.h"
#include "editors/storageeditor.h"
#include "model/dbmapping.h"
#include "model/modelinstance.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

namespace {
const QString kSourceLayoutKey = u"GUI/SOURCE"_s;
}

TfrmSource::TfrmSource(TkrModelHost *AOwner, TkrSource *ASource, TkrSourceType ASType)
    : QDialog(AOwner->HostWidget())
    , FOwner(AOwner)
    , FModel(AOwner->Model()->Instance())
    , FSource(ASource)
    , FStype(ASType)
{
    setObjectName(u"frmSource"_s);
    const QString kind = FStype == stProc ? u"プロシージャ"_s : u"ファンクション"_s;
    setWindowTitle(kind);
    setProperty("HelpContext", 16500);
    setWindowIcon(MainImage(FStype == stProc ? 102 : 103));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(984, 417);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    TkrToolBar *bar = NewEditorBar(this);
    auto action = [&](const char *name, const QString &caption, const QString &hint, int image) {
        return AddEditorCommand(this, bar, name, caption, hint, image);
    };
    actOK = action("actOK", u"登録(&C)"_s, u"登録|編集された情報を登録します。"_s, imgRegister);
    actDelete = action("actDelete", u"削除(&D)"_s, u"削除|削除します。"_s, imgDelete);
    actRefresh = action("actRefresh", u"戻す(&R)"_s, u"戻す|編集前の状態に戻します。"_s, imgRevert);
    actExit = action("actExit", u"終了(&X)"_s, u"終了|編集を中断し画面を閉じます。"_s, imgExit);
    root->addWidget(bar);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(6, 2, 6, 2);
    // textEdited reports typing only, not setText, so loading does not mark these fields as
    // changed. The event filter notes the text on entry and runs the exit rule when the focus
    // leaves.
    auto field = [&](const char *name) {
        auto *e = new TkrStrEdit(this);
        e->setObjectName(QLatin1String(name));
        e->SetMaxLength(FModel->GetPNameSize());
        FollowPNameCase(e);
        e->installEventFilter(this);
        connect(e, &QLineEdit::textEdited, this, [this] { SetChanged(true); });
        return e;
    };
    txtSourceName = field("txtSourceName");
    txtSourceName->SetRequired(true);
    txtSourceSchema = field("txtSourceSchema");
    header->addWidget(new QLabel(u"名称"_s, this));
    header->addWidget(txtSourceName, 2);
    header->addWidget(new QLabel(u"スキーマ"_s, this));
    header->addWidget(txtSourceSchema, 1);
    lblDBMapping = new QLabel(u"DBマッピング"_s, this);
    lblDBMapping->setObjectName(u"lblDBMapping"_s);
    cmbDBMapping = new QComboBox(this);
    cmbDBMapping->setObjectName(u"cmbDBMapping"_s);
    cmbDBMapping->setMaxVisibleItems(20);
    cmbDBMapping->addItem(QString());
    for (TkrDBMapping *m : FModel->DBMappings())
        cmbDBMapping->addItem(m->Name(), QVariant::fromValue(m->ID()));
    header->addWidget(lblDBMapping);
    header->addWidget(cmbDBMapping, 1);
    // Visibility is all that depends on this: the combo box is loaded and saved even when hidden,
    // so a mapping the model still has survives the edit.
    const bool mapping = FModel->DBOption.DBMulti && FModel->DBOption.DBType == dtSQLServer;
    lblDBMapping->setVisible(mapping);
    cmbDBMapping->setVisible(mapping);
    connect(cmbDBMapping, &QComboBox::activated, this, [this] { SetChanged(true); });
    root->addLayout(header);

    pnlHiRFuncDrop = new QWidget(this);
    pnlHiRFuncDrop->setObjectName(u"pnlHiRFuncDrop"_s);
    auto *drop = new QHBoxLayout(pnlHiRFuncDrop);
    drop->setContentsMargins(6, 0, 6, 2);
    txtHiRFuncDrop = new TkrStrEdit(pnlHiRFuncDrop);
    txtHiRFuncDrop->setObjectName(u"txtHiRFuncDrop"_s);
    connect(txtHiRFuncDrop, &QLineEdit::textEdited, this, [this] { SetChanged(true); });
    drop->addWidget(new QLabel(u"Drop Function用SQL"_s, pnlHiRFuncDrop));
    drop->addWidget(txtHiRFuncDrop, 1);
    root->addWidget(pnlHiRFuncDrop);
    pnlHiRFuncDrop->setVisible(FModel->DBOption.DBType == dtHiRDB && FStype == stFunc);

    txtDDL = new TkrMemo(this);
    txtDDL->setObjectName(u"txtDDL"_s);
    SetupMemo(txtDDL, TkrMemoProp(gOption.Editor, FModel->DBOption.DBType));
    root->addWidget(txtDDL, 1);
    // A rewrite of the text by txtSourceExit also arrives here and can count as a change; only
    // loading is shut out. The flag is not taken back when the text returns to FirstDDL.
    connect(txtDDL, &QsciScintilla::textChanged, this, [this] {
        if (!FLoading && SourceTextChanged(FirstDDL, txtDDL->text()))
            SetChanged(true);
    });

    connect(actOK, &QAction::triggered, this, [this] {
        if (SaveSource())
            QDialog::done(QDialog::Accepted);
    });
    connect(actRefresh, &QAction::triggered, this, [this] {
        if (MsgBox(u"全ての変更を取り消しますか？"_s, MB_YESNO | MB_ICONQUESTION) == IDYES)
            LoadSource();
    });
    connect(actExit, &QAction::triggered, this, [this] { done(QDialog::Rejected); });
    connect(actDelete, &QAction::triggered, this, [this, kind] {
        if (!FSource || MsgBoxFmt(u"この%sを削除しますか？"_s, {kind}, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
            return;
        TkrModel *doc = FOwner->Model();
        // This has to come before the delete, while the document still holds the source.
        doc->SaveToDelFile(doc->DelFileName());
        delete FSource;
        FSource = nullptr;
        doc->SetModified(true);
        // There is nothing left to save, so the flag is dropped and the base class's done is
        // called, which passes by the question in TfrmSource::done. ShowWindow then gives nullptr.
        FChanged = false;
        SaveLayout();
        QDialog::done(QDialog::Rejected);
        FModel->Tell();
    });
    LoadLayout();
    LoadSource();
}

TfrmSource::~TfrmSource() = default;

void TfrmSource::LoadLayout()
{
    LoadFormGeometry(this, kSourceLayoutKey);
}

void TfrmSource::SaveLayout()
{
    SaveFormGeometry(this, kSourceLayoutKey);
}

void TfrmSource::LoadSource()
{
    FLoading = true;
    int map = 0;
    if (FSource) {
        txtSourceName->setText(FSource->Name());
        txtSourceSchema->setText(FSource->Schema());
        // A mapping that no longer exists selects nothing.
        map = FSource->DBMappingID() > 0 ? -1 : 0;
        // With mapping ids 5 and 9 in items 1 and 2, a stored 9 gives index 2 and a stored 7 keeps
        // -1. An id of 0 skips the loop and leaves the blank item selected.
        for (int i = 1; i < cmbDBMapping->count() && FSource->DBMappingID() > 0; ++i)
            if (cmbDBMapping->itemData(i).toLongLong() == FSource->DBMappingID())
                map = i;
        txtDDL->setText(SourceLinesForEditor(FSource->DDL()).join(u'\n'));
        txtHiRFuncDrop->setText(FSource->HiRFuncDrop());
    } else {
        txtSourceName->clear();
        txtSourceSchema->clear();
        txtDDL->setText(QString());
    }
    cmbDBMapping->setCurrentIndex(map);
    // Read back from the editor and not from the source, so later comparisons set editor text
    // against editor text.
    FirstDDL = txtDDL->text();
    FNameOnEnter = txtSourceName->text();
    FSchemaOnEnter = txtSourceSchema->text();
    // Loading must be over before SetChanged is called, or the buttons would not be updated.
    FLoading = false;
    SetChanged(false);
}

void TfrmSource::SetChanged(bool v)
{
    if (FLoading)
        return;
    FChanged = v;
    actOK->setEnabled(v);
    actRefresh->setEnabled(v);
    actDelete->setEnabled(FSource != nullptr);
}

bool TfrmSource::eventFilter(QObject *o, QEvent *e)
{
    if (o == txtSourceName || o == txtSourceSchema) {
        if (e->type() == QEvent::FocusIn)
            (o == txtSourceName ? FNameOnEnter : FSchemaOnEnter) = static_cast<TkrStrEdit *>(o)->text();
        else if (e->type() == QEvent::FocusOut)
            txtSourceExit(static_cast<TkrStrEdit *>(o));
    }
    return QDialog::eventFilter(o, e);
}

// Works out the DDL from the field's value at entry, its value now and the present text. A
// differing result goes into the editor; the message about an unreadable header comes up only if
// the text stayed the same.
void TfrmSource::txtSourceExit(TkrStrEdit *field)
{
    const bool name = field == txtSourceName;
    QString &oldValue = name ? FNameOnEnter : FSchemaOnEnter;
    const QString before = txtDDL->text();
    const TkrSourceTextResult r =
        SourceTextAfterExit(*FModel, FStype, name ? TkrSourceField::Name : TkrSourceField::Schema, oldValue,
                            field->text(), txtSourceName->text(), before);
    // The entry value moves on before the editor or a message box is touched, so a further exit
    // without typing sees equal old and new values.
    oldValue = field->text();
    if (r.Text != before)
        txtDDL->setText(r.Text);
    else if (r.Unreadable)
        MsgBox(SourceHeaderUnreadableText(), MB_OK | MB_ICONINFORMATION);
}

bool TfrmSource::SaveSource()
{
    CommitActiveInput();
    // A field still focused has not been left: its text rule runs first.
    if (txtSourceName->hasFocus() || txtSourceSchema->hasFocus())
        txtSourceExit(txtSourceName->hasFocus() ? txtSourceName : txtSourceSchema);
    const TkrSourceCheck check = CheckSourceInput(*FModel, FSource, FStype, txtSourceName->text(),
                                                  txtSourceSchema->text(), txtDDL->text());
    // Nothing has been written to the source so far, so a refused check leaves it as it was and
    // the dialog open.
    if (!check.Message.isEmpty()) {
        MsgBox(check.Message, MB_OK | MB_ICONEXCLAMATION);
        if (check.Focus == TkrSourceFocus::DDL)
            txtDDL->setFocus();
        else
            txtSourceName->setFocus();
        return false;
    }
    // Created only after the check has passed, so refused input leaves no empty object behind.
    // FSource stays set, and a later save updates the same object.
    if (!FSource)
        FSource = new TkrSource(FModel, FModel->MaxID());
    FSource->SetName(txtSourceName->text());
    FSource->SetSchema(txtSourceSchema->text());
    // Index 0 is the blank item and -1 a mapping that was not found; both store 0, so the id of a
    // vanished mapping is cleared by the next save.
    FSource->SetDBMappingID(cmbDBMapping->currentIndex() > 0 ? cmbDBMapping->currentData().toLongLong() : 0);
    FSource->SetHiRFuncDrop(txtHiRFuncDrop->text());
    FSource->SetDDL(MemoLines(txtDDL->text()));
    FSource->SetSType(FStype);
    // Comes after the setters, when the source has its full new state.
    FModel->Tell();
    FOwner->Model()->SetModified(true);
    SetChanged(false);
    return true;
}

void TfrmSource::done(int r)
{
    // An accepted result skips the question. Otherwise pending input is committed before FChanged
    // is read, as that can still set the flag. A negative answer keeps the dialog open; any other
    // replaces r, so the final result may differ from the one asked for.
    if (r != QDialog::Accepted) {
        CommitActiveInput();
        if (FChanged) {
            r = AskSaveOnClose(r, [this] { return SaveSource(); });
            if (r < 0)
                return;
        }
    }
    SaveLayout();
    QDialog::done(r);
}

TkrSource *TfrmSource::ShowWindow(TkrModelHost *AOwner, TkrSource *ASource, TkrSourceType ASType)
{
    TfrmSource f(AOwner, ASource, ASType);
    // The source, new or edited, is not destroyed with the dialog, so the pointer stays usable
    // after f is gone.
    return f.exec() == QDialog::Accepted ? f.Source() : nullptr;
}
