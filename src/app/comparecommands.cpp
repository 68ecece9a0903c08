#include "app/comparecommands.h"

#include "app/ferd.h"
#include "app/fmain.h"
#include "comparegui/fdbcompsetup.h"

void InstallCompareCommands(TfrmMain *main)
{
    main->SetCommand(QStringLiteral("actDBComp"), [main] {
        if (TfrmERD *w = main->GetActiveWindow())
            TfrmDBCompSetup::ShowWindow(w);
    });
}
