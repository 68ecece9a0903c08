#include <gtest/gtest.h>

#include <QBuffer>
#include <QDomDocument>
#include "common/xmlwriter.h"

#include "model/attribute.h"
#include "model/entity.h"
#include "model/view.h"
#include "model/index.h"
#include "model/modelxml.h"
#include "modeltestobjects.h"
#include "modeltestutil.h"

using namespace mt;
using namespace Qt::StringLiterals;

namespace {

// A relationship stand-in: registers with both entities once its ends are
// set, frees itself when either goes.
class FakeRelation : public TkrModelObject, public TkrRelationLink
{
public:
    FakeRelation(TkrModelInstance *root, TkrEntityInstance *parent, TkrEntityInstance *child,
                 bool identifying, const QString &pname = QString())
        : TkrModelObject(root, root->MaxID(), okRelation)
        , FParent(parent)
        , FChild(child)
        , FIdentifying(identifying)
        , FPName(pname)
    {
        FParent->NotifyObject(this, noInsert);
        FChild->NotifyObject(this, noInsert);
    }
    ~FakeRelation() override
    {
        Unlink(FParent);
        Unlink(FChild);
        BeginDestroy();
    }
    void NotifyObject(TkrModelObject *AObject, std::uint8_t Operation) override
    {
        if (Operation == noRemove && (AObject == FParent || AObject == FChild)) {
            if (AObject == FParent)
                FParent = nullptr;
            else
                FChild = nullptr;
            if (!Destroying()) {
                TkrModelObject::NotifyObject(AObject, Operation);
                delete this;
                return;
            }
        }
        TkrModelObject::NotifyObject(AObject, Operation);
    }
    TkrEntityInstance *LinkParentEntity() const override { return FParent; }
    TkrEntityInstance *LinkChildEntity() const override { return FChild; }
    bool LinkIdentifying() const override { return FIdentifying; }
    TkrIndex *LinkKeyIndex() const override { return FParent ? FParent->PrimaryKey() : nullptr; }
    QString LinkPhysicalName() const override { return FPName; }

private:
    void Unlink(TkrEntityInstance *&e)
    {
        if (e && !e->Destroying())
            e->NotifyObject(this, noRemove);
        e = nullptr;
    }
    TkrEntityInstance *FParent;
    TkrEntityInstance *FChild;
    bool FIdentifying;
    QString FPName;
};

// A shared default or rule stand-in.
class FakeShared : public Obj, public TkrSharedValue
{
public:
    FakeShared(TkrModelObject *owner, qint64 id, TkrObjectKind kind, const QString &value)
        : Obj(owner, id, kind)
        , FValue(value)
    {
    }
    QString SharedValue() const override { return FValue; }
    QString FValue;
};

class FakeCodeSet : public Obj, public TkrCodeSetValues
{
public:
    FakeCodeSet(TkrModelObject *owner, qint64 id, QStringList codes, bool seiyaku)
        : Obj(owner, id, okCodeDefine)
        , FCodes(std::move(codes))
        , FSeiyaku(seiyaku)
    {
    }
    bool CodeSeiyaku() const override { return FSeiyaku; }
    QStringList CodeValues() const override { return FCodes; }
    QStringList FCodes;
    bool FSeiyaku;
};

class FakeDomain : public Obj, public TkrDomainValues
{
public:
    FakeDomain(TkrModelObject *owner, qint64 id)
        : Obj(owner, id, okDomain)
    {
    }
    QString DomainLName() const override { return u"D名"_s; }
    QString DomainPName() const override { return u"D_COL"_s; }
    QString DomainDataType() const override { return u"VARCHAR2"_s; }
    int DomainLength() const override { return 40; }
    int DomainScale() const override { return 0; }
    bool DomainNotNull() const override { return FNotNull; }
    TkrModelObject *DomainDefaultObject() const override { return nullptr; }
    QString DomainDefaultValue() const override { return u"'x'"_s; }
    TkrModelObject *DomainRuleObject() const override { return nullptr; }
    QString DomainRuleValue() const override { return QString(); }
    TkrModelObject *DomainCodeDefineObject() const override { return nullptr; }
    QString DomainDefinition() const override { return u"定義"_s; }
    bool FNotNull = false;
};

} // namespace

TEST(Entity, NewEntityHasNumberedNameAndOnlyThePrimaryKey)
{
    TkrModelInstance root;
    auto *e = new TkrEntityInstance(&root, root.MaxID());
    EXPECT_EQ(e->Name(), u"エンティティ1"_s);
    EXPECT_EQ(e->PhysicalName(), u"エンティティ1"_s);
    ASSERT_EQ(e->Indexes().Count(), 1);
    TkrIndex *pk = e->PrimaryKey();
    EXPECT_EQ(e->Indexes()[0], pk);
    EXPECT_EQ(pk->Name(), u"主キー"_s);
    EXPECT_EQ(pk->IndexType(), itPrimary);
    EXPECT_TRUE(pk->PhysicalName().isEmpty());
    EXPECT_EQ(pk->Columns().Count(), 0);
    EXPECT_GT(pk->ID(), 0);
    EXPECT_EQ(root.Entities().Count(), 1);

    auto *e2 = new TkrEntityInstance(&root, root.MaxID(), false);
    EXPECT_EQ(e2->Name(), u"エンティティ2"_s);
    EXPECT_EQ(e2->PrimaryKey()->ID(), -1);
}

TEST(Entity, NameSkipsViewNamesInAnyCase)
{
    TkrModelInstance root;
    auto *v = new TkrViewInstance(&root, root.MaxID());
    v->SetName(u"x"_s);
    v->SetPhysicalName(u"エンティティ1"_s);
    auto *e = new TkrEntityInstance(&root, root.MaxID());
    EXPECT_EQ(e->Name(), u"エンティティ2"_s);
}

TEST(Entity, OwnerMustBeTheRootAndIDNotZero)
{
    TkrModelInstance root;
    auto *e = new TkrEntityInstance(&root, root.MaxID());
    EXPECT_THROW(new TkrEntityInstance(e, 99), EkrError);
    EXPECT_THROW(new TkrEntityInstance(&root, 0), EkrError);
    EXPECT_THROW(new TkrAttribute(&root, 5), EkrError);
    EXPECT_THROW(new TkrIndex(&root, 5), EkrError);
    EXPECT_EQ(root.Entities().Count(), 1);
    EXPECT_EQ(e->Attributes().Count(), 0);
}

TEST(Attribute, PrimaryKeyFlagMaintainsTheKey)
{
    TkrModelInstance root;
    auto *e = new TkrEntityInstance(&root, root.MaxID());
    TkrAttribute *a = AddAttr(e, u"A"_s);
    TkrAttribute *b = AddAttr(e, u"B"_s);
    TkrAttribute *c = AddAttr(e, u"C"_s);
    c->SetIsPrimaryKey(true);
    a->SetIsPrimaryKey(true);
    TkrIndex *pk = e->PrimaryKey();
    // Column order, not the order the flags were set.
    ASSERT_EQ(pk->Columns().Count(), 2);
    EXPECT_EQ(pk->Columns()[0], a);
    EXPECT_EQ(pk->Columns()[1], c);
    EXPECT_EQ(pk->IsDescending(), (QStringList{u"0"_s, u"0"_s}));
    EXPECT_TRUE(a->NotNull());

    // NOT NULL stays on a key column and marks nothing.
    root.SetModified(false);
    a->SetNotNull(false);
    EXPECT_TRUE(a->NotNull());
    EXPECT_FALSE(root.Modified());

    // Clearing the flag without a domain keeps NOT NULL.
    a->SetIsPrimaryKey(false);
    EXPECT_TRUE(a->NotNull());
    EXPECT_TRUE(root.Modified());
    ASSERT_EQ(pk->Columns().Count(), 1);
    EXPECT_EQ(pk->Columns()[0], c);

    // With a domain, clearing takes the domain's NOT NULL.
    auto *d = new FakeDomain(&root, root.MaxID());
    b->SetDomainObject(d);
    EXPECT_EQ(b->Name(), u"B"_s); // a name is kept
    EXPECT_EQ(b->DataType(), u"VARCHAR2"_s);
    EXPECT_EQ(b->DataLength(), 40);
    b->SetIsPrimaryKey(true);
    b->SetIsPrimaryKey(false);
    EXPECT_FALSE(b->NotNull());

    // Freeing a key column rebuilds the key without it.
    delete c;
    EXPECT_EQ(pk->Columns().Count(), 0);
    EXPECT_TRUE(pk->IsDescending().isEmpty());
}

TEST(Attribute, DomainGivesNameOnlyWhenEmptyAndKeyStaysNotNull)
{
    TkrModelInstance root;
    auto *e = new TkrEntityInstance(&root, root.MaxID());
    auto *a = new TkrAttribute(e, root.MaxID());
    a->SetIsPrimaryKey(true);
    auto *d = new FakeDomain(&root, root.MaxID());
    a->SetDomainObject(d);
    EXPECT_EQ(a->Name(), u"D名"_s);
    EXPECT_EQ(a->ColumnName(), u"D_COL"_s);
    EXPECT_EQ(a->DefaultValue(), u"'x'"_s);
    EXPECT_TRUE(a->NotNull());
    EXPECT_TRUE(d->NotifyList().Contains(a));
    // Freeing the domain drops the reference; the attribute stays.
    delete d;
    EXPECT_EQ(a->DomainObject(), nullptr);
    EXPECT_EQ(e->Attributes().Count(), 1);
}

TEST(Attribute, RefreshPrimaryKeyReadsColumnsBackWithoutMarking)
{
    TkrModelInstance root;
    auto *e = new TkrEntityInstance(&root, root.MaxID());
    TkrAttribute *a = AddAttr(e, u"A"_s);
    TkrAttribute *b = AddAttr(e, u"B"_s);
    a->SetIsPrimaryKey(true);
    e->PrimaryKey()->Columns().Clear();
    e->PrimaryKey()->Columns().Add(b);
    root.SetModified(false);
    e->RefreshPrimaryKey();
    EXPECT_FALSE(a->IsPrimaryKey());
    EXPECT_TRUE(a->NotNull()); // no domain: kept
    EXPECT_TRUE(b->IsPrimaryKey());
    EXPECT_TRUE(b->NotNull());
    EXPECT_FALSE(root.Modified());
}

struct TypeCase
{
    TkrDatabaseType db;
    const char16_t *type;
    int length;
    int scale;
    const char16_t *rule;
    const char16_t *expected;
};

TEST(Attribute, GetStrTypeForEveryTarget)
{
    const TypeCase cases[] = {
        {dtOracle, u"NUMBER", 10, 2, u"", u"NUMBER(10,2)"},
        {dtOracle, u"NUMBER", 0, 2, u"", u"NUMBER"},
        {dtOracle, u"VARCHAR2", 20, 0, u"", u"VARCHAR2(20)"},
        {dtOracle, u"time", 0, 0, u"", u"time"},
        {dtSQLServer, u"time", 0, 0, u"", u"time(0)"},
        {dtSQLServer, u"DATETIME2", 7, 0, u"", u"DATETIME2(7)"},
        {dtSQLServer, u"decimal", 12, 3, u"", u"decimal(12,3)"},
        {dtSQLAzure, u"datetimeoffset", 0, 0, u"", u"datetimeoffset(0)"},
        {dtPostgreSQL, u"numeric", 8, 0, u"", u"numeric(8,0)"}, // the type table gives NUMERIC a scale
        {dtPostgreSQL, u"time", 0, 0, u"", u"time"},
        {dtMySQL, u"TEXT", 100, 0, u"", u"TEXT"},
        {dtMySQL, u"text", 100, 0, u"", u"text(100)"},
        {dtMySQL, u"LONGBLOB", 5, 0, u"", u"LONGBLOB"},
        {dtMySQL, u"ENUM", 0, 0, u"('a','b')", u"ENUM('a','b')"},
        {dtMySQL, u"SET", 3, 0, u"('x')", u"SET('x')"},
        {dtMySQL, u"INT UNSIGNED", 10, 0, u"", u"INT (10) UNSIGNED "},
        {dtMySQL, u"INT UNSIGNED", 0, 0, u"", u"INT UNSIGNED"},
        {dtDB2, u"CHAR", 4, 0, u"", u"CHAR(4)"},
        {dtDB2, u"TEXT", 4, 0, u"", u"TEXT(4)"},
        {dtHiRDB, u"DECIMAL", 5, 1, u"", u"DECIMAL(5,1)"},
        {dtSymfoware, u"NCHAR", 0, 0, u"", u"NCHAR"},
        {dtSymfoware, u"time", 0, 0, u"", u"time"},
    };
    for (const TypeCase &c : cases) {
        TkrModelInstance root;
        root.DBOption.DBType = c.db;
        auto *e = new TkrEntityInstance(&root, root.MaxID());
        auto *a = new TkrAttribute(e, root.MaxID());
        a->SetDataType(QString::fromUtf16(c.type));
        a->SetDataLength(c.length);
        a->SetDataScale(c.scale);
        a->SetRuleValue(QString::fromUtf16(c.rule));
        EXPECT_EQ(a->GetStrType(), QString::fromUtf16(c.expected))
            << int(c.db) << " " << a->DataType().toStdString() << " " << c.length;
    }
}

TEST(Attribute, ScaleRuleOfTheTypeTable)
{
    // The built-in type table gives NUMBER an optional scale.
    TkrModelInstance root;
    auto *e = new TkrEntityInstance(&root, root.MaxID());
    auto *a = new TkrAttribute(e, root.MaxID());
    a->SetDataType(u"NUMBER"_s);
    a->SetDataLength(10);
    EXPECT_EQ(a->GetStrLen(), u"10,0"_s);
    a->SetDataType(u"VARCHAR2"_s);
    EXPECT_EQ(a->GetStrType(), u"VARCHAR2(10)"_s);
}

TEST(Attribute, EnumFromRestrictingCodeSetLeavesTheModelAlone)
{
    TkrModelInstance root;
    root.DBOption.DBType = dtMySQL;
    auto *rule = new FakeShared(&root, root.MaxID(), okRule, u"('q')"_s);
    auto *codes = new FakeCodeSet(&root, root.MaxID(), {u"a"_s, u"it's"_s}, true);
    auto *e = new TkrEntityInstance(&root, root.MaxID());
    auto *a = new TkrAttribute(e, root.MaxID());
    a->SetDataType(u"ENUM"_s);
    a->SetRuleObject(rule);
    a->SetCodeDefineObject(codes);
    EXPECT_EQ(a->RuleValue(), u"('q')"_s);
    root.SetModified(false);
    EXPECT_EQ(a->GetStrType(), u"ENUM('a','it''s')"_s);
    EXPECT_EQ(a->RuleObject(), rule);
    EXPECT_EQ(a->RuleValue(), u"('q')"_s);
    EXPECT_FALSE(root.Modified());
}

TEST(Attribute, DefaultTextUnlinksADifferentSharedDefault)
{
    TkrModelInstance root;
    auto *def = new FakeShared(&root, root.MaxID(), okDefault, u"0"_s);
    auto *e = new TkrEntityInstance(&root, root.MaxID());
    auto *a = new TkrAttribute(e, root.MaxID());
    a->SetDefaultObject(def);
    EXPECT_EQ(a->DefaultValue(), u"0"_s);
    EXPECT_TRUE(def->NotifyList().Contains(a));
    a->SetDefaultValue(u"1"_s);
    EXPECT_EQ(a->DefaultObject(), nullptr);
    EXPECT_FALSE(def->NotifyList().Contains(a));
    EXPECT_EQ(a->DefaultValue(), u"1"_s);
}

TEST(Attribute, UniqueNameAndLookups)
{
    TkrModelInstance root;
    auto *e = new TkrEntityInstance(&root, root.MaxID());
    TkrAttribute *a = AddAttr(e, u"COL"_s);
    TkrAttribute *b = AddAttr(e, u"col1"_s);
    const TkrAttributeList &list = e->Attributes();
    EXPECT_EQ(list.GetUniqueName(nullptr, u"Col"_s, 0), u"Col2"_s);
    EXPECT_EQ(list.GetUniqueName(a, u"Col"_s, 0), u"Col"_s);
    EXPECT_EQ(list.GetUniqueName(nullptr, QString(), 0), QString());
    EXPECT_EQ(list.FindPName(u"COL1"_s, false), b);
    EXPECT_EQ(list.FindPName(u"COL1"_s, true), nullptr);
}

TEST(FKList, RangesAndLookup)
{
    TkrFKList l;
    int rel1 = 0, rel2 = 0;
    auto *r1 = reinterpret_cast<TkrModelObject *>(&rel1);
    auto *r2 = reinterpret_cast<TkrModelObject *>(&rel2);
    EXPECT_EQ(l.Add(r1, nullptr, 1, 11), 0);
    l.Insert(1, r2, nullptr, 2, 22);
    EXPECT_THROW(l.Insert(3, r2, nullptr, 2, 22), EkrError);
    EXPECT_THROW(l.Delete(2), EkrError);
    EXPECT_THROW(l.GetAttrID(-1), EkrError);
    EXPECT_EQ(l.Count(), 2);
    EXPECT_EQ(l.GetAttrID(1), 22);
    EXPECT_EQ(l.IndexOf(r2), nullptr);
    l.Delete(0);
    EXPECT_EQ(l.GetRelationID(0), 2);
}

TEST(Entity, DestructionInAnyOrderLeavesNoDanglingColumn)
{
    TkrModelInstance root;
    auto *e = new TkrEntityInstance(&root, root.MaxID());
    TkrAttribute *a = AddAttr(e, u"A"_s);
    TkrAttribute *b = AddAttr(e, u"B"_s);
    TkrAttribute *c = AddAttr(e, u"C"_s);
    a->SetIsPrimaryKey(true);
    // An index created before the columns it lists.
    auto *early = new TkrIndex(e, root.MaxID());
    auto *ix = new TkrIndex(e, root.MaxID());
    for (TkrIndex *x : {early, ix}) {
        x->SetIndexType(itNonUnique);
        x->Columns().Add(c);
        x->Columns().Add(b);
        x->IsDescending() << u"0"_s << u"-1"_s;
        x->AddColumns().Add(c);
    }
    // An attribute in a non-key index deleted first.
    delete c;
    for (TkrIndex *x : {early, ix}) {
        ASSERT_EQ(x->Columns().Count(), 1);
        EXPECT_EQ(x->Columns()[0], b);
        EXPECT_EQ(x->IsDescending(), QStringList{u"-1"_s});
        EXPECT_EQ(x->AddColumns().Count(), 0);
    }
    // Deleting an index in the middle keeps the order of the others.
    delete early;
    ASSERT_EQ(e->Indexes().Count(), 2);
    EXPECT_EQ(e->Indexes()[0], e->PrimaryKey());
    EXPECT_EQ(e->Indexes()[1], ix);

    auto *e2 = new TkrEntityInstance(&root, root.MaxID());
    new FakeRelation(&root, e, e2, true);
    EXPECT_TRUE(e2->Dependent());
    EXPECT_EQ(root.Relations().Count(), 1);
    delete e;
    EXPECT_EQ(root.Relations().Count(), 0);
    EXPECT_EQ(e2->Relations().Count(), 0);
    EXPECT_FALSE(e2->Dependent());
    EXPECT_EQ(root.Entities().Count(), 1);
    // The root frees the rest.
}

TEST(Entity, RecurrenceAndRelationing)
{
    TkrModelInstance root;
    auto *a = new TkrEntityInstance(&root, root.MaxID());
    auto *b = new TkrEntityInstance(&root, root.MaxID());
    auto *c = new TkrEntityInstance(&root, root.MaxID());
    auto *d = new TkrEntityInstance(&root, root.MaxID());
    auto *ab = new FakeRelation(&root, a, b, true);
    EXPECT_TRUE(b->CheckRecurrence(a));
    EXPECT_FALSE(a->CheckRecurrence(b));
    EXPECT_EQ(a->IsRelationing(b), ab);
    EXPECT_EQ(a->IsRelationing(c), nullptr);
    // A cycle that does not pass through d ends.
    new FakeRelation(&root, b, c, true);
    new FakeRelation(&root, c, b, true);
    EXPECT_FALSE(d->CheckRecurrence(a));
    EXPECT_TRUE(c->CheckRecurrence(a));
    delete ab;
    new FakeRelation(&root, a, b, false);
    EXPECT_FALSE(a->CheckRecurrence(a));
    EXPECT_TRUE(b->CheckRecurrence(b));
}

TEST(Entity, UniqueIndexAndRelationNamesAreCut)
{
    TkrModelInstance root;
    root.DBOption.DBType = dtMySQL; // limit 64
    auto *e = new TkrEntityInstance(&root, root.MaxID());
    EXPECT_EQ(e->GetUniqueIndexLName(e->Indexes(), u"主キー"_s, 1), u"主キー2"_s);
    const QString n63(63, u'x');
    const QString n64(64, u'y');
    EXPECT_EQ(e->GetUniqueIndexPName(e->Indexes(), n63, 2), n63 + u'2');
    EXPECT_EQ(e->GetUniqueRelationPName(e->Relations(), n63, 2), n63 + u'2');
    EXPECT_EQ(e->GetUniqueIndexPName(e->Indexes(), n64, 2), n64.left(63) + u'2');
    EXPECT_EQ(e->GetUniqueRelationPName(e->Relations(), n64, 2), n64.left(63) + u'2');
    // A surrogate pair at the cut is dropped whole.
    const QString pair = QString(62, u'z') + QString::fromUcs4(U"\U00020BB7") + u"w"_s;
    const QString cut = e->GetUniqueIndexPName(e->Indexes(), pair, 2);
    EXPECT_EQ(cut, QString(62, u'z') + u'2');
    EXPECT_FALSE(cut.at(cut.size() - 2).isHighSurrogate());
    // A Japanese long vowel mark is an ordinary character.
    const QString vowel = QString(62, u'a') + u"ーb"_s;
    EXPECT_EQ(e->GetUniqueIndexPName(e->Indexes(), vowel, 2), QString(62, u'a') + u"ー2"_s);
}

TEST(Entity, FindPNameModes)
{
    TkrModelInstance root;
    auto *m = new Obj(&root, 5, okDBMapping);
    m->FDatabase = u"SalesDB"_s;
    auto *e = new TkrEntityInstance(&root, root.MaxID() + 10);
    e->SetPhysicalName(u"T1"_s);
    e->SetSchema(u"dbo"_s);
    e->SetDBMappingID(5);
    const TkrDBMappingList &maps = root.DBMappings();
    EXPECT_EQ(FindEntityPName(root.Entities(), u"DBO"_s, u"t1"_s, 5, u"other"_s, &maps, 9, false), e);
    EXPECT_EQ(FindEntityPName(root.Entities(), u"dbo"_s, u"T1"_s, 5, u"SalesDB"_s, &maps, 0, true), e);
    EXPECT_EQ(FindEntityPName(root.Entities(), u"dbo"_s, u"T1"_s, 5, u"salesdb"_s, &maps, 0, true), nullptr);
    EXPECT_EQ(FindEntityPName(root.Entities(), u"dbo"_s, u"T1"_s, 0, QString(), nullptr, 5, true), e);
    EXPECT_EQ(FindEntityPName(root.Entities(), u"dbo"_s, u"T1"_s, 0, QString(), nullptr, 6, true), nullptr);
}

TEST(Entity, ShowTypeReachesFiguresOnlyWhenChanged)
{
    TkrModelInstance root;
    auto *e = new TkrEntityInstance(&root, root.MaxID());
    auto *e2 = new TkrEntityInstance(&root, root.MaxID());
    auto *r = new FakeRelation(&root, e, e2, false);
    new Figure(e, Canvas(1), u"E"_s);
    new Figure(r, Canvas(1), u"R"_s);
    Figure::Calls.clear();
    root.SetModified(false);
    e->SetShowType(stAll);
    EXPECT_TRUE(Figure::Calls.isEmpty());
    EXPECT_FALSE(root.Modified());
    e->SetShowType(stLogical);
    EXPECT_EQ(Figure::Calls, (QStringList{u"E:type"_s, u"R:type"_s}));
    EXPECT_TRUE(root.Modified());
}

TEST(TabRules, ListOperations)
{
    TkrTabRuleList l;
    EXPECT_EQ(l.IndexOf(u"x"_s), -1);
    EXPECT_EQ(l.Add(u"CK_A"_s, u"A > 0"_s, false), 0);
    l.Insert(0, u"CK_B"_s, u"B > 0"_s, true);
    EXPECT_EQ(l.IndexOf(u"ck_a"_s), 1);
    EXPECT_THROW(l.Insert(3, u"x"_s, u"y"_s, false), EkrError);
    EXPECT_THROW(l.GetName(2), EkrError);
    l.Delete(0);
    EXPECT_EQ(l.GetName(0), u"CK_A"_s);
}

TEST(IndexList, FindPNameCaseRule)
{
    TkrModelInstance root;
    auto *e = new TkrEntityInstance(&root, root.MaxID());
    e->PrimaryKey()->SetPhysicalName(u"PK_A"_s);
    EXPECT_EQ(e->Indexes().FindPName(u"pk_a"_s, true), nullptr);
    EXPECT_EQ(e->Indexes().FindPName(u"pk_a"_s, false), e->PrimaryKey());
}

TEST(EntityXml, RoundTripKeepsColumnsKeysAndRules)
{
    TkrModelInstance root;
    root.DBOption.DBType = dtSQLServer;
    auto *e = new TkrEntityInstance(&root, root.MaxID());
    e->SetSchema(u"dbo"_s);
    e->SetPreSQL(u"-- pre\r\nline"_s);
    e->SetEstInit(1000);
    TkrAttribute *a = AddAttr(e, u"ID"_s);
    TkrAttribute *b = AddAttr(e, u"NAME"_s);
    a->SetIsPrimaryKey(true);
    a->SetDataType(u"int"_s);
    b->SetDataType(u"nvarchar"_s);
    b->SetDataLength(20);
    b->SetDefinition(u"名前 <&\">"_s);
    auto *ix = new TkrIndex(e, root.MaxID());
    ix->SetIndexType(itNonUnique);
    ix->SetPhysicalName(u"IX_1"_s);
    ix->Columns().Add(b);
    ix->Columns().Add(a);
    ix->IsDescending() << u"0"_s << u"-1"_s;
    ix->AddColumns().Add(a);
    ix->SetAddColumn(true);
    e->Rules().Add(u"CK_1"_s, u"ID > 0"_s, true);
    e->PrimaryKey()->SetPhysicalName(u"PK_T"_s);

    const QString xml = Save(*e);
    EXPECT_TRUE(xml.contains(u"<COLUMN ID=\"%1\" ISDESCENDING=\"-1\"/>"_s.arg(a->ID())));
    EXPECT_TRUE(xml.contains(u"<ADDCOLUMNS ID=\"%1\"/>"_s.arg(a->ID())));
    EXPECT_TRUE(xml.indexOf(u"<ENTITY ID=") >= 0);
    EXPECT_LT(xml.indexOf(u"<ATTR"), xml.indexOf(u"<INDEX"));
    EXPECT_LT(xml.indexOf(u"<INDEX"), xml.indexOf(u"<RULE"));

    TkrModelInstance root2;
    root2.DBOption.DBType = dtSQLServer;
    QDomDocument doc;
    TkrEntityInstance *f = TkrEntityInstance::LoadFromXML(&root2, FirstChild(doc, xml), 1);
    EXPECT_EQ(f->ID(), e->ID());
    EXPECT_EQ(f->Schema(), u"dbo"_s);
    EXPECT_EQ(f->PreSQL(), e->PreSQL());
    EXPECT_EQ(f->EstInit(), 1000);
    ASSERT_EQ(f->Attributes().Count(), 2);
    EXPECT_EQ(f->Attributes()[1]->Definition(), b->Definition());
    EXPECT_TRUE(f->Attributes()[0]->IsPrimaryKey());
    ASSERT_EQ(f->Indexes().Count(), 2);
    EXPECT_EQ(f->PrimaryKey()->ID(), e->PrimaryKey()->ID());
    EXPECT_EQ(f->PrimaryKey()->PhysicalName(), u"PK_T"_s);
    ASSERT_EQ(f->PrimaryKey()->Columns().Count(), 1);
    TkrIndex *g = f->Indexes()[1];
    ASSERT_EQ(g->Columns().Count(), 2);
    EXPECT_EQ(g->Columns()[0], f->Attributes()[1]);
    EXPECT_EQ(g->IsDescending(), (QStringList{u"0"_s, u"-1"_s}));
    EXPECT_TRUE(g->DescendingAt(1));
    EXPECT_EQ(g->AddColumns().Count(), 1);
    ASSERT_EQ(f->Rules().Count(), 1);
    EXPECT_TRUE(f->Rules().GetDeferrable(0));
    // What was read is written back the same.
    EXPECT_EQ(Save(*f), xml);
}

TEST(EntityXml, DescendingForSqlServerAndAzureAndPasteSign)
{
    for (TkrDatabaseType db : {dtSQLServer, dtSQLAzure}) {
        TkrModelInstance root;
        root.DBOption.DBType = db;
        auto *e = new TkrEntityInstance(&root, root.MaxID());
        TkrAttribute *a = AddAttr(e, u"A"_s);
        TkrAttribute *b = AddAttr(e, u"B"_s);
        auto *ix = new TkrIndex(e, root.MaxID());
        ix->SetIndexType(itUniqueK);
        ix->Columns().Add(a);
        ix->Columns().Add(b);
        // Added columns without the flag are not written.
        ix->AddColumns().Add(a);
        const QString xml = Save(*ix);
        // Azure keeps the flags too (they were lost on every save otherwise).
        EXPECT_EQ(xml.count(u"ISDESCENDING=\"false\""_s), 2);
        EXPECT_EQ(xml.count(u"ADDCOLUMNS"_s), 0);

        // Paste: negated IDs, the columns found among the pasted attributes.
        const QString exml = Save(*e);
        TkrModelInstance root2;
        root2.DBOption.DBType = db;
        QDomDocument doc;
        TkrEntityInstance *f = TkrEntityInstance::LoadFromXML(&root2, FirstChild(doc, exml), -1);
        EXPECT_EQ(f->ID(), -e->ID());
        ASSERT_EQ(f->Indexes().Count(), 2);
        TkrIndex *g = f->Indexes()[1];
        EXPECT_EQ(g->ID(), -ix->ID());
        ASSERT_EQ(g->Columns().Count(), 2);
        EXPECT_EQ(g->Columns()[0]->ID(), -a->ID());
        EXPECT_FALSE(g->DescendingAt(0));
        EXPECT_EQ(g->IsDescending(), (QStringList{u"false"_s, u"false"_s}));
        f->ResetID(true);
        EXPECT_GT(g->ID(), 0);
        EXPECT_GT(g->Columns()[0]->ID(), 0);
    }
}

TEST(EntityXml, ForeignColumnsSkippedAndMissingColumnTypeFollowsEntity)
{
    TkrModelInstance root;
    QDomDocument doc;
    const QString xml = u"<R><ENTITY ID=\"7\" L-NAME=\"E\" SHOWTYPE=\"1\">"
                        "<ATTR ID=\"8\" P-NAME=\"A\"><FK RELATION=\"30\" ATTR=\"31\"/></ATTR>"
                        "<INDEX ID=\"9\" I-TYPE=\"3\"><COLUMN ID=\"99\"/><COLUMN ID=\"8\"/></INDEX>"
                        "<INDEX ID=\"10\" I-TYPE=\"0\" L-NAME=\"K\"/>"
                        "<RULE NAME=\"CK\"/></ENTITY></R>"_s;
    TkrEntityInstance *e = TkrEntityInstance::LoadFromXML(&root, FirstChild(doc, xml), 1);
    EXPECT_TRUE(e->PhysicalName().isEmpty());
    ASSERT_EQ(e->Attributes().Count(), 1);
    TkrAttribute *a = e->Attributes()[0];
    EXPECT_EQ(a->ColumnType(), stLogical);
    EXPECT_EQ(a->FKItems().Count(), 1);
    ASSERT_EQ(e->Indexes().Count(), 2);
    EXPECT_EQ(e->PrimaryKey()->ID(), 10);
    EXPECT_EQ(e->PrimaryKey()->Name(), u"K"_s);
    EXPECT_EQ(e->Indexes()[1]->Columns().Count(), 1);
    EXPECT_EQ(e->Rules().GetValue(0), QString());
    // The unresolved foreign-key item goes on SetPointer.
    root.SetPointer(true);
    EXPECT_EQ(a->FKItems().Count(), 0);
}

TEST(AttributeXml, SetPointerLinksTrimEqualSharedDefault)
{
    TkrModelInstance root;
    auto *def = new FakeShared(&root, 100, okDefault, u"'abc'"_s);
    auto *rule = new FakeShared(&root, 101, okRule, u"X > 0"_s);
    auto *e = new TkrEntityInstance(&root, root.MaxID() + 200);
    QDomDocument doc;
    const QString xml = u"<R><ATTR ID=\"500\" DEFID=\"100\" DEF=\" 'abc'&#13;&#10;\" RULEID=\"101\" "
                        "RULE=\"X > 1\" COLUMNTYPE=\"2\"/></R>"_s;
    TkrAttribute *a = TkrAttribute::LoadFromXML(e, FirstChild(doc, xml), 1);
    a->SetPointer(true);
    EXPECT_EQ(a->DefaultObject(), def);
    EXPECT_EQ(a->DefaultValue(), u"'abc'"_s);
    EXPECT_EQ(a->RuleObject(), nullptr);
    EXPECT_EQ(a->RuleValue(), u"X > 1"_s);
    EXPECT_EQ(a->ColumnType(), stPhysical);
    (void)rule;
}

TEST(AttributeXml, ForeignKeyItemsResolveThroughTheEntitysRelations)
{
    TkrModelInstance root;
    auto *p = new TkrEntityInstance(&root, root.MaxID());
    auto *c = new TkrEntityInstance(&root, root.MaxID());
    auto *other = new TkrEntityInstance(&root, root.MaxID());
    TkrAttribute *pa = AddAttr(p, u"PID"_s);
    pa->SetIsPrimaryKey(true);
    auto *rel = new FakeRelation(&root, p, c, true, u"FK_1"_s);
    auto *foreign = new FakeRelation(&root, p, other, false);
    TkrAttribute *ca = AddAttr(c, u"PID"_s);
    ca->FKItems().Add(rel, pa, rel->ID(), pa->ID());
    ca->FKItems().Add(foreign, pa, foreign->ID(), pa->ID());
    QDomDocument doc;
    // The item of a relationship of another entity is dropped, by the reader
    // and already by the writer, so that a save of the loaded column is the same.
    const QString xml = Save(*ca);
    EXPECT_EQ(xml.count(u"<FK "_s), 1);
    TkrAttribute *back = TkrAttribute::LoadFromXML(c, FirstChild(doc, xml), 1);
    back->SetPointer(false);
    EXPECT_EQ(Save(*back), xml);
    ASSERT_EQ(back->FKItems().Count(), 1);
    EXPECT_EQ(back->FKItems().GetRelation(0), rel);
    EXPECT_EQ(back->FKItems().GetAttr(0), pa);
    EXPECT_EQ(back->FKItems().IndexOf(rel), pa);
    EXPECT_EQ(c->GetUniqueRelationPName(c->Relations(), u"fk_"_s, 1), u"fk_"_s);
    EXPECT_EQ(c->GetUniqueRelationPName(c->Relations(), u"fk_"_s, 0), u"fk_0"_s);
    EXPECT_EQ(c->GetUniqueRelationPName(c->Relations(), u"FK_"_s, 1), u"FK_"_s);
    EXPECT_EQ(c->GetUniqueRelationPName(c->Relations(), u"fk_1"_s, 1), u"fk_12"_s);
}
