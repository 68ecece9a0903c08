#include "krbench_dbsize.h"

#include <QElapsedTimer>
#include <cstdio>

#include "dbsize/dbsizerules.h"
#include "model/entity.h"
#include "model/modelfile.h"
#include "model/modelinstance.h"

// The list of every entity with counts and a growth as a user types them,
// estimated as the window's 見積 does; then the workbook of the result.
int RunDBSizeJob(const QStringList &args)
{
    if (args.isEmpty() || args.size() > 2) {
        std::fprintf(stderr, "usage: krbench dbsize FILE.zev [OUT.xlsx]\n");
        return 2;
    }
    const TkrModelDocumentData doc = LoadModelDocument(args[0]);
    TkrModelInstance &m = *doc.Model;
    qint64 i = 0;
    for (TkrEntityInstance *e : m.Entities()) {
        e->SetEstInit(1000 + 37 * i);
        e->SetEstInc(10 + i % 7);
        ++i;
    }
    const TkrDatabaseType type = m.DBOption.DBType;
    TkrDBSizeInputs in;
    in.Mode = 1;
    QElapsedTimer t;
    t.start();
    TkrDBSizeSheet sheet;
    FillDBSizeSheet(m, type, {}, in.Mode, sheet);
    EstimateDBSize(m, type, in, sheet);
    std::printf("job=dbsize seconds=%.3f items=%lld\n", t.nsecsElapsed() / 1e9,
                static_cast<long long>(m.Entities().Count()));
    if (args.size() == 2) {
        t.restart();
        WriteDBSizeWorkbook(sheet, QStringLiteral("見積"), type, m.DBOption.DBMulti, args[1]);
        std::printf("job=dbsize-excel seconds=%.3f items=%lld\n", t.nsecsElapsed() / 1e9,
                    static_cast<long long>(sheet.Tables.size() + sheet.Indexes.size() - 4));
    }
    return 0;
}
