#include "app/comparecommands.h"

#include "app/ferd.h"
#include "app/fmain.h"
#include "app/fsqlexec.h"
#include "app/fsqlpreview.h"
#include "comparegui/fdbcompare.h"
#include "comparegui/fdbcompsetup.h"
#include "reversegui/freverseexec.h"

void InstallCompareCommands(TfrmMain *main)
{
    TfrmDBCompare::ReverseWindow = [](TkrModelInstance *model, const TReverseItems &items, TkrReverseTap *tap) {
        return TfrmReverseExec::ShowWindow(model, items, tap);
    };
    TfrmDBCompare::PreviewWindow = [](const QStringList &script, const QString &title, QWidget *parent) {
        return TfrmSQLPreview::ShowWindow(script, title, parent);
    };
    TfrmDBCompare::RunWindow = [](const TkrSyncScript &script, TkrDatabaseType type, TkrForwardLogon &logon,
                                  QWidget *parent) {
        const TfrmSQLExec::Summary s =
            TfrmSQLExec::RunAndWait(script.Lines, type, logon, script.StopGroups, script.PassedOver, parent);
        TkrSyncRunResult out;
        switch (s.result) {
        case TfrmSQLExec::Result::NotRun:
            out.Outcome = TkrSyncRunResult::NotRun;
            break;
        case TfrmSQLExec::Result::Finished:
            out.Outcome = TkrSyncRunResult::Finished;
            break;
        case TfrmSQLExec::Result::Stopped:
            out.Outcome = TkrSyncRunResult::Stopped;
            break;
        case TfrmSQLExec::Result::Aborted:
            out.Outcome = TkrSyncRunResult::Aborted;
            break;
        }
        out.OK = s.ok;
        out.NG = s.ng;
        return out;
    };
    main->SetCommand(QStringLiteral("actDBComp"), [main] {
        if (TfrmERD *w = main->GetActiveWindow())
            TfrmDBCompSetup::ShowWindow(w);
    });
}
