/*
 * Connects the comparison windows with the rest of the program. InstallCompareCommands hands the
 * database comparison its reverse, preview and run windows as static hooks, registers two menu
 * commands, and sets the handlers by which model files are compared. WindowOf links a file path to
 * the model window holding it, which both the check for open files and the history's comparison
 * rely on.
 */
#include "app/comparecommands.h"

#include <QFileInfo>

#include "app/ferd.h"
#include "app/fmain.h"
#include "app/fsqlexec.h"
#include "app/migratecommands.h"
#include "app/fsqlpreview.h"
#include "comparegui/fdbcompare.h"
#include "comparegui/fdbcompsetup.h"
#include "comparegui/fzevcompare.h"
#include "app/fhistory.h"
#include "reversegui/freverseexec.h"

namespace {

// One file by its real place: symbolic links followed, "." and ".." gone.
QString SameFileKey(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist, so such a path is compared by its
    // absolute form instead.
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// The model window that has the file open; the active one first.
TfrmERD *WindowOf(const QString &path)
{
    auto *main = dynamic_cast<TfrmMain *>(TkrMainHost::Main());
    if (!main || path.isEmpty())
        return nullptr;
    const QString key = SameFileKey(path);
    QList<TfrmERD *> windows = main->ModelWindows();
    // The active window then stands in the list twice, which does no harm because the search stops
    // at the first match.
    if (TfrmERD *active = main->GetActiveWindow())
        windows.prepend(active);
    // Both sides go through SameFileKey, so a file opened through a symbolic link is still found
    // by its real path. Models without a file name are skipped.
    for (TfrmERD *w : windows)
        if (!w->Model()->FileName().isEmpty() && SameFileKey(w->Model()->FileName()) == key)
            return w;
    return nullptr;
}

} // namespace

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
        // RunAndWait returns only with the summary of the run, which is then copied field by field
        // into the comparison's own result type.
        const TfrmSQLExec::Summary s =
            TfrmSQLExec::RunAndWait(script.Lines, type, logon, script.StopGroups, script.PassedOver, parent);
        TkrSyncRunResult out;
        // There is no default branch: a value added to TfrmSQLExec::Result needs its own case
        // here, or Outcome stays as TkrSyncRunResult starts it.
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
        out.Undone = s.undone;
        out.Notes = s.notes;
        out.Warnings = s.warnings;
        out.Done = s.done;
        return out;
    };
    // Without an active model window the command does nothing.
    main->SetCommand(QStringLiteral("actDBComp"), [main] {
        if (TfrmERD *w = main->GetActiveWindow())
            WithGuideLocked(main, [w] { TfrmDBCompSetup::ShowWindow(w); });
    });
    // Model files: a file a model window holds is never merged into.
    ZevFileOpenInWindow() = [](const QString &path) { return WindowOf(path) != nullptr; };
    main->SetCommand(QStringLiteral("actToolZEVComp"), [] { TfrmZEVCompare::ShowWindow(); });
    // The history compares the open model's file (its window lends the
    // lock) or two generations, without merging.
    SetZevCompareHandler([](const QString &file1, const QString &file2, bool fromHist) {
        TfrmZEVCompare::ShowWindow(file1, file2, fromHist, WindowOf(file1));
    });
    // The two handlers are taken back when the main window is destroyed. The TfrmDBCompare hooks
    // stay set; they capture nothing, so they hold no pointer to it.
    QObject::connect(main, &QObject::destroyed, [] {
        SetZevCompareHandler({});
        ZevFileOpenInWindow() = {};
    });
}
