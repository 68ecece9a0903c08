/*
 * Edits one index of an entity in a modal dialog, or creates one when none is given. ShowData
 * copies the index into the controls, FOptions holds the rules for kinds and boxes, and
 * ApplyOptions puts their state on screen. Edits stay in the controls until SaveData collects,
 * checks and writes them. SQL Server gets a grid with a sort order per key column, other databases
 * a plain list, so code touching the key columns branches on FGrid. FLoading keeps a refill from
 * counting as an edit, and unsaved changes raise a question before a page or the dialog is left.
 */
#include "editors/findex.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QListWidget>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include "controls/modelhost.h"
#include "controls/formgeometry.h"
#include "common/kroption.h"
#include "common/krutils.h"
#include "controls/commitinput.h"
#include "controls/krcomctrls.h"
#include "controls/krgrid.h"
#include "controls/krimagelist.h"
#include "controls/krmemo.h"
#include "controls/krmisc_gui.h"
#include "controls/krstdctl.h"
#include "diagram/basestyle.h"
#include "diagram/drawobject.h"
#include "diagram/model.h"
#include "editors/editorclose.h"
#include "editors/editorparts.h"
#include "editorrules/indexrules.h"
#include "editors/rstorage.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/figureintf.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

std::function<void(TfrmIndex *)> TfrmIndex::OnShown;

namespace {

const QString kIndexLayoutKey = u"\\Software\\Zentavo\\KRER20\\GUI\\INDEX"_s;
// These two captions are also the stored cell values: CollectInput compares a cell with kDesc to
// get the direction, so the pick list and the comparison must share the same strings.
const QString kAsc = u"昇順"_s;
const QString kDesc = u"降順"_s;
constexpr int kAttrRole = Qt::UserRole;
constexpr int kDescRole = Qt::UserRole + 1;

// Only for items made by AttrItem, which puts the pointer under kAttrRole. The item does not own
// the attribute, so removing an item leaves the entity's column alone.
TkrAttribute *ItemAttr(const QListWidgetItem *i)
{
    return static_cast<TkrAttribute *>(i->data(kAttrRole).value<void *>());
}

// The DESC suffix is for display only: a column ID added as descending reads "ID DESC", while the
// direction that gets saved is the flag under kDescRole. Passing the list to the item's
// constructor appends the item and makes the list its owner.
QListWidgetItem *AttrItem(QListWidget *list, TkrAttribute *a, bool descending = false)
{
    auto *i = new QListWidgetItem(descending ? a->Name() + u" DESC"_s : a->Name(), list);
    i->setData(kAttrRole, QVariant::fromValue(static_cast<void *>(a)));
    i->setData(kDescRole, descending);
    return i;
}

QListWidget *NewList(const char *name, QWidget *parent)
{
    auto *l = new QListWidget(parent);
    l->setObjectName(QLatin1String(name));
    l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return l;
}

} // namespace

TfrmIndex::TfrmIndex(TkrModelHost *AOwner, TkrEntityInstance *AEntity, TkrIndex *AIndex)
    : QDialog(AOwner->HostWidget())
    , FOwner(AOwner)
    , FModel(AOwner->Model()->Instance())
    , FEntity(AEntity)
    , FIndex(AIndex)
{
    const TkrDatabaseType db = FModel->DBOption.DBType;
    // Decided once for the life of the dialog: BuildGeneral creates either the grid or the key
    // list, never both, and later code must not touch the other one.
    FGrid = db == dtSQLServer;
    FOptions = std::make_unique<TkrIndexOptions>(db, true);
    FLogicalColor = ColorToQColor(AOwner->Model()->BaseStyle().EntityPenL);
    // The rules can drop the included columns on their own, and this keeps the list in step.
    // FOptions exists before BuildGeneral creates the list, hence the null check.
    FOptions->OnAddColumnsCleared = [this] {
        if (lstAddColumn)
            lstAddColumn->clear();
    };
    setObjectName(u"frmIndex"_s);
    setWindowTitle(u"インデックス"_s);
    setProperty("HelpContext", 10800);
    setWindowIcon(MainImage(70));
    resize(532, 623);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    const TkrEditorActions acts = AddEditorActions(this, root, u"削除|選択中のインデックスを削除します。"_s);
    actOk = acts.Ok;
    actDelete = acts.Delete;
    actRefresh = acts.Refresh;
    actExit = acts.Exit;

    // The entity on a line of its own: the two names get the width a long
    // physical name needs.
    auto *names = new QGridLayout;
    names->setContentsMargins(6, 2, 6, 2);
    txtEntityName = new QLineEdit(this);
    txtEntityName->setObjectName(u"txtEntityName"_s);
    txtEntityName->setReadOnly(true);
    txtIndexName = new TkrStrEdit(this);
    txtIndexName->setObjectName(u"txtIndexName"_s);
    txtPhysicalName = new TkrStrEdit(this);
    txtPhysicalName->setObjectName(u"txtPhysicalName"_s);
    SetNameRules(txtIndexName, FModel->GetLNameSize(), gOption.LNameCase);
    SetNameRules(txtPhysicalName, FModel->GetPNameSize(), gOption.PNameCase);
    names->addWidget(new QLabel(u"エンティティ"_s, this), 0, 0);
    names->addWidget(txtEntityName, 0, 1, 1, 3);
    names->addWidget(new QLabel(u"インデックス名"_s, this), 1, 0);
    names->addWidget(txtIndexName, 1, 1);
    names->addWidget(new QLabel(u"物理名"_s, this), 1, 2);
    names->addWidget(txtPhysicalName, 1, 3);
    names->setColumnStretch(1, 1);
    names->setColumnStretch(3, 1);
    root->addLayout(names);
    // The names follow each other by the naming rule.
    connect(txtIndexName, &QLineEdit::textEdited, this, [this](const QString &t) {
        QSignalBlocker b(txtPhysicalName);
        txtPhysicalName->setText(
            FModel->LNameToPName(t, txtIndexName->property("prev").toString(), txtPhysicalName->text()));
        txtIndexName->setProperty("prev", t);
        txtPhysicalName->setProperty("prev", txtPhysicalName->text());
        SetChanged(true);
    });
    connect(txtPhysicalName, &QLineEdit::textEdited, this, [this](const QString &t) {
        QSignalBlocker b(txtIndexName);
        txtIndexName->setText(
            FModel->PNameToLName(t, txtPhysicalName->property("prev").toString(), txtIndexName->text()));
        txtPhysicalName->setProperty("prev", t);
        txtIndexName->setProperty("prev", txtIndexName->text());
        SetChanged(true);
    });

    pagDefine = new QTabWidget(this);
    pagDefine->setObjectName(u"pagDefine"_s);
    auto *general = new QWidget(pagDefine);
    general->setObjectName(u"tabGeneral"_s);
    BuildGeneral(general);
    pagDefine->addTab(general, u"全般"_s);
    auto *define = new QWidget(pagDefine);
    define->setObjectName(u"tabDefine"_s);
    auto *dv = new QVBoxLayout(define);
    dv->addWidget(new QLabel(u"インデックスの説明"_s, define));
    txtDefine = new TkrMemo(define);
    txtDefine->setObjectName(u"txtDefine"_s);
    SetupMemo(txtDefine, TkrMemoProp(gOption.Editor, FModel->DBOption.DBType));
    connect(txtDefine, &QsciScintilla::textChanged, this, [this] { SetChanged(true); });
    dv->addWidget(txtDefine, 1);
    pagDefine->addTab(define, u"定義"_s);
    auto *storage = new QWidget(pagDefine);
    storage->setObjectName(u"tabStorage"_s);
    auto *sv = new QVBoxLayout(storage);
    // The frame is built for every database, even where its tab is not shown, because ShowData and
    // SaveData read and write it without asking. The dialog is passed as host, which lets the
    // frame ask for the schema and the physical name.
    fraStorage = new TfraStorage(storage, this);
    fraStorage->setObjectName(u"fraStorage"_s);
    sv->addWidget(fraStorage, 1);
    fraStorage->Init(70, FModel, FEntity, this);
    // Table-only HiRDB settings do not apply to an index.
    for (const char *n : {"rdoHiRLock", "txtHiRSegMax", "chkHiRReUse", "txtHiRPctUse", "lblHiRPctUsepar",
                          "lblHiRPctUse", "lblsegment"})
        if (QWidget *w = fraStorage->findChild<QWidget *>(QLatin1String(n)))
            w->hide();
    // Only these four databases get the page. Elsewhere the widget is still a child of the tab
    // control and would be drawn on top of it if it were not hidden.
    if (db == dtOracle || db == dtSQLServer || db == dtHiRDB || db == dtSymfoware)
        pagDefine->addTab(storage, u"領域情報"_s);
    else
        storage->hide();
    root->addWidget(pagDefine, 1);
    // Connected after the pages are added, because the first addTab already changes the current
    // index and would call PageChanged while the dialog is half built.
    connect(pagDefine, &QTabWidget::currentChanged, this, &TfrmIndex::PageChanged);

    ConnectEditorActions(this, acts, [this] { return SaveData(); }, [this] { ShowData(); }, [this] { DeleteExecute(); });
    LoadLayout();
    // Has to come last: it fills controls from every page and, through UpdateActions, reads the
    // column lists and the actions.
    ShowData();
}

TfrmIndex::~TfrmIndex() = default;

void TfrmIndex::BuildGeneral(QWidget *page)
{
    auto *v = new QVBoxLayout(page);
    auto *kinds = new QGroupBox(u" インデックスタイプ "_s, page);
    kinds->setObjectName(u"rdoIndexType"_s);
    rdoIndexTypeBox = kinds;
    auto *kh = new QHBoxLayout(kinds);
    rdoIndexType = RadioButtons(kinds, kh, "rdoIndexType", {u"主キー"_s, u"重複不可制約"_s, u"重複不可キー"_s, u"重複可能"_s});
    v->addWidget(kinds);
    // A click goes to the rules first and comes back through ApplyOptions, because one choice can
    // change what the other kinds and boxes allow. The button id is the kind number, 0 to 3 in the
    // order of the captions above.
    connect(rdoIndexType, &QButtonGroup::idClicked, this, [this](int id) {
        FOptions->SetKind(id);
        ApplyOptions();
        SetChanged(true);
    });
    auto *boxes = new QHBoxLayout;
    // Both arrays follow the order of TkrIndexOptions::TBox, since the loop index is cast to that
    // type. A new box needs an entry at the same position in each of them.
    const char *names[] = {"chkCluster", "chkDeferrable", "chkAddColumn", "chkFuncIdx", "chkColumnStore"};
    const QString captions[] = {u"クラスタ化"_s, u"遅延制約"_s, u"付加列"_s, u"ファンクション索引"_s, u"カラムストア"_s};
    for (int b = 0; b < TkrIndexOptions::obCount; ++b) {
        FBoxes[b] = new QCheckBox(captions[b], page);
        FBoxes[b]->setObjectName(QLatin1String(names[b]));
        boxes->addWidget(FBoxes[b]);
        connect(FBoxes[b], &QCheckBox::clicked, this, [this, b](bool on) {
            FOptions->SetChecked(TkrIndexOptions::TBox(b), on);
            ApplyOptions();
            SetChanged(true);
        });
    }
    boxes->addStretch();
    v->addLayout(boxes);

    // Builds the add and delete bar used beside both the key and the included columns. The new
    // actions are returned through the reference parameters, so the connections to them further
    // down must stay after both calls.
    auto small = [this](QWidget *parent, const char *addName, const char *delName, QAction *&add, QAction *&del) {
        auto *bar = new TkrToolBar(parent);
        bar->setOrientation(Qt::Vertical);
        add = new QAction(u"属性を追加"_s, this);
        add->setObjectName(QLatin1String(addName));
        add->setToolTip(u"属性追加"_s);
        add->setStatusTip(u"属性を追加します。"_s);
        add->setIcon(MainImage(24));
        del = new QAction(u"属性を削除"_s, this);
        del->setObjectName(QLatin1String(delName));
        del->setToolTip(u"属性削除"_s);
        del->setStatusTip(u"選択中の属性を削除します。"_s);
        del->setIcon(MainImage(25));
        bar->addAction(add);
        bar->addAction(del);
        return bar;
    };
    pnlColumns = new QWidget(page);
    auto *ch = new QHBoxLayout(pnlColumns);
    ch->setContentsMargins(0, 0, 0, 0);
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(u"インデックスの属性"_s, pnlColumns));
    auto *keyRow = new QHBoxLayout;
    if (FGrid) {
        grdIndexColumn = new TkrStringGrid(pnlColumns);
        grdIndexColumn->setObjectName(u"grdIndexColumn"_s);
        // No fixed column, but row 0 is the header, so columns of the index start at row 1. The
        // grid keeps at least two rows: an index without columns shows the header and one blank
        // row.
        grdIndexColumn->SetFixedCols(0);
        grdIndexColumn->SetColCount(2);
        grdIndexColumn->SetRowCount(2);
        grdIndexColumn->SetHeader({u"名前"_s, u"並び順"_s});
        grdIndexColumn->SetEditStyles(1, gePickList);
        // Only an order cell of a named row takes input (see OnSelectCell).
        grdIndexColumn->SetOptions(goAlwaysShowEditor | goTabs);
        grdIndexColumn->SetColWidths(1, 60);
        grdIndexColumn->OnGetPickListitems = [](int, int, QStringList &items) { items = {kAsc, kDesc}; };
        // Editing is switched on and off per cell: only the order of a row that has a name may be
        // changed. On the blank row or in the name column any open cell editor is closed and
        // goEditing is taken out of the options, the rest of which stay as they were.
        grdIndexColumn->OnSelectCell = [this](QObject *, int col, int row, bool &) {
            const bool editable = col == 1 && !grdIndexColumn->Cells(0, row).isEmpty();
            if (!editable)
                grdIndexColumn->SetEditorMode(false);
            const TGridOptions o = grdIndexColumn->Options();
            grdIndexColumn->SetOptions(editable ? o | goEditing : o & ~TGridOptions(goEditing));
        };
        // Text other than the two directions falls back to ascending, so the cell never keeps a
        // word that CollectInput would have to interpret. While ShowData fills the grid this does
        // nothing.
        grdIndexColumn->OnSetEditText = [this](QObject *, int col, int row, const QString &value) {
            if (FLoading || col != 1)
                return;
            if (value != kAsc && value != kDesc)
                grdIndexColumn->SetCells(1, row, kAsc);
            if (grdIndexColumn->GetIsChangedCell(col, row))
                SetChanged(true);
        };
        // A row of a column of the logical model only is written in that model's colour.
        grdIndexColumn->OnDrawCell = [this](TkrStringGrid *g, int col, int row, const QRect &r, TGridDrawState state,
                                            QPainter *p) {
            // The attribute pointer sits in column 0 for the whole row, so both cells look there
            // whichever one is being drawn. The header, blank rows and ordinary columns return
            // early and keep the grid's own drawing.
            const auto *a = static_cast<const TkrAttribute *>(g->Objects(0, row).value<void *>());
            if (row < 1 || !a || a->ColumnType() != stLogical)
                return;
            p->save();
            p->fillRect(r, g->palette().brush(state & gdSelected ? QPalette::Highlight : QPalette::Base));
            p->setPen(FLogicalColor);
            p->drawText(r.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, g->Cells(col, row));
            p->restore();
        };
        // Delete removes the row only from the name column; in the order column the key is left to
        // the grid. Setting key to 0 marks it as used.
        grdIndexColumn->OnKeyDown = [this](QObject *, int &key, Qt::KeyboardModifiers) {
            if (key == Qt::Key_Delete && grdIndexColumn->Col() == 0) {
                ColumnDelete();
                key = 0;
            }
        };
        keyRow->addWidget(grdIndexColumn, 1);
    } else {
        lstIndexColumn = NewList("lstIndexColumn", pnlColumns);
        connect(lstIndexColumn, &QListWidget::itemDoubleClicked, this, [this] { ColumnDelete(); });
        keyRow->addWidget(lstIndexColumn, 1);
    }
    keyRow->addWidget(small(pnlColumns, "actColumnAdd", "actColumnDelete", actColumnAdd, actColumnDelete));
    left->addLayout(keyRow, 1);
    pnlGeneralAddColumn = new QWidget(pnlColumns);
    pnlGeneralAddColumn->setObjectName(u"pnlGeneralAddColumn"_s);
    auto *av = new QVBoxLayout(pnlGeneralAddColumn);
    av->setContentsMargins(0, 0, 0, 0);
    av->addWidget(new QLabel(u"付加列"_s, pnlGeneralAddColumn));
    auto *addRow = new QHBoxLayout;
    lstAddColumn = NewList("lstAddColumn", pnlGeneralAddColumn);
    connect(lstAddColumn, &QListWidget::itemDoubleClicked, this, [this] { ColumnDelete2(); });
    addRow->addWidget(lstAddColumn, 1);
    addRow->addWidget(small(pnlGeneralAddColumn, "actColumnAdd2", "actColumnDelete2", actColumnAdd2, actColumnDelete2));
    av->addLayout(addRow, 1);
    left->addWidget(pnlGeneralAddColumn, 1);
    ch->addLayout(left, 1);
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(u"エンティティの属性"_s, pnlColumns));
    lstEntityColumn = NewList("lstEntityColumn", pnlColumns);
    connect(lstEntityColumn, &QListWidget::itemDoubleClicked, this, [this] { ColumnAdd(false); });
    right->addWidget(lstEntityColumn, 1);
    ch->addLayout(right, 1);
    v->addWidget(pnlColumns, 1);
    txtFuncIdx = new TkrMemo(page);
    txtFuncIdx->setObjectName(u"txtFuncIdx"_s);
    SetupMemo(txtFuncIdx, TkrMemoProp(gOption.Editor, FModel->DBOption.DBType));
    connect(txtFuncIdx, &QsciScintilla::textChanged, this, [this] { SetChanged(true); });
    v->addWidget(txtFuncIdx, 1);

    // Each add action reads the same selection in the entity's list; only the flag tells whether
    // the columns become key columns or included ones.
    connect(actColumnAdd, &QAction::triggered, this, [this] { ColumnAdd(false); });
    connect(actColumnAdd2, &QAction::triggered, this, [this] { ColumnAdd(true); });
    connect(actColumnDelete, &QAction::triggered, this, &TfrmIndex::ColumnDelete);
    connect(actColumnDelete2, &QAction::triggered, this, &TfrmIndex::ColumnDelete2);
    // The key list is null when the grid is used, so it is skipped here and again for the event
    // filter below.
    for (QListWidget *l : {lstIndexColumn, lstAddColumn, lstEntityColumn})
        if (l)
            connect(l, &QListWidget::itemSelectionChanged, this, &TfrmIndex::UpdateActions);
    // Enter in the entity's list adds, Delete in the key and included lists removes.
    lstEntityColumn->installEventFilter(this);
    if (lstIndexColumn)
        lstIndexColumn->installEventFilter(this);
    lstAddColumn->installEventFilter(this);
}

bool TfrmIndex::eventFilter(QObject *o, QEvent *e)
{
    // Returning true swallows the key. Without that, Enter in the entity's list would travel on to
    // the dialog, where it can press the default button instead of just adding the columns.
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (o == lstEntityColumn && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            ColumnAdd(false);
            return true;
        }
        if (key == Qt::Key_Delete && o == lstIndexColumn) {
            ColumnDelete();
            return true;
        }
        if (key == Qt::Key_Delete && o == lstAddColumn) {
            ColumnDelete2();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void TfrmIndex::ShowData()
{
    // From here to the reset below, SetChanged ignores every call, so the change signals of the
    // memos and cells do not mark the index as edited.
    FLoading = true;
    const TkrDatabaseType db = FModel->DBOption.DBType;
    txtEntityName->setText(FEntity->Name());
    lstEntityColumn->clear();
    for (TkrAttribute *a : FEntity->Attributes())
        AttrItem(lstEntityColumn, a);
    // A new index has no object yet, so its starting values come from the database type.
    // Everything below works on this one structure and rarely needs to know which case it is.
    const TkrIndexInput in = FIndex ? ReadIndex(*FIndex) : NewIndexInput(db);
    txtIndexName->setText(in.Name);
    txtPhysicalName->setText(in.PhysicalName);
    // MySQL always calls a primary key PRIMARY, so the physical name of a stored one cannot be
    // edited.
    txtPhysicalName->setEnabled(!(FIndex && db == dtMySQL && FIndex->IndexType() == itPrimary));
    txtIndexName->setProperty("prev", in.Name);
    txtPhysicalName->setProperty("prev", in.PhysicalName);
    txtDefine->setText(in.Definition);
    txtFuncIdx->setText(in.FuncIdxDefinition);
    lstAddColumn->clear();
    if (FGrid) {
        // Close the cell editor before the rows are replaced, so that it is not left open over a
        // row that now shows another column.
        grdIndexColumn->SetEditorMode(false);
        // One row for the header plus one per column, but never under two: three columns give 4
        // rows, while none gives max(2, 1) = 2, the header and a blank row, whose cells are
        // emptied next.
        grdIndexColumn->SetRowCount(std::max<int>(2, int(in.Columns.size()) + 1));
        for (int c = 0; c < 2; ++c)
            grdIndexColumn->SetCells(c, 1, QString());
        for (qsizetype i = 0; i < in.Columns.size(); ++i) {
            grdIndexColumn->SetCells(0, int(i + 1), in.Columns[i]->Name());
            grdIndexColumn->SetObjects(0, int(i + 1), QVariant::fromValue(static_cast<void *>(in.Columns[i])));
            // value(i) yields false when the list of directions is shorter than the list of
            // columns, so a missing entry means ascending.
            grdIndexColumn->SetCells(1, int(i + 1), in.Descending.value(i) ? kDesc : kAsc);
        }
        grdIndexColumn->Save();
        grdIndexColumn->FocusCell(1, 1);
    } else {
        lstIndexColumn->clear();
        for (qsizetype i = 0; i < in.Columns.size(); ++i)
            AddAttrItem(lstIndexColumn, in.Columns[i], in.Descending.value(i));
    }
    // Loaded before the included columns are filled, because the next test asks the rules, not the
    // input, whether the index may have any.
    FOptions->Load(in, !FIndex);
    if (FOptions->Checked(TkrIndexOptions::obAddColumn))
        for (TkrAttribute *a : in.AddColumns)
            AddAttrItem(lstAddColumn, a);
    if (FIndex)
        fraStorage->GetValues(FIndex->Storage());
    else
        fraStorage->Clear();
    // Ignoring duplicate keys has a meaning only for a unique index, so the box is disabled for a
    // stored non-unique one. A new index leaves it enabled.
    if (db == dtSQLServer)
        if (auto *dup = fraStorage->findChild<QCheckBox *>(u"chkIgnoreDupKey"_s))
            dup->setEnabled(!(FIndex && FIndex->IndexType() == itNonUnique));
    ApplyOptions();
    PaintEntityColumns();
    // Lift the flag first: SetChanged returns at once while it is set, so the change mark would
    // not be cleared and the actions would not be refreshed.
    FLoading = false;
    SetChanged(false);
}

// Copies the state of the rules to the controls and never the other way, so it can be called after
// any change to FOptions. Signals are blocked on each button while it is set, which keeps
// listeners from taking this for user input.
void TfrmIndex::ApplyOptions()
{
    TkrIndexOptions &o = *FOptions;
    for (int k = 0; k < 4; ++k) {
        QAbstractButton *b = rdoIndexType->button(k);
        QSignalBlocker block(b);
        b->setChecked(o.Kind() == k);
        b->setEnabled(o.KindEnabled(k));
    }
    rdoIndexTypeBox->setEnabled(o.KindGroupEnabled());
    for (int b = 0; b < TkrIndexOptions::obCount; ++b) {
        QSignalBlocker block(FBoxes[b]);
        const auto box = TkrIndexOptions::TBox(b);
        FBoxes[b]->setChecked(o.Checked(box));
        FBoxes[b]->setEnabled(o.Enabled(box));
        FBoxes[b]->setVisible(o.Shown(box));
    }
    // A function index is defined by an expression instead of columns, so the memo and the column
    // panel take turns on the page. The hidden one keeps its content.
    const bool func = o.Checked(TkrIndexOptions::obFuncIdx);
    pnlColumns->setVisible(!func);
    txtFuncIdx->setVisible(func);
    pnlGeneralAddColumn->setVisible(o.Checked(TkrIndexOptions::obAddColumn));
    if (o.TakeClearIgnoreDupKey())
        if (auto *dup = fraStorage->findChild<QCheckBox *>(u"chkIgnoreDupKey"_s))
            dup->setChecked(false);
    UpdateActions();
}

void TfrmIndex::SetChanged(bool v)
{
    // Covers both directions: during a load the mark can be neither set nor cleared.
    if (FLoading)
        return;
    FChanged = v;
    UpdateActions();
}

void TfrmIndex::UpdateActions()
{
    UpdateEditorActions(actOk, actRefresh, actDelete, FChanged, FIndex != nullptr);
    const bool picked = !lstEntityColumn->selectedItems().isEmpty();
    actColumnAdd->setEnabled(picked);
    actColumnAdd2->setEnabled(picked);
    // In the grid the test looks at the current cell, so the action is off on the blank row; in
    // the list it needs a selected item.
    actColumnDelete->setEnabled(FGrid ? !grdIndexColumn->Cells(grdIndexColumn->Col(), grdIndexColumn->Row()).isEmpty()
                                      : !lstIndexColumn->selectedItems().isEmpty());
    actColumnDelete2->setEnabled(!lstAddColumn->selectedItems().isEmpty());
}

// Key and included columns are gathered into one set, which is how a column is kept from being
// used twice, whether in one list or across both. Blank grid rows carry no pointer and are
// skipped.
QSet<const TkrAttribute *> TfrmIndex::UsedColumns() const
{
    QSet<const TkrAttribute *> used;
    if (FGrid) {
        for (int r = 1; r < grdIndexColumn->RowCount(); ++r)
            if (void *a = grdIndexColumn->Objects(0, r).value<void *>())
                used.insert(static_cast<const TkrAttribute *>(a));
    } else {
        for (int i = 0; i < lstIndexColumn->count(); ++i)
            used.insert(ItemAttr(lstIndexColumn->item(i)));
    }
    for (int i = 0; i < lstAddColumn->count(); ++i)
        used.insert(ItemAttr(lstAddColumn->item(i)));
    return used;
}

void TfrmIndex::AddAttrItem(QListWidget *list, TkrAttribute *a, bool descending)
{
    // Logical-only columns get their colour when the item is made, since the key and included
    // lists are not repainted later as the entity's list is.
    QListWidgetItem *item = AttrItem(list, a, descending);
    if (a->ColumnType() == stLogical)
        item->setForeground(FLogicalColor);
}

void TfrmIndex::PaintEntityColumns()
{
    // Columns already taken are written in grey, the logical model's own in its colour.
    const QSet<const TkrAttribute *> used = UsedColumns();
    // Being taken outranks being logical: a logical column already in the index is grey, and gets
    // its own colour back once it is removed. Anything that changes the used columns has to call
    // this afterwards.
    for (int i = 0; i < lstEntityColumn->count(); ++i) {
        QListWidgetItem *item = lstEntityColumn->item(i);
        const TkrAttribute *a = ItemAttr(item);
        item->setForeground(used.contains(a)               ? palette().color(QPalette::Disabled, QPalette::Text)
                            : a->ColumnType() == stLogical ? FLogicalColor
                                                           : palette().color(QPalette::Text));
    }
}

void TfrmIndex::ColumnAdd(bool included)
{
    // The set is read once and then extended by hand with each column added, which saves
    // collecting it again for every item. Selected columns that are already in use are passed over
    // without a message.
    QSet<const TkrAttribute *> used = UsedColumns();
    for (int i = 0; i < lstEntityColumn->count(); ++i) {
        QListWidgetItem *item = lstEntityColumn->item(i);
        TkrAttribute *a = ItemAttr(item);
        if (!item->isSelected() || used.contains(a))
            continue;
        used.insert(a);
        if (included) {
            AddAttrItem(lstAddColumn, a);
        } else if (FGrid) {
            // The last row is filled if it is blank, otherwise one is appended. With 2 rows and
            // row 1 blank, the column goes into row 1; with row 1 taken, row becomes 2 and the
            // count is set to 3.
            int row = grdIndexColumn->RowCount() - 1;
            if (!grdIndexColumn->Cells(0, row).isEmpty())
                grdIndexColumn->SetRowCount(++row + 1);
            grdIndexColumn->SetCells(0, row, a->Name());
            grdIndexColumn->SetObjects(0, row, QVariant::fromValue(static_cast<void *>(a)));
            grdIndexColumn->SetCells(1, row, kAsc);
        } else {
            // The list has no control for the sort order, so a column that is put back asks for
            // the direction held by the stored index instead of starting as ascending.
            AddAttrItem(lstIndexColumn, a, StoredDescending(FIndex, a));
        }
        SetChanged(true);
    }
    PaintEntityColumns();
}

void TfrmIndex::ColumnDelete()
{
    if (FGrid) {
        const int row = grdIndexColumn->Row();
        // Two rows mean the header and a single column. That row is emptied, not deleted, to keep
        // the blank row ColumnAdd expects; the object must go too, or UsedColumns would still
        // count the column as taken.
        if (grdIndexColumn->RowCount() == 2 && row == 1) {
            grdIndexColumn->SetCells(0, 1, QString());
            grdIndexColumn->SetObjects(0, 1, QVariant());
            grdIndexColumn->SetCells(1, 1, QString());
        } else if (row >= 1) {
            grdIndexColumn->DeleteRow(row);
        }
    } else {
        // Runs backwards because taking an item out shifts the later ones: with items 1 and 2
        // selected, removing 1 first would move 2 into its place and the loop would step over it.
        // takeItem gives up ownership, so the item is deleted here.
        for (int i = lstIndexColumn->count() - 1; i >= 0; --i)
            if (lstIndexColumn->item(i)->isSelected())
                delete lstIndexColumn->takeItem(i);
    }
    PaintEntityColumns();
    SetChanged(true);
}

void TfrmIndex::ColumnDelete2()
{
    for (int i = lstAddColumn->count() - 1; i >= 0; --i)
        if (lstAddColumn->item(i)->isSelected())
            delete lstAddColumn->takeItem(i);
    PaintEntityColumns();
    SetChanged(true);
}

// Reads the controls and the rules into one structure without touching the model, so that
// CheckIndex can refuse it with nothing to undo. Columns and Descending are filled in pairs and
// must stay equally long.
TkrIndexInput TfrmIndex::CollectInput() const
{
    TkrIndexInput in;
    in.Name = txtIndexName->text();
    in.PhysicalName = txtPhysicalName->text();
    in.Kind = FOptions->Kind();
    in.Clustered = FOptions->Checked(TkrIndexOptions::obCluster);
    in.Deferrable = FOptions->Checked(TkrIndexOptions::obDeferrable);
    in.AddColumn = FOptions->Checked(TkrIndexOptions::obAddColumn);
    in.FuncIdx = FOptions->Checked(TkrIndexOptions::obFuncIdx);
    in.ColumnStore = FOptions->Checked(TkrIndexOptions::obColumnStore);
    in.FuncIdxDefinition = txtFuncIdx->text();
    in.Definition = TrimBlank(txtDefine->text());
    if (FGrid) {
        // A row counts only with both an attribute and a name, which leaves out the blank row of
        // an empty grid. The order of the rows becomes the order of the key columns.
        for (int r = 1; r < grdIndexColumn->RowCount(); ++r)
            if (auto *a = static_cast<TkrAttribute *>(grdIndexColumn->Objects(0, r).value<void *>());
                a && !grdIndexColumn->Cells(0, r).isEmpty()) {
                in.Columns << a;
                in.Descending << (grdIndexColumn->Cells(1, r) == kDesc);
            }
    } else {
        for (int i = 0; i < lstIndexColumn->count(); ++i) {
            in.Columns << ItemAttr(lstIndexColumn->item(i));
            in.Descending << lstIndexColumn->item(i)->data(kDescRole).toBool();
        }
    }
    for (int i = 0; i < lstAddColumn->count(); ++i)
        in.AddColumns << ItemAttr(lstAddColumn->item(i));
    // Comes last because it works on the finished input, together with the rules and the stored
    // index, which is null for a new one.
    KeepHiddenOptions(in, *FOptions, FIndex);
    return in;
}

bool TfrmIndex::SaveData()
{
    // Typed text that is still in an open editor has to reach its control before anything is read.
    // The trimmed names are put back into the fields, so the user sees what is being checked and
    // saved.
    CommitActiveInput();
    txtIndexName->setText(txtIndexName->text().trimmed());
    txtPhysicalName->setText(txtPhysicalName->text().trimmed());
    const TkrIndexInput in = CollectInput();
    // The two storage fields are looked up by object name; if the frame has no such field, the
    // check receives an empty string.
    auto *dbsp = fraStorage->findChild<QComboBox *>(u"cmbDBSP"_s);
    auto *fill = fraStorage->findChild<QLineEdit *>(u"txtFillFactor"_s);
    if (!FlgIsNullDBSP) {
        const TkrIndexCheck check = CheckIndex(*FModel, *FEntity, FIndex, in, dbsp ? dbsp->currentText() : QString(),
                                               fill ? fill->text() : QString());
        if (!check.Ok()) {
            MsgBox(check.Message, MB_OK | MB_ICONEXCLAMATION);
            QWidget *focus = nullptr;
            // Puts the cursor where the refused value is, turning to its page first for columns
            // and storage fields. The result is false in every case, so the caller sees the save
            // as refused.
            switch (check.Focus) {
            case ifName:
                focus = txtIndexName;
                break;
            case ifPhysicalName:
                focus = txtPhysicalName;
                break;
            case ifKind:
                focus = rdoIndexType->checkedButton();
                break;
            case ifFuncIdx:
                focus = txtFuncIdx;
                break;
            case ifColumns:
                pagDefine->setCurrentIndex(0);
                focus = FGrid ? static_cast<QWidget *>(grdIndexColumn) : lstIndexColumn;
                break;
            case ifAddColumns:
                focus = lstAddColumn;
                break;
            case ifDBSP:
                // The index is written all the same; the next register asks again.
                FlgIsNullDBSP = true;
                SaveData();
                FlgIsNullDBSP = false;
                pagDefine->setCurrentWidget(fraStorage->parentWidget());
                focus = dbsp;
                break;
            case ifFillFactor:
                pagDefine->setCurrentWidget(fraStorage->parentWidget());
                focus = fill;
                break;
            case ifNone:
                break;
            }
            if (focus)
                focus->setFocus();
            return false;
        }
    }
    // WriteIndex returns the index it wrote, which for a new one is the first time FIndex is set.
    // The storage values can follow only then, as they belong to that object, and the next save
    // updates it instead of creating another.
    FIndex = WriteIndex(*FModel, *FEntity, FIndex, in);
    fraStorage->SetValues(FIndex->Storage());
    // The entity can have several figures, and a changed index may alter what they show, so each
    // one is measured again and redrawn.
    for (TkrDrawObjectIntf *f : FEntity->DrawObjects()) {
        f->CalcSize();
        f->Invalidate();
    }
    FOwner->Model()->SetModified(true);
    FLoading = true;
    // The names are read back from the index, so the fields show what was stored, with no change
    // mark raised by doing so.
    txtIndexName->setText(FIndex->Name());
    txtPhysicalName->setText(FIndex->PhysicalName());
    FLoading = false;
    SetChanged(false);
    return true;
}

void TfrmIndex::DeleteExecute()
{
    if (!FIndex || MsgBoxFmt(u"この%sを削除しますか？"_s, {u"インデックス"_s},
                             MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    // An index that a relationship relies on is refused, and nothing has been altered at this
    // point.
    if (IndexInUse(*FModel, FIndex)) {
        MsgBox(u"リレーションで使用しているため、削除できません。"_s, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const TkrModelBatch batch(FModel);
    DeleteIndex(FIndex);
    // The object is gone, so the pointer is cleared before anything else can read it; ShowWindow
    // tests it after the dialog ends.
    FIndex = nullptr;
    FOwner->Model()->SetModified(true);
    FChanged = false;
    // Calls the base class directly, so that the save question in this class's own done is not
    // asked about an index that no longer exists.
    QDialog::done(QDialog::Rejected);
}

void TfrmIndex::PageChanged(int index)
{
    if (FLoading)
        return;
    if (FChanged) {
        // Asked with the page being left still shown.
        QSignalBlocker b(pagDefine);
        // By the time this signal arrives the tab has already moved, so it is moved back for the
        // question. Going from page 0 to 1 with changes shows 0 again, and 1 only if the answer is
        // not negative. The blocker stops both moves from calling this method again.
        pagDefine->setCurrentIndex(FPageIndex);
        if (AskSaveOnClose(QDialog::Rejected, [this] { return SaveData(); }) < 0)
            return;
        pagDefine->setCurrentIndex(index);
    }
    FPageIndex = index;
    // Reloads from the stored index, so edits that were not saved are dropped from every page
    // here.
    ShowData();
}

void TfrmIndex::done(int r)
{
    // When ConfirmClose refuses, the base class is not called and the dialog stays open with its
    // edits.
    if (!ConfirmClose(r, FChanged, [this] { return SaveData(); }))
        return;
    QDialog::done(r);
}

QString TfrmIndex::StorageSchemaText() const
{
    return FEntity->Schema();
}

QString TfrmIndex::StoragePhysicalNameText() const
{
    // Taken from the field and not from the index, so the storage page follows a name that has not
    // been saved yet.
    return txtPhysicalName->text();
}

void TfrmIndex::LoadLayout()
{
    LoadFormGeometry(this, kIndexLayoutKey);
}

void TfrmIndex::SaveLayout()
{
    SaveFormGeometry(this, kIndexLayoutKey);
}

int TfrmIndex::ShowWindow(TkrModelHost *AOwner, TkrEntityInstance *AEntity, TkrIndex *AIndex)
{
    TfrmIndex f(AOwner, AEntity, AIndex);
    if (OnShown)
        QMetaObject::invokeMethod(&f, [&f] { OnShown(&f); }, Qt::QueuedConnection);
    const int r = f.exec();
    // What the editor wrote reaches the tree now, not at the next idle.
    if (r == QDialog::Accepted && f.FIndex)
        f.FModel->Tell();
    f.SaveLayout();
    return r;
}
