/*
 * Registers the command that opens the view list for the currently active model window.
 */
#include "app/viewcommands.h"

#include "app/ferd.h"
#include "app/fmain.h"
#include "editors/fviews.h"

void InstallViewCommands(TfrmMain *main)
{
    main->SetCommand(QStringLiteral("actModelView"),
                     [main] { TfrmViewList::ShowWindow(main->GetActiveWindow(), nullptr); });
}
