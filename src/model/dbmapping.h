#pragma once
// A DB mapping: one database of a model that spans several. Entities, views,
// sources and triggers refer to it by ID; it refers to nothing.

#include "common/xmlelement.h"
#include <QString>

#include "common/krtypes.h"
#include "model/listindex.h"
#include "model/modelobject.h"
#include "model/nameservices.h"

class TkrModelInstance;

class TkrDBMapping : public TkrModelObject, public TkrDBMapNames
{
public:
    // AOwner must be the model root.
    TkrDBMapping(TkrModelObject *AOwner, qint64 AID);

    static TkrDBMapping *LoadFromXML(TkrModelInstance *AOwner, const TkrXmlElement &Node);
    void SaveToXML(TkrXmlWriter &writer) const override;

    const QString &Name() const { return FName; }
    void SetName(const QString &v);
    TColor BackColor() const { return FBackColor; }
    void SetBackColor(TColor v) { SetField(FBackColor, v); }
    const QString &Database() const { return FDatabase; }
    void SetDatabase(const QString &v) { SetField(FDatabase, v); }

    QString MappingName() const override { return FName; }
    QString MappingDatabase() const override { return FDatabase; }

private:
    QString FName;
    TColor FBackColor = 0;
    QString FDatabase;
};

// The root's DB mappings, in order of creation. Never frees its items.
class TkrDBMappingList : public TkrTypedList<TkrDBMapping>
{
public:
    // The first mapping whose name matches with a-z folded; none.
    TkrDBMapping *FindName(const QString &AName) const;
    // The mapping with that ID; none.
    TkrDBMapping *FindID(qint64 AID) const;
    QString GetUniqueName(const TkrDBMapping *ADBMapping, const QString &AName, int StartNumber) const;
    void AddToStrings(TkrNamedItems<TkrDBMapping> &S) const;

private:
    TkrListIndex<QString> FByName;
};

// Clears the mapping ID from every table, trigger, view and procedure that
// uses it, before the mapping is freed.
void ReleaseDBMapping(TkrModelInstance &model, qint64 id);
