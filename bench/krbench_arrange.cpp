#include "krbench_arrange.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "diagram/arrange.h"
#include "diagram/entitybox.h"
#include "diagram/pagedrop.h"
#include "diagram/model.h"
#include "diagram/modelview.h"
#include "diagram/showtype.h"
#include "model/modelinstance.h"
#include "model/relationship.h"

int RunArrangeJob(const QString &file, const QString &out)
{
    // The best of three runs, each on the model as stored, so that one
    // descheduled run on a busy machine does not decide the figure.
    double best = 1e9;
    long long items = 0;
    for (int round = 0; round < 3; ++round) {
        TkrModel doc;
        doc.LoadFromFile(file);
        TkrModelView *main = doc.MainModel();
        main->SetAjustGrid(false);
        QElapsedTimer t;
        t.start();
        ArrangeAllBoxes(main);
        best = std::min(best, t.nsecsElapsed() / 1e9);
        items = main->Entities().Count() + main->Views().Count();
        if (!out.isEmpty() && round == 2) {
            // Every other page arranged too, for comparing saved routes and places.
            for (qsizetype p = 1; p < doc.ModelViewCount(); ++p) {
                doc.ModelView(p)->SetAjustGrid(false);
                ArrangeAllBoxes(doc.ModelView(p));
            }
            doc.SaveToFile(out);
        }
    }
    std::printf("job=arrange seconds=%.3f items=%lld\n", best, items);
    return 0;
}

namespace {
// Writes over a buffer larger than the processor's caches, so every round
// starts as a real call does, with the model out of cache. Without it a
// small model stays cached between rounds and a larger one cannot, and the
// comparison of sizes measures the cache instead of the pass.
void EvictCaches()
{
    static std::vector<char> buffer(size_t(256) << 20);
    for (size_t i = 0; i < buffer.size(); i += 64)
        buffer[i] = char(buffer[i] + 1);
}
} // namespace

int RunShowTypeJob(const QString &file)
{
    TkrModel doc;
    doc.LoadFromFile(file);
    TkrModelInstance *model = doc.Instance();
    // A run takes milliseconds: the best of twenty keeps scheduling noise out
    // of the figure, each round starting with the model out of cache.
    double best = 1e9;
    for (int round = 0; round < 20; ++round) {
        for (TkrRelationInstance *r : model->Relations())
            r->SetPhysicalName(QString());
        EvictCaches();
        QElapsedTimer t;
        t.start();
        ChangeRelationShowType(model);
        best = std::min(best, t.nsecsElapsed() / 1e9);
    }
    std::printf("job=showtype seconds=%.4f items=%lld\n", best,
                static_cast<long long>(model->Relations().Count()));
    return 0;
}

int RunLinksJob(const QString &file)
{
    double best = 1e9;
    long long items = 0;
    for (int round = 0; round < 3; ++round) {
        TkrModel doc;
        doc.LoadFromFile(file);
        auto *page = new TkrModelView(&doc);
        const TkrEntityInstanceList &entities = doc.Instance()->Entities();
        for (qsizetype i = 0; i < entities.Count(); ++i)
            new TkrEntity(page, entities.GetItem(i));
        QElapsedTimer t;
        t.start();
        RefreshRelationAllModels(doc);
        best = std::min(best, t.nsecsElapsed() / 1e9);
        items = page->LItems().size();
    }
    std::printf("job=links seconds=%.3f items=%lld\n", best, items);
    return 0;
}
