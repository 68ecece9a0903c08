#include "app/reportcommands.h"

#include <QPointer>

#include "app/fmain.h"
#include "editors/freportsetup.h"
#include "report/reportsetup.h"

void InstallReportCommands(TfrmMain *main)
{
    main->SetCommand(QStringLiteral("actReport"), [] { TfrmReportSetup::ShowWindow(); });
    // The main window's menu rebuilds every model window's menu with its own.
    QPointer<TfrmMain> guard(main);
    const int hook = AddReportsChangedHook([guard] {
        if (guard)
            guard->GetPrintMenu();
    });
    QObject::connect(main, &QObject::destroyed, [hook] { RemoveReportsChangedHook(hook); });
}
