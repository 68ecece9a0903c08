#pragma once
// Which data type of each target database type corresponds to a type of
// another; used when a model changes its target type.

#include "model/dbcolumnmap.h"

class TkrDataMap : public TkrDBColumnMap
{
public:
    // Keeps the model (not owned, may be none) and starts with the built-in rows.
    explicit TkrDataMap(TkrModelInstance *AModel = nullptr);

    // Clear, then the built-in rows.
    void Init();

    void SetCapacity(int Value) { FRows.SetCapacity(Value); }

    // Appends copies of Source's rows in order.
    void AddDataMap(const TkrDataMap &Source) { FRows.Append(Source.FRows); }
    // Replaces all rows by copies of Source's.
    void Assign(const TkrDataMap &Source) { FRows.Assign(Source.FRows); }

    QString GetOraDataType(int Index) const { return GetColumn(Index, dtOracle); }
    void SetOraDataType(int Index, const QString &Value) { SetColumn(Index, dtOracle, Value); }
    QString GetSQLDataType(int Index) const { return GetColumn(Index, dtSQLServer); }
    void SetSQLDataType(int Index, const QString &Value) { SetColumn(Index, dtSQLServer, Value); }
    QString GetPgsDataType(int Index) const { return GetColumn(Index, dtPostgreSQL); }
    void SetPgsDataType(int Index, const QString &Value) { SetColumn(Index, dtPostgreSQL, Value); }
    QString GetMySDataType(int Index) const { return GetColumn(Index, dtMySQL); }
    void SetMySDataType(int Index, const QString &Value) { SetColumn(Index, dtMySQL, Value); }
    QString GetDB2DataType(int Index) const { return GetColumn(Index, dtDB2); }
    void SetDB2DataType(int Index, const QString &Value) { SetColumn(Index, dtDB2, Value); }
    QString GetAZRDataType(int Index) const { return GetColumn(Index, dtSQLAzure); }
    void SetAZRDataType(int Index, const QString &Value) { SetColumn(Index, dtSQLAzure, Value); }
    QString GetHiRDataType(int Index) const { return GetColumn(Index, dtHiRDB); }
    void SetHiRDataType(int Index, const QString &Value) { SetColumn(Index, dtHiRDB, Value); }
    QString GetSfwDataType(int Index) const { return GetColumn(Index, dtSymfoware); }
    void SetSfwDataType(int Index, const QString &Value) { SetColumn(Index, dtSymfoware, Value); }

    // The type of AheDBType that stands for the bare type name S of OriDBType;
    // matched exactly (case, blanks); S itself when no row of that tag has it.
    QString ConvDataType(const QString &S, TkrDatabaseType OriDBType, TkrDatabaseType AheDBType) const
    {
        return Convert(S, OriDBType, AheDBType);
    }
};
