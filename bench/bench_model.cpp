// Building and freeing a generated model: N entities of 20 columns each and
// 1.2 N relationships, half of them identifying (parents always earlier
// entities, so there is no cycle), created in random order. And a paste-like
// loop of renumbering and lookups by ID.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QList>

#include <cstdlib>
#include <ctime>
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

double ThreadSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// N entities of 5 columns, as a base for the paste loop.
void AddEntities(TkrModelInstance *root, int n)
{
    for (int i = 0; i < n; ++i) {
        auto *e = new TkrEntityInstance(root, root->MaxID());
        for (int c = 0; c < 5; ++c)
            new TkrAttribute(e, root->MaxID());
    }
}

// A paste of N entities into a model of N, the way a paste or an import
// goes: each object arrives with a placeholder ID, is looked up by it, gets
// its real ID and is looked up again; a second open model is looked up too.
// Every step must stay O(1), so the time per entity does not grow with N.
double PasteLoop(int n)
{
    auto *root = new TkrModelInstance;
    auto *other = new TkrModelInstance;
    AddEntities(root, n);
    AddEntities(other, n);
    std::mt19937 rng(4711);
    // CPU time of this thread: the machine may be shared with other jobs.
    const double start = ThreadSeconds();
    for (int i = 0; i < n; ++i) {
        const qint64 placeholder = -qint64(i + 1) * 10;
        auto *e = new TkrEntityInstance(root, placeholder);
        for (int c = 1; c <= 5; ++c)
            new TkrAttribute(e, placeholder - c);
        if (root->FindID<TkrEntityInstance>(placeholder) != e || e->FindID(placeholder - 3) == nullptr)
            std::abort();
        e->ResetID(true);
        if (root->FindID<TkrEntityInstance>(e->ID()) != e)
            std::abort();
        benchmark::DoNotOptimize(other->FindID(1 + qint64(rng() % unsigned(n))));
    }
    const double seconds = ThreadSeconds() - start;
    delete root;
    delete other;
    return seconds;
}

void BM_PasteRenumber(benchmark::State &state)
{
    double sum = 0;
    for (auto _ : state)
        sum += PasteLoop(int(state.range(0)));
    state.counters["us_per_entity"] = sum / double(state.iterations()) / double(state.range(0)) * 1e6;
}

} // namespace

BENCHMARK(BM_ModelBuildAndFree)->Arg(500)->Arg(1000)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteRenumber)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
