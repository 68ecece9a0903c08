/*
 * Times the opening and the saving of the report setup window over 15 rounds and prints the median
 * of each. The reports are installed into a temporary folder that the global option points to, so
 * this must be done before the first window is made.
 */
#include "krbench_report.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QTabBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/krenv.h"
#include "common/kroption.h"
#include "controls/krstdctl.h"
#include "editors/freportsetup.h"
#include "platform/msgbox.h"
#include "report/reportdefaults.h"

namespace {

// The vector is taken by value, so sorting leaves the caller's untouched. It must not be empty;
// with 15 values the median is index 7, the eighth smallest.
void Report(const char *job, std::vector<double> seconds)
{
    std::sort(seconds.begin(), seconds.end());
    std::printf("job=%s seconds=%.4f items=%zu\n", job, seconds[seconds.size() / 2], seconds.size());
}

} // namespace

int RunReportSetupJob()
{
    InitCommonServices();
    krSetMsgBoxHandler([](const TkrMsgRequest &r) {
        std::fprintf(stderr, "krbench reportsetup: %s\n", qPrintable(r.text));
        return IDOK;
    });
    QTemporaryDir dir;
    gOption.ReportFolder = dir.path() + QStringLiteral("/reports/");
    if (!InstallDefaultReports(gOption.ReportFolder).Failed.isEmpty())
        return 1;
    const QString entity = QStringLiteral("エンティティ定義書");
    std::vector<double> open, save;
    for (int i = 0; i < 15; ++i) {
        QElapsedTimer t;
        t.start();
        TfrmReportSetup f;
        auto *tabs = f.findChild<QTabBar *>(QStringLiteral("tabReport"));
        // The tab is found by its caption and chosen before the window is shown, so the switch is
        // part of the open time.
        for (int k = 0; k < tabs->count(); ++k)
            if (tabs->tabText(k) == entity)
                tabs->setCurrentIndex(k);
        f.show();
        // Handles the events pending from show() before the time is read.
        QApplication::processEvents();
        open.push_back(t.nsecsElapsed() / 1e9);

        // The value alternates between 8 and 9, so each round saves something other than the round
        // before.
        f.findChild<TkrNumEdit *>(QStringLiteral("txtBodyTop"))->setText(QString::number(8 + i % 2));
        t.restart();
        f.findChild<QAction *>(QStringLiteral("actOk"))->trigger();
        QApplication::processEvents();
        save.push_back(t.nsecsElapsed() / 1e9);
        // Changes still pending after OK end the job without printing medians.
        if (f.Changed())
            return 1;
        f.hide();
    }
    Report("reportsetup-open", open);
    Report("reportsetup-save", save);
    DoneCommonServices();
    return 0;
}
