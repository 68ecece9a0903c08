// Built-in rows of the date-function table, grouped by target type in the
// order of TkrDatabaseType. Generated table: keep the order.

#include "model/datefunctable.h"

namespace {

struct TBuiltInFunc
{
    TkrDatabaseType DBType;
    const char16_t *Name;
};

const TBuiltInFunc kFuncs[] = {
    {dtOracle, u"SYSDATE"},
    {dtOracle, u"SYSTIMESTAMP"},
    {dtOracle, u"CURRENT_DATE"},
    {dtOracle, u"CURRENT_TIMESTAMP"},
    {dtSQLServer, u"GETDATE()"},
    {dtSQLServer, u"GETUTCDATE()"},
    {dtSQLServer, u"CURRENT_TIMESTAMP"},
    {dtSQLServer, u"SYSDATETIME()"},
    {dtPostgreSQL, u"CURRENT_DATE"},
    {dtPostgreSQL, u"CURRENT_TIMESTAMP"},
    {dtPostgreSQL, u"NOW()"},
    {dtMySQL, u"CURRENT_TIMESTAMP"},
    {dtMySQL, u"CURRENT_TIMESTAMP()"},
    {dtMySQL, u"NOW()"},
    {dtMySQL, u"LOCALTIMESTAMP"},
    {dtMySQL, u"LOCALTIMESTAMP()"},
    {dtMySQL, u"LOCALTIME"},
    {dtMySQL, u"LOCALTIME()"},
    {dtMySQL, u"CURRENT_DATE"},
    {dtMySQL, u"CURRENT_DATE()"},
    {dtMySQL, u"CURDATE()"},
    {dtDB2, u"CURRENT DATE"},
    {dtDB2, u"CURRENT TIMESTAMP"},
    {dtDB2, u"CURRENT TIME"},
    {dtSQLAzure, u"GETDATE()"},
    {dtSQLAzure, u"GETUTCDATE()"},
    {dtSQLAzure, u"CURRENT_TIMESTAMP"},
    {dtSQLAzure, u"SYSDATETIME()"},
    {dtHiRDB, u"CURRENT DATE"},
    {dtSymfoware, u"CURRENT_DATE"},
    {dtSymfoware, u"CURRENT_DATETIME"},
    {dtSymfoware, u"CURRENT_TIMESTAMP"},
};

} // namespace

void TkrDateTable::Init()
{
    Clear();
    for (const TBuiltInFunc &f : kFuncs)
        Add(f.DBType, QString::fromUtf16(f.Name));
}
