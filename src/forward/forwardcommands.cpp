/*
 * Ties three main-window commands to the windows they open.
 */
#include "forward/forwardcommands.h"

#include "app/fmain.h"
#include "forward/fforwardsetup.h"
#include "forward/fmodelvalidation.h"
#include "forward/frename.h"

void InstallForwardCommands(TfrmMain *main)
{
    // The lambda asks for the active window each time it runs, so main must still exist then.
    main->SetCommand(QStringLiteral("actDBForward"), [main] { TfrmForwardSetup::ShowWindow(main->GetActiveWindow()); });
    main->SetCommand(QStringLiteral("actModelValidation"),
                     [main] { TfrmModelValidation::ShowWindow(main->GetActiveWindow()); });
    main->SetCommand(QStringLiteral("actToolRename"), [main] { TfrmRename::ShowWindow(main->GetActiveWindow()); });
}
