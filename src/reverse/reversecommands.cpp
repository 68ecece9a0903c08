/*
 * Ties the actDBReverse command to a handler opening the setup window.
 */
#include "reverse/reversecommands.h"

#include "app/fmain.h"
#include "reverse/freversesetup.h"

void InstallReverseCommands(TfrmMain *main)
{
    main->SetCommand(QStringLiteral("actDBReverse"), [] { TfrmReverseSetup::ShowWindow(); });
}
