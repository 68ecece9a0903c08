#include "model/bufferpool.h"

#include "common/sqltext.h"
#include "model/modelinstance.h"
#include "model/modelxml.h"
#include "model/waitcursor.h"

using namespace Qt::StringLiterals;

TkrDB2BufferPool::TkrDB2BufferPool(TkrModelObject *AOwner, qint64 AID)
    : TkrModelObject(RequireOwner(AOwner, okModel, true), AID, okDB2BufferPool)
{
}

void TkrDB2BufferPool::SetName(const QString &value)
{
    const QString v = XmlSafeText(value);
    if (FName == v)
        return;
    FName = v;
    BumpListKeyEpoch();
}

TkrDB2BufferPool *TkrDB2BufferPool::LoadFromXML(TkrModelInstance *AOwner, const TkrXmlElement &Node)
{
    auto *p = new TkrDB2BufferPool(AOwner, XmlReadObjectID(Node, 1));
    p->FName = XmlReadStr(Node, u"NAME"_s);
    p->FSize = XmlReadInt(Node, u"SIZE"_s);
    p->FPageSize = XmlReadInt(Node, u"PAGESIZE"_s);
    p->FBlockPages = XmlReadInt(Node, u"BLOCKPAGES"_s);
    p->FUnBlockPages = XmlReadInt(Node, u"UNBLOCKPAGES"_s);
    p->FBlockSize = XmlReadInt(Node, u"BLOCKSIZE"_s);
    BumpListKeyEpoch();
    return p;
}

void TkrDB2BufferPool::SaveToXML(TkrXmlWriter &w) const
{
    XmlBeginObject(w, u"DB2BUFFERPOOL"_s, ID());
    w.writeAttribute(u"NAME"_s, FName);
    XmlWriteInt(w, u"SIZE"_s, FSize);
    XmlWriteInt(w, u"PAGESIZE"_s, FPageSize);
    XmlWriteInt(w, u"BLOCKPAGES"_s, FBlockPages);
    XmlWriteInt(w, u"UNBLOCKPAGES"_s, FUnBlockPages);
    XmlWriteInt(w, u"BLOCKSIZE"_s, FBlockSize);
    w.writeEndElement();
}

void TkrDB2BufferPool::GetSQLDrop(QStringList &S) const
{
    const TkrModelInstance *M = OwnerModel();
    if (M == nullptr || M->DBOption.DBType != dtDB2)
        return;
    TkrSQLWaitCursor wait;
    S.append(u"DROP BUFFERPOOL "_s + M->DQuote(FName));
    S.append(GetTerminator(dtDB2));
}

void TkrDB2BufferPool::GetSQLCreate(QStringList &S) const
{
    // Buffer pools exist on DB2 only, so an Azure connection plays no part.
    const TkrModelInstance *M = OwnerModel();
    if (M == nullptr || M->DBOption.DBType != dtDB2)
        return;
    TkrSQLWaitCursor wait;
    S.append(u"CREATE BUFFERPOOL "_s + M->DQuote(FName) + u" SIZE "_s + QString::number(FSize));
    S.append(u"NUMBLOCKPAGES "_s + QString::number(FBlockPages));
    if (FBlockSize != 0)
        S.append(u"BLOCKSIZE "_s + QString::number(FBlockSize));
    if (FPageSize != 0)
        S.append(u"PAGESIZE "_s + QString::number(FPageSize) + u'K');
    S.append(GetTerminator(dtDB2));
}

// --- List ---

TkrDB2BufferPool *TkrDB2BufferPoolList::FindName(const QString &AName) const
{
    return static_cast<TkrDB2BufferPool *>(FByName.Find(FItems, FoldAZ(AName), [](TkrModelObject *p) {
        return FoldAZ(static_cast<TkrDB2BufferPool *>(p)->Name());
    }));
}
