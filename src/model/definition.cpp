#include "model/definition.h"

#include "common/xmlwriter.h"

#include "model/domain.h"
#include "model/modelinstance.h"
#include "model/modelxml.h"

using namespace Qt::StringLiterals;

// --- TkrSharedDefinition ---

TkrSharedDefinition::TkrSharedDefinition(TkrModelObject *AOwner, qint64 AID, TkrObjectKind AKind,
                                         const char16_t *Element)
    : TkrModelObject(RequireOwner(AOwner, okModel), AID, AKind)
    , FElement(Element)
{
}

void TkrSharedDefinition::SetValue(const QString &value)
{
    const QString v = XmlSafeText(value);
    if (!SetField(FValue, v))
        return;
    // Users are registered and whole.
    FNotifyList.ForEachBackward([&](TkrModelObject *p) { HandOnValue(p, v); });
}

void TkrSharedDefinition::SaveToXML(TkrXmlWriter &w) const
{
    XmlBeginObject(w, QString::fromUtf16(FElement), ID());
    w.writeAttribute(u"L-NAME"_s, FName);
    w.writeAttribute(u"VALUE"_s, FValue);
    w.writeEndElement();
}

template <class T> T *TkrSharedDefinition::LoadNameValue(TkrModelInstance *AOwner, const TkrXmlElement &Node)
{
    T *d = new T(AOwner, XmlReadObjectID(Node, 1));
    TkrSharedDefinition *base = d;
    base->FName = XmlReadStr(Node, u"L-NAME"_s);
    base->FValue = XmlReadStr(Node, u"VALUE"_s);
    return d;
}

// --- TkrDefault ---

TkrDefault::TkrDefault(TkrModelObject *AOwner, qint64 AID)
    : TkrSharedDefinition(AOwner, AID, okDefault, u"DEF")
{
}

void TkrDefault::HandOnValue(TkrModelObject *p, const QString &v)
{
    switch (p->Kind()) {
    case okDomainGroup:
        if (auto *g = dynamic_cast<TkrDomainGroup *>(p); g && g->FDefault == this)
            g->FDefaultValue = v;
        break;
    case okDomain:
        if (auto *d = dynamic_cast<TkrDomain *>(p); d && d->FDefault == this)
            d->FDefaultValue = v;
        break;
    case okAttribute:
        if (auto *a = dynamic_cast<TkrAttribute *>(p); a && a->DefaultObject() == this)
            a->SetDefaultValue(v);
        break;
    default:
        break;
    }
}

TkrDefault *TkrDefault::LoadFromXML(TkrModelInstance *AOwner, const TkrXmlElement &Node)
{
    return LoadNameValue<TkrDefault>(AOwner, Node);
}

// --- TkrRule ---

TkrRule::TkrRule(TkrModelObject *AOwner, qint64 AID)
    : TkrSharedDefinition(AOwner, AID, okRule, u"RULE")
{
}

void TkrRule::HandOnValue(TkrModelObject *p, const QString &v)
{
    // Plain field writes everywhere, attributes included.
    switch (p->Kind()) {
    case okDomainGroup:
        if (auto *g = dynamic_cast<TkrDomainGroup *>(p); g && g->FRule == this)
            g->FRuleValue = v;
        break;
    case okDomain:
        if (auto *d = dynamic_cast<TkrDomain *>(p); d && d->FRule == this)
            d->FRuleValue = v;
        break;
    case okAttribute:
        if (auto *a = dynamic_cast<TkrAttribute *>(p); a && a->RuleObject() == this)
            a->FRuleValue = v;
        break;
    default:
        break;
    }
}

TkrRule *TkrRule::LoadFromXML(TkrModelInstance *AOwner, const TkrXmlElement &Node)
{
    return LoadNameValue<TkrRule>(AOwner, Node);
}

// --- TkrCodeDefine ---

TkrCodeDefine::TkrCodeDefine(TkrModelObject *AOwner, qint64 AID)
    : TkrModelObject(RequireOwner(AOwner, okModel), AID, okCodeDefine)
{
}

void TkrCodeDefine::SaveToXML(TkrXmlWriter &w) const
{
    XmlBeginObject(w, u"CODEDEFINE"_s, ID());
    w.writeAttribute(u"NAME"_s, FName);
    XmlWriteBoolText(w, u"SEIYAKU"_s, FSeiyaku);
    XmlWriteBoolText(w, u"TOENTITY"_s, FToEntity);
    for (qsizetype i = 0; i < FCodeList.size(); ++i) {
        w.writeStartElement(u"DEFINES"_s);
        w.writeAttribute(u"CODE"_s, FCodeList.at(i));
        // A code without a display name (lists out of step) gets an empty one.
        w.writeAttribute(u"CODENAME"_s, FCodeNameList.value(i));
        w.writeEndElement();
    }
    w.writeEndElement();
}

TkrCodeDefine *TkrCodeDefine::LoadFromXML(TkrModelInstance *AOwner, const TkrXmlElement &Node)
{
    auto *c = new TkrCodeDefine(AOwner, XmlReadObjectID(Node, 1));
    c->FName = XmlReadStr(Node, u"NAME"_s);
    c->FSeiyaku = XmlReadBool(Node, u"SEIYAKU"_s);
    c->FToEntity = XmlReadBool(Node, u"TOENTITY"_s);
    // Every child counts as one code, whatever its name.
    XmlForEachChild(Node, [&](const TkrXmlElement &e) {
        c->FCodeList.append(XmlReadStr(e, u"CODE"_s));
        c->FCodeNameList.append(XmlReadStr(e, u"CODENAME"_s));
    });
    return c;
}
