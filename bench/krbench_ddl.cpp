/*
 * Loads a model file, switches it to a named target type and writes its whole forward-engineering
 * script. LoadModelForType does the loading and switching, and RunDDLJob then selects the objects,
 * assembles the script and saves it.
 */
#include "krbench_ddl.h"

#include <QElapsedTimer>
#include <cstdio>

#include "forward/forwardscript.h"
#include "model/modelfile.h"
#include "platform/abort.h"

bool LoadModelForType(const char *job, const QString &file, const QString &typeName, TkrModelDocumentData &doc)
{
    TkrDatabaseType type;
    // The name is checked before the load, so an unknown type leaves doc untouched.
    if (!TypeFromName(typeName, type)) {
        std::fprintf(stderr, "krbench %s: unknown target type '%s'\n", job, qPrintable(typeName));
        return false;
    }
    doc = LoadModelDocument(file);
    TkrModelInstance &model = *doc.Model;
    // Kept before the overwrite, because the view rewrite needs the type the texts were stored for
    // as well as the new one.
    const TkrDatabaseType stored = model.DBOption.DBType;
    model.DBOption.DBType = type;
    // As a type change does: SQL Server keeps the CREATE VIEW head in the text.
    RewriteViewDDLForType(model, stored);
    return true;
}

// Times the assembly and the write; the load before it is the load job's.
int RunDDLJob(const QString &file, const QString &typeName, const QString &out)
{
    TkrModelDocumentData doc;
    if (!LoadModelForType("ddl", file, typeName, doc))
        return 2;
    TkrModelInstance &model = *doc.Model;
    QElapsedTimer t;
    t.start();
    TkrForwardSelection sel = TkrForwardSelection::AllObjects(model, true, true);
    sel.Triggers = true;
    sel.CreateTBS = true;
    QStringList script;
    MakeForwardSQL(model, sel, script);
    QString error;
    if (!SaveForwardScript(out, script, &error)) {
        std::fprintf(stderr, "krbench ddl: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("job=ddl seconds=%.3f items=%lld\n", t.nsecsElapsed() / 1e9,
                static_cast<long long>(sel.Tables.size() + sel.Views.size()));
    return 0;
}
