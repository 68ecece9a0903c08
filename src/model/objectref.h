#pragma once
// Holding model objects across time.
//
// The rule for every window: a window, a list row, a grid cell or a result
// that lives across a nested editor, another window's run or any change it
// does not make itself never keeps a raw pointer to a model object. Editors,
// the canvas, the tree and the lists delete objects at any time, and what
// one object's deletion takes with it (a relationship its foreign-key
// columns, a domain its links, a table its keys) reaches far. Keep instead
// - a TkrObjectRef, which answers null from the moment the object's
//   destruction begins (driven by the object's own destroy steps), or
// - the object's ID, found again through the owner's hash index
//   (TkrModelObject::FindID) when it is needed;
// and on return from the other window check again: drop the rows of
// objects that are gone, or show them without their link. Never compare a
// freed pointer with a live one: a new object may have taken its address.
// A window that mirrors many objects at once (the tree) hooks the model's
// destroy notification instead (TkrModelInstance::AddDestroyHook) and
// drops what shows an object as the object goes.

#include <memory>

#include "model/modelobject.h"

template <class T> class TkrObjectRef
{
public:
    TkrObjectRef() = default;
    // Implicit, so rows and cells take an object as they took its pointer.
    TkrObjectRef(T *object)
        : FObject(object)
        , FID(object ? object->ID() : 0)
    {
        if (object)
            FCell = object->LiveCell();
    }

    // The object; null when none was given or it is gone.
    T *Get() const { return FCell && *FCell ? FObject : nullptr; }
    T *operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    // An object was given and has gone since.
    bool Gone() const { return FCell && !*FCell; }
    // The ID the object had when it was taken (0 for none).
    qint64 ID() const { return FID; }

private:
    T *FObject = nullptr;
    qint64 FID = 0;
    std::shared_ptr<TkrModelObject *> FCell;
};
