/*
 * Times one report export. The default definitions are installed into a temporary folder, the
 * named one is read back, the model is loaded, and the objects to report go with both into
 * TkrReportOutput::Exec. The definition has to be read before the objects are collected, because
 * the Header and Body of its last report decide which objects those are. The clock covers the Exec
 * call alone. Wrong arguments or an unknown report name return 2, a failed install or export
 * returns 1.
 */
#include "krbench_repout.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

#include "common/krenv.h"
#include "model/definition.h"
#include "model/domain.h"
#include "model/entity.h"
#include "model/modelfile.h"
#include "model/source.h"
#include "model/view.h"
#include "report/reportdefaults.h"
#include "report/reportexec.h"
#include "report/reportfile.h"

namespace {

// Every object a document of that kind describes.
QList<const TkrModelObject *> ObjectsOf(const TkrModelInstance &m, TkrRepData header, TkrRepData body)
{
    QList<const TkrModelObject *> out;
    // A header of rtModel leaves the choice to the body: rtModel with body rtIndex collects the
    // indexes of every entity, while header rtEntity collects the entities whatever the body is.
    const TkrRepData kind = header == rtModel ? body : header;
    // An object list mixes kinds in one result, but attributes, domains and code defines are not
    // among them. The pointers are borrowed from the model, which must outlive the list.
    const bool list = header == rtObjectList;
    for (TkrEntityInstance *e : m.Entities()) {
        if (kind == rtEntity || list)
            out << e;
        if (kind == rtIndex || list)
            for (TkrIndex *x : e->Indexes())
                out << x;
        if (kind == rtAttr)
            for (TkrAttribute *a : e->Attributes())
                out << a;
        if (list)
            for (TkrTrigger *t : e->Triggers())
                out << t;
    }
    if (kind == rtView || list)
        for (TkrViewInstance *v : m.Views())
            out << v;
    if (kind == rtDomain)
        for (TkrDomain *d : m.Domains())
            out << d;
    if (kind == rtCodeDefine)
        for (TkrCodeDefine *c : m.CodeDefines())
            out << c;
    if (list) {
        for (TkrModelObject *r : m.Relations().RawItems())
            out << r;
        for (TkrSource *s : m.Sources())
            out << s;
    }
    return out;
}

} // namespace

int RunReportOutputJob(const QStringList &args)
{
    if (args.size() != 4 && !(args.size() == 6 && args[4] == QStringLiteral("--type"))) {
        std::fprintf(stderr, "usage: krbench report FILE.zev REPORTNAME OUTDIR [--type 0|1]\n");
        return 2;
    }
    InitCommonServices();
    // Deletes its folder when the job returns, so it has to stay in scope until Exec has finished
    // with ReportFolder.
    QTemporaryDir reports;
    const QString folder = reports.path() + QStringLiteral("/Report/");
    if (!InstallDefaultReports(folder).Failed.isEmpty())
        return 1;
    const TkrReportFile file =
        ReadReportFile(ReportFilePath(folder, args[2], TkrReportFileKind::Definition));
    if (!file.Ok() || file.Reports.isEmpty()) {
        std::fprintf(stderr, "krbench report: no shipped definition %s\n", qPrintable(args[2]));
        return 2;
    }
    const TkrModelDocumentData doc = LoadModelDocument(args[1]);
    TkrReportExecRequest req;
    req.ReportName = args[2];
    req.ReportFolder = folder;
    req.SavePath = args[3];
    req.Model = doc.Model.get();
    req.ModelFileName = args[1];
    req.Objects = ObjectsOf(*doc.Model, file.Reports.last().Header, file.Reports.last().Body);
    // -1 means that no --type was given. Text that is not a number becomes 0, since toInt returns
    // 0 on failure.
    req.OutputType = args.size() == 6 ? args[5].toInt() : -1;
    // OUTDIR is deleted with everything in it before the clock starts, so results of an earlier
    // run cannot mix with the new ones. Never point it at a directory with other content.
    QDir(args[3]).removeRecursively();
    QElapsedTimer t;
    t.start();
    const TkrReportExecResult r = TkrReportOutput::Exec(req);
    const double seconds = t.nsecsElapsed() / 1e9;
    if (r.Outcome != TkrReportExecResult::Completed) {
        std::fprintf(stderr, "krbench report: %s\n", qPrintable(r.Message));
        return 1;
    }
    std::printf("job=report seconds=%.3f items=%d files=%lld\n", seconds, r.Written,
                static_cast<long long>(r.Files.size()));
    return 0;
}
