#include "model/modelinstance.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "common/kroption.h"
#include "model/datamap.h"
#include "model/datefunctable.h"
#include "model/datemap.h"
#include "model/nametable.h"
#include "model/typetable.h"

TkrModelInstance::TkrModelInstance(TkrModelObject *AOwner, qint64 AID)
    : TkrModelObject(AOwner, AID, okModel)
    , FNameTable(std::make_unique<TkrNameTable>())
    , FDataMap(std::make_unique<TkrDataMap>(this))
    , FDefaultDateMap(std::make_unique<TkrDefaultDateMap>(this))
    , FTypeTable(std::make_unique<TkrTypeTable>(this))
    , FDateTable(std::make_unique<TkrDateTable>(this))
{
    FModel = this; // the root is its own model root

    static_cast<TkrModelDefaults &>(DBOption) = gOption;
    DBOption.DBType = gOption.DatabaseType;
}

TkrModelInstance::~TkrModelInstance()
{
    // Owned objects must die while the typed lists still exist: each one
    // tells the root "remove" as it goes, and their destructors may read the
    // root's lists.
    BeginDestroy();
}

TkrObjectListBase *TkrModelInstance::ListOfKind(TkrObjectKind kind)
{
    switch (kind) {
    case okDefault:
        return &FDefaults;
    case okRule:
        return &FRules;
    case okCodeDefine:
        return &FCodeDefines;
    case okDBMapping:
        return &FDBMappings;
    case okDomain:
        return &FDomains;
    case okDomainGroup:
        return &FDomainGroups;
    case okEntity:
        return &FEntities;
    case okView:
        return &FViews;
    case okSource:
        return &FSources;
    case okRelation:
        return &FRelations;
    case okSubType:
        return &FSubTypes;
    case okTableSpace:
        return &FTableSpaces;
    case okDB2BufferPool:
        return &FDB2BufferPools;
    default:
        return nullptr;
    }
}

void TkrModelInstance::NotifyObject(TkrModelObject *AObject, std::uint8_t Operation)
{
    if (AObject == nullptr)
        return;
    if (Operation == noInsert || Operation == noRemove) {
        // Only objects the root owns are filed: an object that merely
        // registers with the root must not appear in its lists.
        if (TkrObjectListBase *list = AObject->Owner() == this ? ListOfKind(AObject->Kind()) : nullptr) {
            if (Operation == noInsert)
                list->Add(AObject);
            else
                list->Remove(AObject);
        }
        FModified = true;
    }
    TkrModelObject::NotifyObject(AObject, Operation);
}

void TkrModelInstance::AddDestroyHook(const void *key, TkrDestroyHook hook)
{
    RemoveDestroyHook(key);
    FDestroyHooks.append({key, std::move(hook)});
}

void TkrModelInstance::RemoveDestroyHook(const void *key)
{
    FDestroyHooks.removeIf([key](const auto &h) { return h.first == key; });
}

void TkrModelInstance::ObjectDestroying(const TkrModelObject *object)
{
    if (!FChangeHooks.isEmpty()) {
        auto *o = const_cast<TkrModelObject *>(object);
        FCreated.remove(o);
        FChanged.remove(o);
        if (FLastChanged == object)
            FLastChanged = nullptr;
        FNotedKinds |= 1u << object->Kind();
        // The owner (an entity losing an attribute) has changed too.
        if (TkrModelObject *owner = object->Owner(); owner && owner != this && !owner->Destroying())
            NoteChanged(owner);
        PostTell();
    }
    // A copy: a hook may remove itself or add another.
    const auto hooks = FDestroyHooks;
    for (const auto &h : hooks)
        h.second(object);
}

void TkrModelInstance::AddChangeHook(const void *key, TkrChangeHook hook)
{
    RemoveChangeHook(key);
    FChangeHooks.append({key, std::move(hook)});
}

void TkrModelInstance::RemoveChangeHook(const void *key)
{
    FChangeHooks.removeIf([key](const auto &h) { return h.first == key; });
    if (FChangeHooks.isEmpty())
        DropNotes();
}

void TkrModelInstance::DropNotes()
{
    FCreated.clear();
    FChanged.clear();
    FNoteOrder.clear();
    FNotedKinds = 0;
    FLastChanged = nullptr;
}

void TkrModelInstance::NoteCreated(TkrModelObject *object)
{
    if (FChangeHooks.isEmpty() || object == this || Destroying())
        return;
    FChanged.remove(object); // an address a freed object had
    FCreated.insert(object);
    FNoteOrder.append(object);
    FNotedKinds |= 1u << object->Kind();
    PostTell();
}

void TkrModelInstance::NoteChanged(TkrModelObject *object)
{
    // The root itself tells of its options (a new target type): everything
    // shown may read otherwise.
    if (object == this && !FChangeHooks.isEmpty() && !Destroying()) {
        FNotedKinds |= 1u << okModel;
        PostTell();
        return;
    }
    if (FChangeHooks.isEmpty() || object == this || object == FLastChanged || Destroying() ||
        object->Destroying())
        return;
    FLastChanged = object;
    FNotedKinds |= 1u << object->Kind();
    if (FCreated.contains(object) || FChanged.contains(object))
        return;
    FChanged.insert(object);
    FNoteOrder.append(object);
    PostTell();
}

void TkrModelInstance::PostTell()
{
    // Changes outside any batch (an edit on the canvas, a grid cell) reach
    // the listeners once the step that made them is over.
    if (FTellPosted || FBatchCount > 0 || !QCoreApplication::instance())
        return;
    FTellPosted = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [cell = LiveCell()] {
            if (auto *m = static_cast<TkrModelInstance *>(*cell)) {
                m->FTellPosted = false;
                m->Tell();
            }
        },
        Qt::QueuedConnection);
}

void TkrModelInstance::EndBatch()
{
    if (FBatchCount > 0 && --FBatchCount == 0)
        Tell();
}

void TkrModelInstance::Tell()
{
    if (FBatchCount > 0 || FNotedKinds == 0 || FChangeHooks.isEmpty())
        return;
    // Objects read while the root updates may be half linked: later.
    if (Updating()) {
        PostTell();
        return;
    }
    TkrModelChanges changes;
    changes.Kinds = FNotedKinds;
    // Taken out first: a listener's own changes start the next summary.
    QSet<TkrModelObject *> created = std::move(FCreated);
    QSet<TkrModelObject *> changed = std::move(FChanged);
    const QList<TkrModelObject *> order = std::move(FNoteOrder);
    DropNotes();
    for (TkrModelObject *o : order) {
        if (created.remove(o))
            changes.Created.append(o);
        else if (changed.remove(o))
            changes.Changed.append(o);
    }
    // A batch for the listeners: what they change is told after them.
    BeginBatch();
    const auto hooks = FChangeHooks;
    for (const auto &h : hooks)
        h.second(changes);
    EndBatch();
}

TkrModelBatch::TkrModelBatch(TkrModelInstance *model)
    : FModel(model)
{
    if (model)
        model->BeginBatch();
}

TkrModelBatch::~TkrModelBatch()
{
    if (TkrModelInstance *m = FModel.Get())
        m->EndBatch();
}

void TkrModelInstance::ClearDBOption()
{
    DBOption.UserName.clear();
    DBOption.ServerName.clear();
    DBOption.Database.clear();
    DBOption.DBVersion = 999999;
    DBOption.DBVersionEx = 99999999;
    DBOption.PostgresPlus = false;
    DBOption.Port = 0;
}
