#include <gtest/gtest.h>

#include <QDomDocument>
#include "common/xmlwriter.h"

#include "common/kroption.h"
#include "model/dbmapping.h"
#include "model/entity.h"
#include "model/modelxml.h"
#include "model/source.h"
#include "model/trigger.h"
#include "modeltestobjects.h"
#include "modeltestutil.h"

using namespace Qt::StringLiterals;

namespace {

using mt::FirstChild;
using mt::Save;

// Restores the delimiter options the tests change.
struct DelimiterGuard
{
    TkrOption saved = gOption;
    ~DelimiterGuard()
    {
        gOption.Db2Delimiter = saved.Db2Delimiter;
        gOption.HiRDelimiter = saved.HiRDelimiter;
        gOption.SfwDelimiter = saved.SfwDelimiter;
    }
};

TkrDBMapping *AddMapping(TkrModelInstance &root, const QString &name, const QString &db)
{
    auto *m = new TkrDBMapping(&root, root.MaxID());
    m->SetName(name);
    m->SetDatabase(db);
    return m;
}

TkrSource *AddSource(TkrModelInstance &root, const QString &schema, const QString &name,
                     TkrSourceType type = stProc)
{
    auto *s = new TkrSource(&root, root.MaxID());
    s->SetSchema(schema);
    s->SetName(name);
    s->SetSType(type);
    return s;
}

} // namespace

// --- Construction and setters ---

TEST(Sources, OwnersAreCheckedBeforeAnythingIsFiled)
{
    TkrModelInstance root;
    auto *e = new TkrEntityInstance(&root, root.MaxID());
    EXPECT_THROW(new TkrDBMapping(e, 50), EkrError);
    EXPECT_THROW(new TkrSource(e, 51), EkrError);
    EXPECT_THROW(new TkrTrigger(&root, 52), EkrError);
    EXPECT_THROW(new TkrTrigger(nullptr, 53), EkrError);
    EXPECT_THROW(new TkrDBMapping(&root, 0), EkrError);
    EXPECT_THROW(new TkrTrigger(e, 0), EkrError);
    EXPECT_EQ(root.DBMappings().Count(), 0);
    EXPECT_EQ(root.Sources().Count(), 0);
    EXPECT_EQ(e->Triggers().Count(), 0);
    EXPECT_TRUE(root.Triggers().IsEmpty());

    auto *t = new TkrTrigger(e, root.MaxID());
    EXPECT_EQ(t->Entity(), e);
    ASSERT_EQ(e->Triggers().Count(), 1);
    EXPECT_EQ(e->Triggers()[0], t);
    // Triggers are listed by their entity only.
    EXPECT_TRUE(root.Triggers().IsEmpty());
}

TEST(Sources, SettersMarkOnlyChangesAndLinesAreCopied)
{
    TkrModelInstance root;
    auto *s = new TkrSource(&root, root.MaxID());
    auto *e = new TkrEntityInstance(&root, root.MaxID());
    auto *t = new TkrTrigger(e, root.MaxID());

    QStringList lines{u"CREATE PROCEDURE p"_s, u"AS"_s};
    root.SetModified(false);
    s->SetDDL(lines);
    t->SetDDL(lines);
    EXPECT_TRUE(root.Modified());
    // The objects hold their own copies: editing the caller's list changes neither.
    lines.append(u"more"_s);
    EXPECT_EQ(s->DDL().size(), 2);
    EXPECT_EQ(t->DDL().size(), 2);

    root.SetModified(false);
    s->SetDDL(QStringList{u"CREATE PROCEDURE p"_s, u"AS"_s});
    s->SetName(QString());
    s->SetSType(stProc);
    t->Setschema(QString());
    EXPECT_FALSE(root.Modified());

    // Catalogue data is written plainly.
    s->SetOID(77);
    s->SetArgType(u"integer"_s);
    s->SetFncType(u"text"_s);
    EXPECT_FALSE(root.Modified());

    s->SetHiRFuncDrop(u"DROP FUNCTION f(INT)"_s);
    EXPECT_TRUE(root.Modified());
    root.SetModified(false);
    t->Setschema(u"S"_s);
    EXPECT_TRUE(root.Modified());
}

// --- XML ---

TEST(SourcesXml, DBMappingRoundTripKeepsSystemColour)
{
    TkrModelInstance root;
    TkrDBMapping *m = AddMapping(root, u"売上 <&\">"_s, u"SalesDB"_s);
    m->SetBackColor(clBtnFace);
    const QString xml = Save(*m);
    EXPECT_TRUE(
        xml.contains(u"<DBMAPPING ID=\"%1\" NAME=\"売上 &lt;&amp;&quot;&gt;\" BACKCOLOR=\"-16777201\" "
                     "DATABASE=\"SalesDB\"/>"_s.arg(m->ID())))
        << qPrintable(xml);

    TkrModelInstance root2;
    QDomDocument doc;
    TkrDBMapping *n = TkrDBMapping::LoadFromXML(&root2, FirstChild(doc, xml));
    EXPECT_EQ(n->ID(), m->ID());
    EXPECT_EQ(n->Name(), m->Name());
    EXPECT_EQ(n->BackColor(), clBtnFace);
    EXPECT_EQ(n->Database(), u"SalesDB"_s);
    EXPECT_EQ(root2.DBMappings().FindID(m->ID()), n);
    EXPECT_EQ(Save(*n), xml);
}

TEST(SourcesXml, SourceTextIsTrimmedReadAsOneEntryAndStable)
{
    TkrModelInstance root;
    TkrSource *s = AddSource(root, u"APP"_s, u"F1"_s, stFunc);
    s->SetDDL(
        {u""_s, u"  "_s, u"CREATE FUNCTION F1 RETURN NUMBER IS"_s, u"BEGIN RETURN 1;"_s, u"END;"_s, u""_s});
    s->SetDBMappingID(12);
    s->SetHiRFuncDrop(u"DROP FUNCTION \"APP\".\"F1\"(INTEGER)"_s);
    s->SetOID(-5);
    s->SetArgType(u"integer, text"_s);
    s->SetFncType(u"numeric"_s);

    const QString joined = u"CREATE FUNCTION F1 RETURN NUMBER IS\r\nBEGIN RETURN 1;\r\nEND;"_s;
    QString xml = Save(*s);
    // Attributes in their written order; the inner line breaks survive as references.
    const QStringList order{u"ID="_s,      u"NAME="_s,        u"SCHEMA="_s,     u"DBMAPPINGID="_s,
                            u"DDL="_s,     u"HiRFUNCDROP="_s, u"STYPE=\"1\""_s, u"OID=\"-5\""_s,
                            u"ARGTYPE="_s, u"FNCTYPE="_s};
    qsizetype at = 0;
    for (const QString &a : order) {
        const qsizetype next = xml.indexOf(a, at);
        EXPECT_GT(next, at - 1) << qPrintable(a);
        at = next;
    }
    EXPECT_FALSE(xml.contains(u"IS\r\n"_s));

    // Read and write several times: one entry, same attribute each time.
    for (int round = 0; round < 3; ++round) {
        TkrModelInstance root2;
        QDomDocument doc;
        TkrSource *r = TkrSource::LoadFromXML(&root2, FirstChild(doc, xml));
        ASSERT_EQ(r->DDL().size(), 1);
        EXPECT_EQ(r->DDL().first(), joined);
        EXPECT_EQ(r->ID(), s->ID());
        EXPECT_EQ(r->Name(), u"F1"_s);
        EXPECT_EQ(r->Schema(), u"APP"_s);
        EXPECT_EQ(r->DBMappingID(), 12);
        EXPECT_EQ(r->HiRFuncDrop(), s->HiRFuncDrop());
        EXPECT_EQ(r->SType(), stFunc);
        EXPECT_EQ(r->OID(), -5);
        EXPECT_EQ(r->ArgType(), u"integer, text"_s);
        EXPECT_EQ(r->FncType(), u"numeric"_s);
        const QString again = Save(*r);
        EXPECT_EQ(again, xml);
        xml = again;
    }
}

TEST(SourcesXml, SourceDefaultsAndBadIDs)
{
    TkrModelInstance root;
    QDomDocument doc;
    TkrSource *s = TkrSource::LoadFromXML(&root, FirstChild(doc, u"<R><SOURCE ID=\"4\" NAME=\"P\"/></R>"_s));
    EXPECT_EQ(s->SType(), stProc);
    EXPECT_EQ(s->OID(), 0);
    EXPECT_EQ(s->DBMappingID(), 0);
    ASSERT_EQ(s->DDL().size(), 1);
    EXPECT_TRUE(s->DDL().first().isEmpty());
    EXPECT_TRUE(Save(*s).contains(u"DDL=\"\""_s));

    for (const QString &bad :
         {u"<R><SOURCE NAME=\"P\"/></R>"_s, u"<R><SOURCE ID=\"0\"/></R>"_s, u"<R><SOURCE ID=\"x\"/></R>"_s}) {
        QDomDocument d;
        EXPECT_THROW(TkrSource::LoadFromXML(&root, FirstChild(d, bad)), EkrError) << qPrintable(bad);
    }
    QDomDocument d2;
    EXPECT_THROW(TkrDBMapping::LoadFromXML(&root, FirstChild(d2, u"<R><DBMAPPING NAME=\"M\"/></R>"_s)),
                 EkrError);
    EXPECT_EQ(root.Sources().Count(), 1);
    EXPECT_EQ(root.DBMappings().Count(), 0);
}

TEST(SourcesXml, TriggersTravelWithTheirEntity)
{
    TkrModelInstance root;
    auto *e = new TkrEntityInstance(&root, root.MaxID());
    e->SetPhysicalName(u"T1"_s);
    auto *t = new TkrTrigger(e, root.MaxID());
    t->SetName(u"TRG_T1"_s);
    t->Setschema(u"app"_s);
    t->SetDBMappingID(9);
    t->SetDDL(
        {u""_s, u"CREATE TRIGGER TRG_T1"_s, u"BEFORE INSERT ON T1"_s, u"BEGIN NULL; END;"_s, u""_s, u"\t"_s});
    auto *t2 = new TkrTrigger(e, root.MaxID());
    t2->SetName(u"TRG_T2"_s);

    const QString xml = Save(*e);
    EXPECT_LT(xml.indexOf(u"<INDEX"), xml.indexOf(u"<TRIGGER"));
    EXPECT_TRUE(xml.contains(
        u"<TRIGGER ID=\"%1\" NAME=\"TRG_T1\" SCHEMA=\"app\" DBMAPPINGID=\"9\" DDL=\"CREATE"_s.arg(t->ID())))
        << qPrintable(xml);

    for (int sign : {1, -1}) {
        TkrModelInstance root2;
        QDomDocument doc;
        TkrEntityInstance *f = TkrEntityInstance::LoadFromXML(&root2, FirstChild(doc, xml), sign);
        ASSERT_EQ(f->Triggers().Count(), 2);
        TkrTrigger *r = f->Triggers()[0];
        EXPECT_EQ(r->Entity(), f);
        EXPECT_EQ(r->ID(), sign * t->ID());
        // Never signed: the mapping is not part of the paste.
        EXPECT_EQ(r->DBMappingID(), 9);
        EXPECT_EQ(r->Name(), u"TRG_T1"_s);
        EXPECT_EQ(r->schema(), u"app"_s);
        // The blank lines at both ends are gone.
        EXPECT_EQ(r->DDL(),
                  QStringList{u"CREATE TRIGGER TRG_T1\r\nBEFORE INSERT ON T1\r\nBEGIN NULL; END;"_s});
        EXPECT_EQ(f->Triggers()[1]->Name(), u"TRG_T2"_s);
        if (sign > 0) {
            EXPECT_EQ(Save(*f), xml);
        } else {
            f->ResetID(true);
            EXPECT_GT(r->ID(), 0);
            EXPECT_EQ(r->DBMappingID(), 9);
        }
    }

    TkrModelInstance root3;
    QDomDocument doc;
    const QDomElement te = FirstChild(doc, xml).firstChildElement(u"TRIGGER"_s);
    auto *g = new TkrEntityInstance(&root3, root3.MaxID());
    EXPECT_THROW(TkrTrigger::LoadFromXML(g, te, 0), EkrError);
    EXPECT_EQ(g->Triggers().Count(), 0);
}

// --- DDL ---

TEST(SourcesDDL, CreateTextIsOneEntryFollowedByTheTerminator)
{
    DelimiterGuard guard;
    gOption.Db2Delimiter = u"@"_s;
    gOption.HiRDelimiter = u"//"_s;
    gOption.SfwDelimiter = u"$$"_s;
    const struct
    {
        TkrDatabaseType db;
        QString terminator;
    } cases[] = {{dtOracle, u"/"_s}, {dtSQLServer, u"go"_s}, {dtSQLAzure, u"go"_s}, {dtPostgreSQL, u";"_s},
                 {dtMySQL, u";"_s},  {dtDB2, u"@"_s},        {dtHiRDB, u"//"_s},    {dtSymfoware, u"$$"_s}};
    for (const auto &c : cases) {
        TkrModelInstance root;
        root.DBOption.DBType = c.db;
        TkrSource *s = AddSource(root, u"app"_s, u"p"_s);
        s->SetDDL({u"CREATE PROCEDURE p"_s, u"AS BEGIN"_s, u"END"_s});
        auto *e = new TkrEntityInstance(&root, root.MaxID());
        auto *t = new TkrTrigger(e, root.MaxID());
        t->SetDDL({u"CREATE TRIGGER t"_s, u"BEGIN END"_s});

        QStringList S{u"-- before"_s};
        s->GetSQLCreate(S);
        t->GetSQLCreate(S);
        t->GetSQLDrop(S);
        EXPECT_EQ(S, (QStringList{u"-- before"_s, u"CREATE PROCEDURE p\r\nAS BEGIN\r\nEND\r\n"_s,
                                  c.terminator, u"CREATE TRIGGER t\r\nBEGIN END\r\n"_s, c.terminator}))
            << int(c.db);
    }
}

TEST(SourcesDDL, DropStatementsPerTarget)
{
    DelimiterGuard guard;
    gOption.HiRDelimiter = u"/"_s;
    const QString hirDrop = u"DROP FUNCTION \"APP\".\"f\"(INTEGER)"_s;
    const struct
    {
        TkrDatabaseType db;
        bool quoteAll;
        TkrSourceType type;
        QString schema;
        QString name;
        QString hirFuncDrop;
        QStringList expected;
    } cases[] = {
        {dtOracle, false, stProc, u"APP"_s, u"P1"_s, {}, {u"DROP PROCEDURE APP.P1"_s, u"/"_s}},
        {dtOracle, false, stFunc, {}, u"f1"_s, {}, {u"DROP FUNCTION \"f1\""_s, u"/"_s}},
        {dtOracle, true, stFunc, u"APP"_s, u"F1"_s, {}, {u"DROP FUNCTION \"APP\".\"F1\""_s, u"/"_s}},
        {dtSQLServer, false, stProc, u"dbo"_s, u"p-1"_s, {}, {u"DROP PROCEDURE dbo.[p-1]"_s, u"go"_s}},
        {dtSQLServer, true, stFunc, u"dbo"_s, u"f"_s, {}, {u"DROP FUNCTION [dbo].[f]"_s, u"go"_s}},
        {dtPostgreSQL, false, stFunc, u"public"_s, u"f"_s, {}, {u"DROP FUNCTION public.f"_s, u";"_s}},
        {dtMySQL, true, stProc, {}, u"p"_s, {}, {u"DROP PROCEDURE `p`"_s, u";"_s}},
        {dtHiRDB, false, stProc, u"APP"_s, u"P"_s, {}, {u"DROP PROCEDURE APP.P WITH PROGRAM"_s, u"/"_s}},
        {dtHiRDB, false, stProc, {}, u"P"_s, {}, {u"DROP PROCEDURE P WITH PROGRAM"_s, u"/"_s}},
        {dtHiRDB,
         false,
         stProc,
         u"PUBLIC"_s,
         u"P"_s,
         {},
         {u"DROP PUBLIC PROCEDURE P  WITH PROGRAM"_s, u"/"_s}},
        // A procedure ignores any stored function drop.
        {dtHiRDB, false, stProc, u"APP"_s, u"P"_s, hirDrop, {u"DROP PROCEDURE APP.P WITH PROGRAM"_s, u"/"_s}},
        {dtHiRDB, false, stFunc, u"APP"_s, u"f"_s, hirDrop, {hirDrop, u"/"_s}},
        // HiRDB drops a function by its signature: without the stored
        // statement nothing is written, rather than an empty statement.
        {dtHiRDB, false, stFunc, u"APP"_s, u"F"_s, {}, {}},
        {dtHiRDB, false, stFunc, u"APP"_s, u"F"_s, u"  \r\n"_s, {}},
        // A nameless source has nothing to drop.
        {dtOracle, false, stProc, u"APP"_s, u" "_s, {}, {}},
    };
    for (const auto &c : cases) {
        TkrModelInstance root;
        root.DBOption.DBType = c.db;
        root.DBOption.DQuote = c.quoteAll;
        TkrSource *s = AddSource(root, c.schema, c.name, c.type);
        s->SetHiRFuncDrop(c.hirFuncDrop);
        QStringList S;
        s->GetSQLDrop(S);
        EXPECT_EQ(S, c.expected) << int(c.db) << ' ' << qPrintable(c.name);
    }
}

// --- Lifetime ---

TEST(Sources, TriggersDieWithTheirEntityAndLeaveTheirList)
{
    TkrModelInstance root;
    auto *e = new TkrEntityInstance(&root, root.MaxID());
    auto *t1 = new TkrTrigger(e, root.MaxID());
    auto *t2 = new TkrTrigger(e, root.MaxID());
    t1->SetName(u"A"_s);
    t2->SetName(u"B"_s);
    delete t1;
    ASSERT_EQ(e->Triggers().Count(), 1);
    EXPECT_EQ(e->Triggers().FindName(u"a"_s), nullptr);
    EXPECT_EQ(e->Triggers().FindName(u"b"_s), t2);
    // The entity frees the remaining trigger (the sanitizer watches).
    delete e;
    EXPECT_EQ(root.Entities().Count(), 0);

    // Freeing the root frees entities, triggers, sources and mappings.
    auto *e2 = new TkrEntityInstance(&root, root.MaxID());
    new TkrTrigger(e2, root.MaxID());
    AddSource(root, {}, u"p"_s);
    AddMapping(root, u"m"_s, u"db"_s);
}

// --- Lookups ---

TEST(SourcesLookup, DBMappingsForTheNameServices)
{
    TkrModelInstance root;
    TkrDBMapping *m1 = AddMapping(root, u"Sales"_s, u"SALESDB"_s);
    TkrDBMapping *m2 = AddMapping(root, u"ＡＢＣ"_s, u"OTHER"_s);
    const TkrDBMappingList &list = root.DBMappings();
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.FindName(u"SALES"_s), m1);
    EXPECT_EQ(list.FindName(u"ａｂｃ"_s), nullptr);
    EXPECT_EQ(list.FindName(u"ＡＢＣ"_s), m2);
    EXPECT_EQ(list.FindID(m2->ID()), m2);
    EXPECT_EQ(list.FindID(0), nullptr);
    EXPECT_EQ(root.GetDBMapNm(m1->ID()), u"Sales"_s);
    EXPECT_EQ(root.GetDBMapPName(m1->ID()), u"SALESDB"_s);

    // Renames and removals reach the lookups.
    m1->SetName(u"Orders"_s);
    EXPECT_EQ(list.FindName(u"sales"_s), nullptr);
    EXPECT_EQ(list.FindName(u"ORDERS"_s), m1);
    const qint64 gone = m2->ID();
    delete m2;
    EXPECT_EQ(list.FindID(gone), nullptr);
    EXPECT_TRUE(root.GetDBMapNm(gone).isEmpty());
    EXPECT_EQ(list.FindName(u"ＡＢＣ"_s), nullptr);
    TkrDBMapping *m3 = AddMapping(root, u"orders"_s, u"X"_s);
    // The first in list order wins.
    EXPECT_EQ(list.FindName(u"orders"_s), m1);
    EXPECT_EQ(list.FindID(m3->ID()), m3);

    // Entities found by the database their mapping stands for.
    root.DBOption.DBMulti = true;
    auto *e = new TkrEntityInstance(&root, root.MaxID());
    e->SetPhysicalName(u"T"_s);
    e->SetDBMappingID(m3->ID());
    EXPECT_EQ(FindEntityPName(root.Entities(), {}, u"t"_s, m1->ID(), u"X"_s, &list, 0, true), e);
    EXPECT_EQ(FindEntityPName(root.Entities(), {}, u"t"_s, m1->ID(), u"SALESDB"_s, &list, 0, true), nullptr);
}

TEST(SourcesLookup, SourcesByNameAndCatalogueID)
{
    TkrModelInstance root;
    TkrSource *a = AddSource(root, u"APP"_s, u"P1"_s);
    TkrSource *b = AddSource(root, u"OTHER"_s, u"P1"_s);
    TkrSource *c = AddSource(root, {}, u"p2"_s, stFunc);
    b->SetOID(1001);
    const TkrSourceList &list = root.Sources();
    EXPECT_EQ(list.FindName(u"app"_s, u"p1"_s), a);
    EXPECT_EQ(list.FindName(u"other"_s, u"P1"_s), b);
    EXPECT_EQ(list.FindName(u"dbo"_s, u"p1"_s), nullptr);
    EXPECT_EQ(list.FindName({}, u"P2"_s), c);
    EXPECT_EQ(list.FindOID(0), a);
    EXPECT_EQ(list.FindOID(1001), b);
    EXPECT_EQ(list.FindOID(7), nullptr);

    a->SetSchema(u"X"_s);
    a->SetOID(7);
    EXPECT_EQ(list.FindName(u"app"_s, u"p1"_s), nullptr);
    EXPECT_EQ(list.FindName(u"x"_s, u"p1"_s), a);
    EXPECT_EQ(list.FindOID(7), a);
    EXPECT_EQ(list.FindOID(0), c);
}

TEST(SourcesLookup, UniqueNamesAndSortedNameLists)
{
    TkrModelInstance root;
    TkrSource *val = AddSource(root, u"A"_s, u"VAL"_s);
    AddSource(root, u"B"_s, u"val1"_s);
    const TkrSourceList &list = root.Sources();
    EXPECT_EQ(list.GetUniqueName(nullptr, u"VAL"_s, 0), u"VAL2"_s);
    EXPECT_EQ(list.GetUniqueName(nullptr, u"VAL"_s, 5), u"VAL5"_s);
    EXPECT_EQ(list.GetUniqueName(val, u"VAL"_s, 0), u"VAL"_s);
    // Schemas do not count.
    EXPECT_EQ(list.GetUniqueName(nullptr, u"val"_s, 0), u"val2"_s);

    TkrDBMapping *b = AddMapping(root, u"beta"_s, {});
    TkrDBMapping *a = AddMapping(root, u"Alpha"_s, {});
    AddMapping(root, QString(), {});
    EXPECT_EQ(root.DBMappings().GetUniqueName(nullptr, QString(), 0), u"1"_s);
    EXPECT_EQ(root.DBMappings().GetUniqueName(nullptr, u"ALPHA"_s, 0), u"ALPHA1"_s);
    TkrNamedItems<TkrDBMapping> S{{u"(none)"_s, nullptr}};
    root.DBMappings().AddToStrings(S);
    ASSERT_EQ(S.size(), 4);
    EXPECT_EQ(S[0].second, nullptr);
    EXPECT_TRUE(S[1].first.isEmpty());
    EXPECT_EQ(S[2].second, a);
    EXPECT_EQ(S[3].second, b);

    auto *e = new TkrEntityInstance(&root, root.MaxID());
    auto *t = new TkrTrigger(e, root.MaxID());
    t->SetName(u"TRG"_s);
    EXPECT_EQ(e->Triggers().GetUniqueName(nullptr, u"trg"_s, 0), u"trg1"_s);
    EXPECT_EQ(e->Triggers().GetUniqueName(t, u"trg"_s, 0), u"trg"_s);
}
