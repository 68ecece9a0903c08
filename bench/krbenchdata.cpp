// krbenchdata: the jobs that only move rows between a server and a file,
// timed as whole processes against the servers' own command-line tools. It
// links the core alone: a process that loads the window libraries, their
// fonts and the platform plugin spends longer starting than a small table's
// rows take.

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

#include "common/krenv.h"
#include "krbench_insertexport.h"

int main(int argc, char **argv)
{
    // The heap as the program sets it up, so that the rows cost what they cost there.
    krTuneAllocator();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (!args.isEmpty() && args.first() == u"insert-export")
        return RunInsertExportJob(args.mid(1));
    std::fprintf(stderr, "usage: krbenchdata insert-export TYPE CONNINFO SCHEMA TABLE OUT.sql [--out TYPE]\n");
    return 2;
}
