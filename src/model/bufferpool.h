#pragma once
// A DB2 buffer pool of a model and its statements. Tablespaces name their
// pool by text, so a pool owns nothing and nothing points at it.

#include "common/xmlelement.h"
#include <QString>
#include <QStringList>
#include "common/xmlwriter.h"

#include "model/listindex.h"
#include "model/modelobject.h"

class TkrModelInstance;

class TkrDB2BufferPool : public TkrModelObject
{
public:
    // AOwner must be the model root (or none, for a scratch copy).
    TkrDB2BufferPool(TkrModelObject *AOwner, qint64 AID);

    // Reads a "DB2BUFFERPOOL" element into a new pool of AOwner; IDs as stored.
    static TkrDB2BufferPool *LoadFromXML(TkrModelInstance *AOwner, const TkrXmlElement &Node);
    void SaveToXML(TkrXmlWriter &writer) const override;

    // Append the statement lines; nothing unless the model targets DB2.
    void GetSQLDrop(QStringList &S) const;
    void GetSQLCreate(QStringList &S) const;

    // The properties store only: the dialogs mark the model themselves.
    const QString &Name() const { return FName; }
    void SetName(const QString &v);
    // In pages.
    int Size() const { return FSize; }
    void SetSize(int v) { FSize = v; }
    // In KB: 4, 8, 16 or 32; 0 for none.
    int PageSize() const { return FPageSize; }
    void SetPageSize(int v) { FPageSize = v; }
    int BlockPages() const { return FBlockPages; }
    void SetBlockPages(int v) { FBlockPages = v; }
    // Kept and stored; no statement uses it.
    int UnBlockPages() const { return FUnBlockPages; }
    void SetUnBlockPages(int v) { FUnBlockPages = v; }
    // In pages; 0 for none.
    int BlockSize() const { return FBlockSize; }
    void SetBlockSize(int v) { FBlockSize = v; }

private:
    QString FName;
    int FSize = 0;
    int FPageSize = 0;
    int FBlockPages = 0;
    int FUnBlockPages = 0;
    int FBlockSize = 0;
};

// The root's buffer pools, in order of creation. Never frees its items.
class TkrDB2BufferPoolList : public TkrTypedList<TkrDB2BufferPool>
{
public:
    // The first pool whose name matches with a-z folded; none.
    TkrDB2BufferPool *FindName(const QString &AName) const;

private:
    TkrListIndex<QString> FByName;
};
