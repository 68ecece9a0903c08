#include <gtest/gtest.h>

#include <algorithm>

#include "model/modelxml.h"
#include "reltestutil.h"

using namespace rt;
using namespace Qt::StringLiterals;

namespace {

TkrRelationInstance *Named(TkrRelationInstance *r, const QString &name)
{
    r->SetPhysicalName(name);
    return r;
}

} // namespace

TEST(Relationship, TypeDecidesPropagation)
{
    TkrModelInstance root;
    TkrEntityInstance *p = MakeEntity(root, u"P"_s, {u"ID"_s, u"No"_s}, {u"Memo"_s});
    TkrEntityInstance *c = MakeEntity(root, u"C"_s, {u"CID"_s});
    auto *r = new TkrRelationInstance(&root, root.MaxID(), p, c);
    EXPECT_EQ(r->RelationType(), rtMoreToMore);
    EXPECT_EQ(r->Index(), p->PrimaryKey());
    EXPECT_TRUE(r->NotNulls());
    EXPECT_EQ(r->CardinalityConst(), 1);
    EXPECT_EQ(root.Relations().Count(), 1);
    EXPECT_EQ(p->Relations().Count(), 1);
    EXPECT_EQ(c->Relations().Count(), 1);
    EXPECT_EQ(Names(c), QStringList{u"CID"_s});

    r->SetRelationType(rtMoreToMore);
    EXPECT_EQ(Names(c), QStringList{u"CID"_s});

    r->SetRelationType(rtIdentifying);
    EXPECT_EQ(Names(c), (QStringList{u"CID"_s, u"ID"_s, u"No"_s}));
    EXPECT_EQ(KeyNames(c), (QStringList{u"CID"_s, u"ID"_s, u"No"_s}));
    EXPECT_TRUE(c->Dependent());
    TkrAttribute *id = Attr(c, u"ID"_s);
    EXPECT_TRUE(id->FKCreate());
    EXPECT_EQ(id->ColumnName(), u"ID"_s);
    EXPECT_TRUE(id->NotNull());
    EXPECT_EQ(id->DataType(), u"NUMBER"_s);
    EXPECT_EQ(r->GetChildAttr(Attr(p, u"ID"_s)), id);
    EXPECT_EQ(r->GetChildAttr(Attr(p, u"Memo"_s)), nullptr);
    EXPECT_EQ(id->FKItems().GetRelationID(0), r->ID());
    EXPECT_EQ(id->FKItems().GetAttrID(0), Attr(p, u"ID"_s)->ID());
    EXPECT_EQ(c->PrimaryKey()->PhysicalName(), u"PK_C"_s);

    // Non-identifying through the setter: columns and key flags stay; a
    // refresh with True takes them out of the key.
    r->SetRelationType(rtNonIdentifying);
    EXPECT_FALSE(c->Dependent());
    EXPECT_EQ(KeyNames(c), (QStringList{u"CID"_s, u"ID"_s, u"No"_s}));
    r->RefreshForeignKey(true);
    EXPECT_EQ(KeyNames(c), QStringList{u"CID"_s});
    EXPECT_EQ(Names(c), (QStringList{u"CID"_s, u"ID"_s, u"No"_s}));

    // Many-to-many frees the columns it created and unlinks the others.
    TkrAttribute *no = Attr(c, u"No"_s);
    no->SetFKCreate(false);
    r->SetRelationType(rtMoreToMore);
    EXPECT_EQ(Names(c), (QStringList{u"CID"_s, u"No"_s}));
    EXPECT_EQ(no->FKItems().Count(), 0);
    EXPECT_EQ(CheckModel(root), QString());
}

TEST(Relationship, ExistingColumnOfTheSameNameIsLinkedAndSurvives)
{
    TkrModelInstance root;
    TkrEntityInstance *p = MakeEntity(root, u"P"_s, {u"Code"_s});
    TkrEntityInstance *c = MakeEntity(root, u"C"_s, {u"CID"_s}, {u"CODE"_s});
    TkrAttribute *own = Attr(c, u"CODE"_s);
    auto *r = Relate(root, p, c, rtNonIdentifying);
    EXPECT_EQ(Names(c), (QStringList{u"CID"_s, u"CODE"_s}));
    EXPECT_EQ(Links(own), QStringList{u"->P.Code"_s});
    EXPECT_FALSE(own->FKCreate());
    // Not copied into an existing column without RefreshAll.
    EXPECT_EQ(own->Name(), u"CODE"_s);
    delete r;
    EXPECT_EQ(Names(c), (QStringList{u"CID"_s, u"CODE"_s}));
    EXPECT_EQ(own->FKItems().Count(), 0);
    EXPECT_EQ(CheckModel(root), QString());
}

TEST(Relationship, SelfReferenceGetsNumberedColumn)
{
    TkrModelInstance root;
    TkrEntityInstance *e = MakeEntity(root, u"Emp"_s, {u"ID"_s});
    auto *r = Relate(root, e, e, rtNonIdentifying);
    EXPECT_EQ(Names(e), (QStringList{u"ID"_s, u"ID1"_s}));
    EXPECT_EQ(Attr(e, u"ID1"_s)->ColumnName(), u"ID1"_s);
    EXPECT_FALSE(Attr(e, u"ID1"_s)->IsPrimaryKey());
    EXPECT_EQ(e->Relations().Count(), 1);
    delete r;
    EXPECT_EQ(Names(e), QStringList{u"ID"_s});
    EXPECT_EQ(e->Relations().Count(), 0);
}

TEST(Relationship, RenameReachesChildOnlyWithRefreshAll)
{
    TkrModelInstance root;
    TkrEntityInstance *p = MakeEntity(root, u"P"_s, {u"ID"_s});
    TkrEntityInstance *c = MakeEntity(root, u"C"_s, {u"CID"_s}, {u"PID"_s});
    auto *r = Relate(root, p, c, rtIdentifying);
    TkrAttribute *key = Attr(p, u"ID"_s);
    key->SetName(u"PID"_s);
    key->SetColumnName(u"P_ID"_s);
    key->SetDataType(u"VARCHAR2"_s);
    r->RefreshForeignKey(false);
    EXPECT_EQ(Names(c), (QStringList{u"CID"_s, u"PID"_s, u"ID"_s}));
    r->RefreshForeignKey(true);
    // The name is taken by another column of the child, so it is numbered,
    // and then the physical name too.
    EXPECT_EQ(Names(c), (QStringList{u"CID"_s, u"PID"_s, u"PID1"_s}));
    EXPECT_EQ(Attr(c, u"PID1"_s)->ColumnName(), u"P_ID"_s);
    EXPECT_EQ(Attr(c, u"PID1"_s)->DataType(), u"VARCHAR2"_s);
}

TEST(Relationship, ChainPropagatesDownAndBackOnDelete)
{
    TkrModelInstance root;
    TkrEntityInstance *a = MakeEntity(root, u"A"_s, {u"AID"_s});
    TkrEntityInstance *b = MakeEntity(root, u"B"_s, {u"BID"_s});
    TkrEntityInstance *c = MakeEntity(root, u"C"_s, {u"CID"_s});
    // Created bottom up, so only the refresh of the top reaches C.
    auto *bc = Named(Relate(root, b, c, rtIdentifying), u"BC"_s);
    auto *ab = Named(Relate(root, a, b, rtIdentifying), u"AB"_s);
    EXPECT_EQ(KeyNames(b), (QStringList{u"BID"_s, u"AID"_s}));
    EXPECT_EQ(KeyNames(c), (QStringList{u"CID"_s, u"BID"_s, u"AID"_s}));

    AddAttr(a, u"ANO"_s, true);
    ab->RefreshForeignKey(false);
    EXPECT_EQ(KeyNames(b), (QStringList{u"BID"_s, u"AID"_s, u"ANO"_s}));
    EXPECT_EQ(KeyNames(c), (QStringList{u"CID"_s, u"BID"_s, u"AID"_s, u"ANO"_s}));
    EXPECT_EQ(Links(Attr(c, u"ANO"_s)), QStringList{u"BC->B.ANO"_s});

    // A parent key column deleted: the items never point at it, and the
    // refresh of its callers frees the columns made for it, all the way down.
    delete Attr(a, u"ANO"_s);
    EXPECT_EQ(CheckModel(root), QString());
    ab->RefreshForeignKey(false);
    EXPECT_EQ(KeyNames(c), (QStringList{u"CID"_s, u"BID"_s, u"AID"_s}));

    delete ab;
    EXPECT_EQ(KeyNames(b), QStringList{u"BID"_s});
    EXPECT_EQ(KeyNames(c), (QStringList{u"CID"_s, u"BID"_s}));
    EXPECT_FALSE(b->Dependent());
    EXPECT_TRUE(c->Dependent());
    EXPECT_EQ(bc->ChildEntity(), c);
    EXPECT_EQ(CheckModel(root), QString());
}

TEST(Relationship, DiamondWithCompositeKeyKeepsEachColumnLinked)
{
    TkrModelInstance root;
    TkrEntityInstance *a = MakeEntity(root, u"A"_s, {u"K1"_s, u"K2"_s});
    TkrEntityInstance *b = MakeEntity(root, u"B"_s);
    TkrEntityInstance *c = MakeEntity(root, u"C"_s);
    TkrEntityInstance *d = MakeEntity(root, u"D"_s, {u"DID"_s});
    Named(Relate(root, a, b, rtIdentifying), u"AB"_s);
    Named(Relate(root, a, c, rtIdentifying), u"AC"_s);
    auto *bd = Named(Relate(root, b, d, rtIdentifying), u"BD"_s);
    auto *cd = Named(Relate(root, c, d, rtIdentifying), u"CD"_s);
    EXPECT_EQ(KeyNames(d), (QStringList{u"DID"_s, u"K1"_s, u"K2"_s}));
    EXPECT_EQ(Links(Attr(d, u"K1"_s)), (QStringList{u"BD->B.K1"_s, u"CD->C.K1"_s}));
    EXPECT_EQ(Links(Attr(d, u"K2"_s)), (QStringList{u"BD->B.K2"_s, u"CD->C.K2"_s}));

    // Refreshing a shared link must keep every column on its own key column.
    for (bool all : {false, true}) {
        cd->RefreshForeignKey(all);
        bd->RefreshForeignKey(all);
        EXPECT_EQ(Links(Attr(d, u"K1"_s)), (QStringList{u"BD->B.K1"_s, u"CD->C.K1"_s}));
        EXPECT_EQ(Links(Attr(d, u"K2"_s)), (QStringList{u"BD->B.K2"_s, u"CD->C.K2"_s}));
    }
    EXPECT_EQ(cd->GetChildAttr(Attr(c, u"K2"_s)), Attr(d, u"K2"_s));

    // One side of the diamond goes: the other still needs both columns.
    delete bd;
    EXPECT_EQ(KeyNames(d), (QStringList{u"DID"_s, u"K1"_s, u"K2"_s}));
    EXPECT_EQ(Links(Attr(d, u"K2"_s)), QStringList{u"CD->C.K2"_s});
    delete cd;
    EXPECT_EQ(KeyNames(d), QStringList{u"DID"_s});
    EXPECT_EQ(CheckModel(root), QString());
}

TEST(Relationship, CycleOfIdentifyingRelationshipsEnds)
{
    TkrModelInstance root;
    TkrEntityInstance *a = MakeEntity(root, u"A"_s, {u"AID"_s});
    TkrEntityInstance *b = MakeEntity(root, u"B"_s, {u"BID"_s});
    TkrEntityInstance *c = MakeEntity(root, u"C"_s, {u"CID"_s});
    // The canvas refuses these; a model file or a program may not.
    auto *ab = Relate(root, a, b, rtIdentifying);
    auto *bc = Relate(root, b, c, rtIdentifying);
    auto *ca = Relate(root, c, a, rtIdentifying);
    ab->RefreshForeignKey(true);
    bc->RefreshForeignKey(false);
    ca->RefreshForeignKey(false);
    EXPECT_EQ(CheckModel(root), QString());
    // A self reference that is identifying as well.
    auto *aa = Relate(root, a, a, rtIdentifying);
    aa->RefreshForeignKey(true);
    EXPECT_EQ(CheckModel(root), QString());
    delete bc;
    EXPECT_EQ(CheckModel(root), QString());
    delete a;
    EXPECT_EQ(CheckModel(root), QString());
    EXPECT_EQ(root.Relations().Count(), 0);
}

TEST(Relationship, ActionsComeFromTheOptions)
{
    OptionGuard guard;
    TkrOption &o = gOption;
    o.RelPInsIndent = raCascade, o.RelPUpdIndent = raRestrict, o.RelPDelIndent = raSetNull;
    o.RelCInsIndent = raRestrict, o.RelCUpdIndent = raSetNull, o.RelCDelIndent = raCascade;
    o.RelPInsNonIndent = raSetNull, o.RelPUpdNonIndent = raCascade, o.RelPDelNonIndent = raRestrict;
    o.RelCInsNonIndent = raCascade, o.RelCUpdNonIndent = raCascade, o.RelCDelNonIndent = raSetNull;
    o.RelPInsNonIndentNull = raRestrict, o.RelPUpdNonIndentNull = raSetNull,
    o.RelPDelNonIndentNull = raCascade;
    o.RelCInsNonIndentNull = raSetNull, o.RelCUpdNonIndentNull = raRestrict,
    o.RelCDelNonIndentNull = raRestrict;

    using Six = std::array<TkrRIAction, 6>;
    auto actions = [](const TkrRelationInstance *r) {
        return Six{r->ParentInsert(), r->ParentUpdate(), r->ParentDelete(),
                   r->ChildInsert(),  r->ChildUpdate(),  r->ChildDelete()};
    };
    const Six identifying{raCascade, raRestrict, raSetNull, raRestrict, raSetNull, raCascade};
    const Six notNull{raSetNull, raCascade, raRestrict, raCascade, raCascade, raSetNull};
    const Six nullable{raRestrict, raSetNull, raCascade, raSetNull, raRestrict, raRestrict};

    TkrModelInstance root;
    TkrEntityInstance *p = MakeEntity(root, u"P"_s, {u"ID"_s});
    TkrEntityInstance *c = MakeEntity(root, u"C"_s);
    auto *r = new TkrRelationInstance(&root, root.MaxID(), p, c);
    EXPECT_EQ(actions(r), Six{});
    r->SetRelationType(rtIdentifying);
    EXPECT_TRUE(r->NotNulls());
    EXPECT_EQ(actions(r), identifying);
    // Identifying: NotNulls cannot change.
    r->SetNotNulls(false);
    EXPECT_TRUE(r->NotNulls());
    r->SetRelationType(rtNonIdentifying);
    EXPECT_EQ(actions(r), notNull);
    r->SetNotNulls(false);
    EXPECT_EQ(actions(r), nullable);
    r->SetNotNulls(true);
    EXPECT_EQ(actions(r), notNull);
    // Many-to-many keeps the actions and clears NotNulls.
    r->SetRelationType(rtMoreToMore);
    EXPECT_FALSE(r->NotNulls());
    EXPECT_EQ(actions(r), notNull);
    // A new relationship is shown in the logical model only when asked.
    o.RelCreateMode = true;
    EXPECT_EQ((new TkrRelationInstance(&root, root.MaxID(), p, c))->ShowType(), stLogical);
}

TEST(Relationship, NotEraseModeKeepsColumnsUnlinked)
{
    OptionGuard guard;
    gOption.RelEraseMode = rmNotErase;
    TkrModelInstance root;
    TkrEntityInstance *p = MakeEntity(root, u"P"_s, {u"ID"_s});
    TkrEntityInstance *c = MakeEntity(root, u"C"_s, {u"CID"_s});
    delete Relate(root, p, c, rtIdentifying);
    EXPECT_EQ(Names(c), (QStringList{u"CID"_s, u"ID"_s}));
    EXPECT_EQ(Attr(c, u"ID"_s)->FKItems().Count(), 0);
    EXPECT_EQ(CheckModel(root), QString());
}

TEST(Relationship, ChildKeyNameAndClustering)
{
    OptionGuard guard;
    struct Case
    {
        TkrDatabaseType db;
        int keyType;
        QString table;
        QString expected;
        bool clustered;
    };
    const QString longName = QString(40, u'T');
    const Case cases[] = {
        {dtOracle, 0, u"C"_s, u"PK_C"_s, false},
        {dtSQLServer, 0, u"C"_s, u"PK_C"_s, true},
        {dtSQLAzure, 1, u"C"_s, u"CPK_"_s, true},
        // Generated names are cut to the target's limit.
        {dtHiRDB, 0, longName, u"PK_"_s + QString(27, u'T'), false},
        {dtSymfoware, 0, longName, u"PK_"_s + QString(33, u'T'), false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.expected.toStdString());
        gOption.PKeyType = k.keyType;
        TkrModelInstance root;
        root.DBOption.DBType = k.db;
        TkrEntityInstance *p = MakeEntity(root, u"P"_s, {u"ID"_s});
        p->PrimaryKey()->SetClustered(true);
        TkrEntityInstance *c = MakeEntity(root, k.table, {u"CID"_s});
        TkrEntityInstance *named = MakeEntity(root, u"N"_s, {u"NID"_s});
        named->PrimaryKey()->SetPhysicalName(u"MY_PK"_s);
        Relate(root, p, c, rtNonIdentifying);
        Relate(root, p, named, rtNonIdentifying);
        EXPECT_EQ(c->PrimaryKey()->PhysicalName(), k.expected);
        EXPECT_EQ(c->PrimaryKey()->Clustered(), k.clustered);
        EXPECT_EQ(named->PrimaryKey()->PhysicalName(), u"MY_PK"_s);
        EXPECT_FALSE(named->PrimaryKey()->Clustered());
    }
}

TEST(Relationship, UniqueKeyAsKeyFallsBackToPrimaryKeyWhenDeleted)
{
    TkrModelInstance root;
    TkrEntityInstance *p = MakeEntity(root, u"P"_s, {u"ID"_s}, {u"Code"_s});
    TkrEntityInstance *c = MakeEntity(root, u"C"_s, {u"CID"_s});
    auto *uk = new TkrIndex(p, root.MaxID());
    uk->SetIndexType(itUniqueC);
    uk->Columns().Add(Attr(p, u"Code"_s));
    auto *r = Relate(root, p, c, rtNonIdentifying);
    r->SetIndex(uk);
    EXPECT_EQ(Names(c), (QStringList{u"CID"_s, u"Code"_s}));
    delete uk;
    EXPECT_EQ(r->Index(), p->PrimaryKey());
    EXPECT_EQ(Names(c), (QStringList{u"CID"_s, u"ID"_s}));
    r->SetIndex(nullptr);
    EXPECT_EQ(Names(c), (QStringList{u"CID"_s, u"ID"_s}));
    EXPECT_EQ(CheckModel(root), QString());
}

TEST(Relationship, DeletingAMiddleEntityReadsNoFreedKey)
{
    TkrModelInstance root;
    TkrEntityInstance *p = MakeEntity(root, u"P"_s, {u"PID"_s});
    TkrEntityInstance *e = MakeEntity(root, u"E"_s, {u"EID"_s});
    TkrEntityInstance *c = MakeEntity(root, u"C"_s, {u"CID"_s});
    // E's relationship to its child registers before the one to its parent.
    Relate(root, e, c, rtIdentifying);
    Relate(root, p, e, rtIdentifying);
    EXPECT_EQ(KeyNames(c), (QStringList{u"CID"_s, u"EID"_s, u"PID"_s}));
    delete e;
    EXPECT_EQ(Names(c), QStringList{u"CID"_s});
    EXPECT_EQ(root.Relations().Count(), 0);
    EXPECT_EQ(CheckModel(root), QString());
}

// Every order of deleting entities, relationships, columns and keys leaves a
// consistent model (and the sanitizer build would stop on a freed pointer).
TEST(Relationship, DeletionInEveryOrder)
{
    for (bool subtype : {false, true}) {
        std::array<int, 6> order{0, 1, 2, 3, 4, 5};
        int runs = 0;
        do {
            TkrModelInstance root;
            TkrEntityInstance *a = MakeEntity(root, u"A"_s, {u"AID"_s, u"AK"_s}, {u"Code"_s});
            TkrEntityInstance *b = MakeEntity(root, u"B"_s, {u"BID"_s});
            TkrEntityInstance *c = MakeEntity(root, u"C"_s, {u"CID"_s});
            auto *uk = new TkrIndex(a, root.MaxID());
            uk->SetIndexType(itUniqueC);
            uk->Columns().Add(Attr(a, u"Code"_s));
            auto *ab = Relate(root, a, b, rtIdentifying);
            Relate(root, b, c, rtIdentifying);
            auto *ac = Relate(root, a, c, rtNonIdentifying);
            ac->SetIndex(uk);
            // A plain index of the child on an inherited column.
            auto *ix = new TkrIndex(c, root.MaxID());
            ix->SetIndexType(itNonUnique);
            ix->Columns().Add(Attr(c, u"AID"_s));
            if (subtype) {
                auto *s = new TkrSubTypeInstance(&root, root.MaxID());
                s->SetParentEntity(b);
                s->AddChildEntity(c);
                s->SetSubTypeAttribute(Attr(b, u"BID"_s));
            }
            // What is deleted, each by a stable key, skipped when already gone.
            auto find = [&](int what) -> TkrModelObject * {
                switch (what) {
                case 0:
                    return root.Entities().FindLName(u"A"_s, true);
                case 1:
                    return root.Entities().FindLName(u"B"_s, true);
                case 2:
                    return root.Relations().Contains(ab) ? ab : nullptr;
                case 3: {
                    auto *e = root.Entities().FindLName(u"A"_s, true);
                    return e ? Attr(e, u"AK"_s) : nullptr;
                }
                case 4: {
                    auto *e = root.Entities().FindLName(u"A"_s, true);
                    return e && e->Indexes().Contains(uk) ? uk : nullptr;
                }
                default: {
                    auto *e = root.Entities().FindLName(u"B"_s, true);
                    return e ? Attr(e, u"BID"_s) : nullptr;
                }
                }
            };
            for (int what : order) {
                if (TkrModelObject *o = find(what)) {
                    delete o;
                    // The callers refresh after a column went.
                    if (what == 3 || what == 5)
                        for (TkrRelationInstance *r : root.Relations())
                            r->RefreshForeignKey(false);
                }
                ASSERT_EQ(CheckModel(root), QString()) << "step " << what;
            }
            ++runs;
        } while (std::next_permutation(order.begin(), order.end()));
        EXPECT_EQ(runs, 720);
    }
}

TEST(Relationship, GenericCreationAndBadArgumentsRaise)
{
    TkrModelInstance root;
    TkrEntityInstance *p = MakeEntity(root, u"P"_s);
    EXPECT_THROW(TkrRelationInstance::Create(&root, 5), EkrError);
    EXPECT_THROW(new TkrRelationInstance(&root, 0, p, p), EkrError);
    EXPECT_THROW(new TkrRelationInstance(&root, 7, p, nullptr), EkrError);
    EXPECT_THROW(new TkrRelationInstance(p, 7, p, p), EkrError);
    EXPECT_EQ(root.Relations().Count(), 0);
    EXPECT_EQ(p->Relations().Count(), 0);
}

TEST(RelationshipXml, RoundTrip)
{
    TkrModelInstance root;
    TkrEntityInstance *p = MakeEntity(root, u"P"_s, {u"ID"_s}, {u"Code"_s});
    TkrEntityInstance *c = MakeEntity(root, u"C"_s, {u"CID"_s});
    TkrEntityInstance *d = MakeEntity(root, u"D"_s, {u"DID"_s});
    auto *uk = new TkrIndex(p, root.MaxID());
    uk->SetIndexType(itUniqueC);
    uk->Columns().Add(Attr(p, u"Code"_s));
    auto *r = Relate(root, p, c, rtIdentifying);
    r->SetPhysicalName(u"FK_\"<&>"_s);
    r->SetCardinality(cdConst);
    r->SetCardinalityConst(3);
    r->SetVerbPtoC(u"持つ"_s);
    r->SetVerbCtoP(u"属する"_s);
    r->SetDefinition(u"説明"_s);
    r->SetDeferrable(true);
    r->SetShowType(stPhysical);
    r->SetParentDelete(raCascade);
    r->SetChildUpdate(raSetNull);
    auto *n = Relate(root, p, d, rtNonIdentifying);
    n->SetNotNulls(false);
    n->SetIndex(uk);

    const QString xml = SaveModel(root);
    EXPECT_TRUE(xml.contains(
        u"<RELATION ID=\"%1\" P-NAME=\"FK_&quot;&lt;&amp;&gt;\" INDEX=\"%2\" R-TYPE=\"0\" NULL=\"1\" "
        "CARDINALITY=\"3\" CARDINALITYC=\"3\" VERBP-C=\"持つ\" VERBC-P=\"属する\" COMMENT=\"説明\" "
        "DEFERRABLE=\"1\" SHOWTYPE=\"2\" P-ENTITY=\"%3\" C-ENTITY=\"%4\">"
        "<P-ACTION INS=\"0\" UPD=\"0\" DEL=\"1\"/><C-ACTION INS=\"0\" UPD=\"3\" DEL=\"0\"/></RELATION>"_s
            .arg(r->ID())
            .arg(p->PrimaryKey()->ID())
            .arg(p->ID())
            .arg(c->ID())))
        << qPrintable(xml);

    TkrModelInstance copy;
    LoadModel(copy, xml);
    EXPECT_EQ(SaveModel(copy), xml);
    ASSERT_EQ(copy.Relations().Count(), 2);
    TkrRelationInstance *r2 = copy.Relations()[0];
    EXPECT_EQ(r2->Index(), copy.Entities()[0]->PrimaryKey());
    EXPECT_EQ(copy.Relations()[1]->Index()->IndexType(), itUniqueC);
    EXPECT_TRUE(copy.Entities()[1]->Dependent());
    EXPECT_EQ(r2->GetChildAttr(Attr(copy.Entities()[0], u"ID"_s)), Attr(copy.Entities()[1], u"ID"_s));
    EXPECT_EQ(CheckModel(copy), QString());
}

TEST(RelationshipXml, MissingValuesAndMissingEntities)
{
    TkrModelInstance root;
    TkrEntityInstance *p = MakeEntity(root, u"P"_s, {u"ID"_s});
    TkrEntityInstance *c = MakeEntity(root, u"C"_s);
    auto read = [&](const QString &xml, int sign, QStringList *skipped) {
        QDomDocument doc;
        doc.setContent(xml);
        root.BeginUpdate();
        TkrRelationInstance *r =
            TkrRelationInstance::LoadFromXML(&root, doc.documentElement(), sign, skipped);
        root.EndUpdate();
        return r;
    };
    TkrRelationInstance *r = read(
        u"<RELATION ID=\"900\" P-ENTITY=\"%1\" C-ENTITY=\"%2\"/>"_s.arg(p->ID()).arg(c->ID()), 1, nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->RelationType(), rtIdentifying);
    EXPECT_FALSE(r->NotNulls());
    EXPECT_EQ(r->CardinalityConst(), 0);
    EXPECT_EQ(r->Index(), nullptr);
    EXPECT_EQ(r->ParentDelete(), raNone);

    // A stored view link survives; out-of-range numbers read as the first value.
    r = read(u"<RELATION ID=\"901\" R-TYPE=\"3\" SHOWTYPE=\"9\" P-ENTITY=\"%1\" C-ENTITY=\"%2\">"
             "<P-ACTION DEL=\"7\"/></RELATION>"_s.arg(p->ID())
                 .arg(c->ID()),
             1, nullptr);
    EXPECT_EQ(r->RelationType(), rtView);
    EXPECT_EQ(r->ShowType(), stAll);
    EXPECT_EQ(r->ParentDelete(), raNone);

    // A relationship whose entity is gone is left out with a message, on
    // load; silently on paste.
    QStringList skipped;
    EXPECT_EQ(read(u"<RELATION ID=\"902\" P-ENTITY=\"%1\" C-ENTITY=\"4711\"/>"_s.arg(p->ID()), 1, &skipped),
              nullptr);
    ASSERT_EQ(skipped.size(), 1);
    EXPECT_TRUE(skipped.first().contains(u"902"_s));
    EXPECT_EQ(read(u"<RELATION ID=\"903\" P-ENTITY=\"%1\" C-ENTITY=\"%2\"/>"_s.arg(p->ID()).arg(c->ID()), -1,
                   &skipped),
              nullptr);
    EXPECT_EQ(skipped.size(), 1);
    EXPECT_EQ(root.Relations().Count(), 2);
}

TEST(RelationshipXml, PasteSignAndCycleInFile)
{
    TkrModelInstance root;
    TkrEntityInstance *a = MakeEntity(root, u"A"_s, {u"AID"_s});
    TkrEntityInstance *b = MakeEntity(root, u"B"_s, {u"BID"_s});
    Relate(root, a, b, rtIdentifying);
    Relate(root, b, a, rtIdentifying);
    const QString xml = SaveModel(root);

    TkrModelInstance pasted;
    LoadModel(pasted, xml, -1);
    ASSERT_EQ(pasted.Relations().Count(), 2);
    EXPECT_LT(pasted.Relations()[0]->ID(), 0);
    EXPECT_EQ(pasted.Relations()[0]->ParentEntity(), pasted.Entities()[0]);
    // A cycle read from a file ends when it is refreshed or taken apart.
    for (TkrRelationInstance *r : pasted.Relations())
        r->RefreshForeignKey(true);
    EXPECT_EQ(CheckModel(pasted), QString());
    delete pasted.Entities()[0];
    EXPECT_EQ(CheckModel(pasted), QString());
}
