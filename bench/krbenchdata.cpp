// krbenchdata: the jobs that only move rows between servers and files (the
// INSERT export, the migration, the test data), timed as whole processes
// against the servers' own command-line tools. It
// links the core alone: a process that loads the window libraries, their
// fonts and the platform plugin spends longer starting than a small table's
// rows take.

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

#include "common/krenv.h"
#include "krbench_datagen.h"
#include "krbench_insertexport.h"
#include "krbench_migrate.h"

int main(int argc, char **argv)
{
    // The heap as the program sets it up, so that the rows cost what they cost there.
    krTuneAllocator();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString job = args.value(0);
    if (job == u"insert-export")
        return RunInsertExportJob(args.mid(1));
    if (job == u"migrate")
        return RunMigrateJob(args.mid(1));
    if (job == u"datagen")
        return RunDataGenJob(args.mid(1));
    std::fprintf(stderr, "usage: krbenchdata insert-export TYPE CONNINFO SCHEMA TABLE OUT.sql [--out TYPE]\n"
                         "       krbenchdata migrate MODEL.zev FROMTYPE FROMCONNINFO TOCONNINFO [--commit N] [--delete-first] [--no-fk]\n"
                         "       krbenchdata datagen CONNINFO TABLE ROWS [--seed N] [--mysql]\n");
    return 2;
}
