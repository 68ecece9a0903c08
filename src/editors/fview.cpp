/*
 * Edits one view of the model: names, source tables and sub-queries, output columns, condition,
 * DDL text, description and the SQL around it. LoadView fills the controls from a TkrViewInput,
 * and SaveView collects them into another one, trims it, checks it and writes it to the model.
 * FLoading keeps the controls' own signals from counting as edits while they are filled. Changing
 * the tab counts as leaving the page: pending edits are asked about and the controls are loaded
 * again. A view marked DDL-only has its table list, condition and column expressions frozen.
 */
#include "editors/fview.h"
#include "editors/editorclose.h"
#include "editors/editoraction.h"
#include "editors/fcomment.h"
#include "editors/fseltable.h"
#include "editors/fsubquery.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

#include "controls/modelhost.h"
#include "controls/formgeometry.h"
#include "common/kroption.h"
#include "common/krreg.h"
#include "common/sqltext.h"
#include "controls/commitinput.h"
#include "controls/krcomctrls.h"
#include "controls/krgrid.h"
#include "controls/krimagelist.h"
#include "controls/krmemo.h"
#include "controls/krmisc_gui.h"
#include "controls/krstdctl.h"
#include "diagram/entitybox.h"
#include "diagram/model.h"
#include "diagram/modelview.h"
#include "model/dbmapping.h"
#include "model/modelinstance.h"
#include "model/view.h"
#include "platform/abort.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

std::function<void(TfrmView *)> TfrmView::OnShown;
// The value is written back only when the prompt is accepted, so a cancelled prompt leaves the
// caller's text as it was. Being a std::function, the prompt can be replaced as long as the
// replacement keeps that rule.
std::function<bool(QWidget *, const QString &, const QString &, QString &)> TfrmView::InputQuery =
    [](QWidget *parent, const QString &caption, const QString &prompt, QString &value) {
        bool ok = false;
        const QString answer = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, value, &ok);
        if (ok)
            value = answer;
        return ok;
    };

namespace {

constexpr int kViewHelpContext = 10400;
const QString kViewLayoutKey = u"GUI/VIEW"_s;
// Indexed by TkrViewPage, as is kPageNames. The tabs are added in the same order, which lets
// ActivePage turn a tab index straight into a page.
const char *const kPageCaptions[5] = {"全般", "DDL", "定義", "プリSQL", "ポストSQL"};
const char *const kPageNames[5] = {"tabGeneral", "tabDDL", "tabDefine", "tabPreSQL", "tabPostSQL"};
constexpr int kObjectRole = Qt::UserRole;

// Null marks a sub-query row. NewFromItem stores the pointer as void *, so it has to be read back
// as the same type.
TkrModelObject *ItemObject(const QTreeWidgetItem *item)
{
    return static_cast<TkrModelObject *>(item->data(0, kObjectRole).value<void *>());
}

} // namespace

// An instance passed in wins over the one of the view box, and with neither the dialog edits a new
// view. The header and pages are built before anything is loaded into them. currentChanged is
// connected last, so that choosing the first tab does not run PageChanged on a half-built dialog.
TfrmView::TfrmView(TkrModelHost *AOwner, TkrView *AView, TkrViewInstance *AInstance)
    : QDialog(AOwner->HostWidget())
    , FOwner(AOwner)
    , FModel(AOwner->Model()->Instance())
    , FView(AView)
    , FInstance(AInstance ? AInstance : (AView ? AView->Instance() : nullptr))
{
    setObjectName(u"frmView"_s);
    setWindowTitle(u"ビュー"_s);
    setWindowFlags(windowFlags() | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint);
    setProperty("HelpContext", kViewHelpContext);
    setWindowIcon(MainImage(68));
    resize(860, 520);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    BuildHeader();
    pagDefine = new QTabWidget(this);
    pagDefine->setObjectName(u"pagDefine"_s);
    BuildGeneralPage();
    BuildOtherPages();
    root->addWidget(pagDefine, 1);
    if (FInstance && FInstance->DDLOnly())
        pagDefine->setCurrentIndex(vpDDL);
    // PageChanged needs the page being left, which the signal does not tell it.
    FPageIndex = pagDefine->currentIndex();
    LoadLayout();
    LoadView();
    connect(pagDefine, &QTabWidget::currentChanged, this, &TfrmView::PageChanged);
}

TfrmView::~TfrmView() = default;

void TfrmView::BuildHeader()
{
    auto *pnlName = new QWidget(this);
    pnlName->setObjectName(u"pnlName"_s);
    auto *v = new QVBoxLayout(pnlName);
    v->setContentsMargins(0, 0, 0, 4);
    tolCmd = new TkrToolBar(pnlName);
    tolCmd->setObjectName(u"tolCmd"_s);
    tolCmd->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    actOk = NewEditorAction(this, "actOk", u"登録(&C)"_s, u"登録|編集された情報を登録します。"_s, imgRegister);
    actDelete = NewEditorAction(this, "actDelete", u"削除(&D)"_s, u"削除|選択中のビューを削除します。"_s, imgDelete);
    actRefresh = NewEditorAction(this, "actRefresh", u"戻す(&R)"_s, u"戻す|編集前の状態に戻します。"_s, imgRevert);
    actExit = NewEditorAction(this, "actExit", u"終了(&X)"_s, u"終了|編集を中断し画面を閉じます。"_s, imgExit);
    const std::pair<QAction *, const char *> buttons[] = {
        {actOk, "btnOk"}, {actDelete, "btnDelete"}, {actRefresh, "btnRefresh"}, {actExit, "btnExit"}};
    for (const auto &[a, name] : buttons) {
        tolCmd->addAction(a);
        // widgetForAction can return null, so the button is named only if the tool bar made one.
        if (QWidget *w = tolCmd->widgetForAction(a)) {
            w->setObjectName(QLatin1String(name));
            w->setMinimumWidth(78);
        }
    }
    connect(actOk, &QAction::triggered, this, &TfrmView::OkExecute);
    connect(actDelete, &QAction::triggered, this, &TfrmView::DeleteExecute);
    connect(actRefresh, &QAction::triggered, this, &TfrmView::RefreshExecute);
    connect(actExit, &QAction::triggered, this, [this] { done(QDialog::Rejected); });
    v->addWidget(tolCmd);

    auto *names = new QHBoxLayout;
    names->setContentsMargins(6, 0, 6, 0);
    auto label = [&](const QString &t) { names->addWidget(new QLabel(t, pnlName)); };
    auto edit = [&](const char *name, bool required) {
        auto *e = new TkrStrEdit(pnlName);
        e->setObjectName(QLatin1String(name));
        e->SetRequired(required);
        return e;
    };
    txtLogicalName = edit("txtLogicalName", true);
    txtPhysicalName = edit("txtPhysicalName", true);
    txtSchema = edit("txtSchema", false);
    // A size of 0 or less means no limit is set on the two boxes.
    if (FModel->GetPNameSize() > 0) {
        txtPhysicalName->SetMaxLength(FModel->GetPNameSize());
        txtSchema->SetMaxLength(FModel->GetPNameSize());
    }
    lblDBMapping = new QLabel(u"DBマッピング"_s, pnlName);
    cmbDBMapping = new QComboBox(pnlName);
    cmbDBMapping->setObjectName(u"cmbDBMapping"_s);
    label(u"ビュー名"_s);
    names->addWidget(txtLogicalName, 2);
    label(u"物理名"_s);
    names->addWidget(txtPhysicalName, 2);
    label(u"スキーマ"_s);
    names->addWidget(txtSchema, 1);
    names->addWidget(lblDBMapping);
    names->addWidget(cmbDBMapping, 1);
    v->addLayout(names);
    // Relies on the constructor having installed a QVBoxLayout already; the cast is not checked.
    static_cast<QVBoxLayout *>(layout())->addWidget(pnlName);

    // Only what the user types derives the other name: loading shows the
    // stored names as they are.
    connect(txtLogicalName, &QLineEdit::textEdited, this, [this](const QString &t) {
        // "prev" holds the text before this keystroke, because textEdited delivers only the new
        // one. Both boxes' values are renewed afterwards, so the next keystroke in either box
        // starts from what is shown. The setText on the other box does not fire textEdited, so the
        // two handlers cannot call each other in a loop.
        const QString old = txtLogicalName->property("prev").toString();
        txtPhysicalName->setText(FModel->LNameToPName(t, old, txtPhysicalName->text()));
        txtLogicalName->setProperty("prev", t);
        txtPhysicalName->setProperty("prev", txtPhysicalName->text());
        SetChanged(true);
    });
    connect(txtPhysicalName, &QLineEdit::textEdited, this, [this](const QString &t) {
        const QString old = txtPhysicalName->property("prev").toString();
        txtLogicalName->setText(FModel->PNameToLName(t, old, txtLogicalName->text()));
        txtPhysicalName->setProperty("prev", t);
        txtLogicalName->setProperty("prev", txtLogicalName->text());
        SetChanged(true);
    });
    connect(txtSchema, &QLineEdit::textEdited, this, [this] { SetChanged(true); });
    connect(cmbDBMapping, &QComboBox::activated, this, [this] { SetChanged(true); });
    // The SQL Server header follows the boxes when they are left.
    for (TkrStrEdit *e : {txtLogicalName, txtPhysicalName, txtSchema}) {
        e->installEventFilter(this);
        // editingFinished comes on Enter or when the box loses focus. The logical name counts as
        // vnbName too, since typing it can change the physical name that the header carries.
        connect(e, &QLineEdit::editingFinished, this,
                [this, e] { AdjustHeader(e == txtSchema ? vnbSchema : vnbName); });
    }
    const bool mapping = IsSQLServerMultiDB(FModel->DBOption.DBType, FModel->DBOption.DBMulti);
    lblDBMapping->setVisible(mapping);
    cmbDBMapping->setVisible(mapping);
    // Index 0 is the blank entry for no mapping. The list is filled even while the box is hidden,
    // so a stored mapping can still be selected on load and read back on save.
    cmbDBMapping->addItem(QString());
    for (TkrDBMapping *m : FModel->DBMappings())
        cmbDBMapping->addItem(m->Name(), QVariant::fromValue(m->ID()));
}

void TfrmView::BuildGeneralPage()
{
    auto *page = new QWidget(pagDefine);
    page->setObjectName(QLatin1String(kPageNames[vpGeneral]));
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    splWhere = new QSplitter(Qt::Vertical, page);
    splWhere->setObjectName(u"splWhere"_s);
    splTable = new QSplitter(Qt::Horizontal, splWhere);
    splTable->setObjectName(u"splTable"_s);

    auto *left = new QWidget(splTable);
    auto *lv = new QVBoxLayout(left);
    lv->setContentsMargins(0, 0, 0, 0);
    auto *tableBar = new TkrToolBar(left);
    tableBar->setObjectName(u"pnlTableButtons"_s);
    actTableAdd = NewEditorAction(this, "actTableAdd", u"テーブル・カラム追加"_s,
                            u"テーブル・カラム追加|ビューにテーブル・カラムを追加します。"_s, 88);
    actQueryAdd =
        NewEditorAction(this, "actQueryAdd", u"サブクエリ追加"_s, u"サブクエリ追加|ビューにサブクエリを追加します。"_s, 89);
    actTableDelete = NewEditorAction(this, "actTableDelete", u"テーブル削除"_s,
                               u"テーブル削除|選択中のテーブルをビューから削除します。"_s, imgRemove);
    actTableAlias =
        NewEditorAction(this, "actTableAlias", u"別名の指定"_s, u"別名の指定|テーブルの別名を指定します。"_s, 90);
    for (QAction *a : {actTableAdd, actQueryAdd, actTableDelete, actTableAlias})
        tableBar->addAction(a);
    lv->addWidget(tableBar);
    lstTable = new TkrListView(left);
    lstTable->setObjectName(u"lstTable"_s);
    lstTable->setHeaderLabels({u"テーブル名"_s, u"別名"_s});
    lstTable->setRootIsDecorated(false);
    lstTable->installEventFilter(this);
    lv->addWidget(lstTable, 1);

    auto *right = new QWidget(splTable);
    auto *rv = new QVBoxLayout(right);
    rv->setContentsMargins(0, 0, 0, 0);
    auto *colBar = new TkrToolBar(right);
    colBar->setObjectName(u"pnlColButtons"_s);
    actColumnAdd = NewEditorAction(this, "actColumnAdd", u"ビュー項目を追加する"_s, u"属性追加|ビュー項目を追加します。"_s,
                             imgAdd);
    actColumnDelete = NewEditorAction(this, "actColumnDelete", u"ビュー項目を削除する"_s,
                                u"属性削除|選択中のビュー項目を削除します。"_s, imgRemove);
    actColumnUp = NewEditorAction(this, "actColumnUp", u"ビュー項目を上に移動する"_s,
                            u"上移動|選択中のビュー項目を一つ上に移動します。"_s, 26);
    actColumnDown = NewEditorAction(this, "actColumnDown", u"ビュー項目を下に移動する"_s,
                              u"下移動|選択中のビュー項目を一つ下に移動します。"_s, 27);
    for (QAction *a : {actColumnAdd, actColumnDelete, actColumnUp, actColumnDown})
        colBar->addAction(a);
    rv->addWidget(colBar);
    grdColumn = new TkrStringGrid(right);
    grdColumn->setObjectName(u"grdColumn"_s);
    grdColumn->SetFixedCols(0);
    grdColumn->SetFixedRows(1);
    grdColumn->SetColCount(4);
    // Row 0 is the header and the last row is a blank entry row, so an empty view has two rows.
    // With three view columns RowCount is 5: they sit in rows 1 to 3, and row 4 waits for input.
    // The loops and range checks over this grid depend on that layout.
    grdColumn->SetRowCount(2);
    grdColumn->SetOptions(goEditing | goTabs | goColSizing);
    grdColumn->SetGridMode(gOption.GridMode);
    grdColumn->SetDefaultRowHeight(16);
    grdColumn->SetHeader({u"論理名"_s, u"カラム名・式"_s, u"別名"_s, u"定義情報"_s});
    const int widths[] = {120, 200, 120, 160};
    for (int c = 0; c < 4; ++c)
        grdColumn->SetColWidths(c, widths[c]);
    grdColumn->SetEditStyles(1, geEllipsis);
    grdColumn->SetEditStyles(3, geEllipsis);
    rv->addWidget(grdColumn, 1);
    splTable->setStretchFactor(1, 1);
    splTable->setSizes({240, 600});

    auto *wherePanel = new QWidget(splWhere);
    auto *wv = new QVBoxLayout(wherePanel);
    wv->setContentsMargins(0, 0, 0, 0);
    wv->addWidget(new QLabel(u" 条件式"_s, wherePanel));
    txtWhere = new TkrMemo(wherePanel);
    txtWhere->setObjectName(u"txtWhere"_s);
    wv->addWidget(txtWhere, 1);
    splWhere->setStretchFactor(0, 1);
    v->addWidget(splWhere, 1);
    pagDefine->addTab(page, QString::fromUtf8(kPageCaptions[vpGeneral]));

    connect(actTableAdd, &QAction::triggered, this, &TfrmView::TableAddExecute);
    connect(actQueryAdd, &QAction::triggered, this, &TfrmView::QueryAddExecute);
    connect(actTableDelete, &QAction::triggered, this, &TfrmView::TableDeleteExecute);
    connect(actTableAlias, &QAction::triggered, this, &TfrmView::TableAliasExecute);
    connect(lstTable, &QTreeWidget::itemDoubleClicked, this, [this] { TableAliasExecute(); });
    connect(lstTable, &QTreeWidget::itemSelectionChanged, this, &TfrmView::UpdateActions);
    connect(actColumnAdd, &QAction::triggered, this, &TfrmView::ColumnAddExecute);
    connect(actColumnDelete, &QAction::triggered, this, &TfrmView::ColumnDeleteExecute);
    connect(actColumnUp, &QAction::triggered, this, [this] { ColumnMove(-1); });
    connect(actColumnDown, &QAction::triggered, this, [this] { ColumnMove(1); });
    connect(txtWhere, &QsciScintilla::textChanged, this, [this] { SetChanged(true); });

    // A refused text is put back once the grid has stored it, so that no
    // exception has to cross the grid's event handlers.
    grdColumn->OnBeforeSetEditText = [this](QObject *, int col, int row, const QString &value) {
        FRefusedCell = false;
        if (FLoading)
            return;
        // ColumnRows leaves out the entry row, but the edited cell may be in it, so its name and
        // alias are added by hand. The check takes an index without the header: grid row 3 is
        // passed as 2.
        QList<TkrViewColRow> rows = ColumnRows();
        rows.append({grdColumn->Cells(0, grdColumn->RowCount() - 1), QString(),
                     grdColumn->Cells(2, grdColumn->RowCount() - 1), QString()});
        const QString refusal = GridCellRefusal(rows, col, row - 1, value);
        if (refusal.isEmpty())
            return;
        // Leaves the refusal and the old text for OnSetEditText, which puts the text back after
        // the grid has stored the new one.
        FRefusedCell = true;
        FRefusedText = grdColumn->Cells(col, row);
        MsgBox(refusal, MB_OK | MB_ICONEXCLAMATION);
    };
    grdColumn->OnSetEditText = [this](QObject *, int col, int row, const QString &value) {
        if (FRefusedCell) {
            // Cleared before the cell is rewritten, and the return keeps a refused text from
            // adding a row or marking the view as changed.
            FRefusedCell = false;
            grdColumn->SetCells(col, row, FRefusedText);
            return;
        }
        if (FLoading)
            return;
        // Text in the entry row turns it into a real column, so a new blank row goes below it.
        // With 4 rows, typing in row 3 makes 5.
        if (row == grdColumn->RowCount() - 1 && !value.isEmpty())
            grdColumn->SetRowCount(grdColumn->RowCount() + 1);
        if (grdColumn->GetIsChangedCell(col, row))
            SetChanged(true);
    };
    grdColumn->OnEditButtonClick = [this](QObject *) { GridEditButton(); };
    grdColumn->OnSelectCell = [this](QObject *, int col, int, bool &) {
        // The expressions of a DDL-only view are its text's: not typed here.
        const bool frozen = FInstance && FInstance->DDLOnly() && col == 1;
        // Closes an open cell editor first, then the options stop a new one from opening. They are
        // set again on each selection, so moving to another column brings editing back.
        if (frozen)
            grdColumn->SetEditorMode(false);
        grdColumn->SetOptions(frozen ? grdColumn->Options() & ~TGridOptions(goEditing)
                                     : grdColumn->Options() | goEditing);
        UpdateActions();
    };
    grdColumn->OnDrawCell = [this](TkrStringGrid *, int col, int row, const QRect &r, TGridDrawState,
                                   QPainter *p) {
        if (row >= 1 && col == 1 && FInstance && FInstance->DDLOnly())
            p->fillRect(r, palette().color(QPalette::Button));
    };
}

void TfrmView::BuildOtherPages()
{
    auto memo = [this](const char *name, QWidget *parent) {
        auto *m = new TkrMemo(parent);
        m->setObjectName(QLatin1String(name));
        SetupMemo(m, TkrMemoProp(gOption.Editor, FModel->DBOption.DBType));
        // Fires for setText as well as for typing, which is why filling these memos has to happen
        // under FLoading.
        connect(m, &QsciScintilla::textChanged, this, [this] { SetChanged(true); });
        return m;
    };
    // The condition memo was created with the general page, so that page must be built before this
    // call.
    SetupMemo(txtWhere, TkrMemoProp(gOption.Editor, FModel->DBOption.DBType));
    for (int p = vpDDL; p <= vpPostSQL; ++p) {
        auto *page = new QWidget(pagDefine);
        page->setObjectName(QLatin1String(kPageNames[p]));
        auto *v = new QVBoxLayout(page);
        v->setContentsMargins(4, 4, 4, 4);
        switch (p) {
        case vpDDL:
            txtDDL = memo("txtDDL", page);
            txtDDL->SetRequired(true);
            v->addWidget(txtDDL, 1);
            break;
        case vpDefine: {
            auto *box = new QGroupBox(u"対象モデル"_s, page);
            box->setObjectName(u"rdoShowType"_s);
            auto *h = new QHBoxLayout(box);
            rdoShowType = new QButtonGroup(box);
            const QStringList items{u"論理・物理モデル"_s, u"論理モデルのみ"_s, u"物理モデルのみ"_s};
            for (int i = 0; i < 3; ++i) {
                auto *b = new QRadioButton(items[i], box);
                b->setObjectName(u"rdoShowType%1"_s.arg(i));
                h->addWidget(b);
                rdoShowType->addButton(b, i);
            }
            // idClicked reports clicks and not setChecked, so loading the show type is no edit.
            connect(rdoShowType, &QButtonGroup::idClicked, this, [this] { SetChanged(true); });
            v->addWidget(box);
            v->addWidget(new QLabel(u"ビューの説明"_s, page));
            txtDefine = memo("txtDefine", page);
            v->addWidget(txtDefine, 1);
            break;
        }
        case vpPreSQL:
            txtPreSQL = memo("txtPreSQL", page);
            v->addWidget(txtPreSQL, 1);
            break;
        case vpPostSQL:
            txtPostSQL = memo("txtPostSQL", page);
            v->addWidget(txtPostSQL, 1);
            break;
        }
        pagDefine->addTab(page, QString::fromUtf8(kPageCaptions[p]));
    }
}

void TfrmView::LoadLayout()
{
    LoadFormGeometry(this, kViewLayoutKey);
    TkrRegistry reg;
    // Without a stored key the sizes set while building the pages stay in force.
    if (!reg.KeyExists(kViewLayoutKey) || !reg.OpenKey(kViewLayoutKey, false))
        return;
    QList<int> sizes = splTable->sizes();
    const int tab = reg.GetInteger(u"TabWidth"_s, sizes.value(0));
    // The total width is kept and the right pane gets the rest. If the panes measure 240 and 600
    // and 300 is stored, they become 300 and 540. A stored 900 would leave -60, so the right pane
    // is held at 1.
    splTable->setSizes({tab, std::max(1, sizes.value(0) + sizes.value(1) - tab)});
    sizes = splWhere->sizes();
    const int where = reg.GetInteger(u"WhereHeight"_s, sizes.value(1));
    // Here the stored value belongs to the second pane, the condition, and the upper pane takes
    // the rest.
    splWhere->setSizes({std::max(1, sizes.value(0) + sizes.value(1) - where), where});
    for (int c = 0; c < lstTable->columnCount(); ++c)
        lstTable->setColumnWidth(c, reg.GetInteger(u"TABCOL%1"_s.arg(c), lstTable->columnWidth(c)));
    for (int c = 0; c < grdColumn->ColCount(); ++c)
        grdColumn->SetColWidths(c, reg.GetInteger(u"COLCOL%1"_s.arg(c), grdColumn->ColWidths(c)));
    reg.CloseKey();
}

// The value names must match those LoadLayout reads. Unlike loading, this opens the key with true,
// and it gives up without a message if that fails.
void TfrmView::SaveLayout()
{
    SaveFormGeometry(this, kViewLayoutKey);
    TkrRegistry reg;
    if (!reg.OpenKey(kViewLayoutKey, true))
        return;
    reg.WriteInteger(u"TabWidth"_s, splTable->sizes().value(0));
    reg.WriteInteger(u"WhereHeight"_s, splWhere->sizes().value(1));
    for (int c = 0; c < lstTable->columnCount(); ++c)
        reg.WriteInteger(u"TABCOL%1"_s.arg(c), lstTable->columnWidth(c));
    for (int c = 0; c < grdColumn->ColCount(); ++c)
        reg.WriteInteger(u"COLCOL%1"_s.arg(c), grdColumn->ColWidths(c));
    reg.CloseKey();
}

TkrViewPage TfrmView::ActivePage() const
{
    // currentIndex is -1 while there are no tabs, and the clamp turns that into the first page.
    return TkrViewPage(std::clamp(pagDefine->currentIndex(), 0, int(vpPostSQL)));
}

QTreeWidgetItem *TfrmView::NewFromItem(const TkrViewFromRow &row)
{
    // Constructing the item with lstTable as parent already appends it to the list, which then
    // owns it. That is why AppendFromRow can ignore the returned pointer.
    auto *item = new QTreeWidgetItem(lstTable, {row.Caption, row.Alias});
    item->setData(0, kObjectRole, QVariant::fromValue(static_cast<void *>(row.Table)));
    if (!row.Table)
        for (int c = 0; c < 2; ++c)
            item->setForeground(c, QColor(Qt::blue)); // sub-queries
    return item;
}

// Keeps the order of the list, so entry i is top-level item i. SaveView and TableAliasExecute rely
// on this.
QList<TkrViewFromRow> TfrmView::FromRows() const
{
    QList<TkrViewFromRow> rows;
    for (int i = 0; i < lstTable->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = lstTable->topLevelItem(i);
        rows.append({ItemObject(item), item->text(0), item->text(1)});
    }
    return rows;
}

void TfrmView::AppendFromRow(const TkrViewFromRow &row)
{
    NewFromItem(row);
}

// Skips the header and the blank entry row, so element i stands for grid row i + 1. A grid with
// two rows gives an empty list.
QList<TkrViewColRow> TfrmView::ColumnRows() const
{
    QList<TkrViewColRow> rows;
    for (int r = 1; r < grdColumn->RowCount() - 1; ++r)
        rows.append({grdColumn->Cells(0, r), grdColumn->Cells(1, r), grdColumn->Cells(2, r), grdColumn->Cells(3, r)});
    return rows;
}

void TfrmView::AppendColumnRow(const TkrViewColRow &row)
{
    // Fills the entry row and then adds a new blank one. With RowCount 2, r is 1, the values go to
    // row 1 and the grid grows to 3 rows.
    const int r = grdColumn->RowCount() - 1;
    grdColumn->SetCells(0, r, row.Name);
    grdColumn->SetCells(1, r, row.Value);
    grdColumn->SetCells(2, r, row.Alias);
    grdColumn->SetCells(3, r, row.Definition);
    grdColumn->SetRowCount(r + 2);
}

// Callers must hold FLoading, because the memos and the grid report their changes from here too.
void TfrmView::ShowInput(const TkrViewInput &in)
{
    txtLogicalName->setText(in.LogicalName);
    txtPhysicalName->setText(in.PhysicalName);
    // Sets the starting point for deriving one name from the other, so the first keystroke
    // compares with the loaded names.
    txtLogicalName->setProperty("prev", in.LogicalName);
    txtPhysicalName->setProperty("prev", in.PhysicalName);
    txtLogicalName->Save();
    txtPhysicalName->Save();
    // Without an instance the schema box keeps its present text.
    if (FInstance)
        txtSchema->setText(in.Schema);
    if (in.DBMappingID > 0) {
        for (int i = 1; i < cmbDBMapping->count(); ++i)
            if (cmbDBMapping->itemData(i).toLongLong() == in.DBMappingID)
                cmbDBMapping->setCurrentIndex(i);
    } else {
        cmbDBMapping->setCurrentIndex(0);
    }
    lstTable->clear();
    for (const TkrViewFromRow &r : in.Tables)
        NewFromItem(r);
    // Shrinks the grid to the header and one row and blanks that row, so that no old column is
    // left when AppendColumnRow starts filling at row 1.
    grdColumn->SetRowCount(2);
    for (int c = 0; c < 4; ++c)
        grdColumn->SetCells(c, 1, QString());
    for (const TkrViewColRow &r : in.Columns)
        AppendColumnRow(r);
    txtWhere->setText(in.Where);
    txtDDL->setText(in.DDL);
    // button() returns null for an ID that has no radio button, and the present choice then stays.
    if (QAbstractButton *b = rdoShowType->button(in.ShowType))
        b->setChecked(true);
    txtDefine->setText(in.Definition);
    txtPreSQL->setText(in.PreSQL);
    txtPostSQL->setText(in.PostSQL);
    grdColumn->FocusCell(0, 1);
}

// Shows the stored state again, dropping whatever was typed; the first load, the revert command
// and a page change all use it. FLoading has to be lowered before SetChanged(false), which would
// otherwise return at once and leave the commands as they were.
void TfrmView::LoadView()
{
    FLoading = true;
    ShowInput(LoadViewInput(*FModel, FInstance));
    ApplyDDLOnlyState();
    grdColumn->Save();
    FLoading = false;
    SetChanged(false);
}

// The grid itself stays enabled, since only its expression column is frozen; OnSelectCell and
// OnDrawCell take care of that. The repaint at the end makes the shading follow the new state.
void TfrmView::ApplyDDLOnlyState()
{
    const bool frozen = FInstance && FInstance->DDLOnly();
    lstTable->setEnabled(!frozen);
    txtWhere->setEnabled(!frozen);
    QPalette pal = lstTable->palette();
    pal.setColor(QPalette::Base, frozen ? palette().color(QPalette::Button) : palette().color(QPalette::Base));
    lstTable->setPalette(pal);
    // The condition's own light yellow, or the button face while frozen.
    txtWhere->setPaper(frozen ? palette().color(QPalette::Button) : QColor(0xFF, 0xFF, 0xB0));
    grdColumn->viewport()->update();
}

void TfrmView::SetChanged(bool v)
{
    // Stops signals fired during loading from marking the view as changed or updating the commands
    // while the controls are half filled.
    if (FLoading)
        return;
    FChanged = v;
    UpdateActions();
}

void TfrmView::UpdateActions()
{
    actOk->setEnabled(FChanged);
    actRefresh->setEnabled(FChanged);
    actDelete->setEnabled(FInstance != nullptr);
    const bool frozen = FInstance && FInstance->DDLOnly();
    actTableAdd->setEnabled(!frozen);
    actQueryAdd->setEnabled(!frozen);
    // An item can stay current after its selection is cleared, so both are tested.
    const bool selected = lstTable->currentItem() && lstTable->currentItem()->isSelected();
    actTableDelete->setEnabled(selected);
    actTableAlias->setEnabled(selected);
    const int row = grdColumn->Row();
    // The entry row cannot be deleted or moved. With 5 rows, entry is 4: add and delete work on
    // rows 1 to 3, up on rows 2 and 3, and down on rows 1 and 2.
    const int entry = grdColumn->RowCount() - 1;
    actColumnAdd->setEnabled(row >= 1 && row < entry);
    actColumnDelete->setEnabled(row >= 1 && row < entry);
    actColumnUp->setEnabled(row >= 2 && row < entry);
    actColumnDown->setEnabled(row >= 1 && row < entry - 1);
}

// The counterpart of ShowInput. It reads the controls as they stand, so SaveView commits pending
// input before calling it.
TkrViewInput TfrmView::CollectInput() const
{
    TkrViewInput in;
    in.LogicalName = txtLogicalName->text();
    in.PhysicalName = txtPhysicalName->text();
    in.Schema = txtSchema->text();
    in.DBMappingID = cmbDBMapping->currentIndex() > 0 ? cmbDBMapping->currentData().toLongLong() : 0;
    in.Page = ActivePage();
    in.Tables = FromRows();
    in.Columns = ColumnRows();
    in.Where = txtWhere->text();
    in.DDL = txtDDL->text();
    // checkedId is -1 when no button is checked, which is saved as 0.
    in.ShowType = std::max(0, rdoShowType->checkedId());
    in.Definition = txtDefine->text();
    in.PreSQL = txtPreSQL->text();
    in.PostSQL = txtPostSQL->text();
    return in;
}

// Writes nothing until the check has passed: a refusal puts the focus on the field concerned and
// returns false, leaving the edits and FChanged alone. TrimViewInput must keep the number and
// order of rows, because result i is put back into list item i and grid row i + 1.
bool TfrmView::SaveView()
{
    CommitActiveInput();
    TkrViewInput in = CollectInput();
    TrimViewInput(in);
    {
        // What the check cleaned is what the controls show.
        const bool loading = FLoading;
        // The earlier value is restored afterwards instead of simply false, so that a caller which
        // is already loading stays so.
        FLoading = true;
        txtLogicalName->setText(in.LogicalName);
        txtPhysicalName->setText(in.PhysicalName);
        txtSchema->setText(in.Schema);
        for (int i = 0; i < in.Tables.size(); ++i) {
            lstTable->topLevelItem(i)->setText(0, in.Tables[i].Caption);
            lstTable->topLevelItem(i)->setText(1, in.Tables[i].Alias);
        }
        for (int i = 0; i < in.Columns.size(); ++i) {
            const TkrViewColRow &r = in.Columns[i];
            const QString cells[] = {r.Name, r.Value, r.Alias, r.Definition};
            for (int c = 0; c < 4; ++c)
                if (grdColumn->Cells(c, i + 1) != cells[c])
                    grdColumn->SetCells(c, i + 1, cells[c]);
        }
        // Memos whose text is unchanged are left alone, since replacing the whole text would lose
        // the caret position.
        for (auto [memo, text] : {std::pair{txtWhere, in.Where}, std::pair{txtDDL, in.DDL},
                                  std::pair{txtDefine, in.Definition}, std::pair{txtPreSQL, in.PreSQL},
                                  std::pair{txtPostSQL, in.PostSQL}})
            if (memo->text() != text)
                memo->setText(text);
        FLoading = loading;
    }
    const TkrViewRefusal r = CheckViewInput(*FModel, FInstance, in);
    switch (r.Field) {
    case vfNone:
        break;
    case vfLogicalName:
        txtLogicalName->setFocus();
        return false;
    case vfPhysicalName:
        txtPhysicalName->setFocus();
        return false;
    case vfGrid:
        grdColumn->setFocus();
        // The refusal's row is used directly as a grid row, so it has to count the header.
        grdColumn->FocusCell(r.Col, r.Row);
        return false;
    case vfDDL:
        txtDDL->setFocus();
        return false;
    }
    // Has to be taken before WriteView, which gives FInstance its value. Later saves then update
    // the same view instead of creating another.
    const bool created = FInstance == nullptr;
    TkrView *box = nullptr;
    {
        // The block ends the batch before the figure is redrawn below, so the write and its change
        // notice both fall inside it.
        const TkrModelBatch batch(FOwner->Model()->Instance());
        FInstance = WriteView(*FOwner->Model(), FInstance, &box, in);
        // WriteView reports the box of a new view through its third argument. For an existing view
        // FView stays as it was, possibly null.
        if (created)
            FView = box;
        FInstance->TellChanged();
    }
    if (FView)
        FView->Invalidate();
    SetChanged(false);
    return true;
}

// The tab has already changed when this runs. A negative answer leaves the previous tab showing
// and FPageIndex untouched. Otherwise LoadView shows the stored view again, which drops edits that
// were not saved.
void TfrmView::PageChanged(int index)
{
    if (FLoading)
        return;
    const int previous = FPageIndex;
    if (FChanged) {
        // Ask with the page being left still shown, so a Yes writes that page.
        QSignalBlocker b(pagDefine);
        // Signals are blocked here and for the switch back to index, since either call would
        // otherwise run this method again.
        pagDefine->setCurrentIndex(previous);
        if (AskSaveOnClose(QDialog::Rejected, [this] { return SaveView(); }) < 0)
            return;
        pagDefine->setCurrentIndex(index);
    }
    FPageIndex = index;
    LoadView();
}

// Works only while the DDL page is showing and there is a physical name to put into the header.
// FOldValue comes from the event filter and holds the name or schema at the time the box got the
// focus.
void TfrmView::AdjustHeader(TkrViewNameBox box)
{
    if (ActivePage() != vpDDL || txtPhysicalName->text().isEmpty())
        return;
    const QString before = txtDDL->text();
    const QString after = AdjustViewHeader(*FModel, before, box, FOldValue, txtPhysicalName->text(), txtSchema->text());
    // Goes through the memo's textChanged, so a rewritten header marks the view as changed.
    if (after != before)
        txtDDL->setText(after);
}

void TfrmView::OkExecute()
{
    // An EAbort raised while saving ends the command quietly and leaves the dialog open; other
    // exceptions pass through.
    try {
        if (SaveView())
            QDialog::done(QDialog::Accepted);
    } catch (const EAbort &) {
    }
}

void TfrmView::RefreshExecute()
{
    if (MsgBox(u"全ての変更を取り消しますか？"_s, MB_YESNO | MB_ICONQUESTION) == IDYES)
        LoadView();
}

void TfrmView::DeleteExecute()
{
    if (!FInstance)
        return;
    // Only a figure on a sub-model page offers a choice. With the box ticked the view itself is
    // deleted, and without it just this figure. Elsewhere all stays true, so the branch that uses
    // figure is reached only when figure is not null.
    TkrView *figure = FView ? FView : nullptr;
    const bool subModel = figure && figure->OwnerView() && !figure->OwnerView()->IsMainModel();
    bool all = true;
    const int flags = MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2;
    const int answer = subModel ? MsgDlgCheckFmt(u"この%sを削除しますか？"_s, {u"ビュー"_s}, flags,
                                                 {{u"全てのモデルから削除する"_s, &all}})
                                : MsgBoxFmt(u"この%sを削除しますか？"_s, {u"ビュー"_s}, flags);
    if (answer != IDYES)
        return;
    TkrModel *doc = FOwner->Model();
    // No delete without its backup: a failing write stops here.
    doc->SaveToDelFile(doc->DelFileName());
    if (all) {
        delete FInstance;
    } else {
        figure->FreeFigure();
    }
    // Both pointers may now refer to deleted objects, so they are cleared before anything else can
    // read them.
    FInstance = nullptr;
    FView = nullptr;
    doc->SetModified(true);
    // With FChanged down and FClosing up, a later done() closes without offering to save a view
    // that is gone.
    FChanged = false;
    FClosing = true;
    QDialog::done(QDialog::Rejected);
}

void TfrmView::TableAddExecute()
{
    if (FInstance && FInstance->DDLOnly())
        return;
    TkrModelView *page = FOwner->Model()->ActiveModelView();
    if (TfrmSelectTable::ShowWindow(this, FInstance, page) == QDialog::Accepted)
        SetChanged(true);
    UpdateActions();
}

void TfrmView::QueryAddExecute()
{
    if (FInstance && FInstance->DDLOnly())
        return;
    QString sql;
    QString alias;
    // -1 stands for a sub-query that has no place in the list yet; TableAliasExecute passes the
    // real position.
    if (TfrmSubQuery::ShowWindow(this, sql, alias, -1) != QDialog::Accepted)
        return;
    // The null table is what marks the row as a sub-query, both for its colour and for the alias
    // command.
    NewFromItem({nullptr, sql, alias});
    SetChanged(true);
}

void TfrmView::TableDeleteExecute()
{
    // Deleting the item also takes it out of the list.
    if (QTreeWidgetItem *item = lstTable->currentItem(); item && item->isSelected())
        delete item;
    SetChanged(true);
}

// Renames the selected source and carries the new alias into the column expressions and the
// condition. A table just asks for an alias, while a sub-query opens its own editor, where the SQL
// can change too. Cancelling either one returns before anything is altered.
void TfrmView::TableAliasExecute()
{
    QTreeWidgetItem *item = lstTable->currentItem();
    if (!item || !item->isSelected())
        return;
    const int pos = lstTable->indexOfTopLevelItem(item);
    const QString old = item->text(1);
    QString alias = old;
    if (ItemObject(item)) {
        QString prompt = u"%1 の別名を指定して下さい。"_s.arg(item->text(0));
        const QList<TkrViewFromRow> rows = FromRows();
        // Asks again until the alias is not taken, keeping the last input as the new default. The
        // row's position goes along with the rows so that the check can tell this row from the
        // others.
        for (;;) {
            if (!InputQuery(this, u"別名の指定"_s, prompt, alias))
                return;
            alias = alias.trimmed();
            if (!FromAliasTaken(rows, pos, alias))
                break;
            prompt = u"別名が重複しています。\r\n%1 の他の別名を指定して下さい。"_s.arg(item->text(0));
        }
    } else {
        QString sql = item->text(0);
        if (TfrmSubQuery::ShowWindow(this, sql, alias, pos) != QDialog::Accepted)
            return;
        item->setText(0, sql);
    }
    // With no former alias there is no qualifier to look for. Texts are written back only if the
    // rewrite changed them.
    if (!old.isEmpty()) {
        const TkrDatabaseType db = FModel->DBOption.DBType;
        for (int r = 1; r < grdColumn->RowCount(); ++r) {
            const QString cell = grdColumn->Cells(1, r);
            const QString now = RewriteQualifier(cell, old, alias, db);
            if (now != cell)
                grdColumn->SetCells(1, r, now);
        }
        const QString where = txtWhere->text();
        const QString now = RewriteQualifier(where, old, alias, db);
        if (now != where)
            txtWhere->setText(now);
    }
    item->setText(1, alias);
    SetChanged(true);
}

void TfrmView::ColumnAddExecute()
{
    const int row = grdColumn->Row();
    // The entry row is already blank, so nothing is inserted there. Otherwise the new row takes
    // the current position and the current column moves down.
    if (row < 1 || row >= grdColumn->RowCount() - 1)
        return;
    grdColumn->InsertRow(row);
    grdColumn->FocusCell(grdColumn->Col(), row);
    SetChanged(true);
}

void TfrmView::ColumnDeleteExecute()
{
    const int row = grdColumn->Row();
    if (row < 1 || row >= grdColumn->RowCount() - 1)
        return;
    grdColumn->DeleteRow(row);
    // RowCount is already one lower here. Deleting row 1 of 3 leaves 2 rows, and the focus stays
    // on row 1, now the entry row.
    grdColumn->FocusCell(grdColumn->Col(), std::min(row, grdColumn->RowCount() - 1));
    SetChanged(true);
}

void TfrmView::ColumnMove(int delta)
{
    const int row = grdColumn->Row();
    const int to = row + delta;
    // Both ends of the move must be real columns. With 5 rows, moving row 3 down gives 4, the
    // entry row, and is refused; moving row 1 up gives the header and is refused too.
    if (row < 1 || to < 1 || row >= grdColumn->RowCount() - 1 || to >= grdColumn->RowCount() - 1)
        return;
    grdColumn->MoveRow(row, to);
    grdColumn->FocusCell(grdColumn->Col(), to);
    SetChanged(true);
}

void TfrmView::GridEditButton()
{
    const int col = grdColumn->Col();
    const int row = grdColumn->Row();
    // The same two columns that were given an ellipsis button when the grid was built.
    if (col == 1 || col == 3)
        TfrmComment::EditGridCell(this, grdColumn, col, row);
}

bool TfrmView::eventFilter(QObject *watched, QEvent *event)
{
    // What the header adjustment replaces when the box is left.
    if (event->type() == QEvent::FocusIn) {
        // Both name boxes remember the physical name, as that is the one AdjustHeader replaces.
        // The focus event is not consumed and goes on to the box.
        if (watched == txtLogicalName || watched == txtPhysicalName)
            FOldValue = txtPhysicalName->text();
        else if (watched == txtSchema)
            FOldValue = txtSchema->text();
    }
    if (watched == lstTable && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Delete) {
            TableDeleteExecute();
            // Consumes the key, so that Enter on the list does not also reach the dialog's own key
            // handling.
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            TableAliasExecute();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmView::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // The show event can come more than once, for example after the window was minimised, but the
    // picker should open by itself only the first time.
    if (FActivated)
        return;
    FActivated = true;
    // An empty view starts with the picker.
    if (lstTable->topLevelItemCount() == 0 && grdColumn->RowCount() <= 2 && !(FInstance && FInstance->DDLOnly()))
        QMetaObject::invokeMethod(this, [this] { TableAddExecute(); }, Qt::QueuedConnection);
}

int TfrmView::ShowWindow(TkrModelHost *AOwner, TkrView *AView, TkrViewInstance *AInstance)
{
    TfrmView f(AOwner, AView, AInstance);
    // Queued, so the hook runs inside the event loop that exec starts. The check for an empty hook
    // is needed because calling an empty std::function throws.
    if (OnShown)
        QMetaObject::invokeMethod(&f, [&f] { OnShown(&f); }, Qt::QueuedConnection);
    const int result = f.exec();
    // Runs whatever the result was, so a cancelled dialog keeps its layout as well. The controls
    // still exist because f lives until the function returns.
    f.SaveLayout();
    return result;
}

void TfrmView::done(int r)
{
    // An accepted result or a dialog already closing passes straight through, with no second
    // question.
    if (FClosing || r == QDialog::Accepted) {
        QDialog::done(r);
        return;
    }
    // Must come before FChanged is read, since committing the input can raise it.
    CommitActiveInput();
    // Nothing to ask for a new view that was never registered.
    if (FChanged && (FInstance || FView)) {
        r = AskSaveOnClose(r, [this] { return SaveView(); });
        // A negative result means stay open, so FClosing is not set and the next attempt asks
        // again.
        if (r < 0)
            return;
    }
    FClosing = true;
    QDialog::done(r);
}
