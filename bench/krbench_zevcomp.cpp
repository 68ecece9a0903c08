/*
 * Times the comparison of two model files, and for the merge job also the merge and save that
 * follow. Both jobs go through LoadAndCompare, which fills a Timed with the seconds of its two
 * steps, and then print the total and its parts through Report. A QuietBoxes stands guard for the
 * whole job, so a message box cannot stop the run. Wrong arguments end with 2, and an EkrError or
 * an incomplete merge with 1.
 */
#include "krbench_zevcomp.h"

#include <QElapsedTimer>

#include <cstdio>

#include "compare/zevcompare.h"
#include "diagram/model.h"
#include "model/modelinstance.h"
#include "platform/abort.h"
#include "platform/msgbox.h"

namespace {

// A negative rows leaves that field out of the line; 0 is a real result and is printed as rows=0.
void Report(const char *job, double seconds, qint64 items, int rows = -1)
{
    if (rows >= 0)
        std::printf("job=%s seconds=%.3f items=%lld rows=%d\n", job, seconds, static_cast<long long>(items), rows);
    else
        std::printf("job=%s seconds=%.3f items=%lld\n", job, seconds, static_cast<long long>(items));
}

// Counts the nodes below n but not n itself: a root with two folders of three rows each gives 2 +
// 6 = 8.
int Rows(const TkrDiffNode *n)
{
    int count = 0;
    for (const auto &c : n->Children)
        count += 1 + Rows(c.get());
    return count;
}

// Messages go to stderr: nobody answers them here.
struct QuietBoxes
{
    // Setting the handler returns the one it replaces, which the destructor puts back, also when
    // the job leaves by an exception.
    TkrMsgBoxHandler previous = krSetMsgBoxHandler([](const TkrMsgRequest &r) {
        std::fprintf(stderr, "%s\n", qPrintable(r.text));
        return IDOK;
    });
    ~QuietBoxes() { krSetMsgBoxHandler(previous); }
};

struct Timed
{
    double load = 0, tree = 0;
    qint64 items = 0;
};

bool LoadAndCompare(TkrZevCompare &z, const QString &a, const QString &b, Timed &t)
{
    QElapsedTimer timer;
    timer.start();
    z.Load(a, b);
    t.load = timer.nsecsElapsed() / 1e9;
    timer.restart();
    z.BuildTree();
    t.tree = timer.nsecsElapsed() / 1e9;
    t.items = z.Model1()->Instance()->Entities().Count() + z.Model2()->Instance()->Entities().Count();
    return true;
}

} // namespace

int RunZevCompJob(const QStringList &args)
{
    if (args.size() != 2) {
        std::fprintf(stderr, "krbench zevcomp: A.zev B.zev\n");
        return 2;
    }
    QuietBoxes quiet;
    try {
        TkrZevCompare z(zmTwoFiles);
        Timed t;
        LoadAndCompare(z, args[0], args[1], t);
        const int rows = Rows(z.Tree().Root());
        Report("zevcomp", t.load + t.tree, t.items, rows);
        Report("zevcomp-load", t.load, t.items);
        Report("zevcomp-tree", t.tree, t.items, rows);
    } catch (const EkrError &e) {
        std::fprintf(stderr, "krbench zevcomp: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}

int RunZevMergeJob(const QStringList &args)
{
    if (args.size() != 3) {
        std::fprintf(stderr, "krbench zevmerge: A.zev B.zev OUT.zev\n");
        return 2;
    }
    QuietBoxes quiet;
    try {
        TkrZevCompare z(zmTwoFiles);
        Timed t;
        LoadAndCompare(z, args[0], args[1], t);
        QElapsedTimer timer;
        timer.start();
        // The priority is set on the nodes right below the root, before the merge reads it; this
        // step counts into the merge time.
        for (const auto &folder : z.Tree().Root()->Children)
            z.SetPriority(folder.get(), zpFile2);
        const TkrZevMergeResult r = z.MergeAndSave(args[2]);
        const double merge = timer.nsecsElapsed() / 1e9;
        for (const QString &line : r.Log)
            std::fprintf(stderr, "%s\n", qPrintable(line));
        Report("zevmerge", t.load + t.tree + merge, t.items, Rows(z.Tree().Root()));
        Report("zevmerge-merge-save", merge, t.items);
        // Rows passed over turn the exit code to 1, although the merge ran to its end and its
        // times are already printed.
        if (r.PassedOver() > 0) {
            std::fprintf(stderr, "krbench zevmerge: %s\n", qPrintable(r.Message()));
            return 1;
        }
    } catch (const EkrError &e) {
        std::fprintf(stderr, "krbench zevmerge: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
