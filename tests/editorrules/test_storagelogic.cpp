// The storage editors' rules without widgets: kind offers, field mappings,
// partition rows, In-Memory rows, tablespace units and the editors' checks.

#include <gtest/gtest.h>

#include "editorrules/storagelogic.h"
#include "model/attribute.h"
#include "model/bufferpool.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/tablespace.h"

using namespace Qt::StringLiterals;

namespace {

// Gives a kind's display name, the form in which offer lists and TkrStorageFields::Kind hold it,
// so the cases below can be written with enum values.
QString N(TkrStorageType t)
{
    return StorageTypeName(t);
}

// One target, version and object with the exact offer expected for it. The order of expected
// counts, because the lists are compared element by element.
struct OfferCase
{
    TkrDatabaseType db;
    int version;
    int objType;
    // Decides whether an index may be stLocal. With Oracle 80000, stDefault here gives an index
    // three kinds, while stHash adds stLocal as a fourth.
    TkrStorageType tableKind;
    QList<TkrStorageType> expected;
};

} // namespace

TEST(StorageKindOffer, FollowsTargetVersionAndObject)
{
    const int T = kObjTypeTable, I = kObjTypeIndex;
    // The versions sit on both sides of each change: stTemporary is missing at 80000 and present
    // at 80107, and the two composite kinds of 90200 become six at 110000. An index never gets a
    // composite kind, and stTemporary as table kind does not bring stLocal. An empty list means
    // that not even stDefault is offered, which differs from the one-entry list of Oracle 70300.
    const QList<OfferCase> cases{
        {dtOracle, 70300, T, stDefault, {stDefault}},
        {dtOracle, 70300, I, stRange, {stDefault}},
        {dtOracle, 80000, T, stDefault, {stDefault, stRange, stHash, stList}},
        {dtOracle, 80000, I, stDefault, {stDefault, stRange, stHash}},
        {dtOracle, 80000, I, stHash, {stDefault, stRange, stHash, stLocal}},
        {dtOracle, 80107, T, stDefault, {stDefault, stRange, stHash, stList, stTemporary}},
        {dtOracle, 80107, I, stList, {stDefault, stRange, stHash, stLocal}},
        {dtOracle, 90200, T, stDefault,
         {stDefault, stRange, stHash, stList, stRangeList, stRangeHash, stTemporary}},
        {dtOracle, 90200, I, stRangeList, {stDefault, stRange, stHash, stLocal}},
        {dtOracle, 110000, T, stDefault,
         {stDefault, stRange, stHash, stList, stRangeRange, stRangeList, stRangeHash, stListRange, stListList,
          stListHash, stTemporary}},
        {dtOracle, 999999, T, stDefault,
         {stDefault, stRange, stHash, stList, stRangeRange, stRangeList, stRangeHash, stListRange, stListList,
          stListHash, stTemporary}},
        {dtOracle, 999999, I, stTemporary, {stDefault, stRange, stHash}},
        {dtOracle, 999999, I, stListHash, {stDefault, stRange, stHash, stLocal}},
        {dtSQLServer, 8, T, stDefault, {stDefault}},
        {dtSQLServer, 8, I, stDefault, {stDefault}},
        {dtSQLServer, 9, T, stDefault, {stDefault, stPartition}},
        {dtSQLServer, 999999, I, stDefault, {stDefault, stPartition}},
        {dtDB2, 999999, T, stDefault, {}},
        {dtHiRDB, 999999, T, stDefault, {}},
        {dtSymfoware, 999999, I, stDefault, {}},
    };
    for (const OfferCase &c : cases) {
        QStringList want;
        for (TkrStorageType t : c.expected)
            want << N(t);
        // The inputs are streamed into the failure message because the rows share one assertion
        // and could not be told apart otherwise.
        EXPECT_EQ(StorageKindOffer(c.db, c.version, c.objType, c.tableKind), want)
            << int(c.db) << " " << c.version << " " << c.objType << " " << int(c.tableKind);
    }
}

// A stored kind the offer lacks joins the list instead of reading as 標準.
TEST(StorageKindOffer, StoredKindMissingFromOfferIsAdded)
{
    // The offer for a table at 90000 has no stListHash, which makes it a kind that a storage can
    // hold but the list cannot show.
    QStringList list = StorageKindOffer(dtOracle, 90000, kObjTypeTable, stDefault);
    const qsizetype before = list.size();
    // StoredKindIndex changes the list it is given: a missing kind is added and its index
    // returned. The size must therefore be taken before the call.
    const int i = StoredKindIndex(list, stListHash);
    EXPECT_EQ(list.size(), before + 1);
    EXPECT_EQ(list[i], N(stListHash));
    // A kind already offered is found at its place, here 1 behind stDefault, and the list does not
    // grow a second time.
    EXPECT_EQ(StoredKindIndex(list, stRange), 1);
    EXPECT_EQ(list.size(), before + 1);

    // Writing back the shown kind keeps it, and the partitions with it.
    TkrStorage s(nullptr);
    s.SetStorageType(stListHash);
    s.Partitions().Add()->PartitionName = u"P1"_s;
    TkrStorageFields f;
    GetStorageFields(s, dtOracle, f);
    EXPECT_EQ(f.Kind, N(stListHash));
    // The version is again one that does not offer stListHash. If the write fell back to stDefault
    // for such a kind, partition P1 would be lost together with it.
    SetStorageFields(f, dtOracle, 90000, s);
    EXPECT_EQ(s.StorageType(), stListHash);
    EXPECT_EQ(s.Partitions().Count(), 1);
}

TEST(StorageFilter, MaximumExtents)
{
    // Other characters are dropped, the last dot is the one that stays, and a minus moves to the
    // front. So "1.2.3" becomes "12.3", "7-0" becomes "-70" and "--3" keeps a single sign. The
    // word UNLIMITED is recognised after trimming and in either case, and comes back in capitals.
    const QList<std::pair<QString, QString>> cases{
        {u"12a.3.4"_s, u"123.4"_s}, {u"7-0"_s, u"-70"_s},         {u"1.2.3"_s, u"12.3"_s},
        {u"5-"_s, u"-5"_s},         {u"UNLIMITED"_s, u"UNLIMITED"_s}, {u" unlimited "_s, u"UNLIMITED"_s},
        {u""_s, u""_s},             {u"abc"_s, u""_s},             {u"--3"_s, u"-3"_s},
    };
    for (const auto &[typed, want] : cases)
        EXPECT_EQ(FilterMaxExtents(typed), want) << typed.toStdString();
}

TEST(StorageFields, HiRDBMappings)
{
    // Stored text on the left, the values the editor works with on the right.
    struct Case
    {
        QString reuse, lock, fix;
        bool wantReuse;
        int wantLock;
        bool wantFix;
    };
    // The match is exact: "Y" and "F" count as set, while "y" and "f" do not. For the lock "1"
    // gives 1, and the other texts tried here ("0", "x", "2" and empty) give 0.
    const QList<Case> cases{
        {u"Y"_s, u"0"_s, u"F"_s, true, 0, true},  {u"N"_s, u"1"_s, u"N"_s, false, 1, false},
        {u"y"_s, u"x"_s, u"f"_s, false, 0, false}, {u""_s, u""_s, u""_s, false, 0, false},
        {u"Y"_s, u"2"_s, u"F"_s, true, 0, true},
    };
    for (const Case &c : cases) {
        TkrStorage s(nullptr);
        s.SetHiRReUse(c.reuse);
        s.SetHiRLock(c.lock);
        s.SetHiRFix(c.fix);
        s.SetHiRRDArea(u"RD1"_s);
        TkrStorageFields f;
        GetStorageFields(s, dtHiRDB, f);
        EXPECT_EQ(f.HiRReUse, c.wantReuse) << c.reuse.toStdString();
        EXPECT_EQ(f.HiRLock, c.wantLock) << c.lock.toStdString();
        EXPECT_EQ(f.HiRFix, c.wantFix) << c.fix.toStdString();
        // Writing into a fresh storage shows that the result comes from the fields alone. The
        // stored text is normalised on the way: "y", "x", "f" come back as "N", "0", "N".
        TkrStorage back(nullptr);
        SetStorageFields(f, dtHiRDB, 999999, back);
        EXPECT_EQ(back.HiRReUse(), c.wantReuse ? u"Y"_s : u"N"_s);
        EXPECT_EQ(back.HiRLock(), QString::number(c.wantLock));
        EXPECT_EQ(back.HiRFix(), c.wantFix ? u"F"_s : u"N"_s);
        EXPECT_EQ(back.HiRRDArea(), u"RD1"_s);
    }
}

TEST(StorageFields, EachTargetRoundTripsItsOwnFields)
{
    // Values of several targets are put into one storage, so that a write for one target can be
    // caught changing what belongs to another.
    TkrStorage s(nullptr);
    s.SetTableSpace(u"USERS"_s);
    s.SetLogging(true);
    s.SetCache(true);
    s.SetPctFree(u"10"_s);
    s.SetMaxExtent(u"UNLIMITED"_s);
    s.SetFreeGroup(u"2"_s);
    s.SetBufferPool(bpRecycle);
    s.SetOnCommit(ocSession);
    s.SetFillFactor(u"80"_s);
    s.SetAllowPageLocks(false);
    s.SetIgnoreDupKey(true);
    s.SetFileGroup(u"FG1"_s);
    s.SetPartitionScheme(u"PS"_s);
    s.SetPartitionColumn(u"C"_s);
    s.SetDB2TableSpace(u"T1"_s);
    s.SetDB2IndexSpace(u"T2"_s);
    s.SetDB2LargeSpace(u"T3"_s);
    s.SetDBSP(u"DBSP1"_s);

    for (TkrDatabaseType db : {dtOracle, dtSQLServer, dtDB2, dtHiRDB, dtSymfoware}) {
        TkrStorageFields f;
        GetStorageFields(s, db, f);
        TkrStorage back(nullptr);
        // The copy starts with the full set of values. What the target does not write must survive
        // from here, and what it does write must return unchanged through the fields.
        back.Assign(s);
        SetStorageFields(f, db, 999999, back);
        EXPECT_EQ(back.TableSpace(), u"USERS"_s) << int(db);
        EXPECT_EQ(back.Logging(), true);
        EXPECT_EQ(back.MaxExtent(), u"UNLIMITED"_s);
        EXPECT_EQ(back.BufferPool(), bpRecycle);
        EXPECT_EQ(back.OnCommit(), ocSession);
        EXPECT_EQ(back.FillFactor(), u"80"_s);
        EXPECT_FALSE(back.AllowPageLocks());
        EXPECT_EQ(back.FileGroup(), u"FG1"_s);
        EXPECT_EQ(back.DB2LargeSpace(), u"T3"_s);
        EXPECT_EQ(back.DBSP(), u"DBSP1"_s);
    }

    // SQL Server writes the pair of the kind; the other pair keeps its value.
    TkrStorageFields f;
    // Both pairs are filled in, but the kind stPartition selects scheme and column. The typed
    // "OTHER" is ignored and the storage keeps "FG1".
    f.Kind = N(stPartition);
    f.FileGroup = u"OTHER"_s;
    f.PartitionScheme = u"PS2"_s;
    f.PartitionColumn = u"C2"_s;
    TkrStorage ss(nullptr);
    ss.SetFileGroup(u"FG1"_s);
    SetStorageFields(f, dtSQLServer, 999999, ss);
    EXPECT_EQ(ss.StorageType(), stPartition);
    EXPECT_EQ(ss.FileGroup(), u"FG1"_s);
    EXPECT_EQ(ss.PartitionScheme(), u"PS2"_s);
    // No selection writes 標準; a buffer pool of none DEFAULT.
    TkrStorageFields none;
    none.Kind.clear();
    none.BufferPool = -1;
    TkrStorage o(nullptr);
    // Starting from stRange proves that the write itself sets stDefault, which a fresh storage
    // might hold anyway.
    o.SetStorageType(stRange);
    SetStorageFields(none, dtOracle, 999999, o);
    EXPECT_EQ(o.StorageType(), stDefault);
    EXPECT_EQ(o.BufferPool(), bpDefault);
}

// Switching to 標準 drops the partitions written just before.
TEST(StorageFields, OracleKindStandardDropsPartitions)
{
    TkrStorage s(nullptr);
    s.SetStorageType(stRange);
    TkrStorageFields f;
    GetStorageFields(s, dtOracle, f);
    f.Kind = N(stDefault);
    // Cells may be fewer than the grid has columns; this row carries a name and a high value, and
    // no In-Memory settings.
    QList<TkrPartRow> rows{{{u"P1"_s, u"10"_s}, false, {}}};
    // The callback fills the partitions during SetStorageFields. For the count to end at 0 the
    // clearing has to come after it; clearing first would leave P1 in a storage of kind stDefault.
    SetStorageFields(f, dtOracle, 999999, s, [&](TkrStorage &st) { WritePartitionRows(rows, st.Partitions()); });
    EXPECT_EQ(s.Partitions().Count(), 0);
    // Same rows and same callback, so the kind alone makes the difference between 0 and 1.
    f.Kind = N(stRange);
    SetStorageFields(f, dtOracle, 999999, s, [&](TkrStorage &st) { WritePartitionRows(rows, st.Partitions()); });
    EXPECT_EQ(s.Partitions().Count(), 1);
}

TEST(PartitionRows, HeadersPerKind)
{
    // Column 1 takes its header from the first half of the kind and the sub-partition column 2
    // from the second half. For stListRange that gives 値リスト for the partitions and 上限値 for the
    // sub-partitions.
    EXPECT_EQ(PartitionHeaders(stRange)[1], u"上限値"_s);
    for (TkrStorageType t : {stList, stListRange, stListList, stListHash})
        EXPECT_EQ(PartitionHeaders(t)[1], u"値リスト"_s) << int(t);
    for (TkrStorageType t : {stRangeList, stListList})
        EXPECT_EQ(SubPartitionHeaders(t)[2], u"値リスト"_s) << int(t);
    // Hash sub-partitions also show 上限値, although the read-only test below expects that column to
    // be locked for them.
    for (TkrStorageType t : {stRangeRange, stRangeHash, stListRange, stListHash})
        EXPECT_EQ(SubPartitionHeaders(t)[2], u"上限値"_s) << int(t);
    // Cells are addressed by column number, so the header count has to agree with kPartCols.
    // Column 15 is the buffer pool, the same index that the load and write tests use.
    EXPECT_EQ(PartitionHeaders(stRange).size(), kPartCols);
    EXPECT_EQ(PartitionHeaders(stRange)[15], u"ﾊﾞｯﾌｧﾌﾟｰﾙ"_s);
    EXPECT_EQ(SubPartitionHeaders(stRangeList).size(), kSubPartCols);
}

TEST(PartitionRows, ReadOnlyMatrix)
{
    const int T = kObjTypeTable, I = kObjTypeIndex;
    // Partition grid: column -> read-only for (range table, hash table, range index, local index).
    const QList<std::array<bool, 4>> part{
        {false, false, false, false}, // 0 name
        {false, true, false, true},   // 1 high value
        {false, true, false, false},  // 2
        {false, true, true, true},    // 3 PCTUSED
        {false, true, false, false},  // 4
        {false, true, false, false},  // 5
        {false, false, true, true},   // 6 IM
        {false, false, false, false}, // 7 tablespace
    };
    for (int c = 0; c < part.size(); ++c) {
        EXPECT_EQ(PartitionCellReadOnly(false, c, stRange, T), part[c][0]) << c;
        EXPECT_EQ(PartitionCellReadOnly(false, c, stHash, T), part[c][1]) << c;
        EXPECT_EQ(PartitionCellReadOnly(false, c, stRange, I), part[c][2]) << c;
        EXPECT_EQ(PartitionCellReadOnly(false, c, stLocal, I), part[c][3]) << c;
    }
    // From column 8 on the two table kinds are uniform: locked throughout for hash, open
    // throughout for range.
    for (int c = 8; c < kPartCols; ++c) {
        EXPECT_TRUE(PartitionCellReadOnly(false, c, stHash, T)) << c;
        EXPECT_FALSE(PartitionCellReadOnly(false, c, stRange, T)) << c;
    }
    // True as first argument switches to the sub-partition grid, where the same column numbers
    // mean other things: column 2 is the value and column 3 the In-Memory cell.
    for (int c : {0, 1, 4})
        EXPECT_FALSE(PartitionCellReadOnly(true, c, stLocal, I)) << c;
    for (TkrStorageType t : {stRangeHash, stListHash, stLocal})
        EXPECT_TRUE(PartitionCellReadOnly(true, 2, t, T)) << int(t);
    EXPECT_FALSE(PartitionCellReadOnly(true, 2, stRangeList, T));
    EXPECT_FALSE(PartitionCellReadOnly(true, 3, stRangeList, T));
    EXPECT_TRUE(PartitionCellReadOnly(true, 3, stLocal, I));
    // Tab and Down pass through an In-Memory cell, whereas Delete, Return and a letter do not.
    EXPECT_TRUE(IMCellKeyPasses(Qt::Key_Tab));
    EXPECT_TRUE(IMCellKeyPasses(Qt::Key_Down));
    EXPECT_FALSE(IMCellKeyPasses(Qt::Key_Delete));
    EXPECT_FALSE(IMCellKeyPasses(Qt::Key_Return));
    EXPECT_FALSE(IMCellKeyPasses(Qt::Key_A));
}

TEST(PartitionRows, LoadAndWriteBackKeepEveryField)
{
    TkrStorage s(nullptr);
    s.SetStorageType(stRangeList);
    // The pointer is kept for the comparison at the end. The numbered texts "1" to "11" all
    // differ, so two cells swapped on loading or writing would be noticed.
    TkrPartition *p = s.Partitions().Add();
    *p = {u"P1"_s, u"100"_s, u"TS1"_s, false, u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s,
          u"9"_s, u"10"_s, u"11"_s, bpKeep, {true, {u"FOR DML"_s, u"HIGH"_s, u"AUTO"_s, u"DUPLICATE"_s}}};
    TkrSubPartition *sp = s.SubPartitions().Add();
    *sp = {u"P1"_s, u"SP1"_s, u"'A'"_s, u"TS2"_s, {true, {u"BASIC"_s, {}, {}, {}}}};

    // The In-Memory settings travel in two forms: the cell shows 使用, while HasIM and IM carry what
    // is needed to write them back. Loading alone must not set bChanged.
    const QList<TkrPartRow> rows = PartitionRowsOf(s);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].Cells[kPartIMCol], u"使用"_s);
    EXPECT_EQ(rows[0].Cells[15], u"KEEP"_s);
    EXPECT_TRUE(rows[0].HasIM);
    EXPECT_FALSE(rows[0].IM.bChanged);
    const QList<TkrPartRow> subs = SubPartitionRowsOf(s);
    ASSERT_EQ(subs.size(), 1);
    // The cell order differs from the member order of TkrSubPartition: the In-Memory cell stands
    // before the table space, not after it.
    EXPECT_EQ(subs[0].Cells, (QStringList{u"P1"_s, u"SP1"_s, u"'A'"_s, u"使用"_s, u"TS2"_s}));

    TkrStorage back(nullptr);
    // The row writers receive only the partition lists, so the kind has to be set separately.
    back.SetStorageType(stRangeList);
    WritePartitionRows(rows, back.Partitions());
    WriteSubPartitionRows(subs, back.SubPartitions());
    ASSERT_EQ(back.Partitions().Count(), 1);
    // Comparing whole objects covers each field, including the In-Memory details that have no cell
    // of their own.
    EXPECT_EQ(*back.Partitions()[0], *p);
    EXPECT_EQ(*back.SubPartitions()[0], *sp);
}

TEST(PartitionRows, RowsWithoutNameAreDroppedAndPoolFallsBack)
{
    // A name of two spaces counts as no name. The first two rows stop after the high value, so the
    // writer has to cope with missing cells; the third is filled up to index 15 to reach the
    // buffer pool.
    QList<TkrPartRow> rows{
        {{u"P1"_s, u"10"_s}, false, {}},
        {{u"  "_s, u"20"_s}, false, {}},
        {{u"P3"_s, u"MAXVALUE"_s, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, u"NONSENSE"_s}, false, {}},
    };
    TkrPartitionList list;
    WritePartitionRows(rows, list);
    // Stops the test before the indexes below could run past the end. P3 moves up to position 1
    // because the nameless row leaves no gap.
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[1]->PartitionName, u"P3"_s);
    // A pool text that matches no known name becomes bpDefault, and the row itself is kept.
    EXPECT_EQ(list[1]->BufferPool, bpDefault);
    EXPECT_FALSE(list[0]->InMemoryInf.bUsed);
    EXPECT_FALSE(list[0]->Logging);

    // Sub-partitions need the partition name, not their own.
    QList<TkrPartRow> subs{{{u"P1"_s, u""_s, u"1"_s}, false, {}}, {{u""_s, u"S2"_s}, false, {}}};
    TkrSubPartitionList sl;
    WriteSubPartitionRows(subs, sl);
    ASSERT_EQ(sl.Count(), 1);
    EXPECT_EQ(sl[0]->PartitionName, u"P1"_s);
}

TEST(PartitionRows, LocalIndexTakesTheTablesRowsWithoutIM)
{
    TkrStorage t(nullptr);
    t.SetStorageType(stRangeHash);
    for (int i = 1; i <= 3; ++i) {
        TkrPartition *p = t.Partitions().Add();
        p->PartitionName = u"P%1"_s.arg(i);
        p->HighValue = QString::number(i * 10);
        p->PctFree = u"5"_s;
        // The table's partitions do use In-Memory. Without this the checks for an empty cell and a
        // false HasIM would prove nothing.
        p->InMemoryInf.bUsed = true;
    }
    t.SubPartitions().Add()->PartitionName = u"P1"_s;
    // Rows for a local index are derived from the table's storage. Partition 3 arrives with its
    // name and its PCTFREE "5" in column 2, but with the In-Memory part removed.
    const QList<TkrPartRow> rows = LocalPartitionRowsOf(t);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[2].Cells[0], u"P3"_s);
    EXPECT_EQ(rows[2].Cells[2], u"5"_s);
    EXPECT_TRUE(rows[2].Cells[kPartIMCol].isEmpty());
    EXPECT_FALSE(rows[2].HasIM);
    EXPECT_EQ(LocalSubPartitionRowsOf(t).size(), 1);
}

TEST(PartitionRows, PickListAndKeyText)
{
    // Blank names are skipped and a repeated one is listed once, at its first position.
    EXPECT_EQ(SubPartitionPickNames({u"P1"_s, u""_s, u"P2"_s, u"P1"_s, u"  "_s, u"P3"_s}),
              (QStringList{u"P1"_s, u"P2"_s, u"P3"_s}));
    // Parts are trimmed, and the comma at the end does not produce an empty key.
    EXPECT_EQ(SplitKeyText(u" A , B,"_s), (QStringList{u"A"_s, u"B"_s}));
    EXPECT_EQ(SplitKeyText(u""_s), QStringList());

    TkrModelInstance m;
    m.DBOption.DBType = dtOracle;
    m.DBOption.DQuote = false;
    EXPECT_EQ(JoinKeyColumns({u"ORDER_NO"_s, u"LINE_NO"_s}, m), u"ORDER_NO, LINE_NO"_s);
    // The option makes JoinKeyColumns quote each name on its own, with the separator left outside
    // the quotes.
    m.DBOption.DQuote = true;
    EXPECT_EQ(JoinKeyColumns({u"ORDER_NO"_s, u"LINE_NO"_s}, m), m.DQuote(u"ORDER_NO"_s) + u", "_s +
                                                                     m.DQuote(u"LINE_NO"_s));
    // Makes sure that quoting changes the text at all; otherwise the comparison above would also
    // pass without any quotes.
    EXPECT_NE(m.DQuote(u"ORDER_NO"_s), u"ORDER_NO"_s);
}

TEST(InMemoryRows, ChoiceMatchIgnoresCase)
{
    // The result is a position in the choice list. Unknown and empty text both give 0, so a caller
    // gets a valid index and never -1.
    EXPECT_EQ(IMChoiceIndex(IMPriorityChoices(), u"HIGH"_s), 3);
    EXPECT_EQ(IMChoiceIndex(IMPriorityChoices(), u"high"_s), 3);
    EXPECT_EQ(IMChoiceIndex(IMDistributeChoices(), u"by rowid range"_s), 2);
    EXPECT_EQ(IMChoiceIndex(IMTblCompChoices(), u"nonsense"_s), 0);
    EXPECT_EQ(IMChoiceIndex(IMTblCompChoices(), u""_s), 0);
    EXPECT_EQ(IMTblCompChoices().size(), 10);
    EXPECT_EQ(IMColCompChoices().size(), 7);
    EXPECT_EQ(IMDuplicateChoices().last(), u"DUPLICATE ALL"_s);
}

TEST(InMemoryRows, SelectReleaseAndApplyAll)
{
    // Builds new rows for each case, because the functions under test change the list in place.
    auto rows = [] {
        return QList<TkrIMColRow>{{false, u"A"_s, u"NO INMEMORY"_s},
                                  {true, u"B"_s, u"FOR QUERY HIGH"_s},
                                  {false, u"C"_s, u"NO INMEMORY"_s}};
    };
    struct Case
    {
        QString all, table, want;
    };
    // The choice for all columns wins unless it is 未指定; then the table's own compression is tried.
    // FOR DML is taken over, but BASIC, 未指定, NULL and FOR CAPACITY QUERY are not usable for a
    // column and give FOR QUERY LOW.
    const QList<Case> cases{
        {u"未指定"_s, u"BASIC"_s, u"FOR QUERY LOW"_s},
        {u"未指定"_s, u"未指定"_s, u"FOR QUERY LOW"_s},
        {u"未指定"_s, u"NULL"_s, u"FOR QUERY LOW"_s},
        {u"未指定"_s, u"FOR CAPACITY QUERY"_s, u"FOR QUERY LOW"_s},
        {u"未指定"_s, u"FOR DML"_s, u"FOR DML"_s},
        {u"FOR CAPACITY LOW"_s, u"FOR DML"_s, u"FOR CAPACITY LOW"_s},
    };
    for (const Case &c : cases) {
        QList<TkrIMColRow> r = rows();
        IMSelectAll(r, c.all, c.table);
        EXPECT_TRUE(r[0].Used && r[2].Used);
        EXPECT_EQ(r[0].Comp, c.want) << c.table.toStdString();
        // Row B was already selected, so selecting all leaves its compression alone.
        EXPECT_EQ(r[1].Comp, u"FOR QUERY HIGH"_s);
    }
    QList<TkrIMColRow> r = rows();
    IMReleaseAll(r);
    for (const TkrIMColRow &x : r)
        EXPECT_TRUE(!x.Used && x.Comp == u"NO INMEMORY"_s);
    // Unlike IMSelectAll, this overwrites the compression of every row and takes even 未指定
    // literally.
    IMApplyAll(r, u"未指定"_s);
    for (const TkrIMColRow &x : r)
        EXPECT_TRUE(x.Used && x.Comp == u"未指定"_s);
    // NO INMEMORY is the one value that unticks the rows instead of ticking them.
    IMApplyAll(r, u"NO INMEMORY"_s);
    EXPECT_FALSE(r[0].Used);
    // A ticked column cannot stay at NO INMEMORY and gets FOR QUERY LOW. Any other value survives
    // ticking, and unticking resets it to NO INMEMORY.
    EXPECT_EQ(IMCompAfterToggle(true, u"NO INMEMORY"_s), u"FOR QUERY LOW"_s);
    EXPECT_EQ(IMCompAfterToggle(true, u"FOR DML"_s), u"FOR DML"_s);
    EXPECT_EQ(IMCompAfterToggle(false, u"FOR DML"_s), u"NO INMEMORY"_s);
}

TEST(InMemoryRows, SetValuesCol)
{
    // A appears twice with different compressions, and the expected FOR DML shows that the first
    // match counts. B is not used yet has a compression, which must not reach the column.
    const QList<TkrIMColRow> rows{{true, u"A"_s, u"FOR DML"_s}, {false, u"B"_s, u"FOR DML"_s},
                                  {true, u"A"_s, u"FOR QUERY HIGH"_s}};
    struct Case
    {
        // Both flags must be true before the rows are consulted; with either one false the column
        // becomes unused and 未指定, just as for an unknown name like Z.
        bool tbl, col;
        QString name;
        bool used;
        QString comp;
    };
    const QList<Case> cases{
        {true, true, u"A"_s, true, u"FOR DML"_s},      {true, true, u"B"_s, false, u"NO INMEMORY"_s},
        {true, true, u"Z"_s, false, u"未指定"_s},      {true, false, u"A"_s, false, u"未指定"_s},
        {false, true, u"A"_s, false, u"未指定"_s},
    };
    for (const Case &c : cases) {
        TkrInMemoryCol col;
        // Preset to used and "X" so that the unused results can only come from the call.
        col.SetUsed(true);
        col.SetComp(u"X"_s);
        IMSetColValues(rows, c.tbl, c.col, c.name, col);
        EXPECT_EQ(col.Used(), c.used) << c.name.toStdString();
        EXPECT_EQ(col.Comp(), c.comp) << c.name.toStdString();
    }
}

TEST(InMemoryRows, CheckMessagesInOrder)
{
    // The names a row may refer to. They are matched with case: "a" is undefined although A
    // exists.
    const QList<TkrStorageAttrRow> attrs{{u"A"_s}, {u"B"_s}, {u"C"_s}};
    struct Case
    {
        QList<TkrIMColRow> rows;
        QString message;
        int row, col;
    };
    // Column 1 is the name and column 2 the compression, and -1 in both numbers means no failure.
    // For the duplicate A the first of the two rows is reported, 0, ahead of the empty compression
    // in row 1. Rows without a name are passed over, so two blank ones are not duplicates.
    const QList<Case> cases{
        {{{true, u"A"_s, u"FOR DML"_s}, {true, u"B"_s, u"未指定"_s}}, QString(), -1, -1},
        {{{true, u"A"_s, u"FOR DML"_s}, {true, u"a"_s, u"FOR DML"_s}}, u"未定義の項目名が使用されています。"_s, 1, 1},
        {{{true, u"A"_s, u"FOR DML"_s}, {true, u"B"_s, u""_s}, {true, u"A"_s, u"X"_s}},
         u"項目名が重複しています。"_s, 0, 1},
        {{{true, u"A"_s, u"FOR DML"_s}, {true, u"B"_s, u" "_s}}, u"列情報の圧縮方法を指定して下さい。"_s, 1, 2},
        {{{true, u""_s, u""_s}, {true, u""_s, u""_s}}, QString(), -1, -1},
    };
    for (const Case &c : cases) {
        const TkrCheckFailure f = IMCheckRows(c.rows, attrs);
        EXPECT_EQ(f.Message, c.message);
        EXPECT_EQ(f.Row, c.row);
        EXPECT_EQ(f.Col, c.col);
    }
}

TEST(TableSpaceUnits, ShownAndStored)
{
    // The largest unit that divides the value without remainder is chosen: 2048 is 2 KB, but 1000
    // stays in B. MB is the highest, so 5368709120 shows as 5120 MB. Zero is shown in MB, and
    // empty text has no unit.
    const QList<std::tuple<QString, QString, QString>> shown{
        {u"1048576"_s, u"1"_s, u"MB"_s}, {u"2048"_s, u"2"_s, u"KB"_s},        {u"1000"_s, u"1000"_s, u"B"_s},
        {u"0"_s, u"0"_s, u"MB"_s},       {u"5368709120"_s, u"5120"_s, u"MB"_s}, {u""_s, u""_s, u""_s},
    };
    for (const auto &[bytes, text, unit] : shown) {
        const TkrUnitText t = BytesToUnitText(bytes);
        EXPECT_EQ(t.Text, text) << bytes.toStdString();
        EXPECT_EQ(t.Unit, unit) << bytes.toStdString();
        // Converting back must give the identical text, or opening and saving a table space would
        // alter its size.
        EXPECT_EQ(UnitTextToBytes(t.Text, t.Unit), bytes);
    }
    EXPECT_EQ(UnitTextToBytes(u"2"_s, u"KB"_s), u"2048"_s);
    // Without a unit the number is taken as bytes.
    EXPECT_EQ(UnitTextToBytes(u"3"_s, u""_s), u"3"_s);
    EXPECT_EQ(UnitTextToBytes(u""_s, u"MB"_s), u""_s);
}

// Sizes that are no whole megabyte are shown and stored exactly.
TEST(TableSpaceUnits, DataFileSizesAreExact)
{
    EXPECT_EQ(KBToMBText(u"102400"_s), u"100"_s);
    EXPECT_EQ(KBToMBText(u"1536"_s), u"1.5"_s);
    // 1000 / 1024 is exactly 0.9765625. Dividing by 1024 needs at most ten decimals, so nothing
    // has to be rounded.
    EXPECT_EQ(KBToMBText(u"1000"_s), u"0.9765625"_s);
    EXPECT_EQ(KBToMBText(u"1"_s), u"0.0009765625"_s);
    // The second argument is the stored KB value. An unedited text has to lead back to it, also
    // for 123457, which is no round number in MB.
    for (const QString &kb : {u"1000"_s, u"1"_s, u"1536"_s, u"102400"_s, u"123457"_s})
        EXPECT_EQ(MBTextToKB(KBToMBText(kb), kb), kb);
    // With no stored value to fall back on, the text alone must yield 1000 again.
    EXPECT_EQ(MBTextToKB(KBToMBText(u"1000"_s), QString()), u"1000"_s);
    // An edited text overrides the stored value: 200 * 1024 = 204800.
    EXPECT_EQ(MBTextToKB(u"200"_s, u"1000"_s), u"204800"_s);
    EXPECT_EQ(MBTextToKB(u""_s, u"1000"_s), u""_s);
}

TEST(TableSpaceUnits, UnlimitedThreshold)
{
    // 4 x 8 x 1048575 KB with block size 8.
    const qint64 t = 4LL * 8 * 1048575;
    EXPECT_EQ(MaxKBToText(QString::number(t), u"8"_s), u"UNLIMITED"_s);
    EXPECT_EQ(MaxKBToText(QString::number(t - 1), u"8"_s), KBToMBText(QString::number(t - 1)));
    // The limit depends on the block size; when that is empty, even a value at the threshold
    // remains a number.
    EXPECT_EQ(MaxKBToText(QString::number(t), u""_s), KBToMBText(QString::number(t)));
    EXPECT_EQ(MaxKBToText(u"UNLIMITED"_s, u""_s), u"UNLIMITED"_s);
    EXPECT_EQ(MaxTextToKB(u"32768"_s, QString(), u"8"_s), u"UNLIMITED"_s);
    EXPECT_EQ(MaxTextToKB(u"32767"_s, QString(), u"8"_s), QString::number(32767LL * 1024));
    EXPECT_EQ(MaxTextToKB(u"32768"_s, QString(), u""_s), QString::number(32768LL * 1024));
    EXPECT_EQ(MaxTextToKB(u"UNLIMITED"_s, QString(), u""_s), u"UNLIMITED"_s);
}

TEST(TableSpaceChecks, DataFileRows)
{
    struct Case
    {
        TkrDatabaseType db;
        QList<QStringList> rows;
        QString message;
        int row, col;
    };
    // Blank rows are ignored, and a row with nothing but the preset unit "MB" counts as blank.
    // Oracle then demands at least one file, reported with row -1 because no cell is to blame,
    // while SQL Server accepts none. Column 1 is the size for Oracle but the path for SQL Server.
    const QList<Case> cases{
        {dtOracle, {{u"f1.dbf"_s, u"100"_s, u""_s, u""_s}, {}}, QString(), -1, -1},
        {dtOracle, {{u""_s, u""_s, u""_s, u""_s}}, u"データファイルを１つ以上指定して下さい。"_s, -1, -1},
        {dtOracle, {{u"f1"_s, u"1"_s}, {u""_s, u"100"_s}}, u"データファイル名を入力して下さい。"_s, 1, 0},
        {dtOracle, {{u"f1"_s, u""_s, u"5"_s}}, u"サイズを入力して下さい。"_s, 0, 1},
        {dtSQLServer, {{u""_s, u""_s, u""_s, u""_s, u""_s, u""_s}}, QString(), -1, -1},
        {dtSQLServer, {{u""_s, u""_s, u""_s, u""_s, u"MB"_s, u""_s}}, QString(), -1, -1},
        {dtSQLServer, {{u""_s, u"/d"_s}}, u"データファイル名を入力して下さい。"_s, 0, 0},
        {dtSQLServer, {{u"d1"_s, u""_s, u"10"_s}}, u"ファイルパスを入力して下さい。"_s, 0, 1},
    };
    for (const Case &c : cases) {
        const TkrCheckFailure f = CheckDataFileRows(c.db, c.rows);
        EXPECT_EQ(f.Message, c.message);
        EXPECT_EQ(f.Row, c.row);
        EXPECT_EQ(f.Col, c.col);
    }
}

TEST(TableSpaceChecks, NameTakenIgnoringCase)
{
    TkrModelInstance m;
    // Creating it with the model as owner is enough for the name check to find it.
    auto *ts = new TkrTableSpace(&m, m.MaxID());
    ts->SetName(u"USERS"_s);
    EXPECT_EQ(CheckTableSpaceName(m, nullptr, u"users"_s).Message, u"同じ名前が既に存在しています。"_s);
    // The object being edited is passed in and left out of the comparison, so it may keep its
    // name.
    EXPECT_FALSE(CheckTableSpaceName(m, ts, u"users"_s).Failed());
    EXPECT_EQ(CheckTableSpaceName(m, nullptr, u"  "_s).Message, u"名前を入力して下さい。"_s);
    EXPECT_FALSE(CheckTableSpaceName(m, nullptr, u"DATA"_s).Failed());
}

TEST(BufferPoolChecks, SixMessagesInOrder)
{
    TkrModelInstance m;
    auto *bp = new TkrDB2BufferPool(&m, m.MaxID());
    bp->SetName(u"BP8K"_s);
    struct Case
    {
        TkrBufferPoolInput in;
        QString message;
        int field;
    };
    // The values are name, size, unblocked size, blocked size and block size, and each case breaks
    // one rule. The two parts must add up to the size: 800 + 100 against 1000 fails and points to
    // the unblocked field. A block size is refused when the blocked part is 0. A single space
    // counts as empty.
    const QList<Case> cases{
        {{u""_s, u"1000"_s, u"800"_s, u"200"_s, u""_s}, u"名前を入力して下さい。"_s, bfName},
        {{u"bp8k"_s, u"1000"_s, u"800"_s, u"200"_s, u""_s}, u"同じ名前が既に存在しています。"_s, bfName},
        {{u"B"_s, u""_s, u"800"_s, u"200"_s, u""_s}, u"サイズが指定されていません。"_s, bfSize},
        {{u"B"_s, u"1000"_s, u""_s, u"200"_s, u""_s}, u"非ブロック化サイズが指定されていません。"_s, bfUnBlock},
        {{u"B"_s, u"1000"_s, u"800"_s, u" "_s, u""_s}, u"ブロック化サイズが指定されていません。"_s, bfBlock},
        {{u"B"_s, u"1000"_s, u"800"_s, u"100"_s, u""_s}, u"ブロック化サイズの合計が間違っています。"_s, bfUnBlock},
        {{u"B"_s, u"1000"_s, u"1000"_s, u"0"_s, u"32"_s},
         u"ブロック化サイズが0の場合はブロックサイズを設定できません。"_s, bfBlockSize},
        {{u"B"_s, u"1000"_s, u"1000"_s, u"0"_s, u""_s}, QString(), -1},
        {{u"B"_s, u"1000"_s, u"800"_s, u"200"_s, u"32"_s}, QString(), -1},
    };
    for (const Case &c : cases) {
        const TkrCheckFailure f = CheckBufferPool(m, nullptr, c.in);
        EXPECT_EQ(f.Message, c.message);
        // For this dialog-style check Row holds the field identifier, not a grid row.
        EXPECT_EQ(f.Row, c.field);
    }
    // The pool itself may keep its name.
    EXPECT_FALSE(CheckBufferPool(m, bp, {u"BP8K"_s, u"10"_s, u"10"_s, u"0"_s, u""_s}).Failed());
}

TEST(BufferPoolChecks, StoredOtherPageSizeIsOffered)
{
    EXPECT_EQ(BufferPoolPageSizes(8), (QStringList{u"4"_s, u"8"_s, u"16"_s, u"32"_s}));
    // The four usual sizes come first, and a stored size outside them is appended instead of being
    // lost; 8 is already there and is not repeated.
    EXPECT_EQ(BufferPoolPageSizes(2), (QStringList{u"4"_s, u"8"_s, u"16"_s, u"32"_s, u"2"_s}));
}

TEST(StorageLists, TableSpacesOverEveryStorageOnce)
{
    TkrModelInstance m;
    auto *ts = new TkrTableSpace(&m, m.MaxID());
    ts->SetName(u"TS_A"_s);
    auto *e1 = new TkrEntityInstance(&m, m.MaxID());
    e1->Storage().SetTableSpace(u"TS_B"_s);
    auto *e2 = new TkrEntityInstance(&m, m.MaxID());
    e2->Storage().SetTableSpace(u"TS_A"_s);
    e2->Storage().SetFileGroup(u"FG"_s);
    // The index belongs to e2, so its table space is found through the entity that owns it.
    auto *x = new TkrIndex(e2, m.MaxID());
    x->Storage().SetTableSpace(u"TS_C"_s);
    // TS_A is both a table space object and in use by e2, yet it is listed once. Names of objects
    // come before names that merely occur in a storage.
    EXPECT_EQ(StorageTableSpaceNames(m), (QStringList{u"TS_A"_s, u"TS_B"_s, u"TS_C"_s}));
    // The file group list also starts with the table space objects. TS_B and TS_C are absent
    // because they were set as table spaces of a storage, and empty file groups add nothing.
    EXPECT_EQ(StorageFileGroupNames(m), (QStringList{u"TS_A"_s, u"FG"_s}));
}
