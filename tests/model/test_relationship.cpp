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

// The parent's key columns CODE and CODE1 reach a child that already has a
// column with the physical name CODE: the new column for CODE is named CODE1,
// and must not then be taken for the parent's CODE1 by its name.
TEST(RelationshipKeys, OneChildColumnPerKeyColumn)
{
    for (TkrRelationType type : {rtIdentifying, rtNonIdentifying}) {
        SCOPED_TRACE(int(type));
        TkrModelInstance root;
        TkrEntityInstance *p = MakeEntity(root, u"P"_s, {u"CODE"_s, u"CODE1"_s});
        TkrEntityInstance *c = MakeEntity(root, u"C"_s, {u"CID"_s}, {u"X"_s});
        Attr(c, u"X"_s)->SetColumnName(u"CODE"_s);
        auto *r = Named(Relate(root, p, c, type), u"PC"_s);
        TkrAttribute *forCode = r->GetChildAttr(Attr(p, u"CODE"_s));
        TkrAttribute *forCode1 = r->GetChildAttr(Attr(p, u"CODE1"_s));
        ASSERT_NE(forCode, nullptr);
        ASSERT_NE(forCode1, nullptr);
        EXPECT_NE(forCode, forCode1);
        EXPECT_EQ(Links(forCode), QStringList{u"PC->P.CODE"_s});
        EXPECT_EQ(Links(forCode1), QStringList{u"PC->P.CODE1"_s});
        for (bool all : {false, true}) {
            r->RefreshForeignKey(all);
            EXPECT_EQ(CheckKeys(root), QString());
            EXPECT_EQ(r->GetChildAttr(Attr(p, u"CODE"_s)), forCode);
            EXPECT_EQ(r->GetChildAttr(Attr(p, u"CODE1"_s)), forCode1);
        }
    }
}

// Items that link one column to two key columns of a relationship (from an
// older file) are taken apart by the next refresh.
TEST(RelationshipKeys, RefreshSplitsAColumnLinkedTwice)
{
    TkrModelInstance root;
    TkrEntityInstance *p = MakeEntity(root, u"P"_s, {u"A"_s, u"B"_s});
    TkrEntityInstance *c = MakeEntity(root, u"C"_s, {u"CID"_s});
    auto *r = Named(Relate(root, p, c, rtNonIdentifying), u"PC"_s);
    TkrAttribute *a = Attr(c, u"A"_s);
    delete Attr(c, u"B"_s);
    a->FKItems().Add(r, Attr(p, u"B"_s), r->ID(), Attr(p, u"B"_s)->ID());
    ASSERT_NE(CheckKeys(root), QString());
    r->RefreshForeignKey(false);
    EXPECT_EQ(CheckKeys(root), QString());
    EXPECT_EQ(Links(a), QStringList{u"PC->P.A"_s});
    EXPECT_EQ(Links(r->GetChildAttr(Attr(p, u"B"_s))), QStringList{u"PC->P.B"_s});
}

// A non-identifying refresh with key resetting leaves the child's own key
// columns in its key, and those an identifying relationship carries too.
TEST(RelationshipKeys, NonIdentifyingRefreshKeepsTheChildKey)
{
    {
        TkrModelInstance root;
        TkrEntityInstance *customer = MakeEntity(root, u"CUSTOMER"_s, {u"ID"_s});
        TkrEntityInstance *orders = MakeEntity(root, u"ORDERS"_s, {u"ID"_s}, {u"NOTE"_s});
        auto *r = Relate(root, customer, orders, rtNonIdentifying);
        EXPECT_EQ(Names(orders), (QStringList{u"ID"_s, u"NOTE"_s}));
        r->RefreshForeignKey(true);
        EXPECT_EQ(KeyNames(orders), QStringList{u"ID"_s});
        EXPECT_EQ(CheckKeys(root), QString());
    }
    {
        // The same column shared with an identifying relationship between the
        // same tables, whose grandchild keeps its items in the key.
        TkrModelInstance root;
        TkrEntityInstance *customer = MakeEntity(root, u"CUSTOMER"_s, {u"ID"_s});
        TkrEntityInstance *orders = MakeEntity(root, u"ORDERS"_s, {u"ONO"_s}, {u"NOTE"_s});
        TkrEntityInstance *line = MakeEntity(root, u"LINE"_s, {u"LNO"_s});
        Relate(root, customer, orders, rtIdentifying);
        Relate(root, orders, line, rtIdentifying);
        auto *n = Relate(root, customer, orders, rtNonIdentifying);
        EXPECT_EQ(Links(Attr(orders, u"ID"_s)).size(), 2);
        n->RefreshForeignKey(true);
        EXPECT_EQ(KeyNames(orders), (QStringList{u"ONO"_s, u"ID"_s}));
        EXPECT_EQ(KeyNames(line), (QStringList{u"LNO"_s, u"ONO"_s, u"ID"_s}));
        EXPECT_EQ(CheckKeys(root), QString());
    }
}

// Identifying self references (a file can hold them) never grow the key:
// what the key holds through the cycle adds nothing.
TEST(RelationshipKeys, CyclesDoNotGrowTheKey)
{
    struct Case
    {
        int selfReferences;
        QStringList key;
    } cases[] = {{1, {u"ID"_s, u"ID1"_s}}, {2, {u"ID"_s, u"ID1"_s, u"ID2"_s}}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.selfReferences);
        TkrModelInstance root;
        TkrEntityInstance *e = MakeEntity(root, u"E"_s, {u"ID"_s});
        QList<TkrRelationInstance *> rels;
        for (int i = 0; i < k.selfReferences; ++i)
            rels << Relate(root, e, e, rtIdentifying);
        EXPECT_EQ(KeyNames(e), k.key);
        for (int round = 0; round < 7; ++round)
            for (TkrRelationInstance *r : rels)
                r->RefreshForeignKey(round % 2 == 0);
        EXPECT_EQ(KeyNames(e), k.key);
        EXPECT_EQ(Names(e), k.key);
        EXPECT_EQ(CheckKeys(root), QString());
    }
    // A cycle through two entities: each carries the other's own column once.
    TkrModelInstance root;
    TkrEntityInstance *a = MakeEntity(root, u"A"_s, {u"AID"_s});
    TkrEntityInstance *b = MakeEntity(root, u"B"_s, {u"BID"_s});
    auto *ab = Relate(root, a, b, rtIdentifying);
    auto *ba = Relate(root, b, a, rtIdentifying);
    for (int round = 0; round < 5; ++round) {
        ab->RefreshForeignKey(round % 2 == 0);
        ba->RefreshForeignKey(round % 2 == 1);
        EXPECT_EQ(KeyNames(a), (QStringList{u"AID"_s, u"BID"_s}));
        EXPECT_EQ(KeyNames(b), (QStringList{u"BID"_s, u"AID"_s}));
    }
    EXPECT_EQ(CheckKeys(root), QString());
}

// A→B identifying, B→A non-identifying: B's copy of A.ID comes back to A,
// where a column of its name is the very column it derives from. Linking
// the two would make A.ID carry itself round the cycle at every refresh.
TEST(RelationshipKeys, MixedCycleDoesNotLinkAColumnToItself)
{
    for (const bool all : {false, true}) {
        SCOPED_TRACE(all);
        TkrModelDocumentData doc = NewDocument();
        TkrModelInstance &root = *doc.Model;
        TkrEntityInstance *a = MakeEntity(root, u"A"_s, {u"ID"_s});
        TkrEntityInstance *b = MakeEntity(root, u"B"_s, {u"BID"_s});
        auto *ab = Relate(root, a, b, rtIdentifying);
        auto *ba = Relate(root, b, a, rtNonIdentifying);
        ab->SetPhysicalName(u"AB"_s);
        ba->SetPhysicalName(u"BA"_s);
        EXPECT_EQ(Links(Attr(a, u"ID"_s)), QStringList());
        EXPECT_EQ(Links(Attr(a, u"ID1"_s)), QStringList{u"BA->B.ID"_s});
        // A key change of A with refreshes going round the cycle.
        AddAttr(a, u"ID2"_s, true);
        for (int round = 0; round < 4; ++round) {
            ab->RefreshForeignKey(all);
            ba->RefreshForeignKey(all);
        }
        EXPECT_EQ(KeyNames(a), (QStringList{u"ID"_s, u"ID2"_s}));
        EXPECT_EQ(Names(a), (QStringList{u"ID"_s, u"BID"_s, u"ID1"_s, u"ID2"_s, u"ID21"_s}));
        EXPECT_EQ(KeyNames(b), (QStringList{u"BID"_s, u"ID"_s, u"ID2"_s}));
        EXPECT_EQ(CheckKeys(root), QString());
        const SavedTwice files = SaveLoadSave(doc);
        EXPECT_EQ(files.second, files.first);
    }
}

TEST(RelationshipKeys, LoadNamesTheIdentifyingCycles)
{
    TkrModelDocumentData doc = NewDocument();
    TkrModelInstance &root = *doc.Model;
    TkrEntityInstance *a = MakeEntity(root, u"A"_s, {u"AID"_s});
    TkrEntityInstance *b = MakeEntity(root, u"B"_s, {u"BID"_s});
    TkrEntityInstance *c = MakeEntity(root, u"C"_s, {u"CID"_s});
    TkrEntityInstance *d = MakeEntity(root, u"D"_s, {u"DID"_s});
    Relate(root, b, a, rtIdentifying);
    Relate(root, a, b, rtIdentifying);
    Relate(root, c, c, rtIdentifying);
    Relate(root, a, d, rtIdentifying);
    Relate(root, d, c, rtNonIdentifying);
    const SavedTwice files = SaveLoadSave(doc);
    EXPECT_EQ(files.second, files.first);
    ASSERT_EQ(files.warnings.size(), 2) << qPrintable(files.warnings.join(u'\n'));
    EXPECT_TRUE(files.warnings[0].contains(u"A、B"_s)) << qPrintable(files.warnings[0]);
    EXPECT_TRUE(files.warnings[1].contains(u"(エンティティ: C)"_s)) << qPrintable(files.warnings[1]);

    TkrModelDocumentData clean = NewDocument();
    Relate(*clean.Model, MakeEntity(*clean.Model, u"P"_s, {u"ID"_s}), MakeEntity(*clean.Model, u"Q"_s),
           rtIdentifying);
    EXPECT_EQ(SaveLoadSave(clean).warnings, QStringList());
}

// A change of a child's key that a relationship caused reaches the
// relationships below it: no item is left naming a column that went.
TEST(RelationshipKeys, KeyChangesPassDown)
{
    {
        // P→C gives C.PID, which the user puts into C's key; C→G carries it.
        TkrModelDocumentData doc = NewDocument();
        TkrModelInstance &root = *doc.Model;
        TkrEntityInstance *p = MakeEntity(root, u"P"_s, {u"PID"_s});
        TkrEntityInstance *c = MakeEntity(root, u"C"_s, {u"CID"_s});
        TkrEntityInstance *g = MakeEntity(root, u"G"_s, {u"GID"_s});
        auto *pc = Relate(root, p, c, rtNonIdentifying);
        Attr(c, u"PID"_s)->SetIsPrimaryKey(true);
        Relate(root, c, g, rtIdentifying);
        EXPECT_EQ(KeyNames(g), (QStringList{u"GID"_s, u"CID"_s, u"PID"_s}));
        delete pc;
        EXPECT_EQ(KeyNames(c), QStringList{u"CID"_s});
        EXPECT_EQ(KeyNames(g), (QStringList{u"GID"_s, u"CID"_s}));
        EXPECT_EQ(CheckKeys(root), QString());
        const SavedTwice files = SaveLoadSave(doc);
        EXPECT_EQ(files.second, files.first);
    }
    {
        // A→B identifying, B→C non-identifying; A→B becomes many-to-many.
        TkrModelDocumentData doc = NewDocument();
        TkrModelInstance &root = *doc.Model;
        TkrEntityInstance *a = MakeEntity(root, u"A"_s, {u"AID"_s});
        TkrEntityInstance *b = MakeEntity(root, u"B"_s, {u"BID"_s});
        TkrEntityInstance *c = MakeEntity(root, u"C"_s, {u"CID"_s});
        auto *ab = Relate(root, a, b, rtIdentifying);
        Relate(root, b, c, rtNonIdentifying);
        EXPECT_EQ(Names(c), (QStringList{u"CID"_s, u"BID"_s, u"AID"_s}));
        ab->SetRelationType(rtMoreToMore);
        EXPECT_EQ(Names(b), QStringList{u"BID"_s});
        EXPECT_EQ(Names(c), (QStringList{u"CID"_s, u"BID"_s}));
        EXPECT_EQ(CheckKeys(root), QString());
        const SavedTwice files = SaveLoadSave(doc);
        EXPECT_EQ(files.second, files.first);
    }
}

// The stored model: P→C non-identifying gives C.PID, which a unique key of C
// holds; C→G uses that unique key. Deleting P→C must take G's column along.
TEST(RelationshipKeys, DeletingARelationshipRefreshesTheUniqueKeyUsers)
{
    TkrModelDocumentData doc = LoadModelDocument(qEnvironmentVariable("KR_TEST_FIXTURES") +
                                                 u"/models/fk_unique_key_grandchild.zev"_s);
    TkrModelInstance &root = *doc.Model;
    ASSERT_EQ(root.Relations().Count(), 2);
    TkrEntityInstance *c = root.Entities().FindLName(u"C"_s, true);
    TkrEntityInstance *g = root.Entities().FindLName(u"G"_s, true);
    ASSERT_TRUE(c && g);
    EXPECT_EQ(Names(g), (QStringList{u"GID"_s, u"PID"_s}));
    ASSERT_EQ(CheckKeys(root), QString());
    delete root.Relations().FindPName(u"FK_P_C"_s, true);
    EXPECT_EQ(Names(c), QStringList{u"CID"_s});
    EXPECT_EQ(Names(g), QStringList{u"GID"_s});
    EXPECT_EQ(CheckKeys(root), QString());
    const SavedTwice files = SaveLoadSave(doc);
    EXPECT_EQ(files.second, files.first);
}

// A relationship whose key is cleared carries nothing: its items leave the
// child (the columns stay), so memory, file and a reload agree.
TEST(RelationshipKeys, ClearedKeyAgreesWithTheFile)
{
    TkrModelDocumentData doc = NewDocument();
    TkrModelInstance &root = *doc.Model;
    TkrEntityInstance *p = MakeEntity(root, u"P"_s, {u"ID"_s});
    TkrEntityInstance *c = MakeEntity(root, u"C"_s, {u"CID"_s});
    TkrEntityInstance *g = MakeEntity(root, u"G"_s, {u"GID"_s});
    auto *pc = Relate(root, p, c, rtIdentifying);
    Relate(root, c, g, rtIdentifying);
    pc->SetIndex(nullptr);
    EXPECT_EQ(Names(c), (QStringList{u"CID"_s, u"ID"_s}));
    EXPECT_EQ(Attr(c, u"ID"_s)->FKItems().Count(), 0);
    EXPECT_EQ(CheckKeys(root), QString());
    const SavedTwice files = SaveLoadSave(doc);
    EXPECT_EQ(files.second, files.first);
    // A key again links the column that is there.
    pc->SetIndex(p->PrimaryKey());
    EXPECT_EQ(Names(c), (QStringList{u"CID"_s, u"ID"_s}));
    EXPECT_EQ(Links(Attr(c, u"ID"_s)).size(), 1);
    EXPECT_EQ(Names(g).size(), 3);
    EXPECT_EQ(CheckKeys(root), QString());
}
