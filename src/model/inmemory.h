#pragma once
// In-memory column-store options of tables, columns, tablespaces and
// partitions, and the builder of their INMEMORY clause lines.
//
// Every choice is kept as the text the DDL carries; "未指定" leaves the option
// out, and so does an empty or blank text (a file element without the choice).

#include "common/xmlelement.h"
#include <QString>
#include <QStringList>
#include "common/krutils.h"
#include "common/xmlwriter.h"

#include <cstdint>

class TkrModelInstance;
class TkrAttributeList;

// The text that leaves an option out of the DDL.
QString InMemoryNotSpecified();

struct TkrInMemoryDetail
{
    QString Comp;       // "NO MEMCOMPRESS" or the words after MEMCOMPRESS
    QString Priority;   // the words after PRIORITY
    QString Distribute; // the words after DISTRIBUTE
    QString Duplicate;  // the whole duplication clause

    bool operator==(const TkrInMemoryDetail &) const = default;
};

// Settings of one partition or sub-partition.
struct TkrInMemoryInf
{
    bool bUsed = false;
    TkrInMemoryDetail wDetail;

    bool operator==(const TkrInMemoryInf &) const = default;
};

// The object a clause is built for (stored by ordinal by the editors).
enum class TIMObjectType : std::uint8_t { NONE, TABLE, COLUMN, TABLESPACE, PARTITION, SUBPARTITION };

// Options of a table or a tablespace. Plain data, owned by its table or
// tablespace; setters only store.
class TkrInMemoryTbl
{
public:
    TkrInMemoryTbl();

    bool UsedTbl() const { return FUsedTbl; }
    void SetUsedTbl(bool v) { FUsedTbl = v; }
    bool UsedCol() const { return FUsedCol; }
    void SetUsedCol(bool v) { FUsedCol = v; }
    const QString &Comp() const { return FDetail.Comp; }
    void SetComp(const QString &v) { FDetail.Comp = XmlSafeText(v); }
    const QString &Priority() const { return FDetail.Priority; }
    void SetPriority(const QString &v) { FDetail.Priority = XmlSafeText(v); }
    const QString &Distribute() const { return FDetail.Distribute; }
    void SetDistribute(const QString &v) { FDetail.Distribute = XmlSafeText(v); }
    const QString &Duplicate() const { return FDetail.Duplicate; }
    void SetDuplicate(const QString &v) { FDetail.Duplicate = XmlSafeText(v); }
    const TkrInMemoryDetail &Detail() const { return FDetail; }

    // Appends "INMEMORY-TABLE" (no ID, every attribute written).
    void SaveToXML(TkrXmlWriter &writer) const;
    // Reads an "INMEMORY-TABLE" element; missing texts read empty.
    void LoadFromXML(const TkrXmlElement &Node);

private:
    bool FUsedTbl = false;
    bool FUsedCol = false;
    TkrInMemoryDetail FDetail;
};

// Options of one column: only the compression is used.
class TkrInMemoryCol
{
public:
    TkrInMemoryCol();

    bool Used() const { return FUsed; }
    void SetUsed(bool v) { FUsed = v; }
    const QString &Comp() const { return FDetail.Comp; }
    void SetComp(const QString &v) { FDetail.Comp = XmlSafeText(v); }

    // Appends "INMEMORY-COLUMN"; ColName is the owning column's physical name.
    void SaveToXML(TkrXmlWriter &writer, const QString &ColName) const;
    // Reads "USED" and "COMPRESSION"; the entity matches "COLNAME".
    void LoadFromXML(const TkrXmlElement &Node);

private:
    bool FUsed = false;
    TkrInMemoryDetail FDetail;
};

// Appends the INMEMORY clause lines of one object to S. ATable serves TABLE,
// COLUMN and TABLESPACE (none: nothing), AColumns the column entries of a
// table, APartition PARTITION and SUBPARTITION. AModel quotes column names
// (none: unquoted). One entry may hold several lines joined by CR LF.
void GetInMemorySQL(QStringList &S, const TkrModelInstance *AModel, TIMObjectType AObjType,
                    const TkrInMemoryTbl *ATable, const TkrAttributeList *AColumns,
                    const TkrInMemoryInf &APartition);
