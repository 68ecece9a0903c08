#pragma once
// A subtype: child entities that specialise one parent entity, each joined
// to it by an identifying relationship that the subtype creates and frees.

#include "common/xmlelement.h"
#include <QString>

#include "common/krtypes.h"
#include "model/modelinstance.h"
#include "model/modelobject.h"

class TkrEntityInstance;
class TkrAttribute;
class TkrRelationInstance;

// Stored by ordinal: complete ("確定") and incomplete ("未確定").
enum TkrSubTypeType : std::uint8_t { rtSubTypeD, rtSubTypeN };

class TkrSubTypeInstance : public TkrModelObject
{
public:
    // AOwner must be the model root.
    TkrSubTypeInstance(TkrModelObject *AOwner, qint64 AID);
    // Frees every member relationship (and with it the columns it created).
    ~TkrSubTypeInstance() override;

    static TkrSubTypeInstance *LoadFromXML(TkrModelInstance *AOwner, const TkrXmlElement &Node, int IDSign);
    void SaveToXML(TkrXmlWriter &writer) const override;
    // A member relationship that goes is taken out; the subtype frees itself
    // with its last member. The parent or the discriminator going is forgotten.
    void NotifyObject(TkrModelObject *AObject, std::uint8_t Operation) override;

    const TkrRelationInstanceList &Relations() const { return FRelations; }
    TkrEntityInstance *ParentEntity() const { return FParentEntity; }
    // Takes the value only while no parent is set.
    void SetParentEntity(TkrEntityInstance *v);
    qsizetype ChildEntityCount() const { return FRelations.Count(); }
    // Raises the list-index error outside 0 .. ChildEntityCount() - 1.
    TkrEntityInstance *GetChildEntity(qsizetype Index) const;
    // A new identifying relationship from the parent to AEntity, unless one
    // of the members already leads to it. The parent must be set.
    void AddChildEntity(TkrEntityInstance *AEntity);
    // Takes r, a relationship of the parent that no group holds, as a member:
    // a merge builds it as its file has it first. False, and nothing taken,
    // when r leads from another parent or to a child already a member.
    bool AdoptChild(TkrRelationInstance *r);
    // Frees the first member leading to AEntity (which may free the subtype).
    void RemoveChildEntity(TkrEntityInstance *AEntity);

    TkrSubTypeType SubTypeType() const { return FSubTypeType; }
    void SetSubTypeType(TkrSubTypeType v);
    TkrAttribute *SubTypeAttribute() const { return FSubTypeAttribute; }
    void SetSubTypeAttribute(TkrAttribute *v);
    const QString &Definition() const { return FDefinition; }
    void SetDefinition(const QString &v) { SetField(FDefinition, v); }
    TkrShowType ShowType() const { return FShowType; }
    // Also sets the show type of every member relationship.
    void SetShowType(TkrShowType v);

private:
    void AdoptMember(TkrRelationInstance *r);

    TkrEntityInstance *FParentEntity = nullptr; // registered with; not owned
    TkrRelationInstanceList FRelations;         // members; freed by the subtype
    TkrSubTypeType FSubTypeType = rtSubTypeD;
    TkrAttribute *FSubTypeAttribute = nullptr; // registered with; an attribute of the parent
    QString FDefinition;
    TkrShowType FShowType = stAll;
};
