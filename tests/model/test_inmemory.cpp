/*
 * Checks how in-memory settings are stored as XML and turned into SQL clauses. Write collects the
 * XML of a settings object as text, InMemoryParse turns such text back into an element for
 * LoadFromXML, and Clause gathers what GetInMemorySQL puts into a fresh list. Table, tablespace
 * and partition clauses are built without a model; the column entries also need a model instance
 * and an entity's attributes.
 */
#include <gtest/gtest.h>

#include <QDomDocument>
#include "common/xmlwriter.h"

#include "model/attribute.h"
#include "model/entity.h"
#include "model/inmemory.h"

using namespace Qt::StringLiterals;

namespace {

// New settings carry this text for a choice not made. Setting it back drops that option from the
// clause.
const QString kNone = u"未指定"_s;

template <class F> QString Write(F f)
{
    QString out;
    TkrXmlWriter w(&out);
    f(w);
    return out;
}

// A failed parse is recorded but does not stop the caller, because the fatal ASSERT macros cannot
// be used in a function that returns a value.
QDomElement InMemoryParse(QDomDocument &doc, const QString &xml)
{
    EXPECT_TRUE(bool(doc.setContent(xml)));
    return doc.documentElement();
}

// The defaults let a test pass just what its object type reads: the partition types take their
// settings from part, the others from table. A null table gives an empty list.
QStringList Clause(TIMObjectType type, const TkrInMemoryTbl *table, const TkrAttributeList *columns = nullptr,
                   const TkrModelInstance *model = nullptr, const TkrInMemoryInf &part = {})
{
    QStringList s;
    GetInMemorySQL(s, model, type, table, columns, part);
    return s;
}

} // namespace

TEST(InMemory, NewTableOptionsWriteNotSpecifiedAndGiveNoClause)
{
    TkrInMemoryTbl t;
    EXPECT_EQ(
        Write([&](TkrXmlWriter &w) { t.SaveToXML(w); }),
        u"<INMEMORY-TABLE USED-TABLE=\"0\" USED-COLUMN=\"0\" COMPRESSION=\"未指定\" PRIORITY=\"未指定\" "
        "DISTRIBUTE=\"未指定\" DUPLICATE=\"未指定\"/>"_s);
    EXPECT_TRUE(Clause(TIMObjectType::TABLE, &t).isEmpty());
    TkrInMemoryCol c;
    EXPECT_EQ(Write([&](TkrXmlWriter &w) { c.SaveToXML(w, u"C1"_s); }),
              u"<INMEMORY-COLUMN COLNAME=\"C1\" USED=\"0\" COMPRESSION=\"未指定\"/>"_s);
}

TEST(InMemory, ElementsRoundTripAndMissingTextsReadEmpty)
{
    TkrInMemoryTbl t;
    t.SetUsedTbl(true);
    t.SetUsedCol(true);
    t.SetComp(u"FOR DML"_s);
    t.SetPriority(u"LOW"_s);
    t.SetDistribute(u"BY ROWID RANGE"_s);
    t.SetDuplicate(u"DUPLICATE ALL"_s);
    const QString xml = Write([&](TkrXmlWriter &w) { t.SaveToXML(w); });
    QDomDocument doc;
    TkrInMemoryTbl back;
    back.LoadFromXML(InMemoryParse(doc, xml));
    EXPECT_EQ(Write([&](TkrXmlWriter &w) { back.SaveToXML(w); }), xml);

    // Loads into the object that was just filled, so the checks show that absent attributes reset
    // old values: the column flag goes from true to false and "DUPLICATE ALL" becomes empty.
    back.LoadFromXML(InMemoryParse(doc, u"<INMEMORY-TABLE USED-TABLE=\"1\"/>"_s));
    EXPECT_TRUE(back.UsedTbl());
    EXPECT_FALSE(back.UsedCol());
    EXPECT_TRUE(back.Comp().isEmpty());
    EXPECT_TRUE(back.Duplicate().isEmpty());
    // An empty choice gives no clause, like "not specified" (no dangling keyword).
    EXPECT_EQ(Clause(TIMObjectType::TABLE, &back), QStringList{u"INMEMORY"_s});

    TkrInMemoryCol c;
    c.LoadFromXML(
        InMemoryParse(doc, u"<INMEMORY-COLUMN COLNAME=\"X\" USED=\"1\" COMPRESSION=\"FOR QUERY HIGH\"/>"_s));
    EXPECT_TRUE(c.Used());
    EXPECT_EQ(c.Comp(), u"FOR QUERY HIGH"_s);
}

TEST(InMemory, TableAndTablespaceClauses)
{
    TkrInMemoryTbl t;
    t.SetUsedTbl(true);
    t.SetComp(u"FOR QUERY LOW"_s);
    // The whole clause is one list entry, with CR LF before each option.
    EXPECT_EQ(Clause(TIMObjectType::TABLE, &t), QStringList{u"INMEMORY\r\nMEMCOMPRESS FOR QUERY LOW"_s});
    t.SetPriority(u"HIGH"_s);
    t.SetDuplicate(u"DUPLICATE ALL"_s);
    EXPECT_EQ(Clause(TIMObjectType::TABLE, &t),
              QStringList{u"INMEMORY\r\nMEMCOMPRESS FOR QUERY LOW\r\nPRIORITY HIGH\r\nDUPLICATE ALL"_s});
    // This choice is written as it stands, while "FOR QUERY LOW" above gets MEMCOMPRESS put in
    // front.
    t.SetComp(u"NO MEMCOMPRESS"_s);
    t.SetPriority(kNone);
    t.SetDuplicate(kNone);
    t.SetDistribute(u"AUTO"_s);
    EXPECT_EQ(Clause(TIMObjectType::COLUMN, &t),
              QStringList{u"INMEMORY\r\nNO MEMCOMPRESS\r\nDISTRIBUTE AUTO"_s});

    TkrInMemoryTbl ts;
    ts.SetUsedTbl(true);
    ts.SetUsedCol(true); // a tablespace has no columns
    EXPECT_EQ(Clause(TIMObjectType::TABLESPACE, &ts), QStringList{u"DEFAULT INMEMORY"_s});
    ts.SetUsedTbl(false);
    EXPECT_TRUE(Clause(TIMObjectType::TABLESPACE, &ts).isEmpty());

    // t still has its in-memory flag set, so the empty result comes from the object type alone.
    EXPECT_TRUE(Clause(TIMObjectType::NONE, &t).isEmpty());
    EXPECT_TRUE(Clause(TIMObjectType::TABLE, nullptr).isEmpty());
}

TEST(InMemory, PartitionAndSubPartitionIndents)
{
    // A partition's clause starts at 8 spaces and a subpartition's at 16, with the options 4
    // deeper in both.
    TkrInMemoryInf p{true, {u"NO MEMCOMPRESS"_s, kNone, kNone, kNone}};
    EXPECT_EQ(Clause(TIMObjectType::PARTITION, nullptr, nullptr, nullptr, p),
              QStringList{u"        INMEMORY\r\n            NO MEMCOMPRESS"_s});
    EXPECT_EQ(Clause(TIMObjectType::SUBPARTITION, nullptr, nullptr, nullptr, p),
              QStringList{QString(16, u' ') + u"INMEMORY\r\n"_s + QString(20, u' ') + u"NO MEMCOMPRESS"_s});
    p.bUsed = false;
    EXPECT_TRUE(Clause(TIMObjectType::PARTITION, nullptr, nullptr, nullptr, p).isEmpty());
}

TEST(InMemory, ColumnEntries)
{
    TkrModelInstance root;
    root.DBOption.DBType = dtOracle;
    // With quoting off, C1 to C5 stay bare, yet c6 is still quoted, since Oracle folds unquoted
    // names to upper case.
    root.DBOption.DQuote = false;
    auto *e = new TkrEntityInstance(&root, root.MaxID());
    const struct
    {
        QString name;
        bool used;
        QString comp;
    } cols[] = {{u"C1"_s, false, kNone},
                {u"C2"_s, true, kNone},
                {u"C3"_s, true, u"FOR CAPACITY HIGH"_s},
                {u"C4"_s, true, u"NO MEMCOMPRESS"_s},
                {u"C5"_s, true, u"DEFAULT"_s},
                {u"c6"_s, false, u"FOR DML"_s}};
    for (const auto &c : cols) {
        auto *a = new TkrAttribute(e, root.MaxID());
        a->SetColumnName(c.name);
        a->InMemory().SetUsed(c.used);
        a->InMemory().SetComp(c.comp);
    }
    TkrInMemoryTbl t;
    t.SetUsedCol(true); // the table itself is not in memory
    // Entries follow the attribute order. C2 (no choice) and C5 (DEFAULT) are in use but need no
    // entry of their own; C1 and c6 are not in use and give NO INMEMORY, so c6's "FOR DML" is
    // ignored.
    const QStringList expected{u"NO INMEMORY(C1)"_s, u"INMEMORY MEMCOMPRESS FOR CAPACITY HIGH(C3)"_s,
                               u"INMEMORY NO MEMCOMPRESS(C4)"_s, u"NO INMEMORY(\"c6\")"_s};
    EXPECT_EQ(Clause(TIMObjectType::TABLE, &t, &e->Attributes(), &root), expected);

    t.SetUsedTbl(true);
    EXPECT_EQ(Clause(TIMObjectType::TABLE, &t, &e->Attributes(), &root),
              QStringList{u"INMEMORY"_s} + expected);

    // Column settings off: no column entries.
    t.SetUsedCol(false);
    EXPECT_EQ(Clause(TIMObjectType::TABLE, &t, &e->Attributes(), &root), QStringList{u"INMEMORY"_s});
}
