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
    getrusage(RUSAGE_SELF, &before);
    QElapsedTimer t;
    t.start();
    tree.SetTreeAll();
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    std::printf("job=tree seconds=%.3f items=%lld page-faults=%ld\n", t.nsecsElapsed() / 1e9,
                static_cast<long long>(tree.NodeCount()), after.ru_minflt - before.ru_minflt);
    if (!text.isEmpty()) {
        tree.SetFilterText(text);
        t.restart();
        tree.SetTreeAll();
        std::printf("job=tree-filter seconds=%.3f items=%lld\n", t.nsecsElapsed() / 1e9,
                    static_cast<long long>(tree.NodeCount()));
    }
    return 0;
}
