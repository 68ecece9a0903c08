#include "model/inmemory.h"

#include "model/attribute.h"
#include "model/modelinstance.h"
#include "model/modelxml.h"

using namespace Qt::StringLiterals;

QString InMemoryNotSpecified()
{
    return u"未指定"_s;
}

// --- TkrInMemoryTbl ---

TkrInMemoryTbl::TkrInMemoryTbl()
{
    const QString none = InMemoryNotSpecified();
    FDetail = {none, none, none, none};
}

void TkrInMemoryTbl::SaveToXML(TkrXmlWriter &w) const
{
    w.writeStartElement(u"INMEMORY-TABLE"_s);
    XmlWriteBool(w, u"USED-TABLE"_s, FUsedTbl);
    XmlWriteBool(w, u"USED-COLUMN"_s, FUsedCol);
    w.writeAttribute(u"COMPRESSION"_s, FDetail.Comp);
    w.writeAttribute(u"PRIORITY"_s, FDetail.Priority);
    w.writeAttribute(u"DISTRIBUTE"_s, FDetail.Distribute);
    w.writeAttribute(u"DUPLICATE"_s, FDetail.Duplicate);
    w.writeEndElement();
}

void TkrInMemoryTbl::LoadFromXML(const TkrXmlElement &Node)
{
    FUsedTbl = XmlReadBool(Node, u"USED-TABLE"_s);
    FUsedCol = XmlReadBool(Node, u"USED-COLUMN"_s);
    FDetail.Comp = XmlReadStr(Node, u"COMPRESSION"_s);
    FDetail.Priority = XmlReadStr(Node, u"PRIORITY"_s);
    FDetail.Distribute = XmlReadStr(Node, u"DISTRIBUTE"_s);
    FDetail.Duplicate = XmlReadStr(Node, u"DUPLICATE"_s);
}

// --- TkrInMemoryCol ---

TkrInMemoryCol::TkrInMemoryCol()
{
    FDetail.Comp = InMemoryNotSpecified();
}

void TkrInMemoryCol::SaveToXML(TkrXmlWriter &w, const QString &ColName) const
{
    w.writeStartElement(u"INMEMORY-COLUMN"_s);
    w.writeAttribute(u"COLNAME"_s, ColName);
    XmlWriteBool(w, u"USED"_s, FUsed);
    w.writeAttribute(u"COMPRESSION"_s, FDetail.Comp);
    w.writeEndElement();
}

void TkrInMemoryCol::LoadFromXML(const TkrXmlElement &Node)
{
    FUsed = XmlReadBool(Node, u"USED"_s);
    FDetail.Comp = XmlReadStr(Node, u"COMPRESSION"_s);
}

// --- Clause builder ---

namespace {

struct TIMColumn
{
    bool Used = false;
    QString Name;
    QString Comp;
};

// What the clause is built from, gathered from the caller's objects.
struct TIMInf
{
    QString KeyIndent;
    QString OptIndent;
    bool Used = false;
    bool UseCol = false;
    TkrInMemoryDetail Detail;
    QList<TIMColumn> Columns;
};

TIMInf Gather(TIMObjectType AObjType, const TkrInMemoryTbl *ATable, const TkrAttributeList *AColumns,
              const TkrInMemoryInf &APartition)
{
    TIMInf inf;
    switch (AObjType) {
    case TIMObjectType::TABLE:
    case TIMObjectType::COLUMN:
        if (ATable == nullptr)
            break;
        inf.Used = ATable->UsedTbl();
        inf.UseCol = ATable->UsedCol();
        inf.Detail = ATable->Detail();
        if (inf.UseCol && AColumns != nullptr) {
            inf.Columns.reserve(AColumns->Count());
            for (TkrAttribute *a : *AColumns)
                inf.Columns.append({a->InMemory().Used(), a->ColumnName(), a->InMemory().Comp()});
        }
        break;
    case TIMObjectType::TABLESPACE:
        if (ATable == nullptr)
            break;
        inf.Used = ATable->UsedTbl();
        inf.Detail = ATable->Detail();
        break;
    case TIMObjectType::PARTITION:
        inf.KeyIndent = QString(8, u' ');
        inf.OptIndent = QString(4, u' ');
        inf.Used = APartition.bUsed;
        inf.Detail = APartition.wDetail;
        break;
    case TIMObjectType::SUBPARTITION:
        inf.KeyIndent = QString(16, u' ');
        inf.OptIndent = QString(4, u' ');
        inf.Used = APartition.bUsed;
        inf.Detail = APartition.wDetail;
        break;
    case TIMObjectType::NONE:
        break;
    }
    return inf;
}

// An empty choice (a file element without it) gives no clause, as "未指定" does.
bool IsUnset(const QString &choice)
{
    return choice.trimmed().isEmpty() || choice == InMemoryNotSpecified();
}

QString ObjectClause(TIMObjectType AObjType, const TIMInf &inf)
{
    if (!inf.Used)
        return QString();
    const QString crlf = u"\r\n"_s;
    const QString indent = inf.KeyIndent + inf.OptIndent;
    QString clause =
        inf.KeyIndent + (AObjType == TIMObjectType::TABLESPACE ? u"DEFAULT INMEMORY"_s : u"INMEMORY"_s);
    const TkrInMemoryDetail &d = inf.Detail;
    if (!IsUnset(d.Comp)) {
        clause += crlf + indent;
        clause += d.Comp == u"NO MEMCOMPRESS" ? d.Comp : u"MEMCOMPRESS "_s + d.Comp;
    }
    if (!IsUnset(d.Priority))
        clause += crlf + indent + u"PRIORITY "_s + d.Priority;
    if (!IsUnset(d.Distribute))
        clause += crlf + indent + u"DISTRIBUTE "_s + d.Distribute;
    if (!IsUnset(d.Duplicate))
        clause += crlf + indent + d.Duplicate;
    return clause;
}

} // namespace

void GetInMemorySQL(QStringList &S, const TkrModelInstance *AModel, TIMObjectType AObjType,
                    const TkrInMemoryTbl *ATable, const TkrAttributeList *AColumns,
                    const TkrInMemoryInf &APartition)
{
    const TIMInf inf = Gather(AObjType, ATable, AColumns, APartition);
    const QString clause = ObjectClause(AObjType, inf);
    if (!clause.trimmed().isEmpty())
        S.append(clause);
    if (!inf.UseCol)
        return;
    auto q = [AModel](const QString &s) { return AModel ? AModel->DQuote(s) : s; };
    for (const TIMColumn &c : inf.Columns) {
        if (!c.Used)
            S.append(u"NO INMEMORY("_s + q(c.Name) + u")"_s);
        else if (IsUnset(c.Comp) || c.Comp == u"DEFAULT")
            continue;
        else if (c.Comp == u"NO MEMCOMPRESS")
            S.append(u"INMEMORY "_s + c.Comp + u"("_s + q(c.Name) + u")"_s);
        else
            S.append(u"INMEMORY MEMCOMPRESS "_s + c.Comp + u"("_s + q(c.Name) + u")"_s);
    }
}
