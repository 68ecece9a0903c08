/*
 * Ties the size command to the size window of the active model window, if there is one.
 */
#include "app/dbsizecommands.h"

#include "app/ferd.h"
#include "app/fmain.h"
#include "dbsizegui/fdbsize.h"

void InstallDBSizeCommands(TfrmMain *main)
{
    main->SetCommand(QStringLiteral("actToolDBSize"), [main] {
        if (TfrmERD *w = main->GetActiveWindow())
            TfrmDBSize::ShowWindow(w);
    });
}
