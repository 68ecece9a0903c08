/*
 * Connects the main window's data migration command with the one guide window and gives the guide
 * its ways back into the application's dialogs. InstallMigrateCommands fills static callbacks of
 * the guide class, which are shared by the whole program and emptied when the main window is
 * destroyed. The guide is not kept in a variable: MigrationGuide looks it up among the main
 * window's children on each call.
 */
#include "app/migratecommands.h"

#include <QPointer>
#include <QScopeGuard>

#include "app/ferd.h"
#include "app/fforwardsetup.h"
#include "app/fmain.h"
#include "app/fmaindb.h"
#include "app/fmodelvalidation.h"
#include "app/frename.h"
#include "controls/krimagelist.h"
#include "migrategui/fdatamignavi.h"
#include "reversegui/freversesetup.h"

namespace {

// Null when the host is null or is not a TfrmERD; the callbacks below pass that result on
// unchecked.
TfrmERD *MigrateWindowOf(TkrModelHost *host)
{
    return dynamic_cast<TfrmERD *>(host);
}

} // namespace

TfrmDataMigNavigation *MigrationGuide(TfrmMain *main)
{
    // The guide is the main window's child: it goes with the window.
    return main ? main->findChild<TfrmDataMigNavigation *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void WithGuideLocked(TfrmMain *main, const std::function<void()> &dialog)
{
    // A guarded pointer, since the dialog runs in between and the guide may be gone when the scope
    // ends.
    QPointer<TfrmDataMigNavigation> guide = MigrationGuide(main);
    if (guide)
        guide->SetEnabledControls(false);
    const auto again = qScopeGuard([guide] {
        if (guide)
            guide->SetEnabledControls(true);
    });
    dialog();
}

void InstallMigrateCommands(TfrmMain *main)
{
    TfrmDataMigNavigation::ReverseWindow = [] { TfrmReverseSetup::ShowWindow(); };
    TfrmDataMigNavigation::RenameWindow = [](TkrModelHost *h) { TfrmRename::ShowWindow(MigrateWindowOf(h)); };
    TfrmDataMigNavigation::ValidationWindow = [](TkrModelHost *h) {
        TfrmModelValidation::ShowWindow(MigrateWindowOf(h));
    };
    TfrmDataMigNavigation::ForwardWindow = [](TkrModelHost *h) {
        TfrmForwardSetup::ShowWindow(MigrateWindowOf(h));
    };
    TfrmDataMigNavigation::Logoff = [main] { LogoffDatabase(main); };
    // Logoff holds main as a plain pointer, so the callbacks must not outlive the window.
    QObject::connect(main, &QObject::destroyed, [] {
        TfrmDataMigNavigation::ReverseWindow = {};
        TfrmDataMigNavigation::RenameWindow = {};
        TfrmDataMigNavigation::ValidationWindow = {};
        TfrmDataMigNavigation::ForwardWindow = {};
        TfrmDataMigNavigation::Logoff = {};
    });
    main->SetCommand(QStringLiteral("actDataMigrate"), [main] {
        TfrmDataMigNavigation *guide = MigrationGuide(main);
        if (!guide) {
            guide = new TfrmDataMigNavigation(main);
            guide->setWindowIcon(MainImage(93));
            guide->show();
        } else if (guide->isVisible()) {
            guide->raise();
            guide->activateWindow();
        } else {
            guide->ShowWindow();
        }
    });
}
