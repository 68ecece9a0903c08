/*
 * Two modal dialogs work on the model's DB mappings: an editor for one mapping and a picker that
 * returns one. The editor fills its fields from the mapping, notes edits in FChanged and writes to
 * the model only on a save or delete. Its exits run through done(), which asks about unsaved edits
 * unless a command has already settled them by setting FClosing. The picker only reads the model,
 * and its rows must match the model's list from filling until the choice.
 */
#include "editors/fdbmapping.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/modelhost.h"
#include "controls/formgeometry.h"
#include "winparts/showoptionframe.h"
#include "controls/commitinput.h"
#include "controls/krcomctrls.h"
#include "controls/krimagelist.h"
#include "controls/krstdcombo.h"
#include "controls/krstdctl.h"
#include "diagram/model.h"
#include "diagramgui/modelviewwidget_gui.h"
#include "editorrules/domainedit.h"
#include "editors/editorbar.h"
#include "editors/editorclose.h"
#include "model/dbmapping.h"
#include "model/modelinstance.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

namespace {

constexpr TColor kWhite = 0xFFFFFF;

} // namespace

// --- TfrmDBMapping ---

TfrmDBMapping::TfrmDBMapping(TkrModelHost *AOwner, TkrDBMapping *ADBMapping)
    : QDialog(AOwner->HostWidget())
    , FOwner(AOwner)
    , FModel(AOwner->Model()->Instance())
    , FDBMapping(ADBMapping)
{
    setObjectName(u"frmDBMapping"_s);
    setWindowTitle(u"DBマッピング"_s);
    setProperty("HelpContext", 16000);
    setWindowIcon(MainImage(106));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    TkrEditorActions acts;
    tolCmd = NewEditorBar(this, u"削除|選択中のDBマッピングを削除します。"_s, acts);
    actOk = acts.Ok;
    actDelete = acts.Delete;
    actRefresh = acts.Refresh;
    actExit = acts.Exit;
    root->addWidget(tolCmd);
    auto *form = new QFormLayout;
    form->setContentsMargins(8, 6, 8, 8);
    txtDBMappingName = new TkrStrEdit(this);
    txtDBMappingName->setObjectName(u"txtDBMappingName"_s);
    txtDBMappingName->SetRequired(true);
    cmbBackColor = new TkrColorCombo(this);
    cmbBackColor->setObjectName(u"cmbBackColor"_s);
    txtDB = new QLineEdit(this);
    txtDB->setObjectName(u"txtDB"_s);
    txtDB->setMaxLength(255);
    form->addRow(u"DBマッピング名称"_s, txtDBMappingName);
    form->addRow(u"背景色"_s, cmbBackColor);
    form->addRow(u"データベース"_s, txtDB);
    root->addLayout(form);
    resize(403, 143);

    // Filling the fields fires the same signals as typing, so FFilling keeps a load from counting
    // as an edit.
    auto changed = [this] {
        if (!FFilling)
            SetChanged(true);
    };
    connect(txtDBMappingName, &QLineEdit::textChanged, this, changed);
    connect(txtDB, &QLineEdit::textChanged, this, changed);
    connect(cmbBackColor->Combo(), &QComboBox::currentIndexChanged, this, changed);
    connect(actOk, &QAction::triggered, this, [this] {
        if (!SaveDBMapping())
            return;
        // The data is already saved, so FClosing lets done() pass without committing input or
        // asking again.
        FClosing = true;
        accept();
        RepaintCanvas();
    });
    connect(actDelete, &QAction::triggered, this, [this] {
        if (MsgBoxFmt(u"この%sを削除しますか？"_s, {u"DBマッピング"_s}, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) !=
            IDYES)
            return;
        // The batch lasts to the end of this handler and so covers both the release and the
        // delete. The release needs the ID, which can only be read while the object exists.
        const TkrModelBatch batch(FModel);
        ReleaseDBMapping(*FModel, FDBMapping->ID());
        delete FDBMapping;
        // Cleared so that DBMapping() no longer hands out the deleted object; reject() below makes
        // ShowWindow return none as well.
        FDBMapping = nullptr;
        FOwner->Model()->SetModified(true);
        FChanged = false;
        FClosing = true;
        reject();
        RepaintCanvas();
    });
    connect(actRefresh, &QAction::triggered, this, [this] {
        if (MsgBox(u"全ての変更を取り消しますか？"_s, MB_YESNO | MB_ICONQUESTION) == IDYES)
            LoadDBMapping();
    });
    connect(actExit, &QAction::triggered, this, [this] { reject(); });
    LoadDBMapping();
}

TkrDBMapping *TfrmDBMapping::ShowWindow(TkrModelHost *AOwner, TkrDBMapping *ADBMapping)
{
    TfrmDBMapping f(AOwner, ADBMapping);
    LoadFormGeometry(&f, u"GUI\\DBMAPPING"_s);
    // FDBMapping is read after exec() because a save can replace the pointer passed in, as when
    // the dialog was opened with null for a new mapping.
    const int r = f.exec();
    SaveFormGeometry(&f, u"GUI\\DBMAPPING"_s);
    return r == Accepted ? f.FDBMapping : nullptr;
}

// Serves both the first fill and the refresh command. Without a mapping the name and database are
// empty and the colour is white. SetChanged(false) comes last, so the dialog ends up unchanged.
void TfrmDBMapping::LoadDBMapping()
{
    FFilling = true;
    txtDBMappingName->setText(FDBMapping ? FDBMapping->Name() : QString());
    cmbBackColor->SetColor(FDBMapping ? FDBMapping->BackColor() : kWhite);
    txtDB->setText(FDBMapping ? FDBMapping->Database() : QString());
    FFilling = false;
    SetChanged(false);
}

void TfrmDBMapping::SetChanged(bool v)
{
    FChanged = v;
    actOk->setEnabled(v);
    actRefresh->setEnabled(v);
    // Deleting depends on having a mapping, not on edits, so it stays disabled for a new one until
    // that is saved.
    actDelete->setEnabled(FDBMapping != nullptr);
}

bool TfrmDBMapping::SaveDBMapping()
{
    // Focus leaves the fields first, so whatever a field does on losing focus is done before its
    // text is read.
    tolCmd->setFocus();
    const QString message = CheckDBMappingName(*FModel, FDBMapping, txtDBMappingName->text());
    if (!message.isEmpty()) {
        MsgBox(message, MB_ICONEXCLAMATION);
        txtDBMappingName->setFocus();
        return false;
    }
    {
        const TkrModelBatch batch(FModel);
        // The result replaces FDBMapping: if that was null, the dialog goes on with the mapping
        // returned here, and ShowWindow can return it.
        FDBMapping = SaveDBMappingFields(*FModel, FDBMapping, txtDBMappingName->text(), cmbBackColor->Color(),
                                         txtDB->text());
    }
    FOwner->Model()->SetModified(true);
    SetChanged(false);
    return true;
}

void TfrmDBMapping::RepaintCanvas() const
{
    if (TkrModelViewWidget *c = FOwner->ActiveCanvas())
        c->viewport()->update();
}

// A negative answer to the question keeps the dialog open: the base done() is not called and
// FClosing stays false, so the next attempt asks again. Another answer becomes the dialog's
// result.
void TfrmDBMapping::done(int r)
{
    if (!FClosing) {
        // Input still being edited is committed first, since that can set FChanged, which decides
        // whether to ask.
        CommitActiveInput();
        // Saving through the question does not repaint the canvas.
        if (FChanged && (r = AskSaveOnClose(r, [this] { return SaveDBMapping(); })) < 0)
            return;
    }
    FClosing = true;
    QDialog::done(r);
}

// --- TfrmDBMapDlg ---

TfrmDBMapDlg::TfrmDBMapDlg(TkrModelHost *AOwner)
    : QDialog(AOwner->HostWidget())
    , FModel(AOwner->Model()->Instance())
{
    setObjectName(u"frmDBMapDlg"_s);
    setWindowTitle(u"変更後のDBマッピングを選択してください"_s);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto *root = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(u"DBマッピング"_s, this));
    cmbDBMapping = new TkrComboBoxTC(this);
    cmbDBMapping->setObjectName(u"cmbDBMapping"_s);
    cmbDBMapping->setMaxVisibleItems(20);
    row->addWidget(cmbDBMapping, 1);
    root->addLayout(row);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton *ok = AddNamedButton(this, buttons, "btnOK", u"変更"_s);
    ok->setToolTip(u"変更"_s);
    ok->setStatusTip(u"変更します。"_s);
    ok->setDefault(true);
    QPushButton *cancel = AddNamedButton(this, buttons, "btnCancel", u"キャンセル"_s);
    cancel->setToolTip(u"キャンセル"_s);
    cancel->setStatusTip(u"編集を中断し画面を閉じます。"_s);
    root->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] {
        ApplyChoice();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(348, 86);
    FillMappings();
}

bool TfrmDBMapDlg::ShowWindow(TkrModelHost *AOwner, TkrDBMapping *&ADBMapping)
{
    TfrmDBMapDlg f(AOwner);
    if (f.exec() != Accepted)
        return false;
    ADBMapping = f.FResult;
    return true;
}

void TfrmDBMapDlg::FillMappings()
{
    cmbDBMapping->Clear();
    // Row 0 stands for no mapping and shifts the model's mappings down by one row; ApplyChoice
    // undoes the shift.
    cmbDBMapping->AddItemTOC(u"(未設定)"_s, nullptr, -1);
    for (TkrDBMapping *m : FModel->DBMappings())
        cmbDBMapping->AddItemTOC(m->Name(), m, m->BackColor());
    cmbDBMapping->setCurrentIndex(0);
}

void TfrmDBMapDlg::ApplyChoice()
{
    const int i = cmbDBMapping->currentIndex();
    // Row 3 of the combo is DBMappings()[2]. With no current row (-1) FResult keeps its null start
    // value.
    if (i == 0)
        FResult = nullptr;
    else if (i > 0)
        FResult = FModel->DBMappings()[i - 1];
}
