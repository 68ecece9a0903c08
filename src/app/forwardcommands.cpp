/*
 * Binds three main window actions, by name, to the dialogs they open on the active window.
 */
#include "app/forwardcommands.h"

#include "app/fforwardsetup.h"
#include "app/fmain.h"
#include "app/migratecommands.h"
#include "app/fmodelvalidation.h"
#include "app/frename.h"

void InstallForwardCommands(TfrmMain *main)
{
    main->SetCommand(QStringLiteral("actDBForward"), [main] {
        // The active window is asked for when the command runs, not at installation, so it is the
        // current one.
        WithGuideLocked(main, [main] { TfrmForwardSetup::ShowWindow(main->GetActiveWindow()); });
    });
    main->SetCommand(QStringLiteral("actModelValidation"),
                     [main] { TfrmModelValidation::ShowWindow(main->GetActiveWindow()); });
    main->SetCommand(QStringLiteral("actToolRename"), [main] { TfrmRename::ShowWindow(main->GetActiveWindow()); });
}
