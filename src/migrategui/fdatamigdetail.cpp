/*
 * Edits, for one entity, how a data migration sets each column: a kind and, for some kinds, a
 * parameter. FillColumns copies the attributes' settings into the working list FEntries, and
 * selecting a row loads its entry into the combo and editors. StoreCurrent carries edits back to
 * the entry and its row at once, while WriteBack copies the whole list to the model when the user
 * saves or answers yes on closing. FLoading is set while code fills the controls, so that their
 * signals don't store half-loaded values. Reset must run before FillColumns, and the changed flag
 * is cleared after both.
 */
#include "migrategui/fdatamigdetail.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/kroption.h"
#include "controls/formgeometry.h"
#include "controls/krcomctrls.h"
#include "controls/krimagelist.h"
#include "controls/krmemo.h"
#include "controls/krmisc_gui.h"
#include "controls/krstdcombo.h"
#include "controls/krstdctl.h"
#include "diagram/model.h"
#include "migrate/migsettings.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

std::function<void(TfrmDataMigDetail *)> TfrmDataMigDetail::OnShown;

namespace {

const QString kDataMigDetailLayoutKey = u"GUI\\DATAMIGDETAIL"_s;
// A row keeps its index into FEntries under this role, in its ccName cell.
constexpr int kEntryRole = Qt::UserRole + 1;

// The order must match the header labels set in BuildWindow, and the count its setColumnCount(5).
enum TColumnCol { ccName, ccType, ccNotNull, ccKind, ccParam };

// Names the object and returns the same pointer with its own type, so that creating, naming and
// assigning fit in one expression.
template <class T> T *DetailNamed(T *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

} // namespace

// owner must be non-null and have a model, since both are dereferenced here; ShowWindow checks
// only owner and entity.
TfrmDataMigDetail::TfrmDataMigDetail(TkrModelHost *owner, TkrEntityInstance *entity, QWidget *parent)
    : QDialog(parent)
    , FModel(owner->Model()->Instance())
    , FEntity(entity)
{
    setObjectName(u"frmDataMigDetail"_s);
    setWindowTitle(u"データ移行詳細"_s);
    setWindowIcon(MainImage(93));
    // Needs FModel already set: the memo for the fixed value is set up with the model's database
    // type.
    BuildWindow();
    resize(693, 594);
}

void TfrmDataMigDetail::BuildWindow()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = DetailNamed(new TkrToolBar(this), "tolCmd");
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    actOk = DetailNamed(new QAction(MainImage(imgRegister), u"登録(&C)"_s, this), "actOk");
    actOk->setToolTip(u"登録"_s);
    actOk->setStatusTip(u"編集された情報を登録します。"_s);
    actExit = DetailNamed(new QAction(MainImage(imgExit), u"終了(&X)"_s, this), "actExit");
    actExit->setToolTip(u"終了"_s);
    actExit->setStatusTip(u"編集を中断し画面を閉じます。"_s);
    btnOk = DetailNamed(new QToolButton(bar), "btnOk");
    btnOk->setDefaultAction(actOk);
    btnOk->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnExit = DetailNamed(new QToolButton(bar), "btnExit");
    btnExit->setDefaultAction(actExit);
    btnExit->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->addWidget(btnOk);
    bar->addWidget(btnExit);
    layout->addWidget(bar);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(8, 4, 8, 8);
    lblTableName = DetailNamed(new QLabel(this), "lblTableName");
    body->addWidget(lblTableName);
    lstColumn = DetailNamed(new TkrListView(this), "lstColumn");
    lstColumn->setRootIsDecorated(false);
    lstColumn->setColumnCount(5);
    lstColumn->setHeaderLabels({u"項目名"_s, u"データ型"_s, u"必須"_s, u"設定値"_s, u"パラメータ"_s});
    lstColumn->setColumnWidth(ccName, 160);
    lstColumn->setColumnWidth(ccType, 120);
    lstColumn->setColumnWidth(ccNotNull, 40);
    lstColumn->setColumnWidth(ccKind, 140);
    lstColumn->setSelectionMode(QAbstractItemView::SingleSelection);
    lstColumn->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstColumn->setEditTriggers(QAbstractItemView::NoEditTriggers);
    body->addWidget(lstColumn, 1);

    auto *kindRow = new QHBoxLayout;
    lblSetType = DetailNamed(new QLabel(u"設定値"_s, this), "lblSetType");
    cmbSetType = DetailNamed(new TkrComboBox(this), "cmbSetType");
    cmbSetType->setMaxVisibleItems(20);
    cmbSetType->setMinimumWidth(180);
    kindRow->addWidget(lblSetType);
    kindRow->addWidget(cmbSetType);
    kindRow->addStretch(1);
    body->addLayout(kindRow);

    pagSetType = DetailNamed(new QStackedWidget(this), "pagSetType");
    tabNone = DetailNamed(new QWidget(pagSetType), "tabNone");
    tabMask = DetailNamed(new QWidget(pagSetType), "tabMask");
    auto *ml = new QVBoxLayout(tabMask);
    ml->addWidget(new QLabel(u"設定値で全桁埋めます。"_s, tabMask));
    auto *maskRow = new QHBoxLayout;
    maskRow->addWidget(new QLabel(u"マスキング文字"_s, tabMask));
    txtMask = DetailNamed(new TkrStrEdit(tabMask), "txtMask");
    txtMask->setMaxLength(1);
    txtMask->setMaximumWidth(40);
    // With the input method off, composed text can't be typed here; together with the length limit
    // the mask is one directly typed character.
    txtMask->setAttribute(Qt::WA_InputMethodEnabled, false);
    maskRow->addWidget(txtMask);
    maskRow->addStretch(1);
    ml->addLayout(maskRow);
    ml->addStretch(1);
    tabVariable = DetailNamed(new QWidget(pagSetType), "tabVariable");
    auto *vl = new QVBoxLayout(tabVariable);
    vl->addWidget(new QLabel(u"固定値を入力して下さい。"_s, tabVariable));
    txtVariable = DetailNamed(new TkrMemo(tabVariable), "txtVariable");
    SetupMemo(txtVariable, TkrMemoProp(gOption.Editor, FModel->DBOption.DBType));
    vl->addWidget(txtVariable, 1);
    pagSetType->addWidget(tabNone);
    pagSetType->addWidget(tabMask);
    pagSetType->addWidget(tabVariable);
    pagSetType->setMinimumHeight(150);
    body->addWidget(pagSetType);
    layout->addLayout(body, 1);

    connect(actOk, &QAction::triggered, this, &TfrmDataMigDetail::actOkExecute);
    connect(actExit, &QAction::triggered, this, &TfrmDataMigDetail::actExitExecute);
    connect(lstColumn, &QTreeWidget::itemSelectionChanged, this, [this] { ColumnSelected(); });
    // The index also changes when the combo is cleared or refilled by code; only a change outside
    // such loading counts as the user's choice.
    connect(cmbSetType, &QComboBox::currentIndexChanged, this, [this] {
        if (!FLoading)
            KindChosen(true);
    });
    // Every change of an editor's text counts, also the emptying when another
    // column is selected; what is typed goes into the working list at once.
    const auto edited = [this] {
        SetChanged(true);
        if (!FLoading)
            StoreCurrent();
    };
    connect(txtMask, &QLineEdit::textChanged, this, edited);
    connect(txtVariable, &QsciScintilla::textChanged, this, edited);
}

// Runs the dialog modally on the stack and returns once it is closed; a null owner or entity does
// nothing.
void TfrmDataMigDetail::ShowWindow(TkrModelHost *owner, TkrEntityInstance *entity)
{
    if (!owner || !entity)
        return;
    TkrMainHost *main = TkrMainHost::Main();
    TfrmDataMigDetail form(owner, entity, main ? main->MainWidget() : owner->HostWidget());
    form.Reset();
    LoadFormGeometry(&form, kDataMigDetailLayoutKey);
    form.FillColumns();
    // Filling the controls may have raised the flag through the editors' signals, so it is dropped
    // last; the dialog then opens with 登録 disabled.
    form.SetChanged(false);
    form.exec();
    SaveFormGeometry(&form, kDataMigDetailLayoutKey);
}

void TfrmDataMigDetail::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (FActivated)
        return;
    // Set before the hook is queued, so that showing the window again doesn't call it twice.
    FActivated = true;
    // Once the dialog's own loop runs: a hook that closes it must reach that loop.
    if (OnShown) {
        // The copy keeps the queued call valid even if OnShown is reassigned before it runs.
        auto hook = OnShown;
        QMetaObject::invokeMethod(this, [this, hook] { hook(this); }, Qt::QueuedConnection);
    }
}

// Brings the controls to the state for no selection and empties FEntries. FillColumns only
// appends, so without this a second fill would leave the rows pointing at old entries.
void TfrmDataMigDetail::Reset()
{
    FLoading = true;
    cmbSetType->clear();
    // Kinds 0 to 3 are all listed here, but the combo is disabled; ColumnSelected replaces them
    // with the kinds offered for the chosen attribute.
    for (int k = 0; k < 4; ++k)
        cmbSetType->addItem(MigKindText(k));
    FEntries.clear();
    txtMask->clear();
    txtVariable->clear();
    pagSetType->setCurrentWidget(tabNone);
    cmbSetType->setEnabled(false);
    lblSetType->setEnabled(false);
    FLoading = false;
}

// Builds the working list and the rows from the entity's attributes. If the entity is gone, the
// list stays empty and the label has no name.
void TfrmDataMigDetail::FillColumns()
{
    FLoading = true;
    lstColumn->clear();
    TkrEntityInstance *e = FEntity.Get();
    lblTableName->setText(u"テーブル名："_s + (e ? e->PhysicalName() : QString()));
    if (e) {
        const auto &attrs = e->Attributes();
        for (qsizetype i = 0; i < attrs.Count(); ++i) {
            TkrAttribute *a = attrs[i];
            // A kind below 0 counts as the source value.
            if (a->MigSetType() < 0)
                a->SetMigSetType(0);
            // Added before the logical-only check, so that an entry's index equals the
            // attribute's. With attributes A, B (logical only) and C, the rows are A and C, and
            // they carry indexes 0 and 2.
            FEntries.append({TkrObjectRef<TkrAttribute>(a), a->MigSetType(), a->MigSetParam()});
            // Logical-only attributes are no columns: the run never writes them.
            if (a->ColumnType() == stLogical)
                continue;
            auto *item = new QTreeWidgetItem(lstColumn);
            item->setText(ccName, a->ColumnName());
            item->setText(ccType, a->GetStrType());
            item->setText(ccNotNull, a->NotNull() ? u"Y"_s : QString());
            item->setTextAlignment(ccNotNull, Qt::AlignCenter);
            item->setText(ccKind, MigKindText(a->MigSetType()));
            item->setText(ccParam, a->MigSetType() == 2 ? a->MigSetParam() : QString());
            item->setData(ccName, kEntryRole, QVariant::fromValue(i));
            if (a->IsPrimaryKey())
                item->setIcon(ccName, MainImage(70));
        }
    }
    lstColumn->setCurrentItem(nullptr);
    FLoading = false;
}

// Gives the index into FEntries, which can differ from the row number, or -1 when nothing is
// selected or the stored index is out of range.
int TfrmDataMigDetail::SelectedEntry() const
{
    const QTreeWidgetItem *item = lstColumn->selectedItems().value(0);
    if (!item)
        return -1;
    bool ok = false;
    const int i = item->data(ccName, kEntryRole).toInt(&ok);
    return ok && i >= 0 && i < FEntries.size() ? i : -1;
}

// Selects the first row with exactly this column name, which loads it through ColumnSelected.
// Returns false if no row matches, as for a logical-only attribute.
bool TfrmDataMigDetail::SelectColumn(const QString &name)
{
    for (int i = 0; i < lstColumn->topLevelItemCount(); ++i)
        if (QTreeWidgetItem *item = lstColumn->topLevelItem(i); item->text(ccName) == name) {
            lstColumn->setCurrentItem(item);
            item->setSelected(true);
            return true;
        }
    return false;
}

// Loads the selected entry into the combo and the editors. With no selection, or an attribute that
// no longer exists, the controls are disabled and the entries stay as they are.
void TfrmDataMigDetail::ColumnSelected()
{
    if (FLoading)
        return;
    const int entry = SelectedEntry();
    const TkrAttribute *a = entry >= 0 ? FEntries.at(entry).Attr.Get() : nullptr;
    if (!a) {
        cmbSetType->setEnabled(false);
        lblSetType->setEnabled(false);
        pagSetType->setCurrentWidget(tabNone);
        return;
    }
    // The selection has already moved, so an unguarded clear would make StoreCurrent write the
    // previous column's leftovers into the newly selected entry.
    FLoading = true;
    cmbSetType->clear();
    for (int k : MigKindsOffered(*a))
        cmbSetType->addItem(MigKindText(k));
    cmbSetType->setEnabled(true);
    lblSetType->setEnabled(true);
    txtMask->clear();
    txtVariable->clear();
    const Entry &en = FEntries.at(entry);
    // Looked up by text because a kind isn't its combo index: if kinds 0, 2 and 3 were offered,
    // kind 2 would sit at index 1. A kind not offered falls back to the first item.
    const int at = cmbSetType->findText(MigKindText(en.Kind));
    cmbSetType->setCurrentIndex(at >= 0 ? at : 0);
    if (en.Kind == 2)
        txtVariable->setText(en.Param);
    else if (en.Kind == 3)
        txtMask->setText(en.Param);
    FLoading = false;
    // The signals were held back during loading, so the page is switched here; false keeps this
    // from counting as a change by the user.
    KindChosen(false);
}

// Shows the page for the combo's kind (2 the fixed value, 3 the mask, otherwise the empty one) and
// stores the kind in the entry.
void TfrmDataMigDetail::KindChosen(bool byUser)
{
    const int kind = MigKindOf(cmbSetType->currentText());
    pagSetType->setCurrentWidget(kind == 2 ? tabVariable : kind == 3 ? tabMask : tabNone);
    StoreCurrent();
    if (byUser)
        SetChanged(true);
}

// Copies the combo and the matching editor into the selected entry and its row; without a
// selection or a known kind nothing is touched.
void TfrmDataMigDetail::StoreCurrent()
{
    const int entry = SelectedEntry();
    if (entry < 0)
        return;
    QTreeWidgetItem *item = lstColumn->selectedItems().value(0);
    const QString text = cmbSetType->currentText();
    const int kind = MigKindOf(text);
    if (kind < 0)
        return;
    Entry &en = FEntries[entry];
    item->setText(ccKind, text);
    // Blanks the cell only. For kinds 0 and 1 the entry keeps its old parameter: changing from 2
    // with "abc" to 0 shows an empty cell, but Param is still "abc" and WriteBack writes it.
    item->setText(ccParam, QString());
    en.Kind = kind;
    if (kind == 2) {
        en.Param = txtVariable->text();
        item->setText(ccParam, en.Param);
    } else if (kind == 3) {
        en.Param = txtMask->text();
        item->setText(ccParam, en.Param);
    }
}

// Writes every entry to its attribute, including the logical-only ones, which have no row and so
// go back as loaded. Attributes deleted meanwhile are skipped.
void TfrmDataMigDetail::WriteBack()
{
    // Lives until the function returns, so all the writes below fall within one batch.
    TkrModelBatch batch(FModel);
    for (const Entry &en : std::as_const(FEntries)) {
        TkrAttribute *a = en.Attr.Get();
        if (!a)
            continue;
        a->SetMigSetType(en.Kind);
        a->SetMigSetParam(en.Param);
    }
}

// Keeps the flag and the enabled state of 登録 in step; change FChanged only through here.
void TfrmDataMigDetail::SetChanged(bool v)
{
    FChanged = v;
    actOk->setEnabled(v);
}

// Saves without closing the window. The empty-text checks come before WriteBack, so a refused save
// leaves the model as it was and puts the focus on the editor to fill.
void TfrmDataMigDetail::actOkExecute()
{
    if (!FChanged)
        return;
    if (pagSetType->currentWidget() == tabVariable && txtVariable->text().isEmpty()) {
        MsgBox(u"固定値を設定してください。"_s, MB_OK | MB_ICONERROR);
        txtVariable->setFocus();
        return;
    }
    if (pagSetType->currentWidget() == tabMask && txtMask->text().isEmpty()) {
        MsgBox(u"マスキング文字を設定してください。"_s, MB_OK | MB_ICONERROR);
        txtMask->setFocus();
        return;
    }
    StoreCurrent();
    WriteBack();
    MsgBoxFmt(u"%sの保存が完了しました。"_s, {u"設定"_s}, MB_OK | MB_ICONINFORMATION);
    SetChanged(false);
}

// Returns true when the window may close. Yes saves first, No drops the working list with the
// window, and any other answer keeps the window open with the edits intact.
bool TfrmDataMigDetail::CanClose()
{
    if (!FChanged)
        return true;
    switch (MsgBox(u"情報が変更されています。保存しますか？"_s, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
        StoreCurrent();
        WriteBack();
        SetChanged(false);
        return true;
    case IDNO:
        return true;
    default:
        return false;
    }
}

void TfrmDataMigDetail::actExitExecute()
{
    reject();
}

// The 終了 action, the title bar and Qt's Escape handling all end up here, so the question about
// unsaved edits is asked in one place.
void TfrmDataMigDetail::reject()
{
    if (FClosing)
        return;
    // The message box runs its own event loop, in which another close request can arrive; the flag
    // drops it instead of asking twice.
    FClosing = true;
    const bool ok = CanClose();
    FClosing = false;
    if (ok)
        QDialog::reject();
}

// The event is ignored so that Qt doesn't close the window by itself; QDialog::reject hides it
// once CanClose agrees.
void TfrmDataMigDetail::closeEvent(QCloseEvent *event)
{
    // The title bar's close asks as 終了 does.
    event->ignore();
    reject();
}
