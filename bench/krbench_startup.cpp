#include "krbench_startup.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <unistd.h>

#include "app/ferd.h"
#include "app/fmain.h"
#include "common/krenv.h"
#include "common/kroption.h"
#include "model/modelinstance.h"
#include "platform/msgbox.h"
#include "platformgui/krapplication.h"

namespace {

// Stops a clock at the first paint of a widget inside a given window kind.
class TPaintWatch : public QObject
{
public:
    TPaintWatch(const QElapsedTimer &started)
        : FStarted(started)
    {
    }
    double MainShown = -1;
    double ModelShown = -1;
    qint64 Entities = 0;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::Paint || !o->isWidgetType())
            return false;
        const double now = FStarted.nsecsElapsed() / 1e9;
        for (QObject *w = o; w; w = w->parent()) {
            if (MainShown < 0 && qobject_cast<TfrmMain *>(w))
                MainShown = now;
            // Shown once it paints with the model loaded.
            auto *erd = qobject_cast<TfrmERD *>(w);
            if (ModelShown < 0 && erd && erd->Model()->Instance()->Entities().Count() > 0) {
                ModelShown = now;
                Entities = erd->Model()->Instance()->Entities().Count();
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            }
        }
        return false;
    }

private:
    const QElapsedTimer &FStarted;
};

// Resident memory of the process in megabytes.
double ResidentMB()
{
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

// The window jobs' start: translations, and a message (a load error or
// warnings), which would wait for a click, printed and noted in told, so the
// run fails.
void StartWindowJob(const char *job, bool &told)
{
    krLoadQtTranslations();
    krSetMsgBoxHandler([job, &told](const TkrMsgRequest &r) {
        std::fprintf(stderr, "krbench %s: %s\n", job, qPrintable(r.text));
        told = true;
        return r.style.defaultButton;
    });
    InitCommonServices();
}

// Runs the event loop until done() holds or a minute has passed.
void RunUntil(const std::function<bool()> &done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

int RunStartupJob(const QString &file, const QElapsedTimer &started)
{
    TPaintWatch watch(started);
    qApp->installEventFilter(&watch);
    bool told = false;
    StartWindowJob("startup", told);
    {
        // As the program's main does it.
        TfrmMain main;
        gOption.CheckInternet = false; // no news check against the network
        main.show();
        QTimer::singleShot(0, &main, [&main, file] { main.OpenStartupFiles({file}); });
        QTimer::singleShot(120000, qApp, &QCoreApplication::quit);
        qApp->exec();
    }
    DoneCommonServices();
    qApp->removeEventFilter(&watch);
    if (told || watch.ModelShown < 0) {
        std::fprintf(stderr, "krbench startup: the model window did not show\n");
        return 1;
    }
    // The plain load in a process of its own, as the load job runs it: a
    // load after the window's would find the heap already grown.
    QProcess load;
    load.start(QCoreApplication::applicationFilePath(), {QStringLiteral("load"), file});
    if (!load.waitForFinished(600000) || load.exitCode() != 0) {
        std::fprintf(stderr, "krbench startup: the plain load failed\n");
        return 1;
    }
    const QString line = QString::fromUtf8(load.readAllStandardOutput());
    const double plain = line.section(QStringLiteral("seconds="), 1).section(u' ', 0, 0).toDouble();
    std::printf("job=startup seconds=%.3f items=%lld main-window=%.3f plain-load=%.3f ratio=%.2f\n",
                watch.ModelShown, static_cast<long long>(watch.Entities), watch.MainShown, plain,
                watch.ModelShown / std::max(plain, 1e-6));
    return 0;
}

int RunCloseJob(const QString &file, const QElapsedTimer &started)
{
    TPaintWatch watch(started);
    qApp->installEventFilter(&watch);
    bool told = false;
    StartWindowJob("close", told);
    double fresh = 0, shown = 0, closed = 0, seconds = 0;
    {
        TfrmMain main;
        gOption.CheckInternet = false;
        main.show();
        RunUntil([&] { return watch.MainShown >= 0; });
        fresh = ResidentMB();
        main.OpenStartupFiles({file});
        RunUntil([&] { return watch.ModelShown >= 0; });
        shown = ResidentMB();
        QElapsedTimer t;
        t.start();
        if (auto *area = main.findChild<QMdiArea *>())
            area->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        seconds = t.nsecsElapsed() / 1e9;
        closed = ResidentMB();
        if (auto *area = main.findChild<QMdiArea *>(); area && !area->subWindowList().isEmpty())
            told = true;
    }
    DoneCommonServices();
    qApp->removeEventFilter(&watch);
    if (told || watch.ModelShown < 0) {
        std::fprintf(stderr, "krbench close: the model window did not show or did not close\n");
        return 1;
    }
    std::printf("job=close seconds=%.3f items=%lld rss-fresh-mb=%.0f rss-model-mb=%.0f rss-closed-mb=%.0f "
                "ratio=%.2f\n",
                seconds, static_cast<long long>(watch.Entities), fresh, shown, closed,
                closed / std::max(fresh, 1.0));
    return 0;
}
