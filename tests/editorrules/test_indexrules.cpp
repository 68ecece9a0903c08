// The key and index editor's rules: the option boxes per target and their
// cascade, the checks of a register and the write-back on the sales model.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "common/kroption.h"
#include "diagram/model.h"
#include "editorrules/indexrules.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"

using namespace Qt::StringLiterals;

namespace {

using O = TkrIndexOptions;

// Shown and enabled states of the five boxes: "-" hidden, "0" shown but
// disabled, "1" enabled; in the order クラスタ化 遅延制約 付加列 ファンクション索引 カラムストア.
QString States(const O &o)
{
    // The loop turns 0 to obCount - 1 into TBox values, so a character's position is its box.
    // Hidden is tested first: a hidden box gives "-" whatever its enabled state.
    QString s;
    for (int b = 0; b < O::obCount; ++b)
        s += !o.Shown(O::TBox(b)) ? u'-' : o.Enabled(O::TBox(b)) ? u'1' : u'0';
    return s;
}

// One row pairs a target and the kind loaded with the string States must give. Oracle with
// itNonUnique expects "0011-": the first two boxes greyed, 付加列 and ファンクション索引 open, カラムストア hidden.
struct MatrixCase
{
    TkrDatabaseType db;
    int kind;
    const char *states;
};

TEST(IndexOptions, TargetMatrix)
{
    const MatrixCase cases[] = {
        {dtOracle, itUniqueC, "0100-"},    {dtOracle, itNonUnique, "0011-"},
        {dtSQLServer, itUniqueC, "10000"},  {dtSQLServer, itNonUnique, "10101"},
        {dtPostgreSQL, itUniqueC, "0100-"}, {dtPostgreSQL, itNonUnique, "0011-"},
        {dtMySQL, itUniqueC, "-----"},      {dtMySQL, itNonUnique, "-----"},
        {dtDB2, itUniqueC, "0100-"},        {dtDB2, itNonUnique, "0010-"},
        {dtSQLAzure, itUniqueC, "1100-"},   {dtSQLAzure, itNonUnique, "1010-"},
        {dtHiRDB, itPrimary, "0000-"},      {dtHiRDB, itNonUnique, "0010-"},
        {dtSymfoware, itUniqueC, "-----"},  {dtSymfoware, itNonUnique, "-----"},
    };
    for (const MatrixCase &c : cases) {
        // A new object for each row keeps the ticks and kind of one target from reaching the next.
        O o(c.db, true);
        TkrIndexInput in;
        in.Kind = c.kind;
        o.Load(in, false);
        EXPECT_EQ(States(o), QString::fromLatin1(c.states)) << "target " << int(c.db) << " kind " << c.kind;
        // The kind group as a whole is locked once a primary key is loaded. The HiRDB itPrimary
        // row is the one that exercises this, and there KindEnabled(itUniqueK) must still be true,
        // so the two queries answer separately.
        EXPECT_EQ(o.KindGroupEnabled(), c.kind != itPrimary);
        EXPECT_EQ(o.KindEnabled(itUniqueK), c.db != dtSymfoware) << "target " << int(c.db);
    }
    // HiRDB starts a new index as itUniqueK since CheckIndex refuses the unique constraint for
    // that target, as ChecksInOrder shows.
    EXPECT_EQ(NewIndexInput(dtHiRDB).Kind, itUniqueK);
    EXPECT_EQ(NewIndexInput(dtOracle).Kind, itUniqueC);
    // With the second constructor argument false, the SQL Server box that ends "10101" in the
    // matrix must be hidden instead of enabled.
    O old(dtSQLServer, false);
    old.Load(TkrIndexInput{.Kind = itNonUnique}, false);
    EXPECT_FALSE(old.Shown(O::obColumnStore)) << "a server without column-store indexes";
}

TEST(IndexOptions, ColumnStoreCascadeOnSqlServer)
{
    O o(dtSQLServer, true);
    o.Load(TkrIndexInput{.Kind = itNonUnique}, false);
    // Ticking カラムストア leaves the kind alone but greys the other four boxes and locks itUniqueC, so
    // the user has to untick it before choosing a constraint.
    o.SetChecked(O::obColumnStore, true);
    EXPECT_EQ(o.Kind(), itNonUnique);
    EXPECT_EQ(States(o), u"00001"_s);
    EXPECT_FALSE(o.KindEnabled(itUniqueC));
    EXPECT_TRUE(o.KindEnabled(itNonUnique));
    o.SetChecked(O::obColumnStore, false);
    EXPECT_EQ(States(o), u"10101"_s) << "遅延制約 and ファンクション索引 stay disabled";
    EXPECT_TRUE(o.KindEnabled(itUniqueC));
    // クラスタ化 takes 付加列 and カラムストア away.
    o.SetChecked(O::obAddColumn, true);
    // 付加列 was ticked just before so that this tick has something to clear. The states go from
    // "10101" to "10000".
    o.SetChecked(O::obCluster, true);
    EXPECT_FALSE(o.Checked(O::obAddColumn));
    EXPECT_EQ(States(o), u"10000"_s);
    // Reading the flag also resets it, so the order of these two calls matters: another read
    // placed before them would use it up.
    EXPECT_TRUE(o.TakeClearIgnoreDupKey());
    EXPECT_FALSE(o.TakeClearIgnoreDupKey()) << "once per kind change";
}

TEST(IndexOptions, AddColumnAndFunctionExcludeEachOther)
{
    O o(dtOracle, true);
    int cleared = 0;
    // The handler is attached before Load, so clears reported during loading count too. The later
    // check asks for at least 2 and leaves open how many each step reports.
    o.OnAddColumnsCleared = [&] { ++cleared; };
    o.Load(TkrIndexInput{.Kind = itNonUnique}, false);
    o.SetChecked(O::obAddColumn, true);
    o.SetChecked(O::obFuncIdx, true);
    EXPECT_FALSE(o.Checked(O::obAddColumn));
    EXPECT_GE(cleared, 2) << "unticking 付加列 empties its list";
    // The exclusion works in both directions and the box ticked last wins; neither tick is
    // refused.
    o.SetChecked(O::obAddColumn, true);
    EXPECT_FALSE(o.Checked(O::obFuncIdx));
    // A constraint takes neither.
    o.SetKind(itUniqueC);
    EXPECT_FALSE(o.Checked(O::obAddColumn));
    EXPECT_FALSE(o.Enabled(O::obFuncIdx));
    EXPECT_TRUE(o.Enabled(O::obDeferrable));
    // The box is ticked while the constraint still allows it, so the change to itNonUnique has a
    // set value to drop.
    o.SetChecked(O::obDeferrable, true);
    o.SetKind(itNonUnique);
    EXPECT_FALSE(o.Checked(O::obDeferrable)) << "an index is never deferrable";
}

// Each test gets its own copy of the sales model, loaded afresh, so it may change indexes, columns
// and the target without affecting other tests. The global gOption is shared by the whole program
// and is therefore saved and put back.
struct IndexRulesTest : ::testing::Test
{
    void SetUp() override
    {
        // Saved ahead of the first assertion because TearDown runs even when SetUp fails; saved
        // later, a default TkrOption could overwrite the real options.
        saved = gOption;
        ASSERT_TRUE(dir.isValid());
        const QString file = dir.filePath(u"sales.zev"_s);
        // KR_TEST_FIXTURES must name the fixtures directory. If it is unset the path starts at
        // /models and the copy fails here.
        ASSERT_TRUE(QFile::copy(qEnvironmentVariable("KR_TEST_FIXTURES") + u"/models/sales.zev"_s, file));
        // QFile::copy carries the permissions over, so a read-only fixture would give a read-only
        // copy.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        doc.LoadFromFile(file);
        model = doc.Instance();
        for (TkrEntityInstance *e : model->Entities())
            for (TkrIndex *x : e->Indexes())
                if (x->PhysicalName() == u"UQ_CUSTOMER_NAME")
                    unique = x;
        // Stops the setup when no index has that name, before the next line dereferences the
        // pointer.
        ASSERT_TRUE(unique);
        customer = unique->Entity();
    }
    void TearDown() override { gOption = saved; }
    // Runs CheckIndex against the customer entity. A null x stands for an index not yet created,
    // so no existing name counts as its own.
    TkrIndexCheck Check(const TkrIndex *x, const TkrIndexInput &in, const QString &dbsp = {},
                        const QString &fill = {})
    {
        return CheckIndex(*model, *customer, x, in, dbsp, fill);
    }

    TkrOption saved;
    // Declared before doc, so it is destroyed after it: the directory is removed only once the
    // model is gone.
    QTemporaryDir dir;
    TkrModel doc;
    // This pointer and the two below are filled in by SetUp and refer to objects of the loaded
    // model; the fixture does not delete them.
    TkrModelInstance *model = nullptr;
    TkrIndex *unique = nullptr;
    TkrEntityInstance *customer = nullptr;
};

TEST_F(IndexRulesTest, ChecksInOrder)
{
    TkrAttribute *col = customer->Attributes().GetItem(0);
    // An accepted input is written as an empty message with ifNone. A case whose edit does nothing
    // tests the stored index as it is, with only the target changed.
    struct Case
    {
        const char *what;
        std::function<void(TkrIndexInput &)> edit;
        TkrDatabaseType db;
        QString message;
        TkrIndexFocus focus;
    };
    const QList<Case> cases = {
        {"clean", [](TkrIndexInput &) {}, dtOracle, {}, ifNone},
        {"own entity's name", [](TkrIndexInput &i) { i.Name = u"顧客PK"_s; }, dtOracle,
         u"同じインデックス名が既に存在しています。"_s, ifName},
        {"another table's physical name", [](TkrIndexInput &i) { i.PhysicalName = u"pk_orders"_s; }, dtOracle,
         u"同じ物理名が既に存在しています。"_s, ifPhysicalName},
        {"primary", [](TkrIndexInput &i) { i.Kind = itPrimary; }, dtOracle, u"主キーは選択できません。"_s, ifKind},
        {"HiRDB unique constraint", [](TkrIndexInput &) {}, dtHiRDB, u"重複不可制約は選択できません。"_s, ifKind},
        {"empty function", [](TkrIndexInput &i) { i.FuncIdx = true; i.Columns.clear(); }, dtOracle,
         u"ファンクション索引の定義を入力してください。"_s, ifFuncIdx},
        {"function without columns", [](TkrIndexInput &i) {
             // A function index with a definition needs no key columns. The same empty list
             // without FuncIdx is refused in the next case.
             i.FuncIdx = true;
             i.FuncIdxDefinition = u"UPPER(X)"_s;
             i.Columns.clear();
         }, dtSQLServer, {}, ifNone},
        {"no columns", [](TkrIndexInput &i) { i.Columns.clear(); }, dtOracle, u"属性が選択されていません。"_s, ifColumns},
        {"no included columns", [](TkrIndexInput &i) { i.AddColumn = true; }, dtOracle,
         u"付加列が選択されていません。"_s, ifAddColumns},
        {"MySQL unique index", [](TkrIndexInput &i) { i.Kind = itUniqueK; }, dtMySQL,
         u"重複不可キーは選択できません。"_s, ifKind},
        {"Symfoware space", [](TkrIndexInput &) {}, dtSymfoware, u"データベーススペースを指定して下さい。"_s, ifDBSP},
    };
    for (const Case &c : cases) {
        model->DBOption.DBType = c.db;
        // Read again for every case so that edits do not pile up. The single column is set before
        // the edit runs, which lets an edit clear it.
        TkrIndexInput in = ReadIndex(*unique);
        in.Columns = {col};
        c.edit(in);
        const TkrIndexCheck r = Check(unique, in);
        EXPECT_EQ(r.Message, c.message) << c.what;
        EXPECT_EQ(r.Focus, c.focus) << c.what;
    }
    model->DBOption.DBType = dtSQLServer;
    TkrIndexInput in = ReadIndex(*unique);
    // The accepted range is 1 to 100 with both ends included. Empty text and text that is no
    // number also pass this check.
    for (const char *fill : {"0", "101"})
        EXPECT_EQ(Check(unique, in, {}, QString::fromLatin1(fill)).Focus, ifFillFactor) << fill;
    for (const char *fill : {"", "1", "100", "x"})
        EXPECT_TRUE(Check(unique, in, {}, QString::fromLatin1(fill)).Ok()) << fill;
}

// A name is no clash with itself: under a forced letter case a case-only
// rename of the index's own names is taken.
TEST_F(IndexRulesTest, OwnNamesAreNoClash)
{
    gOption.LNameCase = ecUpperCase;
    gOption.PNameCase = ecUpperCase;
    TkrIndexInput in = ReadIndex(*unique);
    in.PhysicalName = u"uq_customer_name"_s;
    EXPECT_TRUE(Check(unique, in).Ok()) << Check(unique, in).Message.toStdString();
    // The logical name is now a new one while the physical name still differs from the stored one
    // in case only. That also makes the logical name free for the null check below, so the clash
    // found there is the physical one.
    in.Name = unique->Name() + u"x"_s;
    EXPECT_TRUE(Check(unique, in).Ok());
    EXPECT_EQ(Check(nullptr, in).Focus, ifPhysicalName) << "a new index takes no name in use";
}

// Deferrable, included columns and descending flags come back and are written
// back for targets whose editor lists the columns without an order.
TEST_F(IndexRulesTest, StoredFlagsKeptForEveryTarget)
{
    model->DBOption.DBType = dtPostgreSQL;
    TkrAttribute *a = customer->Attributes().GetItem(0);
    TkrAttribute *b = customer->Attributes().GetItem(1);
    unique->SetDeferrable(true);
    unique->Columns().Clear();
    unique->Columns().Add(a);
    unique->Columns().Add(b);
    // One text entry per key column, in column order: "0" reads as ascending and "-1" as
    // descending. The list must therefore match the two columns just added.
    unique->IsDescending() = {u"0"_s, u"-1"_s};
    TkrIndexInput in = ReadIndex(*unique);
    EXPECT_EQ(in.Descending, (QList<bool>{false, true}));
    O o(dtPostgreSQL, true);
    o.Load(in, false);
    EXPECT_TRUE(o.Checked(O::obDeferrable));
    EXPECT_TRUE(StoredDescending(unique, b));
    EXPECT_FALSE(StoredDescending(unique, a));
    // Writing the unchanged input back must reproduce the stored texts, so true becomes "-1" again
    // and the deferrable flag survives.
    WriteIndex(*model, *customer, unique, in);
    EXPECT_EQ(unique->IsDescending(), (QStringList{u"0"_s, u"-1"_s}));
    EXPECT_TRUE(unique->Deferrable());

    // An index with included columns on DB2 lists them again.
    TkrIndex *x = WriteIndex(*model, *customer, nullptr,
                             TkrIndexInput{.Kind = itNonUnique, .AddColumn = true, .Columns = {a}, .AddColumns = {b}});
    // The index was created under PostgreSQL; the target is switched only now, so the read under
    // DB2 works on an index stored for another target.
    model->DBOption.DBType = dtDB2;
    O d(dtDB2, true);
    d.Load(ReadIndex(*x), false);
    EXPECT_TRUE(d.Checked(O::obAddColumn));
    EXPECT_EQ(ReadIndex(*x).AddColumns, (QList<TkrAttribute *>{b}));

    // MySQL hides the boxes: what is stored stays.
    model->DBOption.DBType = dtMySQL;
    O m(dtMySQL, true);
    TkrIndexInput mi = ReadIndex(*unique);
    m.Load(mi, false);
    // The state of the hidden box overwrites the value read from the index. KeepHiddenOptions has
    // to run after this, as it takes the stored value back from the index for boxes that are not
    // shown.
    mi.Deferrable = m.Checked(O::obDeferrable);
    KeepHiddenOptions(mi, m, unique);
    EXPECT_TRUE(mi.Deferrable);
}

TEST_F(IndexRulesTest, UnnamedIndexesGetDistinctNames)
{
    TkrAttribute *a = customer->Attributes().GetItem(0);
    // Both inputs leave the names empty and use the same column, so nothing in them tells the two
    // indexes apart.
    TkrIndex *x = WriteIndex(*model, *customer, nullptr, TkrIndexInput{.Kind = itNonUnique, .Columns = {a}});
    TkrIndex *y = WriteIndex(*model, *customer, nullptr, TkrIndexInput{.Kind = itNonUnique, .Columns = {a}});
    EXPECT_FALSE(x->Name().isEmpty());
    EXPECT_FALSE(x->PhysicalName().isEmpty());
    EXPECT_NE(x->Name(), y->Name());
    EXPECT_NE(x->PhysicalName(), y->PhysicalName());
    // The two new indexes join the two that customer has in the freshly loaded model.
    EXPECT_EQ(customer->Indexes().Count(), 4);
    EXPECT_TRUE(x->PhysicalName().startsWith(gOption.IndexValue)) << x->PhysicalName().toStdString();
}

} // namespace

// The entity editor's index page: the column text by target, function
// indexes by their expression, and no row for an index without columns.
TEST_F(IndexRulesTest, IndexPageRowsByTarget)
{
    TkrAttribute *a = customer->Attributes().GetItem(0);
    TkrAttribute *b = customer->Attributes().GetItem(1);
    TkrAttribute *c = customer->Attributes().GetItem(2);
    TkrIndex *x = WriteIndex(*model, *customer, nullptr,
                             TkrIndexInput{.Name = u"IX"_s, .PhysicalName = u"IX_C"_s, .Kind = itNonUnique,
                                           .AddColumn = true, .Columns = {a, b}, .Descending = {false, true},
                                           .AddColumns = {c}});
    const QString ab = a->Name() + u", "_s + b->Name();
    // With columns A, B descending and C included, SQL Server gives "A, B DESC(C)", SQL Azure "A,
    // B(C)", and Oracle and PostgreSQL "A, B".
    const struct
    {
        TkrDatabaseType db;
        QString columns;
    } cases[] = {
        {dtSQLServer, a->Name() + u", "_s + b->Name() + u" DESC("_s + c->Name() + u")"_s},
        {dtSQLAzure, ab + u"("_s + c->Name() + u")"_s},
        {dtOracle, ab},
        {dtPostgreSQL, ab},
    };
    for (const auto &t : cases)
        EXPECT_EQ(IndexPageCells(*x, t.db), (QStringList{u"IX"_s, u"IX_C"_s, u"重複可能キー"_s, t.columns})) << t.db;
    EXPECT_FALSE(HasLogicalOnlyColumn(*x));
    b->SetColumnType(stLogical);
    EXPECT_TRUE(HasLogicalOnlyColumn(*x));
    // Now only the included column is logical. The key columns are physical-only and stAll, and
    // neither of those counts.
    c->SetColumnType(stLogical);
    a->SetColumnType(stPhysical);
    b->SetColumnType(stAll);
    EXPECT_FALSE(HasLogicalOnlyColumn(*x)) << "an included column is no key column";

    x->SetFuncIdx(true);
    x->SetFuncIdxDefinition(u"UPPER(NAME)"_s);
    EXPECT_EQ(IndexPageCells(*x, dtOracle),
              (QStringList{u"IX"_s, u"IX_C"_s, u"重複可能キー(ファンクション索引)"_s, u"UPPER(NAME)"_s}));
    // For MySQL the function index keeps its row, but the kind loses its suffix and the column
    // cell is empty even though two key columns are still stored.
    EXPECT_EQ(IndexPageCells(*x, dtMySQL), (QStringList{u"IX"_s, u"IX_C"_s, u"重複可能キー"_s, QString()}));
    EXPECT_EQ(x->Columns().Count(), 2) << "listing changes nothing";

    // The function flag goes first so that the index is a plain key when its columns are cleared.
    // The result is then no row at all, unlike the row with an empty cell above.
    x->SetFuncIdx(false);
    x->Columns().Clear();
    EXPECT_TRUE(IndexPageCells(*x, dtOracle).isEmpty()) << "a key without columns is not listed";
}
