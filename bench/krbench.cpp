// Times whole jobs the way a user meets them. Each job prints one line
// "job=<name> seconds=<wall> items=<count>" and exits non-zero on failure.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: krbench JOB [ARGS...]\n");
        return 2;
    }
    std::fprintf(stderr, "krbench: unknown job '%s'\n", qPrintable(args.first()));
    return 2;
}
