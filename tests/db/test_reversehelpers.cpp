// The shared reverse helpers: names and definitions from comments, the
// inference of relationships and domains, the inferred primary key, foreign
// keys applied to a model, and the choice of module by target type.

#include <gtest/gtest.h>

#include "db/dbmodule.h"
#include "db/dmysql.h"
#include "db/dpgs.h"
#include "db/reversehelpers.h"
#include "forward/ddltestmodel.h"
#include "model/domain.h"
#include "model/nametable.h"
#include "model/relationship.h"
#include "model/view.h"
#include "support/roundtripmodel.h"

using namespace Qt::StringLiterals;
using ddlt::TestModel;

namespace {

struct CommentCase
{
    TkrNameType nameType;
    TkrDefType defType;
    QString separator;
    QString comment;
    QString name;       // expected logical name of "PNAME"
    QString definition; // expected definition
};

TEST(ReverseHelpersTest, NamesAndDefinitionsFromComments)
{
    const TkrNameTable dict;
    const CommentCase cases[] = {
        {ntPhysicalName, dtComment, {}, u"顧客"_s, u"PNAME"_s, u"顧客"_s},
        {ntNone, dtNone, {}, u"顧客"_s, u"PNAME"_s, {}},
        // The name keeps the comment untrimmed; the definition is trimmed.
        {ntComment, dtComment, {}, u" 顧客 "_s, u" 顧客 "_s, u"顧客"_s},
        {ntComment, dtComment, {}, u" \r\n\t"_s, u"PNAME"_s, {}},
        {ntComment, dtCommentCR, {}, u"顧客\r\n顧客の一覧"_s, u"顧客"_s, u"顧客の一覧"_s},
        {ntComment, dtCommentCR, {}, u"顧客\n一覧\n続き"_s, u"顧客"_s, u"一覧\n続き"_s},
        // A comment that starts with its line break names nothing.
        {ntComment, dtCommentCR, {}, u"\n説明"_s, u"PNAME"_s, u"説明"_s},
        {ntComment, dtCommentCR, {}, u"一行"_s, u"一行"_s, {}},
        {ntComment, dtCommentStr, u"："_s, u"顧客：顧客の一覧"_s, u"顧客"_s, u"顧客の一覧"_s},
        {ntComment, dtCommentStr, u"："_s, u"区切りなし"_s, u"区切りなし"_s, {}},
        {ntComment, dtCommentStr, u"："_s, u"：説明だけ"_s, u"PNAME"_s, u"説明だけ"_s},
        {ntComment, dtCommentStr, {}, u"a:b"_s, u"a:b"_s, {}},
    };
    for (const CommentCase &c : cases) {
        SCOPED_TRACE(c.comment.toStdString());
        EXPECT_EQ(LogicalNameFromComment(c.nameType, c.defType, dict, c.separator, u"PNAME"_s, c.comment),
                  c.name);
        EXPECT_EQ(DefinitionFromComment(c.defType, c.separator, c.comment), c.definition);
    }
}

// Logical names are told apart by letter case, as the editors tell them
// apart: only the same spelling is numbered.
TEST(ReverseHelpersTest, LogicalNamesOfTablesDifferingInCaseAreKept)
{
    TestModel m(dtPostgreSQL);
    const std::pair<QString, QString> tables[] = {
        {u"public"_s, u"T"_s}, {u"public"_s, u"t"_s}, {u"s2"_s, u"t"_s}};
    const std::pair<QString, QString> views[] = {
        {u"public"_s, u"v"_s}, {u"public"_s, u"V"_s}, {u"s2"_s, u"V"_s}};
    QStringList names;
    for (const auto &[schema, name] : tables)
        names << NewReversedEntity(m.Root(), schema, name, QString(), 0)->Name();
    for (const auto &[schema, name] : views)
        names << NewReversedView(m.Root(), schema, name, QString(), 0)->Name();
    EXPECT_EQ(names, (QStringList{u"T"_s, u"t"_s, u"t1"_s, u"v"_s, u"V"_s, u"V1"_s}));
}

TEST(ReverseHelpersTest, InferenceByIndexTriesEveryStartPosition)
{
    TestModel m(dtPostgreSQL);
    m.Options().InferFKIndex = true;
    auto p = m.Table(u"P"_s).Col(u"A"_s, u"INTEGER"_s).Key().Col(u"B"_s, u"INTEGER"_s).Key();
    // The run that starts at the first A fails at the second A; it starts
    // again one column later and matches A, B.
    auto c = m.Table(u"C"_s)
                 .Col(u"ID"_s, u"INTEGER"_s)
                 .Key()
                 .Col(u"A"_s, u"INTEGER"_s)
                 .Col(u"B"_s, u"INTEGER"_s)
                 .Col(u"A2"_s, u"INTEGER"_s)
                 .Index(u"IX"_s, {u"A"_s, u"A"_s, u"B"_s});
    // The index really holds A twice.
    ASSERT_EQ(c->Indexes().GetItem(1)->Columns().Count(), 3);
    InferRelations(m.Root());
    ASSERT_EQ(m->Relations().Count(), 1);
    const TkrRelationInstance *r = m->Relations().GetItem(0);
    EXPECT_EQ(r->ParentEntity(), p.Get());
    EXPECT_EQ(r->ChildEntity(), c.Get());
    EXPECT_EQ(r->RelationType(), rtNonIdentifying);
    EXPECT_FALSE(r->NotNulls());
    EXPECT_EQ(r->ShowType(), stLogical);
    EXPECT_TRUE(r->PhysicalName().isEmpty());
}

TEST(ReverseHelpersTest, InferenceSkipsRelatedPairsEmptyKeysAndDifferentTypes)
{
    TestModel m(dtPostgreSQL);
    m.Options().InferFKIndex = true;
    m.Options().InferFKName = true;
    auto p = m.Table(u"P"_s).Col(u"K"_s, u"INTEGER"_s).Key();
    auto related = m.Table(u"R"_s).Col(u"K"_s, u"INTEGER"_s).Key();
    m.Relate(related, p, rtNonIdentifying, u"FK_OTHER_WAY"_s);
    m.Table(u"NOKEY"_s).Col(u"K"_s, u"INTEGER"_s);
    m.Table(u"TYPED"_s).Col(u"X"_s, u"INTEGER"_s).Key().Col(u"K"_s, u"VARCHAR"_s, 10);
    // Identifying when the matching index is the child's primary key (one
    // that is more than the parent's key: a key of K alone is keyed alike).
    auto idChild = m.Table(u"IDC"_s).Col(u"K"_s, u"INTEGER"_s).Key().Col(u"SEQ"_s, u"INTEGER"_s).Key();
    const qsizetype before = m->Relations().Count();
    InferRelations(m.Root());
    QStringList made;
    for (qsizetype i = before; i < m->Relations().Count(); ++i) {
        const TkrRelationInstance *r = m->Relations().GetItem(i);
        made << r->ParentEntity()->PhysicalName() + u"->"_s + r->ChildEntity()->PhysicalName() + u':' +
                    QString::number(r->RelationType());
    }
    made.sort();
    // P and R are related already, NOKEY has no key, TYPED has K of another type.
    EXPECT_EQ(made, QStringList({u"P->IDC:0"_s, u"P->NOKEY:1"_s, u"R->IDC:0"_s, u"R->NOKEY:1"_s}));
    Q_UNUSED(idChild);
}

// Each inferred relationship links the child columns it matched, in key
// order, so that the DDL writes them; a child's whole own key shaped like the
// parent's is no foreign key (tables keyed "id" alike are not all related).
TEST(ReverseHelpersTest, InferredRelationshipsLinkTheMatchedColumns)
{
    struct Case
    {
        const char *what;
        bool byIndex, byName;
        QStringList made; // parent->child:type [child=parent,...]
    };
    const Case cases[] = {
        {"by name", false, true,
         {u"P->C:1 [B=B,A=A]"_s, u"P->I:1 [A=A,B=B]"_s, u"S->C:1 [ID=ID]"_s, u"S->I:1 [ID=ID]"_s,
          u"T->C:1 [ID=ID]"_s, u"T->I:1 [ID=ID]"_s}},
        {"by index", true, false, {u"P->I:1 [A=A,B=B]"_s, u"S->I:1 [ID=ID]"_s, u"T->I:1 [ID=ID]"_s}},
        {"both",
         true,
         true,
         {u"P->C:1 [B=B,A=A]"_s, u"P->I:1 [A=A,B=B]"_s, u"S->C:1 [ID=ID]"_s, u"S->I:1 [ID=ID]"_s,
          u"T->C:1 [ID=ID]"_s, u"T->I:1 [ID=ID]"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TestModel m(dtPostgreSQL);
        m.Options().InferFKIndex = c.byIndex;
        m.Options().InferFKName = c.byName;
        m.Table(u"P"_s).Col(u"A"_s, u"INTEGER"_s).Key().Col(u"B"_s, u"INTEGER"_s).Key();
        m.Table(u"S"_s).Col(u"ID"_s, u"INTEGER"_s).Key();
        // Keyed like S: no child of S, by name nor by index.
        m.Table(u"T"_s).Col(u"ID"_s, u"INTEGER"_s).Key();
        // The parent's columns in another order, no index.
        m.Table(u"C"_s).Col(u"K"_s, u"INTEGER"_s).Key().Col(u"B"_s, u"INTEGER"_s).Col(u"A"_s, u"INTEGER"_s).Col(
            u"ID"_s, u"INTEGER"_s);
        m.Table(u"I"_s)
            .Col(u"L"_s, u"INTEGER"_s)
            .Key()
            .Col(u"ID"_s, u"INTEGER"_s)
            .Col(u"A"_s, u"INTEGER"_s)
            .Col(u"B"_s, u"INTEGER"_s)
            .Index(u"IX_I"_s, {u"ID"_s, u"A"_s, u"B"_s});
        InferRelations(m.Root());
        QStringList made;
        for (TkrRelationInstance *r : m->Relations())
            made << r->ParentEntity()->PhysicalName() + u"->"_s + r->ChildEntity()->PhysicalName() + u':' +
                        QString::number(r->RelationType()) + u" ["_s + krtest::ColumnPairs(r).join(u',') + u']';
        made.sort();
        EXPECT_EQ(made.join(u'\n').toStdString(), c.made.join(u'\n').toStdString());
    }
}

// Every table keyed "ID": no table is another's child, by either rule (each
// pair used to be related, N*N/2 identifying relationships); a child keyed
// otherwise still is. A stop asked ends the run before the next parent.
TEST(ReverseHelpersTest, TablesKeyedAlikeAreNoChildrenAndTheInferenceStops)
{
    TestModel m(dtPostgreSQL);
    m.Options().InferFKIndex = true;
    m.Options().InferFKName = true;
    for (int t = 0; t < 40; ++t)
        m.Table(u"T%1"_s.arg(t)).Col(u"ID"_s, u"INTEGER"_s).Key().Col(u"NAME"_s, u"VARCHAR"_s, 20);
    m.Table(u"P"_s).Col(u"P_ID"_s, u"INTEGER"_s).Key();
    m.Table(u"C"_s)
        .Col(u"C_ID"_s, u"INTEGER"_s)
        .Key()
        .Col(u"P_ID"_s, u"INTEGER"_s)
        .Index(u"IX_C"_s, {u"P_ID"_s});
    ASSERT_TRUE(InferRelations(m.Root()));
    QStringList made;
    for (const TkrRelationInstance *r : m->Relations())
        made << r->ParentEntity()->PhysicalName() + u"->"_s + r->ChildEntity()->PhysicalName();
    EXPECT_EQ(made, QStringList{u"P->C"_s});

    TestModel stopped(dtPostgreSQL);
    stopped.Options().InferFKName = true;
    stopped.Table(u"P"_s).Col(u"P_ID"_s, u"INTEGER"_s).Key();
    stopped.Table(u"C"_s).Col(u"C_ID"_s, u"INTEGER"_s).Key().Col(u"P_ID"_s, u"INTEGER"_s);
    int asked = 0;
    EXPECT_FALSE(InferRelations(stopped.Root(), [&asked] { return ++asked > 0; }));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(stopped->Relations().Count(), 0);
}

TEST(ReverseHelpersTest, DomainsComeFromTheFirstAttributeOfAName)
{
    TestModel m(dtOracle);
    auto a = m.Table(u"A"_s).Col(u"CODE"_s, u"VARCHAR2"_s, 10, 0, u"コード"_s);
    auto b = m.Table(u"B"_s).Col(u"CODE"_s, u"VARCHAR2"_s, 20, 0, u"コード"_s);
    auto c = m.Table(u"C"_s).Col(u"CODE"_s, u"VARCHAR2"_s, 10, 0, u"コード"_s);
    auto existing = new TkrDomain(&m.Root(), m->MaxID());
    existing->SetName(u"name"_s);
    existing->SetColumnName(u"NAME"_s);
    existing->SetDataType(u"VARCHAR2"_s);
    existing->SetDataLength(30);
    auto d = m.Table(u"D"_s).Col(u"NAME"_s, u"VARCHAR2"_s, 30, 0, u"NAME"_s);
    InferDomains(m.Root());
    ASSERT_EQ(m->Domains().Count(), 2);
    const TkrDomain *code = a.Last()->Domain();
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->Name(), u"コード"_s);
    EXPECT_EQ(code->DataLength(), 10);
    EXPECT_EQ(b.Last()->Domain(), nullptr);
    EXPECT_EQ(c.Last()->Domain(), code);
    // Found by name in another letter case.
    EXPECT_EQ(d.Last()->Domain(), existing);
}

TEST(ReverseHelpersTest, InferredPrimaryKeyTakesTheFirstUniqueIndex)
{
    TestModel m(dtPostgreSQL);
    m.Options().InferPK = true;
    auto e = m.Table(u"T"_s)
                 .Col(u"A"_s, u"INTEGER"_s)
                 .Col(u"B"_s, u"INTEGER"_s)
                 .Index(u"IX_A"_s, {u"A"_s})
                 .Index(u"UQ_AB"_s, {u"A"_s, u"B"_s}, itUniqueC)
                 .Index(u"UQ_B"_s, {u"B"_s}, itUniqueK);
    InferPrimaryKey(m.Root(), e);
    EXPECT_EQ(e->PrimaryKey()->PhysicalName(), u"UQ_AB"_s);
    EXPECT_EQ(e->PrimaryKey()->Columns().Count(), 2);
    EXPECT_TRUE(e.Attr(u"A"_s)->IsPrimaryKey());
    EXPECT_EQ(e->Indexes().Count(), 3); // the key, IX_A and UQ_B
    // A key that has columns stays as it is.
    InferPrimaryKey(m.Root(), e);
    EXPECT_EQ(e->PrimaryKey()->PhysicalName(), u"UQ_AB"_s);
}

TEST(ReverseHelpersTest, ForeignKeysPairColumnsAndReplaceTheirNamesake)
{
    TestModel m(dtPostgreSQL);
    auto p = m.Table(u"p"_s).Col(u"a"_s, u"INTEGER"_s).Key().Col(u"b"_s, u"INTEGER"_s).Key();
    m.Edit(p).Index(u"uq_b"_s, {u"b"_s}, itUniqueC);
    auto c =
        m.Table(u"c"_s).Col(u"id"_s, u"INTEGER"_s).Key().Col(u"x"_s, u"INTEGER"_s).Col(u"y"_s, u"INTEGER"_s);
    p->SetSchema(u"s"_s);
    c->SetSchema(u"s"_s);
    TkrForeignKeyRow two;
    two.name = u"fk_two"_s;
    two.childSchema = two.parentSchema = u"S"_s; // found a-z folded
    two.childTable = u"c"_s;
    two.parentTable = u"p"_s;
    // Referenced in the other order than the key lists them.
    two.childColumns = {u"y"_s, u"x"_s};
    two.parentColumns = {u"b"_s, u"a"_s};
    two.hasDelete = true;
    two.remove = raCascade;
    TkrForeignKeyRow uniq = two;
    uniq.name = u"fk_uniq"_s;
    uniq.childColumns = {u"x"_s};
    uniq.parentColumns = {u"b"_s};
    TkrForeignKeyRow none = two;
    none.name = u"fk_none"_s;
    none.childColumns = {u"x"_s};
    none.parentColumns = {u"a"_s}; // no key or index of p is (a) alone
    TkrForeignKeyRow outside = two;
    outside.name = u"fk_outside"_s;
    outside.parentTable = u"elsewhere"_s;
    // A key of a table that was not read is none of the run's business.
    TkrForeignKeyRow unread = two;
    unread.name = u"fk_unread"_s;
    unread.childTable = u"other"_s;
    QList<TkrUnlinkedKey> unlinked;
    ApplyForeignKeys(m.Root(), {two, uniq, none, outside, unread}, &unlinked);
    ApplyForeignKeys(m.Root(), {two}, &unlinked); // read again: replaced, not doubled
    ASSERT_EQ(m->Relations().Count(), 3);
    QStringList lines;
    for (const TkrUnlinkedKey &k : std::as_const(unlinked))
        lines << UnlinkedKeyText(k);
    EXPECT_EQ(lines,
              QStringList({u"c.fk_none: 参照先の列を覆うキーがないため、列の対応なしで読みました (DDL には書かれません)。"_s,
                           u"c.fk_outside: 参照先のテーブル S.elsewhere がモデルにないため、リレーションを作りませんでした。"_s}));
    for (const TkrRelationInstance *r : m->Relations()) {
        QStringList pairs;
        for (const TkrAttribute *a : c->Attributes())
            for (qsizetype i = 0; i < a->FKItems().Count(); ++i)
                if (a->FKItems().GetRelation(i) == r)
                    pairs << a->ColumnName() + u"->"_s + a->FKItems().GetAttr(i)->ColumnName();
        if (r->PhysicalName() == u"fk_two") {
            EXPECT_EQ(r->Index(), p->PrimaryKey());
            EXPECT_EQ(pairs, QStringList({u"x->a"_s, u"y->b"_s}));
            EXPECT_EQ(r->ParentDelete(), raCascade);
            EXPECT_EQ(r->RelationType(), rtNonIdentifying);
        } else if (r->PhysicalName() == u"fk_uniq") {
            EXPECT_EQ(r->Index()->PhysicalName(), u"uq_b"_s);
            EXPECT_EQ(pairs, QStringList({u"x->b"_s}));
        } else {
            EXPECT_EQ(r->Index(), nullptr);
            EXPECT_TRUE(pairs.isEmpty());
        }
    }
    // No column was carried into the child.
    EXPECT_EQ(c->Attributes().Count(), 3);
}

// PostgreSQL tells key names apart by case: "Fk_C" and fk_c are two keys;
// a name the model writes bare is the server's folded one.
TEST(ReverseHelpersTest, PostgreSQLForeignKeysWhoseNamesDifferInCaseAreTwo)
{
    TestModel m(dtPostgreSQL);
    m.Table(u"p"_s).Col(u"id"_s, u"INTEGER"_s).Key();
    m.Table(u"c"_s).Col(u"id"_s, u"INTEGER"_s).Key().Col(u"a"_s, u"INTEGER"_s).Col(u"b"_s, u"INTEGER"_s);
    TkrForeignKeyRow quoted;
    quoted.name = u"Fk_C"_s;
    quoted.childTable = u"c"_s;
    quoted.parentTable = u"p"_s;
    quoted.childColumns = {u"a"_s};
    quoted.parentColumns = {u"id"_s};
    TkrForeignKeyRow bare = quoted;
    bare.name = u"fk_c"_s;
    bare.childColumns = {u"b"_s};
    ApplyForeignKeys(m.Root(), {quoted, bare}, nullptr);
    QStringList names;
    for (const TkrRelationInstance *r : m->Relations())
        names << r->PhysicalName();
    names.sort();
    EXPECT_EQ(names, (QStringList{u"Fk_C"_s, u"fk_c"_s}));
    // Read again in one read: each replaces its own.
    ApplyForeignKeys(m.Root(), {bare, quoted, bare}, nullptr);
    EXPECT_EQ(m->Relations().Count(), 2);

    // A key the designer wrote in capitals, never quoted, is the server's fk_x.
    TestModel h(dtPostgreSQL);
    h.Table(u"p"_s).Col(u"id"_s, u"INTEGER"_s).Key();
    h.Table(u"c"_s).Col(u"id"_s, u"INTEGER"_s).Key().Col(u"a"_s, u"INTEGER"_s);
    TkrForeignKeyRow x = quoted;
    x.name = u"FK_X"_s;
    ApplyForeignKeys(h.Root(), {x}, nullptr);
    x.name = u"fk_x"_s;
    ApplyForeignKeys(h.Root(), {x}, nullptr);
    ASSERT_EQ(h->Relations().Count(), 1);
    EXPECT_EQ(h->Relations().GetItem(0)->PhysicalName(), u"fk_x"_s);
}

// Unquoted names fold: a script or a dictionary may name a column in another
// letter case than the table declared it.
TEST(ReverseHelpersTest, ForeignKeyColumnsAreFoundInAnotherLetterCase)
{
    TestModel m(dtPostgreSQL);
    auto p = m.Table(u"p"_s).Col(u"a"_s, u"INTEGER"_s).Key().Col(u"b"_s, u"INTEGER"_s).Key();
    auto c = m.Table(u"c"_s).Col(u"x"_s, u"INTEGER"_s).Key().Col(u"y"_s, u"INTEGER"_s).Key();
    // Two columns whose names differ in case only: the exact one wins.
    auto d = m.Table(u"d"_s).Col(u"X"_s, u"INTEGER"_s).Col(u"x"_s, u"INTEGER"_s).Col(u"y"_s, u"INTEGER"_s);
    TkrForeignKeyRow row;
    row.name = u"fk_c"_s;
    row.childTable = u"c"_s;
    row.parentTable = u"p"_s;
    row.childColumns = {u"Y"_s, u"X"_s};
    row.parentColumns = {u"B"_s, u"A"_s};
    TkrForeignKeyRow exact = row;
    exact.name = u"fk_d"_s;
    exact.childTable = u"d"_s;
    exact.childColumns = {u"x"_s, u"y"_s};
    exact.parentColumns = {u"a"_s, u"b"_s};
    QList<TkrUnlinkedKey> unlinked;
    ApplyForeignKeys(m.Root(), {row, exact}, &unlinked);
    EXPECT_TRUE(unlinked.isEmpty());
    ASSERT_EQ(m->Relations().Count(), 2);
    auto pairsOf = [](TkrEntityInstance *E, const TkrRelationInstance *r) {
        QStringList pairs;
        for (const TkrAttribute *a : E->Attributes())
            for (qsizetype i = 0; i < a->FKItems().Count(); ++i)
                if (a->FKItems().GetRelation(i) == r)
                    pairs << a->ColumnName() + u"->"_s + a->FKItems().GetAttr(i)->ColumnName();
        return pairs;
    };
    for (const TkrRelationInstance *r : m->Relations()) {
        EXPECT_EQ(r->Index(), p->PrimaryKey());
        if (r->PhysicalName() == u"fk_c") {
            EXPECT_EQ(pairsOf(c, r), QStringList({u"x->a"_s, u"y->b"_s}));
            // Every child column is a key column of the child.
            EXPECT_EQ(r->RelationType(), rtIdentifying);
        } else {
            EXPECT_EQ(pairsOf(d, r), QStringList({u"x->a"_s, u"y->b"_s}));
        }
    }
    EXPECT_EQ(c->Attributes().Count(), 2);
    EXPECT_EQ(d->Attributes().Count(), 3);
}

TEST(ReverseHelpersTest, ModulesAreChosenByTargetType)
{
    EXPECT_EQ(CatalogueModuleFor(dtPostgreSQL), &dmPostgreSQL());
    EXPECT_EQ(CatalogueModuleFor(dtMySQL), &dmMySQL());
    EXPECT_EQ(CatalogueModule(TkrCatalogueSlot::PostgreSQL), &dmPostgreSQL());
    EXPECT_EQ(CatalogueModule(TkrCatalogueSlot::MySQL), &dmMySQL());
    // Azure SQL Database is served by the SQL Server module.
    EXPECT_EQ(CatalogueSlotFor(dtSQLAzure), TkrCatalogueSlot::SQLServer);
    EXPECT_EQ(CatalogueSlotFor(dtSQLServer), TkrCatalogueSlot::SQLServer);
    EXPECT_EQ(CatalogueSlotFor(dtOracle), TkrCatalogueSlot::Oracle);
    EXPECT_EQ(CatalogueSlotFor(dtDB2), TkrCatalogueSlot::DB2);
    EXPECT_EQ(CatalogueSlotFor(dtHiRDB), TkrCatalogueSlot::HiRDB);
    EXPECT_EQ(CatalogueSlotFor(dtSymfoware), TkrCatalogueSlot::Symfoware);
    EXPECT_EQ(CatalogueModuleFor(dtSQLAzure), CatalogueModuleFor(dtSQLServer));
    EXPECT_FALSE(dmPostgreSQL().Connected());
    // The messages of a missing object.
    EXPECT_EQ(EntityNotFoundText(u"s"_s, u"t"_s), u"s.tが見つかりません。"_s);
    EXPECT_EQ(ViewNotFoundText(u"s"_s, u"v"_s), u"ビュー情報の取得に失敗しました。( s . v )"_s);
    EXPECT_EQ(SourceNotFoundText(u"p"_s), u"PROCEDURE,FUNCTION情報の取得に失敗しました。( p )"_s);
}

TEST(ReverseHelpersTest, StatusTextsFollowTheConnection)
{
    TdmPostgreSQL module;
    QStringList texts;
    module.SetStatusCallback([&](const QString &t) { texts << t; });
    EXPECT_THROW(
        module.Connect(ParseConnInfo(u"host=127.0.0.1 port=1 user=nobody password= dbname=x"_s, u"QPSQL"_s)),
        EkrError);
    EXPECT_FALSE(module.Connected());
    EXPECT_TRUE(texts.isEmpty());
    // Without a connection every question fails with a message, and the
    // version falls back to its mark.
    QStringList users;
    EXPECT_THROW(module.GetUsers(users), EkrError);
    EXPECT_EQ(module.GetDBVersion(0), 999999);
}

} // namespace

// The inference tries only children that hold the parent's first key column;
// it must make the same relationships, in the same order, as trying every
// pair of tables in model order.
TEST(ReverseHelpersTest, InferenceMakesWhatEveryPairWouldMake)
{
    const QString names[] = {u"ID"_s, u"CODE"_s, u"NO"_s, u"KIND"_s, u"NAME"_s, u"A"_s};
    const QString types[] = {u"INTEGER"_s, u"INTEGER"_s, u"VARCHAR"_s};
    auto build = [&](TestModel &m) {
        m.Options().InferFKIndex = true;
        m.Options().InferFKName = true;
        std::uint32_t seed = 7;
        auto rnd = [&seed](int n) {
            seed = seed * 1103515245u + 12345u;
            return int((seed >> 16) % std::uint32_t(n));
        };
        for (int t = 0; t < 60; ++t) {
            auto e = m.Table(u"T%1"_s.arg(t));
            const int cols = 1 + rnd(4);
            QStringList used;
            for (int c = 0; c < cols; ++c) {
                const QString n = names[rnd(6)];
                if (used.contains(n))
                    continue;
                used << n;
                e.Col(n, types[rnd(3)], 10);
                if (c < 2 && rnd(2) == 0)
                    e.Key();
            }
            if (used.size() > 1 && rnd(3) == 0)
                e.Index(u"IX_T%1"_s.arg(t), {used.last(), used.first()});
        }
    };
    auto made = [](TestModel &m) {
        QStringList out;
        for (const TkrRelationInstance *r : m->Relations())
            out << r->ParentEntity()->PhysicalName() + u"->"_s + r->ChildEntity()->PhysicalName() + u':' +
                       QString::number(r->RelationType());
        return out;
    };
    TestModel fast(dtPostgreSQL);
    build(fast);
    InferRelations(fast.Root());

    TestModel every(dtPostgreSQL);
    build(every);
    TkrModelInstance &root = every.Root();
    QList<TkrEntityInstance *> entities;
    for (TkrEntityInstance *e : root.Entities())
        entities << e;
    root.BeginUpdate();
    for (TkrEntityInstance *P : std::as_const(entities)) {
        if (P->PrimaryKey() == nullptr || P->PrimaryKey()->Columns().Count() == 0)
            continue;
        for (TkrEntityInstance *C : std::as_const(entities)) {
            if (C == P)
                continue;
            InferRelationByIndex(root, P, C);
            InferRelationByName(root, P, C);
        }
    }
    root.EndUpdate();
    const QStringList expected = made(every);
    EXPECT_GT(expected.size(), 20);
    EXPECT_EQ(made(fast), expected);
}
