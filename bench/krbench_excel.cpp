/*
 * Times one import of definition workbooks into an empty model. The default report templates go
 * into a temporary folder first, the options then name that folder and the workbooks, and only
 * RunExcelImport itself is timed. The job line goes to stdout and the diagnostics to stderr.
 */
#include "krbench_excel.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

#include "krbench_ddl.h"
#include "model/modelinstance.h"
#include "report/reportdefaults.h"
#include "reverse/excelimport.h"

int RunExcelImportJob(const QStringList &args)
{
    TkrDatabaseType type;
    // The size test comes first, so args[0] is read only when it exists; TypeFromName fills type
    // on success.
    if (args.size() < 2 || args.size() > 4 || !TypeFromName(args[0], type)) {
        std::fprintf(stderr, "krbench excel-import: TYPE ENTITIES.xlsx [INDEXES.xlsx [VIEWS.xlsx]]\n");
        return 2;
    }
    // The shipped templates, as a new user has them.
    QTemporaryDir reports;
    // The folder is deleted with this object, so it has to live until the import has returned.
    if (!reports.isValid() || !InstallDefaultReports(reports.path()).Failed.isEmpty()) {
        std::fprintf(stderr, "krbench excel-import: cannot write the templates\n");
        return 1;
    }
    TkrModelInstance m;
    m.DBOption.DBType = type;
    TkrExcelImportOptions o;
    o.ReportFolder = reports.path();
    o.EntityFiles = {args[1]};
    if (args.size() > 2)
        o.IndexFiles = {args[2]};
    if (args.size() > 3)
        o.ViewFiles = {args[3]};
    o.Choices.InferPK = true;
    o.Choices.InferFKIndex = true;
    o.Choices.InferFKName = true;
    o.Choices.InferDomain = true;
    QElapsedTimer t;
    t.start();
    const TkrExcelImportResult r = RunExcelImport(m, o);
    const double seconds = t.nsecsElapsed() / 1e9;
    std::fprintf(stderr, "errors=%d passed-over=%d cells=%lld indexes-read=%s\n", r.ErrorCount, r.PassedOver,
                 static_cast<long long>(r.CellReads), args.size() > 2 ? "yes" : "no");
    // An import that could not start prints no job line. Single errors still do, and show up only
    // in the exit code.
    if (r.OpenFailed || !r.TemplateError.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(r.EndMessage()));
        return 1;
    }
    std::printf("job=excel-import seconds=%.3f items=%lld\n", seconds,
                static_cast<long long>(m.Entities().Count()));
    return r.ErrorCount > 0 ? 1 : 0;
}
