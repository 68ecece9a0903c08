/*
 * Times four forward-engineering steps: running a script, validating a model, renaming its objects
 * and showing the SQL preview. Each job loads its input first, starts a clock, does the work and
 * passes the running clock to Report. The script job sends its statements through a
 * TkrStatementExecutor, so the same TkrScriptRun serves both the live run and the run without a
 * server. Changes made to a loaded model stay in memory.
 */
#include "krbench_run.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

#include "app/fsqlpreview.h"
#include "common/krmisc.h"
#include "common/sqltext.h"
#include "db/dbmodule.h"
#include "db/dmysql.h"
#include "db/dpgs.h"
#include "db/forwarddb.h"
#include "forward/bulkrename.h"
#include "forward/forwardscript.h"
#include "forward/modelcheck.h"
#include "forward/scriptrunner.h"
#include "model/modelfile.h"
#include "platform/textcodec.h"

#include "krbench_ddl.h"

namespace {

// Drops every statement and never fails, which leaves the work of TkrScriptRun itself as the thing
// measured.
struct NoExecutor : TkrStatementExecutor
{
    void Exec(const QString &) override {}
};

// Reads the clock while printing, so call it directly after the measured work; anything done in
// between is counted too.
void Report(const char *job, const QElapsedTimer &t, qint64 items)
{
    std::printf("job=%s seconds=%.3f items=%lld\n", job, t.nsecsElapsed() / 1e9, static_cast<long long>(items));
}

} // namespace

int RunScriptJob(const QStringList &args)
{
    if (args.size() != 2 && args.size() != 3) {
        std::fprintf(stderr, "krbench run FILE.sql TYPE [CONNINFO]\n");
        return 2;
    }
    TkrDatabaseType type;
    if (!TypeFromName(args[1], type)) {
        std::fprintf(stderr, "krbench run: unknown target type '%s'\n", qPrintable(args[1]));
        return 2;
    }
    QString text, error;
    if (!krReadTextFile(args[0], GetFileEncoding(), text, nullptr, &error)) {
        std::fprintf(stderr, "krbench run: %s\n", qPrintable(error));
        return 1;
    }
    // A CRLF file keeps its CRs: a literal's line breaks are sent as written.
    if (text.endsWith(u'\n'))
        text.chop(1);
    // With one final line break removed above, "a\nb\n" gives two lines instead of two and an
    // empty third. Further blank lines at the end are kept, and an empty file still gives one
    // empty line.
    const QStringList script = text.split(u'\n');
    std::unique_ptr<TkrStatementExecutor> exec;
    // A module of the job's own: the program-wide ones outlive main().
    TdmPostgreSQL pgModule;
    TdmMySQL myModule;
    TkrDbModule *module = nullptr;
    if (args.size() == 3) {
        // Only a live run is limited to these two types; without CONNINFO any type that
        // TypeFromName knows is accepted.
        if (type != dtPostgreSQL && type != dtMySQL) {
            std::fprintf(stderr, "krbench run: live runs take postgresql or mysql\n");
            return 2;
        }
        module = type == dtPostgreSQL ? static_cast<TkrDbModule *>(&pgModule) : &myModule;
        module->Connect(ParseConnInfo(args[2], ForwardDriverFor(type)));
        exec = ModuleExecutor(*module);
    } else {
        exec = std::make_unique<NoExecutor>();
    }
    QElapsedTimer t;
    t.start();
    TkrScriptRun run(type, script, GetTerminator(type));
    qint64 logged = 0;
    run.OnLog = [&](const QString &, bool) { ++logged; };
    run.Run(*exec, false);
    // Failed statements count as items too. Reporting before Disconnect keeps the closing of the
    // connection out of the time.
    Report(args.size() == 3 ? "run-live" : "run", t, run.OK() + run.NG());
    if (module)
        module->Disconnect();
    if (run.NG() > 0) {
        std::fprintf(stderr, "krbench run: %d statements failed\n", run.NG());
        return 1;
    }
    return 0;
}

int RunValidateJob(const QString &file)
{
    const TkrModelDocumentData doc = LoadModelDocument(file);
    TkrValidationOptions o;
    o.Null = o.DataTypeLen = o.CharSetDataType = true;
    QElapsedTimer t;
    t.start();
    const TkrValidationResult r = ValidateModel(*doc.Model, o);
    Report("validate", t, r.Rows.size());
    // Errors decide the exit code, while the printed item count covers all result rows.
    return r.Errors.isEmpty() ? 0 : 1;
}

int RunRenameJob(const QString &file)
{
    const TkrModelDocumentData doc = LoadModelDocument(file);
    TkrRenameOption o;
    o.RenameMode = rmUpperCase;
    o.PropSchema = o.PropComment = o.PropDefault = true;
    QElapsedTimer t;
    t.start();
    // Two steps share the clock: the preview lists the changes as rows, then ApplyRenameRows
    // carries them out on the model. The const doc does not prevent that, as constness does not
    // pass through its pointer. Nothing is saved, so the job can be repeated on the same file.
    const QList<TkrRenameRow> rows = BuildRenamePreview(*doc.Model, o);
    const int applied = ApplyRenameRows(*doc.Model, rows);
    Report("rename", t, applied);
    return 0;
}

int RunPreviewJob(const QString &file, const QString &typeName)
{
    TkrModelDocumentData doc;
    if (!LoadModelForType("preview", file, typeName, doc))
        return 2;
    TkrModelInstance &model = *doc.Model;
    QElapsedTimer t;
    t.start();
    TkrForwardSelection sel = TkrForwardSelection::AllObjects(model, true, true);
    QStringList script;
    MakeForwardSQL(model, sel, script);
    TfrmSQLPreview form(script, QStringLiteral("preview"));
    form.show();
    // show() leaves painting to the event loop, so pending events are handled here to get the
    // window's first display into the time.
    QCoreApplication::processEvents();
    Report("preview", t, sel.Tables.size() + sel.Views.size());
    return 0;
}
