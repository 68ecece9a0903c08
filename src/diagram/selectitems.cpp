/*
 * Keeps an ordered list and a lookup set of the same figures in step, and drives the page from
 * their count. Adding a second figure turns a normal page to multi-select and hides the grab
 * handles; deleting back to one reverses both. Remove goes through Delete, while Clear empties
 * both containers at once, after asking the host to hide its editor.
 */
#include "diagram/selectitems.h"

#include "model/modelobject.h"
#include "diagram/drawobject.h"
#include "diagram/modelview.h"

TkrDrawObject *TkrSelectItems::GetItem(qsizetype index) const
{
    if (index < 0 || index >= FItems.size())
        RaiseListIndexError(index);
    return FItems.at(index);
}

qsizetype TkrSelectItems::Add(TkrDrawObject *F)
{
    qsizetype index = FItems.indexOf(F);
    if (index < 0) {
        FItems.append(F);
        FSet.insert(F);
        index = FItems.size() - 1;
        FOwnerView->SelectAttrs().clear();
        // A page in some other state keeps it. The first figure is repainted here, the newcomer
        // further down.
        if (FItems.size() >= 2 && FOwnerView->State() == msNormal) {
            FOwnerView->SetState(msMultiSelect);
            FOwnerView->SetGrabVisible(false);
            FItems.first()->Invalidate();
        }
    }
    if (FItems.size() == 1)
        FOwnerView->SetGrabPos();
    F->Invalidate();
    return index;
}

void TkrSelectItems::Delete(qsizetype index)
{
    // An index out of range raises here, before the page or the containers are touched.
    TkrDrawObject *F = GetItem(index);
    FOwnerView->SelectAttrs().clear();
    F->Invalidate();
    FItems.removeAt(index);
    FSet.remove(F);
    if (FItems.size() <= 1 && FOwnerView->State() == msMultiSelect) {
        FOwnerView->SetState(msNormal);
        if (!FItems.isEmpty())
            FItems.first()->Invalidate();
    }
    if (FItems.size() == 1) {
        FOwnerView->SetGrabPos();
        FOwnerView->SetGrabVisible(FOwnerView->State() == msNormal);
    } else {
        FOwnerView->SetGrabVisible(false);
    }
}

qsizetype TkrSelectItems::Remove(TkrDrawObject *F)
{
    if (!FSet.contains(F))
        return -1;
    const qsizetype index = FItems.indexOf(F);
    Delete(index);
    return index;
}

void TkrSelectItems::Clear()
{
    if (FOwnerView->Host())
        FOwnerView->Host()->HideEditor();
    FOwnerView->SelectAttrs().clear();
    if (!FItems.isEmpty()) {
        for (TkrDrawObject *F : std::as_const(FItems))
            F->Invalidate();
        if (FOwnerView->State() == msMultiSelect)
            FOwnerView->SetState(msNormal);
        FOwnerView->SetGrabVisible(false);
    }
    FItems.clear();
    FSet.clear();
}
