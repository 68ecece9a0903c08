#pragma once
// The expressions that give the current date or time, per target database
// type; offered as date defaults and accepted by the model check.

#include "common/xmlelement.h"
#include <QString>
#include "common/xmlwriter.h"

#include "model/typetable.h"

class TkrDateTable
{
public:
    // Keeps the model (not owned, may be none) and starts with the built-in rows.
    explicit TkrDateTable(const TkrModelInstance *AModel = nullptr);
    Q_DISABLE_COPY_MOVE(TkrDateTable)

    const TkrModelInstance *Model() const { return FModel; }

    int Count() const { return FRows.Count(); }
    int Capacity() const { return FRows.Capacity(); }
    void SetCapacity(int Value) { FRows.SetCapacity(Value); }

    // Clear, then the built-in rows of every target type.
    void Init();
    int Add(TkrDatabaseType ADBType, const QString &AName);
    void Insert(int Index, TkrDatabaseType ADBType, const QString &AName);
    void Delete(int Index) { FRows.Delete(Index); }
    void Clear() { FRows.Clear(); }
    void AddDateTable(const TkrDateTable &Source) { FRows.Append(Source.FRows); }
    void Assign(const TkrDateTable &Source) { FRows.Assign(Source.FRows); }

    TkrDatabaseType GetDBType(int Index) const { return FRows.At(Index).FDBType; }
    void SetDBType(int Index, TkrDatabaseType Value) { FRows.Edit(Index).FDBType = Value; }
    QString GetName(int Index) const { return FRows.At(Index).FName; }
    void SetName(int Index, const QString &Value) { FRows.Edit(Index).FName = XmlSafeText(Value); }

    // One "DATETABLE" element per row; nothing for an empty table.
    void SaveToXML(TkrXmlWriter &w) const;
    // Appends the row of one "DATETABLE" element; none without a usable "DBTYPE".
    void LoadFromXML(const TkrXmlElement &Node);

private:
    const TkrModelInstance *FModel; // not owned
    // Only the type and the name of the rows are used.
    TkrConvRows<TTypeTableItem> FRows;
};
