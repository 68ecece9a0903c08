/*
 * Connects two main window commands to the domain and DB mapping lists and gives the entity list
 * its mapping picker.
 */
#include "editors/domaincommands.h"

#include "app/fmain.h"
#include "editors/fdbmapping.h"
#include "editors/fdbmappings.h"
#include "editors/fdomains.h"
#include "editors/fentitys.h"

void InstallDomainCommands(TfrmMain *main)
{
    // The entity list moves its entities to a mapping chosen here.
    TfrmEntityList::DBMapPicker = TfrmDBMapDlg::ShowWindow;
    // The active window is looked up at each trigger; with none the command does nothing.
    main->SetCommand(QStringLiteral("actModelDomain"), [main] {
        if (TfrmERD *w = main->GetActiveWindow())
            TfrmDomainList::ShowWindow(w);
    });
    main->SetCommand(QStringLiteral("actModelDBMapping"), [main] {
        if (TfrmERD *w = main->GetActiveWindow())
            TfrmDBMappingList::ShowWindow(w, nullptr);
    });
}
