// The entity editor's buttons for the shared definitions of a row.

#include <QAction>

#include "controls/commitinput.h"
#include "controls/krgrid.h"
#include "editorrules/entitygrid.h"
#include "editors/fcodedefine.h"
#include "editors/fdefault.h"
#include "editors/fentity.h"
#include "model/definition.h"

// The button's action is enabled here and given its work; col decides which of three editors opens
// and is captured by value, since the slot outlives this call.
void TfrmEntity::ConnectDefinitionButton(QAction *a, int col)
{
    a->setEnabled(true);
    connect(a, &QAction::triggered, this, [this, col] {
        CommitActiveInput();
        const int row = grdAttr->Row();
        // Links are collected before the dialog runs, because RelinkAfterEditor needs them
        // afterwards along with the chosen object. On the header row current stays null and the
        // editor opens without a preselected definition.
        const TkrGridLinks links = FRules->LinkedObjects(col);
        TkrModelObject *current = row >= 1 ? FCells->Object(col, row) : nullptr;
        TkrModelObject *chosen = nullptr;
        switch (col) {
        case acDefault:
            chosen = TfrmDefault::ShowWindow(FOwner, dynamic_cast<TkrDefault *>(current));
            break;
        case acRule:
            chosen = TfrmRule::ShowWindow(FOwner, dynamic_cast<TkrRule *>(current));
            break;
        case acCodeDefine:
            chosen = TfrmCodeDefine::ShowWindow(FOwner, dynamic_cast<TkrCodeDefine *>(current));
            break;
        default:
            return;
        }
        FRules->RelinkAfterEditor(col, links, row, chosen);
        SetChanged(true);
        grdAttr->viewport()->update();
    });
}
