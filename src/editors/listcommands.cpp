/*
 * Binds the main window's entity-list and attribute-list actions to their dialogs, opened over
 * whichever window is active when triggered.
 */
#include "editors/listcommands.h"

#include "app/fmain.h"
#include "editors/fattrs.h"
#include "editors/fentitys.h"

void InstallListCommands(TfrmMain *main)
{
    main->SetCommand(QStringLiteral("actModelEntity"),
                     [main] { TfrmEntityList::ShowWindow(main->GetActiveWindow(), nullptr); });
    main->SetCommand(QStringLiteral("actModelAttr"), [main] { TfrmAttrList::ShowWindow(main->GetActiveWindow()); });
}
