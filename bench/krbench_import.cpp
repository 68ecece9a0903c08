/*
 * Times the reading of one DDL script into a new model and splits the total into read and
 * completion time on stderr. The document object is made first, because the optional save at the
 * end needs it and not just the model.
 */
#include "krbench_import.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>
#include <sys/resource.h>

#include "krbench_ddl.h"
#include "model/modelfile.h"
#include "model/modelinstance.h"
#include "reverse/scriptimport.h"

int RunImportJob(const QStringList &args)
{
    TkrDatabaseType type;
    if ((args.size() != 2 && args.size() != 3) || !TypeFromName(args[1], type)) {
        std::fprintf(stderr, "krbench import: FILE TYPE [OUT.zev]\n");
        return 2;
    }
    TkrModelDocumentData doc;
    // The document owns the model; m is only a reference into it.
    doc.Model = std::make_unique<TkrModelInstance>();
    TkrModelInstance &m = *doc.Model;
    m.DBOption.DBType = type;
    m.DBOption.InferPK = true;
    m.DBOption.InferFKIndex = true;
    m.DBOption.InferFKName = true;
    TkrScriptImportOptions o;
    o.DBType = type;
    o.Files = {args[0]};
    QElapsedTimer t;
    t.start();
    const TkrScriptImportResult r = RunScriptImport(m, o);
    const double seconds = t.nsecsElapsed() / 1e9;
    const double mb = QFileInfo(args[0]).size() / 1e6;
    const double read = r.ReadNanoseconds / 1e9;
    // First touches of fresh memory, which cost most of the read on a
    // virtual machine when they are small pages.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // The rate is megabytes of 1,000,000 bytes over the read time alone: 50 MB read in 0.5 s gives
    // 100 MB/s. A read time of 0 prints 0.0 and avoids the division.
    std::fprintf(stderr, "size=%.1fMB read=%.3fs (%.1fMB/s) completion=%.3fs errors=%d page-faults=%ld\n", mb, read,
                 read > 0 ? mb / read : 0.0, r.CompleteNanoseconds / 1e9, r.ErrorCount, usage.ru_minflt);
    if (r.LoadFailed)
        return 1;
    std::printf("job=import seconds=%.3f items=%lld\n", seconds,
                static_cast<long long>(m.Entities().Count()));
    // Saved after the timing, so the write is not in the seconds; a script with errors is saved
    // too.
    if (args.size() == 3)
        SaveModelDocument(doc, args[2]);
    return r.ErrorCount > 0 ? 1 : 0;
}
