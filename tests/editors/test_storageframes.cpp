// The storage and In-Memory frames hosted as the entity editor hosts them,
// the column picker, the In-Memory dialog and the tablespace and buffer-pool
// editors, driven as a user would; their renderings with Japanese captions.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/krmisc.h"
#include "common/kroption.h"
#include "controls/krcomctrls.h"
#include "controls/krgrid.h"
#include "controls/krgridedit.h"
#include "controls/krmemo.h"
#include "diagram/model.h"
#include "editorrules/storagehost.h"
#include "editorrules/storagelogic.h"
#include "editors/fbuf.h"
#include "editors/finmemory.h"
#include "editors/fselfield.h"
#include "editors/ftbs.h"
#include "editors/rinmemory.h"
#include "editors/rstorage.h"
#include "model/attribute.h"
#include "model/bufferpool.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/tablespace.h"
#include "platform/abort.h"
#include "support/cjkcheck.h"
#include "support/msgboxrecorder.h"

using namespace Qt::StringLiterals;

namespace {

// A window that hosts the frames as the entity editor does.
class HostWindow : public QWidget, public TkrStorageHost
{
public:
    // The rows the frames ask for through StorageAttrRows. Tests fill them by hand and may change
    // them later to act out an edit in the entity editor.
    QList<TkrStorageAttrRow> rows;
    QString schema;
    QString physicalName = u"ORDERS"_s;
    // Counts the notifications from the frames. How many one step sends is left open, so tests set
    // it to 0 just before the step and then check for more than 0, or for 0 where nothing may
    // happen.
    int changes = 0;

    // Returns a copy of the list as it is now, so a row renamed between two calls shows up in the
    // next call.
    QList<TkrStorageAttrRow> StorageAttrRows() const override { return rows; }
    QString StorageSchemaText() const override { return schema; }
    QString StoragePhysicalNameText() const override { return physicalName; }
    void SetStorageChanged() override { ++changes; }
};

// Looks up a descendant at any depth by its object name. A void ASSERT cannot stand in a function
// that returns a value, so a missing widget is reported by name, null is returned, and the
// caller's dereference then crashes.
template <class T> T *Child(QObject *parent, const char *name)
{
    T *w = parent->findChild<T *>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Gives the entity one more column with a fresh id from the model. The logical name and the column
// name are separate: the tests use Japanese for the first and ASCII for the second.
TkrAttribute *AddAttr(TkrEntityInstance *e, TkrModelInstance &m, const QString &name, const QString &col)
{
    auto *a = new TkrAttribute(e, m.MaxID());
    a->SetName(name);
    a->SetColumnName(col);
    a->SetDataType(u"NUMBER"_s);
    return a;
}

// Runs f on the next modal dialog once it shows.
void OnModal(std::function<void(QWidget *)> f)
{
    // The timer fires once an event loop runs, which is normally the loop of the modal dialog
    // itself. So OnModal has to be called before the click or call that opens the dialog, because
    // that call does not return until the dialog closes.
    QTimer::singleShot(0, [f = std::move(f)] {
        QWidget *w = QApplication::activeModalWidget();
        // Waits in steps of 20 ms, at most 50 times, so a dialog that is slow to appear gets about
        // one second.
        for (int i = 0; !w && i < 50; ++i) {
            QTest::qWait(20);
            w = QApplication::activeModalWidget();
        }
        // Leaves the lambda but not the test: without a dialog the steps in f are skipped and the
        // failure is recorded, while the test body runs on.
        ASSERT_NE(w, nullptr);
        f(w);
    });
}

// Types text into a grid cell through the keyboard, then confirms it.
void TypeCell(TkrStringGrid *g, int col, int row, const QString &text)
{
    g->setFocus();
    // Row 0 is the header, so the first data row is 1. The cell is made current before any key is
    // sent.
    g->FocusCell(col, row);
    // The focus is looked up again for each character, because a key may open the in-place editor
    // and move the focus there; the characters after it must go to that editor and not to the
    // grid.
    for (QChar c : text)
        QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : g, QString(c));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : g, Qt::Key_Return);
}

// Needed before any typing: QApplication::focusWidget is null while no window of the program is
// active, and isVisible is false for a child whose window is not shown.
void ShowActive(QWidget *w)
{
    w->show();
    QApplication::setActiveWindow(w);
    EXPECT_TRUE(QTest::qWaitForWindowActive(w));
}

// The member order matters. Members are destroyed from last to first, so host goes before m and
// takes the frame, its child, with it; the frame never outlives the model it was given in Init.
struct OracleFixture
{
    TkrModelInstance m;
    TkrEntityInstance *e;
    HostWindow host;
    TfraStorage *frame;

    // The version decides which storage kinds the frame offers, so tests pass their own where that
    // matters: 80107, 90000 or 999999 instead of the default 110000.
    explicit OracleFixture(int version = 110000)
    {
        m.DBOption.DBType = dtOracle;
        m.DBOption.DBVersion = version;
        m.DBOption.DQuote = false;
        e = new TkrEntityInstance(&m, m.MaxID());
        e->SetPhysicalName(u"ORDERS"_s);
        AddAttr(e, m, u"受注番号"_s, u"ORDER_NO"_s);
        AddAttr(e, m, u"明細番号"_s, u"LINE_NO"_s);
        AddAttr(e, m, u"地域"_s, u"REGION"_s);
        // The host does not read the entity, so the rows repeat its three columns by hand and have
        // to keep the same column names in the same order.
        host.rows = {{u"ORDER_NO"_s, u"NUMBER"_s, u"10"_s, true}, {u"LINE_NO"_s, u"NUMBER"_s, u"5"_s, true},
                     {u"REGION"_s, u"VARCHAR2"_s, u"20"_s, false}};
        auto *layout = new QVBoxLayout(&host);
        // The host is passed twice: as the parent widget, which then owns the frame, and as the
        // TkrStorageHost the frame reports to.
        frame = new TfraStorage(&host, &host);
        layout->addWidget(frame);
        host.resize(900, 520);
    }
    TkrStringGrid *grid() { return Child<TkrStringGrid>(frame, "grdPartition"); }
    TkrStringGrid *subGrid() { return Child<TkrStringGrid>(frame, "grdSubPartition"); }
    QComboBox *kind() { return Child<QComboBox>(frame, "cmbStorageType"); }
    // Goes by the displayed name, as the position of a kind in the box varies with version and
    // object type. For a kind that is not offered findText gives -1, and setting that clears the
    // selection.
    void choose(TkrStorageType t) { kind()->setCurrentIndex(kind()->findText(StorageTypeName(t))); }
};

} // namespace

// A user partitions a new table: kind, two partitions, key columns from the
// picker and one partition's In-Memory settings; the storage written back.
TEST(StorageFrameScenario, RangeListPartitionsOfANewTable)
{
    OracleFixture f;
    ShowActive(&f.host);
    // Init comes first, since it tells the frame the object type, model, entity and host; Clear
    // then puts it in the state for a new object.
    f.frame->Init(kObjTypeTable, &f.m, f.e, &f.host);
    f.frame->Clear();
    // Drops whatever Init and Clear reported, so that the check further down counts the choice of
    // the kind alone.
    f.host.changes = 0;
    f.choose(stRangeList);
    EXPECT_TRUE(Child<QWidget>(f.frame, "tabPartition")->isVisible());
    EXPECT_TRUE(Child<QWidget>(f.frame, "pnlSubPartition")->isVisible());
    EXPECT_GT(f.host.changes, 0);

    TkrStringGrid *g = f.grid();
    TypeCell(g, 0, 1, u"P1"_s);
    EXPECT_EQ(g->Cells(0, 1), u"P1"_s);
    EXPECT_EQ(g->Cells(1, 1), u"MAXVALUE"_s); // named first: the bound defaults
    // The header, P1 and a fresh empty row at the end: naming the last row appends another, which
    // is how the user gets room for the next partition.
    EXPECT_EQ(g->RowCount(), 3);
    // Empties the default bound first, so that the typed 100 is the whole text of the cell and is
    // not mixed with MAXVALUE.
    g->SetCells(1, 1, QString());
    TypeCell(g, 1, 1, u"100"_s);
    TypeCell(g, 0, 2, u"P2"_s);
    EXPECT_EQ(g->Cells(1, 2), u"MAXVALUE"_s);
    // Header, P1, P2 and the new trailing row.
    EXPECT_EQ(g->RowCount(), 4);

    // The key columns from the picker: two rows chosen, OK.
    OnModal([](QWidget *dlg) {
        auto *list = Child<TkrListView>(dlg, "lstAttr");
        // One item for each of the fixture's three attributes; the ASSERT guards the item accesses
        // below.
        ASSERT_EQ(list->topLevelItemCount(), 3);
        // Both items have to stay selected together. In a list with single selection the second
        // call would drop the first, and the key would hold one column.
        list->topLevelItem(1)->setSelected(true);
        list->topLevelItem(0)->setSelected(true);
        QTest::mouseClick(Child<QPushButton>(dlg, "btnOk"), Qt::LeftButton);
    });
    // Returns after the dialog has closed, so the key text can be checked right away.
    QTest::mouseClick(Child<QToolButton>(f.frame, "btnField"), Qt::LeftButton);
    EXPECT_EQ(Child<QLineEdit>(f.frame, "txtPartItem")->text(), u"ORDER_NO, LINE_NO"_s);
    // キャンセル keeps the key.
    OnModal([](QWidget *dlg) { QTest::mouseClick(Child<QPushButton>(dlg, "btnCancel"), Qt::LeftButton); });
    QTest::mouseClick(Child<QToolButton>(f.frame, "btnField"), Qt::LeftButton);
    EXPECT_EQ(Child<QLineEdit>(f.frame, "txtPartItem")->text(), u"ORDER_NO, LINE_NO"_s);

    // The first partition's In-Memory dialog, accepted.
    f.host.changes = 0;
    // The cell is made current before its button handler is called, so that the dialog is for P1,
    // the partition in row 1.
    g->FocusCell(kPartIMCol, 1);
    OnModal([](QWidget *dlg) {
        Child<QCheckBox>(dlg, "chkTBLUse")->click();
        auto *comp = Child<QComboBox>(dlg, "cmbTBLComp");
        comp->setCurrentIndex(comp->findText(u"FOR QUERY HIGH"_s));
        // A single partition has no column settings, so the column part of the dialog stays
        // hidden.
        EXPECT_FALSE(Child<QWidget>(dlg, "pnlColumn")->isVisible());
        QTest::mouseClick(Child<QPushButton>(dlg, "btnOk"), Qt::LeftButton);
    });
    // Calls the grid's edit-button handler directly in place of a mouse click on the button in the
    // cell, with the grid as the sender.
    g->OnEditButtonClick(g);
    EXPECT_EQ(g->Cells(kPartIMCol, 1), u"使用"_s);
    EXPECT_GT(f.host.changes, 0); // accepting the dialog is an edit

    // A sub-partition of P2.
    TypeCell(f.subGrid(), 0, 1, u"P2"_s);
    // In the sub-partition grid column 0 names the partition a row belongs to and column 1 the
    // sub-partition itself.
    TypeCell(f.subGrid(), 1, 1, u"SP_EAST"_s);

    TkrStorage &s = f.e->Storage();
    // Collects the whole frame into the entity's storage. The trailing empty row is not a
    // partition: the grid has four rows at this point, yet two partitions come out.
    f.frame->SetValues(s);
    EXPECT_EQ(s.StorageType(), stRangeList);
    EXPECT_EQ(s.PartitionKey(), u"ORDER_NO, LINE_NO"_s);
    ASSERT_EQ(s.Partitions().Count(), 2);
    EXPECT_EQ(s.Partitions()[0]->HighValue, u"100"_s);
    EXPECT_TRUE(s.Partitions()[0]->InMemoryInf.bUsed);
    EXPECT_EQ(s.Partitions()[0]->InMemoryInf.wDetail.Comp, u"FOR QUERY HIGH"_s);
    EXPECT_EQ(s.Partitions()[1]->PartitionName, u"P2"_s);
    EXPECT_EQ(s.Partitions()[1]->HighValue, u"MAXVALUE"_s);
    // The dialog was opened for P1, so P2 must not have picked up its In-Memory settings.
    EXPECT_FALSE(s.Partitions()[1]->InMemoryInf.bUsed);
    ASSERT_EQ(s.SubPartitions().Count(), 1);
    EXPECT_EQ(s.SubPartitions()[0]->SubPartitionName, u"SP_EAST"_s);
}

TEST(StorageFrame, KindListsAndDisabledIndexOfATemporaryTable)
{
    OracleFixture f(80107);
    f.frame->Init(kObjTypeTable, &f.m, f.e, &f.host);
    QStringList items;
    for (int i = 0; i < f.kind()->count(); ++i)
        items << f.kind()->itemText(i);
    // The expected list comes from the rule function and not from literals. This checks that the
    // box shows what the rule offers, in the same order; it does not check the rule itself.
    EXPECT_EQ(items, StorageKindOffer(dtOracle, 80107, kObjTypeTable, stDefault));

    // A new index of a temporary table: 一時表, the table's ON COMMIT, disabled.
    OracleFixture t(999999);
    // The table is made temporary before Init, as the new index takes both its kind and its ON
    // COMMIT setting from the table's storage.
    t.e->Storage().SetStorageType(stTemporary);
    t.e->Storage().SetOnCommit(ocSession);
    t.frame->Init(kObjTypeIndex, &t.m, t.e, &t.host);
    t.frame->Clear();
    EXPECT_EQ(t.kind()->currentText(), StorageTypeName(stTemporary));
    EXPECT_FALSE(t.frame->isEnabled());
    EXPECT_TRUE(Child<QRadioButton>(t.frame, "rdoSession")->isChecked());
    // A storage without an owner serves as scratch space, so the values written can be looked at
    // apart from those of the table.
    TkrStorage s(nullptr);
    // A disabled frame still writes its values. Otherwise the index would lose the temporary kind
    // it took over from the table.
    t.frame->SetValues(s);
    EXPECT_EQ(s.StorageType(), stTemporary);
    EXPECT_EQ(s.OnCommit(), ocSession);
}

TEST(StorageFrame, LocalIndexTakesTheTablesPartitions)
{
    OracleFixture f;
    TkrStorage &t = f.e->Storage();
    // The table has to be partitioned before Init runs for the index, because the frame reads the
    // table's storage for the local kind.
    t.SetStorageType(stRange);
    t.SetPartitionKey(u"ORDER_NO"_s);
    for (const QString &n : {u"P1"_s, u"P2"_s, u"P3"_s}) {
        TkrPartition *p = t.Partitions().Add();
        p->PartitionName = n;
        p->HighValue = u"1"_s;
        p->TableSpace = u"USERS"_s;
    }
    f.frame->Init(kObjTypeIndex, &f.m, f.e, &f.host);
    // The local kind is expected as the last entry of the list for an index of this partitioned
    // table.
    EXPECT_EQ(f.kind()->itemText(f.kind()->count() - 1), StorageTypeName(stLocal));
    auto *idx = new TkrIndex(f.e, f.m.MaxID());
    // The index's own storage gets nothing but the kind. All that the grid shows below must
    // therefore come from the table.
    idx->Storage().SetStorageType(stLocal);
    f.frame->GetValues(idx->Storage());
    // Header, the three partitions of the table and the trailing row make five.
    EXPECT_EQ(f.grid()->RowCount(), 5);
    EXPECT_EQ(f.grid()->Cells(0, 3), u"P3"_s);
    EXPECT_EQ(f.grid()->Cells(7, 3), u"USERS"_s);
    EXPECT_EQ(Child<QLineEdit>(f.frame, "txtPartItem")->text(), u"ORDER_NO"_s);
    // The key belongs to the table, so it is shown but cannot be changed here; for the same reason
    // no partition may be inserted.
    EXPECT_FALSE(Child<QLineEdit>(f.frame, "txtPartItem")->isEnabled());
    EXPECT_FALSE(Child<QToolButton>(f.frame, "btnPartIns")->isEnabled());
}

// A stored kind the version does not offer is shown and written back as it was.
TEST(StorageFrame, StoredKindOutsideTheOfferSurvives)
{
    OracleFixture f(90000);
    TkrStorage &s = f.e->Storage();
    s.SetStorageType(stListHash);
    s.SetPartitionKey(u"REGION"_s);
    s.Partitions().Add()->PartitionName = u"P1"_s;
    // A sub-partition refers to its partition by name, so the same P1 is written in both lists.
    s.SubPartitions().Add()->PartitionName = u"P1"_s;
    f.frame->Init(kObjTypeTable, &f.m, f.e, &f.host);
    f.frame->GetValues(s);
    // A box that holds just the offered kinds could not show this one. GetValues has to make room
    // for it, or SetValues would write some other kind over the stored one.
    EXPECT_EQ(f.kind()->currentText(), StorageTypeName(stListHash));
    // Writes into the object the values were read from, so a partition or sub-partition dropped on
    // the way would be missing in the counts below.
    f.frame->SetValues(s);
    EXPECT_EQ(s.StorageType(), stListHash);
    EXPECT_EQ(s.Partitions().Count(), 1);
    EXPECT_EQ(s.SubPartitions().Count(), 1);
}

// Clear empties the sub-partition key and rows as well.
TEST(StorageFrame, ClearEmptiesBothGrids)
{
    OracleFixture f;
    f.frame->Init(kObjTypeTable, &f.m, f.e, &f.host);
    TkrStorage s(nullptr);
    s.SetStorageType(stRangeHash);
    s.SetSubPartitionKey(u"REGION"_s);
    s.Partitions().Add()->PartitionName = u"P1"_s;
    TkrSubPartition *sp = s.SubPartitions().Add();
    sp->PartitionName = u"P1"_s;
    sp->SubPartitionName = u"S1"_s;
    f.frame->GetValues(s);
    EXPECT_EQ(f.subGrid()->Cells(1, 1), u"S1"_s);
    f.frame->Clear();
    EXPECT_TRUE(Child<QLineEdit>(f.frame, "txtSubPartItem")->text().isEmpty());
    EXPECT_TRUE(f.subGrid()->Cells(1, 1).isEmpty());
    TkrStorage back(nullptr);
    // The composite kind is chosen again after Clear, so that SetValues has a reason to look at
    // the sub-partition rows. With another kind, leftovers in the grid could go unnoticed.
    f.choose(stRangeHash);
    f.frame->SetValues(back);
    EXPECT_EQ(back.SubPartitions().Count(), 0);
    EXPECT_TRUE(back.SubPartitionKey().isEmpty());
}

TEST(StorageFrame, MaximumExtentsKeepsUnlimitedAndFiltersTyping)
{
    OracleFixture f;
    ShowActive(&f.host);
    f.frame->Init(kObjTypeTable, &f.m, f.e, &f.host);
    f.frame->Clear();
    auto *max = Child<QComboBox>(f.frame, "txtMax");
    // The box takes typed numbers as well as this word, so the digit filter must leave the word
    // alone when it is picked from the list.
    max->setCurrentIndex(max->findText(u"UNLIMITED"_s));
    EXPECT_EQ(max->currentText(), u"UNLIMITED"_s);
    TkrStorage s(nullptr);
    f.frame->SetValues(s);
    EXPECT_EQ(s.MaxExtent(), u"UNLIMITED"_s);
    max->lineEdit()->clear();
    max->setFocus();
    // The letter is dropped, and a second point replaces the first: the text goes 12, then 12. and
    // 12.3, and the next point makes it 123. before the 4 is added.
    QTest::keyClicks(max->lineEdit(), u"12a.3.4"_s);
    EXPECT_EQ(max->currentText(), u"123.4"_s);
}

TEST(StorageFrame, OtherTargetsMapTheirFields)
{
    // A new fixture for each target, because the frame is set up for one database in Init. The
    // fixture starts as Oracle, so the type is changed before that call.
    for (TkrDatabaseType db : {dtHiRDB, dtDB2, dtSQLServer, dtSymfoware}) {
        OracleFixture f;
        f.m.DBOption.DBType = db;
        auto *ts = new TkrTableSpace(&f.m, f.m.MaxID());
        // The tablespace must be in the model before Init, so that the DB2 box has it to offer.
        ts->SetName(u"SPACE1"_s);
        f.frame->Init(kObjTypeTable, &f.m, f.e, &f.host);
        TkrStorage s(nullptr);
        // Fields of all four targets are filled whatever the current one is. After the round trip
        // each field must be set for its own target and empty for the others.
        s.SetHiRReUse(u"N"_s);
        s.SetHiRLock(u"1"_s);
        s.SetHiRFix(u"F"_s);
        s.SetDB2TableSpace(u"SPACE1"_s);
        s.SetFileGroup(u"FG"_s);
        s.SetDBSP(u"DBSP"_s);
        f.frame->GetValues(s);
        if (db == dtHiRDB) {
            // With the reuse flag stored as N the segment limit is locked. The click turns the
            // flag to Y and unlocks it, and that Y is what SetValues returns further down.
            EXPECT_FALSE(Child<QLineEdit>(f.frame, "txtHiRSegMax")->isEnabled());
            Child<QCheckBox>(f.frame, "chkHiRReUse")->click();
            EXPECT_TRUE(Child<QLineEdit>(f.frame, "txtHiRSegMax")->isEnabled());
        }
        if (db == dtDB2)
            EXPECT_EQ(Child<QComboBox>(f.frame, "cmbDB2TableSpace")->currentText(), u"SPACE1"_s);
        // A second, empty storage shows what SetValues writes by itself; in s the old values would
        // hide a field that was left out.
        TkrStorage back(nullptr);
        f.frame->SetValues(back);
        if (db == dtHiRDB) {
            EXPECT_EQ(back.HiRReUse(), u"Y"_s);
            EXPECT_EQ(back.HiRLock(), u"1"_s);
            EXPECT_EQ(back.HiRFix(), u"F"_s);
        }
        EXPECT_EQ(back.DB2TableSpace(), db == dtDB2 ? u"SPACE1"_s : QString());
        EXPECT_EQ(back.FileGroup(), db == dtSQLServer ? u"FG"_s : QString());
        EXPECT_EQ(back.DBSP(), db == dtSymfoware ? u"DBSP"_s : QString());
    }
}

// --- In-Memory frame ---

namespace {

// The frame on a table of two columns A and B, both levels of the store on;
// each column in the store with FOR DML unless changed before Show.
struct IMTableFrame
{
    HostWindow host;
    // Created with host as its parent, so the window deletes it.
    TfraInMemory *frame;
    TkrInMemoryTbl tbl;
    TkrInMemoryCol a, b;
    IMTableFrame()
    {
        host.rows = {{u"A"_s, u"NUMBER"_s, u"10"_s, true}, {u"B"_s, u"DATE"_s, u""_s, false}};
        frame = new TfraInMemory(&host, &host);
        (new QVBoxLayout(&host))->addWidget(frame);
        tbl.SetUsedTbl(true);
        tbl.SetUsedCol(true);
        for (TkrInMemoryCol *c : {&a, &b}) {
            c->SetUsed(true);
            c->SetComp(u"FOR DML"_s);
        }
    }
    // Loads the frame in the order it needs: the column rows first, then the table's settings,
    // then each column by name, and last ShowData to bring them to the screen. The change count is
    // cleared at the end, so tests count user steps alone.
    void Show()
    {
        frame->InitCol();
        frame->GetValuesTbl(&tbl);
        frame->GetValuesCol(&a, u"A"_s);
        frame->GetValuesCol(&b, u"B"_s);
        // An empty partition record, as ShowData wants one even when the settings are those of a
        // whole table.
        GTIMPTInf none;
        frame->ShowData(TIMObjectType::TABLE, QString(), u"T"_s, QString(), QString(), none, false);
        host.changes = 0;
    }
};

} // namespace

TEST(InMemoryFrame, TableOptionsShownIgnoringCaseAndColumnsWrittenBack)
{
    IMTableFrame f;
    // Stored in lower case, while the box lists BASIC. A match that heeded case would find no
    // entry, and the stored choice would be lost on saving.
    f.tbl.SetComp(u"basic"_s);
    f.tbl.SetPriority(u"high"_s);
    f.b.SetUsed(false);
    f.b.SetComp(u"NO INMEMORY"_s);
    f.Show();
    HostWindow &host = f.host;
    TfraInMemory *frame = f.frame;
    EXPECT_EQ(Child<QComboBox>(frame, "cmbTBLPriority")->currentText(), u"HIGH"_s);
    EXPECT_EQ(Child<QComboBox>(frame, "cmbTBLComp")->currentText(), u"BASIC"_s);
    EXPECT_TRUE(Child<QCheckBox>(frame, "chkCOLUse")->isChecked());
    auto *grid = Child<TkrStringGrid>(frame, "grdColumn");
    // Column 0 of the grid holds the use mark, 1 or empty, and column 2 the compression. Row 1 is
    // A and row 2 is B.
    EXPECT_EQ(grid->Cells(2, 1), u"FOR DML"_s);
    EXPECT_TRUE(grid->Cells(0, 2).isEmpty());

    // 全選択 with the table at BASIC gives the unused row FOR QUERY LOW.
    Child<QPushButton>(frame, "btnAllSelect")->click();
    EXPECT_EQ(grid->Cells(0, 2), u"1"_s);
    EXPECT_EQ(grid->Cells(2, 2), u"FOR QUERY LOW"_s);
    EXPECT_GT(host.changes, 0);
    TkrInMemoryCol outB;
    // The column is found by its name and not by its row, so the caller has to pass the name the
    // grid shows.
    frame->SetValuesCol(outB, u"B"_s);
    EXPECT_TRUE(outB.Used());
    EXPECT_EQ(outB.Comp(), u"FOR QUERY LOW"_s);
    Child<QPushButton>(frame, "btnAllRelease")->click();
    // The same object is filled again, so the values from the select step must be overwritten and
    // not just left in place.
    frame->SetValuesCol(outB, u"B"_s);
    EXPECT_FALSE(outB.Used());
    EXPECT_EQ(outB.Comp(), u"NO INMEMORY"_s);

    // Unchecking the table level unchecks the column level; all texts 未指定.
    Child<QCheckBox>(frame, "chkTBLUse")->click();
    // The column level cannot stay on without the table level, so a single click clears both
    // boxes.
    EXPECT_FALSE(Child<QCheckBox>(frame, "chkCOLUse")->isChecked());
    TkrInMemoryTbl out;
    frame->SetValuesTbl(out);
    EXPECT_FALSE(out.UsedTbl());
    EXPECT_EQ(out.Priority(), u"未指定"_s);
}

// The column grid's 使用 cells are check boxes: no text editor opens on them,
// a click toggles the row in and out of the store; only a named row's
// compression is edited as text.
TEST(InMemoryFrame, UseCellsToggleByClickAndOnlyTheCompressionIsEdited)
{
    IMTableFrame f;
    f.Show();
    HostWindow &host = f.host;
    host.show();
    // A mouse click needs real cell positions, and the grid has those once the window is laid out
    // and exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    auto *grid = Child<TkrStringGrid>(f.frame, "grdColumn");
    // The in-place text editor, when one is shown.
    auto editorShown = [grid] {
        QWidget *e = grid->InplaceEditor();
        return e && e->isVisible();
    };
    auto click = [grid](int col, int row) {
        // The grid counts the header as row 0 but the Qt model does not, hence row - 1: cell (0,
        // 2) is model row 1. Columns are the same in both.
        const QRect r = grid->visualRect(grid->model()->index(row - 1, col));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    };
    EXPECT_FALSE(editorShown()) << "no text editor over the current 使用 cell";
    click(0, 2);
    EXPECT_FALSE(editorShown());
    EXPECT_TRUE(grid->Cells(0, 2).isEmpty()) << "the click took B out of the store";
    EXPECT_EQ(grid->Cells(2, 2), u"NO INMEMORY"_s);
    EXPECT_GT(host.changes, 0);
    click(0, 2);
    EXPECT_EQ(grid->Cells(0, 2), u"1"_s);
    // Back in the store, B gets FOR QUERY LOW and not the FOR DML it had at the start: taking a
    // row out overwrites its compression with NO INMEMORY, and the earlier value is not
    // remembered.
    EXPECT_EQ(grid->Cells(2, 2), u"FOR QUERY LOW"_s);
    click(2, 1);
    // The editing option belongs to the whole grid, so the frame has to switch it as the current
    // cell changes: on for a compression cell, off for the name and use columns.
    EXPECT_TRUE(grid->Options() & goEditing) << "a named row's compression is edited";
    click(1, 1);
    EXPECT_FALSE(grid->Options() & goEditing);
    EXPECT_FALSE(editorShown());
}

TEST(InMemoryFrame, CheckReportsARenamedColumn)
{
    HostWindow host;
    host.rows = {{u"A"_s}, {u"B"_s}};
    auto *frame = new TfraInMemory(&host, &host);
    TkrInMemoryTbl tbl;
    tbl.SetUsedTbl(true);
    tbl.SetUsedCol(true);
    frame->GetValuesTbl(&tbl);
    GTIMPTInf none;
    frame->ShowData(TIMObjectType::TABLE, QString(), u"T"_s, QString(), QString(), none, false);
    // Passes while the names in the grid still agree with the host's rows.
    EXPECT_TRUE(frame->Check());
    // The grid keeps the name B it was filled with. Check has to ask the host again on each call,
    // as a list remembered from ShowData would still contain B.
    host.rows[1].ColumnName = u"B2"_s; // renamed in the editor afterwards
    // Created before the failing call, so that the message box is recorded and does not wait for a
    // user.
    krtest::MsgBoxScript answers;
    // Reported in two ways: the message for the user, and the exception that stops the save in
    // progress.
    EXPECT_THROW(frame->Check(), EAbort);
    EXPECT_EQ(answers.seen, QStringList{u"未定義の項目名が使用されています。"_s});
}

TEST(InMemoryDialog, UnusedPartitionReturnsUnspecified)
{
    QWidget owner;
    GTIMPTInf inf;
    // A leftover compression in a partition that is not in the store. The dialog must show 未指定 in
    // its place, and OK must replace it in the record.
    inf.sComp = u"X"_s;
    OnModal([](QWidget *dlg) {
        EXPECT_FALSE(Child<QCheckBox>(dlg, "chkTBLUse")->isChecked());
        EXPECT_EQ(Child<QComboBox>(dlg, "cmbTBLComp")->currentText(), u"未指定"_s);
        QTest::mouseClick(Child<QPushButton>(dlg, "btnOk"), Qt::LeftButton);
    });
    // True means the dialog was accepted; the result is written into inf, which is passed by
    // reference.
    EXPECT_TRUE(TfrmInmemory::ShowWindow(&owner, kObjTypeTable, QString(), u"T"_s, u"P1"_s, QString(), true, inf));
    EXPECT_FALSE(inf.bUsed);
    for (const QString &s : {inf.sComp, inf.sPri, inf.sDis, inf.sDup})
        EXPECT_EQ(s, u"未指定"_s);
    // The dialog is gone with its call.
    EXPECT_TRUE(owner.findChildren<TfrmInmemory *>().isEmpty());
}

// --- Tablespace and buffer-pool editors ---

namespace {

// Builds an empty model for one database with a version number above the real ones used in these
// tests, so version limits do not hide any part of the editors. The caller owns the model and must
// keep it alive longer than the dialogs, which get a plain pointer.
std::unique_ptr<TkrModel> NewModel(TkrDatabaseType db)
{
    auto m = std::make_unique<TkrModel>();
    m->Instance()->DBOption.DBType = db;
    m->Instance()->DBOption.DBVersion = 999999;
    return m;
}

void TypeName(QLineEdit *e, const QString &text)
{
    e->setFocus();
    // The first key replaces the selected text, so a default or an earlier value does not stay in
    // front of the typed one.
    e->selectAll();
    QTest::keyClicks(e, text);
}

} // namespace

TEST(TableSpaceEditorScenario, NewOracleTablespaceWithAFile)
{
    auto model = NewModel(dtOracle);
    // Null in the last place asks for a new tablespace; a pointer there opens an existing one.
    TfrmTBS dlg(nullptr, model.get(), nullptr);
    dlg.Prepare();
    ShowActive(&dlg);
    TypeName(Child<QLineEdit>(&dlg, "txtName"), u"DATA01"_s);
    auto *grid = Child<TkrStringGrid>(&dlg, "grdFile");
    TypeCell(grid, 0, 1, u"/u01/data01.dbf"_s);
    TypeCell(grid, 1, 1, u"100"_s);
    EXPECT_TRUE(dlg.Changed());

    // To the DDL page: Yes to the question stores, and the page shows it.
    krtest::MsgBoxScript answers;
    // The answer must be in place before the page is switched, since the question comes up inside
    // that call.
    answers.answers = {IDYES};
    Child<QTabWidget>(&dlg, "pagObject")->setCurrentIndex(1);
    EXPECT_EQ(answers.seen, QStringList{u"情報が変更されています。保存しますか？"_s});
    TkrTableSpace *t = dlg.Instance();
    // The object is there because Yes stored the form. Without this ASSERT a failed save would
    // crash in the next lines.
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Name(), u"DATA01"_s);
    ASSERT_EQ(t->DataFiles().Count(), 1);
    // The grid takes megabytes and the model keeps kilobytes: 100 * 1024 = 102400.
    EXPECT_EQ(t->DataFiles()[0]->Size, u"102400"_s);
    EXPECT_TRUE(model->Modified());
    EXPECT_TRUE(Child<TkrMemo>(&dlg, "txtDDL")->text().contains(u"DATA01"_s));
    // The management boxes were left empty: nothing is chosen for the server.
    EXPECT_EQ(t->ExtManagement(), emgNone);
    EXPECT_EQ(t->SegManagement(), smgNone);
    EXPECT_FALSE(Child<TkrMemo>(&dlg, "txtDDL")->text().contains(u"MANAGEMENT"_s))
        << Child<TkrMemo>(&dlg, "txtDDL")->text().toStdString();
}

TEST(TableSpaceEditor, ManagementLeftOpenStaysOpenAndAChoiceIsWritten)
{
    auto model = NewModel(dtOracle);
    auto *t = new TkrTableSpace(model->Instance(), model->Instance()->MaxID());
    t->SetName(u"OPEN"_s);
    t->DataFiles().Add()->FileName = u"/u01/open.dbf"_s;
    t->DataFiles()[0]->Size = u"1024"_s;
    t->SetExtManagement(emgNone);
    t->SetSegManagement(smgNone);
    {
        TfrmTBS dlg(nullptr, model.get(), t);
        dlg.Prepare();
        EXPECT_EQ(Child<QComboBox>(&dlg, "cmbExtManagement")->currentIndex(), -1);
        EXPECT_EQ(Child<QComboBox>(&dlg, "cmbSegManagement")->currentIndex(), -1);
        // The enum value is used as the position in the box, so the entries must stay in the order
        // of the enum.
        Child<QComboBox>(&dlg, "cmbExtManagement")->setCurrentIndex(int(emgLocal));
        Child<QAction>(&dlg, "actOk")->trigger();
    }
    EXPECT_EQ(t->ExtManagement(), emgLocal);
    // Choosing the extent management must not fill in the segment management, which was left open.
    EXPECT_EQ(t->SegManagement(), smgNone);
    QStringList ddl;
    t->GetSQLCreate(ddl);
    EXPECT_TRUE(ddl.contains(u"EXTENT MANAGEMENT LOCAL AUTOALLOCATE"_s)) << ddl.join(u'\n').toStdString();
    EXPECT_FALSE(ddl.join(u'\n').contains(u"SEGMENT SPACE MANAGEMENT"_s));

    // A tablespace of an older file holds the dictionary and AUTO choices: shown and kept.
    t->SetExtManagement(emgDictionary);
    t->SetSegManagement(smgAuto);
    TfrmTBS dlg(nullptr, model.get(), t);
    dlg.Prepare();
    EXPECT_EQ(Child<QComboBox>(&dlg, "cmbExtManagement")->currentText(), u"ディクショナリ管理"_s);
    EXPECT_EQ(Child<QComboBox>(&dlg, "cmbSegManagement")->currentText(), u"AUTO"_s);
    // Any edit will do here; it gives OK something to store, so the two boxes really are written
    // back and not just left alone.
    Child<QCheckBox>(&dlg, "chkReadOnly")->click();
    Child<QAction>(&dlg, "actOk")->trigger();
    EXPECT_EQ(t->ExtManagement(), emgDictionary);
    EXPECT_EQ(t->SegManagement(), smgAuto);
}

TEST(TableSpaceEditor, OracleNeedsAFileAndSizesStayExact)
{
    auto model = NewModel(dtOracle);
    auto *t = new TkrTableSpace(model->Instance(), model->Instance()->MaxID());
    t->SetName(u"HIST"_s);
    TkrDataFile *file = t->DataFiles().Add();
    file->FileName = u"/u01/hist.dbf"_s;
    file->Size = u"1000"_s; // no whole megabyte
    file->Max = u"UNLIMITED"_s;
    t->SetInitExtent(u"2048"_s);
    t->SetMaxExtent(u"UNLIMITED"_s);
    TfrmTBS dlg(nullptr, model.get(), t);
    dlg.Prepare();
    auto *grid = Child<TkrStringGrid>(&dlg, "grdFile");
    // 1000 / 1024 = 0.9765625 exactly. Rounded to 0.98, it would come back as about 1003 and
    // change a file size nobody touched.
    EXPECT_EQ(grid->Cells(1, 1), u"0.9765625"_s);
    // The initial extent is kept in a smaller unit than the file size: 2048 is shown as 2 with KB
    // beside it.
    EXPECT_EQ(Child<QLineEdit>(&dlg, "txtInit")->text(), u"2"_s);
    EXPECT_EQ(Child<QComboBox>(&dlg, "cmbInit")->currentText(), u"KB"_s);
    Child<QCheckBox>(&dlg, "chkReadOnly")->click();
    Child<QAction>(&dlg, "actOk")->trigger();
    // 0.9765625 * 1024 gives 1000 again, so saving some other change leaves the size as it was.
    EXPECT_EQ(t->DataFiles()[0]->Size, u"1000"_s);
    EXPECT_EQ(t->DataFiles()[0]->Max, u"UNLIMITED"_s);
    EXPECT_EQ(t->InitExtent(), u"2048"_s);
    EXPECT_EQ(t->MaxExtent(), u"UNLIMITED"_s);
    EXPECT_TRUE(t->ReadOnly());

    // A new tablespace without a file, and one named like HIST.
    TfrmTBS dlg2(nullptr, model.get(), nullptr);
    dlg2.Prepare();
    Child<QLineEdit>(&dlg2, "txtName")->setText(u"DATA"_s);
    krtest::MsgBoxScript answers;
    // Refused for the missing data file; the name DATA is still free.
    Child<QAction>(&dlg2, "actOk")->trigger();
    // Differs from HIST in case alone and must count as the same name. There is still no data
    // file, so the second message also shows that the name is tested before the files.
    Child<QLineEdit>(&dlg2, "txtName")->setText(u"hist"_s);
    Child<QAction>(&dlg2, "actOk")->trigger();
    EXPECT_EQ(answers.seen, (QStringList{u"データファイルを１つ以上指定して下さい。"_s,
                                         u"同じ名前が既に存在しています。"_s}));
    // Neither refused attempt may leave a half-made tablespace in the model.
    EXPECT_EQ(model->Instance()->TableSpaces().Count(), 1);
}

TEST(TableSpaceEditorScenario, DB2BufferPoolMadeFromTheTablespaceEditor)
{
    auto model = NewModel(dtDB2);
    TfrmTBS dlg(nullptr, model.get(), nullptr);
    dlg.Prepare();
    ShowActive(&dlg);
    TypeName(Child<QLineEdit>(&dlg, "txtName"), u"TS_DB2"_s);
    // Prepared ahead of the click on the buffer-pool button, which opens the second dialog on top
    // of this one and waits for it.
    OnModal([](QWidget *w) {
        EXPECT_EQ(Child<QComboBox>(w, "cmbPageSize")->currentText(), u"4"_s);
        TypeName(Child<QLineEdit>(w, "txtName"), u"BP8K"_s);
        auto *size = Child<QComboBox>(w, "cmbPageSize");
        size->setCurrentIndex(size->findText(u"8"_s));
        EXPECT_EQ(Child<QLabel>(w, "Label2")->text(), u"8KBページでのサイズ"_s);
        // The pages are chosen to agree: 800 unblocked and 200 blocked make the 1000 in all.
        TypeName(Child<QLineEdit>(w, "txtSize"), u"1000"_s);
        TypeName(Child<QLineEdit>(w, "txtUnBlockPages"), u"800"_s);
        TypeName(Child<QLineEdit>(w, "txtBlockPages"), u"200"_s);
        Child<QAction>(w, "actOk")->trigger();
    });
    QTest::mouseClick(Child<QPushButton>(&dlg, "btnDB2BufferPool"), Qt::LeftButton);
    ASSERT_EQ(model->Instance()->DB2BufferPools().Count(), 1);
    TkrDB2BufferPool *bp = model->Instance()->DB2BufferPools()[0];
    EXPECT_EQ(bp->PageSize(), 8);
    EXPECT_EQ(bp->BlockPages(), 200);
    auto *pool = Child<QComboBox>(&dlg, "cmbDB2BufferPool");
    // The tablespace editor was open before the pool existed, so it has to refill its list when
    // the second dialog closes.
    EXPECT_EQ(pool->count(), 1);
    pool->setCurrentIndex(0);
    Child<QAction>(&dlg, "actOk")->trigger();
    ASSERT_EQ(model->Instance()->TableSpaces().Count(), 1);
    // The tablespace refers to its pool by name.
    EXPECT_EQ(model->Instance()->TableSpaces()[0]->DB2BufferPool(), u"BP8K"_s);
}

TEST(BufferPoolEditor, OtherPageSizeKeptAndDuplicateRefused)
{
    auto model = NewModel(dtDB2);
    auto *bp = new TkrDB2BufferPool(model->Instance(), model->Instance()->MaxID());
    bp->SetName(u"BPX"_s);
    // Not a size the user would pick for a new pool, so the box has to take it in just for this
    // one. Otherwise opening and saving the pool would change its page size.
    bp->SetPageSize(2);
    bp->SetSize(10);
    bp->SetUnBlockPages(10);
    // Opened as the list opens it: the stored page size 2 is shown and kept.
    OnModal([](QWidget *w) {
        EXPECT_EQ(Child<QComboBox>(w, "cmbPageSize")->currentText(), u"2"_s);
        Child<QLineEdit>(w, "txtSize")->setText(u"20"_s);
        Child<QLineEdit>(w, "txtUnBlockPages")->setText(u"20"_s);
        Child<QAction>(w, "actOk")->trigger();
    });
    TfrmBufferPool::ShowWindow(nullptr, model.get(), bp);
    EXPECT_EQ(bp->PageSize(), 2);
    EXPECT_EQ(bp->Size(), 20);

    krtest::MsgBoxScript answers;
    OnModal([](QWidget *w) {
        // Same letters as BPX in another case. The zero sizes below are filled in so that the
        // refusal is about the name.
        Child<QLineEdit>(w, "txtName")->setText(u"bpx"_s);
        for (const char *n : {"txtSize", "txtUnBlockPages", "txtBlockPages"})
            Child<QLineEdit>(w, n)->setText(u"0"_s);
        Child<QAction>(w, "actOk")->trigger();
        // A refused OK keeps the dialog open, so the user can correct the name without losing the
        // rest.
        EXPECT_TRUE(w->isVisible());
        // Clears the change mark so that leaving the dialog does not ask about saving; that
        // question would be a second entry in the recorded messages.
        static_cast<TfrmBufferPool *>(w)->SetChanged(false);
        Child<QAction>(w, "actExit")->trigger();
    });
    TfrmBufferPool::ShowWindow(nullptr, model.get(), nullptr);
    EXPECT_EQ(answers.seen, QStringList{u"同じ名前が既に存在しています。"_s});
    EXPECT_EQ(model->Instance()->DB2BufferPools().Count(), 1);
}

// --- Renderings ---

namespace {

// Saves a picture of the widget and then tests each named caption twice: by the font used for its
// text and by what was really drawn in its area. With no labels the picture is just saved.
void RenderAndCheck(QWidget *w, const QString &file, const QList<const char *> &labels)
{
    w->show();
    // Lets the pending layout and paint events run before the picture is taken.
    QTest::qWait(10);
    const QImage img = w->grab().toImage();
    ASSERT_TRUE(img.save(QCoreApplication::applicationDirPath() + u"/"_s + file));
    for (const char *name : labels) {
        QWidget *c = w->findChild<QWidget *>(QLatin1String(name));
        ASSERT_NE(c, nullptr) << name;
        QString text;
        // Captions are read from buttons, which include check boxes, and from labels. Any other
        // kind of widget leaves the text empty.
        if (auto *cb = qobject_cast<QAbstractButton *>(c))
            text = cb->text();
        else if (auto *l = qobject_cast<QLabel *>(c))
            text = l->text();
        EXPECT_TRUE(krtest::drawnInJapaneseFont(text, c->font())) << name;
        // The child may sit several levels down, so its position is converted to that of the
        // grabbed window before looking into the image.
        const QRect area(c->mapTo(w, QPoint(0, 0)), c->size());
        // A caption that was left blank or clipped away would leave almost no inked columns in its
        // area.
        EXPECT_GT(krtest::inkIn(img, area).columns, 5) << name << " " << file.toStdString();
    }
}

} // namespace

TEST(StorageRendering, FramesAndDialogsShowJapaneseCaptions)
{
    // The font has to be registered before the substitutions are installed and before the first
    // widget is built. Without it the checks below would mean nothing, so the test stops here.
    ASSERT_FALSE(krtest::registerNotoSansCjk().isEmpty());
    InstallFontSubstitutions();
    const struct
    {
        TkrDatabaseType db;
        const char *file;
        // Widgets to check on the page; an empty list means that the picture is made but no
        // caption is examined.
        QList<const char *> labels;
    } pages[] = {{dtOracle, "krerano-storage-oracle.png", {"chkLogging", "chkCache"}},
                 {dtSQLServer, "krerano-storage-sqlserver.png", {}},
                 {dtDB2, "krerano-storage-db2.png", {"btnTBS"}},
                 {dtHiRDB, "krerano-storage-hirdb.png", {"chkHiRReUse"}},
                 {dtSymfoware, "krerano-storage-symfoware.png", {}}};
    for (const auto &p : pages) {
        OracleFixture f;
        f.m.DBOption.DBType = p.db;
        f.frame->Init(kObjTypeTable, &f.m, f.e, &f.host);
        f.frame->Clear();
        RenderAndCheck(&f.host, QString::fromLatin1(p.file), p.labels);
    }
    {
        OracleFixture f;
        f.frame->Init(kObjTypeTable, &f.m, f.e, &f.host);
        f.frame->Clear();
        f.choose(stRangeList);
        RenderAndCheck(&f.host, u"krerano-storage-partitions.png"_s, {});
    }
    {
        HostWindow host;
        host.rows = {{u"ORDER_NO"_s, u"NUMBER"_s, u"10"_s, true}};
        auto *frame = new TfraInMemory(&host, &host);
        (new QVBoxLayout(&host))->addWidget(frame);
        host.resize(640, 360);
        GTIMPTInf none;
        frame->ShowData(TIMObjectType::TABLE, QString(), u"T"_s, QString(), QString(), none, false);
        RenderAndCheck(&host, u"krerano-inmemory-frame.png"_s, {"chkTBLUse"});
    }
    {
        TfrmInmemory dlg(nullptr);
        GTIMPTInf none;
        dlg.Frame()->ShowData(TIMObjectType::PARTITION, QString(), u"T"_s, u"P1"_s, QString(), none, true);
        RenderAndCheck(&dlg, u"krerano-inmemory-dialog.png"_s, {"chkTBLUse"});
    }
    {
        OracleFixture f;
        TfrmSelectField dlg(nullptr, f.e);
        RenderAndCheck(&dlg, u"krerano-select-field.png"_s, {"btnCancel"});
    }
    for (TkrDatabaseType db : {dtOracle, dtSQLServer, dtDB2}) {
        auto model = NewModel(db);
        TfrmTBS dlg(nullptr, model.get(), nullptr);
        dlg.Prepare();
        RenderAndCheck(&dlg, u"krerano-tbs-%1.png"_s.arg(int(db)), {"lblName"});
    }
    {
        auto model = NewModel(dtDB2);
        TfrmBufferPool dlg(nullptr, model.get(), nullptr);
        dlg.Prepare();
        RenderAndCheck(&dlg, u"krerano-bufferpool.png"_s, {"lblName", "Label2"});
    }
}

// --- Round trips of the fixture models ---

namespace {

// Splits at the line feed alone. A carriage return would stay at the end of its line, which does
// no harm as both files compared are read this way.
QStringList FileLines(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(f.readAll()).split(u'\n');
}

// The lines only one of the files has (each line counted).
QStringList ChangedLines(const QStringList &a, const QStringList &b)
{
    // Lines of a count up and lines of b count down, so 0 means both have the line equally often.
    // A line found three times in a and twice in b ends at 1 and is listed once. The order of
    // lines plays no part: a line that merely moved is not reported.
    QHash<QString, int> count;
    for (const QString &l : a)
        ++count[l];
    for (const QString &l : b)
        --count[l];
    QStringList out;
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        if (it.value() != 0)
            out << it.key();
    return out;
}

// Loads a copy of a stored model for editing and compares the result with what the program itself
// writes for the same file without edits. The temporary directory holds all files made on the way
// and is removed with the object.
struct FixtureFile
{
    QTemporaryDir dir;
    QString original;
    QString saved;
    std::unique_ptr<TkrModel> model = std::make_unique<TkrModel>();

    explicit FixtureFile(const QString &name)
    {
        // The folder of the fixtures comes from the environment; if it is not set, the copy below
        // fails and is reported.
        original = qEnvironmentVariable("KR_TEST_FIXTURES") + u"/models/"_s + name;
        const QString copy = dir.filePath(name);
        EXPECT_TRUE(QFile::copy(original, copy));
        // The copy takes over the permissions of the source, which may be read-only.
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        model->LoadFromFile(copy);
        saved = dir.filePath(u"saved_"_s + name);
        // What the program writes of the file unedited (it adds the page
        // and style elements the fixture leaves out).
        baseline = dir.filePath(u"baseline_"_s + name);
        // A second model, loaded from the same copy and saved at once, so that the edits made
        // later in model cannot reach the baseline.
        TkrModel plain;
        plain.LoadFromFile(copy);
        plain.SaveToFile(baseline);
    }
    QString baseline;
    TkrModelInstance *root() const { return model->Instance(); }
    TkrEntityInstance *entity(const QString &pname) const
    {
        for (TkrEntityInstance *e : root()->Entities())
            if (e->PhysicalName() == pname)
                return e;
        // A misspelled name or a changed fixture is reported here, since the caller would
        // otherwise just crash on the null it gets.
        ADD_FAILURE() << pname.toStdString();
        return nullptr;
    }
    // Every changed line must match one of the patterns.
    void ExpectOnlyChanged(const QStringList &patterns)
    {
        model->SaveToFile(saved);
        const QStringList changed = ChangedLines(FileLines(baseline), FileLines(saved));
        // No difference at all is also a failure, because it would mean that the edit never
        // reached the file.
        EXPECT_FALSE(changed.isEmpty());
        for (const QString &l : changed) {
            bool expected = false;
            // A plain substring is enough. A changed line turns up in both its old and its new
            // form, so the patterns must cover the two.
            for (const QString &p : patterns)
                expected = expected || l.contains(p);
            EXPECT_TRUE(expected) << l.toStdString();
        }
    }
};

// A bare window with the frame, for models loaded from a file: unlike OracleFixture it brings no
// model or entity of its own.
struct FrameHost : HostWindow
{
    TfraStorage *frame = new TfraStorage(this, this);
    FrameHost()
    {
        (new QVBoxLayout(this))->addWidget(frame);
        resize(900, 520);
    }
};

} // namespace

TEST(StorageRoundTrip, OraclePartitionsEditedThroughTheFrame)
{
    FixtureFile fx(u"storage_oracle.zev"_s);
    ASSERT_EQ(fx.root()->DBOption.DBVersion, 190000) << "an Oracle 19 model";

    // SALES: a range partition added in the trailing row.
    TkrEntityInstance *sales = fx.entity(u"SALES"_s);
    {
        FrameHost h;
        ShowActive(&h);
        h.frame->Init(kObjTypeTable, fx.root(), sales, &h);
        h.frame->GetValues(sales->Storage());
        auto *g = Child<TkrStringGrid>(h.frame, "grdPartition");
        // The last row is the empty one kept for new entries. Its number is taken before typing,
        // because naming it appends another row.
        const int last = g->RowCount() - 1;
        TypeCell(g, 0, last, u"P2025"_s);
        EXPECT_EQ(g->Cells(0, 1), u"P2023"_s);
        EXPECT_EQ(g->Cells(0, last), u"P2025"_s) << last << " " << g->RowCount();
        // The IM settings of P2023 through its dialog.
        g->FocusCell(kPartIMCol, 1);
        OnModal([](QWidget *dlg) {
            Child<QCheckBox>(dlg, "chkTBLUse")->click();
            auto *pri = Child<QComboBox>(dlg, "cmbTBLPriority");
            pri->setCurrentIndex(pri->findText(u"CRITICAL"_s));
            QTest::mouseClick(Child<QPushButton>(dlg, "btnOk"), Qt::LeftButton);
        });
        g->OnEditButtonClick(g);
        // Must happen inside the block, as the frame and its unsaved values go away with the
        // window.
        h.frame->SetValues(sales->Storage());
    }
    ASSERT_EQ(sales->Storage().Partitions().Count(), 4);
    // Extent sizes with a unit letter come back as stored.
    EXPECT_EQ(sales->Storage().InitExtent(), u"64K"_s);
    EXPECT_EQ(sales->Storage().NextExtent(), u"1M"_s);
    // The new partition was given just a name, so its bound is the default filled in by the grid.
    EXPECT_EQ(sales->Storage().Partitions()[3]->HighValue, u"MAXVALUE"_s);

    // SHIPMENT: a composite table's sub-partition renamed.
    TkrEntityInstance *ship = fx.entity(u"SHIPMENT"_s);
    {
        FrameHost h;
        h.frame->Init(kObjTypeTable, fx.root(), ship, &h);
        h.frame->GetValues(ship->Storage());
        ShowActive(&h);
        auto *g = Child<TkrStringGrid>(h.frame, "grdSubPartition");
        ASSERT_EQ(g->Cells(1, 3), u"PMAX_ALL"_s);
        // Emptied first, so that the typed name replaces the old one and is not added to it.
        g->SetCells(1, 3, QString());
        TypeCell(g, 1, 3, u"PMAX_REST"_s);
        h.frame->SetValues(ship->Storage());
    }
    // P2023 is listed because its In-Memory settings changed, and PMAX_ALL because the old line of
    // the renamed sub-partition is missing in the new file. MAXID moves on as new ids are handed
    // out.
    fx.ExpectOnlyChanged({u"NAME=\"P2025\""_s, u"NAME=\"P2023\""_s, u"PMAX_REST"_s, u"PMAX_ALL"_s, u"MAXID="_s});

    QStringList ddl;
    sales->Storage().GetSQL(ddl, fx.root(), kObjTypeTable, stDefault);
    EXPECT_TRUE(ddl.join(u'\n').contains(u"P2025"_s));
    ddl.clear();
    ship->Storage().GetSQL(ddl, fx.root(), kObjTypeTable, stDefault);
    EXPECT_TRUE(ddl.join(u'\n').contains(u"PMAX_REST"_s));
    // Reloaded, the edits are there.
    TkrModel again;
    again.LoadFromFile(fx.saved);
    bool found = false;
    for (TkrEntityInstance *e : again.Instance()->Entities())
        if (e->PhysicalName() == u"SALES"_s) {
            found = true;
            EXPECT_EQ(e->Storage().Partitions().Count(), 4);
            // Partition 0 is P2023, the one in grid row 1 where the priority was chosen.
            EXPECT_EQ(e->Storage().Partitions()[0]->InMemoryInf.wDetail.Priority, u"CRITICAL"_s);
        }
    EXPECT_TRUE(found);
}

TEST(StorageRoundTrip, DB2TablespaceAndBufferPoolAdded)
{
    FixtureFile fx(u"db2.zev"_s);
    OnModal([](QWidget *w) {
        Child<QLineEdit>(w, "txtName")->setText(u"BP16K"_s);
        auto *size = Child<QComboBox>(w, "cmbPageSize");
        size->setCurrentIndex(size->findText(u"16"_s));
        Child<QLineEdit>(w, "txtSize")->setText(u"500"_s);
        Child<QLineEdit>(w, "txtUnBlockPages")->setText(u"500"_s);
        Child<QLineEdit>(w, "txtBlockPages")->setText(u"0"_s);
        Child<QAction>(w, "actOk")->trigger();
    });
    // The pool has to be made first: the tablespace dialog opened next picks it from its list.
    TfrmBufferPool::ShowWindow(nullptr, fx.model.get(), nullptr);
    OnModal([](QWidget *w) {
        Child<QLineEdit>(w, "txtName")->setText(u"TS_NEW"_s);
        auto *type = Child<QComboBox>(w, "cmbDB2SpaceType");
        type->setCurrentIndex(type->findText(u"LARGE"_s));
        auto *pool = Child<QComboBox>(w, "cmbDB2BufferPool");
        pool->setCurrentIndex(pool->findText(u"BP16K"_s));
        Child<QAction>(w, "actOk")->trigger();
    });
    TfrmTBS::ShowWindow(nullptr, fx.model.get(), nullptr);
    fx.ExpectOnlyChanged({u"BP16K"_s, u"TS_NEW"_s, u"MAXID="_s, u"</TBS>"_s, u"INMEMORY-TABLE"_s});
    TkrTableSpace *t = fx.root()->TableSpaces().FindName(u"TS_NEW"_s);
    ASSERT_NE(t, nullptr);
    QStringList ddl;
    t->GetSQLCreate(ddl);
    EXPECT_TRUE(ddl.join(u'\n').contains(u"BP16K"_s));
    ddl.clear();
    fx.root()->DB2BufferPools().FindName(u"BP16K"_s)->GetSQLCreate(ddl);
    // The page size set as 16 appears in the statement with its unit.
    EXPECT_TRUE(ddl.join(u'\n').contains(u"16K"_s));
}

TEST(StorageRoundTrip, SQLServerDataFileGrown)
{
    FixtureFile fx(u"sqlserver.zev"_s);
    TkrTableSpace *fg = fx.root()->TableSpaces().FindName(u"FG_INDEX"_s);
    ASSERT_NE(fg, nullptr);
    OnModal([](QWidget *w) {
        auto *g = Child<TkrStringGrid>(w, "grdFileS");
        EXPECT_EQ(g->Cells(2, 1), u"50"_s);
        // SetCells changes the cell without the notice that typing gives, so the dialog has to be
        // marked as changed by hand in the next line.
        g->SetCells(2, 1, u"80"_s);
        static_cast<TfrmTBS *>(w)->SetChanged(true);
        Child<QAction>(w, "actOk")->trigger();
    });
    TfrmTBS::ShowWindow(nullptr, fx.model.get(), fg);
    // For SQL Server the size stays in megabytes in the model, unlike the Oracle file sizes above.
    // The conversion happens in the statement: 80 * 1024 = 81920 KB.
    EXPECT_EQ(fg->DataFiles()[0]->Size, u"80"_s);
    fx.ExpectOnlyChanged({u"stock_index1"_s});
    QStringList ddl;
    fg->GetSQLCreate(ddl);
    EXPECT_TRUE(ddl.join(u'\n').contains(u"SIZE = 81920KB"_s)) << ddl.join(u'\n').toStdString();
}

TEST(StorageFrame, RowButtonsAndTheIMCellKeys)
{
    OracleFixture f;
    ShowActive(&f.host);
    f.frame->Init(kObjTypeTable, &f.m, f.e, &f.host);
    f.frame->Clear();
    f.choose(stRange);
    TkrStringGrid *g = f.grid();
    f.host.changes = 0;
    // One data row: 削除 does nothing.
    QTest::mouseClick(Child<QToolButton>(f.frame, "btnPartDel"), Qt::LeftButton);
    // The header and the one data row that must remain: without it there would be no place to
    // enter a partition.
    EXPECT_EQ(g->RowCount(), 2);
    EXPECT_EQ(f.host.changes, 0);
    TypeCell(g, 0, 1, u"P1"_s);
    TypeCell(g, 0, 2, u"P2"_s);
    // Header, P1, P2 and the trailing row; the insert and delete steps below count from these
    // four.
    ASSERT_EQ(g->RowCount(), 4);
    // 追加 inserts an empty row at the current one.
    g->FocusCell(0, 1);
    QTest::mouseClick(Child<QToolButton>(f.frame, "btnPartIns"), Qt::LeftButton);
    EXPECT_EQ(g->RowCount(), 5);
    EXPECT_TRUE(g->Cells(0, 1).isEmpty());
    EXPECT_EQ(g->Cells(0, 2), u"P1"_s);
    f.host.changes = 0;
    g->FocusCell(0, 1);
    QTest::mouseClick(Child<QToolButton>(f.frame, "btnPartDel"), Qt::LeftButton);
    EXPECT_EQ(g->RowCount(), 4);
    EXPECT_EQ(g->Cells(0, 1), u"P1"_s);
    EXPECT_GT(f.host.changes, 0);
    // In the IM cell letters, Delete and Enter do nothing; the arrows move.
    g->setFocus();
    g->FocusCell(kPartIMCol, 1);
    // The cell's text is compared with itself, so the test does not depend on what an unset
    // partition shows there.
    const QString before = g->Cells(kPartIMCol, 1);
    for (int key : {int(Qt::Key_A), int(Qt::Key_Delete), int(Qt::Key_Return)})
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    EXPECT_EQ(g->Cells(kPartIMCol, 1), before);
    // Enter must not move the current cell either, as it might after confirming an ordinary cell.
    EXPECT_EQ(g->Col(), kPartIMCol);
    EXPECT_EQ(g->Row(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(g->Row(), 2);
}

TEST(TableSpaceEditor, StoredFileNamesStayAndTheIMPageFollowsTheType)
{
    auto model = NewModel(dtOracle);
    auto *t = new TkrTableSpace(model->Instance(), model->Instance()->MaxID());
    t->SetName(u"USERS"_s);
    TkrDataFile *file = t->DataFiles().Add();
    file->FileName = u"/u01/users.dbf"_s;
    file->Size = u"10240"_s;
    TfrmTBS dlg(nullptr, model.get(), t);
    dlg.Prepare();
    ShowActive(&dlg);
    auto *grid = Child<TkrStringGrid>(&dlg, "grdFile");
    // The name of a file already stored cannot be changed in the grid; the typed X must have no
    // effect. The row below it is new and does accept a name.
    TypeCell(grid, 0, 1, u"X"_s);
    EXPECT_EQ(grid->Cells(0, 1), u"/u01/users.dbf"_s);
    TypeCell(grid, 0, 2, u"/u01/users2.dbf"_s);
    EXPECT_EQ(grid->Cells(0, 2), u"/u01/users2.dbf"_s);
    // Header, the stored file, the new file and the trailing row.
    EXPECT_EQ(grid->RowCount(), 4);

    auto *pages = Child<QTabWidget>(&dlg, "pagObject");
    auto *type = Child<QComboBox>(&dlg, "cmbType");
    // Page 2 holds the In-Memory settings. It must go away for a temporary tablespace and come
    // back with the permanent type, while the dialog stays open.
    EXPECT_TRUE(pages->isTabVisible(2));
    type->setCurrentIndex(int(ttTemporary));
    EXPECT_FALSE(pages->isTabVisible(2));
    type->setCurrentIndex(int(ttPermanent));
    EXPECT_TRUE(pages->isTabVisible(2));
    // Closing with the edits: No discards them.
    krtest::MsgBoxScript answers;
    answers.answers = {IDNO};
    // Closing goes through the same question as the page switch, so the answer has to be set
    // before this call.
    dlg.reject();
    EXPECT_EQ(answers.seen, QStringList{u"情報が変更されています。保存しますか？"_s});
    // The second file existed in the grid alone; nothing reaches the tablespace until the form is
    // stored.
    EXPECT_EQ(t->DataFiles().Count(), 1);
}
