#include "model/modelinstance.h"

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

void TkrModelInstance::ObjectDestroying(const TkrModelObject *object) const
{
    // A copy: a hook may remove itself or add another.
    const auto hooks = FDestroyHooks;
    for (const auto &h : hooks)
        h.second(object);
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
