#pragma once
// The catalogue of the data types a model may use, per target database type:
// whether a type takes a length and a scale, and their defaults.

#include "common/xmlelement.h"
#include <QHash>
#include <QString>
#include "common/xmlwriter.h"

#include <array>

#include "common/krtypes.h"
#include "model/convrows.h"

class TkrModelInstance;

struct TTypeTableItem
{
    TkrDatabaseType FDBType = dtOracle;
    QString FName; // as written in DDL
    TkrLengthType FLengthType = ltNone;
    TkrLengthType FScaleType = ltNone;
    qint32 FDefaultLength = 0; // 0 = none
    qint32 FDefaultScale = 0;  // 0 = none
};

class TkrTypeTable
{
public:
    // Keeps the model (not owned, may be none) and starts with the built-in rows.
    explicit TkrTypeTable(const TkrModelInstance *AModel = nullptr);
    Q_DISABLE_COPY_MOVE(TkrTypeTable)

    const TkrModelInstance *Model() const { return FModel; }

    int Count() const { return FRows.Count(); }
    int Capacity() const { return FRows.Capacity(); }
    void SetCapacity(int Value) { FRows.SetCapacity(Value); }

    // Clear, then the built-in rows of every target type.
    void Init();
    int Add(TkrDatabaseType ADBType, const QString &AName, TkrLengthType LengthType, TkrLengthType ScaleType,
            qint32 DefaultLength, qint32 DefaultScale);
    void Insert(int Index, TkrDatabaseType ADBType, const QString &AName, TkrLengthType LengthType,
                TkrLengthType ScaleType, qint32 DefaultLength, qint32 DefaultScale);
    void Delete(int Index) { FRows.Delete(Index); }
    void Clear() { FRows.Clear(); }
    void AddTypeTable(const TkrTypeTable &Source) { FRows.Append(Source.FRows); }
    void Assign(const TkrTypeTable &Source) { FRows.Assign(Source.FRows); }

    TkrDatabaseType GetDBType(int Index) const { return FRows.At(Index).FDBType; }
    void SetDBType(int Index, TkrDatabaseType Value) { FRows.Edit(Index).FDBType = Value; }
    QString GetName(int Index) const { return FRows.At(Index).FName; }
    void SetName(int Index, const QString &Value) { FRows.Edit(Index).FName = XmlSafeText(Value); }
    TkrLengthType GetLengthType(int Index) const { return FRows.At(Index).FLengthType; }
    void SetLengthType(int Index, TkrLengthType Value) { FRows.Edit(Index).FLengthType = Value; }
    TkrLengthType GetScaleType(int Index) const { return FRows.At(Index).FScaleType; }
    void SetScaleType(int Index, TkrLengthType Value) { FRows.Edit(Index).FScaleType = Value; }
    qint32 GetDefaultLength(int Index) const { return FRows.At(Index).FDefaultLength; }
    void SetDefaultLength(int Index, qint32 Value) { FRows.Edit(Index).FDefaultLength = Value; }
    qint32 GetDefaultScale(int Index) const { return FRows.At(Index).FDefaultScale; }
    void SetDefaultScale(int Index, qint32 Value) { FRows.Edit(Index).FDefaultScale = Value; }

    // Lookups for the current target type (the model's, else the option's at
    // the time of the call): Value trimmed of blanks and controls, compared
    // with the row names ignoring the case of a-z; the first row answers.
    TkrLengthType FindLengthType(const QString &Value) const;
    TkrLengthType FindScaleType(const QString &Value) const;
    qint32 FindDefaultLength(const QString &Value) const;
    qint32 FindDefaultScale(const QString &Value) const;
    // The same for a given target type.
    const TTypeTableItem *FindType(TkrDatabaseType ADBType, const QString &Value) const;

    // For tables read from older model files: appends the rows of MySQL, DB2,
    // Azure SQL Database, HiRDB and Symfoware, each only when the table has
    // no row of that type.
    void AddCompletionRows();

    // One "TYPETABLE" element per row; nothing for an empty table.
    void SaveToXML(TkrXmlWriter &w) const;
    // Appends the row of one "TYPETABLE" element; none without a usable "DBTYPE".
    void LoadFromXML(const TkrXmlElement &Node);

private:
    TkrDatabaseType CurrentDBType() const;
    void AddBuiltInRowsOf(TkrDatabaseType ADBType);
    void RefreshIndex() const;

    const TkrModelInstance *FModel; // not owned
    TkrConvRows<TTypeTableItem> FRows;
    // Per target type: name with a-z folded -> first row with it.
    mutable std::array<QHash<QString, int>, kDatabaseTypeCount> FIndex;
    mutable quint64 FIndexStamp = ~quint64(0);
};

