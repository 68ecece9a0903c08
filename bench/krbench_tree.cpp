/*
 * Times one build of the object tree for a model loaded from a file, and a second build when a
 * filter text is given. Loading stays outside the clock, and each build prints one result line to
 * stdout.
 */
#include "krbench_tree.h"

#include <QElapsedTimer>
#include <sys/resource.h>

#include <cstdio>

#include "appcore/objecttree.h"
#include "common/kroption.h"
#include "diagram/model.h"

int RunTreeJob(const QString &file, const QString &text)
{
    TkrModel doc;
    doc.LoadFromFile(file);
    gOption.ShowAttr = true;
    TkrObjectTree tree;
    tree.SetDocument(&doc);
    tree.Branches().AllModel = true;
    rusage before{};
    // The usage counters run from the start of the process, so the build's share is the difference
    // of two readings taken right around it.
    getrusage(RUSAGE_SELF, &before);
    QElapsedTimer t;
    t.start();
    tree.SetTreeAll();
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    // CPU time beside the wall time: a gap between them is time the build waited (faults, the host).
    auto cpu = [](const rusage &r) {
        return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
               double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
    };
    std::printf("job=tree seconds=%.3f items=%lld page-faults=%ld cpu=%.3f\n", t.nsecsElapsed() / 1e9,
                static_cast<long long>(tree.NodeCount()), after.ru_minflt - before.ru_minflt,
                cpu(after) - cpu(before));
    if (!text.isEmpty()) {
        tree.SetFilterText(text);
        // Started after the filter text is set, so the second figure covers the rebuild alone.
        t.restart();
        tree.SetTreeAll();
        std::printf("job=tree-filter seconds=%.3f items=%lld\n", t.nsecsElapsed() / 1e9,
                    static_cast<long long>(tree.NodeCount()));
    }
    return 0;
}
