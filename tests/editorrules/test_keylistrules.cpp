// The key, relationship, tablespace and buffer-pool lists without their
// windows: columns per target, cell texts, the rename check and the delete
// rules.

#include <gtest/gtest.h>

#include "editorrules/keylistrules.h"
#include "editorrules/keyrows.h"
#include "editorrules/tbslistrules.h"
#include "model/bufferpool.h"
#include "model/dbmapping.h"
#include "model/reltestutil.h"
#include "model/tablespace.h"

using namespace rt;
using namespace Qt::StringLiterals;

namespace {

// Reduces a column list to its captions, so one comparison checks number, order and wording
// together. Width and alignment are left out and need checks of their own.
QStringList Captions(const QList<TkrListColumn> &cols)
{
    QStringList r;
    for (const TkrListColumn &c : cols)
        r << c.Caption;
    return r;
}

// Builds an index under the entity with a fresh ID from the model. Nothing here adds it to a list:
// constructing it with the entity is what makes it show up in the entity's indexes. The logical
// and the physical name start out equal.
TkrIndex *AddIndex(TkrEntityInstance *e, const QString &name, TkrIndexType type,
                   const QList<TkrAttribute *> &cols)
{
    auto *x = new TkrIndex(e, e->OwnerModel()->MaxID());
    x->SetName(name);
    x->SetPhysicalName(name);
    x->SetIndexType(type);
    // Columns and direction flags are two lists paired by position, so each column gets its "0"
    // (ascending) in the same step. With no columns both lists stay empty, which the function
    // index test relies on.
    for (TkrAttribute *a : cols) {
        x->Columns().Add(a);
        x->IsDescending().append(u"0"_s);
    }
    return x;
}

// E(A key, B, C) with the index IX on A descending and B, including C.
struct KeyListTest : ::testing::Test
{
    void SetUp() override
    {
        e = MakeEntity(root, u"E"_s, {u"A"_s}, {u"B"_s, u"C"_s});
        e->PrimaryKey()->SetName(u"EPK"_s);
        e->PrimaryKey()->SetPhysicalName(u"PK_E"_s);
        // Starts with two ascending flags from the helper; the next statement replaces them.
        ix = AddIndex(e, u"IX"_s, itNonUnique, {Attr(e, u"A"_s), Attr(e, u"B"_s)});
        // "-1" marks A as descending and "0" leaves B ascending, which gives "A DESC, B" where the
        // target shows directions.
        ix->IsDescending() = QStringList{u"-1"_s, u"0"_s};
        // The flag and the list of included columns are set separately. The column text reads
        // both, so a test can clear one and keep the other.
        ix->SetAddColumn(true);
        ix->AddColumns().Add(Attr(e, u"C"_s));
    }

    // Declared before the model, so it is built first and destroyed last. The rename tests change
    // the global gOption and do not put it back themselves.
    OptionGuard options;
    TkrModelInstance root;
    // Set in SetUp and not deleted by the fixture, since the objects are constructed under the
    // model and the entity.
    TkrEntityInstance *e = nullptr;
    TkrIndex *ix = nullptr;
};

} // namespace

TEST_F(KeyListTest, ColumnTextFollowsTheTarget)
{
    // The same index is read for each target, so a difference in the text comes from the target
    // alone. Included columns follow the last key column in brackets with no space: B including C
    // gives "B(C)".
    struct Case
    {
        TkrDatabaseType db;
        QString text;
    } cases[] = {
        {dtSQLServer, u"A DESC, B(C)"_s},
        // Azure keeps the included columns but shows no direction.
        {dtSQLAzure, u"A, B(C)"_s},
        {dtOracle, u"A, B"_s},
        {dtPostgreSQL, u"A, B"_s},
        {dtMySQL, u"A, B"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IndexColumnText(*ix, c.db), c.text) << int(c.db);

    // The flag without included columns still shows its brackets.
    ix->AddColumns().Clear();
    // Only the list was emptied; the flag from SetUp is still true, and it alone decides whether
    // brackets appear.
    EXPECT_EQ(IndexColumnText(*ix, dtSQLServer), u"A DESC, B()"_s);
    // No flags at all: nothing is descending.
    ix->IsDescending().clear();
    // The flag list is now empty while two columns remain. The text must cope with fewer flags
    // than columns and treat a missing one as ascending.
    ix->SetAddColumn(false);
    EXPECT_EQ(IndexColumnText(*ix, dtSQLServer), u"A, B"_s);
}

TEST_F(KeyListTest, FunctionIndexKindAndText)
{
    // Has no key columns on purpose, so whatever text appears must come from the function
    // definition.
    TkrIndex *f = AddIndex(e, u"FX"_s, itNonUnique, {});
    f->SetFuncIdx(true);
    f->SetFuncIdxDefinition(u"UPPER(B)"_s);
    // Oracle and PostgreSQL add the function suffix to the kind and show the definition as the
    // column text. For MySQL and SQL Server the function flag has no effect: the plain kind is
    // shown, and the text is empty because there are no columns.
    struct Case
    {
        TkrDatabaseType db;
        QString kind, text;
    } cases[] = {
        {dtOracle, u"重複可能キー(ファンクション索引)"_s, u"UPPER(B)"_s},
        {dtPostgreSQL, u"重複可能キー(ファンクション索引)"_s, u"UPPER(B)"_s},
        {dtMySQL, u"重複可能キー"_s, u""_s},
        {dtSQLServer, u"重複可能キー"_s, u""_s},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(IndexKindText(*f, c.db), c.kind) << int(c.db);
        EXPECT_EQ(IndexColumnText(*f, c.db), c.text) << int(c.db);
    }
    // Listed although it has no columns.
    EXPECT_TRUE(IndexListObjects(root).contains(f));
}

TEST_F(KeyListTest, KindTexts)
{
    // These are the kinds without the function suffix, since the fixture's index is not a function
    // index.
    const struct
    {
        TkrIndexType type;
        QString text;
    } cases[] = {{itPrimary, u"主キー"_s},
                 {itUniqueC, u"重複不可制約"_s},
                 {itUniqueK, u"重複不可キー"_s},
                 {itNonUnique, u"重複可能キー"_s}};
    for (const auto &c : cases) {
        // Retypes the same index in place. With itPrimary it still is not the entity's primary
        // key; the text depends on the type value alone.
        ix->SetIndexType(c.type);
        EXPECT_EQ(IndexKindText(*ix, dtOracle), c.text);
    }
}

TEST_F(KeyListTest, ColumnsAndCellsPerLayout)
{
    // The entity refers to the mapping by ID, not by pointer, so the cell text has to be looked up
    // in the model.
    auto *map = new TkrDBMapping(&root, root.MaxID());
    map->SetName(u"販売DB"_s);
    e->SetDBMappingID(map->ID());
    // The CR LF pair becomes a single space in the cell, giving "一行目 二行目".
    ix->SetDefinition(u"一行目\r\n二行目"_s);
    // The three storage settings get different values, so the cell reveals which one a target
    // reads: FG1 for SQL Server, TS1 for Azure and PostgreSQL, RD1 for HiRDB.
    ix->Storage().SetTableSpace(u"TS1"_s);
    ix->Storage().SetFileGroup(u"FG1"_s);
    ix->Storage().SetHiRRDArea(u"RD1"_s);

    // Captions and cells must agree in number and order, as they are matched by position. SQL
    // Server with several databases has eight columns, with the mapping third; the other layouts
    // here have seven.
    struct Case
    {
        TkrDatabaseType db;
        bool multi;
        QStringList captions, cells;
    } cases[] = {
        {dtSQLServer,
         true,
         {u"インデックス名"_s, u"物理名"_s, u"DBマッピング"_s, u"エンティティ名"_s, u"タイプ"_s,
          u"インデックス列"_s, u"ファイルグループ名"_s, u"定義内容"_s},
         {u"IX"_s, u"IX"_s, u"販売DB"_s, u"E"_s, u"重複可能キー"_s, u"A DESC, B(C)"_s, u"FG1"_s,
          u"一行目 二行目"_s}},
        {dtSQLServer,
         false,
         {u"インデックス名"_s, u"物理名"_s, u"エンティティ名"_s, u"タイプ"_s, u"インデックス列"_s,
          u"ファイルグループ名"_s, u"定義内容"_s},
         {u"IX"_s, u"IX"_s, u"E"_s, u"重複可能キー"_s, u"A DESC, B(C)"_s, u"FG1"_s, u"一行目 二行目"_s}},
        // Azure never counts as several databases; its file group column
        // shows the tablespace setting.
        {dtSQLAzure,
         true,
         {u"インデックス名"_s, u"物理名"_s, u"エンティティ名"_s, u"タイプ"_s, u"インデックス列"_s,
          u"ファイルグループ名"_s, u"定義内容"_s},
         {u"IX"_s, u"IX"_s, u"E"_s, u"重複可能キー"_s, u"A, B(C)"_s, u"TS1"_s, u"一行目 二行目"_s}},
        {dtPostgreSQL,
         false,
         {u"インデックス名"_s, u"物理名"_s, u"エンティティ名"_s, u"タイプ"_s, u"インデックス列"_s, u"表領域"_s,
          u"定義内容"_s},
         {u"IX"_s, u"IX"_s, u"E"_s, u"重複可能キー"_s, u"A, B"_s, u"TS1"_s, u"一行目 二行目"_s}},
        {dtHiRDB,
         false,
         {u"インデックス名"_s, u"物理名"_s, u"エンティティ名"_s, u"タイプ"_s, u"インデックス列"_s, u"表領域"_s,
          u"定義内容"_s},
         {u"IX"_s, u"IX"_s, u"E"_s, u"重複可能キー"_s, u"A, B"_s, u"RD1"_s, u"一行目 二行目"_s}},
    };
    for (const Case &c : cases) {
        // Columns and cells both take their layout from the model's DBOption when called, so both
        // options must be set before either call.
        root.DBOption.DBType = c.db;
        root.DBOption.DBMulti = c.multi;
        const QList<TkrListColumn> cols = IndexListColumns(root);
        EXPECT_EQ(Captions(cols), c.captions) << int(c.db);
        EXPECT_EQ(IndexListCells(*ix, root), c.cells) << int(c.db);
        EXPECT_TRUE(cols.last().AutoWidth);
    }
}

TEST_F(KeyListTest, RowsSkipEmptyKeysAndFollowModelOrder)
{
    // F is made without key attributes, so its primary key object exists but is empty. X gives the
    // next index something to list.
    TkrEntityInstance *f = MakeEntity(root, u"F"_s, {}, {u"X"_s});
    TkrIndex *fx = AddIndex(f, u"FX"_s, itUniqueK, {Attr(f, u"X"_s)});
    // F's primary key has no columns and stays out.
    EXPECT_EQ(IndexListObjects(root), (QList<TkrIndex *>{e->PrimaryKey(), ix, fx}));

    // One logical column is enough: turning B to stLogical flips ix, which holds A and B, while
    // the primary key holds A alone and is not affected.
    EXPECT_FALSE(IndexLogicalOnlyColumns(*ix));
    Attr(e, u"B"_s)->SetColumnType(stLogical);
    EXPECT_TRUE(IndexLogicalOnlyColumns(*ix));
    EXPECT_FALSE(IndexLogicalOnlyColumns(*e->PrimaryKey()));
}

TEST_F(KeyListTest, RenameComparesIgnoringCaseWithinTheEntity)
{
    // Logical names stay as typed, and the physical name follows them in upper case. Both name
    // checks below depend on these three options.
    gOption.LNameCase = ecNormal;
    gOption.LNameSync = nsAlSync;
    gOption.PNameCase = ecUpperCase;
    TkrEntityInstance *other = MakeEntity(root, u"O"_s, {u"K"_s});
    AddIndex(other, u"ELSEWHERE"_s, itNonUnique, {Attr(other, u"K"_s)});
    // Cleared after the objects are built, so that the flag checked later can only come from the
    // renames.
    root.SetModified(false);

    // The cases share one index and run in order, so each expected name is also the starting point
    // of the next case. An empty message means accepted; a refusal leaves the name as it was.
    struct Case
    {
        QString typed, message, name;
    } cases[] = {
        {u""_s, u"インデックス名を入力して下さい。"_s, u"IX"_s},
        {u"epk"_s, u"同じインデックス名が既に存在しています。"_s, u"IX"_s},
        {u"EPK"_s, u"同じインデックス名が既に存在しています。"_s, u"IX"_s},
        // Another entity's key name is free here.
        {u"elsewhere"_s, u""_s, u"elsewhere"_s},
        // Its own name in another case.
        {u"Elsewhere"_s, u""_s, u"Elsewhere"_s},
        {u"ix"_s, u""_s, u"ix"_s},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(RenameIndex(*ix, c.typed), c.message) << c.typed.toStdString();
        EXPECT_EQ(ix->Name(), c.name) << c.typed.toStdString();
    }
    // The last accepted name, "ix", gives IX in upper case, after "elsewhere" had made the
    // physical name follow to another value.
    EXPECT_EQ(ix->PhysicalName(), u"IX"_s) << "the physical name follows by the sync option";
    EXPECT_TRUE(root.Modified());

    // The physical name clashes with the key's.
    gOption.LNameSync = nsAlSync;
    ix->SetName(u"IX"_s);
    // No index of E has the logical name "pk_e", so that check passes. The physical name it would
    // give, PK_E, belongs to the primary key. Both names stay IX afterwards, so the checks must
    // come before the first write.
    EXPECT_EQ(RenameIndex(*ix, u"pk_e"_s), u"同じ物理名が既に存在しています。"_s);
    EXPECT_EQ(ix->Name(), u"IX"_s);
    EXPECT_EQ(ix->PhysicalName(), u"IX"_s);

    // The logical-name case option applies before the check.
    gOption.LNameCase = ecUpperCase;
    EXPECT_EQ(RenameIndex(*ix, u"renamed"_s), u""_s);
    EXPECT_EQ(ix->Name(), u"RENAMED"_s);
}

TEST_F(KeyListTest, EmptyPhysicalNamesNeverClash)
{
    // An emptied primary key keeps an empty physical name; renaming an
    // index whose physical name stays empty must not be refused for it.
    gOption.LNameCase = ecNormal;
    // Without syncing, the rename does not touch the physical name, which therefore stays empty
    // through the check.
    gOption.LNameSync = nsNone;
    // Two indexes of one entity now share an empty physical name. Comparing them as ordinary equal
    // strings would refuse the rename.
    e->PrimaryKey()->SetPhysicalName(QString());
    ix->SetPhysicalName(QString());
    EXPECT_EQ(RenameIndex(*ix, u"NEW"_s), u""_s);
    EXPECT_EQ(ix->Name(), u"NEW"_s);
    EXPECT_EQ(ix->PhysicalName(), u""_s);
}

TEST_F(KeyListTest, DeletingThePrimaryKeyEmptiesIt)
{
    TkrIndex *pk = e->PrimaryKey();
    ix->IsDescending() = QStringList{u"0"_s, u"0"_s};
    // Keeps the pointers for comparison only. The deleted index must not be dereferenced after the
    // call.
    QList<TkrIndex *> seen;
    root.SetModified(false);
    // The list is worked from its end, so {pk, ix} reports ix first. The callback runs once for
    // each index, including the primary key, which is emptied rather than removed.
    DeleteIndexes(root, {pk, ix}, [&](TkrIndex *x) { seen << x; });
    EXPECT_EQ(seen, (QList<TkrIndex *>{ix, pk})) << "last row first";
    EXPECT_EQ(e->PrimaryKey(), pk) << "the key object stays with its entity";
    // Stops the test here if the count is wrong, before the item is fetched by position.
    ASSERT_EQ(e->Indexes().Count(), 1);
    EXPECT_EQ(e->Indexes().GetItem(0), pk);
    EXPECT_EQ(pk->Columns().Count(), 0);
    // The direction flags go together with the columns, so the two lists stay equal in length.
    EXPECT_TRUE(pk->IsDescending().isEmpty());
    // Only the physical name is cleared; the logical name EPK survives the emptying.
    EXPECT_EQ(pk->PhysicalName(), u""_s);
    EXPECT_EQ(pk->Name(), u"EPK"_s);
    // The attribute stays in the entity but loses its key mark, as that follows from the key's
    // columns.
    EXPECT_FALSE(Attr(e, u"A"_s)->IsPrimaryKey());
    EXPECT_TRUE(root.Modified());
    // The emptied key is still in the entity's index list, yet it no longer makes a row because it
    // has no columns.
    EXPECT_TRUE(IndexListObjects(root).isEmpty());
    EXPECT_EQ(CheckModel(root), QString());
}

TEST_F(KeyListTest, AKeyUsedByARelationshipStopsTheWholeDelete)
{
    TkrEntityInstance *c = MakeEntity(root, u"C"_s, {u"CID"_s});
    TkrIndex *uq = AddIndex(e, u"UQ"_s, itUniqueC, {Attr(e, u"B"_s)});
    TkrRelationInstance *r = Relate(root, e, c, rtNonIdentifying);
    // Points the relationship at the unique constraint instead of the primary key. The delete
    // check goes by this link, so it decides which index is held.
    r->SetIndex(uq);
    const QString refused = u"リレーションで使用しているため、削除できません。"_s;
    EXPECT_EQ(CheckIndexDelete(root, {uq}), refused);
    // Checked before anything goes: the index above the used key stays too.
    EXPECT_EQ(CheckIndexDelete(root, {ix, uq}), refused);
    // With the relationship on UQ, neither IX nor the primary key is in use. The check only
    // reports and deletes nothing, which is why the same pointers can be passed again below.
    EXPECT_EQ(CheckIndexDelete(root, {ix, e->PrimaryKey()}), u""_s);
    // Moving the link swaps the results: now the primary key is refused and UQ is free.
    r->SetIndex(e->PrimaryKey());
    EXPECT_EQ(CheckIndexDelete(root, {e->PrimaryKey()}), refused);
    EXPECT_EQ(CheckIndexDelete(root, {uq, ix}), u""_s);
}

// --- Relationship list ---

TEST(RelationList, TypeAndCardinalityTexts)
{
    TkrModelInstance root;
    TkrEntityInstance *p = MakeEntity(root, u"親"_s, {u"ID"_s});
    TkrEntityInstance *c = MakeEntity(root, u"子"_s, {u"CID"_s});
    TkrRelationInstance *r = Relate(root, p, c, rtIdentifying);
    // One relationship is retyped in place. It belongs to no subtype, so the identifying type
    // shows no subtype suffix.
    const struct
    {
        TkrRelationType type;
        QString text;
    } types[] = {{rtIdentifying, u"依存"_s}, {rtNonIdentifying, u"非依存"_s}, {rtMoreToMore, u"多対多"_s}};
    for (const auto &t : types) {
        r->SetRelationType(t.type);
        EXPECT_EQ(RelationTypeText(*r), t.text);
    }
    // The constant is shown for cdConst alone; the other kinds carry 1 here, which must not appear
    // in their text.
    const struct
    {
        TkrCardinality card;
        int constant;
        QString text;
    } cards[] = {{cdZeroOrMore, 1, u"0..n"_s},
                 {cdOneOrMore, 1, u"1..n"_s},
                 {cdZeroOrOne, 1, u"0 or 1"_s},
                 {cdConst, 3, u"3"_s}};
    for (const auto &k : cards) {
        r->SetCardinality(k.card);
        r->SetCardinalityConst(k.constant);
        EXPECT_EQ(CardinalityText(*r), k.text);
    }

    // The loop above left the type at many-to-many, so it is set back. The cardinality is left at
    // the constant 3, which is the "3" expected among the cells.
    r->SetRelationType(rtIdentifying);
    r->SetPhysicalName(u"FK_C_P"_s);
    r->SetVerbPtoC(u"持つ"_s);
    r->SetVerbCtoP(u"属する"_s);
    // A lone line feed folds to a space just as a CR LF pair does.
    r->SetDefinition(u"a\nb"_s);
    EXPECT_EQ(RelationListCells(*r), (QStringList{u"親"_s, u"子"_s, p->PrimaryKey()->Name(), u"依存"_s,
                                                  u"FK_C_P"_s, u"3"_s, u"持つ"_s, u"属する"_s, u"a b"_s}));
    EXPECT_EQ(Captions(RelationListColumns()),
              (QStringList{u"親エンティティ"_s, u"子エンティティ"_s, u"キー項目"_s, u"タイプ"_s, u"物理名"_s,
                           u"カーディナリティ"_s, u"動詞句(親から子)"_s, u"動詞句(子から親)"_s, u"定義内容"_s}));
    // A relationship may have no index; its key cell, the third, is then empty.
    r->SetIndex(nullptr);
    EXPECT_EQ(RelationListCells(*r).at(2), u""_s);

    // The find box looks at the entity names only.
    TkrRelationRows rows(&root);
    // "FK_C" and "持つ" do occur in this relationship's physical name and verb, so a count of 0
    // proves those fields are not searched. An empty text lets the row through.
    const struct
    {
        QString find;
        int count;
    } finds[] = {{u"子"_s, 1}, {u"親"_s, 1}, {u""_s, 1}, {u"FK_C"_s, 0}, {u"持つ"_s, 0}};
    for (const auto &f : finds) {
        // The new text takes effect with the Refill that follows, so the count is read after both.
        rows.SetFindText(f.find);
        rows.Refill();
        EXPECT_EQ(rows.Count(), f.count) << f.find.toStdString();
    }
}

TEST(RelationList, SubtypeMembersShowAndGoTogether)
{
    TkrModelInstance root;
    TkrEntityInstance *p = MakeEntity(root, u"P"_s, {u"ID"_s});
    TkrEntityInstance *c1 = MakeEntity(root, u"C1"_s);
    TkrEntityInstance *c2 = MakeEntity(root, u"C2"_s);
    TkrEntityInstance *x = MakeEntity(root, u"X"_s);
    TkrRelationInstance *plain = Relate(root, p, x, rtNonIdentifying);
    // Adding a child entity creates the relationship to it, so C1 and C2 need no Relate call of
    // their own.
    auto *s = new TkrSubTypeInstance(&root, root.MaxID());
    s->SetParentEntity(p);
    s->AddChildEntity(c1);
    s->AddChildEntity(c2);
    ASSERT_EQ(s->Relations().Count(), 2);
    TkrRelationInstance *m1 = s->Relations().GetItem(0);
    TkrRelationInstance *m2 = s->Relations().GetItem(1);
    EXPECT_EQ(RelationTypeText(*m1), u"依存(サブタイプ)"_s);

    // Set on one member only; the second must change with it, while the plain relationship from
    // the same parent keeps stAll.
    SetRelationShowType(*m1, stLogical);
    EXPECT_EQ(m2->ShowType(), stLogical) << "the whole subtype follows";
    // The row colour follows the show type: 0xFF0000 for logical, 0x0000FF for physical and 0 when
    // both models show it.
    EXPECT_EQ(RelationRowColor(*m2), 0xFF0000);
    EXPECT_EQ(plain->ShowType(), stAll);
    EXPECT_EQ(RelationRowColor(*plain), 0);
    SetRelationShowType(*plain, stPhysical);
    EXPECT_EQ(RelationRowColor(*plain), 0x0000FF);
    EXPECT_EQ(m1->ShowType(), stLogical);

    // Both members selected: the subtype goes with the last, nothing twice.
    DeleteRelations(root, {m1, m2});
    // Three relationships existed. The two members go along with their subtype, and the plain one
    // is left.
    EXPECT_EQ(root.SubTypes().Count(), 0);
    EXPECT_EQ(root.Relations().Count(), 1);
    EXPECT_EQ(CheckModel(root), QString());
}

// --- Tablespace and buffer-pool lists ---

TEST(TBSList, SizesCaptionsAndColumns)
{
    TkrModelInstance root;
    auto *t = new TkrTableSpace(&root, root.MaxID());
    t->SetName(u"USERS"_s);
    // Replaces the data files of the one tablespace, so a case never sees sizes from the case
    // before.
    auto sizes = [t](const QStringList &list) {
        t->DataFiles().Clear();
        for (const QString &s : list)
            t->DataFiles().Add()->Size = s;
    };
    // The sizes are summed before rounding: 1536 + 512 = 2048 KB gives 2 MB, while rounding each
    // file would give 2 + 1 = 3. 1023 KB rounds up to 1 and 511 KB down to 0. Text that is not a
    // number adds nothing, "1,000" included, but spaces around a number are ignored. DB2 and
    // PostgreSQL show no size.
    struct Case
    {
        TkrDatabaseType db;
        QStringList sizes;
        QString text;
    } cases[] = {
        // Oracle sizes are in KB and the list shows MB, rounded half up.
        {dtOracle, {u"1536"_s, u"512"_s}, u"2"_s},
        {dtOracle, {u"1023"_s}, u"1"_s},
        {dtOracle, {u"511"_s}, u"0"_s},
        {dtOracle, {}, u"0"_s},
        {dtOracle, {u"abc"_s, u"2048"_s}, u"2"_s},
        {dtSQLServer, {u"100"_s, u"no number"_s}, u"100"_s},
        {dtSQLServer, {u"12.5"_s}, u"12.5"_s},
        {dtSQLServer, {u" 7 "_s, u"1,000"_s}, u"7"_s},
        {dtDB2, {u"100"_s}, u""_s},
        {dtPostgreSQL, {u"100"_s}, u""_s},
    };
    for (const Case &c : cases) {
        sizes(c.sizes);
        EXPECT_EQ(TBSSizeText(*t, c.db), c.text) << int(c.db) << c.sizes.join(u'+').toStdString();
    }
    sizes({u"100"_s});
    // The size cell is present even where the target shows no size, so cells and columns keep
    // matching.
    EXPECT_EQ(TBSListCells(*t, dtSQLServer), (QStringList{u"USERS"_s, u"100"_s}));
    EXPECT_EQ(TBSListCells(*t, dtDB2), (QStringList{u"USERS"_s, u""_s}));

    EXPECT_EQ(TBSListCaption(dtSQLServer), u"ファイルグループリスト"_s);
    EXPECT_EQ(TBSListCaption(dtOracle), u"表領域"_s);
    EXPECT_EQ(TBSListCaption(dtDB2), u"表領域"_s);
    EXPECT_EQ(Captions(TBSListColumns(dtSQLServer)), (QStringList{u"ファイルグループ名"_s, u"サイズ(MB)"_s}));
    const QList<TkrListColumn> db2 = TBSListColumns(dtDB2);
    EXPECT_EQ(Captions(db2), (QStringList{u"表領域名"_s, u"サイズ(MB)"_s}));
    // The size sorts as a number: its column is right-aligned.
    EXPECT_TRUE(db2[1].RightAlign);
    EXPECT_EQ(db2[1].Width, 100);
    EXPECT_EQ(Captions(BufferPoolListColumns()), QStringList{u"バッファプール名"_s});
}

TEST(TBSList, DeleteLeavesTheNamesInTheStorageSettings)
{
    TkrModelInstance root;
    auto *t1 = new TkrTableSpace(&root, root.MaxID());
    t1->SetName(u"T1"_s);
    auto *t2 = new TkrTableSpace(&root, root.MaxID());
    t2->SetName(u"T2"_s);
    // Gives the tablespace a data file, so the delete covers one that is not empty.
    t1->DataFiles().Add()->Size = u"10"_s;
    TkrEntityInstance *e = MakeEntity(root, u"E"_s, {u"A"_s});
    // The storage setting holds the tablespace by name, not by pointer, so it can outlive the
    // tablespace it names.
    e->Storage().SetTableSpace(u"T1"_s);
    auto *b = new TkrDB2BufferPool(&root, root.MaxID());
    b->SetName(u"BP"_s);
    root.SetModified(false);

    DeleteTableSpaces(root, {t1});
    EXPECT_EQ(root.TableSpaces().Count(), 1);
    EXPECT_EQ(root.TableSpaces().GetItem(0), t2);
    // The lookup by name must forget the tablespace as well, not just the counted list.
    EXPECT_EQ(root.TableSpaces().FindName(u"T1"_s), nullptr);
    EXPECT_EQ(e->Storage().TableSpace(), u"T1"_s);
    EXPECT_TRUE(root.Modified());

    DeleteBufferPools(root, {b});
    EXPECT_EQ(root.DB2BufferPools().Count(), 0);
    EXPECT_EQ(root.DB2BufferPools().FindName(u"BP"_s), nullptr);
}
