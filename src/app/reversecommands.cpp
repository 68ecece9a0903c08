/*
 * Registers the commands that open the dialogs for reading a database, a script or an Excel file
 * into a model.
 */
#include "app/reversecommands.h"

#include "app/fmain.h"
#include "app/ferd.h"
#include "app/migratecommands.h"
#include "common/kroption.h"
#include "diagram/model.h"
#include "model/modelinstance.h"
#include "reversegui/fexcelreverse.h"
#include "reversegui/freversesetup.h"
#include "reversegui/fscriptreverse.h"

void InstallReverseCommands(TfrmMain *main)
{
    // The migration guide can open the same dialog through its ReverseWindow callback, so its
    // controls stay off while this one runs.
    main->SetCommand(QStringLiteral("actDBReverse"),
                     [main] { WithGuideLocked(main, [] { TfrmReverseSetup::ShowWindow(); }); });
    // Scripts are taken as written for the active model's type.
    main->SetCommand(QStringLiteral("actScriptReverse"), [main] {
        TfrmERD *w = main->GetActiveWindow();
        TfrmScriptReverse::ShowWindow(w ? w->Model()->Instance()->DBOption.DBType : gOption.DatabaseType);
    });
    main->SetCommand(QStringLiteral("actExcelReverse"), [main] {
        TfrmERD *w = main->GetActiveWindow();
        // As for scripts, the type comes from the program options when no model window is active.
        TfrmExcelReverse::ShowWindow(w ? w->Model()->Instance()->DBOption.DBType : gOption.DatabaseType);
    });
}
