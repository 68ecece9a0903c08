/*
 * Gives the entity list and the entity editor the same test-data window through their static
 * hooks.
 */
#include "app/datagencommands.h"

#include "app/fmain.h"
#include "datagengui/fdatagen.h"
#include "editors/fentity.h"
#include "editors/fentitys.h"

void InstallDataGenCommands(TfrmMain *)
{
    TfrmEntityList::DataGenerate = TfrmDataGenerate::ShowWindow;
    TfrmEntity::DataGenerate = TfrmDataGenerate::ShowWindow;
}
