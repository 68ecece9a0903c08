/*
 * Shows and edits the in-memory column store settings of a table, a tablespace or another storage
 * object: one set of choices for the whole object and, for tables, a grid with a choice per
 * column. The caller first hands over the stored settings with GetValuesTbl, InitCol and
 * GetValuesCol, then ShowData loads them into the controls. From there the controls hold the
 * state: the button and grid handlers change them and mark the host as changed, and SetValuesTbl,
 * SetValuesCol and GetValuesInf read them back. L_ShowFlg is set during a load so that filling the
 * controls does not count as an edit.
 */
#include "editors/rinmemory.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/krgrid.h"
#include "editorrules/storagehost.h"
#include "editorrules/storagelogic.h"
#include "platform/abort.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

namespace {

// Grid columns in display order. The header texts and the widths in the constructor follow this
// order by position, and Check passes the column number it gets from IMCheckRows straight to the
// grid, so a reordering has to be carried through all of them.
enum { colUse, colName, colComp, colType, colLength, colNotNull, colCount };

QComboBox *NewList(QWidget *parent, const char *name)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(false);
    c->setMinimumWidth(150);
    return c;
}

// Replaces the choices and selects the first one. With an empty list the index stays at -1, as Qt
// ignores an index that does not exist.
void Fill(QComboBox *c, const QStringList &items)
{
    // clear, addItems and setCurrentIndex can each emit currentIndexChanged, which the table lists
    // use to mark the host as changed.
    const QSignalBlocker block(c);
    c->clear();
    c->addItems(items);
    c->setCurrentIndex(0);
}

} // namespace

// The state and controls behind TfraInMemory. The model, the host and the stored settings are
// plain pointers that are not owned here; the widgets belong to their Qt parents.
class TfraInMemoryPrivate
{
public:
    // q and FHost must stay the first two members: the constructor fills them by position with
    // {this, AHost}, which also requires that this class keeps no constructor and no private
    // members.
    TfraInMemory *q;
    TkrStorageHost *FHost;
    TIMObjectType FObjType = TIMObjectType::NONE;
    QString FSchema, FObjName, FPTName, FSubPTName;
    GTIMPTInf FIMInf;
    bool FNewObj = false;
    // True until a load or SetSave clears it. ShowData uses it to fill the controls for a new
    // object once and to leave them alone on later calls.
    bool L_bSave = true;
    // True while code, not the user, sets the controls; the handlers then do not mark a change.
    bool L_ShowFlg = false;
    TkrModelInstance *L_Model = nullptr;
    const TkrInMemoryTbl *L_InMemoryTbl = nullptr;
    // Column name and stored settings, in the order GetValuesCol added them; ShowData uses the
    // first entry of a name.
    QList<std::pair<QString, const TkrInMemoryCol *>> L_InMemoryCol;

    QCheckBox *chkTBLUse = nullptr;
    QGroupBox *grpTable = nullptr;
    QComboBox *cmbTBLComp = nullptr;
    QComboBox *cmbTBLPriority = nullptr;
    QComboBox *cmbTBLDistribute = nullptr;
    QComboBox *cmbTBLDuplicate = nullptr;
    QCheckBox *chkCOLUse = nullptr;
    QGroupBox *grpColumn = nullptr;
    QWidget *pnlColumn = nullptr;
    QPushButton *btnAllSelect = nullptr;
    QPushButton *btnAllRelease = nullptr;
    QComboBox *cmbAllComp = nullptr;
    QPushButton *btnAllComp = nullptr;
    TkrStringGrid *grdColumn = nullptr;

    // Only tables and tablespaces report changes to the host. For other object types, and before
    // the first ShowData (type NONE), this does nothing.
    void MarkChanged() const
    {
        if (FHost && (FObjType == TIMObjectType::TABLE || FObjType == TIMObjectType::TABLESPACE))
            FHost->SetStorageChanged();
    }

    // Copies the grid below its header into a list, so list index 0 is grid row 1. The grid keeps
    // at least one row below the header, so a grid without columns still gives one entry, with an
    // empty name.
    QList<TkrIMColRow> Rows() const
    {
        QList<TkrIMColRow> rows;
        for (int r = 1; r < grdColumn->RowCount(); ++r)
            rows.append({grdColumn->Cells(colUse, r) == u"1"_s, grdColumn->Cells(colName, r),
                         grdColumn->Cells(colComp, r), grdColumn->Cells(colType, r),
                         grdColumn->Cells(colLength, r), grdColumn->Cells(colNotNull, r) == u"1"_s});
        return rows;
    }

    // Writes back only the use mark and the compression, the two values the bulk buttons change;
    // name, type, length and required mark stay as loaded. Rows beyond the end of the grid are
    // dropped.
    void SetRows(const QList<TkrIMColRow> &rows) const
    {
        for (int i = 0; i < rows.size() && i + 1 < grdColumn->RowCount(); ++i) {
            grdColumn->SetCells(colUse, i + 1, rows[i].Used ? u"1"_s : QString());
            grdColumn->SetCells(colComp, i + 1, rows[i].Comp);
        }
    }

    void TakeBaseline() const { grdColumn->Save(); }

    // Runs on user clicks of either check box; Qt does not emit clicked for setChecked, so loading
    // does not come through here.
    void BoxClicked()
    {
        if (!L_ShowFlg)
            MarkChanged();
        // Settings per column need the table setting. The column box has to be cleared before
        // prcSetScreenCtrl, which only disables it when the table box is off and then enables the
        // column group by its check mark.
        if (!chkTBLUse->isChecked() && chkCOLUse->isChecked()) {
            const QSignalBlocker b(chkCOLUse);
            chkCOLUse->setChecked(false);
        }
        if (!L_ShowFlg)
            q->prcSetScreenCtrl();
    }
};

TfraInMemory::TfraInMemory(QWidget *AParent, TkrStorageHost *AHost)
    : QWidget(AParent)
    , d(new TfraInMemoryPrivate{this, AHost})
{
    setObjectName(u"fraInMemory"_s);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    d->chkTBLUse = new QCheckBox(u"【IM列ストア】表単位"_s, this);
    d->chkTBLUse->setObjectName(u"chkTBLUse"_s);
    root->addWidget(d->chkTBLUse);
    d->grpTable = new QGroupBox(this);
    d->grpTable->setObjectName(u"grpTable"_s);
    auto *tg = new QGridLayout(d->grpTable);
    d->cmbTBLComp = NewList(d->grpTable, "cmbTBLComp");
    d->cmbTBLPriority = NewList(d->grpTable, "cmbTBLPriority");
    d->cmbTBLDistribute = NewList(d->grpTable, "cmbTBLDistribute");
    d->cmbTBLDuplicate = NewList(d->grpTable, "cmbTBLDuplicate");
    const std::pair<QString, QComboBox *> lists[] = {{u"圧縮方法"_s, d->cmbTBLComp},
                                                     {u"優先度"_s, d->cmbTBLPriority},
                                                     {u"DISTRIBUTE句"_s, d->cmbTBLDistribute},
                                                     {u"DUPLICATE句"_s, d->cmbTBLDuplicate}};
    int i = 0;
    for (const auto &[caption, combo] : lists) {
        // Two caption and list pairs per row: i = 0 takes row 0, columns 0 and 1; i = 3 takes row
        // 1, columns 2 and 3.
        tg->addWidget(new QLabel(caption, d->grpTable), i / 2, (i % 2) * 2);
        tg->addWidget(combo, i / 2, (i % 2) * 2 + 1);
        connect(combo, &QComboBox::currentIndexChanged, this, [this] {
            if (!d->L_ShowFlg)
                d->MarkChanged();
        });
        ++i;
    }
    root->addWidget(d->grpTable);

    d->pnlColumn = new QWidget(this);
    d->pnlColumn->setObjectName(u"pnlColumn"_s);
    auto *pc = new QVBoxLayout(d->pnlColumn);
    pc->setContentsMargins(0, 0, 0, 0);
    d->chkCOLUse = new QCheckBox(u"【IM列ストア】列単位"_s, d->pnlColumn);
    d->chkCOLUse->setObjectName(u"chkCOLUse"_s);
    pc->addWidget(d->chkCOLUse);
    d->grpColumn = new QGroupBox(d->pnlColumn);
    d->grpColumn->setObjectName(u"grpColumn"_s);
    auto *gc = new QVBoxLayout(d->grpColumn);
    auto *buttons = new QHBoxLayout;
    d->btnAllSelect = new QPushButton(u"全選択"_s, d->grpColumn);
    d->btnAllSelect->setObjectName(u"btnAllSelect"_s);
    d->btnAllSelect->setToolTip(u"[使用]列を全て選択"_s);
    d->btnAllRelease = new QPushButton(u"全解除"_s, d->grpColumn);
    d->btnAllRelease->setObjectName(u"btnAllRelease"_s);
    d->btnAllRelease->setToolTip(u"[使用]列を全て解除"_s);
    d->cmbAllComp = NewList(d->grpColumn, "cmbAllComp");
    d->btnAllComp = new QPushButton(u"一括適用"_s, d->grpColumn);
    d->btnAllComp->setObjectName(u"btnAllComp"_s);
    d->btnAllComp->setToolTip(u"全[圧縮]列に適用"_s);
    buttons->addWidget(d->btnAllSelect);
    buttons->addWidget(d->btnAllRelease);
    buttons->addStretch();
    buttons->addWidget(new QLabel(u"圧縮方法"_s, d->grpColumn));
    buttons->addWidget(d->cmbAllComp);
    buttons->addWidget(d->btnAllComp);
    gc->addLayout(buttons);
    d->grdColumn = new TkrStringGrid(d->grpColumn);
    d->grdColumn->setObjectName(u"grdColumn"_s);
    d->grdColumn->SetColCount(colCount);
    d->grdColumn->SetFixedCols(0);
    d->grdColumn->SetRowCount(2);
    d->grdColumn->SetHeader({u"使用"_s, u"カラム名"_s, u"圧縮方法（個別）"_s, u"データ型"_s, u"長さ"_s, u"必須"_s});
    d->grdColumn->SetEditStyles(colUse, geCheckBox);
    d->grdColumn->SetEditStyles(colName, geSimple);
    d->grdColumn->SetEditStyles(colComp, gePickList);
    d->grdColumn->SetEditStyles(colType, geSimple);
    d->grdColumn->SetEditStyles(colLength, geSimple);
    d->grdColumn->SetEditStyles(colNotNull, geViewCheckBox);
    d->grdColumn->SetGridMode(geAccess);
    // Editing is on only while a named row's compression is current (cell
    // selection): 使用 is a check box toggled by click or key, never a text.
    d->grdColumn->SetOptions(d->grdColumn->Options() & ~goEditing);
    // One width per grid column in enum order. The loop runs to colCount, so a new column needs an
    // entry here too.
    const int widths[] = {40, 160, 150, 110, 50, 40};
    for (int c = 0; c < colCount; ++c)
        d->grdColumn->SetColWidths(c, widths[c]);
    gc->addWidget(d->grdColumn, 1);
    pc->addWidget(d->grpColumn, 1);
    root->addWidget(d->pnlColumn, 1);

    connect(d->chkTBLUse, &QCheckBox::clicked, this, [this] { d->BoxClicked(); });
    connect(d->chkCOLUse, &QCheckBox::clicked, this, [this] { d->BoxClicked(); });
    // The three bulk buttons work alike: copy the rows out, let the rule function change the copy,
    // write it back, mark the change. This one also passes the compression chosen for all columns
    // and the one of the table to the rule.
    connect(d->btnAllSelect, &QPushButton::clicked, this, [this] {
        QList<TkrIMColRow> rows = d->Rows();
        IMSelectAll(rows, d->cmbAllComp->currentText(), d->cmbTBLComp->currentText());
        d->SetRows(rows);
        if (!d->L_ShowFlg)
            d->MarkChanged();
    });
    connect(d->btnAllRelease, &QPushButton::clicked, this, [this] {
        if (d->L_ShowFlg)
            return;
        QList<TkrIMColRow> rows = d->Rows();
        IMReleaseAll(rows);
        d->SetRows(rows);
        d->MarkChanged();
    });
    connect(d->btnAllComp, &QPushButton::clicked, this, [this] {
        if (d->L_ShowFlg)
            return;
        QList<TkrIMColRow> rows = d->Rows();
        IMApplyAll(rows, d->cmbAllComp->currentText());
        d->SetRows(rows);
        d->MarkChanged();
    });
    TkrStringGrid *g = d->grdColumn;
    g->OnGetPickListitems = [](int ACol, int, QStringList &Items) {
        if (ACol == colComp)
            Items = IMColCompChoices();
    };
    g->OnSelectCell = [this, g](QObject *, int ACol, int ARow, bool &) {
        // The name test keeps the blank row of an empty grid from being edited.
        const bool editable = ACol == colComp && !g->Cells(colName, ARow).trimmed().isEmpty();
        if (!editable)
            g->HideEditor();
        g->SetOptions(editable ? g->Options() | goEditing : g->Options() & ~goEditing);
    };
    g->OnSelectListItems = [g](TkrStringGrid *, int ACol, int ARow, int Index) {
        if (ACol != colComp || Index < 0 || Index >= IMColCompChoices().size())
            return;
        // Picking a compression also sets the use mark: the IMNoInMemory entry clears it, every
        // other entry sets it to "1". An index outside the choices was turned away above.
        g->SetCells(colUse, ARow, IMColCompChoices()[Index] == IMNoInMemory() ? QString() : u"1"_s);
    };
    // The opposite direction to OnSelectListItems: toggling the use mark adjusts the compression
    // of the same row, based on the new mark and the present compression. The host is marked only
    // if the grid reports the cell as changed.
    g->OnSetEditText = [this, g](QObject *, int ACol, int ARow, const QString &Value) {
        if (ACol == colUse)
            g->SetCells(colComp, ARow, IMCompAfterToggle(Value == u"1"_s, g->Cells(colComp, ARow)));
        if (!d->L_ShowFlg && g->GetIsChangedCell(ACol, ARow))
            d->MarkChanged();
    };
    // Paints data type, length and required mark on grey, since they are shown for information
    // only. The header row and the other columns return early and get no painting here.
    g->OnDrawCell = [](TkrStringGrid *Sender, int ACol, int ARow, const QRect &R, TGridDrawState, QPainter *p) {
        if (ARow == 0 || (ACol != colType && ACol != colLength && ACol != colNotNull))
            return;
        p->fillRect(R, QColor(230, 230, 230));
        if (ACol == colNotNull) {
            Sender->DrawCheck(p, ACol, ARow, R, false);
            return;
        }
        p->setPen(QColor(90, 90, 90));
        p->drawText(R.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, Sender->Cells(ACol, ARow));
    };
    // No object is loaded yet, so this disables the groups and hides the column panel until
    // ShowData brings a table.
    prcSetScreenCtrl();
}

TfraInMemory::~TfraInMemory()
{
    delete d;
}

TkrModelInstance *TfraInMemory::Model() const
{
    return d->L_Model;
}

void TfraInMemory::SetModel(TkrModelInstance *AModel)
{
    d->L_Model = AModel;
}

bool TfraInMemory::Save() const
{
    return d->L_bSave;
}

void TfraInMemory::SetSave(bool value)
{
    if (value)
        d->TakeBaseline();
    d->L_bSave = false;
}

// Keeps the pointer, not a copy: the settings must stay alive until ShowData has read them. Null
// means there are no stored settings, and ShowData then leaves its defaults.
void TfraInMemory::GetValuesTbl(const TkrInMemoryTbl *p_IMInf)
{
    d->L_InMemoryTbl = p_IMInf;
}

// Call this before the GetValuesCol calls of another object; the list is otherwise only added to,
// and columns of the previous object would remain in it.
void TfraInMemory::InitCol()
{
    d->L_InMemoryCol.clear();
}

void TfraInMemory::GetValuesCol(const TkrInMemoryCol *p_IMInf, const QString &p_sColNm)
{
    d->L_InMemoryCol.append({p_sColNm, p_IMInf});
}

// Loads the controls in layers: defaults first, then the grid rows from the host, then either
// IMInf or the stored settings. IMInf wins when its bUsed is set, and the column box then stays
// off, because IMInf carries no column settings.
void TfraInMemory::ShowData(TIMObjectType ObjectType, const QString &Schema, const QString &ObjName,
                            const QString &PTName, const QString &SubPTName, GTIMPTInf &IMInf, bool NewObj)
{
    d->FObjType = ObjectType;
    d->FSchema = Schema;
    d->FObjName = ObjName;
    d->FPTName = PTName;
    d->FSubPTName = SubPTName;
    d->FIMInf = IMInf;
    d->FNewObj = NewObj;
    // The object's identity is already updated above, but what was entered for a new object is
    // kept on repeated calls.
    if (NewObj && !d->L_bSave)
        return;
    d->L_bSave = false;
    d->L_ShowFlg = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Ends the load on every way out, including an exception. The enabled states are worked out
    // from the final check marks before L_ShowFlg is cleared, and the cursor override is undone
    // exactly once.
    struct Restore
    {
        TfraInMemory *q;
        ~Restore()
        {
            q->prcSetScreenCtrl();
            q->d->L_ShowFlg = false;
            QApplication::restoreOverrideCursor();
        }
    } restore{this};

    Fill(d->cmbTBLComp, IMTblCompChoices());
    Fill(d->cmbTBLPriority, IMPriorityChoices());
    Fill(d->cmbTBLDistribute, IMDistributeChoices());
    Fill(d->cmbTBLDuplicate, IMDuplicateChoices());
    Fill(d->cmbAllComp, IMColCompChoices());
    d->chkTBLUse->setChecked(false);
    d->chkCOLUse->setChecked(false);

    TkrStringGrid *g = d->grdColumn;
    g->Clear();
    if (ObjectType == TIMObjectType::TABLE && d->FHost) {
        const QList<TkrStorageAttrRow> attrs = d->FHost->StorageAttrRows();
        // One row per column plus the header, but at least 2: five columns give 6 rows, none gives
        // the header and a blank row.
        g->SetRowCount(std::max<int>(2, int(attrs.size()) + 1));
        for (int i = 0; i < attrs.size(); ++i) {
            const TkrStorageAttrRow &a = attrs[i];
            // Columns start as used with no compression specified; a column without stored
            // settings keeps these values.
            g->SetCells(colUse, i + 1, u"1"_s);
            g->SetCells(colName, i + 1, a.ColumnName);
            g->SetCells(colComp, i + 1, InMemoryNotSpecified());
            g->SetCells(colType, i + 1, a.DataType);
            g->SetCells(colLength, i + 1, a.Length);
            g->SetCells(colNotNull, i + 1, a.NotNull ? u"1"_s : QString());
        }
    }
    g->Save();

    auto select = [](QComboBox *c, const QStringList &items, const QString &text) {
        c->setCurrentIndex(IMChoiceIndex(items, text));
    };
    if (IMInf.bUsed) {
        d->chkTBLUse->setChecked(true);
        select(d->cmbTBLComp, IMTblCompChoices(), IMInf.sComp);
        select(d->cmbTBLPriority, IMPriorityChoices(), IMInf.sPri);
        select(d->cmbTBLDistribute, IMDistributeChoices(), IMInf.sDis);
        select(d->cmbTBLDuplicate, IMDuplicateChoices(), IMInf.sDup);
    } else if (const TkrInMemoryTbl *t = d->L_InMemoryTbl) {
        d->chkTBLUse->setChecked(t->UsedTbl());
        select(d->cmbTBLComp, IMTblCompChoices(), t->Comp());
        select(d->cmbTBLPriority, IMPriorityChoices(), t->Priority());
        select(d->cmbTBLDistribute, IMDistributeChoices(), t->Distribute());
        select(d->cmbTBLDuplicate, IMDuplicateChoices(), t->Duplicate());
        d->chkCOLUse->setChecked(t->UsedCol());
        if (t->UsedCol()) {
            // Looks up the settings by exact, case-sensitive column name. For a name added twice
            // the first entry counts, hence the contains test before insert, which would otherwise
            // overwrite it.
            QHash<QString, const TkrInMemoryCol *> byName;
            for (const auto &[name, col] : d->L_InMemoryCol)
                if (!byName.contains(name))
                    byName.insert(name, col);
            for (int r = 1; r < g->RowCount(); ++r) {
                const TkrInMemoryCol *col = byName.value(g->Cells(colName, r));
                if (!col)
                    continue;
                g->SetCells(colUse, r, col->Used() ? u"1"_s : QString());
                g->SetCells(colComp, r, col->Comp());
            }
        }
    }
    // Saves the grid again, now with the stored column settings in it, so that they belong to the
    // loaded state.
    g->Save();
}

// Returns the controls to the defaults ShowData starts from, without marking a change. The object
// type, the grid's column names and the stored settings pointers are left as they are.
void TfraInMemory::Clear()
{
    // The former value is put back at the end, so a call made during a load does not switch change
    // marking on too early.
    const bool show = d->L_ShowFlg;
    d->L_ShowFlg = true;
    d->chkTBLUse->setChecked(false);
    for (QComboBox *c : {d->cmbTBLComp, d->cmbTBLPriority, d->cmbTBLDistribute, d->cmbTBLDuplicate, d->cmbAllComp})
        c->setCurrentIndex(0);
    d->chkCOLUse->setChecked(false);
    for (int r = 1; r < d->grdColumn->RowCount(); ++r) {
        d->grdColumn->SetCells(colUse, r, u"1"_s);
        d->grdColumn->SetCells(colComp, r, InMemoryNotSpecified());
    }
    d->L_ShowFlg = show;
    prcSetScreenCtrl();
}

// Derives what is enabled and visible from the check boxes, the object type and the host. It may
// clear the column box itself; that emits no clicked signal, so BoxClicked is not entered again.
void TfraInMemory::prcSetScreenCtrl()
{
    const bool tbl = d->chkTBLUse->isChecked();
    const bool table = d->FObjType == TIMObjectType::TABLE;
    d->grpTable->setEnabled(tbl);
    if (tbl) {
        // Column settings need an existing table whose host lists at least one column; a new
        // table, another object type or a missing host rules them out.
        bool colAllowed = table && !d->FNewObj && d->FHost && !d->FHost->StorageAttrRows().isEmpty();
        if (!colAllowed)
            d->chkCOLUse->setChecked(false);
        d->chkCOLUse->setEnabled(colAllowed);
    } else {
        d->chkCOLUse->setEnabled(false);
    }
    d->pnlColumn->setVisible(table);
    // Has to come last, as the column box may just have been cleared above.
    d->grpColumn->setEnabled(d->chkCOLUse->isChecked());
}

// With the table box off, the four choices are written as not specified, whatever the lists still
// show. The lists keep their selection, so checking the box again brings it back.
void TfraInMemory::SetValuesTbl(TkrInMemoryTbl &p_IMInf) const
{
    if (d->chkTBLUse->isChecked()) {
        p_IMInf.SetUsedTbl(true);
        p_IMInf.SetUsedCol(d->chkCOLUse->isChecked());
        p_IMInf.SetComp(d->cmbTBLComp->currentText());
        p_IMInf.SetPriority(d->cmbTBLPriority->currentText());
        p_IMInf.SetDistribute(d->cmbTBLDistribute->currentText());
        p_IMInf.SetDuplicate(d->cmbTBLDuplicate->currentText());
    } else {
        p_IMInf.SetUsedTbl(false);
        p_IMInf.SetUsedCol(false);
        for (auto set : {&TkrInMemoryTbl::SetComp, &TkrInMemoryTbl::SetPriority, &TkrInMemoryTbl::SetDistribute,
                         &TkrInMemoryTbl::SetDuplicate})
            (p_IMInf.*set)(InMemoryNotSpecified());
    }
}

// Called per column; reads the whole grid each time and leaves it to IMSetColValues to find the
// row by name. Both flags are false for anything but a table, even if a box is checked.
void TfraInMemory::SetValuesCol(TkrInMemoryCol &p_IMInf, const QString &p_sColNm) const
{
    const bool table = d->FObjType == TIMObjectType::TABLE;
    IMSetColValues(d->Rows(), table && d->chkTBLUse->isChecked(), table && d->chkCOLUse->isChecked(), p_sColNm,
                   p_IMInf);
}

// Gives the table choices in the form ShowData takes as IMInf, so they can be handed back to it
// later.
GTIMPTInf TfraInMemory::GetValuesInf() const
{
    GTIMPTInf inf;
    inf.bUsed = d->chkTBLUse->isChecked();
    if (inf.bUsed) {
        inf.sComp = d->cmbTBLComp->currentText();
        inf.sPri = d->cmbTBLPriority->currentText();
        inf.sDis = d->cmbTBLDistribute->currentText();
        inf.sDup = d->cmbTBLDuplicate->currentText();
    } else {
        inf.sComp = inf.sPri = inf.sDis = inf.sDup = inf.sSQL = InMemoryNotSpecified();
    }
    return inf;
}

// Checks the grid only while column settings are on. A failure does not come back as false: the
// message is shown, the cell at fault gets the focus, and Abort ends the call.
bool TfraInMemory::Check()
{
    if (!d->chkCOLUse->isChecked())
        return true;
    const QList<TkrStorageAttrRow> attrs = d->FHost ? d->FHost->StorageAttrRows() : QList<TkrStorageAttrRow>();
    const TkrCheckFailure f = IMCheckRows(d->Rows(), attrs);
    if (!f.Failed())
        return true;
    MsgBox(f.Message, MB_ICONWARNING);
    d->grdColumn->setFocus();
    // The failure counts rows from 0 without the header, so row 2 of the list is row 3 of the
    // grid.
    d->grdColumn->FocusCell(f.Col, f.Row + 1);
    Abort();
}
