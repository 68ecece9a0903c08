/*
 * Keeps the two halves of a shared link in step: the field that points at the object and the
 * user's entry on that object's notify list. The model file holds such a link as an ID, so the
 * column settings copy IDs out of the pointers before a write. Reading brings back IDs and texts
 * only, and a stored default or rule is then looked up by ID, kind and text.
 */
#include "model/sharedlink.h"

#include "common/krutils.h"
#include "model/attribute.h"
#include "model/modelinstance.h"
#include "model/modelxml.h"

#include "common/xmlwriter.h"

using namespace Qt::StringLiterals;

void UnregisterFrom(TkrModelObject *target, TkrModelObject *self)
{
    if (target != nullptr && !target->Destroying())
        target->NotifyObject(self, noRemove);
}

void RegisterWith(TkrModelObject *target, TkrModelObject *self)
{
    if (target != nullptr)
        target->NotifyObject(self, noInsert);
}

// The field changes before either notification, so a handler that reads it already sees the new
// link. An equal v returns early and registers nothing twice.
void Relink(TkrModelObject *&field, TkrModelObject *v, TkrModelObject *self)
{
    if (field == v)
        return;
    TkrModelObject *old = field;
    field = v;
    UnregisterFrom(old, self);
    RegisterWith(v, self);
}

QString SharedValueOf(const TkrModelObject *o)
{
    const auto *s = dynamic_cast<const TkrSharedValue *>(o);
    return s ? s->SharedValue() : QString();
}

TkrModelObject *FindStoredShared(const TkrModelInstance *root, qint64 id, TkrObjectKind kind,
                                 const QString &text)
{
    if (root == nullptr)
        return nullptr;
    TkrModelObject *found =
        root->NotifyList().FindID(id, [kind](TkrModelObject *p) { return p->Kind() == kind; });
    const auto *s = dynamic_cast<const TkrSharedValue *>(found);
    return s != nullptr && TrimBlank(s->SharedValue()) == TrimBlank(text) ? found : nullptr;
}

void TkrColumnSettings::StoreLinkIDs() const
{
    FDefaultID = FDefault ? FDefault->ID() : 0;
    FRuleID = FRule ? FRule->ID() : 0;
    FCodeDefineID = FCodeDefine ? FCodeDefine->ID() : 0;
}

// Writes the ID fields, not the pointers, so StoreLinkIDs has to run first or old IDs go out.
void TkrColumnSettings::WriteTypeAndDefault(TkrXmlWriter &w) const
{
    w.writeAttribute(u"DATATYPE"_s, FDataType);
    XmlWriteInt(w, u"LENGTH"_s, FDataLength);
    XmlWriteInt(w, u"SCALE"_s, FDataScale);
    XmlWriteBool(w, u"NULL"_s, FNotNull);
    XmlWriteInt(w, u"DEFID"_s, FDefaultID);
    w.writeAttribute(u"DEF"_s, FDefaultValue);
    XmlWriteInt(w, u"RULEID"_s, FRuleID);
}

// Leaves the three object pointers as they are.
void TkrColumnSettings::ReadTypeAndLinks(const TkrXmlElement &Node)
{
    FDataType = XmlReadStr(Node, u"DATATYPE"_s);
    FDataLength = XmlReadInt(Node, u"LENGTH"_s);
    FDataScale = XmlReadInt(Node, u"SCALE"_s);
    FNotNull = XmlReadBool(Node, u"NULL"_s);
    FDefaultID = XmlReadInt64(Node, u"DEFID"_s);
    FDefaultValue = XmlReadStr(Node, u"DEF"_s);
    FRuleID = XmlReadInt64(Node, u"RULEID"_s);
    FRuleValue = XmlReadStr(Node, u"RULE"_s);
    FCodeDefineID = XmlReadInt64(Node, u"CODEDEFINEID"_s);
    FDefinition = XmlReadStr(Node, u"COMMENT"_s);
}
