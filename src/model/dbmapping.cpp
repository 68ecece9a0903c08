#include "model/dbmapping.h"

#include "common/xmlwriter.h"

#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/modelxml.h"
#include "model/source.h"
#include "model/trigger.h"
#include "model/view.h"

using namespace Qt::StringLiterals;

TkrDBMapping::TkrDBMapping(TkrModelObject *AOwner, qint64 AID)
    : TkrModelObject(RequireOwner(AOwner, okModel), AID, okDBMapping)
{
}

void TkrDBMapping::SetName(const QString &v)
{
    if (SetField(FName, v))
        BumpListKeyEpoch();
}

TkrDBMapping *TkrDBMapping::LoadFromXML(TkrModelInstance *AOwner, const TkrXmlElement &Node)
{
    auto *m = new TkrDBMapping(AOwner, XmlReadObjectID(Node, 1));
    m->FName = XmlReadStr(Node, u"NAME"_s);
    m->FBackColor = XmlReadInt(Node, u"BACKCOLOR"_s);
    m->FDatabase = XmlReadStr(Node, u"DATABASE"_s);
    BumpListKeyEpoch();
    return m;
}

void TkrDBMapping::SaveToXML(TkrXmlWriter &w) const
{
    XmlBeginObject(w, u"DBMAPPING"_s, ID());
    w.writeAttribute(u"NAME"_s, FName);
    XmlWriteInt(w, u"BACKCOLOR"_s, FBackColor);
    w.writeAttribute(u"DATABASE"_s, FDatabase);
    w.writeEndElement();
}

// --- List ---

TkrDBMapping *TkrDBMappingList::FindName(const QString &AName) const
{
    return static_cast<TkrDBMapping *>(FByName.Find(FItems, FoldAZ(AName), [](TkrModelObject *p) {
        return FoldAZ(static_cast<TkrDBMapping *>(p)->Name());
    }));
}

TkrDBMapping *TkrDBMappingList::FindID(qint64 AID) const
{
    // Every mapping is filed with the model root, whose ID index stays current.
    if (FItems.isEmpty() || AID == 0)
        return nullptr;
    return FItems.first()->Owner()->FindID<TkrDBMapping>(AID);
}

QString TkrDBMappingList::GetUniqueName(const TkrDBMapping *ADBMapping, const QString &AName,
                                        int StartNumber) const
{
    return UniqueListName<TkrDBMapping>(FItems, ADBMapping, AName, StartNumber,
                                        [](const TkrDBMapping *p) { return p->Name(); });
}

void TkrDBMappingList::AddToStrings(TkrNamedItems<TkrDBMapping> &S) const
{
    AppendSortedNames<TkrDBMapping>(FItems, S, [](const TkrDBMapping *p) { return p->Name(); });
}

void ReleaseDBMapping(TkrModelInstance &model, qint64 id)
{
    for (TkrEntityInstance *e : model.Entities()) {
        if (e->DBMappingID() == id)
            e->SetDBMappingID(0);
        for (TkrTrigger *t : e->Triggers())
            if (t->DBMappingID() == id)
                t->SetDBMappingID(0);
    }
    for (TkrViewInstance *v : model.Views())
        if (v->DBMappingID() == id)
            v->SetDBMappingID(0);
    for (TkrSource *s : model.Sources())
        if (s->DBMappingID() == id)
            s->SetDBMappingID(0);
}
