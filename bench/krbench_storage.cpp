/*
 * Prepares storage data for a generated model and times the storage editor frame on a loaded one.
 * GenerateStorage spreads tables and indexes over tablespaces and partitions the first entity it
 * is given. RunStorageJob takes the first entity of a file, measures the frame's Init and then
 * GetValues with SetValues, and prints the shortest time of each.
 */
#include "krbench_storage.h"

#include <QElapsedTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstdio>

#include "diagram/model.h"
#include "editorrules/storagehost.h"
#include "editors/rstorage.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/tablespace.h"

// Call this once the entities and their indexes exist, as only those present get a tablespace.
// With no tablespaces the storages are left alone and partitions get an empty TableSpace; with no
// partitions or no entities the second half is skipped.
void GenerateStorage(TkrModelInstance &m, const QList<TkrEntityInstance *> &entities, int tablespaces,
                     int partitions)
{
    QStringList names;
    for (int t = 0; t < tablespaces; ++t) {
        auto *ts = new TkrTableSpace(&m, m.MaxID());
        ts->SetName(QStringLiteral("TS_%1").arg(t));
        TkrDataFile *f = ts->DataFiles().Add();
        f->FileName = QStringLiteral("/u01/ts_%1.dbf").arg(t);
        f->Size = QStringLiteral("102400");
        names << ts->Name();
    }
    if (!names.isEmpty()) {
        for (int i = 0; i < entities.size(); ++i) {
            TkrEntityInstance *e = entities[i];
            e->Storage().SetTableSpace(names[i % names.size()]);
            // Starting at 1 puts the first index in the tablespace after its table's. With three
            // tablespaces, entity 2 has its table in TS_2 and its indexes in TS_0, TS_1, TS_2 and
            // so on; with one, everything shares TS_0.
            int k = 1;
            for (TkrIndex *x : e->Indexes())
                x->Storage().SetTableSpace(names[(i + k++) % names.size()]);
        }
    }
    if (partitions <= 0 || entities.isEmpty())
        return;
    TkrStorage &s = entities[0]->Storage();
    s.SetStorageType(stRangeList);
    s.SetPartitionKey(QStringLiteral("COL_0_0"));
    s.SetSubPartitionKey(QStringLiteral("COL_0_1"));
    for (int p = 0; p < partitions; ++p) {
        TkrPartition *part = s.Partitions().Add();
        part->PartitionName = QStringLiteral("P%1").arg(p);
        // The last range is open-ended: three partitions get 1000, 2000 and MAXVALUE, a single one
        // gets MAXVALUE at once.
        part->HighValue = p + 1 == partitions ? QStringLiteral("MAXVALUE") : QString::number((p + 1) * 1000);
        part->TableSpace = names.isEmpty() ? QString() : names[p % names.size()];
        for (int k = 0; k < 4; ++k) {
            // Sub-partitions sit in one flat list on the storage and are tied to their partition
            // only by PartitionName, so that name must be copied exactly. Three partitions give
            // twelve entries, P0_S0 to P2_S3.
            TkrSubPartition *sub = s.SubPartitions().Add();
            sub->PartitionName = part->PartitionName;
            sub->SubPartitionName = QStringLiteral("P%1_S%2").arg(p).arg(k);
            sub->HighValue = QStringLiteral("'%1'").arg(k);
        }
    }
}

namespace {

// Serves the frame both as parent widget and as storage host. Its empty answers keep the cost of a
// real editor's data out of the measurement.
class BenchHost : public QWidget, public TkrStorageHost
{
public:
    QList<TkrStorageAttrRow> StorageAttrRows() const override { return {}; }
    QString StorageSchemaText() const override { return {}; }
    QString StoragePhysicalNameText() const override { return {}; }
    void SetStorageChanged() override {}
};

} // namespace

int RunStorageJob(const QString &file)
{
    TkrModel doc;
    doc.LoadFromFile(file);
    TkrModelInstance *m = doc.Instance();
    if (m->Entities().Count() == 0) {
        std::fprintf(stderr, "krbench storage: the model has no entity\n");
        return 1;
    }
    TkrEntityInstance *e = m->Entities()[0];
    // The last index, or null when the entity has none; the index round and its output line are
    // then skipped.
    TkrIndex *x = e->Indexes().Count() > 0 ? e->Indexes()[e->Indexes().Count() - 1] : nullptr;
    // The best of three rounds, each on a new frame as an editor makes it.
    double initTable = 1e9, initIndex = 1e9, roundTrip = 1e9;
    for (int round = 0; round < 3; ++round) {
        BenchHost host;
        auto *layout = new QVBoxLayout(&host);
        // Owned by the host on the stack, which deletes it at the end of the round. The clock
        // starts only after the frame is built and laid out, so construction is not measured.
        auto *frame = new TfraStorage(&host, &host);
        layout->addWidget(frame);
        QElapsedTimer t;
        t.start();
        frame->Init(kObjTypeTable, m, e, &host);
        initTable = std::min(initTable, t.nsecsElapsed() / 1e9);
        if (x) {
            BenchHost ihost;
            auto *iframe = new TfraStorage(&ihost, &ihost);
            t.restart();
            iframe->Init(kObjTypeIndex, m, e, &ihost);
            initIndex = std::min(initIndex, t.nsecsElapsed() / 1e9);
        }
        // Both calls fall under one reading, so roundTrip is the time of the pair, not of either
        // one.
        t.restart();
        frame->GetValues(e->Storage());
        frame->SetValues(e->Storage());
        roundTrip = std::min(roundTrip, t.nsecsElapsed() / 1e9);
    }
    const long long storages = m->Entities().Count();
    std::printf("job=storage-init-table seconds=%.4f items=%lld\n", initTable, storages);
    // Without an index initIndex still holds its starting value of 1e9, which must not be printed
    // as a time.
    if (x)
        std::printf("job=storage-init-index seconds=%.4f items=%lld\n", initIndex, storages);
    std::printf("job=storage-partitions seconds=%.4f items=%lld subpartitions=%lld\n", roundTrip,
                static_cast<long long>(e->Storage().Partitions().Count()),
                static_cast<long long>(e->Storage().SubPartitions().Count()));
    return 0;
}
