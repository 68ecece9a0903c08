// The change matrix on the live PostgreSQL server: every change that settles
// goes into one database and settles in one round, by psql and by the runner
// alike; when that fails, each case alone says which. A change the script
// passes over runs alone. KR_SYNC_MATRIX_CASE (a part of a case's caption)
// runs only the cases it names, each alone.

#include <gtest/gtest.h>

#include "compare/syncmatrixpg.h"

using namespace Qt::StringLiterals;

TEST(SyncMatrixLive, PostgreSQLEveryChangeSettlesInOneRound)
{
    const QString only = qEnvironmentVariable("KR_SYNC_MATRIX_CASE");
    QList<int> together;
    for (int at = 0; at < syncmatrix::Cases().size(); ++at) {
        const syncmatrix::Case &c = syncmatrix::Cases().at(at);
        if (!only.isEmpty() ? QString::fromUtf8(c.what).contains(only) : !c.passedOver.isEmpty()) {
            SCOPED_TRACE(c.what);
            const syncmatrix::Finding f = syncmatrix::Run({at});
            EXPECT_FALSE(f) << f.step.toStdString() << '\n' << f.detail.toStdString();
        } else if (only.isEmpty()) {
            together << at;
        }
    }
    if (together.isEmpty() || !syncmatrix::Run(together))
        return;
    for (int at : std::as_const(together)) {
        SCOPED_TRACE(syncmatrix::Cases().at(at).what);
        const syncmatrix::Finding f = syncmatrix::Run({at});
        EXPECT_FALSE(f) << f.step.toStdString() << '\n' << f.detail.toStdString();
    }
}

// What a key holds that the model cannot: the comparison names it as not
// compared, on both sides, and never calls the two the same without a word.
TEST(SyncMatrixLive, PostgreSQLKeyClausesTheModelCannotHoldAreNamed)
{
    struct Row
    {
        const char *what;
        QStringList sql;
        QString said;
    };
    const QList<Row> rows = {
        {"a unique key NULLS NOT DISTINCT",
         {u"CREATE TABLE t (id integer PRIMARY KEY, c text, CONSTRAINT uq_c UNIQUE NULLS NOT DISTINCT (c))"_s},
         u"NULLS NOT DISTINCT"_s},
        {"a foreign key MATCH FULL",
         {u"CREATE TABLE p (a integer, b integer, CONSTRAINT uq_p UNIQUE (a, b))"_s,
          u"CREATE TABLE c (id integer PRIMARY KEY, a integer, b integer, "
          u"CONSTRAINT fk_c FOREIGN KEY (a, b) REFERENCES p (a, b) MATCH FULL)"_s},
         u"MATCH FULL"_s},
        {"a foreign key ON UPDATE SET DEFAULT",
         {u"CREATE TABLE p (id integer PRIMARY KEY)"_s,
          u"CREATE TABLE c (id integer PRIMARY KEY, pid integer DEFAULT 0, "
          u"CONSTRAINT fk_c FOREIGN KEY (pid) REFERENCES p (id) ON UPDATE SET DEFAULT)"_s},
         u"ON UPDATE SET DEFAULT"_s},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        cmptest::LiveCompare live;
        ASSERT_TRUE(live.Load(cmptest::kLivePg, {}));
        ASSERT_EQ(live.Exec(r.sql), QStringList());
        live.ReadModel();
        EXPECT_EQ(live.Compare(true, ddDatabase), QStringList());
        EXPECT_GE(live.passedOver, 1) << live.log.join(u'\n').toStdString();
        EXPECT_TRUE(live.log.join(u'\n').contains(r.said)) << live.log.join(u'\n').toStdString();
    }
}
