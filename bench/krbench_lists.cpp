/*
 * Loads a model file and times the work behind its object lists, without a window. Each round
 * builds the entity rows, then takes one attribute rows object through sorting, two kinds of
 * filter and the check for domain creation, so the order of the steps within a round matters. The
 * key and relationship lists follow on the same model.
 */
#include "krbench_lists.h"
#include "krbench_keylists.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "diagram/model.h"
#include "editorrules/attrrows.h"
#include "editorrules/entityrows.h"
#include "model/modelinstance.h"

int RunListsJob(const QString &file)
{
    TkrModel doc;
    doc.LoadFromFile(file);
    TkrModelInstance *m = doc.Instance();
    // The best of three rounds, each on new rows as a list window makes them.
    double entities = 1e9, attrs = 1e9, substring = 1e9, similar = 1e9, enable = 1e9;
    long long entityRows = 0, attrRows = 0, substringRows = 0, similarRows = 0;
    bool enabled = false;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer t;
        t.start();
        TkrEntityRows er(m);
        er.Refill();
        entities = std::min(entities, t.nsecsElapsed() / 1e9);
        entityRows = er.Count();

        // This time covers construction, refill and the sort by data type together.
        t.restart();
        TkrAttrRows ar(m);
        ar.Refill();
        ar.ColumnClick(ar.ColDataType());
        attrs = std::min(attrs, t.nsecsElapsed() / 1e9);
        attrRows = ar.Count();

        t.restart();
        ar.SetFindText(QStringLiteral("COL_1"));
        ar.Refill();
        substring = std::min(substring, t.nsecsElapsed() / 1e9);
        substringRows = ar.Count();

        t.restart();
        // The similar mode is set before the text and the refill, and all three are in the time.
        ar.SetSimilar(true);
        ar.SetFindText(QStringLiteral("COL"));
        ar.Refill();
        similar = std::min(similar, t.nsecsElapsed() / 1e9);
        similarRows = ar.Count();

        // Both filter settings are undone outside the timing, so that the selection below covers
        // the full list again.
        ar.SetSimilar(false);
        ar.SetFindText({});
        ar.Refill();
        QList<int> all(ar.Count());
        // Selects each row by its index: a list of 3 rows gives 0, 1, 2.
        std::iota(all.begin(), all.end(), 0);
        // Restarted after the index list is built, so only the CanCreateDomain call is measured.
        t.restart();
        enabled = ar.CanCreateDomain(all);
        enable = std::min(enable, t.nsecsElapsed() / 1e9);
    }
    std::printf("job=lists-entity seconds=%.4f items=%lld\n", entities, entityRows);
    std::printf("job=lists-attr-sorted seconds=%.4f items=%lld\n", attrs, attrRows);
    std::printf("job=lists-attr-filter seconds=%.4f items=%lld rows=%lld\n", substring, attrRows, substringRows);
    std::printf("job=lists-attr-soundex seconds=%.4f items=%lld rows=%lld\n", similar, attrRows, similarRows);
    std::printf("job=lists-attr-create-domain-enable seconds=%.4f items=%lld enabled=%d\n", enable, attrRows,
                int(enabled));
    RunKeyListsJob(*m);
    return 0;
}
