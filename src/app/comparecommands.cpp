#include "app/comparecommands.h"

#include "app/ferd.h"
#include "app/fmain.h"
#include "comparegui/fdbcompare.h"
#include "comparegui/fdbcompsetup.h"
#include "reversegui/freverseexec.h"

void InstallCompareCommands(TfrmMain *main)
{
    TfrmDBCompare::ReverseWindow = [](TkrModelInstance *model, const TReverseItems &items, TkrReverseTap *tap) {
        return TfrmReverseExec::ShowWindow(model, items, tap);
    };
    main->SetCommand(QStringLiteral("actDBComp"), [main] {
        if (TfrmERD *w = main->GetActiveWindow())
            TfrmDBCompSetup::ShowWindow(w);
    });
}
