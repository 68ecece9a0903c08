#pragma once
// The links of columns, domains and groups to the objects they share (a
// domain, group, default, rule or code set). The linked object keeps its
// users on its notify list: its changes and its removal reach them there.

#include <QString>

#include "common/xmlelement.h"
#include "model/modelobject.h"

class TkrModelInstance;
class TkrXmlWriter;

// Self registers with target, or leaves it; a target that is being
// destroyed has already taken self off its list.
void RegisterWith(TkrModelObject *target, TkrModelObject *self);
void UnregisterFrom(TkrModelObject *target, TkrModelObject *self);

// Points field at v and moves self's registration, without marking the model.
void Relink(TkrModelObject *&field, TkrModelObject *v, TkrModelObject *self);

// The value of a shared default or rule; empty for anything else.
QString SharedValueOf(const TkrModelObject *o);

// The root's object of that kind and ID whose shared value is text after
// trimming: what a stored link to a default or rule comes back to. None for
// ID 0 or a value that no longer matches.
TkrModelObject *FindStoredShared(const TkrModelInstance *root, qint64 id, TkrObjectKind kind,
                                 const QString &text);

// Moves self's link in field to v with the registration, takes v's shared
// value into value when one is given, and lets handOn(old) pass v to the
// users still on the old object.
template <class HandOn>
void MoveLink(TkrModelObject *self, TkrModelObject *&field, TkrModelObject *v, QString *value, HandOn handOn)
{
    TkrModelObject *old = field;
    UnregisterFrom(old, self);
    if (v != nullptr) {
        if (value != nullptr)
            *value = SharedValueOf(v);
        RegisterWith(v, self);
    }
    handOn(old);
    field = v;
}

inline void MoveLink(TkrModelObject *self, TkrModelObject *&field, TkrModelObject *v, QString *value)
{
    MoveLink(self, field, v, value, [](TkrModelObject *) {});
}

// The type, texts and shared links a column carries and a domain or group
// proposes, with the IDs the model file stores for the links.
class TkrColumnSettings
{
protected:
    // The stored IDs become those of the linked objects (before a write).
    void StoreLinkIDs() const;
    // The type and the default as every element writes them, up to the
    // rule's ID; the reading of all of them.
    void WriteTypeAndDefault(TkrXmlWriter &w) const;
    void ReadTypeAndLinks(const TkrXmlElement &Node);
    // AObject is leaving the model: each link to it goes through the owner's setter.
    template <class Owner> void DropLinksTo(Owner &owner, const TkrModelObject *AObject) const
    {
        if (AObject == FDefault)
            owner.SetDefaultObject(nullptr);
        if (AObject == FRule)
            owner.SetRuleObject(nullptr);
        if (AObject == FCodeDefine)
            owner.SetCodeDefineObject(nullptr);
    }

    QString FDataType;
    int FDataLength = 0;
    int FDataScale = 0;
    bool FNotNull = false;
    TkrModelObject *FDefault = nullptr; // registered with; a TkrDefault
    QString FDefaultValue;
    TkrModelObject *FRule = nullptr; // registered with; a TkrRule
    QString FRuleValue;
    TkrModelObject *FCodeDefine = nullptr; // registered with; a TkrCodeDefine
    QString FDefinition;
    // Refreshed from the references by every write of the element.
    mutable qint64 FDefaultID = 0;
    mutable qint64 FRuleID = 0;
    mutable qint64 FCodeDefineID = 0;
};
