#include "model/dbcolumnmap.h"

#include "model/modelxml.h"

TkrDBColumnMap::TkrDBColumnMap(TkrModelInstance *AModel, const TXmlNames &Names)
    : FModel(AModel)
    , FNames(Names)
{
}

int TkrDBColumnMap::Add(TkrDatabaseType ADBType, const QString &Ora, const QString &SQL, const QString &Pgs,
                        const QString &MyS, const QString &DB2, const QString &AZR, const QString &HiR,
                        const QString &Sfw)
{
    const int index = Count();
    Insert(index, ADBType, Ora, SQL, Pgs, MyS, DB2, AZR, HiR, Sfw);
    return index;
}

void TkrDBColumnMap::Insert(int Index, TkrDatabaseType ADBType, const QString &Ora, const QString &SQL,
                            const QString &Pgs, const QString &MyS, const QString &DB2, const QString &AZR,
                            const QString &HiR, const QString &Sfw)
{
    TDBColumnMapItem row;
    row.FDBType = ADBType;
    row.FColumns = {Ora, SQL, Pgs, MyS, DB2, AZR, HiR, Sfw};
    for (QString &c : row.FColumns)
        c = XmlSafeText(c);
    FRows.Insert(Index, std::move(row));
}

QString TkrDBColumnMap::GetColumn(int Index, TkrDatabaseType Column) const
{
    const TDBColumnMapItem &row = FRows.At(Index);
    if (Column >= kDatabaseTypeCount)
        RaiseListIndexError(Column);
    return row.FColumns[Column];
}

void TkrDBColumnMap::SetColumn(int Index, TkrDatabaseType Column, const QString &Value)
{
    if (Column >= kDatabaseTypeCount)
        RaiseListIndexError(Column);
    FRows.Edit(Index).FColumns[Column] = XmlSafeText(Value);
}

void TkrDBColumnMap::RefreshIndex() const
{
    if (FIndexStamp == FRows.Stamp())
        return;
    for (QHash<QString, int> &h : FIndex)
        h.clear();
    const auto &rows = FRows.Rows();
    // Last to first, so that the first row of a key is the one that stays.
    for (int i = int(rows.size()) - 1; i >= 0; --i) {
        const TDBColumnMapItem &row = rows[std::size_t(i)];
        if (row.FDBType >= kDatabaseTypeCount)
            continue; // a tag of no known type is never used
        FIndex[row.FDBType].insert(row.FColumns[row.FDBType], i);
    }
    FIndexStamp = FRows.Stamp();
}

QString TkrDBColumnMap::Convert(const QString &S, TkrDatabaseType OriDBType, TkrDatabaseType AheDBType) const
{
    if (OriDBType >= kDatabaseTypeCount || AheDBType >= kDatabaseTypeCount)
        return S;
    RefreshIndex();
    const auto it = FIndex[OriDBType].constFind(S);
    if (it == FIndex[OriDBType].cend())
        return S;
    return FRows.At(*it).FColumns[AheDBType];
}

void TkrDBColumnMap::SaveToXML(TkrXmlWriter &w) const
{
    const QString element = QString::fromUtf16(FNames.Element);
    w.writeStartElement(element);
    const auto &rows = FRows.Rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TDBColumnMapItem &row = rows[i];
        w.writeStartElement(element + QString::number(i));
        XmlWriteInt(w, QStringLiteral("DBTYPE"), row.FDBType);
        for (int c = 0; c < kDatabaseTypeCount; ++c)
            w.writeAttribute(QString::fromUtf16(FNames.Columns[std::size_t(c)]),
                             row.FColumns[std::size_t(c)]);
        w.writeEndElement();
    }
    w.writeEndElement();
}

void TkrDBColumnMap::LoadFromXML(const TkrXmlElement &RootNode)
{
    XmlForEachChild(RootNode, [this](const TkrXmlElement &e) {
        TDBColumnMapItem row;
        // a one-byte field: the low byte of what was stored
        row.FDBType = TkrDatabaseType(quint8(XmlReadInt64(e, QStringLiteral("DBTYPE"), 0)));
        for (int c = 0; c < kDatabaseTypeCount; ++c)
            row.FColumns[std::size_t(c)] = XmlReadStr(e, QString::fromUtf16(FNames.Columns[std::size_t(c)]));
        FRows.Add(std::move(row));
    });
}
