#include "app/reportcommands.h"

#include <QPointer>

#include "app/ferd.h"
#include "app/fmain.h"
#include "diagram/model.h"
#include "editors/freportexec.h"
#include "editors/freportsetup.h"
#include "editors/listframe.h"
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

    // The report menus of the main and model windows open the report window.
    TfrmERD::ReportExec = [](TfrmERD *w, const QString &report, const GTSelectedObjectList &selected) {
        TfrmReportExec::ShowWindow(w, selected, report);
    };
    // The lists write their selected objects without the window, in the
    // order of the window's last run.
    TfrmListFrame::ReportOutput = [](TfrmListFrame *list, const QString &report, const QString &folder,
                                     const QList<void *> &objects) {
        TkrReportExecRequest request;
        request.ReportName = report;
        request.SavePath = folder;
        request.Model = list->Model();
        // The dates are those of this list's model file.
        if (TkrModelHost *owner = list->Owner())
            request.ModelFileName = owner->Model()->FileName();
        request.SortLogical = ReportProgramState().flgRepSort;
        // Every list's rows are model objects (their first base).
        for (void *o : objects)
            request.Objects << static_cast<const TkrModelObject *>(o);
        TfrmReportExec::Run(request);
    };
}
