// Seeded random schemas with rows on both live servers, changed at random in
// the model or in the database, synchronised in one round: afterwards the
// comparison finds nothing, every row and every surviving column's values
// are kept, and no statement was refused.
//
// KR_SYNC_ROUNDS (rounds per server and direction, default 5), KR_SYNC_SECONDS
// (time per server and direction, default 14), KR_SYNC_SEED (the first seed, default 1;
// "time" for one from the clock), KR_SYNC_SWITCHES (see syncrandom.h). A
// failing seed prints itself, shrinks and prints the small case.

#include <gtest/gtest.h>

#include <QDateTime>

#include "compare/syncrandom.h"

using namespace Qt::StringLiterals;
using namespace syncrand;

namespace {

int EnvInt(const char *name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok ? v : fallback;
}

quint64 FirstSeed()
{
    const QString env = qEnvironmentVariable("KR_SYNC_SEED");
    if (env == u"time"_s)
        return quint64(QDateTime::currentMSecsSinceEpoch());
    bool ok = false;
    const quint64 v = env.toULongLong(&ok);
    return ok ? v : 1;
}

void RunRounds(const cmptest::LiveServer &server, Direction dir)
{
    const bool pg = server.type == dtPostgreSQL;
    const Switches on(pg);
    const int rounds = EnvInt("KR_SYNC_ROUNDS", 5);
    const qint64 budget = qint64(EnvInt("KR_SYNC_SECONDS", 14)) * 1000;
    const quint64 first = FirstSeed();
    Round round(server);
    QElapsedTimer clock;
    clock.start();
    int run = 0;
    // Seeds are drawn until enough of this direction came up.
    for (quint64 seed = first; run < rounds && clock.elapsed() < budget && seed < first + 100000; ++seed) {
        const Case c = MakeCase(seed, pg, on);
        if (c.dir != dir || c.changes.isEmpty())
            continue;
        ++run;
        const Finding f = round.Run(c);
        if (!f)
            continue;
        ADD_FAILURE() << "seed " << seed << " (replay: KR_SYNC_SEED=" << seed << " KR_SYNC_ROUNDS=1) "
                      << f.step.toStdString() << "\n"
                      << CaseText(c, pg).toStdString() << "\n"
                      << f.detail.toStdString();
        const auto [small, g] = Shrink(round, c, f, qint64(EnvInt("KR_SYNC_SHRINK_SECONDS", 60)) * 1000);
        ADD_FAILURE() << "shrunk: " << g.step.toStdString() << "\n"
                      << CaseText(small, pg).toStdString() << "\n"
                      << g.detail.toStdString();
        return;
    }
    std::cout << (pg ? "PostgreSQL" : "MariaDB") << ", "
              << (dir == Direction::Database ? "database" : "model") << " direction: " << run
              << " rounds from seed " << first << ", switches off: " << on.Off().join(u", "_s).toStdString()
              << std::endl;
    EXPECT_GT(run, 0);
}

} // namespace

TEST(SyncRandomLive, PostgreSQLDatabaseDirection)
{
    RunRounds(cmptest::kLivePg, Direction::Database);
}

TEST(SyncRandomLive, PostgreSQLModelDirection)
{
    RunRounds(cmptest::kLivePg, Direction::Model);
}

TEST(SyncRandomLive, MariaDBDatabaseDirection)
{
    RunRounds(cmptest::kLiveMy, Direction::Database);
}

TEST(SyncRandomLive, MariaDBModelDirection)
{
    RunRounds(cmptest::kLiveMy, Direction::Model);
}
