// The comparators on the shared round-trip model: the model against a copy
// of itself with one change, so that every case shows exactly the rows of
// that change and nothing else.

#include <gtest/gtest.h>

#include <functional>

#include "common/krutils.h"
#include "compare/comparetable.h"
#include "compare/difftestutil.h"
#include "forward/ddltestmodel.h"
#include "model/storage.h"
#include "support/roundtripmodel.h"

using namespace Qt::StringLiterals;

namespace {

using Models = std::function<void(TkrModelInstance &model, TkrModelInstance &db)>;

// Throws instead of returning null, so a misspelt table name in a case ends in the catch of Check
// and fails under that case's name, rather than crashing on a null pointer.
TkrEntityInstance *T(TkrModelInstance &m, const QString &name)
{
    TkrEntityInstance *e = m.Entities().FindPName(name, false);
    if (!e)
        throw std::runtime_error("no table " + name.toStdString());
    return e;
}
// Goes through T first, so a wrong table is reported as such before the column is looked for. The
// name is the one the column bears at that moment: a lookup that follows a rename needs the new
// name.
TkrAttribute *C(TkrModelInstance &m, const QString &table, const QString &column)
{
    TkrAttribute *a = T(m, table)->Attributes().FindPName(column, false);
    if (!a)
        throw std::runtime_error("no column " + column.toStdString());
    return a;
}
// Finds an index through its table. Indexes are looked up by physical name, so a case that renames
// one must fetch the pointer before it sets the new name.
TkrIndex *X(TkrModelInstance &m, const QString &table, const QString &index)
{
    TkrIndex *x = T(m, table)->Indexes().FindPName(index, false);
    if (!x)
        throw std::runtime_error("no index " + index.toStdString());
    return x;
}
// Relationships hang on the model and not on a table, so the name alone is enough here, unlike for
// columns and indexes.
TkrRelationInstance *R(TkrModelInstance &m, const QString &name)
{
    TkrRelationInstance *r = m.Relations().FindPName(name, false);
    if (!r)
        throw std::runtime_error("no relationship " + name.toStdString());
    return r;
}
// Precondition: the model holds a view named KRD_V_ROOT. The callers dereference the result
// directly, so a case that renames or deletes the view must do so in its last call of V for that
// model.
TkrViewInstance *V(TkrModelInstance &m)
{
    return m.Views().FindPName(u"KRD_V_ROOT"_s, false);
}
// Returns a reference into the table itself, so a setter called on the result changes the model in
// place. The default table lets the storage cases leave the name out.
TkrStorage &S(TkrModelInstance &m, const QString &table = u"KRD_G0_ROOT"_s)
{
    return T(m, table)->Storage();
}
// The storage's own list creates the partition and hands it back to be filled in. Options that are
// not set here stay unset and therefore give no row when both sides leave them so.
TkrPartition *Part(TkrStorage &st, const QString &name, const QString &high)
{
    TkrPartition *p = st.Partitions().Add();
    p->PartitionName = name;
    p->HighValue = high;
    return p;
}
// A sub-partition is tied to its partition by name and nothing else, so part has to repeat the
// PartitionName given to Part, as P1 does in Partitioned.
TkrSubPartition *SubPart(TkrStorage &st, const QString &part, const QString &name)
{
    TkrSubPartition *p = st.SubPartitions().Add();
    p->PartitionName = part;
    p->SubPartitionName = name;
    return p;
}
// Both sides range-partitioned by ROOT_ID with P1 and P2, P1 split by hash in SP1.
void Partitioned(TkrModelInstance &m)
{
    // Has to be run on both models before a case changes one of them. Run on one side alone it
    // would make the storage kind and the partitions differ as well, and the expected rows would
    // no longer show a single change.
    TkrStorage &st = S(m);
    st.SetStorageType(stRangeHash);
    st.SetPartitionKey(u"ROOT_ID"_s);
    // The order of these calls is relied on by index: the cases take Partitions()[1] as P2 and
    // SubPartitions()[0] as SP1.
    Part(st, u"P1"_s, u"100"_s);
    Part(st, u"P2"_s, u"MAXVALUE"_s);
    SubPart(st, u"P1"_s, u"SP1"_s);
}

// Physical names of the two tables most edits go to. They stand unprefixed in the expected rows of
// Oracle, but SQL Server rows show them with the schema, as dbo.KRD_G0_ROOT.
const QString kRoot = u"KRD_G0_ROOT"_s;
const QString kChild = u"KRD_G0_CHILD"_s;

// One comparison: the target type, the options both models share, the edit that makes them differ,
// and the rows that must result. The tables below fill it by position, so the order of the fields
// is part of each initialiser. An empty {} for options or change leaves the function unset, which
// Compare tests for before it calls.
struct Case
{
    // Appears in failure messages alone; it is what tells the cases of one table apart, as they
    // run in a loop inside a single test.
    const char *what;
    TkrDatabaseType type;
    std::function<void(TkrDBOption &)> options; // of both models, before they are built
    // Gets the model first and the database side second. An edit of the second shows to the right
    // of the bar: widening NAME in the database gives "VARCHAR2(40) | VARCHAR2(60)". A few cases
    // edit the first or both.
    Models change;
    // Empty means that the comparison must find nothing. Depth is shown by two blanks per level,
    // and a [0] behind a row marks one that is preset to do nothing.
    QStringList rows; // "%VIEWDDL%" stands for the model view's DDL as compared
};

// Builds the same model twice, lets the case change it, and compares the two as the program would
// compare a model with its database. The tree is turned into plain strings here, while both models
// are still alive, so the caller holds nothing that points into them.
QStringList Compare(const Case &c)
{
    ddlt::TestModel model(c.type), db(c.type);
    for (ddlt::TestModel *m : {&model, &db}) {
        // PostgreSQL folds what is not quoted; both sides hold the names as written.
        m->Options().DQuote = c.type == dtPostgreSQL;
        // Runs after DQuote has been preset, so that a case can overrule it, as the one on folded
        // PostgreSQL names does. It must also run before the model is built.
        if (c.options)
            c.options(m->Options());
        krtest::BuildRoundTripModel(*m);
    }
    // The edit comes after both sides are complete, so whatever the builder makes is equal on both
    // and what remains in the tree stems from the edit.
    if (c.change)
        c.change(model.Root(), db.Root());
    TkrCompareSetup setup;
    setup.Model = &model.Root();
    setup.Database = &db.Root();
    TkrCompareScope scope;
    // Lets tables that exist in the database alone into the tree. Without it the case "a table
    // added" would have no row to show, because the scope below lists the model's tables.
    scope.UserList = true;
    // Filled from the model after the edit. A table deleted from the database is still listed
    // here, which is how "a table dropped" gets its row.
    for (TkrEntityInstance *e : model->Entities())
        scope.Entities << e;
    for (TkrViewInstance *v : model->Views())
        scope.Views << v;
    TkrDiffTree tree(ddModel);
    BuildDiffTree(tree, setup, scope);
    return difftest::Rows(tree.Root(), true);
}

// Compares the rows of one case with what it expects. A mismatch or an exception is recorded as a
// failure that does not end the test, so the remaining cases of the loop still run.
void Check(const Case &c)
{
    QStringList expected = c.rows;
    // The builder makes the view's text for the target type, so a case cannot spell it out. A
    // third, unchanged model is built to supply it, and just when the placeholder occurs, to save
    // the work for the other cases.
    if (expected.join(u'\n').contains(u"%VIEWDDL%"_s)) {
        ddlt::TestModel m(c.type);
        // Quoting has to match Compare, or the view's text could differ from the one compared. The
        // case's own options are not applied here, so a case with the placeholder must not set any
        // that alter that text.
        m.Options().DQuote = c.type == dtPostgreSQL;
        krtest::BuildRoundTripModel(m);
        // The row shows the view's text without carriage returns and without blanks at its ends,
        // so the expected text gets the same treatment before it is put in.
        expected.replaceInStrings(u"%VIEWDDL%"_s, TrimBlank(RemoveCR(V(m.Root())->DDL())));
    }
    QStringList rows;
    try {
        rows = Compare(c);
    } catch (const std::exception &e) {
        // Reached when a lookup such as T or C finds nothing. The case's name goes into the
        // message, since the exception itself names no more than the object.
        ADD_FAILURE() << c.what << ": " << e.what();
        return;
    }
    // Joined into one text so that gtest prints a line-by-line difference, which is far easier to
    // read than two lists.
    EXPECT_EQ(rows.join(u'\n').toStdString(), expected.join(u'\n').toStdString()) << c.what;
}

// The heads of the tree above the rows of the root table and its child.
QStringList Root(const QStringList &rows)
{
    // The rows passed in must bring their own indentation of at least four blanks, for they may
    // lie at different depths. The helpers that follow add theirs.
    return QStringList{u"エンティティ"_s, u"  KRD_G0_ROOT"_s} + rows;
}
// For a difference inside a single column of the root table. Each row is given without indentation
// and gets eight blanks, which puts it one level below the column. Cases that touch two columns,
// another table or a schema prefix write out their rows instead.
QStringList RootColumn(const QString &column, const QStringList &rows)
{
    QStringList out{u"エンティティ"_s, u"  KRD_G0_ROOT"_s, u"    属性"_s, u"      "_s + column};
    for (const QString &r : rows)
        out << u"        "_s + r;
    return out;
}
// Works like RootColumn, for an index. The table can be named because SQL Server rows carry the
// schema: those cases pass dbo.KRD_G0_ROOT. A row that begins with two blanks of its own lands a
// level deeper, as the table space below 領域情報 does.
QStringList RootIndex(const QString &index, const QStringList &rows, const QString &table = u"KRD_G0_ROOT"_s)
{
    QStringList out{u"エンティティ"_s, u"  "_s + table, u"    インデックス"_s, u"      "_s + index};
    for (const QString &r : rows)
        out << u"        "_s + r;
    return out;
}
// Puts six blanks before each row, so a plain row is a direct child of the storage node. Nested
// rows bring two more: "P2" followed by "  HIGH VALUE: ..." places the value under the partition.
QStringList RootStorage(const QStringList &rows, const QString &table = u"KRD_G0_ROOT"_s)
{
    QStringList out{u"エンティティ"_s, u"  "_s + table, u"    領域情報"_s};
    for (const QString &r : rows)
        out << u"      "_s + r;
    return out;
}

// Storage takes part in the comparison when this option is on; the cases that edit storage without
// expecting rows set it too, so that it cannot be the reason for their silence.
void Extent(TkrDBOption &o)
{
    o.ShowExtent = true;
}
void InMemory(TkrDBOption &o)
{
    // The value from which in-memory settings are expected to be compared. The case that sets
    // 12010001, one less, expects no such row.
    o.DBVersionEx = 12010002;
}

} // namespace

// The base of the other tests: if two untouched models showed a row for some target, that row
// would turn up in its cases as well and blur what they prove.
TEST(CompareCases, AModelAgainstItselfHasNoDifference)
{
    for (const TkrDatabaseType type : {dtOracle, dtSQLServer, dtPostgreSQL, dtMySQL, dtDB2, dtHiRDB})
        Check({"unchanged", type, [](TkrDBOption &o) {
                   // Storage, in-memory settings, names and definitions are switched on together,
                   // so that as many kinds of row as possible get the chance to appear wrongly.
                   // With the options left alone, parts of the comparison would be skipped and
                   // prove nothing.
                   o.ShowExtent = true;
                   o.DBVersionEx = 12010002;
                   o.TabCommentType = ctBothStr;
                   o.ColCommentType = ctBothStr;
               },
               {}, {}});
}

// Quoting is off on both sides, and the database side holds each table, column, index,
// relationship and view name in lower case. The model keeps its capitals, and still no row may
// appear.
TEST(CompareCases, PostgreSQLNamesAsTheServerFoldedThem)
{
    // Unquoted names come back from the server in lower case.
    Case c{"folded", dtPostgreSQL, [](TkrDBOption &o) { o.DQuote = false; },
           [](auto &, TkrModelInstance &d) {
               for (TkrEntityInstance *e : d.Entities()) {
                   // Renames in place while walking the list. The loop holds pointers and looks
                   // nothing up by name, so the changed names do not disturb it.
                   e->SetPhysicalName(e->PhysicalName().toLower());
                   for (TkrAttribute *a : e->Attributes())
                       a->SetColumnName(a->ColumnName().toLower());
                   for (TkrIndex *x : e->Indexes())
                       x->SetPhysicalName(x->PhysicalName().toLower());
               }
               for (TkrRelationInstance *r : d.Relations())
                   r->SetPhysicalName(r->PhysicalName().toLower());
               // V searches for the name in capitals, so this works because the view has not been
               // renamed yet; a second call of V on this model would find nothing.
               V(d)->SetPhysicalName(u"krd_v_root"_s);
           },
           {}};
    Check(c);
}

// Tables and columns, one property at a time. Many cases come in pairs: an edit that must give a
// row, and the same or a similar edit under a target or option that does not carry the property,
// where the list of rows is empty.
TEST(CompareCases, TablesAndColumns)
{
    // Positions in the rows count from 1 while Move counts from 0. Move(3, 2) takes UPD_AT from
    // index 3 to index 2, so it reads "4 | 3", and CODE, pushed back by it, reads "3 | 4". The
    // other columns keep their places and stay out. A key column's NOT NULL flag gives no row,
    // since the key already implies it.
    const Case cases[] = {
        {"table logical name in the comments", dtOracle, [](TkrDBOption &o) { o.TabCommentType = ctLogicalName; },
         [](auto &, auto &d) { T(d, kRoot)->SetName(u"別名"_s); }, Root({u"    エンティティ名: ルート0 | 別名"_s})},
        {"table definition", dtOracle, {}, [](auto &, auto &d) { T(d, kRoot)->SetDefinition(u"別の説明"_s); },
         Root({u"    定義: ルート表 0 の説明 (It's a root) | 別の説明"_s})},
        {"a definition differing in line breaks and blanks at its ends", dtOracle, {},
         [](auto &, auto &d) { T(d, kRoot)->SetDefinition(u"\r\n ルート表 0 の説明 (It's a root)\t\r\n"_s); }, {}},
        {"no definition when the comments carry nothing", dtOracle,
         [](TkrDBOption &o) { o.TabCommentType = ctNone; },
         [](auto &, auto &d) { T(d, kRoot)->SetDefinition(u"別の説明"_s); }, {}},
        {"no table logical name when the comments carry definitions", dtOracle, {},
         [](auto &, auto &d) { T(d, kRoot)->SetName(u"別名"_s); }, {}},
        {"MySQL storage engine", dtMySQL, {}, [](auto &, auto &d) { T(d, kRoot)->SetEngine(u"MyISAM"_s); },
         Root({u"    ストレージエンジン: (存在しません) | MyISAM"_s})},
        {"a logical-only column of the model", dtOracle, {},
         [](auto &m, auto &) { C(m, kRoot, u"UPD_AT"_s)->SetColumnType(stLogical); },
         RootColumn(u"UPD_AT"_s, {u"論理属性: UPD_AT(論理) | UPD_AT"_s})},
        {"two columns moved", dtOracle, {}, [](auto &, auto &d) { T(d, kRoot)->Attributes().Move(3, 2); },
         {u"エンティティ"_s, u"  KRD_G0_ROOT"_s, u"    属性"_s, u"      CODE"_s, u"        位置: 3 | 4"_s,
          u"      UPD_AT"_s, u"        位置: 4 | 3"_s}},
        {"column logical name in the comments", dtOracle,
         [](TkrDBOption &o) { o.ColCommentType = ctLogicalName; },
         [](auto &, auto &d) { C(d, kRoot, u"NAME"_s)->SetName(u"氏名"_s); },
         RootColumn(u"NAME"_s, {u"属性名: 名称 | 氏名"_s})},
        {"a column widened", dtOracle, {}, [](auto &, auto &d) { C(d, kRoot, u"NAME"_s)->SetDataLength(60); },
         RootColumn(u"NAME"_s, {u"データタイプ: VARCHAR2(40) | VARCHAR2(60)"_s})},
        {"a column retyped", dtSQLServer, {},
         [](auto &, auto &d) { C(d, kRoot, u"ROOT_ID"_s)->SetDataType(u"BIGINT"_s); },
         {u"エンティティ"_s, u"  dbo.KRD_G0_ROOT"_s, u"    属性"_s, u"      ROOT_ID"_s,
          u"        データタイプ: INT | BIGINT"_s}},
        {"NOT NULL", dtOracle, {}, [](auto &, auto &d) { C(d, kRoot, u"CODE"_s)->SetNotNull(true); },
         RootColumn(u"CODE"_s, {u"必須: FALSE | TRUE"_s})},
        {"NOT NULL of a key column", dtOracle, {},
         [](auto &, auto &d) { C(d, kRoot, u"ROOT_ID"_s)->SetNotNull(false); }, {}},
        {"default 0 against 10", dtOracle, {},
         [](auto &, auto &d) { C(d, kChild, u"AMOUNT"_s)->SetDefaultValue(u"10"_s); },
         {u"エンティティ"_s, u"  KRD_G0_CHILD"_s, u"    属性"_s, u"      AMOUNT"_s, u"        デフォルト: 0 | 10"_s}},
        {"default dropped", dtOracle, {},
         [](auto &, auto &d) { C(d, kRoot, u"NAME"_s)->SetDefaultValue({}); },
         RootColumn(u"NAME"_s, {u"デフォルト: '未設定' | (存在しません)"_s})},
        {"a default as PostgreSQL reports it", dtPostgreSQL, {},
         [](auto &, auto &d) {
             // The server adds a cast to the text of a default. The model holds '未設定' without one,
             // and the two have to count as equal.
             C(d, kRoot, u"NAME"_s)->SetDefaultValue(u"'未設定'::character varying"_s);
             // The same for a number, with parentheses on top: the model's 0 against (0)::numeric.
             // The case "default 0 against 10" shows that a different number is still noticed.
             C(d, kChild, u"AMOUNT"_s)->SetDefaultValue(u"(0)::numeric"_s);
         },
         {}},
        {"column check rule", dtOracle, {},
         [](auto &, auto &d) { C(d, kRoot, u"CODE"_s)->SetRuleValue(u"CODE <> 'X'"_s); },
         RootColumn(u"CODE"_s, {u"制約: (存在しません) | CODE <> 'X'"_s})},
        {"a rule with the column placeholder against its text", dtOracle, {},
         [](auto &m, auto &d) {
             // In a rule @ stands for the column's own name, so on CODE this reads CODE <> 'X',
             // the very text given to the database side on the next line.
             C(m, kRoot, u"CODE"_s)->SetRuleValue(u"@ <> 'X'"_s);
             C(d, kRoot, u"CODE"_s)->SetRuleValue(u"CODE <> 'X'"_s);
         },
         {}},
        {"no column rule on MySQL", dtMySQL, {},
         [](auto &, auto &d) { C(d, kRoot, u"CODE"_s)->SetRuleValue(u"CODE <> 'X'"_s); }, {}},
        {"column definition", dtOracle, {},
         [](auto &, auto &d) { C(d, kChild, u"AMOUNT"_s)->SetDefinition(u"合計"_s); },
         {u"エンティティ"_s, u"  KRD_G0_CHILD"_s, u"    属性"_s, u"      AMOUNT"_s, u"        定義: 金額 | 合計"_s}},
        {"collation on SQL Server", dtSQLServer, {},
         [](auto &, auto &d) { C(d, kRoot, u"NAME"_s)->SetCollate(u"Japanese_CI_AS"_s); },
         {u"エンティティ"_s, u"  dbo.KRD_G0_ROOT"_s, u"    属性"_s, u"      NAME"_s,
          u"        照合順序: (存在しません) | Japanese_CI_AS"_s}},
        {"no collation on Oracle", dtOracle, {},
         [](auto &, auto &d) { C(d, kRoot, u"NAME"_s)->SetCollate(u"BINARY_CI"_s); }, {}},
        {"in-memory columns", dtOracle, InMemory,
         [](auto &, auto &d) {
             // A flag of the table, while the two lines after it set values of the column. That is
             // why the expected rows have two blocks, one under NAME and one directly under the
             // table.
             T(d, kRoot)->InMemory().SetUsedCol(true);
             C(d, kRoot, u"NAME"_s)->InMemory().SetUsed(true);
             C(d, kRoot, u"NAME"_s)->InMemory().SetComp(u"FOR QUERY LOW"_s);
         },
         {u"エンティティ"_s, u"  KRD_G0_ROOT"_s, u"    属性"_s, u"      NAME"_s, u"        IM列ストア（列単位）"_s,
          u"          使用有無: FALSE | TRUE"_s, u"          圧縮方法: 未指定 | FOR QUERY LOW"_s,
          u"    IM列ストア（表単位）"_s, u"      列単位使用有無: FALSE | TRUE"_s}},
        {"in-memory table", dtOracle, InMemory,
         [](auto &, auto &d) {
             // Five settings are made and five rows are expected. A text setting that was never
             // made shows as 未指定 on the model's side, the switch as FALSE.
             TkrInMemoryTbl &im = T(d, kRoot)->InMemory();
             im.SetUsedTbl(true);
             im.SetComp(u"FOR QUERY LOW"_s);
             im.SetPriority(u"HIGH"_s);
             im.SetDistribute(u"AUTO"_s);
             im.SetDuplicate(u"DUPLICATE ALL"_s);
         },
         Root({u"    IM列ストア（表単位）"_s, u"      表単位使用有無: FALSE | TRUE"_s,
               u"      圧縮方法: 未指定 | FOR QUERY LOW"_s, u"      優先度: 未指定 | HIGH"_s,
               u"      DISTRIBUTE句: 未指定 | AUTO"_s, u"      DUPLICATE句: 未指定 | DUPLICATE ALL"_s})},
        {"no in-memory before 12.1.0.2", dtOracle, [](TkrDBOption &o) { o.DBVersionEx = 12010001; },
         [](auto &, auto &d) {
             // The table switch, the column-wise switch and a column's own switch are set
             // together, so that one of them escaping the version check is enough to fail the
             // case.
             T(d, kRoot)->InMemory().SetUsedTbl(true);
             T(d, kRoot)->InMemory().SetUsedCol(true);
             C(d, kRoot, u"NAME"_s)->InMemory().SetUsed(true);
         },
         {}},
        {"a column added", dtOracle, {},
         [](auto &, auto &d) {
             // Gives a single row for the new column. None of its properties is listed below it,
             // because there is nothing on the model's side to compare them with.
             ddlt::TestModel::Edit(T(d, kRoot)).Col(u"NOTE2"_s, u"VARCHAR2"_s, 10);
         },
         {u"エンティティ"_s, u"  KRD_G0_ROOT"_s, u"    属性"_s, u"      NOTE2: (存在しません) | NOTE2"_s}},
        {"a column dropped", dtOracle, {}, [](auto &, auto &d) { delete C(d, kRoot, u"UPD_AT"_s); },
         {u"エンティティ"_s, u"  KRD_G0_ROOT"_s, u"    属性"_s, u"      UPD_AT: UPD_AT | (存在しません)"_s}},
        {"a table rule added", dtOracle, {},
         [](auto &, auto &d) { T(d, kRoot)->Rules().Add(u"CK_NAME"_s, u"NAME <> 'X' "_s, false); },
         Root({u"    制約"_s, u"      CK_NAME: (存在しません) | NAME <> 'X'"_s})},
        {"a table dropped", dtOracle, {}, [](auto &, auto &d) { delete T(d, u"KRD_G0_OPT"_s); },
         {u"エンティティ"_s, u"  KRD_G0_OPT: KRD_G0_OPT | (存在しません)"_s}},
        {"a table added", dtOracle, {},
         [](auto &, TkrModelInstance &d) {
             // The constructor ties the table to its model, so the case neither adds it to a list
             // nor deletes it.
             auto *e = new TkrEntityInstance(&d, d.MaxID());
             // The row is headed by the physical name but shows the logical one on the side that
             // has the table: "KRD_NEW: (存在しません) | 新表".
             e->SetName(u"新表"_s);
             e->SetPhysicalName(u"KRD_NEW"_s);
             ddlt::TestModel::Edit(e).Col(u"ID"_s, u"NUMBER"_s, 9).Key();
         },
         {u"エンティティ"_s, u"  KRD_NEW: (存在しません) | 新表"_s}},
    };
    for (const Case &c : cases)
        Check(c);
}

// Shows how objects are paired. The primary key is matched as the key of its table, so renaming it
// gives a name row there and one more under each of the two relationships that refer to it. A
// relationship is matched by its name, so renaming one splits it into a row for the missing name
// and one for the new.
TEST(CompareCases, IndexesRelationshipsAndTriggers)
{
    // IsDescending holds one word per index column. "-1" reads as true and turns NAME into NAME
    // DESC on SQL Server, while a word that is no Boolean, such as 降順, counts as ascending and
    // gives no row. Properties the target does not keep, like the clustered flag on Oracle, are
    // set nonetheless and must stay silent.
    const Case cases[] = {
        {"key renamed: the key and the relationships that use it", dtOracle, {},
         [](auto &, auto &d) { T(d, kRoot)->PrimaryKey()->SetPhysicalName(u"PK_OTHER"_s); },
         {u"エンティティ"_s, u"  KRD_G0_ROOT"_s, u"    インデックス"_s, u"      KRD_G0_PK_ROOT"_s,
          u"        インデックス名: KRD_G0_PK_ROOT | PK_OTHER"_s, u"  KRD_G0_CHILD"_s, u"    リレーションシップ"_s,
          u"      KRD_G0_FK_CHILD"_s, u"        インデックス: KRD_G0_PK_ROOT | PK_OTHER"_s, u"  KRD_G0_REF"_s,
          u"    リレーションシップ"_s, u"      KRD_G0_FK_REF"_s,
          u"        インデックス: KRD_G0_PK_ROOT | PK_OTHER"_s}},
        {"index type", dtOracle, {},
         [](auto &, auto &d) { X(d, kRoot, u"KRD_G0_IX_NAME"_s)->SetIndexType(itUniqueK); },
         RootIndex(u"KRD_G0_IX_NAME"_s, {u"インデックスタイプ: 重複可能キー | 重複不可キー"_s})},
        {"index columns", dtOracle, {},
         [](auto &, auto &d) { X(d, kRoot, u"KRD_G0_IX_NAME"_s)->Columns().Add(C(d, kRoot, u"CODE"_s)); },
         RootIndex(u"KRD_G0_IX_NAME"_s, {u"カラム名: NAME | NAME, CODE"_s})},
        {"added columns", dtOracle, {},
         [](auto &, auto &d) { X(d, kRoot, u"KRD_G0_IX_NAME"_s)->AddColumns().Add(C(d, kRoot, u"CODE"_s)); },
         RootIndex(u"KRD_G0_IX_NAME"_s, {u"付加列: (存在しません) | CODE"_s})},
        {"clustered on SQL Server", dtSQLServer, {},
         [](auto &, auto &d) { X(d, kRoot, u"KRD_G0_IX_NAME"_s)->SetClustered(true); },
         RootIndex(u"KRD_G0_IX_NAME"_s, {u"クラスタ化: FALSE | TRUE"_s}, u"dbo.KRD_G0_ROOT"_s)},
        {"no clustered flag on Oracle", dtOracle, {},
         [](auto &, auto &d) { X(d, kRoot, u"KRD_G0_IX_NAME"_s)->SetClustered(true); }, {}},
        {"function index", dtOracle, {},
         [](auto &, auto &d) {
             // The index keeps its column NAME and gains an expression. The column list is still
             // the same on both sides, so the expression's row is the one that appears.
             TkrIndex *x = X(d, kRoot, u"KRD_G0_IX_NAME"_s);
             x->SetFuncIdx(true);
             x->SetFuncIdxDefinition(u"UPPER(NAME)"_s);
         },
         RootIndex(u"KRD_G0_IX_NAME"_s, {u"ファンクション索引: (存在しません) | UPPER(NAME)"_s})},
        {"column store on SQL Server", dtSQLServer, {},
         [](auto &, auto &d) { X(d, kRoot, u"KRD_G0_IX_NAME"_s)->SetColumnStore(true); },
         RootIndex(u"KRD_G0_IX_NAME"_s, {u"カラムストア: FALSE | TRUE"_s}, u"dbo.KRD_G0_ROOT"_s)},
        {"descending on SQL Server", dtSQLServer, {},
         [](auto &, auto &d) { X(d, kRoot, u"KRD_G0_IX_NAME"_s)->IsDescending() = QStringList{u"-1"_s}; },
         RootIndex(u"KRD_G0_IX_NAME"_s, {u"カラム名: NAME | NAME DESC"_s}, u"dbo.KRD_G0_ROOT"_s)},
        {"a descending flag that is no Boolean word", dtSQLServer, {},
         [](auto &m, auto &) { X(m, kRoot, u"KRD_G0_IX_NAME"_s)->IsDescending() = QStringList{u"降順"_s}; }, {}},
        {"no descending on Oracle", dtOracle, {},
         [](auto &, auto &d) { X(d, kRoot, u"KRD_G0_IX_NAME"_s)->IsDescending() = QStringList{u"-1"_s}; }, {}},
        {"an index dropped", dtOracle, {}, [](auto &, auto &d) { delete X(d, kRoot, u"KRD_G0_IX_NAME"_s); },
         {u"エンティティ"_s, u"  KRD_G0_ROOT"_s, u"    インデックス"_s,
          u"      KRD_G0_IX_NAME: KRD_G0_IX_NAME | (存在しません)"_s}},
        {"an index added", dtOracle, {},
         [](auto &, auto &d) { ddlt::TestModel::Edit(T(d, kRoot)).Index(u"IX_NEW"_s, {u"UPD_AT"_s}); },
         {u"エンティティ"_s, u"  KRD_G0_ROOT"_s, u"    インデックス"_s, u"      IX_NEW: (存在しません) | IX_NEW"_s}},
        // The key stands under the child the comparison paired: the same
        // table, whatever the model's spelling.
        {"a child table's name in another case", dtMySQL, {},
         [](auto &, auto &d) { T(d, u"KRD_G0_REF"_s)->SetPhysicalName(u"krd_g0_ref"_s); }, {}},
        {"ON UPDATE on PostgreSQL", dtPostgreSQL, {},
         [](auto &, auto &d) { R(d, u"KRD_G0_FK_REF"_s)->SetParentUpdate(raNone); },
         {u"エンティティ"_s, u"  KRD_G0_REF"_s, u"    リレーションシップ"_s, u"      KRD_G0_FK_REF"_s,
          u"        親の変更: 連鎖 | 何もしない"_s}},
        {"ON UPDATE on DB2", dtDB2, {}, [](auto &, auto &d) { R(d, u"KRD_G0_FK_REF"_s)->SetParentUpdate(raRestrict); },
         {u"エンティティ"_s, u"  KRD_G0_REF"_s, u"    リレーションシップ"_s, u"      KRD_G0_FK_REF"_s,
          u"        親の変更: 連鎖 | 禁止"_s}},
        {"no ON UPDATE on Oracle", dtOracle, {},
         [](auto &, auto &d) { R(d, u"KRD_G0_FK_REF"_s)->SetParentUpdate(raNone); }, {}},
        {"ON DELETE", dtOracle, {}, [](auto &, auto &d) { R(d, u"KRD_G0_FK_CHILD"_s)->SetParentDelete(raRestrict); },
         {u"エンティティ"_s, u"  KRD_G0_CHILD"_s, u"    リレーションシップ"_s, u"      KRD_G0_FK_CHILD"_s,
          u"        親の削除: 連鎖 | 禁止"_s}},
        {"a relationship renamed", dtOracle, {},
         [](auto &, auto &d) { R(d, u"KRD_G0_FK_REF"_s)->SetPhysicalName(u"FK_OTHER"_s); },
         {u"エンティティ"_s, u"  KRD_G0_REF"_s, u"    リレーションシップ"_s, u"      FK_OTHER: (存在しません) | FK_OTHER"_s,
          u"      KRD_G0_FK_REF: KRD_G0_FK_REF | (存在しません)"_s}},
        {"trigger text", dtMySQL, {},
         [](auto &, auto &d) {
             // The text is given as lines, and a row shows the line break as one blank. With the
             // four blanks of indentation this makes the five between KRD_G0_ROOT and FOR in the
             // expected text.
             T(d, kRoot)->Triggers()[0]->SetDDL({u"CREATE TRIGGER KRD_TR BEFORE INSERT ON KRD_G0_ROOT"_s,
                                                 u"    FOR EACH ROW SET NEW.UPD_AT = NOW()"_s});
         },
         {u"エンティティ"_s, u"  KRD_G0_ROOT"_s, u"    トリガー"_s, u"      KRD_TR"_s,
          u"        DDL: CREATE TRIGGER KRD_TR BEFORE UPDATE ON KRD_G0_ROOT     FOR EACH ROW SET NEW.UPD_AT = "
          u"NOW() | CREATE TRIGGER KRD_TR BEFORE INSERT ON KRD_G0_ROOT     FOR EACH ROW SET NEW.UPD_AT = NOW()"_s}},
        {"trigger text read as one text with line feeds", dtMySQL, {},
         [](auto &, auto &d) {
             // One string with line feeds inside, against the model's separate lines. The breaks
             // at the start and the end must not count, nor the way the text is split into list
             // entries.
             T(d, kRoot)->Triggers()[0]->SetDDL(
                 {u"\nCREATE TRIGGER KRD_TR BEFORE UPDATE ON KRD_G0_ROOT\n    FOR EACH ROW SET NEW.UPD_AT = NOW()\n"_s});
         },
         {}},
        {"a trigger dropped", dtPostgreSQL, {}, [](auto &, auto &d) { delete T(d, kRoot)->Triggers()[0]; },
         {u"エンティティ"_s, u"  KRD_G0_ROOT"_s, u"    トリガー"_s, u"      KRD_TR: KRD_TR | (存在しません)"_s}},
        {"a trigger added", dtMySQL, {},
         [](auto &, auto &d) {
             // A trigger that just one side has is shown by its name, not its text, and the KRD_TR
             // already there must stay out of the rows.
             ddlt::TestModel::Edit(T(d, kRoot)).Trigger(u"KRD_TR2"_s, {u"CREATE TRIGGER KRD_TR2"_s});
         },
         {u"エンティティ"_s, u"  KRD_G0_ROOT"_s, u"    トリガー"_s, u"      KRD_TR2: (存在しません) | KRD_TR2"_s}},
    };
    for (const Case &c : cases)
        Check(c);
}

// Storage options by target. Texts that are not set show as (存在しません), while switches and choices
// always have a value and show it, such as FALSE, DEFAULT or TRANSACTION. When nothing but the
// storage kind differs, the row stays but is preset to nothing, and the nodes above it show the
// same [0].
TEST(CompareCases, Storage)
{
    const Case cases[] = {
        {"tablespace", dtOracle, Extent, [](auto &, auto &d) { S(d).SetTableSpace(u"DATA"_s); },
         RootStorage({u"表領域: (存在しません) | DATA"_s})},
        {"logging and cache", dtOracle, Extent,
         [](auto &, auto &d) {
             S(d).SetLogging(true);
             S(d).SetCache(true);
         },
         RootStorage({u"LOGGING: FALSE | TRUE"_s, u"CACHE: FALSE | TRUE"_s})},
        {"space and transactions", dtOracle, Extent,
         [](auto &m, auto &d) {
             // Given to the model as well, so that one row of this case has a value on both sides;
             // the other three show a missing value on the left.
             S(m).SetPctFree(u"10"_s);
             S(d).SetPctFree(u"20"_s);
             S(d).SetPctUsed(u"40"_s);
             S(d).SetIniTrans(u"2"_s);
             S(d).SetMaxTrans(u"255"_s);
         },
         RootStorage({u"PCT FREE: 10 | 20"_s, u"PCT USED: (存在しません) | 40"_s, u"INI TRANS: (存在しません) | 2"_s,
                      u"MAX TRANS: (存在しません) | 255"_s})},
        {"extents", dtOracle, Extent,
         [](auto &, auto &d) {
             // Eight settings, eight rows. BUFFER POOL is the one with a value on the left, for a
             // choice left alone reads DEFAULT.
             TkrStorage &st = S(d);
             st.SetInitExtent(u"64"_s);
             st.SetNextExtent(u"1024"_s);
             st.SetPctIncrease(u"0"_s);
             st.SetMinExtent(u"1"_s);
             st.SetMaxExtent(u"UNLIMITED"_s);
             st.SetFreeLists(u"1"_s);
             st.SetFreeGroup(u"2"_s);
             st.SetBufferPool(bpKeep);
         },
         RootStorage({u"INIT EXTENT: (存在しません) | 64"_s, u"NEXT EXTENT: (存在しません) | 1024"_s,
                      u"PCT INCREASE: (存在しません) | 0"_s, u"MIN EXTENT: (存在しません) | 1"_s,
                      u"MAX EXTENT: (存在しません) | UNLIMITED"_s, u"FREE LISTS: (存在しません) | 1"_s,
                      u"FREE LIST GROUP: (存在しません) | 2"_s, u"BUFFER POOL: DEFAULT | KEEP"_s})},
        {"groups whose options are off", dtOracle,
         [](TkrDBOption &o) {
             o.ShowExtent = true;
             // The main switch stays on and the five groups beneath it go off, so the case proves
             // that each group is obeyed by itself.
             o.ShowExtentTBS = o.ShowExtentCacheLog = o.ShowExtentPct = o.ShowExtentTrn = o.ShowExtentStorage = false;
         },
         [](auto &, auto &d) {
             // One value from each of the five groups follows: table space, logging, PCT FREE, INI
             // TRANS and the first extent. A group that ignored its option would show its row
             // here.
             S(d).SetTableSpace(u"DATA"_s);
             S(d).SetLogging(true);
             S(d).SetPctFree(u"20"_s);
             S(d).SetIniTrans(u"2"_s);
             S(d).SetInitExtent(u"64"_s);
         },
         {}},
        {"on commit", dtOracle, Extent, [](auto &, auto &d) { S(d).SetOnCommit(ocSession); },
         RootStorage({u"ON COMMIT: TRANSACTION | SESSION"_s})},
        {"the storage kind alone is preset to nothing", dtOracle, Extent,
         [](auto &, auto &d) { S(d).SetStorageType(stRange); },
         {u"エンティティ [0]"_s, u"  KRD_G0_ROOT [0]"_s, u"    領域情報: 標準 | レンジパーティション [0]"_s}},
        {"partition key", dtOracle, Extent,
         [](auto &m, auto &d) {
             // Both sides get the same partitions first, then the database's key is changed. The
             // partitions and the kind remain equal, so the key is the single row.
             Partitioned(m);
             Partitioned(d);
             S(d).SetPartitionKey(u"UPD_AT"_s);
         },
         RootStorage({u"PARTITION KEY: ROOT_ID | UPD_AT"_s})},
        {"a partition's options", dtOracle, [](TkrDBOption &o) { o.ShowExtent = true;
             // Needed together with ShowExtent, because the case also sets in-memory values of a
             // partition, which the version number lets in.
             o.DBVersionEx = 12010002; },
         [](auto &m, auto &d) {
             Partitioned(m);
             Partitioned(d);
             // Index 1 is P2, whose bound Partitioned set to MAXVALUE; hence the row "MAXVALUE |
             // 200".
             TkrPartition *p = S(d).Partitions()[1];
             p->HighValue = u"200"_s;
             p->TableSpace = u"DATA"_s;
             p->Logging = true;
             p->PctFree = u"5"_s;
             p->IniTrans = u"4"_s;
             p->NextExtent = u"128"_s;
             p->BufferPool = bpRecycle;
             p->InMemoryInf.bUsed = true;
             // The unset priority of a partition reads (存在しません), unlike the 未指定 that the table's
             // own in-memory settings show.
             p->InMemoryInf.wDetail.Priority = u"LOW"_s;
         },
         RootStorage({u"P2"_s, u"  HIGH VALUE: MAXVALUE | 200"_s, u"  表領域: (存在しません) | DATA"_s,
                      u"  LOGGING: FALSE | TRUE"_s, u"  PCT FREE: (存在しません) | 5"_s, u"  INI TRANS: (存在しません) | 4"_s,
                      u"  NEXT EXTENT: (存在しません) | 128"_s, u"  BUFFER POOL: DEFAULT | RECYCLE"_s, u"  IM列ストア"_s,
                      u"    使用有無: FALSE | TRUE"_s, u"    優先度: (存在しません) | LOW"_s})},
        {"a partition added and one renamed pair by name", dtOracle, Extent,
         [](auto &m, auto &d) {
             Partitioned(m);
             Partitioned(d);
             // Were partitions paired by position, this would be one changed partition. By name,
             // P2 is missing in the database and P_MAX is new, so both get a row of their own, and
             // their equal bounds are not looked at.
             S(d).Partitions()[1]->PartitionName = u"P_MAX"_s;
             Part(S(d), u"P3"_s, u"300"_s);
         },
         RootStorage({u"P2: P2 | (存在しません)"_s, u"P_MAX: (存在しません) | P_MAX"_s, u"P3: (存在しません) | P3"_s})},
        {"a sub-partition's options", dtOracle, [](TkrDBOption &o) { o.ShowExtent = true;
             o.DBVersionEx = 12010002; },
         [](auto &m, auto &d) {
             Partitioned(m);
             Partitioned(d);
             TkrSubPartition *p = S(d).SubPartitions()[0];
             p->HighValue = u"'A'"_s;
             p->TableSpace = u"DATA"_s;
             // Set without the switch bUsed, so the compression row has to appear even though 使用有無
             // is the same on both sides.
             p->InMemoryInf.wDetail.Comp = u"FOR DML"_s;
             // Attached to P1 like SP1, but unknown to the model, so it gives one row with its
             // name and none for its options.
             SubPart(S(d), u"P1"_s, u"SP2"_s);
         },
         RootStorage({u"SP1"_s, u"  HIGH VALUE: (存在しません) | 'A'"_s, u"  表領域: (存在しません) | DATA"_s,
                      u"  IM列ストア"_s, u"    圧縮方法: (存在しません) | FOR DML"_s, u"SP2: (存在しません) | SP2"_s})},
        {"an index's storage", dtOracle, Extent,
         [](auto &, auto &d) { X(d, kRoot, u"KRD_G0_IX_NAME"_s)->Storage().SetTableSpace(u"IDX"_s); },
         RootIndex(u"KRD_G0_IX_NAME"_s, {u"領域情報"_s, u"  表領域: (存在しません) | IDX"_s})},
        {"SQL Server", dtSQLServer, Extent,
         [](auto &, auto &d) {
             TkrStorage &st = S(d);
             st.SetFillFactor(u"80"_s);
             // Flipped rather than set, so the two sides differ whatever the default is; the
             // expected row "TRUE | FALSE" then also fixes that default as on.
             st.SetAllowPageLocks(!st.AllowPageLocks());
             st.SetIgnoreDupKey(true);
             st.SetFileGroup(u"FG2"_s);
             st.SetPartitionScheme(u"PS_DATE"_s);
             st.SetPartitionColumn(u"UPD_AT"_s);
             st.SetPctFree(u"20"_s); // not kept by SQL Server
         },
         RootStorage({u"Fill Factor: (存在しません) | 80"_s, u"ページロックを許可: TRUE | FALSE"_s,
                      u"挿入時のエラーを無視する: FALSE | TRUE"_s, u"ファイルグループ: (存在しません) | FG2"_s,
                      u"パーティション名: (存在しません) | PS_DATE"_s, u"パーティション列名: (存在しません) | UPD_AT"_s},
                     u"dbo.KRD_G0_ROOT"_s)},
        {"DB2", dtDB2, Extent,
         [](auto &, auto &d) {
             S(d).SetDB2TableSpace(u"TS1"_s);
             S(d).SetDB2IndexSpace(u"TS2"_s);
             S(d).SetDB2LargeSpace(u"TS3"_s);
         },
         RootStorage({u"表スペース: (存在しません) | TS1"_s, u"索引分離スペース: (存在しません) | TS2"_s,
                      u"分離LARGEスペース: (存在しません) | TS3"_s})},
        {"HiRDB table", dtHiRDB, Extent,
         [](auto &, auto &d) {
             // Two of these codes show as words: "Y" for reuse reads する against しない, and "1" for
             // the lock unit reads ページ against 行 for an unset one. The remaining texts are shown
             // as they are.
             TkrStorage &st = S(d);
             st.SetHiRRDArea(u"RD1"_s);
             st.SetHiRPct(u"10"_s);
             st.SetHiRPctUse(u"80"_s);
             st.SetHiRReUse(u"Y"_s);
             st.SetHiRSegMax(u"5"_s);
             st.SetHiRLock(u"1"_s);
             st.SetHiRFix(u"FIX"_s);
         },
         RootStorage({u"RDエリア: (存在しません) | RD1"_s, u"PCT FREE: (存在しません) | 10"_s,
                      u"PCT USED: (存在しません) | 80"_s, u"空き領域の再利用: しない | する"_s,
                      u"セグメントの上限: (存在しません) | 5"_s, u"排他資源単位: 行 | ページ"_s,
                      u"FIXテーブル: (存在しません) | FIX"_s})},
        {"HiRDB index: only its area and free space", dtHiRDB, Extent,
         [](auto &, auto &d) {
             TkrStorage &st = X(d, kRoot, u"KRD_G0_IX_NAME"_s)->Storage();
             st.SetHiRRDArea(u"RD2"_s);
             st.SetHiRPct(u"10"_s);
             // Set on purpose along with the lock below: a HiRDB table shows both, an index must
             // show neither.
             st.SetHiRPctUse(u"80"_s);
             st.SetHiRLock(u"1"_s);
         },
         RootIndex(u"KRD_G0_IX_NAME"_s,
                   {u"領域情報"_s, u"  RDエリア: (存在しません) | RD2"_s, u"  PCT FREE: (存在しません) | 10"_s})},
        {"no storage on PostgreSQL", dtPostgreSQL, Extent, [](auto &, auto &d) { S(d).SetTableSpace(u"DATA"_s); },
         {}},
    };
    for (const Case &c : cases)
        Check(c);
}

// Views differ in their text, their own name and comment, or their select items. Whether names are
// compared hangs on the comment options, since a comment is the one place in the database where a
// logical name can be kept.
TEST(CompareCases, Views)
{
    const auto logicalNamesInComments = [](TkrDBOption &o) { o.ColCommentType = ctBothStr; };
    // Select items are addressed from 0: item 1 is R.NAME and item 2 is C.AMOUNT, the last, so
    // deleting it leaves the items before it in place.
    const Case cases[] = {
        {"view logical name", dtOracle, [](TkrDBOption &o) { o.TabCommentType = ctLogicalName; },
         [](auto &, auto &d) { V(d)->SetName(u"別ビュー"_s); },
         {u"ビュー"_s, u"  KRD_V_ROOT"_s, u"    ビュー名: KRD_V_ROOT | 別ビュー"_s}},
        {"view DDL", dtOracle, {}, [](auto &, auto &d) { V(d)->SetDDL(u"SELECT 1 FROM DUAL"_s); },
         {u"ビュー"_s, u"  KRD_V_ROOT"_s, u"    DDL: %VIEWDDL% | SELECT 1 FROM DUAL"_s}},
        {"view DDL differing in line breaks and blanks at its ends", dtOracle, {},
         [](auto &m, auto &d) { V(d)->SetDDL(u"\r\n  "_s + V(m)->DDL() + u" \t\r\n"_s); }, {}},
        {"view definition", dtOracle, {}, [](auto &, auto &d) { V(d)->SetDefinition(u"別の説明"_s); },
         {u"ビュー"_s, u"  KRD_V_ROOT"_s, u"    定義: ビューの説明 | 別の説明"_s}},
        // Select-item names are compared where the model writes them into the
        // column comments; elsewhere they come back as the columns' names.
        {"select item name", dtOracle, logicalNamesInComments, [](auto &, auto &d) { V(d)->Columns().SetName(1, u"名前"_s); },
         {u"ビュー"_s, u"  KRD_V_ROOT"_s, u"    属性"_s, u"      R.NAME"_s, u"        論理名: ROOT_NAME | 名前"_s}},
        {"select item comment", dtOracle, {},
         [](auto &, auto &d) { V(d)->Columns().SetDefinition(2, u"金額"_s); },
         {u"ビュー"_s, u"  KRD_V_ROOT"_s, u"    属性"_s, u"      C.AMOUNT"_s, u"        定義: (存在しません) | 金額"_s}},
        {"a select item the database lacks", dtOracle, logicalNamesInComments, [](auto &, auto &d) { V(d)->Columns().Delete(2); },
         {u"ビュー"_s, u"  KRD_V_ROOT"_s, u"    属性"_s, u"      C.AMOUNT"_s,
          u"        論理名: AMOUNT | (存在しません)"_s}},
        {"no view comments on MySQL", dtMySQL, {},
         [](auto &, auto &d) {
             // The view's comment and that of a select item are both changed, as either could slip
             // through on its own.
             V(d)->SetDefinition(u"別の説明"_s);
             V(d)->Columns().SetDefinition(0, u"別"_s);
         },
         {}},
        {"a view dropped", dtOracle, {}, [](auto &, auto &d) { delete V(d); },
         {u"ビュー"_s, u"  KRD_V_ROOT: KRD_V_ROOT | (存在しません)"_s}},
    };
    for (const Case &c : cases)
        Check(c);
}
