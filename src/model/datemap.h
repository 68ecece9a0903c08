#pragma once
// Which current-date expression of each target database type corresponds to
// one of another, so that date defaults follow a model to another target type.

#include "model/dbcolumnmap.h"

class TkrDefaultDateMap : public TkrDBColumnMap
{
public:
    // Keeps the model (not owned, may be none) and starts with the built-in rows.
    explicit TkrDefaultDateMap(TkrModelInstance *AModel = nullptr);

    // Clear, then the built-in rows.
    void Init();

    // Appends copies of Source's rows in order.
    void AddDefaultDateMap(const TkrDefaultDateMap &Source) { FRows.Append(Source.FRows); }
    // Replaces all rows by copies of Source's.
    void Assign(const TkrDefaultDateMap &Source) { FRows.Assign(Source.FRows); }

    QString GetOraDateFunc(int Index) const { return GetColumn(Index, dtOracle); }
    void SetOraDateFunc(int Index, const QString &Value) { SetColumn(Index, dtOracle, Value); }
    QString GetSQLDateFunc(int Index) const { return GetColumn(Index, dtSQLServer); }
    void SetSQLDateFunc(int Index, const QString &Value) { SetColumn(Index, dtSQLServer, Value); }
    QString GetPgsDateFunc(int Index) const { return GetColumn(Index, dtPostgreSQL); }
    void SetPgsDateFunc(int Index, const QString &Value) { SetColumn(Index, dtPostgreSQL, Value); }
    QString GetMySDateFunc(int Index) const { return GetColumn(Index, dtMySQL); }
    void SetMySDateFunc(int Index, const QString &Value) { SetColumn(Index, dtMySQL, Value); }
    QString GetDB2DateFunc(int Index) const { return GetColumn(Index, dtDB2); }
    void SetDB2DateFunc(int Index, const QString &Value) { SetColumn(Index, dtDB2, Value); }
    QString GetAZRDateFunc(int Index) const { return GetColumn(Index, dtSQLAzure); }
    void SetAZRDateFunc(int Index, const QString &Value) { SetColumn(Index, dtSQLAzure, Value); }
    QString GetHiRDateFunc(int Index) const { return GetColumn(Index, dtHiRDB); }
    void SetHiRDateFunc(int Index, const QString &Value) { SetColumn(Index, dtHiRDB, Value); }
    QString GetSfwDateFunc(int Index) const { return GetColumn(Index, dtSymfoware); }
    void SetSfwDateFunc(int Index, const QString &Value) { SetColumn(Index, dtSymfoware, Value); }

    // The expression of AheDBType that gives what expression S of OriDBType
    // gives; matched exactly (case, blanks); S itself when no row of that tag has it.
    QString ConvDateFunc(const QString &S, TkrDatabaseType OriDBType, TkrDatabaseType AheDBType) const
    {
        return Convert(S, OriDBType, AheDBType);
    }
};
