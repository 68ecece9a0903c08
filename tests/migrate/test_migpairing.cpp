// The migration pairs the model's tables and columns with the source's by
// the names' identity: two that differ only in letter case never share a
// source, and another server's folding still finds the one of that name.

#include <gtest/gtest.h>

#include "migrate/migrun.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/modelinstance.h"

using namespace Qt::StringLiterals;

namespace {

TkrEntityInstance *NewTable(TkrModelInstance &m, const QString &name, const QStringList &columns)
{
    auto *e = new TkrEntityInstance(&m, m.MaxID());
    e->SetName(name);
    e->SetPhysicalName(name);
    for (const QString &c : columns) {
        auto *a = new TkrAttribute(e, m.MaxID());
        a->SetName(c);
        a->SetColumnName(c);
        a->SetDataType(u"INTEGER"_s);
    }
    return e;
}

} // namespace

TEST(MigPairing, ColumnsDifferingInCaseTakeTheirOwnValues)
{
    struct Case
    {
        const char *what;
        TkrDatabaseType target, source;
        QStringList quoted, columns, sourceNames;
        QList<qsizetype> pairs;
    } cases[] = {
        {"PostgreSQL to PostgreSQL", dtPostgreSQL, dtPostgreSQL, {u"ID"_s}, {u"ID"_s, u"X 1"_s, u"id"_s},
         {u"ID"_s, u"X 1"_s, u"Y"_s, u"id"_s}, {0, 1, 3}},
        {"a model in capitals over a folding source", dtPostgreSQL, dtPostgreSQL, {}, {u"CUSTOMER_ID"_s},
         {u"customer_id"_s}, {0}},
        {"MariaDB target from PostgreSQL", dtMySQL, dtPostgreSQL, {}, {u"CUSTOMER_ID"_s, u"Name"_s},
         {u"name"_s, u"customer_id"_s}, {1, 0}},
        {"one target column, two source columns in other cases", dtMySQL, dtPostgreSQL, {}, {u"Id"_s},
         {u"ID"_s, u"id"_s}, {-1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TkrModelInstance m;
        m.DBOption.DBType = c.target;
        for (const QString &q : c.quoted)
            m.KeepQuotedName(q);
        const TkrEntityInstance *e = NewTable(m, u"t16"_s, c.columns);
        EXPECT_EQ(MigPairColumns(*e, c.sourceNames, c.source), c.pairs);
    }
}

TEST(MigPairing, TablesDifferingInCaseKeepTheirOwnRows)
{
    TkrModelInstance m;
    m.DBOption.DBType = dtPostgreSQL;
    m.KeepQuotedName(u"T"_s);
    // Listed as the window sorts them, without regard to case.
    const QStringList sources = {u"orders"_s, u"t"_s, u"T"_s};
    EXPECT_EQ(MigPairTables(m, {u"t"_s, u"T"_s, u"ORDERS"_s, u"gone"_s}, sources, dtPostgreSQL),
              (QStringList{u"t"_s, u"T"_s, u"orders"_s, QString()}));
    // Into MariaDB, whose model keeps the source's spelling or its own.
    TkrModelInstance my;
    my.DBOption.DBType = dtMySQL;
    EXPECT_EQ(MigPairTables(my, {u"T"_s, u"t"_s, u"Orders"_s}, sources, dtPostgreSQL),
              (QStringList{u"T"_s, u"t"_s, u"orders"_s}));
}
