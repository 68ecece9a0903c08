#pragma once
// A trigger of one entity: its CREATE TRIGGER text as lines. The entity owns
// it and frees it with itself.

#include "common/xmlelement.h"
#include <QString>
#include <QStringList>

#include "model/listindex.h"
#include "model/modelobject.h"

class TkrEntityInstance;

class TkrTrigger : public TkrModelObject
{
public:
    // AOwner must be an entity; it becomes the trigger's Entity.
    TkrTrigger(TkrModelObject *AOwner, qint64 AID);
    ~TkrTrigger() override;

    // The stored ID is multiplied by the sign of IDSign (pasted entities
    // bring their triggers); DBMAPPINGID is read as stored.
    static TkrTrigger *LoadFromXML(TkrEntityInstance *AOwner, const TkrXmlElement &Node, int IDSign);
    void SaveToXML(TkrXmlWriter &writer) const override;

    // The CREATE text as one entry (AppendDDLStatement), then the target's
    // terminator line; nothing for a blank text.
    void GetSQLCreate(QStringList &S) const;
    // A trigger goes with its table: nothing to append.
    void GetSQLDrop(QStringList &S) const;

    TkrEntityInstance *Entity() const { return FEntity; }
    const QString &Name() const { return FName; }
    void SetName(const QString &v);
    qint64 DBMappingID() const { return FDBMappingID; }
    void SetDBMappingID(qint64 v) { SetField(FDBMappingID, v); }
    const QString &schema() const { return FSchema; }
    void Setschema(const QString &v) { SetField(FSchema, v); }
    // The lines are held by value: the setter copies.
    const QStringList &DDL() const { return FDDL; }
    void SetDDL(const QStringList &v) { SetField(FDDL, v); }

private:
    TkrEntityInstance *FEntity; // the owner
    QString FName;
    qint64 FDBMappingID = 0;
    QString FSchema;
    QStringList FDDL;
};

// An entity's triggers, in order of creation. Never frees its items.
class TkrTriggerList : public TkrTypedList<TkrTrigger>
{
public:
    // The first trigger whose name matches with a-z folded; none.
    TkrTrigger *FindName(const QString &AName) const;
    QString GetUniqueName(const TkrTrigger *ATrigger, const QString &AName, int StartNumber) const;
    void AddToStrings(TkrNamedItems<TkrTrigger> &S) const;

private:
    TkrListIndex<QString> FByName;
};
