/*
 * Builds and runs the frame on which the physical storage options of a table or an index are
 * edited, with a stack of pages of which one fits the database and storage kind at hand. Init ties
 * the frame to a model, an entity and a host and, on its first call, fills the lists and picks the
 * page. GetValues carries a TkrStorage into the controls by way of a TkrStorageFields record,
 * SetValues goes the opposite way, and the partition grids travel beside that record as lists of
 * TkrPartRow. The storage kind combo drives StorageTypeChange, which switches pages and prepares
 * the grids. Edits reach the host through OnChange, which stays silent while FLoading is set, so
 * code that fills controls must set that flag first.
 */
#include "editors/rstorage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/kroption.h"
#include "controls/krgrid.h"
#include "controls/krgridedit.h"
#include "controls/krimagelist.h"
#include "controls/krstdctl.h"
#include "editors/finmemory.h"
#include "editors/fselfield.h"
#include "editors/storageeditor.h"
#include "editorrules/storagehost.h"
#include "editorrules/storagelogic.h"
#include "model/entity.h"
#include "model/attribute.h"
#include "model/modelinstance.h"
#include "model/tablespace.h"

using namespace Qt::StringLiterals;

namespace {

// The values are indexes into pagStorage, so their order must equal the order of the addWidget
// calls in Build. A page inserted in one place only would make every later setCurrentIndex show
// the wrong page.
enum TPage { pgDefault, pgPartition, pgTemporary, pgDefaultS, pgPartitionS, pgHiRDB, pgSymfoware, pgDB2 };

// The control type follows the arguments: number gives a TkrNumEdit, a length alone gives a
// TkrStrEdit, and with neither a plain QLineEdit comes back. Callers hold all three as QLineEdit,
// so only text and signals common to them may be used later.
QLineEdit *NewEdit(QWidget *parent, const char *name, bool number = false, int maxLength = 0)
{
    if (number || maxLength > 0) {
        // The limit holds for typing; a longer stored value is shown whole.
        TkrStrEdit *e = number ? new TkrNumEdit(parent) : new TkrStrEdit(parent);
        e->setObjectName(QLatin1String(name));
        e->SetMaxLength(maxLength);
        return e;
    }
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

// NoInsert keeps Enter in an editable combo from adding the typed text to the list. That matters
// for cmbTBS, whose items are also offered as the tablespace pick list in the partition grids.
QComboBox *NewCombo(QWidget *parent, const char *name, bool editable)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(editable);
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

QCheckBox *NewCheck(QWidget *parent, const char *name, const QString &caption)
{
    auto *c = new QCheckBox(caption, parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

// Sets the list and the text without firing the change signals.
void SetComboItems(QComboBox *c, const QStringList &items, bool sorted)
{
    // Filling an emptied combo selects its first item and would replace what the user typed. The
    // text is therefore read before clear and put back afterwards. A list that isn't editable has
    // no free text to restore and ends up on its first item.
    const QSignalBlocker b(c);
    const QString text = c->currentText();
    QStringList l = items;
    if (sorted)
        l.sort(Qt::CaseInsensitive);
    c->clear();
    c->addItems(l);
    if (c->isEditable())
        c->setEditText(text);
}

// Shows a stored value without firing the combo's change signals. An editable combo takes any
// text, listed or not; a fixed list can show only its own items, and findText gives -1 for others,
// which clears the selection.
void SetComboText(QComboBox *c, const QString &text)
{
    const QSignalBlocker b(c);
    if (c->isEditable())
        c->setEditText(text);
    else
        c->setCurrentIndex(c->findText(text));
}

// A page holding one labelled editable list.
QWidget *ComboPage(const char *page, const QString &caption, const char *combo, QComboBox *&out)
{
    // The page is created without a parent because the stacked widget takes ownership when Build
    // adds it. The combo comes back through out, so the caller can keep it in a member.
    auto *w = new QWidget;
    w->setObjectName(QLatin1String(page));
    auto *g = new QGridLayout(w);
    g->addWidget(new QLabel(caption, w), 0, 0);
    out = NewCombo(w, combo, true);
    g->addWidget(out, 0, 1);
    g->setRowStretch(1, 1);
    return w;
}

// Enter never reaches the grid's own handling in an IM cell, which moves on.
class TIMEnterFilter : public QObject
{
public:
    TIMEnterFilter(QObject *parent, std::function<bool()> inIMCell)
        : QObject(parent)
        , FInIMCell(std::move(inIMCell))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Returning true ends the event here, so neither the watched object nor filters installed
        // earlier see the Enter key. The condition is asked at each key press, because the current
        // column and the storage kind can change after the filter is installed.
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && FInIMCell())
                return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool()> FInIMCell;
};

} // namespace

class TfraStoragePrivate
{
public:
    // q and FHost must remain the first two members in this order: the constructor of TfraStorage
    // fills them by position with an aggregate initializer, and the others take the defaults given
    // here.
    TfraStorage *q;
    TkrStorageHost *FHost;
    TkrModelInstance *FModel = nullptr;
    TkrEntityInstance *FEntity = nullptr;
    // The value -1 means that Init has not run yet. Init does its one-time setup only in that
    // state, so the object type of the first call stays for the life of the frame.
    int FObjType = -1;
    // The high start value passes every version test, so before Init the frame behaves as for a
    // recent database. Clear, for example, then also empties both partition grids.
    int FVersion = 999999;
    // Set while code, not the user, writes to the controls. Many setters still fire their signals
    // in that time; OnChange reads this flag to avoid marking the object changed.
    bool FLoading = false;

    QWidget *pnlType = nullptr;
    QLabel *lblStorageType = nullptr;
    QComboBox *cmbStorageType = nullptr;
    QCheckBox *chkLogging = nullptr;
    QCheckBox *chkCache = nullptr;
    QWidget *pnlIndexS = nullptr;
    QLineEdit *txtFillFactor = nullptr;
    QCheckBox *chkAllowPageLocks = nullptr;
    QCheckBox *chkIgnoreDupKey = nullptr;
    // Holds one page for each TPage value and is always switched by those constants.
    QStackedWidget *pagStorage = nullptr;
    // 標準
    QComboBox *cmbTBS = nullptr;
    QLineEdit *txtPctFree = nullptr, *txtPctUsed = nullptr, *txtTrnInit = nullptr, *txtTrnMax = nullptr;
    QLineEdit *txtInit = nullptr, *txtNext = nullptr, *txtPctInc = nullptr, *txtMin = nullptr;
    // A combo in spite of its prefix, so its text is read with currentText and it is missing from
    // the line edit list in ConnectChanges.
    QComboBox *txtMax = nullptr;
    QLineEdit *txtList = nullptr, *txtListG = nullptr;
    QLabel *lblPctUsed = nullptr, *lblList = nullptr, *lblListG = nullptr, *lblBufPool = nullptr;
    QComboBox *cmbBufPool = nullptr;
    // partitions
    QSplitter *splPartition = nullptr;
    QLineEdit *txtPartItem = nullptr, *txtSubPartItem = nullptr;
    QToolButton *btnField = nullptr, *btnPartIns = nullptr, *btnPartDel = nullptr;
    QToolButton *btnSubField = nullptr, *btnSubPartIns = nullptr, *btnSubPartDel = nullptr;
    TkrStringGrid *grdPartition = nullptr, *grdSubPartition = nullptr;
    QWidget *pnlSubPartition = nullptr;
    // 一時表
    QRadioButton *rdoTransaction = nullptr, *rdoSession = nullptr;
    // SQL Server
    QComboBox *cmbFileGroup = nullptr;
    QLineEdit *txtPartitionScheme = nullptr;
    QComboBox *cmbPartitionColumn = nullptr;
    // DB2
    QComboBox *cmbDB2TableSpace = nullptr, *cmbDB2IndexSpace = nullptr, *cmbDB2LargeSpace = nullptr;
    QPushButton *btnTBS = nullptr;
    // HiRDB
    QLineEdit *txtHiRRDArea = nullptr, *txtHiRPct = nullptr, *txtHiRPctUse = nullptr, *txtHiRSegMax = nullptr;
    QCheckBox *chkHiRReUse = nullptr, *chkHiRFix = nullptr;
    QRadioButton *rdoHiRLockRow = nullptr, *rdoHiRLockPage = nullptr;
    QWidget *pnlHiRTable = nullptr;
    // Symfoware
    QComboBox *cmbDBSP = nullptr;

    // Without a model the database counts as Oracle, which lets the other methods ask for the type
    // without testing FModel.
    TkrDatabaseType DBType() const { return FModel ? FModel->DBOption.DBType : dtOracle; }
    TkrStorageType Kind() const { return StrToStorageType(cmbStorageType->currentText()); }
    // Compares the shown text itself, while Kind goes through StrToStorageType. StorageTypeChange
    // still tests for an index below 0 on its own, since an empty selection has no name to
    // compare.
    bool KindIs(TkrStorageType t) const { return cmbStorageType->currentText() == StorageTypeName(t); }
    // The kind of the table that owns the storage, which for an index may differ from the kind
    // shown in the combo. Without an entity it is stDefault.
    TkrStorageType TableKind() const { return FEntity ? FEntity->Storage().StorageType() : stDefault; }

    void OnChange() const
    {
        if (!FLoading && FHost)
            FHost->SetStorageChanged();
    }

    // Runs once from the constructor. The methods below use the widget pointers without null
    // tests, so each control they touch has to be created in here for all databases, even if Init
    // hides it later.
    void Build();
    QWidget *BuildDefaultPage();
    QWidget *BuildPartitionPage();
    QWidget *PartitionPanel(bool sub);
    void ConnectChanges();
    void StorageTypeChange();
    void PreparePartitionPage();
    void ShowSubPanel();
    void FillRows(TkrStringGrid *g, const QList<TkrPartRow> &rows, bool trailing) const;
    QList<TkrPartRow> GridRows(TkrStringGrid *g) const;
    void ClearGrid(TkrStringGrid *g) const;
    void GridSetEditText(TkrStringGrid *g, int ACol, int ARow, const QString &Value);
    void GridSelectCell(TkrStringGrid *g, int ACol, int ARow);
    void EditButtonClick(TkrStringGrid *g);
    void FieldClick(bool sub);
    void InsertRow(bool sub);
    void DeleteRow(bool sub);
    TkrStorageFields Fields() const;
    void ShowFields(const TkrStorageFields &F);
    void SetEnabledAll(bool enabled) const { q->setEnabled(enabled); }
};

QWidget *TfraStoragePrivate::BuildDefaultPage()
{
    auto *page = new QWidget;
    page->setObjectName(u"tabDefault"_s);
    auto *g = new QGridLayout(page);
    g->addWidget(new QLabel(u"表領域"_s, page), 0, 0);
    cmbTBS = NewCombo(page, "cmbTBS", true);
    // lineEdit exists only because NewCombo was asked for an editable combo; for a fixed list it
    // would be null. The same holds for the two combos given to FollowPNameCase in ConnectChanges.
    cmbTBS->lineEdit()->setMaxLength(128);
    g->addWidget(cmbTBS, 0, 1, 1, 3);
    auto *use = new QGroupBox(u" 領域用途 ( PctFree/PctUsed ) "_s, page);
    auto *ul = new QGridLayout(use);
    ul->addWidget(new QLabel(u"空き(%)"_s, use), 0, 0);
    txtPctFree = NewEdit(use, "txtPctFree", true);
    ul->addWidget(txtPctFree, 0, 1);
    lblPctUsed = new QLabel(u"使用(%)"_s, use);
    ul->addWidget(lblPctUsed, 0, 2);
    txtPctUsed = NewEdit(use, "txtPctUsed", true);
    ul->addWidget(txtPctUsed, 0, 3);
    g->addWidget(use, 1, 0, 1, 2);
    auto *trn = new QGroupBox(u" トランザクション ( Ini/MaxTrans ) "_s, page);
    auto *tl = new QGridLayout(trn);
    tl->addWidget(new QLabel(u"初期値"_s, trn), 0, 0);
    txtTrnInit = NewEdit(trn, "txtTrnInit", true);
    tl->addWidget(txtTrnInit, 0, 1);
    tl->addWidget(new QLabel(u"最大値"_s, trn), 0, 2);
    txtTrnMax = NewEdit(trn, "txtTrnMax", true);
    tl->addWidget(txtTrnMax, 0, 3);
    g->addWidget(trn, 1, 2, 1, 2);
    auto *ext = new QGroupBox(u" エクステント "_s, page);
    auto *el = new QGridLayout(ext);
    // The two sizes are made without the number flag and so take free text, unlike the percentage
    // and the minimum count beside them.
    txtInit = NewEdit(ext, "txtInit");
    txtNext = NewEdit(ext, "txtNext");
    txtPctInc = NewEdit(ext, "txtPctInc", true);
    txtMin = NewEdit(ext, "txtMin", true);
    txtMax = NewCombo(ext, "txtMax", true);
    txtMax->addItem(u"UNLIMITED"_s);
    // Adding the first item to the empty combo selects it, so the text is emptied again. Otherwise
    // a new object would start with UNLIMITED as if someone had chosen it.
    txtMax->setEditText(QString());
    const std::pair<QString, QWidget *> exts[] = {{u"初期サイズ(KB)"_s, txtInit},
                                                  {u"追加サイズ(KB)"_s, txtNext},
                                                  {u"増加率(%)"_s, txtPctInc},
                                                  {u"初期数"_s, txtMin},
                                                  {u"最大数"_s, txtMax}};
    // Places three caption and field pairs per row, each pair taking two grid columns. For the
    // fifth pair i is 4, which gives row 4 / 3 = 1, the label in column (4 % 3) * 2 = 2 and the
    // field in column 3.
    int i = 0;
    for (const auto &[caption, w] : exts) {
        el->addWidget(new QLabel(caption, ext), i / 3, (i % 3) * 2);
        el->addWidget(w, i / 3, (i % 3) * 2 + 1);
        ++i;
    }
    g->addWidget(ext, 2, 0, 1, 4);
    lblList = new QLabel(u"空きリスト数"_s, page);
    txtList = NewEdit(page, "txtList", true);
    lblListG = new QLabel(u"グループ"_s, page);
    txtListG = NewEdit(page, "txtListG", true);
    g->addWidget(lblList, 3, 0);
    g->addWidget(txtList, 3, 1);
    g->addWidget(lblListG, 3, 2);
    g->addWidget(txtListG, 3, 3);
    lblBufPool = new QLabel(u"バッファプール"_s, page);
    cmbBufPool = NewCombo(page, "cmbBufPool", false);
    g->addWidget(lblBufPool, 4, 0);
    g->addWidget(cmbBufPool, 4, 1);
    g->setRowStretch(5, 1);
    return page;
}

// Builds the key line, the buttons and the grid for either level; sub selects the object names,
// the columns and the set of member pointers that receive the controls. The handlers capture sub
// and grid by value, as they run long after this method has returned. Row 0 of each grid is the
// header, so data starts at row 1 in all the methods that walk the grids.
QWidget *TfraStoragePrivate::PartitionPanel(bool sub)
{
    auto *panel = new QWidget;
    panel->setObjectName(sub ? u"pnlSubPartition"_s : u"pnlPartition"_s);
    auto *v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 0, 0, 0);
    auto *head = new QHBoxLayout;
    head->addWidget(new QLabel(u" 項目名"_s, panel));
    QLineEdit *key = NewEdit(panel, sub ? "txtSubPartItem" : "txtPartItem");
    head->addWidget(key, 1);
    auto button = [&](const char *name, const QString &hint, int image) {
        auto *b = new QToolButton(panel);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        b->setIcon(MainImage(image));
        head->addWidget(b);
        return b;
    };
    QToolButton *field = button(sub ? "btnSubField" : "btnField", u"項目一覧"_s, 72);
    QToolButton *ins = button(sub ? "btnSubPartIns" : "btnPartIns", u"パーティションの追加"_s, 22);
    QToolButton *del = button(sub ? "btnSubPartDel" : "btnPartDel", u"パーティションの削除"_s, 23);
    v->addLayout(head);
    auto *grid = new TkrStringGrid(panel);
    grid->setObjectName(sub ? u"grdSubPartition"_s : u"grdPartition"_s);
    grid->SetColCount(sub ? kSubPartCols : kPartCols);
    grid->SetFixedCols(0);
    // Header plus one empty row, the smallest state the grid is kept in. DeleteRow and FillRows
    // hold to the same minimum, so there is a row to type in.
    grid->SetRowCount(2);
    // The range headers are only a start value; PreparePartitionPage replaces them when a
    // partition kind is chosen.
    grid->SetHeader(sub ? SubPartitionHeaders(stRange) : PartitionHeaders(stRange));
    grid->SetOptions(grid->Options() | goEditing);
    grid->SetGridMode(sub ? geAccess : gOption.GridMode);
    // The style given to a column must agree with the column numbers tested in OnGetPickListitems
    // and EditButtonClick. A pick column without a branch there would open an empty list, and an
    // ellipsis column would have a button that does nothing.
    if (sub) {
        grid->SetEditStyles(0, gePickList);
        grid->SetEditStyles(kSubPartIMCol, geEllipsis);
        grid->SetEditStyles(4, gePickList);
    } else {
        grid->SetEditStyles(kPartIMCol, geEllipsis);
        grid->SetEditStyles(7, gePickList);
        grid->SetEditStyles(15, geDropList);
    }
    grid->SetColWidths(0, 120);
    if (sub)
        grid->SetColWidths(1, 140);
    v->addWidget(grid, 1);
    if (sub) {
        txtSubPartItem = key;
        btnSubField = field;
        btnSubPartIns = ins;
        btnSubPartDel = del;
        grdSubPartition = grid;
    } else {
        txtPartItem = key;
        btnField = field;
        btnPartIns = ins;
        btnPartDel = del;
        grdPartition = grid;
    }
    QObject::connect(field, &QToolButton::clicked, q, [this, sub] { FieldClick(sub); });
    QObject::connect(ins, &QToolButton::clicked, q, [this, sub] { InsertRow(sub); });
    QObject::connect(del, &QToolButton::clicked, q, [this, sub] { DeleteRow(sub); });
    // Also fires when FieldClick writes a new key, so that method needs no OnChange call of its
    // own.
    QObject::connect(key, &QLineEdit::textChanged, q, [this] { OnChange(); });

    // The last argument is left alone, so a read-only cell can still be selected. Only editing is
    // switched for it.
    grid->OnSelectCell = [this, grid](QObject *, int ACol, int ARow, bool &) { GridSelectCell(grid, ACol, ARow); };
    grid->OnSetEditText = [this, grid](QObject *, int ACol, int ARow, const QString &Value) {
        GridSetEditText(grid, ACol, ARow, Value);
    };
    grid->OnEditButtonClick = [this, grid](QObject *) { EditButtonClick(grid); };
    // The IM cell counts as such only while the kind fits the grid: a composite kind for the lower
    // one, a partition kind for the upper one. The key handlers below repeat this test and must
    // change together with it.
    auto *enterFilter = new TIMEnterFilter(grid, [this, grid, sub] {
        return sub ? grid->Col() == kSubPartIMCol && IsCompositeKind(Kind())
                   : grid->Col() == kPartIMCol && IsPartitionKind(Kind());
    });
    grid->installEventFilter(enterFilter);
    grid->OnShowEditor = [sub, enterFilter](TkrStringGrid *, int ACol, int, TkrInplaceEditor *Editor) {
        // While a cell is being edited, keys go to the inplace editor and not to the grid, so the
        // editor needs the filter too. Removing it first and adding it again leaves it installed
        // once, ahead of filters added earlier, however often the editor is shown.
        Editor->removeEventFilter(enterFilter);
        Editor->installEventFilter(enterFilter);
        // Column 0 and, in the upper grid, column 7 hold names: up to 128 characters in the
        // physical-name case. The other columns get limit 0 and normal case explicitly, which
        // undoes the settings if the same editor was used for a name column before.
        const bool name = ACol == 0 || (!sub && ACol == 7);
        Editor->SetMaxLength(name ? 128 : 0);
        Editor->SetCharCase(name ? gOption.PNameCase : ecNormal);
    };
    // An IM cell is not typed into. Its text is written together with the record behind the cell
    // in EditButtonClick, and free typing would let the two drift apart. Setting Key to 0 drops
    // the key; only those accepted by IMCellKeyPasses go on.
    grid->OnKeyDown = [this, grid, sub](QObject *, int &Key, Qt::KeyboardModifiers) {
        const bool im = sub ? grid->Col() == kSubPartIMCol && IsCompositeKind(Kind())
                            : grid->Col() == kPartIMCol && IsPartitionKind(Kind());
        if (im && !IMCellKeyPasses(Key))
            Key = 0;
    };
    grid->OnKeyPress = [this, grid, sub](QObject *, QChar &Key) {
        const bool im = sub ? grid->Col() == kSubPartIMCol && IsCompositeKind(Kind())
                            : grid->Col() == kPartIMCol && IsPartitionKind(Kind());
        // Drops the typed character whatever it is. OnKeyDown handles the key itself, and this
        // handler takes care of the text the key would have produced.
        if (im)
            Key = QChar();
    };
    // Fills the list each time it is asked for, so it follows the present content of cmbTBS and of
    // the upper grid. The sub-partition name list is made from column 0 of all partition rows, and
    // the empty cell of the trailing row is passed to SubPartitionPickNames as well.
    grid->OnGetPickListitems = [this, sub](int ACol, int ARow, QStringList &Items) {
        if (!sub) {
            if (ACol == 7)
                for (int i = 0; i < cmbTBS->count(); ++i)
                    Items << cmbTBS->itemText(i);
            else if (ACol == 15)
                for (int b = 0; b < kBufferPoolCount; ++b)
                    Items << BufferPoolName(TkrBufferPool(b));
            return;
        }
        if (ARow < 1)
            return;
        if (ACol == 0) {
            QStringList names;
            for (int r = 1; r < grdPartition->RowCount(); ++r)
                names << grdPartition->Cells(0, r);
            Items = SubPartitionPickNames(names);
        } else if (ACol == 4) {
            for (int i = 0; i < cmbTBS->count(); ++i)
                Items << cmbTBS->itemText(i);
        }
    };
    grid->OnDrawCell = [this, sub](TkrStringGrid *, int ACol, int ARow, const QRect &R, TGridDrawState, QPainter *p) {
        // Uses the same test as GridSelectCell, so a cell is painted in the button colour exactly
        // when it refuses editing. Both depend on the storage kind, hence the repaint in
        // StorageTypeChange.
        if (ARow > 0 && PartitionCellReadOnly(sub, ACol, Kind(), FObjType))
            p->fillRect(R, q->palette().color(QPalette::Button));
    };
    return panel;
}

QWidget *TfraStoragePrivate::BuildPartitionPage()
{
    auto *page = new QWidget;
    page->setObjectName(u"tabPartition"_s);
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    splPartition = new QSplitter(Qt::Vertical, page);
    splPartition->setObjectName(u"splPartition"_s);
    splPartition->setHandleWidth(4);
    splPartition->addWidget(PartitionPanel(false));
    pnlSubPartition = PartitionPanel(true);
    splPartition->addWidget(pnlSubPartition);
    // The lower panel starts hidden, since only composite kinds use it. ShowSubPanel brings it in
    // and divides the height.
    pnlSubPartition->hide();
    v->addWidget(splPartition);
    return page;
}

void TfraStoragePrivate::Build()
{
    auto *root = new QVBoxLayout(q);
    root->setContentsMargins(0, 0, 0, 0);
    pnlType = new QWidget(q);
    pnlType->setObjectName(u"pnlType"_s);
    auto *tv = new QVBoxLayout(pnlType);
    tv->setContentsMargins(4, 2, 4, 2);
    auto *row1 = new QHBoxLayout;
    lblStorageType = new QLabel(u"格納方法"_s, pnlType);
    cmbStorageType = NewCombo(pnlType, "cmbStorageType", false);
    cmbStorageType->setMinimumWidth(220);
    chkLogging = NewCheck(pnlType, "chkLogging", u"REDOに記録"_s);
    chkCache = NewCheck(pnlType, "chkCache", u"キャッシュ"_s);
    row1->addWidget(lblStorageType);
    row1->addWidget(cmbStorageType);
    row1->addWidget(chkLogging);
    row1->addWidget(chkCache);
    row1->addStretch();
    tv->addLayout(row1);
    pnlIndexS = new QWidget(pnlType);
    auto *row2 = new QHBoxLayout(pnlIndexS);
    row2->setContentsMargins(0, 0, 0, 0);
    row2->addWidget(new QLabel(u"FILL FACTOR"_s, pnlIndexS));
    txtFillFactor = NewEdit(pnlIndexS, "txtFillFactor", true, 3);
    txtFillFactor->setMaximumWidth(40);
    row2->addWidget(txtFillFactor);
    row2->addWidget(new QLabel(u"％"_s, pnlIndexS));
    chkAllowPageLocks = NewCheck(pnlIndexS, "chkAllowPageLocks", u"ページロックを許可"_s);
    chkIgnoreDupKey = NewCheck(pnlIndexS, "chkIgnoreDupKey", u"挿入時の重複キーエラーを無視"_s);
    row2->addWidget(chkAllowPageLocks);
    row2->addWidget(chkIgnoreDupKey);
    row2->addStretch();
    tv->addWidget(pnlIndexS);
    // Stays hidden unless Init finds SQL Server and an object other than a table.
    pnlIndexS->hide();
    root->addWidget(pnlType);

    // The pages are added in the order of TPage, and a new one needs its constant at the same
    // position. Those created without a parent get the stack as their owner here.
    pagStorage = new QStackedWidget(q);
    pagStorage->setObjectName(u"pagStorage"_s);
    pagStorage->addWidget(BuildDefaultPage());
    pagStorage->addWidget(BuildPartitionPage());

    auto *tmp = new QGroupBox(u"データ保持期間"_s);
    tmp->setObjectName(u"tabTemporary"_s);
    auto *tl = new QVBoxLayout(tmp);
    rdoTransaction = new QRadioButton(u"コミット後にデータ削除"_s, tmp);
    rdoTransaction->setObjectName(u"rdoTransaction"_s);
    rdoSession = new QRadioButton(u"セッション終了後にデータ削除"_s, tmp);
    rdoSession->setObjectName(u"rdoSession"_s);
    // The two buttons exclude each other because they share a parent, so checking one is enough to
    // clear the other. The transaction choice is the default, matching OnCommitSession being
    // false.
    rdoTransaction->setChecked(true);
    tl->addWidget(rdoTransaction);
    tl->addWidget(rdoSession);
    tl->addStretch();
    pagStorage->addWidget(tmp);

    pagStorage->addWidget(ComboPage("TabDefaultS", u"ファイルグループ"_s, "cmbFileGroup", cmbFileGroup));

    auto *partS = new QWidget;
    partS->setObjectName(u"tabPartisionS"_s);
    auto *pl = new QGridLayout(partS);
    pl->addWidget(new QLabel(u"パーティション名"_s, partS), 0, 0);
    txtPartitionScheme = NewEdit(partS, "txtPartitionScheme");
    pl->addWidget(txtPartitionScheme, 0, 1);
    pl->addWidget(new QLabel(u"パーティション列名"_s, partS), 1, 0);
    cmbPartitionColumn = NewCombo(partS, "cmbPartitionColumn", true);
    pl->addWidget(cmbPartitionColumn, 1, 1);
    pl->setRowStretch(2, 1);
    pagStorage->addWidget(partS);

    auto *hir = new QWidget;
    hir->setObjectName(u"TabHiRDB"_s);
    auto *hl = new QGridLayout(hir);
    hl->addWidget(new QLabel(u"RDエリア名"_s, hir), 0, 0);
    txtHiRRDArea = NewEdit(hir, "txtHiRRDArea");
    hl->addWidget(txtHiRRDArea, 0, 1, 1, 3);
    hl->addWidget(new QLabel(u"領域用途 空き"_s, hir), 1, 0);
    txtHiRPct = NewEdit(hir, "txtHiRPct", true);
    // This default and the 0 for the used percentage are set before ConnectChanges runs, so they
    // don't count as edits. Fields returns them as they stand until ShowFields writes other
    // values.
    txtHiRPct->setText(u"10"_s);
    hl->addWidget(txtHiRPct, 1, 1);
    pnlHiRTable = new QWidget(hir);
    auto *ht = new QGridLayout(pnlHiRTable);
    ht->setContentsMargins(0, 0, 0, 0);
    ht->addWidget(new QLabel(u"使用"_s, pnlHiRTable), 0, 0);
    txtHiRPctUse = NewEdit(pnlHiRTable, "txtHiRPctUse", true);
    txtHiRPctUse->setText(u"0"_s);
    ht->addWidget(txtHiRPctUse, 0, 1);
    ht->addWidget(new QLabel(u"%"_s, pnlHiRTable), 0, 2);
    chkHiRReUse = NewCheck(pnlHiRTable, "chkHiRReUse", u"空き領域を再利用する"_s);
    ht->addWidget(chkHiRReUse, 1, 0, 1, 2);
    ht->addWidget(new QLabel(u"セグメントの上限"_s, pnlHiRTable), 2, 0);
    txtHiRSegMax = NewEdit(pnlHiRTable, "txtHiRSegMax", true);
    // Open for input only while chkHiRReUse is checked. ConnectChanges, ShowFields and Init each
    // keep to this rule.
    txtHiRSegMax->setEnabled(false);
    ht->addWidget(txtHiRSegMax, 2, 1);
    auto *lock = new QGroupBox(u"排他資源単位"_s, pnlHiRTable);
    lock->setObjectName(u"rdoHiRLock"_s);
    auto *ll = new QHBoxLayout(lock);
    rdoHiRLockRow = new QRadioButton(u"行"_s, lock);
    rdoHiRLockPage = new QRadioButton(u"ページ"_s, lock);
    rdoHiRLockRow->setChecked(true);
    ll->addWidget(rdoHiRLockRow);
    ll->addWidget(rdoHiRLockPage);
    ht->addWidget(lock, 3, 0, 1, 3);
    hl->addWidget(pnlHiRTable, 2, 0, 1, 4);
    chkHiRFix = NewCheck(hir, "chkHiRFix", u"FIX"_s);
    hl->addWidget(chkHiRFix, 3, 0);
    hl->setRowStretch(4, 1);
    pagStorage->addWidget(hir);

    pagStorage->addWidget(ComboPage("TabSymfoware", u"データベーススペース"_s, "cmbDBSP", cmbDBSP));

    auto *db2 = new QWidget;
    db2->setObjectName(u"pnlDB2Storage"_s);
    auto *bl = new QGridLayout(db2);
    cmbDB2TableSpace = NewCombo(db2, "cmbDB2TableSpace", false);
    cmbDB2IndexSpace = NewCombo(db2, "cmbDB2IndexSpace", false);
    cmbDB2LargeSpace = NewCombo(db2, "cmbDB2LargeSpace", false);
    bl->addWidget(new QLabel(u"表スペース"_s, db2), 0, 0);
    bl->addWidget(cmbDB2TableSpace, 0, 1);
    bl->addWidget(new QLabel(u"索引分離スペース"_s, db2), 1, 0);
    bl->addWidget(cmbDB2IndexSpace, 1, 1);
    bl->addWidget(new QLabel(u"分離LARGEスペース"_s, db2), 2, 0);
    bl->addWidget(cmbDB2LargeSpace, 2, 1);
    btnTBS = new QPushButton(u"表領域の作成"_s, db2);
    btnTBS->setObjectName(u"btnTBS"_s);
    bl->addWidget(btnTBS, 3, 1, Qt::AlignLeft);
    bl->setRowStretch(4, 1);
    pagStorage->addWidget(db2);
    root->addWidget(pagStorage, 1);
    // Has to come last: it connects widgets from all the pages, so they must exist, and the start
    // values set above must not be reported as changes.
    ConnectChanges();
}

// Ties the controls to OnChange. The partition key edits and the grids are left out, as
// PartitionPanel has already connected them.
void TfraStoragePrivate::ConnectChanges()
{
    auto change = [this] { OnChange(); };
    for (QLineEdit *e : {txtFillFactor, txtPctFree, txtPctUsed, txtTrnInit, txtTrnMax, txtInit, txtNext, txtPctInc,
                         txtMin, txtList, txtListG, txtPartitionScheme, txtHiRRDArea, txtHiRPct, txtHiRPctUse,
                         txtHiRSegMax})
        QObject::connect(e, &QLineEdit::textChanged, q, change);
    for (QComboBox *c : {cmbTBS, cmbFileGroup, cmbDBSP})
        QObject::connect(c, &QComboBox::currentTextChanged, q, change);
    for (QComboBox *c : {cmbBufPool, cmbDB2TableSpace, cmbDB2IndexSpace, cmbDB2LargeSpace})
        QObject::connect(c, &QComboBox::currentIndexChanged, q, change);
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{chkLogging, chkCache, chkAllowPageLocks,
                                                                       chkIgnoreDupKey, rdoTransaction, rdoSession,
                                                                       rdoHiRLockRow, rdoHiRLockPage})
        QObject::connect(b, &QAbstractButton::toggled, q, change);
    for (QCheckBox *c : {chkHiRReUse, chkHiRFix})
        QObject::connect(c, &QCheckBox::toggled, q, [this] {
            // Both check boxes share this handler. A toggle of chkHiRFix merely applies the
            // present state of chkHiRReUse again, which changes nothing.
            txtHiRSegMax->setEnabled(chkHiRReUse->isChecked());
            OnChange();
        });
    // StorageTypeChange ends with OnChange, so neither of these two combos needs a separate change
    // connection.
    QObject::connect(cmbStorageType, &QComboBox::currentIndexChanged, q, [this] { StorageTypeChange(); });
    QObject::connect(cmbPartitionColumn, &QComboBox::currentTextChanged, q, [this] { StorageTypeChange(); });
    QObject::connect(txtMax, &QComboBox::currentTextChanged, q, [this](const QString &text) {
        const QString clean = FilterMaxExtents(text);
        if (clean != text) {
            // Writing the cleaned text would fire currentTextChanged and enter this handler again;
            // the blocker prevents that. The change is reported even if filtering brought back the
            // former text.
            const QSignalBlocker b(txtMax);
            txtMax->setEditText(clean);
        }
        OnChange();
    });
    // The physical-name case applies to the typed tablespace and file group.
    for (QComboBox *c : {cmbTBS, cmbFileGroup})
        FollowPNameCase(c->lineEdit());
}

// Shows the lower panel and gives each half of the height. With a height of 101 the sizes are 50
// and 51, so the odd pixel isn't lost. If the panel is already visible the method returns early
// and leaves the splitter where the user put it.
void TfraStoragePrivate::ShowSubPanel()
{
    if (pnlSubPartition->isVisible())
        return;
    pnlSubPartition->show();
    const int h = splPartition->height();
    splPartition->setSizes({h / 2, h - h / 2});
}

// Replaces the whole content of a grid. With trailing set, one empty row follows the data for
// further typing: three rows give a row count of 5, namely the header, the data and the blank one.
// Without it the count is 4, and an empty list still gets one blank row. An open cell editor is
// discarded first, since the cell it belongs to is about to be replaced.
void TfraStoragePrivate::FillRows(TkrStringGrid *g, const QList<TkrPartRow> &rows, bool trailing) const
{
    DiscardGridEditor(g);
    g->Clear();
    g->SetRowCount(int(rows.size()) + (trailing ? 2 : 1));
    if (!trailing && rows.isEmpty())
        g->SetRowCount(2);
    const int imCol = g == grdSubPartition ? kSubPartIMCol : kPartIMCol;
    for (int i = 0; i < rows.size(); ++i) {
        const TkrPartRow &r = rows[i];
        // Bounded on both sides, so a record with fewer cells than the grid has columns, or with
        // more, doesn't reach outside either of them.
        for (int c = 0; c < r.Cells.size() && c < g->ColCount(); ++c)
            g->SetCells(c, i + 1, r.Cells[c]);
        // The In-Memory record travels as an object on the IM cell, beside its text. Rows without
        // one get an empty QVariant, which also drops a record left by an earlier row at this
        // place.
        g->SetObjects(imCol, i + 1, r.HasIM ? QVariant::fromValue(r.IM) : QVariant());
    }
}

// The counterpart of FillRows. It returns every row below the header, blank ones and the trailing
// row included, so whoever receives the list has to cope with empty cells.
QList<TkrPartRow> TfraStoragePrivate::GridRows(TkrStringGrid *g) const
{
    const int imCol = g == grdSubPartition ? kSubPartIMCol : kPartIMCol;
    QList<TkrPartRow> rows;
    for (int r = 1; r < g->RowCount(); ++r) {
        TkrPartRow row;
        row.Cells = g->Rows(r);
        const QVariant v = g->Objects(imCol, r);
        // An empty QVariant can't be converted, so HasIM is false for a cell without a record, and
        // IM then keeps its default value.
        row.HasIM = v.canConvert<GTIMPTObjInf>();
        if (row.HasIM)
            row.IM = v.value<GTIMPTObjInf>();
        rows.append(row);
    }
    return rows;
}

// Removes the objects cell by cell before the texts, so no In-Memory record stays attached to a
// cleared row. The loop begins at row 1 and leaves the objects of the header row alone.
void TfraStoragePrivate::ClearGrid(TkrStringGrid *g) const
{
    DiscardGridEditor(g);
    for (int r = 1; r < g->RowCount(); ++r)
        for (int c = 0; c < g->ColCount(); ++c)
            g->SetObjects(c, r, QVariant());
    g->Clear();
}

// Matches the partition page to the chosen kind: headers, lower panel, and whether the keys and
// buttons can be used. For a local index the partitioning belongs to the table, so the key and the
// row set are locked, and the headers and missing rows come from the table's storage. It runs for
// other kinds too, which is how the lower panel disappears again after a composite kind.
void TfraStoragePrivate::PreparePartitionPage()
{
    pnlSubPartition->hide();
    const TkrStorageType kind = Kind();
    const bool local = KindIs(stLocal);
    if (IsPartitionKind(kind)) {
        grdPartition->SetHeader(PartitionHeaders(kind));
        grdSubPartition->SetHeader(SubPartitionHeaders(kind));
        if (IsCompositeKind(kind))
            ShowSubPanel();
    }
    for (QWidget *w : std::initializer_list<QWidget *>{txtPartItem, txtSubPartItem, btnField, btnPartIns, btnPartDel,
                                                        btnSubField, btnSubPartIns, btnSubPartDel})
        w->setEnabled(!local);
    // From here on only a local index with a known table is handled, and only if that table is
    // itself partitioned.
    if (!local || !FEntity)
        return;
    const TkrStorage &t = FEntity->Storage();
    const TkrStorageType tk = t.StorageType();
    if (!IsPartitionKind(tk))
        return;
    grdPartition->SetHeader(PartitionHeaders(tk));
    grdSubPartition->SetHeader(SubPartitionHeaders(tk));
    // Writing the keys would report an edit through textChanged. The former value is put back at
    // the end instead of false, because GetValues and Clear get here with loading already on.
    const bool was = FLoading;
    FLoading = true;
    // Copies the table's rows only if the first name cell is empty. Partitions already loaded or
    // typed for the index are kept, and each grid is tested separately.
    if (grdPartition->Cells(0, 1).isEmpty()) {
        txtPartItem->setText(t.PartitionKey());
        FillRows(grdPartition, LocalPartitionRowsOf(t), true);
    }
    if (IsCompositeKind(tk)) {
        ShowSubPanel();
        if (grdSubPartition->Cells(0, 1).isEmpty()) {
            txtSubPartItem->setText(t.SubPartitionKey());
            FillRows(grdSubPartition, LocalSubPartitionRowsOf(t), false);
        }
    }
    FLoading = was;
}

// Shows the page for the selected kind and updates what depends on it. Only Oracle and SQL Server
// have several pages; for the others Init has fixed the page, and the call just reports the
// change. An Oracle kind that fits none of the branches leaves the present page in place.
void TfraStoragePrivate::StorageTypeChange()
{
    switch (DBType()) {
    case dtOracle: {
        const TkrStorageType kind = Kind();
        if (KindIs(stDefault) || cmbStorageType->currentIndex() < 0)
            pagStorage->setCurrentIndex(pgDefault);
        else if (IsPartitionKind(kind) || KindIs(stLocal))
            pagStorage->setCurrentIndex(pgPartition);
        else if (KindIs(stTemporary))
            pagStorage->setCurrentIndex(pgTemporary);
        PreparePartitionPage();
        chkCache->setVisible(FObjType == kObjTypeTable);
        // Reads the page chosen above, so it has to follow the switch. Logging is offered on the
        // default page only, and only from version 80000 on.
        chkLogging->setVisible(pagStorage->currentIndex() == pgDefault && FVersion >= 80000);
        grdPartition->viewport()->update();
        break;
    }
    case dtSQLServer:
        if (KindIs(stDefault))
            pagStorage->setCurrentIndex(pgDefaultS);
        else if (KindIs(stPartition))
            pagStorage->setCurrentIndex(pgPartitionS);
        break;
    default:
        break;
    }
    OnChange();
}

// goEditing is an option of the whole grid, not of one cell, so it is set or removed at each
// selection. Without setting it again, one visit to a read-only cell would lock all the others.
// Header rows are ignored.
void TfraStoragePrivate::GridSelectCell(TkrStringGrid *g, int ACol, int ARow)
{
    if (ARow < 1)
        return;
    const bool ro = PartitionCellReadOnly(g == grdSubPartition, ACol, Kind(), FObjType);
    if (ro)
        g->HideEditor();
    g->SetOptions(ro ? g->Options() & ~goEditing : g->Options() | goEditing);
}

void TfraStoragePrivate::GridSetEditText(TkrStringGrid *g, int ACol, int ARow, const QString &Value)
{
    // Text typed in the last row appends a fresh blank row, so there is always one more to fill.
    // With a row count of 3, typing in row 2 raises it to 4 and empties row 3. Empty text doesn't
    // do this, so clearing the last row adds nothing.
    if (ARow == g->RowCount() - 1 && !Value.isEmpty()) {
        g->SetRowCount(g->RowCount() + 1);
        const int imCol = g == grdSubPartition ? kSubPartIMCol : kPartIMCol;
        for (int c = 0; c < g->ColCount(); ++c) {
            g->SetCells(c, ARow + 1, QString());
            g->SetObjects(c, ARow + 1, QVariant());
        }
        Q_UNUSED(imCol);
        // A new partition gets MAXVALUE as its bound if column 1 is still empty. When column 1 is
        // the cell being typed in, nothing is filled in, as that would overwrite the user's own
        // input. Sub-partitions get no such default.
        if (g == grdPartition && g->Cells(1, ARow).isEmpty() && ACol != 1)
            g->SetCells(1, ARow, u"MAXVALUE"_s);
    }
    if (g->GetIsChangedCell(ACol, ARow))
        OnChange();
}

// Opens the In-Memory dialog for the current row and stores the result on its IM cell. The dialog
// starts from the record already there, or from a default one, and hands its answer back in the
// same variable. If it is cancelled the cell, its record and the changed state stay as they were.
void TfraStoragePrivate::EditButtonClick(TkrStringGrid *g)
{
    const bool sub = g == grdSubPartition;
    const int row = g->Row();
    const int imCol = sub ? kSubPartIMCol : kPartIMCol;
    if (row < 1 || g->Col() != imCol)
        return;
    const QString pt = g->Cells(0, row);
    const QString subPt = sub ? g->Cells(1, row) : QString();
    GTIMPTInf inf;
    const QVariant v = g->Objects(imCol, row);
    if (v.canConvert<GTIMPTObjInf>())
        inf = v.value<GTIMPTObjInf>().tIMPTInf;
    const QString schema = FHost ? FHost->StorageSchemaText() : QString();
    const QString name = FHost ? FHost->StoragePhysicalNameText() : QString();
    if (!TfrmInmemory::ShowWindow(q, FObjType, schema, name, pt, subPt, true, inf))
        return;
    GTIMPTObjInf rec;
    rec.bChanged = true;
    rec.tIMPTInf = inf;
    // The open editor is closed before the cell gets its new text, so it can't go on showing the
    // old one. Record and text are then set together and must stay in step.
    g->HideEditor();
    g->SetObjects(imCol, row, QVariant::fromValue(rec));
    g->SetCells(imCol, row, IMCellText(inf.bUsed));
    // An accepted dialog is an edit of the object.
    if (FHost)
        FHost->SetStorageChanged();
}

// Lets the user pick key columns from a list and writes them back as text. Cancelling, or
// accepting the same list, leaves the typed key exactly as it was, including its spacing. An empty
// joined result isn't written either, so a key can be emptied only by typing.
void TfraStoragePrivate::FieldClick(bool sub)
{
    QLineEdit *key = sub ? txtSubPartItem : txtPartItem;
    const QStringList before = SplitKeyText(key->text());
    QStringList list = before;
    if (TfrmSelectField::ShowWindow(q, FEntity, list) != 1 || list == before || !FModel)
        return;
    const QString text = JoinKeyColumns(list, *FModel);
    if (!text.isEmpty() && text != key->text())
        key->setText(text);
}

void TfraStoragePrivate::InsertRow(bool sub)
{
    TkrStringGrid *g = sub ? grdSubPartition : grdPartition;
    g->setFocus();
    // The lower bound of 1 keeps the new row from landing above the header when the header or no
    // row is current.
    g->InsertRow(std::max(1, g->Row()));
}

void TfraStoragePrivate::DeleteRow(bool sub)
{
    TkrStringGrid *g = sub ? grdSubPartition : grdPartition;
    // A count of 2 is the header and one row, and that last row is never deleted. With 3 or more
    // the current row goes, or row 1 if the header is current.
    if (g->RowCount() < 3)
        return;
    g->setFocus();
    g->DeleteRow(std::max(1, g->Row()));
    OnChange();
}

// Takes a snapshot of all the controls, including those of pages that belong to other databases.
// GetValues and Clear start from it and change just a part, so whatever they leave out returns to
// the screen unaltered.
TkrStorageFields TfraStoragePrivate::Fields() const
{
    TkrStorageFields f;
    f.Kind = cmbStorageType->currentText();
    f.TableSpace = cmbTBS->currentText();
    f.Logging = chkLogging->isChecked();
    f.Cache = chkCache->isChecked();
    // Filled by position, so the order must equal the member order of TkrSpaceParams, which
    // ShowFields reads by name. All values are strings, so a swapped pair would compile and put,
    // say, the initial extent into the next one.
    f.Space = {txtPctFree->text(), txtPctUsed->text(), txtTrnInit->text(), txtTrnMax->text(),
               txtInit->text(),    txtNext->text(),    txtPctInc->text(),  txtMin->text(),
               txtMax->currentText(), txtList->text(), txtListG->text()};
    // The index stands for the buffer pool itself, because Init adds the names in the order of
    // TkrBufferPool. It is -1 while the list is empty, as for databases other than Oracle.
    f.BufferPool = cmbBufPool->currentIndex();
    f.OnCommitSession = rdoSession->isChecked();
    f.FillFactor = txtFillFactor->text();
    f.AllowPageLocks = chkAllowPageLocks->isChecked();
    f.IgnoreDupKey = chkIgnoreDupKey->isChecked();
    f.FileGroup = cmbFileGroup->currentText();
    f.PartitionScheme = txtPartitionScheme->text();
    f.PartitionColumn = cmbPartitionColumn->currentText();
    f.DB2TableSpace = cmbDB2TableSpace->currentText();
    f.DB2IndexSpace = cmbDB2IndexSpace->currentText();
    f.DB2LargeSpace = cmbDB2LargeSpace->currentText();
    f.HiRRDArea = txtHiRRDArea->text();
    f.HiRPct = txtHiRPct->text();
    f.HiRPctUse = txtHiRPctUse->text();
    f.HiRReUse = chkHiRReUse->isChecked();
    f.HiRSegMax = txtHiRSegMax->text();
    f.HiRLock = rdoHiRLockPage->isChecked() ? 1 : 0;
    f.HiRFix = chkHiRFix->isChecked();
    f.DBSP = cmbDBSP->currentText();
    return f;
}

// The counterpart of Fields. SetComboText is silent, but the edits, check boxes and radio buttons
// do fire their signals, so a caller must have FLoading set, as GetValues and Clear do.
void TfraStoragePrivate::ShowFields(const TkrStorageFields &f)
{
    SetComboText(cmbTBS, f.TableSpace);
    chkLogging->setChecked(f.Logging);
    chkCache->setChecked(f.Cache);
    const TkrSpaceParams &p = f.Space;
    txtPctFree->setText(p.PctFree);
    txtPctUsed->setText(p.PctUsed);
    txtTrnInit->setText(p.IniTrans);
    txtTrnMax->setText(p.MaxTrans);
    txtInit->setText(p.InitExtent);
    txtNext->setText(p.NextExtent);
    txtPctInc->setText(p.PctIncrease);
    txtMin->setText(p.MinExtent);
    SetComboText(txtMax, p.MaxExtent);
    txtList->setText(p.FreeLists);
    txtListG->setText(p.FreeGroup);
    cmbBufPool->setCurrentIndex(f.BufferPool);
    (f.OnCommitSession ? rdoSession : rdoTransaction)->setChecked(true);
    txtFillFactor->setText(f.FillFactor);
    chkAllowPageLocks->setChecked(f.AllowPageLocks);
    chkIgnoreDupKey->setChecked(f.IgnoreDupKey);
    SetComboText(cmbFileGroup, f.FileGroup);
    txtPartitionScheme->setText(f.PartitionScheme);
    // Has to be written silently: a signal from this combo would run StorageTypeChange in the
    // middle of loading, before the stored kind has been selected.
    SetComboText(cmbPartitionColumn, f.PartitionColumn);
    cmbDB2TableSpace->setCurrentText(f.DB2TableSpace);
    cmbDB2IndexSpace->setCurrentText(f.DB2IndexSpace);
    cmbDB2LargeSpace->setCurrentText(f.DB2LargeSpace);
    txtHiRRDArea->setText(f.HiRRDArea);
    txtHiRPct->setText(f.HiRPct);
    txtHiRPctUse->setText(f.HiRPctUse);
    chkHiRReUse->setChecked(f.HiRReUse);
    txtHiRSegMax->setText(f.HiRSegMax);
    // Set directly, because toggled fires only if the state of the check box really changes and
    // the handler in ConnectChanges may therefore not run.
    txtHiRSegMax->setEnabled(f.HiRReUse);
    (f.HiRLock == 1 ? rdoHiRLockPage : rdoHiRLockRow)->setChecked(true);
    chkHiRFix->setChecked(f.HiRFix);
    SetComboText(cmbDBSP, f.DBSP);
}

TfraStorage::TfraStorage(QWidget *AParent, TkrStorageHost *AHost)
    : QWidget(AParent)
    , d(new TfraStoragePrivate{this, AHost})
{
    setObjectName(u"fraStorage"_s);
    d->Build();
}

TfraStorage::~TfraStorage()
{
    delete d;
}

// The frame keeps ownership of the button and connects nothing to its click itself; a caller
// attaches the action through this pointer.
QPushButton *TfraStorage::TBSButton() const
{
    return d->btnTBS;
}

// The three lists are built as fixed ones. Fields reads currentText, which works in both modes, so
// it needs no change when this is switched.
void TfraStorage::SetDB2ListsEditable(bool editable)
{
    for (QComboBox *c : {d->cmbDB2TableSpace, d->cmbDB2IndexSpace, d->cmbDB2LargeSpace})
        c->setEditable(editable);
}

// Lets outside code run the same step as the grid's own selection handler. Selection is always
// allowed; a read-only cell only loses its editor.
void TfraStorage::grdPartitionSelectCell(int ACol, int ARow, bool &CanSelect)
{
    CanSelect = true;
    d->GridSelectCell(d->grdPartition, ACol, ARow);
}

// May be called repeatedly. Each call takes over the version, host, model and entity and, for SQL
// Server, the column list; everything after the FObjType test happens once. AModel must not be
// null, whereas AEntity may be.
void TfraStorage::Init(int ObjType, TkrModelInstance *AModel, TkrEntityInstance *AEntity, TkrStorageHost *AHost)
{
    d->FVersion = AModel->DBOption.DBVersion;
    d->FHost = AHost;
    d->FModel = AModel;
    d->FEntity = AEntity;
    const bool was = d->FLoading;
    d->FLoading = true;
    // Puts the former loading state back on every way out, including the early return for a frame
    // that is already set up.
    struct Restore
    {
        TfraStoragePrivate *d;
        bool was;
        ~Restore() { d->FLoading = was; }
    } restore{d, was};
    const TkrDatabaseType db = AModel->DBOption.DBType;
    if (db == dtSQLServer) {
        // The column list follows the entity shown (another tab, another table).
        QStringList cols;
        if (AEntity)
            for (TkrAttribute *a : AEntity->Attributes())
                cols << a->ColumnName();
        SetComboItems(d->cmbPartitionColumn, cols, true);
    }
    if (d->FObjType != -1)
        return;
    d->FObjType = ObjType;
    const bool table = ObjType == kObjTypeTable;
    const int v = d->FVersion;
    {
        // Clearing and filling the list would otherwise run StorageTypeChange before the rest of
        // the frame is prepared.
        const QSignalBlocker b(d->cmbStorageType);
        d->cmbStorageType->clear();
        d->cmbStorageType->addItems(StorageKindOffer(db, v, ObjType, d->TableKind()));
    }
    auto hideTypeList = [this] {
        d->lblStorageType->hide();
        d->cmbStorageType->hide();
        d->chkLogging->hide();
        d->chkCache->hide();
    };
    switch (db) {
    case dtOracle:
        for (int i = 0; i < kBufferPoolCount; ++i)
            d->cmbBufPool->addItem(BufferPoolName(TkrBufferPool(i)));
        d->cmbBufPool->setCurrentIndex(0);
        if (!table) {
            d->chkCache->hide();
            d->lblPctUsed->hide();
            d->txtPctUsed->hide();
        }
        // The version limits add up. With 75000 the buffer pool and logging are hidden but the
        // free lists stay; below 70200 all of them go.
        if (v < 80000) {
            d->lblBufPool->hide();
            d->cmbBufPool->hide();
            d->chkLogging->hide();
        }
        if (v < 70200) {
            for (QWidget *w : std::initializer_list<QWidget *>{d->lblList, d->txtList, d->lblListG, d->txtListG})
                w->hide();
        }
        SetComboItems(d->cmbTBS, StorageTableSpaceNames(*AModel), true);
        d->pagStorage->setCurrentIndex(pgDefault);
        break;
    case dtSQLServer:
        d->pnlIndexS->setVisible(!table);
        SetComboItems(d->cmbFileGroup, StorageFileGroupNames(*AModel), true);
        d->chkLogging->hide();
        d->chkCache->hide();
        d->pagStorage->setCurrentIndex(pgDefaultS);
        break;
    case dtDB2: {
        hideTypeList();
        d->pnlType->hide();
        QStringList names;
        for (TkrTableSpace *t : AModel->TableSpaces())
            names << t->Name();
        // Left unsorted, so the three lists show the tablespaces in the order of the model.
        for (QComboBox *c : {d->cmbDB2TableSpace, d->cmbDB2IndexSpace, d->cmbDB2LargeSpace})
            SetComboItems(c, names, false);
        d->pagStorage->setCurrentIndex(pgDB2);
        break;
    }
    case dtHiRDB:
        hideTypeList();
        d->pnlHiRTable->setVisible(table);
        d->pagStorage->setCurrentIndex(pgHiRDB);
        d->txtHiRSegMax->setEnabled(false);
        break;
    case dtSymfoware:
        hideTypeList();
        d->pnlType->hide();
        d->pagStorage->setCurrentIndex(pgSymfoware);
        break;
    default:
        break;
    }
    // The page is already chosen above, so the first kind is selected silently. Databases without
    // a list of kinds get -1.
    const QSignalBlocker b(d->cmbStorageType);
    d->cmbStorageType->setCurrentIndex(d->cmbStorageType->count() > 0 ? 0 : -1);
}

void TfraStorage::GetValues(const TkrStorage &AStorage)
{
    d->FLoading = true;
    struct Restore
    {
        TfraStoragePrivate *d;
        ~Restore() { d->FLoading = false; }
    } restore{d};
    const TkrDatabaseType db = d->DBType();
    // Starts from what is on the screen, so any field that GetStorageFields doesn't set for this
    // database keeps its present value.
    TkrStorageFields f = d->Fields();
    GetStorageFields(AStorage, db, f);
    d->ShowFields(f);
    // Partitions are loaded from version 80000 on and sub-partitions from 90000, so 85000 fills
    // only the upper grid. This has to precede StorageTypeChange, which for a local index copies
    // the table's rows into a grid that is still empty.
    if (db == dtOracle && d->FVersion >= 80000) {
        d->txtPartItem->setText(AStorage.PartitionKey());
        d->FillRows(d->grdPartition, PartitionRowsOf(AStorage), true);
        if (d->FVersion >= 90000) {
            d->txtSubPartItem->setText(AStorage.SubPartitionKey());
            d->FillRows(d->grdSubPartition, SubPartitionRowsOf(AStorage), true);
        }
    }
    // An index whose stored kind is temporary can be looked at but not edited, so the whole frame
    // is disabled.
    if (db == dtOracle && d->FObjType == kObjTypeIndex && AStorage.StorageType() == stTemporary) {
        setEnabled(false);
    }
    // A stored kind the offer lacks is shown, so writing back keeps it.
    {
        const QSignalBlocker b(d->cmbStorageType);
        if (d->cmbStorageType->count() > 0) {
            QStringList items;
            for (int i = 0; i < d->cmbStorageType->count(); ++i)
                items << d->cmbStorageType->itemText(i);
            // For a kind that isn't on offer the index lies behind the combo's last item, and
            // items then holds the name at that position. With three kinds offered that is index
            // 3, and the name is appended before it is selected.
            const int i = StoredKindIndex(items, AStorage.StorageType());
            if (i >= d->cmbStorageType->count())
                d->cmbStorageType->addItem(items[i]);
            d->cmbStorageType->setCurrentIndex(i);
        }
    }
    // Called by hand because the selection above was silent, and needed even if the index stayed
    // the same, since the rows and the entity may be new. FLoading is still set, so nothing is
    // reported as changed.
    d->StorageTypeChange();
}

// Writes the screen back into AStorage. The keys and grid rows are handed over as a callback, so
// SetStorageFields decides whether they are written for this kind and version. The rows come from
// GridRows and thus include the blank trailing one.
void TfraStorage::SetValues(TkrStorage &AStorage)
{
    const TkrDatabaseType db = d->DBType();
    const TkrStorageFields f = d->Fields();
    SetStorageFields(f, db, d->FVersion, AStorage, [this](TkrStorage &s) {
        s.SetPartitionKey(d->txtPartItem->text());
        WritePartitionRows(d->GridRows(d->grdPartition), s.Partitions());
        s.SetSubPartitionKey(d->txtSubPartItem->text());
        WriteSubPartitionRows(d->GridRows(d->grdSubPartition), s.SubPartitions());
    });
}

void TfraStorage::Clear()
{
    d->FLoading = true;
    struct Restore
    {
        TfraStoragePrivate *d;
        ~Restore() { d->FLoading = false; }
    } restore{d};
    // Resets a chosen set of fields and keeps the rest, such as the fill factor, the file group
    // and the HiRDB settings, as shown on the screen.
    TkrStorageFields f = d->Fields();
    f.TableSpace.clear();
    f.Space = {};
    f.Logging = false;
    f.Cache = false;
    f.BufferPool = 0;
    f.AllowPageLocks = true;
    f.IgnoreDupKey = false;
    if (d->FVersion >= 80000) {
        f.OnCommitSession = false;
        d->txtPartItem->clear();
        d->ClearGrid(d->grdPartition);
        // Sub-partitions go too: a reverted new object keeps nothing typed.
        d->txtSubPartItem->clear();
        d->ClearGrid(d->grdSubPartition);
    }
    // The table's own storage decides here, not the combo. For a temporary Oracle table the commit
    // choice is taken from the table and must be set after the reset above, which would otherwise
    // overwrite it.
    const bool tempTable = d->FEntity && d->FEntity->Storage().StorageType() == stTemporary &&
                           d->DBType() == dtOracle;
    if (tempTable)
        f.OnCommitSession = d->FEntity->Storage().OnCommit() == ocSession;
    d->ShowFields(f);
    const QSignalBlocker b(d->cmbStorageType);
    if (tempTable) {
        setEnabled(false);
        const QString name = StorageTypeName(stTemporary);
        // The name may be missing from the kinds on offer, so it is added before being looked up
        // again. Without that findText would give -1 and the combo would be blank.
        if (d->cmbStorageType->findText(name) < 0)
            d->cmbStorageType->addItem(name);
        d->cmbStorageType->setCurrentIndex(d->cmbStorageType->findText(name));
    } else {
        // If the list lacks the default kind, or is empty, findText gives -1 and the selection is
        // cleared. For Oracle, StorageTypeChange treats that like the default kind.
        d->cmbStorageType->setCurrentIndex(d->cmbStorageType->findText(StorageTypeName(stDefault)));
    }
    // Brings page and panels in line with the kind selected silently above, while loading is still
    // on, so clearing doesn't mark the object as changed.
    d->StorageTypeChange();
}
