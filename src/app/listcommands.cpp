/*
 * Connects the main window's object-list commands to the list windows they open. The active window
 * is looked up when a command runs, not when it is installed, so a list follows the window in
 * front at that moment.
 */
#include "app/listcommands.h"

#include "app/ferd.h"
#include "app/fmain.h"
#include "editors/fattrs.h"
#include "editors/fbufs.h"
#include "editors/fentitys.h"
#include "editors/findexs.h"
#include "editors/frelations.h"
#include "editors/ftbss.h"

void InstallListCommands(TfrmMain *main)
{
    // The handlers capture main as a plain pointer, so it must outlive them.
    main->SetCommand(QStringLiteral("actModelEntity"),
                     [main] { TfrmEntityList::ShowWindow(main->GetActiveWindow(), nullptr); });
    main->SetCommand(QStringLiteral("actModelAttr"), [main] { TfrmAttrList::ShowWindow(main->GetActiveWindow()); });
    main->SetCommand(QStringLiteral("actModelIndex"), [main] { TfrmIndexList::ShowWindow(main->GetActiveWindow()); });
    main->SetCommand(QStringLiteral("actModelRelation"),
                     [main] { TfrmRelationList::ShowWindow(main->GetActiveWindow()); });
    main->SetCommand(QStringLiteral("actModelTBS"), [main] { TfrmTBSList::ShowWindow(main->GetActiveWindow()); });
    main->SetCommand(QStringLiteral("actModelBufferPool"),
                     [main] { TfrmBufferPoolList::ShowWindow(main->GetActiveWindow()); });
}
