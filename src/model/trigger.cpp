#include "model/trigger.h"

#include "common/xmlwriter.h"

#include "common/sqltext.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/modelxml.h"
#include "model/source.h"
#include "model/waitcursor.h"

using namespace Qt::StringLiterals;

namespace {

TkrEntityInstance *RequireEntity(TkrModelObject *AOwner)
{
    // The entity is whole when its trigger is made; checked before the base
    // registers anything with it.
    auto *e =
        AOwner != nullptr && AOwner->Kind() == okEntity ? dynamic_cast<TkrEntityInstance *>(AOwner) : nullptr;
    if (e == nullptr)
        RaiseInternalError();
    return e;
}

} // namespace

TkrTrigger::TkrTrigger(TkrModelObject *AOwner, qint64 AID)
    : TkrModelObject(RequireEntity(AOwner), AID, okTrigger)
    , FEntity(dynamic_cast<TkrEntityInstance *>(AOwner))
{
}

TkrTrigger::~TkrTrigger()
{
    BeginDestroy();
}

void TkrTrigger::SetName(const QString &v)
{
    if (SetField(FName, v))
        BumpListKeyEpoch();
}

TkrTrigger *TkrTrigger::LoadFromXML(TkrEntityInstance *AOwner, const TkrXmlElement &Node, int IDSign)
{
    auto *t = new TkrTrigger(AOwner, XmlReadObjectID(Node, IDSign));
    t->FName = XmlReadStr(Node, u"NAME"_s);
    t->FSchema = XmlReadStr(Node, u"SCHEMA"_s);
    t->FDBMappingID = XmlReadInt64(Node, u"DBMAPPINGID"_s);
    t->FDDL = QStringList{XmlReadStr(Node, u"DDL"_s)};
    BumpListKeyEpoch();
    return t;
}

void TkrTrigger::SaveToXML(TkrXmlWriter &w) const
{
    XmlBeginObject(w, u"TRIGGER"_s, ID());
    w.writeAttribute(u"NAME"_s, FName);
    w.writeAttribute(u"SCHEMA"_s, FSchema);
    XmlWriteInt(w, u"DBMAPPINGID"_s, FDBMappingID);
    w.writeAttribute(u"DDL"_s, DDLAttributeText(FDDL));
    w.writeEndElement();
}

void TkrTrigger::GetSQLCreate(QStringList &S) const
{
    TkrSQLWaitCursor wait;
    AppendDDLStatement(S, LinesText(FDDL), FModel->DBOption.DBType);
}

void TkrTrigger::GetSQLDrop(QStringList &S) const
{
    Q_UNUSED(S);
}

// --- List ---

TkrTrigger *TkrTriggerList::FindName(const QString &AName) const
{
    return static_cast<TkrTrigger *>(FByName.Find(FItems, FoldAZ(AName), [](TkrModelObject *p) {
        return FoldAZ(static_cast<TkrTrigger *>(p)->Name());
    }));
}

QString TkrTriggerList::GetUniqueName(const TkrTrigger *ATrigger, const QString &AName, int StartNumber) const
{
    return UniqueListName<TkrTrigger>(FItems, ATrigger, AName, StartNumber,
                                      [](const TkrTrigger *p) { return p->Name(); });
}

void TkrTriggerList::AddToStrings(TkrNamedItems<TkrTrigger> &S) const
{
    AppendSortedNames<TkrTrigger>(FItems, S, [](const TkrTrigger *p) { return p->Name(); });
}
