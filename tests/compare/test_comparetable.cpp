/*
 * Calls the comparators one by one on small hand-built models and checks the difference tree they
 * leave. A test sets up a model and its database side, changes what it needs, and passes both to
 * CompareEntity, CompareView, CompareIndex or CompareRelation with a folder to hang the result on,
 * or has BuildDiffTree do the whole run. No difference means a null result. Otherwise the node is
 * rendered to indented rows, where the model stands left of the bar and the database right. Some
 * tests also read the node's columns directly: 0 for the model, 1 for the preset choice, 2 for the
 * database.
 */
#include <gtest/gtest.h>

#include "compare/comparetable.h"
#include "compare/difftestutil.h"
#include "model/attribute.h"
#include "model/definition.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/view.h"

using namespace Qt::StringLiterals;

namespace {

// A model and the model read from its database, of one target type.
struct Pair
{
    // Declared ahead of setup and tree, which refer to them, so that they are destroyed last. Keep
    // this order when adding members.
    TkrModelInstance model, db;
    TkrCompareSetup setup;
    TkrDiffTree tree{ddModel};
    TkrDiffNode *folder = nullptr;

    // Gives both sides the same target type and makes the folder that the comparators need as a
    // parent. Options other than the type stay at their defaults; a test sets them on the model
    // side, which is where the comparison is expected to read them.
    explicit Pair(TkrDatabaseType type = dtOracle)
    {
        model.DBOption.DBType = type;
        db.DBOption.DBType = type;
        setup.Model = &model;
        setup.Database = &db;
        folder = tree.Add(nullptr, u"エンティティ"_s, TkrDiffNode::nkFolder, 67);
    }
    // Uses one name as both logical and physical name. A test about logical names has to set them
    // again afterwards. The table belongs to the model from its construction, so Entities()[0]
    // finds the first one made.
    static TkrEntityInstance *Table(TkrModelInstance &m, const QString &name, const QString &schema = {})
    {
        auto *e = new TkrEntityInstance(&m, m.MaxID());
        e->SetName(name);
        e->SetPhysicalName(name);
        e->SetSchema(schema);
        return e;
    }
    // Columns stand in the order in which they are made, which is what the position rows are
    // about. A length of 0 is for types that have none or that carry it in their text.
    static TkrAttribute *Column(TkrEntityInstance *e, const QString &name, const QString &type, int length = 0)
    {
        auto *a = new TkrAttribute(e, e->OwnerModel()->MaxID());
        a->SetName(name);
        a->SetColumnName(name);
        a->SetDataType(type);
        a->SetDataLength(length);
        return a;
    }
};

using difftest::Rows;

} // namespace

TEST(CompareTable, IdenticalTablesLeaveNothing)
{
    Pair p;
    for (TkrModelInstance *m : {&p.model, &p.db}) {
        TkrEntityInstance *t = Pair::Table(*m, u"T"_s);
        Pair::Column(t, u"ID"_s, u"NUMBER"_s, 10);
        t->Rules().Add(u"CK"_s, u"ID > 0"_s, false);
    }
    // A null result alone would not do: the comparator may have begun a node before it knew there
    // was nothing to say, and the next line checks that none stays behind in the folder.
    EXPECT_EQ(CompareEntity(p.tree, p.setup, p.folder, p.model.Entities()[0], p.db.Entities()[0]), nullptr);
    EXPECT_EQ(p.folder->Count(), 0);
}

TEST(CompareTable, ColumnsPairByNameAndEachDifferenceIsARow)
{
    Pair p;
    TkrEntityInstance *m = Pair::Table(p.model, u"T"_s);
    TkrEntityInstance *d = Pair::Table(p.db, u"T"_s);
    // ID and id pair although their case differs, while the types VARCHAR2(10) and varchar2(10) do
    // not count as equal. One column thus shows both rules.
    TkrAttribute *mid = Pair::Column(m, u"ID"_s, u"VARCHAR2"_s, 10);
    // The database side is given neither the key nor the NOT NULL flag. The key is reported once,
    // under the indexes, and the flag not at all.
    mid->SetIsPrimaryKey(true);
    mid->SetNotNull(true);
    Pair::Column(m, u"A"_s, u"NUMBER"_s, 5)->SetDefaultValue(u"0"_s);
    Pair::Column(m, u"B"_s, u"NUMBER"_s, 5)->SetDefaultValue(u"1"_s);
    Pair::Column(m, u"C"_s, u"CHAR"_s, 1)->SetDefaultValue(u"'A'"_s);
    Pair::Column(m, u"D"_s, u"NUMBER"_s, 5)->SetDefaultValue(u"(1)"_s);
    // Stands first, so every shared column has another number in the database than in the model.
    // No position row is expected, since their order among themselves is unchanged.
    Pair::Column(d, u"EXTRA"_s, u"DATE"_s);
    Pair::Column(d, u"id"_s, u"varchar2"_s, 10);
    Pair::Column(d, u"A"_s, u"NUMBER"_s, 5)->SetDefaultValue(u"((0))"_s);
    Pair::Column(d, u"B"_s, u"NUMBER"_s, 5)->SetDefaultValue(u"10"_s);
    Pair::Column(d, u"C"_s, u"CHAR"_s, 1)->SetDefaultValue(u"'A'::bpchar"_s);
    Pair::Column(d, u"D"_s, u"NUMBER"_s, 5)->SetDefaultValue(u"1::integer"_s);
    TkrDiffNode *node = CompareEntity(p.tree, p.setup, p.folder, m, d);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->Text, u"T"_s);
    const QStringList expected = {
        u"属性"_s,
        // The database-only column comes first.
        u"  EXTRA: (存在しません) | EXTRA"_s,
        u"  ID"_s,
        // Type texts compare exactly; a key column gets no NOT NULL row.
        u"    データタイプ: VARCHAR2(10) | varchar2(10)"_s,
        // 0 against ((0)), 'A' against 'A'::bpchar and (1) against 1::integer
        // agree; 1 and 10 do not.
        u"  B"_s,
        u"    デフォルト: 1 | 10"_s,
        // The database table has no key.
        u"インデックス"_s,
        u"  主キー"_s,
        u"    カラム名: ID | (存在しません)"_s,
    };
    EXPECT_EQ(Rows(node), expected) << Rows(node).join(u'\n').toStdString();
    // The preset choice of the table's node. It is 1 for a real difference in a tree made with
    // ddModel; a table whose storage kind alone differs has 0 here.
    EXPECT_EQ(node->SubItems[1], u"1"_s);
}

// Positions show when the columns both sides hold stand in another order,
// whatever else was added or dropped; a column only pushed along by an added
// one is no move.
TEST(CompareTable, PositionsShowWhenTheSharedColumnsStandInAnotherOrder)
{
    struct Case
    {
        const char *what;
        QStringList model, db, positions;
    };
    // In the third case the shared columns read C, A, B in the model and A, B, C in the database.
    // Each of them changes its number, so there are three rows: C 1 to 3, A 2 to 1, B 3 to 2. N is
    // in the model alone and gets no position. In the last three cases the shared order is A, B on
    // both sides.
    const QList<Case> cases = {
        {"swapped", {u"A"_s, u"B"_s}, {u"B"_s, u"A"_s}, {u"A 1 | 2"_s, u"B 2 | 1"_s}},
        {"swapped, the database has one more",
         {u"A"_s, u"B"_s},
         {u"B"_s, u"A"_s, u"C"_s},
         {u"A 1 | 2"_s, u"B 2 | 1"_s}},
        {"moved to the front, the model has one more",
         {u"C"_s, u"A"_s, u"B"_s, u"N"_s},
         {u"A"_s, u"B"_s, u"C"_s},
         {u"C 1 | 3"_s, u"A 2 | 1"_s, u"B 3 | 2"_s}},
        {"one added in the middle", {u"A"_s, u"N"_s, u"B"_s}, {u"A"_s, u"B"_s}, {}},
        {"one dropped from the middle", {u"A"_s, u"B"_s}, {u"A"_s, u"X"_s, u"B"_s}, {}},
        {"one added at the end", {u"A"_s, u"B"_s, u"N"_s}, {u"A"_s, u"B"_s}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Pair p;
        TkrEntityInstance *m = Pair::Table(p.model, u"T"_s);
        TkrEntityInstance *d = Pair::Table(p.db, u"T"_s);
        // One type for all columns, so that nothing but existence and position can differ.
        for (const QString &n : c.model)
            Pair::Column(m, n, u"DATE"_s);
        for (const QString &n : c.db)
            Pair::Column(d, n, u"DATE"_s);
        TkrDiffNode *node = CompareEntity(p.tree, p.setup, p.folder, m, d);
        // Holds even for the cases without position rows, because each of those has a column that
        // just one side knows.
        ASSERT_TRUE(node);
        const QStringList rows = Rows(node);
        QStringList positions;
        QString column;
        // Rows come as flat text, so the column is remembered on the way down: a row with exactly
        // two blanks is a column, one with four and 位置 belongs to the last column seen. Cutting 8
        // characters removes the four blanks, the two of 位置, the colon and the blank after it.
        // Taking the part before the first colon drops the sides of a one-sided column.
        for (const QString &r : rows)
            if (r.startsWith(u"    位置: "_s))
                positions << column + u' ' + r.mid(8);
            else if (r.startsWith(u"  "_s) && !r.startsWith(u"   "_s))
                column = r.trimmed().section(u':', 0, 0);
        EXPECT_EQ(positions, c.positions) << rows.join(u'\n').toStdString();
    }
}

// Rules pair by name without regard to case, CK_B with ck_b here. A rule of the database alone is
// listed by name inside a group 制約; a rule the model has becomes a row 制約 directly under the
// table, showing the two conditions.
TEST(CompareTable, RulesStandWhereTheModelUpdateLooksForThem)
{
    Pair p;
    TkrEntityInstance *m = Pair::Table(p.model, u"T"_s);
    TkrEntityInstance *d = Pair::Table(p.db, u"T"_s);
    // The blanks around the condition are there to be dropped: the expected row reads "A > 0".
    m->Rules().Add(u"CK_A"_s, u" A > 0 "_s, false);
    m->Rules().Add(u"CK_B"_s, u"B > 0"_s, false);
    d->Rules().Add(u"ck_b"_s, u"B > 1"_s, false);
    d->Rules().Add(u"CK_DB"_s, u"C IS NOT NULL"_s, false);
    TkrDiffNode *node = CompareEntity(p.tree, p.setup, p.folder, m, d);
    ASSERT_TRUE(node);
    EXPECT_EQ(Rows(node), (QStringList{u"制約"_s, u"  CK_DB: (存在しません) | C IS NOT NULL"_s,
                                       u"制約: A > 0 | (存在しません)"_s, u"制約: B > 0 | B > 1"_s}))
        << Rows(node).join(u'\n').toStdString();
}

// A column's check the model names is that constraint: the same condition
// under another name is a difference, shown with both names.
TEST(CompareTable, ANamedColumnCheckUnderAnotherNameIsADifference)
{
    struct Case
    {
        const char *what;
        QString modelName, modelRule, dbName, dbRule;
        QStringList rows;
    };
    // Both names are written out when the model names its check, has a condition for it, and the
    // server's name differs in more than case. With equal names the row shows the bare conditions.
    // A name the server chose for an unnamed check is ignored, and so is a model name that has no
    // condition to go with it.
    const QList<Case> cases = {
        {"renamed",
         u"ck_a"_s,
         u"X >= 0"_s,
         u"ck_b"_s,
         u"X >= 0"_s,
         {u"属性"_s, u"  X"_s,
          u"    制約: CONSTRAINT ck_a CHECK (X >= 0) | CONSTRAINT ck_b CHECK (X >= 0)"_s}},
        {"renamed and changed",
         u"ck_a"_s,
         u"X >= 0"_s,
         u"ck_b"_s,
         u"X > 1"_s,
         {u"属性"_s, u"  X"_s,
          u"    制約: CONSTRAINT ck_a CHECK (X >= 0) | CONSTRAINT ck_b CHECK (X > 1)"_s}},
        {"the same name in another case", u"CK_A"_s, u"X >= 0"_s, u"ck_a"_s, u"X >= 0"_s, {}},
        {"the model names none: the server's name is no difference",
         QString(),
         u"X >= 0"_s,
         u"t_x_check"_s,
         u"X >= 0"_s,
         {}},
        {"a name without a rule of its own is not written",
         u"ck_a"_s,
         QString(),
         u"t_x_check"_s,
         u"X IN (1,2)"_s,
         {u"属性"_s, u"  X"_s, u"    制約: (存在しません) | X IN (1,2)"_s}},
        {"only the condition differs",
         u"ck_a"_s,
         u"X >= 0"_s,
         u"ck_a"_s,
         u"X > 1"_s,
         {u"属性"_s, u"  X"_s, u"    制約: X >= 0 | X > 1"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Equal tables apart from the check, so a null node is a valid outcome here: two of the
        // cases expect no rows.
        Pair p(dtPostgreSQL);
        TkrEntityInstance *m = Pair::Table(p.model, u"T"_s);
        TkrEntityInstance *d = Pair::Table(p.db, u"T"_s);
        TkrAttribute *mx = Pair::Column(m, u"X"_s, u"INTEGER"_s);
        TkrAttribute *dx = Pair::Column(d, u"X"_s, u"INTEGER"_s);
        mx->SetRuleName(c.modelName);
        mx->SetRuleValue(c.modelRule);
        dx->SetRuleName(c.dbName);
        dx->SetRuleValue(c.dbRule);
        TkrDiffNode *node = CompareEntity(p.tree, p.setup, p.folder, m, d);
        EXPECT_EQ(node ? Rows(node) : QStringList(), c.rows)
            << (node ? Rows(node).join(u'\n').toStdString() : "");
    }
}

// The same two tables are compared for three targets. They differ in every property the test looks
// at, and the target alone decides which of these differences come out as rows.
TEST(CompareTable, TargetTypeDecidesWhichRowsAreCompared)
{
    struct Case
    {
        const char *what;
        TkrDatabaseType type;
        // Kept apart from the type because the comparison reads it from the setup. With it the
        // column's logical name gives no row, while the table's still does.
        bool azure;
        QStringList rows;
    } cases[] = {
        {"Oracle", dtOracle, false,
         {u"エンティティ名: 表 | 別"_s, u"属性"_s, u"  X"_s, u"    属性名: 甲 | 乙"_s, u"    制約: X > 0 | (存在しません)"_s}},
        {"MySQL: no column rule, the engine", dtMySQL, false,
         {u"エンティティ名: 表 | 別"_s, u"ストレージエンジン: InnoDB | MyISAM"_s, u"属性"_s, u"  X"_s,
          u"    属性名: 甲 | 乙"_s}},
        {"Azure: no column name, still the table name", dtSQLAzure, true,
         {u"エンティティ名: 表 | 別"_s, u"属性"_s, u"  X"_s, u"    制約: X > 0 | (存在しません)"_s,
          u"    照合順序: Japanese_CI_AS | (存在しません)"_s}},
    };
    for (const Case &c : cases) {
        Pair p(c.type);
        p.setup.IsAzure = c.azure;
        // Asks for logical names in both kinds of comment; without it the name rows would be
        // missing for every target and the Azure case would prove nothing.
        p.model.DBOption.TabCommentType = ctLogicalName;
        p.model.DBOption.ColCommentType = ctLogicalName;
        TkrEntityInstance *m = Pair::Table(p.model, u"T"_s, u"S"_s);
        TkrEntityInstance *d = Pair::Table(p.db, u"T"_s, u"S"_s);
        m->SetName(u"表"_s);
        d->SetName(u"別"_s);
        m->SetEngine(u"InnoDB"_s);
        d->SetEngine(u"MyISAM"_s);
        TkrAttribute *mx = Pair::Column(m, u"X"_s, u"DATE"_s);
        TkrAttribute *dx = Pair::Column(d, u"X"_s, u"DATE"_s);
        mx->SetName(u"甲"_s);
        dx->SetName(u"乙"_s);
        // The database column has no rule. The row shows the placeholder already replaced, as "X >
        // 0", and MySQL expects none at all.
        mx->SetRuleValue(u"@ > 0"_s);
        // Set for each target, but the Azure case is the one that expects a collation row.
        mx->SetCollate(u"Japanese_CI_AS"_s);
        TkrDiffNode *node = CompareEntity(p.tree, p.setup, p.folder, m, d);
        ASSERT_TRUE(node) << c.what;
        EXPECT_EQ(Rows(node), c.rows) << c.what << "\n" << Rows(node).join(u'\n').toStdString();
    }
}

// Checks the text ModelCheckText makes from a column's rule and its code set. The rule comes first
// with @ replaced by the column name, then the list of codes joined with AND; a column with one of
// the two gets just that part.
TEST(CompareTable, CheckTextCarriesTheCodeListOfAConstrainingCodeSet)
{
    Pair p;
    TkrEntityInstance *t = Pair::Table(p.model, u"T"_s);
    auto *chars = new TkrCodeDefine(&p.model, p.model.MaxID());
    // The second code contains a quote, which must be doubled inside the literal: B' becomes
    // 'B'''.
    chars->SetCodeList({u"A"_s, u"B'"_s});
    // Makes the code set binding. When it is switched off further down, the same column yields its
    // rule with no list behind it.
    chars->SetSeiyaku(true);
    auto *nums = new TkrCodeDefine(&p.model, p.model.MaxID());
    nums->SetCodeList({u"1"_s, u"2"_s});
    nums->SetSeiyaku(true);
    TkrAttribute *code = Pair::Column(t, u"CODE"_s, u"CHAR"_s, 1);
    code->SetCodeDefine(chars);
    EXPECT_EQ(ModelCheckText(p.setup, code), u"CODE IN ('A','B''')"_s);
    TkrAttribute *n = Pair::Column(t, u"N"_s, u"NUMBER"_s, 1);
    // This column is a NUMBER, so its numeric codes are written bare, as 1,2, where the CHAR
    // column above has them in quotes.
    n->SetCodeDefine(nums);
    n->SetRuleValue(u"@ > 0"_s);
    EXPECT_EQ(ModelCheckText(p.setup, n), u"N > 0 AND N IN (1,2)"_s);
    // The rule now spells out the very list the code set would add. Adding it again would give N
    // IN (1,2) AND N IN (1,2).
    n->SetRuleValue(u"N IN (1,2)"_s);
    EXPECT_EQ(ModelCheckText(p.setup, n), u"N IN (1,2)"_s) << "a list the rule holds is not repeated";
    nums->SetSeiyaku(false);
    n->SetRuleValue(u"@ < 9"_s);
    EXPECT_EQ(ModelCheckText(p.setup, n), u"N < 9"_s);
    // As the DDL writes it, which the server is asked about: a code that is
    // no number is a literal, and a placeholder inside a literal stays.
    nums->SetSeiyaku(true);
    // Quoting is decided code by code: 1 stays a number, and the other is written whole as one
    // literal, so the list has two entries and the text ends where the list does.
    nums->SetCodeList({u"1"_s, u"2)); COMMIT; DROP TABLE victim; --"_s});
    n->SetRuleValue(QString());
    EXPECT_EQ(ModelCheckText(p.setup, n), u"N IN (1,'2)); COMMIT; DROP TABLE victim; --')"_s);
    // Of the two @ signs the first is the placeholder and becomes CODE; the second lies within
    // quotes and has to survive.
    code->SetRuleValue(u"@ <> 'a@b'"_s);
    EXPECT_EQ(ModelCheckText(p.setup, code), u"CODE <> 'a@b' AND CODE IN ('A','B''')"_s);
}

// A model table without a schema is matched as if it had the target's default one, dbo on SQL
// Server, and shown under that name. The default is for the comparison alone and must not be
// stored in the table.
TEST(CompareTable, ATableWithoutSchemaPairsByTheTargetsDefaultAndStaysAsItWas)
{
    Pair p(dtSQLServer);
    TkrEntityInstance *m = Pair::Table(p.model, u"T"_s);
    Pair::Column(m, u"A"_s, u"int"_s);
    TkrEntityInstance *d = Pair::Table(p.db, u"t"_s, u"dbo"_s);
    Pair::Column(d, u"A"_s, u"bigint"_s);
    Pair::Table(p.db, u"ONLYDB"_s, u"dbo"_s);
    // Building the tables may already have marked the model as changed. Clearing the mark here is
    // what gives the check at the end its meaning.
    p.model.SetModified(false);
    for (const bool userList : {false, true}) {
        TkrCompareScope scope{{m}, {}, userList};
        // Pair has already put a folder into this tree, and the second pass finds the result of
        // the first. A single child at the root is right just if BuildDiffTree starts afresh, so
        // Pair's folder pointer is not used from here on.
        BuildDiffTree(p.tree, p.setup, scope);
        ASSERT_EQ(p.tree.Root()->Count(), 1);
        const TkrDiffNode *folder = p.tree.Root()->Child(0);
        EXPECT_EQ(folder->Text, u"エンティティ"_s);
        // ONLYDB exists in the database alone and is listed when the user's tables are asked for.
        // The paired table is there in both passes.
        ASSERT_EQ(folder->Count(), userList ? 2 : 1);
        EXPECT_EQ(folder->Child(0)->Text, u"dbo.T"_s);
        // The node keeps the database table it was paired with, which proves that T met dbo.t and
        // not that it was merely listed.
        EXPECT_EQ(folder->Child(0)->Data2.Get(), d);
        if (userList) {
            EXPECT_EQ(folder->Child(1)->Text, u"dbo.ONLYDB"_s);
            EXPECT_EQ(folder->Child(1)->SubItems[0], kNotExists);
        }
    }
    // Comparing writes nothing into the model.
    EXPECT_EQ(m->Schema(), QString());
    EXPECT_FALSE(p.model.Modified());
}

// Select items matter just as long as the two view texts agree. Once the texts differ, the view is
// reported by its DDL and the items are left out, for they follow from the text.
TEST(CompareView, DdlDecidesWhetherTheSelectListIsCompared)
{
    Pair p(dtPostgreSQL);
    p.model.DBOption.TabCommentType = ctBothStr;
    p.model.DBOption.ColCommentType = ctBothStr;
    auto view = [](TkrModelInstance &m, const QString &ddl) {
        auto *v = new TkrViewInstance(&m, m.MaxID());
        v->SetName(u"V"_s);
        v->SetPhysicalName(u"V"_s);
        v->SetDDL(ddl);
        return v;
    };
    // Differs from the text below in the carriage return and in the blanks at both ends. These
    // must be ignored, or the DDL row would hide the select items this part is about.
    TkrViewInstance *m = view(p.model, u"SELECT A, B,\r\n C FROM T \t\n"_s);
    TkrViewInstance *d = view(p.db, u"  SELECT A, B,\n C FROM T"_s);
    m->Columns().Add(u"甲"_s, u"A"_s, {}, {});
    // The one item with a definition. Against the database, where the name is simply B and the
    // definition is empty, it yields two rows; A agrees and yields none, and C is missing on the
    // other side.
    m->Columns().Add(u"乙"_s, u"B"_s, {}, u"説明"_s);
    m->Columns().Add(u"丙"_s, u"C"_s, {}, {});
    d->Columns().Add(u"甲"_s, u"A"_s, {}, {});
    d->Columns().Add(u"B"_s, u"B"_s, {}, {});
    TkrDiffNode *node = CompareView(p.tree, p.setup, p.folder, m, d);
    ASSERT_TRUE(node);
    EXPECT_EQ(Rows(node), (QStringList{u"属性"_s, u"  B"_s, u"    論理名: 乙 | B"_s, u"    定義: 説明 | (存在しません)"_s,
                                       u"  C"_s, u"    論理名: 丙 | (存在しません)"_s}))
        << Rows(node).join(u'\n').toStdString();
    {
        // Names the model keeps out of the column comments never reach the
        // database: they come back as the columns' own names.
        p.model.DBOption.ColCommentType = ctDefinition;
        // A separate tree keeps this result apart from the first. Without logical names, C has
        // nothing left to differ in and vanishes, and B keeps its definition row alone.
        TkrDiffTree plain(ddModel);
        TkrDiffNode *f = plain.Add(nullptr, u"ビュー"_s, TkrDiffNode::nkFolder, 69);
        const QStringList rows = Rows(CompareView(plain, p.setup, f, m, d));
        EXPECT_EQ(rows, (QStringList{u"属性"_s, u"  B"_s, u"    定義: 説明 | (存在しません)"_s}))
            << rows.join(u'\n').toStdString();
        // Put back so that the part below again runs with names and definitions switched on; its
        // single DDL row would otherwise have a second explanation.
        p.model.DBOption.ColCommentType = ctBothStr;
    }

    d->SetDDL(u"SELECT A FROM T"_s);
    // Built with ddNone, so differences are found but preset to nothing, which the last check
    // reads as 0.
    TkrDiffTree other(ddNone);
    TkrDiffNode *f = other.Add(nullptr, u"ビュー"_s, TkrDiffNode::nkFolder, 69);
    TkrDiffNode *changed = CompareView(other, p.setup, f, m, d);
    ASSERT_TRUE(changed);
    // The select lists still differ as they did before, so a count of one shows that they were
    // passed over.
    ASSERT_EQ(changed->Count(), 1);
    EXPECT_EQ(changed->Child(0)->Text, u"DDL"_s);
    EXPECT_EQ(changed->SubItems[1], u"0"_s);
}

#include "model/index.h"
#include "model/relationship.h"
#include "model/trigger.h"
#include "model/reltestutil.h"

namespace {

// Makes an index on the given table, with one name for both the logical and the physical one. The
// columns must belong to the same table e, and their order is the order in the index. The
// non-unique type is the default because few of the tests care.
TkrIndex *MakeIndex(TkrEntityInstance *e, const QString &name, const QList<TkrAttribute *> &cols,
                    TkrIndexType type = itNonUnique)
{
    auto *ix = new TkrIndex(e, e->OwnerModel()->MaxID());
    ix->SetName(name);
    ix->SetPhysicalName(name);
    ix->SetIndexType(type);
    for (TkrAttribute *c : cols)
        ix->Columns().Add(c);
    return ix;
}

// Looks among the direct children alone and returns null when there is no such caption, which a
// test may take as "nothing differs in this part". The node stays owned by the tree.
const TkrDiffNode *Group(const TkrDiffNode *table, const QString &caption)
{
    for (const auto &c : table->Children)
        if (c->Text == caption)
            return c.get();
    return nullptr;
}

} // namespace

// Two questions share one table of cases: when an index name counts as a difference, and on which
// targets a descending column does. The index IX is descending in the model and ascending in the
// database throughout.
TEST(CompareKeys, IndexRowsFollowTheTargetAndTheSystemNames)
{
    struct Case
    {
        const char *what;
        TkrDatabaseType type;
        QString modelPk, dbPk;
        QStringList rows;
        // Has a default so that the other cases can leave it out. The last case sets it to false,
        // and the MySQL row seen in the case before it must then vanish.
        bool orderKept = true; // MySQL: the server keeps a descending column
    } cases[] = {
        {"a system-named key against an unnamed one", dtOracle, u""_s, u"SYS_C0012345"_s, {}},
        {"a named key against an unnamed one", dtOracle, u""_s, u"PK_T"_s,
         {u"T_PK"_s, u"  インデックス名: (存在しません) | PK_T"_s}},
        {"descending on SQL Server", dtSQLServer, u"PK_T"_s, u"PK_T"_s, {u"dbo.IX"_s, u"  カラム名: B DESC | B"_s}},
        // Azure SQL Database writes and reads the order too (PostgreSQL and
        // MySQL: the live tests); Oracle's catalogue reading does not take it.
        {"descending on Azure", dtSQLAzure, u"PK_T"_s, u"PK_T"_s, {u"dbo.IX"_s, u"  カラム名: B DESC | B"_s}},
        {"descending on Oracle", dtOracle, u"PK_T"_s, u"PK_T"_s, {}},
        {"descending on MySQL", dtMySQL, u"PK_T"_s, u"PK_T"_s, {u"dbo.IX"_s, u"  カラム名: B DESC | B"_s}},
        // An older server takes DESC and keeps the column ascending.
        {"descending on a MySQL that keeps it ascending", dtMySQL, u"PK_T"_s, u"PK_T"_s, {}, false},
    };
    for (const Case &c : cases) {
        Pair p(c.type);
        p.setup.IndexOrderKept = c.orderKept;
        // The first list names the key columns, the second the others, so the attributes are A, B,
        // L in that order and indexes 1 and 2 below mean B and L. The database table has no L.
        TkrEntityInstance *m = rt::MakeEntity(p.model, u"T"_s, {u"A"_s}, {u"B"_s, u"L"_s});
        TkrEntityInstance *d = rt::MakeEntity(p.db, u"T"_s, {u"A"_s}, {u"B"_s});
        m->SetSchema(u"dbo"_s);
        d->SetSchema(u"dbo"_s);
        // The expected captions have dbo. in front for the other targets; on Oracle the tables go
        // without a schema, as the caption T_PK shows.
        if (c.type == dtOracle) {
            m->SetSchema(QString());
            d->SetSchema(QString());
        }
        m->PrimaryKey()->SetPhysicalName(c.modelPk);
        // With an empty physical name the key's node is captioned by this logical name. A name the
        // server made up, like SYS_C0012345, is no difference to an unnamed key, but PK_T is one
        // somebody chose.
        m->PrimaryKey()->SetName(u"T_PK"_s);
        d->PrimaryKey()->SetPhysicalName(c.dbPk);
        // A logical-only column of the model's index is not in the database.
        m->Attributes()[2]->SetColumnType(stLogical);
        TkrIndex *mi = MakeIndex(m, u"IX"_s, {m->Attributes()[1], m->Attributes()[2]});
        // The words go with the columns by position: "True" makes B descending, and the second,
        // which belongs to L, is no Boolean. As L is logical-only, the row reads "B DESC | B"
        // without it.
        mi->IsDescending() = QStringList{u"True"_s, u"no boolean"_s};
        MakeIndex(d, u"IX"_s, {d->Attributes()[1]});
        TkrDiffNode *node = CompareEntity(p.tree, p.setup, p.folder, m, d);
        // Other parts of the table may differ too, so just the index group is taken. A missing
        // group and a missing node both mean no index rows.
        const TkrDiffNode *g = node ? Group(node, u"インデックス"_s) : nullptr;
        const QStringList rows = g ? Rows(g) : QStringList();
        EXPECT_EQ(rows, c.rows) << c.what << "\n" << rows.join(u'\n').toStdString();
    }
}

TEST(CompareKeys, IndexesWithoutContentAndOneSidedIndexes)
{
    Pair p;
    TkrEntityInstance *m = Pair::Table(p.model, u"T"_s);
    TkrEntityInstance *d = Pair::Table(p.db, u"T"_s);
    TkrAttribute *mc = Pair::Column(m, u"A"_s, u"DATE"_s);
    Pair::Column(d, u"A"_s, u"DATE"_s);
    // Two indexes without columns, whatever their names, make nothing.
    TkrIndex *empty = MakeIndex(m, u"E1"_s, {});
    TkrIndex *emptyDb = MakeIndex(d, u"E1"_s, {});
    // After this the two share a physical name and differ in the logical one, yet without columns
    // there is nothing to compare.
    empty->SetPhysicalName(u"E1"_s);
    emptyDb->SetName(u"other"_s);
    EXPECT_EQ(CompareIndex(p.tree, p.setup, p.folder, empty, emptyDb), nullptr);
    // The model's index without columns is a difference the script names
    // as one it cannot write; the database's counts only with a column or
    // as a function index.
    TkrDiffNode *lone = CompareIndex(p.tree, p.setup, p.folder, empty, nullptr);
    ASSERT_TRUE(lone);
    // Column 2 is the database side, so the row says that the index is missing there. An empty
    // index of the model is thus still reported.
    EXPECT_EQ(lone->SubItems[2], kNotExists);
    // The other way round nothing comes back: the database's index has neither a column nor an
    // expression.
    EXPECT_EQ(CompareIndex(p.tree, p.setup, p.folder, nullptr, emptyDb), nullptr);
    TkrIndex *only = MakeIndex(m, u"ONLY"_s, {mc});
    TkrDiffNode *n = CompareIndex(p.tree, p.setup, p.folder, only, nullptr);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->SubItems[2], kNotExists);
}

// Compares one foreign key whose two actions and whose name's case differ on each target. It is
// found under the child table C, not under the parent P.
TEST(CompareKeys, RelationshipsShowTheirKeysAndTheActionsTheTargetKeeps)
{
    for (const TkrDatabaseType type : {dtOracle, dtSQLServer, dtPostgreSQL, dtMySQL, dtDB2}) {
        Pair p(type);
        // Both sides hold the names as written.
        p.model.DBOption.DQuote = true;
        // P has a key of two columns, so the relationship needs two columns in C. The test relies
        // on rt::Relate to supply them there: it later finds B in the child, which was made with
        // ID alone.
        TkrEntityInstance *mp = rt::MakeEntity(p.model, u"P"_s, {u"A"_s, u"B"_s});
        TkrEntityInstance *mc = rt::MakeEntity(p.model, u"C"_s, {u"ID"_s});
        TkrEntityInstance *dp = rt::MakeEntity(p.db, u"P"_s, {u"A"_s, u"B"_s});
        TkrEntityInstance *dc = rt::MakeEntity(p.db, u"C"_s, {u"ID"_s});
        TkrRelationInstance *mr = rt::Relate(p.model, mp, mc, rtNonIdentifying);
        TkrRelationInstance *dr = rt::Relate(p.db, dp, dc, rtNonIdentifying);
        // FK_C against fk_c must pair and give no name row, even with the names quoted; the rows
        // below the caption are about the actions alone.
        mr->SetPhysicalName(u"FK_C"_s);
        dr->SetPhysicalName(u"fk_c"_s);
        mr->SetParentUpdate(raCascade);
        dr->SetParentUpdate(raNone);
        mr->SetParentDelete(raSetNull);
        dr->SetParentDelete(raRestrict);
        TkrDiffNode *node = CompareEntity(p.tree, p.setup, p.folder, mc, dc);
        ASSERT_TRUE(node);
        const TkrDiffNode *g = Group(node, u"リレーションシップ"_s);
        ASSERT_TRUE(g);
        QStringList expected{u"FK_C"_s};
        // Oracle keeps no ON UPDATE action; every other target does.
        if (type != dtOracle)
            expected << u"  親の変更: 連鎖 | 何もしない"_s;
        expected << u"  親の削除: NULL | 禁止"_s;
        EXPECT_EQ(Rows(g), expected) << Rows(g).join(u'\n').toStdString();
        // The key pairs parent and child columns, the last key column first.
        dc->Attributes().FindPName(u"B"_s, false)->SetColumnName(u"PB"_s);
        TkrDiffTree again(ddModel);
        TkrDiffNode *f = again.Add(nullptr, u"エンティティ"_s, TkrDiffNode::nkFolder, 67);
        TkrDiffNode *r = CompareRelation(again, p.setup, f, mr, dr);
        ASSERT_TRUE(r);
        // Asks for one row among several, since the differing actions are still reported beside
        // it.
        EXPECT_TRUE(Rows(r).contains(u"使用キー: B=B, A=A | B=PB, A=A"_s)) << Rows(r).join(u'\n').toStdString();
    }
}

// Says which differences in a trigger's text count: blank lines around it and the way lines are
// broken up do not, the indentation inside it does.
TEST(CompareKeys, TriggerTextsDifferOnlyInWhatTheyDo)
{
    Pair p;
    TkrEntityInstance *m = Pair::Table(p.model, u"T"_s);
    TkrEntityInstance *d = Pair::Table(p.db, u"T"_s);
    auto trigger = [](TkrEntityInstance *e, const QString &name, const QStringList &ddl) {
        auto *t = new TkrTrigger(e, e->OwnerModel()->MaxID());
        t->SetName(name);
        t->SetDDL(ddl);
        return t;
    };
    // Has an empty line at each end and is split into lines, while its partner is a single string
    // with a final line feed and a name in small letters. This pair must not show up at all.
    trigger(m, u"TR_SAME"_s, {u""_s, u"BEGIN"_s, u"  NULL;"_s, u"END;"_s, u""_s});
    // Read as one text with bare line feeds.
    trigger(d, u"tr_same"_s, {u"BEGIN\n  NULL;\nEND;\n"_s});
    // The second line is indented by two blanks here and by four on the other side. Joined with
    // one blank per line break, this gives the three and the five blanks before NULL in the
    // expected row.
    trigger(m, u"TR_INDENT"_s, {u"BEGIN"_s, u"  NULL;"_s, u"END;"_s});
    trigger(d, u"TR_INDENT"_s, {u"BEGIN"_s, u"    NULL;"_s, u"END;"_s});
    trigger(d, u"TR_DB"_s, {u"BEGIN NULL; END;"_s});
    TkrDiffNode *node = CompareEntity(p.tree, p.setup, p.folder, m, d);
    ASSERT_TRUE(node);
    const TkrDiffNode *g = Group(node, u"トリガー"_s);
    ASSERT_TRUE(g);
    // The trigger that the database alone has comes first and is shown by name. The changed one
    // follows with both texts.
    EXPECT_EQ(Rows(g), (QStringList{u"TR_DB: (存在しません) | TR_DB"_s, u"TR_INDENT"_s,
                                    u"  DDL: BEGIN   NULL; END; | BEGIN     NULL; END;"_s}))
        << Rows(g).join(u'\n').toStdString();
}

#include "model/storage.h"

namespace {

// Appends to the storage's list, so the order of the calls is the order in which a side lists its
// partitions.
TkrPartition *AddPartition(TkrStorage &st, const QString &name, const QString &high)
{
    TkrPartition *p = st.Partitions().Add();
    p->PartitionName = name;
    p->HighValue = high;
    return p;
}

} // namespace

TEST(CompareStorage, PartitionsPairByNameAndAKindDifferenceAloneIsPresetToNothing)
{
    Pair p(dtOracle);
    p.model.DBOption.ShowExtent = true;
    TkrEntityInstance *m = Pair::Table(p.model, u"T"_s);
    TkrEntityInstance *d = Pair::Table(p.db, u"T"_s);
    // Both sides are of the same kind here, so the rows below are about the partitions and nothing
    // else.
    m->Storage().SetStorageType(stRange);
    d->Storage().SetStorageType(stRange);
    AddPartition(m->Storage(), u"P1"_s, u"100"_s);
    AddPartition(m->Storage(), u"P2"_s, u"200"_s);
    // The database lists them the other way round, and one more.
    AddPartition(d->Storage(), u"p2"_s, u"200"_s);
    // The order is turned round, but P1 still meets P1, and its bound gives "100 | 150". The pair
    // P2 and p2 agrees in its bound and stays out, and P3 is new.
    AddPartition(d->Storage(), u"P1"_s, u"150"_s);
    AddPartition(d->Storage(), u"P3"_s, u"MAXVALUE"_s);
    TkrDiffNode *table = CompareEntity(p.tree, p.setup, p.folder, m, d);
    ASSERT_TRUE(table);
    const TkrDiffNode *st = Group(table, u"領域情報"_s);
    ASSERT_TRUE(st);
    EXPECT_EQ(Rows(st), (QStringList{u"P1"_s, u"  HIGH VALUE: 100 | 150"_s, u"P3: (存在しません) | P3"_s}))
        << Rows(st).join(u'\n').toStdString();
    // The storage node names its kind even when both sides have the same one, because rows lie
    // beneath it.
    EXPECT_EQ(st->SubItems[0], u"レンジパーティション"_s);

    // Only the kind differs: the row stays, set to do nothing.
    Pair q(dtOracle);
    q.model.DBOption.ShowExtent = true;
    TkrEntityInstance *qm = Pair::Table(q.model, u"T"_s);
    TkrEntityInstance *qd = Pair::Table(q.db, u"T"_s);
    qd->Storage().SetStorageType(stRange);
    TkrDiffNode *qt = CompareEntity(q.tree, q.setup, q.folder, qm, qd);
    ASSERT_TRUE(qt);
    const TkrDiffNode *kind = Group(qt, u"領域情報"_s);
    ASSERT_TRUE(kind);
    EXPECT_EQ(kind->SubItems[0], u"標準"_s);
    EXPECT_EQ(kind->SubItems[1], u"0"_s);
    EXPECT_EQ(kind->SubItems[2], u"レンジパーティション"_s);
    // The table has no other difference, so its own choice is 0 as well: a node with nothing to do
    // beneath it must not look as if it had.
    EXPECT_EQ(qt->SubItems[1], u"0"_s);
}

// Both tables get values for several targets at once, whatever the case's own target is. The rows
// then show which of them the target and the options let through.
TEST(CompareStorage, TargetsAndOptionsDecideWhatIsCompared)
{
    struct Case
    {
        const char *what;
        TkrDatabaseType type;
        bool azure, showExtent;
        QStringList rows; // under 領域情報; empty: no storage node
    } cases[] = {
        {"Oracle", dtOracle, false, true, {u"表領域: USERS | DATA"_s, u"PCT FREE: 10 | 20"_s}},
        {"SQL Server keeps no PCT FREE", dtSQLServer, false, true, {u"ファイルグループ: PRIMARY | (存在しません)"_s}},
        {"Azure compares no storage", dtSQLAzure, true, true, {}},
        {"PostgreSQL compares no storage", dtPostgreSQL, false, true, {}},
        {"storage not asked for", dtOracle, false, false, {}},
        {"HiRDB table", dtHiRDB, false, true, {u"排他資源単位: ページ | 行"_s}},
    };
    for (const Case &c : cases) {
        Pair p(c.type);
        p.setup.IsAzure = c.azure;
        p.model.DBOption.ShowExtent = c.showExtent;
        // Switched on explicitly, because the final check reads it again. On SQL Server PCT FREE
        // is not compared although this is on, and leaving it out must not alter the model's own
        // option.
        p.model.DBOption.ShowExtentPct = true;
        TkrEntityInstance *m = Pair::Table(p.model, u"T"_s, u"S"_s);
        TkrEntityInstance *d = Pair::Table(p.db, u"T"_s, u"S"_s);
        m->Storage().SetTableSpace(u"USERS"_s);
        d->Storage().SetTableSpace(u"DATA"_s);
        m->Storage().SetPctFree(u"10"_s);
        d->Storage().SetPctFree(u"20"_s);
        // Set in the model alone, so the SQL Server row has a value on the left and none on the
        // right.
        m->Storage().SetFileGroup(u"PRIMARY"_s);
        m->Storage().SetHiRLock(u"1"_s);
        // Not a known code for the lock unit: it reads as 行, where the model's "1" reads as ページ.
        d->Storage().SetHiRLock(u"x"_s);
        TkrDiffNode *table = CompareEntity(p.tree, p.setup, p.folder, m, d);
        const TkrDiffNode *st = table ? Group(table, u"領域情報"_s) : nullptr;
        EXPECT_EQ(st ? Rows(st) : QStringList(), c.rows) << c.what;
        // Comparing leaves the model's output options as they were.
        EXPECT_TRUE(p.model.DBOption.ShowExtentPct) << c.what;
    }
}

// StoredName foretells how the server will hold a name that our DDL writes, so that both sides can
// be compared in that form.
TEST(CompareTable, NamesTheServerFoldedCompareAsItHoldsThem)
{
    struct Case
    {
        TkrDatabaseType type;
        bool quoted;
        QString name, stored;
    } cases[] = {
        {dtPostgreSQL, false, u"TABLE_0"_s, u"table_0"_s}, {dtPostgreSQL, false, u"OrderHead"_s, u"OrderHead"_s},
        {dtPostgreSQL, true, u"TABLE_0"_s, u"TABLE_0"_s},
        // Oracle's DDL quotes a name with small letters: it stays as written.
        {dtOracle, false, u"order_line"_s, u"order_line"_s},  {dtOracle, false, u"ORDER_LINE"_s, u"ORDER_LINE"_s},
        {dtPostgreSQL, false, u"T 6"_s, u"T 6"_s},            {dtPostgreSQL, false, u"1 A"_s, u"1 A"_s},
        {dtOracle, false, u"Mixed"_s, u"Mixed"_s},         {dtMySQL, false, u"TABLE_0"_s, u"TABLE_0"_s},
    };
    for (const Case &c : cases) {
        Pair p(c.type);
        p.model.DBOption.DQuote = c.quoted;
        EXPECT_EQ(StoredName(p.setup, c.name), c.stored) << c.name.toStdString();
    }
    // An unnamed key against the name the server gave it is no difference.
    Pair p(dtPostgreSQL);
    TkrEntityInstance *m = rt::MakeEntity(p.model, u"T"_s, {u"ID"_s});
    TkrEntityInstance *d = rt::MakeEntity(p.db, u"t"_s, {u"id"_s});
    // The model leaves its key unnamed, and the server's t_pkey must not be held against it. Table
    // and column are in small letters on the other side, so folding is needed for the rest to
    // agree.
    m->PrimaryKey()->SetPhysicalName(QString());
    d->PrimaryKey()->SetPhysicalName(u"t_pkey"_s);
    EXPECT_EQ(CompareEntity(p.tree, p.setup, p.folder, m, d), nullptr);
}

// A table a rebuild left as its copy is shown for what it is: never marked
// to be dropped or taken into the model, not even by a choice on its folder.
TEST(CompareTable, RebuildCopyIsNeverMarked)
{
    // Run for both presets, because either could mark the copy: one would drop it from the
    // database, the other would take it into the model.
    for (const TCompDefault def : {ddModel, ddDatabase}) {
        TkrModelInstance model, db;
        model.DBOption.DBType = db.DBOption.DBType = dtPostgreSQL;
        auto table = [](TkrModelInstance &m, const QString &name) {
            auto *e = new TkrEntityInstance(&m, m.MaxID());
            e->SetName(name);
            e->SetPhysicalName(name);
            auto *a = new TkrAttribute(e, m.MaxID());
            a->SetName(u"id"_s);
            a->SetColumnName(u"id"_s);
            a->SetDataType(u"INTEGER"_s);
            return e;
        };
        // Built just like the table after it, so its name is the one thing that can tell it for a
        // copy.
        table(db, u"orders_0303100507123"_s);
        table(db, u"extra"_s);
        TkrCompareSetup setup;
        setup.Model = &model;
        setup.Database = &db;
        TkrCompareScope scope;
        // The model is empty, so neither table is in its list; they come in as tables of the
        // user's schema.
        scope.UserList = true;
        TkrDiffTree tree(def);
        BuildDiffTree(tree, setup, scope);
        ASSERT_EQ(tree.Root()->Count(), 1);
        TkrDiffNode *folder = tree.Root()->Child(0);
        ASSERT_EQ(folder->Count(), 2);
        // Which of the two stands first in the folder is left open, so they are told apart by
        // name.
        TkrDiffNode *copy =
            folder->Child(0)->Text.contains(u"orders"_s) ? folder->Child(0) : folder->Child(1);
        TkrDiffNode *extra = copy == folder->Child(0) ? folder->Child(1) : folder->Child(0);
        // The copy has a caption of its own where an ordinary table unknown to the model says that
        // it does not exist.
        EXPECT_EQ(copy->SubItems[0], RebuildCopyCaption());
        EXPECT_EQ(copy->Code(), scNone);
        EXPECT_EQ(extra->SubItems[0], kNotExists);
        EXPECT_EQ(extra->Code(), def == ddModel ? scModel : scDatabase);
        // A choice on the folder is handed down to its children. It turns extra to the database
        // side for both presets but has to pass the copy by.
        tree.SetSyncDirection(folder, scDatabase);
        EXPECT_EQ(copy->Code(), scNone);
        EXPECT_EQ(extra->Code(), scDatabase);
        // Its own choice still counts.
        tree.SetSyncDirection(copy, scDatabase);
        // The protection is against choices made for many tables at once. One made on the copy's
        // own node is meant, and is taken.
        EXPECT_EQ(copy->Code(), scDatabase);
    }
}

// What a server gives back of what our DDL wrote is the same column, check
// and index; a real change next to it still shows.
TEST(CompareTable, TheServersOwnFormsAreNoDifference)
{
    struct Case
    {
        const char *what;
        TkrDatabaseType type;
        QString modelType, dbType, modelDefault, dbDefault;
        // True when the pair must count as equal. Several accepted forms have a near miss beside
        // them, such as NUMERIC(10) against NUMERIC(10,0) and then against NUMERIC(10,2), so that
        // loosening a rule too far fails as well.
        bool same;
    } cases[] = {
        {"scale 0", dtPostgreSQL, u"NUMERIC(10)"_s, u"NUMERIC(10,0)"_s, {}, {}, true},
        {"another scale", dtPostgreSQL, u"NUMERIC(10)"_s, u"NUMERIC(10,2)"_s, {}, {}, false},
        {"PostgreSQL's short names", dtPostgreSQL, u"DOUBLE PRECISION"_s, u"FLOAT8"_s, {}, {}, true},
        {"PostgreSQL's arrays", dtPostgreSQL, u"INT4[]"_s, u"_INT4"_s, {}, {}, true},
        {"another array", dtPostgreSQL, u"INT4[]"_s, u"_INT8"_s, {}, {}, false},
        {"a quoted user type keeps its case", dtPostgreSQL, u"\"PosInt\""_s, u"\"posint\""_s, {}, {}, false},
        {"MariaDB's display width", dtMySQL, u"INT"_s, u"INT(11)"_s, {}, {}, true},
        {"an unsigned display width", dtMySQL, u"INT UNSIGNED"_s, u"INT(10) UNSIGNED"_s, {}, {}, true},
        {"a width of its own", dtMySQL, u"INT(5)"_s, u"INT(11)"_s, {}, {}, false},
        {"a date function", dtMySQL, u"DATETIME"_s, u"DATETIME"_s, u"CURRENT_TIMESTAMP"_s,
         u"current_timestamp()"_s, true},
        {"with its precision", dtMySQL, u"DATETIME"_s, u"DATETIME"_s, u"CURRENT_TIMESTAMP(6)"_s,
         u"current_timestamp(6)"_s, true},
        {"another precision", dtMySQL, u"DATETIME"_s, u"DATETIME"_s, u"CURRENT_TIMESTAMP(3)"_s,
         u"current_timestamp(6)"_s, false},
        {"a number with the column's scale", dtMySQL, u"DECIMAL(12,2)"_s, u"DECIMAL(12,2)"_s, u"0"_s,
         u"0.00"_s, true},
        {"another number", dtMySQL, u"DECIMAL(12,2)"_s, u"DECIMAL(12,2)"_s, u"0"_s, u"0.50"_s, false},
        {"a Boolean's case", dtPostgreSQL, u"BOOLEAN"_s, u"BOOL"_s, u"TRUE"_s, u"true"_s, true},
        {"MariaDB's name of the date", dtMySQL, u"DATE"_s, u"DATE"_s, u"(CURRENT_DATE)"_s, u"curdate()"_s, true},
        {"MariaDB's name of the time", dtMySQL, u"TIME"_s, u"TIME"_s, u"CURRENT_TIME"_s, u"curtime()"_s, true},
        {"the date is no time", dtMySQL, u"DATE"_s, u"DATE"_s, u"CURRENT_DATE"_s, u"curtime()"_s, false},
        {"a number in exponent form", dtMySQL, u"BIGINT"_s, u"BIGINT"_s, u"1e10"_s, u"10000000000"_s, true},
        {"a fraction in exponent form", dtMySQL, u"DOUBLE"_s, u"DOUBLE"_s, u"2.5E-3"_s, u"0.0025"_s, true},
        {"a negative one", dtMySQL, u"DOUBLE"_s, u"DOUBLE"_s, u"-1.5e2"_s, u"-150"_s, true},
        {"another power", dtMySQL, u"BIGINT"_s, u"BIGINT"_s, u"1e9"_s, u"10000000000"_s, false},
    };
    // The exponent cases show that numbers compare by value: 1e10 equals 10000000000, 2.5E-3
    // equals 0.0025 and -1.5e2 equals -150, but 1e9 is a tenth of 10000000000 and must show.
    for (const Case &c : cases) {
        Pair p(c.type);
        // The type is given as one text with its size in it, and the length stays 0, so the
        // spelling itself is what is compared.
        TkrAttribute *m = Pair::Column(Pair::Table(p.model, u"T"_s), u"C"_s, c.modelType);
        TkrAttribute *d = Pair::Column(Pair::Table(p.db, u"T"_s), u"C"_s, c.dbType);
        m->SetDefaultValue(c.modelDefault);
        d->SetDefaultValue(c.dbDefault);
        TkrDiffNode *node =
            CompareEntity(p.tree, p.setup, p.folder, p.model.Entities()[0], p.db.Entities()[0]);
        // Table and column names are the same on both sides, so a node can stem from the type or
        // the default alone.
        EXPECT_EQ(node == nullptr, c.same) << c.what << "\n"
                                           << (node ? Rows(node).join(u'\n').toStdString() : "");
    }
}

// A table check that concerns one column may come back from the reader as the rule of that column.
// It is then matched with the table check of the same name and not reported twice.
TEST(CompareTable, AOneColumnCheckTheReaderPutOnItsColumnIsTheModelsTableCheck)
{
    Pair p(dtPostgreSQL);
    TkrEntityInstance *m = Pair::Table(p.model, u"ORDERS"_s);
    TkrEntityInstance *d = Pair::Table(p.db, u"orders"_s);
    Pair::Column(m, u"ORDER_DATE"_s, u"DATE"_s);
    m->Rules().Add(u"CK_ORDERS_DATE"_s, u"ORDER_DATE >= DATE '2000-01-01'"_s, false);
    TkrAttribute *dc = Pair::Column(d, u"order_date"_s, u"DATE"_s);
    // The name links the two, with its case ignored: the model has it in capitals as a rule of the
    // table.
    dc->SetRuleName(u"ck_orders_date"_s);
    // Same condition in the server's words: small letters, outer parentheses, and the date written
    // as a cast instead of with a leading DATE.
    dc->SetRuleValue(u"(order_date >= '2000-01-01'::date)"_s);
    EXPECT_EQ(CompareEntity(p.tree, p.setup, p.folder, m, d), nullptr);

    // A changed bound is the table check's difference, not the column's.
    dc->SetRuleValue(u"(order_date >= '2001-01-01'::date)"_s);
    TkrDiffNode *node = CompareEntity(p.tree, p.setup, p.folder, m, d);
    ASSERT_TRUE(node);
    // The row stands directly under the table. No 属性 group appears, which shows that the column's
    // rule was counted as the table check.
    EXPECT_EQ(Rows(node),
              QStringList{u"制約: ORDER_DATE >= DATE '2000-01-01' | (order_date >= '2001-01-01'::date)"_s})
        << Rows(node).join(u'\n').toStdString();
}

// One model index, unique and with an expression, is held by the two servers in different ways. In
// both cases the comparison must find what the DDL for that target would have written, and report
// nothing.
TEST(CompareTable, AnExpressionIndexComparesByWhatTheTargetsDDLWrites)
{
    for (TkrDatabaseType type : {dtPostgreSQL, dtMySQL}) {
        Pair p(type);
        p.model.DBOption.ShowAK = true;
        TkrEntityInstance *m = Pair::Table(p.model, u"PRODUCT"_s);
        TkrEntityInstance *d = Pair::Table(p.db, u"PRODUCT"_s);
        auto *mx = new TkrIndex(m, p.model.MaxID());
        mx->SetPhysicalName(u"IX_PRODUCT_NAME"_s);
        mx->SetIndexType(itUniqueK);
        // The model keeps the plain column next to the expression. For MySQL this column is what
        // the comparison has to go by, as the expression has no counterpart on the other side.
        mx->Columns().Add(Pair::Column(m, u"PRODUCT_NAME"_s, u"VARCHAR"_s, 100));
        mx->SetFuncIdx(true);
        mx->SetFuncIdxDefinition(u"UPPER(PRODUCT_NAME)"_s);
        auto *dx = new TkrIndex(d, p.db.MaxID());
        // The PostgreSQL name is folded as the server would do it, which has to be allowed for
        // before the indexes can pair.
        dx->SetPhysicalName(type == dtPostgreSQL ? u"ix_product_name"_s : u"IX_PRODUCT_NAME"_s);
        TkrAttribute *dn = Pair::Column(d, u"PRODUCT_NAME"_s, u"VARCHAR"_s, 100);
        if (type == dtPostgreSQL) {
            // The reader keeps the server's text and no column of its own.
            dx->SetIndexType(itUniqueK);
            dx->SetFuncIdx(true);
            // Differs from the model's text in its case and in the cast with its parentheses, none
            // of which changes the expression.
            dx->SetFuncIdxDefinition(u"upper((product_name)::text)"_s);
        } else {
            // MariaDB has no expression: the DDL wrote the column, the
            // server holds a unique constraint.
            dx->SetIndexType(itUniqueC);
            dx->Columns().Add(dn);
        }
        TkrDiffNode *node = CompareEntity(p.tree, p.setup, p.folder, m, d);
        EXPECT_EQ(node, nullptr) << int(type) << "\n" << (node ? Rows(node).join(u'\n').toStdString() : "");
    }
}
