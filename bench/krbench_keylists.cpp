/*
 * Times the building of the key list, its filtering and the building of the relationship list on a
 * model the caller has loaded. Each time printed is the smallest of the rounds, while the row
 * counts come from the last one.
 */
#include "krbench_keylists.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

#include "editorrules/keyrows.h"
#include "model/modelinstance.h"

void RunKeyListsJob(TkrModelInstance &m)
{
    // The best of three rounds, each on new rows as a list window makes them.
    double keys = 1e9, relations = 1e9, filter = 1e9;
    long long keyRows = 0, relationRows = 0, filterRows = 0;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer t;
        t.start();
        // Construction is inside the timed part, as well as the refill.
        TkrIndexRows kr(&m);
        kr.Refill();
        keys = std::min(keys, t.nsecsElapsed() / 1e9);
        keyRows = kr.Count();

        t.restart();
        // The filter works on the rows object just filled; keyRows was taken before it, so the
        // filter's line can show the full count as items and the matches as rows.
        kr.SetFindText(QStringLiteral("IX_TABLE_1"));
        kr.Refill();
        filter = std::min(filter, t.nsecsElapsed() / 1e9);
        filterRows = kr.Count();

        t.restart();
        TkrRelationRows rr(&m);
        rr.Refill();
        relations = std::min(relations, t.nsecsElapsed() / 1e9);
        relationRows = rr.Count();
    }
    std::printf("job=lists-key seconds=%.4f items=%lld\n", keys, keyRows);
    std::printf("job=lists-key-filter seconds=%.4f items=%lld rows=%lld\n", filter, keyRows, filterRows);
    std::printf("job=lists-relation seconds=%.4f items=%lld\n", relations, relationRows);
}
