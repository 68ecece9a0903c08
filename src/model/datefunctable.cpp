#include "model/datefunctable.h"

#include "model/modelxml.h"

using namespace Qt::StringLiterals;

TkrDateTable::TkrDateTable(const TkrModelInstance *AModel)
    : FModel(AModel)
{
    Init();
}

int TkrDateTable::Add(TkrDatabaseType ADBType, const QString &AName)
{
    const int index = Count();
    Insert(index, ADBType, AName);
    return index;
}

void TkrDateTable::Insert(int Index, TkrDatabaseType ADBType, const QString &AName)
{
    TTypeTableItem row;
    row.FDBType = ADBType;
    row.FName = XmlSafeText(AName);
    FRows.Insert(Index, std::move(row));
}

void TkrDateTable::SaveToXML(TkrXmlWriter &w) const
{
    for (const TTypeTableItem &row : FRows.Rows()) {
        w.writeStartElement(u"DATETABLE"_s);
        XmlWriteInt(w, u"DBTYPE"_s, row.FDBType);
        w.writeAttribute(u"NAME"_s, row.FName);
        w.writeEndElement();
    }
}

void TkrDateTable::LoadFromXML(const TkrXmlElement &Node)
{
    const qint64 dbType = XmlReadInt64(Node, u"DBTYPE"_s, -1);
    if (dbType < 0)
        return; // missing, not a number or negative
    Add(TkrDatabaseType(quint8(dbType)), XmlReadStr(Node, u"NAME"_s));
}
