#include "model/typetable.h"

#include "common/kroption.h"
#include "model/attribute.h"
#include "model/modelinstance.h"
#include "model/modelxml.h"

using namespace Qt::StringLiterals;

namespace {

// Drops characters 0 to 32 at both ends.
QString TrimLowChars(const QString &s)
{
    qsizetype first = 0;
    qsizetype last = s.size();
    while (first < last && s.at(first).unicode() <= 32)
        ++first;
    while (last > first && s.at(last - 1).unicode() <= 32)
        --last;
    return s.mid(first, last - first);
}

} // namespace

TkrTypeTable::TkrTypeTable(const TkrModelInstance *AModel)
    : FModel(AModel)
{
    Init();
}

int TkrTypeTable::Add(TkrDatabaseType ADBType, const QString &AName, TkrLengthType LengthType,
                      TkrLengthType ScaleType, qint32 DefaultLength, qint32 DefaultScale)
{
    const int index = Count();
    Insert(index, ADBType, AName, LengthType, ScaleType, DefaultLength, DefaultScale);
    return index;
}

void TkrTypeTable::Insert(int Index, TkrDatabaseType ADBType, const QString &AName, TkrLengthType LengthType,
                          TkrLengthType ScaleType, qint32 DefaultLength, qint32 DefaultScale)
{
    FRows.Insert(Index, TTypeTableItem{ADBType, XmlSafeText(AName), LengthType, ScaleType, DefaultLength,
                                       DefaultScale});
}

TkrDatabaseType TkrTypeTable::CurrentDBType() const
{
    return FModel != nullptr ? FModel->DBOption.DBType : gOption.DatabaseType;
}

void TkrTypeTable::RefreshIndex() const
{
    if (FIndexStamp == FRows.Stamp())
        return;
    for (QHash<QString, int> &h : FIndex)
        h.clear();
    const auto &rows = FRows.Rows();
    // Last to first, so that the first row of a name is the one that stays.
    for (int i = int(rows.size()) - 1; i >= 0; --i) {
        const TTypeTableItem &row = rows[std::size_t(i)];
        if (row.FDBType < kDatabaseTypeCount)
            FIndex[row.FDBType].insert(FoldAZ(row.FName), i);
    }
    FIndexStamp = FRows.Stamp();
}

const TTypeTableItem *TkrTypeTable::FindType(TkrDatabaseType ADBType, const QString &Value) const
{
    if (ADBType >= kDatabaseTypeCount)
        return nullptr;
    RefreshIndex();
    const QHash<QString, int> &index = FIndex[ADBType];
    const auto it = index.constFind(FoldAZ(TrimLowChars(Value)));
    return it == index.cend() ? nullptr : &FRows.At(*it);
}

TkrLengthType TkrTypeTable::FindLengthType(const QString &Value) const
{
    const TTypeTableItem *t = FindType(CurrentDBType(), Value);
    return t ? t->FLengthType : ltNone;
}

TkrLengthType TkrTypeTable::FindScaleType(const QString &Value) const
{
    const TTypeTableItem *t = FindType(CurrentDBType(), Value);
    return t ? t->FScaleType : ltNone;
}

qint32 TkrTypeTable::FindDefaultLength(const QString &Value) const
{
    const TTypeTableItem *t = FindType(CurrentDBType(), Value);
    return t ? t->FDefaultLength : 0;
}

qint32 TkrTypeTable::FindDefaultScale(const QString &Value) const
{
    const TTypeTableItem *t = FindType(CurrentDBType(), Value);
    return t ? t->FDefaultScale : 0;
}

void TkrTypeTable::AddCompletionRows()
{
    for (TkrDatabaseType db : {dtMySQL, dtDB2, dtSQLAzure, dtHiRDB, dtSymfoware}) {
        RefreshIndex();
        if (!FIndex[db].isEmpty())
            continue;
        const int first = Count();
        AddBuiltInRowsOf(db);
        // Older files knew these types with slightly different rules.
        for (int i = Count() - 1; i >= first; --i) {
            const QString name = GetName(i);
            if (db == dtMySQL) {
                if (name == u"VARCHAR" || name == u"TINYBLOB" || name == u"TINYTEXT" || name == u"LONGBLOB" ||
                    name == u"LONGTEXT")
                    SetLengthType(i, ltOptional);
                else if (name == u"DATETIME" || name == u"TIMESTAMP" || name == u"TIME")
                    SetLengthType(i, ltNone);
            } else if (db == dtHiRDB) {
                if (name == u"TIMESTAMP")
                    SetLengthType(i, ltNone);
            } else if (db == dtSymfoware) {
                if (name == u"BLOB")
                    Delete(i);
            }
        }
    }
}

void TkrTypeTable::SaveToXML(TkrXmlWriter &w) const
{
    for (const TTypeTableItem &row : FRows.Rows()) {
        w.writeStartElement(u"TYPETABLE"_s);
        XmlWriteInt(w, u"DBTYPE"_s, row.FDBType);
        w.writeAttribute(u"NAME"_s, row.FName);
        XmlWriteInt(w, u"LEN-TYPE"_s, row.FLengthType);
        XmlWriteInt(w, u"SCL-TYPE"_s, row.FScaleType);
        XmlWriteInt(w, u"LENGTH"_s, row.FDefaultLength);
        XmlWriteInt(w, u"SCALE"_s, row.FDefaultScale);
        w.writeEndElement();
    }
}

void TkrTypeTable::LoadFromXML(const TkrXmlElement &Node)
{
    const qint64 dbType = XmlReadInt64(Node, u"DBTYPE"_s, -1);
    if (dbType < 0)
        return; // missing, not a number or negative
    // One-byte fields keep the low byte of what was stored.
    Add(TkrDatabaseType(quint8(dbType)), XmlReadStr(Node, u"NAME"_s),
        TkrLengthType(quint8(XmlReadInt64(Node, u"LEN-TYPE"_s))),
        TkrLengthType(quint8(XmlReadInt64(Node, u"SCL-TYPE"_s))), XmlReadInt(Node, u"LENGTH"_s),
        XmlReadInt(Node, u"SCALE"_s));
}

