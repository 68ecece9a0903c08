/*
 * Ties a parent entity to its child entities through a list of member relationships, which the
 * subtype owns and frees. Objects tell each other about links through NotifyObject: noInsert when
 * one is made, noRemove when it goes, and losing the last member makes the subtype delete itself.
 * Members come in through AddChildEntity, which creates the relationship, or through AdoptMember,
 * which takes an existing one for AdoptChild and LoadFromXML. Loading finds everything by ID, so
 * the entities and relationships must already be in the model.
 */
#include "model/subtype.h"

#include "common/xmlwriter.h"

#include "model/attribute.h"
#include "model/entity.h"
#include "model/modelxml.h"
#include "model/relationship.h"

using namespace Qt::StringLiterals;

TkrSubTypeInstance::TkrSubTypeInstance(TkrModelObject *AOwner, qint64 AID)
    : TkrModelObject(RequireOwner(AOwner, okModel), AID, okSubType)
{
}

TkrSubTypeInstance::~TkrSubTypeInstance()
{
    // Each member stops reporting to the subtype before it is freed, so the
    // list shrinks only here.
    while (!FRelations.IsEmpty()) {
        const qsizetype last = FRelations.Count() - 1;
        TkrRelationInstance *r = FRelations.GetItem(last);
        FRelations.Delete(last);
        r->NotifyObject(this, noRemove);
        delete r;
    }
    // The setter sends the attribute noRemove, the counterpart of the noInsert it got when it was
    // set.
    SetSubTypeAttribute(nullptr);
    // Unregistered even from a parent that is being destroyed: the subtype
    // may go with its last member while the parent still walks its list.
    if (FParentEntity)
        FParentEntity->NotifyObject(this, noRemove);
    FParentEntity = nullptr;
    BeginDestroy();
}

void TkrSubTypeInstance::NotifyObject(TkrModelObject *AObject, std::uint8_t Operation)
{
    if (AObject != nullptr) {
        if (AObject->Kind() == okRelation && (Operation == noInsert || Operation == noRemove)) {
            if (Operation == noInsert) {
                // A relationship that AdoptMember has already listed may report itself as well;
                // the check keeps it from being listed, and later freed, twice.
                if (!FRelations.Contains(AObject))
                    FRelations.Add(AObject);
            } else if (FRelations.Remove(AObject) >= 0 && FRelations.IsEmpty() && !Destroying()) {
                // The base class is told first because the object is gone after the delete; the
                // return then skips the common call at the end.
                TkrModelObject::NotifyObject(AObject, Operation);
                delete this;
                return;
            }
        } else if (Operation == noRemove) {
            if (AObject == FParentEntity)
                FParentEntity = nullptr;
            // Cleared through its setter, which also marks the model modified; the parent pointer
            // above is just reset.
            if (AObject == FSubTypeAttribute)
                SetSubTypeAttribute(nullptr);
        }
    }
    TkrModelObject::NotifyObject(AObject, Operation);
}

void TkrSubTypeInstance::SetParentEntity(TkrEntityInstance *v)
{
    // A second parent is ignored without an error. Only the removal of the current parent, seen in
    // NotifyObject, makes room for another.
    if (FParentEntity != nullptr || v == nullptr)
        return;
    FParentEntity = v;
    // Registered so that a parent deleted while the subtype has no member
    // cannot leave it dangling.
    FParentEntity->NotifyObject(this, noInsert);
}

TkrEntityInstance *TkrSubTypeInstance::GetChildEntity(qsizetype Index) const
{
    return FRelations.GetItem(Index)->ChildEntity();
}

void TkrSubTypeInstance::AdoptMember(TkrRelationInstance *r)
{
    // Makes no checks: callers must have made sure that r has no subtype and is not in the list
    // yet.
    FRelations.Add(r);
    r->FSubType = this;
    r->NotifyObject(this, noInsert);
}

void TkrSubTypeInstance::AddChildEntity(TkrEntityInstance *AEntity)
{
    if (AEntity == nullptr)
        return;
    if (FParentEntity == nullptr)
        RaiseInternalError();
    // Each child entity is joined once, so adding one that is already a member changes nothing.
    for (TkrRelationInstance *r : FRelations)
        if (r->ChildEntity() == AEntity)
            return;
    auto *r = new TkrRelationInstance(Owner(), FModel->MaxID(), FParentEntity, AEntity);
    r->SetRelationType(rtIdentifying);
    r->NotifyObject(this, noInsert);
    r->FSubType = this;
    FRelations.Add(r);
}

bool TkrSubTypeInstance::AdoptChild(TkrRelationInstance *r)
{
    if (!r || r->SubType() || !FParentEntity || r->ParentEntity() != FParentEntity)
        return false;
    // The child is compared too, since a different relationship may already lead to the same
    // entity.
    for (const TkrRelationInstance *m : FRelations)
        if (m == r || m->ChildEntity() == r->ChildEntity())
            return false;
    AdoptMember(r);
    MarkModified();
    return true;
}

void TkrSubTypeInstance::RemoveChildEntity(TkrEntityInstance *AEntity)
{
    for (TkrRelationInstance *r : FRelations) {
        if (r->ChildEntity() == AEntity) {
            delete r; // reports back, which may free this subtype
            // The loop must end here: the delete can shrink the list being walked or free this
            // object, so neither may be touched again.
            return;
        }
    }
}

void TkrSubTypeInstance::SetSubTypeType(TkrSubTypeType v)
{
    if (SetField(FSubTypeType, v))
        Invalidate();
}

void TkrSubTypeInstance::SetSubTypeAttribute(TkrAttribute *v)
{
    if (FSubTypeAttribute == v)
        return;
    TkrAttribute *old = FSubTypeAttribute;
    if (old)
        old->NotifyObject(this, noRemove);
    FSubTypeAttribute = v;
    MarkModified();
    if (v)
        v->NotifyObject(this, noInsert);
}

void TkrSubTypeInstance::SetShowType(TkrShowType v)
{
    if (!SetField(FShowType, v))
        return;
    for (TkrRelationInstance *r : FRelations)
        r->SetShowType(v);
    ChangedModelType();
}

void TkrSubTypeInstance::SaveToXML(TkrXmlWriter &w) const
{
    XmlBeginObject(w, u"SUBTYPE"_s, ID());
    XmlWriteInt(w, u"S-TYPE"_s, FSubTypeType);
    XmlWriteInt(w, u"ATTR"_s, FSubTypeAttribute ? FSubTypeAttribute->ID() : 0);
    w.writeAttribute(u"COMMENT"_s, FDefinition);
    XmlWriteInt(w, u"SHOWTYPE"_s, FShowType);
    XmlWriteInt(w, u"P-ENTITY"_s, FParentEntity ? FParentEntity->ID() : 0);
    // Only member IDs are written; the relationships themselves are stored elsewhere and looked up
    // again on load.
    for (TkrModelObject *r : FRelations.RawItems()) {
        w.writeStartElement(u"C-ENTITY"_s);
        XmlWriteInt(w, u"ID"_s, r->ID());
        w.writeEndElement();
    }
    w.writeEndElement();
}

TkrSubTypeInstance *TkrSubTypeInstance::LoadFromXML(TkrModelInstance *AOwner, const TkrXmlElement &Node,
                                                    int IDSign)
{
    // Every referenced ID is multiplied by this sign, so with -1 a stored 12 is looked up as -12.
    const int S = IDSignOf(IDSign);
    auto *s = new TkrSubTypeInstance(AOwner, XmlReadObjectID(Node, IDSign));
    const int kind = XmlReadInt(Node, u"S-TYPE"_s);
    // Any number other than rtSubTypeN, such as 7, is read as rtSubTypeD.
    s->FSubTypeType = kind == rtSubTypeN ? rtSubTypeN : rtSubTypeD;
    s->FDefinition = XmlReadStr(Node, u"COMMENT"_s);
    const int show = XmlReadInt(Node, u"SHOWTYPE"_s);
    s->FShowType = show >= stAll && show <= stPhysical ? TkrShowType(show) : stAll;
    if (auto *parent = AOwner->FindID<TkrEntityInstance>(XmlReadInt64(Node, u"P-ENTITY"_s) * S)) {
        // The attribute is searched for within the parent, so without a parent ATTR is not used
        // and the attribute stays null.
        s->SetParentEntity(parent);
        s->SetSubTypeAttribute(parent->FindID<TkrAttribute>(XmlReadInt64(Node, u"ATTR"_s) * S));
    }
    XmlForEachChild(Node, [&](const TkrXmlElement &c) {
        if (c.tagName() != u"C-ENTITY")
            return;
        auto *r = AOwner->FindID<TkrRelationInstance>(XmlReadInt64(c, u"ID"_s) * S);
        // A relationship belongs to one subtype and is listed once: it is
        // freed through the list.
        if (r && r->SubType() == nullptr && !s->FRelations.Contains(r))
            s->AdoptMember(r);
    });
    return s;
}
