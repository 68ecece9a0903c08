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
