#include "model/definition.h"

#include <QCollator>
#include <QXmlStreamWriter>

#include <algorithm>

#include "model/domain.h"
#include "model/modelinstance.h"
#include "model/modelxml.h"

using namespace Qt::StringLiterals;

namespace {

TkrModelObject *RequireRoot(TkrModelObject *AOwner)
{
    // Checked before the base registers anything with the owner.
    if (AOwner == nullptr || AOwner->Kind() != okModel)
        RaiseInternalError();
    return AOwner;
}

void WriteNameValue(QXmlStreamWriter &w, const QString &element, qint64 id, const QString &name,
                    const QString &value)
{
    XmlBeginObject(w, element, id);
    w.writeAttribute(u"L-NAME"_s, name);
    w.writeAttribute(u"VALUE"_s, value);
    w.writeEndElement();
}

} // namespace

void AppendSortedNames(TkrNamedObjectList Items, TkrNamedObjectList &S)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(Items.begin(), Items.end(), [&](const TkrNamedObject &a, const TkrNamedObject &b) {
        return collator.compare(a.Name, b.Name) < 0;
    });
    S.append(Items);
}

// --- TkrDefault ---

TkrDefault::TkrDefault(TkrModelObject *AOwner, qint64 AID)
    : TkrModelObject(RequireRoot(AOwner), AID, okDefault)
{
}

void TkrDefault::SetValue(const QString &v)
{
    if (FValue == v)
        return;
    FValue = v;
    MarkModified();
    // Users are registered and whole; each keeps this default.
    FNotifyList.ForEachBackward([&](TkrModelObject *p) {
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
    });
}

void TkrDefault::SaveToXML(QXmlStreamWriter &w) const
{
    WriteNameValue(w, u"DEF"_s, ID(), FName, FValue);
}

TkrDefault *TkrDefault::LoadFromXML(TkrModelInstance *AOwner, const QDomElement &Node)
{
    auto *d = new TkrDefault(AOwner, XmlReadObjectID(Node, 1));
    d->FName = XmlReadStr(Node, u"L-NAME"_s);
    d->FValue = XmlReadStr(Node, u"VALUE"_s);
    return d;
}

// --- TkrRule ---

TkrRule::TkrRule(TkrModelObject *AOwner, qint64 AID)
    : TkrModelObject(RequireRoot(AOwner), AID, okRule)
{
}

void TkrRule::SetValue(const QString &v)
{
    if (FValue == v)
        return;
    FValue = v;
    MarkModified();
    // Plain field writes everywhere, attributes included.
    FNotifyList.ForEachBackward([&](TkrModelObject *p) {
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
    });
}

void TkrRule::SaveToXML(QXmlStreamWriter &w) const
{
    WriteNameValue(w, u"RULE"_s, ID(), FName, FValue);
}

TkrRule *TkrRule::LoadFromXML(TkrModelInstance *AOwner, const QDomElement &Node)
{
    auto *r = new TkrRule(AOwner, XmlReadObjectID(Node, 1));
    r->FName = XmlReadStr(Node, u"L-NAME"_s);
    r->FValue = XmlReadStr(Node, u"VALUE"_s);
    return r;
}

// --- TkrCodeDefine ---

TkrCodeDefine::TkrCodeDefine(TkrModelObject *AOwner, qint64 AID)
    : TkrModelObject(RequireRoot(AOwner), AID, okCodeDefine)
{
}

void TkrCodeDefine::SaveToXML(QXmlStreamWriter &w) const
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

TkrCodeDefine *TkrCodeDefine::LoadFromXML(TkrModelInstance *AOwner, const QDomElement &Node)
{
    auto *c = new TkrCodeDefine(AOwner, XmlReadObjectID(Node, 1));
    c->FName = XmlReadStr(Node, u"NAME"_s);
    c->FSeiyaku = XmlReadBool(Node, u"SEIYAKU"_s);
    c->FToEntity = XmlReadBool(Node, u"TOENTITY"_s);
    // Every child counts as one code, whatever its name.
    XmlForEachChild(Node, [&](const QDomElement &e) {
        c->FCodeList.append(XmlReadStr(e, u"CODE"_s));
        c->FCodeNameList.append(XmlReadStr(e, u"CODENAME"_s));
    });
    return c;
}
