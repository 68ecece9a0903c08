/*
 * Opens the INSERT export for the active TfrmERD, and does nothing when there is none.
 */
#include "app/insertcommands.h"

#include "app/ferd.h"
#include "app/fmain.h"
#include "insertgui/finsertoutput.h"

void InstallInsertCommands(TfrmMain *main)
{
    main->SetCommand(QStringLiteral("actInsertOutPut"), [main] {
        if (TfrmERD *w = main->GetActiveWindow())
            TfrmInsertOutPut::ShowWindow(w);
    });
}
