/*
 * Exports one table of a live PostgreSQL or MySQL database as INSERT statements and reports time,
 * rows and peak memory. The arguments are reduced to five positional ones, a session is opened,
 * and the export runs into a temporary folder. Its result takes the place of the target file only
 * after the run has succeeded.
 */
#include "krbench_insertexport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

#include "db/dbmodule.h"
#include "krbench_memory.h"
#include "krbench_types.h"
#include "migrate/insertexport.h"
#include "platform/dbsession_qtsql.h"

int RunInsertExportJob(const QStringList &arguments)
{
    QStringList args = arguments;
    TkrDatabaseType source, output;
    bool haveOut = false;
    // The option and its value are cut out wherever they stand, which leaves the positional
    // arguments in order. An unknown output type empties the list, so the size check below prints
    // the usage.
    const qsizetype o = args.indexOf(QStringLiteral("--out"));
    if (o >= 0 && o + 1 < args.size()) {
        haveOut = TypeFromName(args.at(o + 1), output);
        if (!haveOut)
            args.clear();
        else
            args.remove(o, 2);
    }
    if (args.size() != 5 || !TypeFromName(args[0], source) || (source != dtPostgreSQL && source != dtMySQL)) {
        std::fprintf(stderr, "krbench insert-export TYPE CONNINFO SCHEMA TABLE OUT.sql [--out TYPE], "
                             "TYPE postgresql or mysql\n");
        return 2;
    }
    // Without --out the script is written for the source's own database type.
    if (!haveOut)
        output = source;
    TkrQtSqlSession session;
    if (!session.connect(ParseConnInfo(args[1], source == dtPostgreSQL ? QStringLiteral("QPSQL")
                                                                        : QStringLiteral("QMYSQL")))) {
        std::fprintf(stderr, "krbench insert-export: %s\n", qPrintable(session.lastError().text));
        return 1;
    }
    // The run writes "insert.sql" into a folder: the folder is beside OUT.sql, then renamed.
    const QFileInfo target(args[4]);
    // Being beside the target keeps both on the same file system in the usual case, so the rename
    // need not copy a large script.
    QTemporaryDir dir(target.absolutePath() + QStringLiteral("/krbench-XXXXXX"));
    TkrInsertExportOptions opt;
    opt.Source = source;
    opt.Output = output;
    opt.Folder = dir.path();
    QElapsedTimer t;
    t.start();
    const TkrInsertExportResult r = TkrInsertExport::Run(session, {{args[2], args[3]}}, opt);
    const double seconds = t.nsecsElapsed() / 1e9;
    // One table was asked for, so anything but exactly one written table is a failure, and an
    // existing target is still untouched here.
    if (r.Failed || r.PassedOver > 0 || r.TablesWritten != 1) {
        std::fprintf(stderr, "krbench insert-export: %s %s\n", qPrintable(r.Error), qPrintable(r.Log.join(u'\n')));
        return 1;
    }
    // QFile::rename does not overwrite, so an earlier file has to go first.
    QFile::remove(target.absoluteFilePath());
    if (!QFile::rename(dir.filePath(QStringLiteral("insert.sql")), target.absoluteFilePath())) {
        std::fprintf(stderr, "krbench insert-export: cannot write %s\n", qPrintable(target.absoluteFilePath()));
        return 1;
    }
    std::printf("job=insert-export-%s seconds=%.3f items=%lld peak-mb=%ld\n", qPrintable(args[0]), seconds,
                static_cast<long long>(r.Rows), PeakMB());
    return 0;
}
