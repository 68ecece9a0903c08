// Building and freeing a generated model: N entities of 20 columns each and
// 1.2 N relationships, half of them identifying (parents always earlier
// entities, so there is no cycle), created in random order.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QList>

#include <random>

#include "model/attribute.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/relationship.h"

namespace {

struct Phases
{
    double entities = 0, relations = 0, teardown = 0;
};

Phases BuildAndFree(int n)
{
    Phases t;
    QElapsedTimer clock;
    clock.start();
    auto *root = new TkrModelInstance;
    std::mt19937 rng(4711);
    QList<TkrEntityInstance *> entities;
    entities.reserve(n);
    for (int i = 0; i < n; ++i) {
        auto *e = new TkrEntityInstance(root, root->MaxID());
        const QString name = QStringLiteral("T%1").arg(i);
        e->SetName(name);
        e->SetPhysicalName(name);
        for (int c = 0; c < 20; ++c) {
            auto *a = new TkrAttribute(e, root->MaxID());
            const QString col = QStringLiteral("C%1_%2").arg(i).arg(c);
            a->SetName(col);
            a->SetColumnName(col);
            a->SetDataType(QStringLiteral("NUMBER"));
            a->SetDataLength(10);
            if (c == 0)
                a->SetIsPrimaryKey(true);
        }
        entities.append(e);
    }
    t.entities = clock.nsecsElapsed() / 1e9;

    clock.restart();
    const int relations = n * 6 / 5;
    for (int r = 0; r < relations; ++r) {
        const int child = 1 + int(rng() % unsigned(n - 1));
        const int parent = int(rng() % unsigned(child));
        auto *rel = new TkrRelationInstance(root, root->MaxID(), entities[parent], entities[child]);
        rel->SetRelationType(r % 2 == 0 ? rtIdentifying : rtNonIdentifying);
    }
    t.relations = clock.nsecsElapsed() / 1e9;

    clock.restart();
    delete root;
    t.teardown = clock.nsecsElapsed() / 1e9;
    return t;
}

void BM_ModelBuildAndFree(benchmark::State &state)
{
    Phases sum;
    for (auto _ : state) {
        const Phases p = BuildAndFree(int(state.range(0)));
        sum.entities += p.entities;
        sum.relations += p.relations;
        sum.teardown += p.teardown;
    }
    const double iterations = double(state.iterations());
    state.counters["entities_s"] = sum.entities / iterations;
    state.counters["relations_s"] = sum.relations / iterations;
    state.counters["teardown_s"] = sum.teardown / iterations;
}

} // namespace

BENCHMARK(BM_ModelBuildAndFree)->Arg(500)->Arg(1000)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
