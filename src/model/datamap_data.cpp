// Built-in rows of the data-type map: tag, then one text per target type.
// Generated table: keep the order, the first row of a key wins.

#include "model/datamap.h"

#include "common/krutils.h"

namespace {

struct TBuiltInRow
{
    TkrDatabaseType DBType;
    const char16_t *Columns[kDatabaseTypeCount];
};

const TBuiltInRow kRows[] = {
    {dtOracle, {u"BLOB", u"IMAGE", u"BYTEA", u"BLOB", u"BLOB", u"VARBINARY", u"BINARY", u"BLOB"}},
    {dtOracle, {u"CHAR", u"CHAR", u"CHAR", u"CHAR", u"CHARACTER", u"CHAR", u"CHAR", u"CHAR"}},
    {dtOracle, {u"DATE", u"DATETIME", u"TIMESTAMP", u"DATETIME", u"TIMESTAMP", u"DATETIME", u"TIMESTAMP", u"TIMESTAMP"}},
    {dtOracle, {u"LONG", u"TEXT", u"TEXT", u"TEXT", u"LONG VARCHAR", u"TEXT", u"VARCHAR", u"CHAR VARYING"}},
    {dtOracle, {u"NCHAR", u"NCHAR", u"CHAR", u"CHAR", u"CHARACTER", u"NCHAR", u"MCHAR", u"NCHAR"}},
    {dtOracle, {u"NUMBER", u"NUMERIC", u"NUMERIC", u"DECIMAL", u"NUMERIC", u"NUMERIC", u"DECIMAL", u"DECIMAL"}},
    {dtOracle, {u"NVARCHAR2", u"NVARCHAR", u"VARCHAR", u"VARCHAR", u"VARCHAR", u"NVARCHAR", u"MVARCHAR", u"NCHAR VARYING"}},
    {dtOracle, {u"VARCHAR2", u"VARCHAR", u"VARCHAR", u"VARCHAR", u"VARCHAR", u"VARCHAR", u"VARCHAR", u"CHAR VARYING"}},
    {dtOracle, {u"BFILE", u"IMAGE", u"BYTEA", u"BLOB", u"BLOB", u"VARBINARY", u"BINARY", u"BLOB"}},
    {dtOracle, {u"CLOB", u"TEXT", u"TEXT", u"TEXT", u"LONG VARCHAR", u"TEXT", u"VARCHAR", u"CHAR VARYING"}},
    {dtOracle, {u"FLOAT", u"FLOAT", u"FLOAT", u"FLOAT", u"FLOAT", u"FLOAT", u"FLOAT", u"FLOAT"}},
    {dtOracle, {u"RAW", u"IMAGE", u"BYTEA", u"BLOB", u"BLOB", u"BINARY", u"BINARY", u"BLOB"}},
    {dtOracle, {u"NCLOB", u"NTEXT", u"TEXT", u"TEXT", u"LONG VARCHAR", u"NTEXT", u"MVARCHAR", u"CHAR VARYING"}},
    {dtSQLServer, {u"BLOB", u"BINARY", u"BYTEA", u"BLOB", u"BLOB", u"BINARY", u"BINARY", u"BLOB"}},
    {dtSQLServer, {u"CHAR", u"CHAR", u"CHAR", u"CHAR", u"CHARACTER", u"CHAR", u"CHAR", u"CHAR"}},
    {dtSQLServer, {u"DATE", u"DATETIME", u"TIMESTAMP", u"DATETIME", u"TIMESTAMP", u"DATETIME", u"TIMESTAMP", u"TIMESTAMP"}},
    {dtSQLServer, {u"LONG", u"TEXT", u"TEXT", u"TEXT", u"LONG VARCHAR", u"TEXT", u"MVARCHAR", u"CHAR VARYING"}},
    {dtSQLServer, {u"NCHAR", u"NCHAR", u"CHAR", u"CHAR", u"CHARACTER", u"NCHAR", u"MVARCHAR", u"NCHAR"}},
    {dtSQLServer, {u"NUMBER", u"NUMERIC", u"NUMERIC", u"DECIMAL", u"NUMERIC", u"NUMERIC", u"DECIMAL", u"DECIMAL"}},
    {dtSQLServer, {u"NVARCHAR2", u"NVARCHAR", u"VARCHAR", u"VARCHAR", u"VARCHAR", u"NVARCHAR", u"MVARCHAR", u"NCHAR VARYING"}},
    {dtSQLServer, {u"VARCHAR2", u"VARCHAR", u"VARCHAR", u"VARCHAR", u"VARCHAR", u"VARCHAR", u"VARCHAR", u"CHAR VARYING"}},
    {dtSQLServer, {u"NUMBER", u"BIGINT", u"BIGINT", u"BIGINT", u"BIGINT", u"BIGINT", u"DECIMAL", u"DECIMAL"}},
    {dtSQLServer, {u"NUMBER", u"DECIMAL", u"NUMERIC", u"DECIMAL", u"DECIMAL", u"DECIMAL", u"DECIMAL", u"DECIMAL"}},
    {dtSQLServer, {u"BINARY_FLOAT", u"FLOAT", u"FLOAT8", u"FLOAT", u"FLOAT", u"FLOAT", u"FLOAT", u"FLOAT"}},
    {dtSQLServer, {u"NUMBER", u"INT", u"INTEGER", u"INT", u"INTEGER", u"INT", u"INTEGER", u"INTEGER"}},
    {dtSQLServer, {u"NUMBER", u"MONEY", u"MONEY", u"DECIMAL", u"DECIMAL", u"MONEY", u"DECIMAL", u"DECIMAL"}},
    {dtSQLServer, {u"LONG", u"NTEXT", u"TEXT", u"TEXT", u"LONG VARCHAR", u"NTEXT", u"MVARCHAR", u"NCHAR VARYING"}},
    {dtSQLServer, {u"BINARY_FLOAT", u"REAL", u"REAL", u"DOUBLE", u"DOUBLE", u"REAL", u"REAL", u"REAL"}},
    {dtSQLServer, {u"DATE", u"SMALLDATETIME", u"TIMESTAMP", u"DATETIME", u"TIMESTAMP", u"SMALLDATETIME", u"TIMESTAMP", u"TIMESTAMP"}},
    {dtSQLServer, {u"NUMBER", u"SMALLINT", u"SMALLINT", u"SMALLINT", u"INTEGER", u"SMALLINT", u"SMALLINT", u"SMALLINT"}},
    {dtSQLServer, {u"NUMBER", u"SMALLMONEY", u"NUMERIC", u"DECIMAL", u"DECIMAL", u"SMALLMONEY", u"DECIMAL", u"DECIMAL"}},
    {dtSQLServer, {u"NUMBER", u"TINYINT", u"SMALLINT", u"TINYINT UNSIGNED", u"INTEGER", u"TINYINT", u"SMALLINT", u"SMALLINT"}},
    {dtSQLServer, {u"BLOB", u"VARBINARY", u"BYTEA", u"BLOB", u"BLOB", u"VARBINARY", u"BINARY", u"BLOB"}},
    {dtSQLServer, {u"DATE", u"DATETIME2", u"TIMESTAMP", u"DATETIME", u"TIMESTAMP", u"DATETIME2", u"TIMESTAMP", u"TIMESTAMP"}},
    {dtSQLServer, {u"DATE", u"TIME", u"TIME", u"TIME", u"TIME", u"TIME", u"TIME", u"TIME"}},
    {dtSQLServer, {u"DATE", u"DATE", u"DATE", u"DATE", u"DATE", u"DATE", u"DATE", u"DATE"}},
    {dtSQLServer, {u"DATE", u"DATETIMEOFFSET", u"TIMESTAMP", u"DATETIME", u"TIMESTAMP", u"DATETIMEOFFSET", u"TIMESTAMP", u"TIMESTAMP"}},
    {dtSQLServer, {u"BLOB", u"TIMESTAMP", u"BYTEA", u"BLOB", u"DATE", u"TIMESTAMP", u"TIMESTAMP", u"TIMESTAMP"}},
    {dtSQLServer, {u"BLOB", u"IMAGE", u"BYTEA", u"BLOB", u"BLOB", u"IMAGE", u"BINARY", u"BLOB"}},
    {dtPostgreSQL, {u"BLOB", u"IMAGE", u"BYTEA", u"BLOB", u"BLOB", u"BINARY", u"BINARY", u"BLOB"}},
    {dtPostgreSQL, {u"CHAR", u"CHAR", u"CHAR", u"CHAR", u"CHAR", u"CHAR", u"CHAR", u"CHAR"}},
    {dtPostgreSQL, {u"DATE", u"DATE", u"DATE", u"DATE", u"DATE", u"DATE", u"DATE", u"DATE"}},
    {dtPostgreSQL, {u"LONG", u"TEXT", u"TEXT", u"TEXT", u"LONG VARCHAR", u"TEXT", u"MVARCHAR", u"NCHAR VARYING"}},
    {dtPostgreSQL, {u"NUMBER", u"NUMERIC", u"NUMERIC", u"DECIMAL", u"DECIMAL", u"NUMERIC", u"DECIMAL", u"DECIMAL"}},
    {dtPostgreSQL, {u"VARCHAR2", u"VARCHAR", u"VARCHAR", u"VARCHAR", u"VARCHAR", u"VARCHAR", u"VARCHAR", u"CHAR VARYING"}},
    {dtPostgreSQL, {u"NUMBER", u"BIGINT", u"BIGINT", u"BIGINT", u"BIGINT", u"BIGINT", u"DECIMAL", u"DECIMAL"}},
    {dtPostgreSQL, {u"NUMBER", u"FLOAT", u"FLOAT8", u"DOUBLE", u"DOUBLE", u"FLOAT", u"FLOAT", u"FLOAT"}},
    {dtPostgreSQL, {u"NUMBER", u"INT", u"INTEGER", u"INT", u"INTEGER", u"INT", u"INTEGER", u"INTEGER"}},
    {dtPostgreSQL, {u"NUMBER", u"MONEY", u"MONEY", u"DECIMAL", u"DECIMAL", u"MONEY", u"DECIMAL", u"DECIMAL"}},
    {dtPostgreSQL, {u"NUMBER", u"REAL", u"REAL", u"FLOAT", u"DOUBLE", u"REAL", u"REAL", u"REAL"}},
    {dtPostgreSQL, {u"NUMBER", u"SMALLINT", u"SMALLINT", u"SMALLINT", u"INT", u"SMALLINT", u"SMALLINT", u"SMALLINT"}},
    {dtPostgreSQL, {u"DATE", u"TIME", u"TIME", u"TIME", u"TIME", u"TIME", u"TIME", u"TIME"}},
    {dtMySQL, {u"BLOB", u"IMAGE", u"BYTEA", u"BLOB", u"BLOB", u"BINARY", u"BINARY", u"BLOB"}},
    {dtMySQL, {u"CHAR", u"CHAR", u"CHAR", u"CHAR", u"CHARACTER", u"CHAR", u"CHAR", u"CHAR"}},
    {dtMySQL, {u"DATE", u"DATETIME", u"TIMESTAMP", u"DATETIME", u"TIMESTAMP", u"DATETIME", u"TIMESTAMP", u"TIMESTAMP"}},
    {dtMySQL, {u"LONG", u"TEXT", u"TEXT", u"TEXT", u"LONG VARCHAR", u"TEXT", u"MVARCHAR", u"NCHAR VARYING"}},
    {dtMySQL, {u"VARCHAR2", u"VARCHAR", u"VARCHAR", u"VARCHAR", u"VARCHAR", u"VARCHAR", u"VARCHAR", u"CHAR VARYING"}},
    {dtMySQL, {u"NUMBER", u"INT", u"INTEGER", u"INT", u"INTEGER", u"INT", u"INTEGER", u"INTEGER"}},
    {dtMySQL, {u"NUMBER", u"BIGINT", u"BIGINT", u"BIGINT", u"BIGINT", u"BIGINT", u"DECIMAL", u"DECIMAL"}},
    {dtMySQL, {u"FLOAT", u"REAL", u"REAL", u"FLOAT", u"FLOAT", u"FLOAT", u"FLOAT", u"FLOAT"}},
    {dtMySQL, {u"FLOAT", u"REAL", u"FLOAT8", u"DOUBLE", u"DOUBLE", u"REAL", u"REAL", u"REAL"}},
    {dtMySQL, {u"NUMBER", u"SMALLINT", u"SMALLINT", u"SMALLINT", u"INTEGER", u"SMALLINT", u"SMALLINT", u"SMALLINT"}},
    {dtMySQL, {u"NUMBER", u"TINYINT", u"SMALLINT", u"TINYINT", u"INTEGER", u"TINYINT", u"SMALLINT", u"SMALLINT"}},
    {dtMySQL, {u"DATE", u"TIME", u"TIME", u"TIME", u"TIME", u"TIME", u"TIME", u"TIME"}},
    {dtMySQL, {u"NUMBER", u"NUMERIC", u"NUMERIC", u"MEDIUMINT", u"INTEGER", u"NUMERIC", u"INTEGER", u"INTEGER"}},
    {dtMySQL, {u"BLOB", u"BINARY", u"BYTEA", u"TINYBLOB", u"BLOB", u"BINARY", u"BINARY", u"BLOB"}},
    {dtMySQL, {u"LONG", u"TEXT", u"TEXT", u"TINYTEXT", u"LONG VARCHAR", u"TEXT", u"MVARCHAR", u"NCHAR VARYING"}},
    {dtMySQL, {u"BLOB", u"IMAGE", u"BYTEA", u"MEDIUMBLOB", u"BLOB", u"BINARY", u"BINARY", u"BLOB"}},
    {dtMySQL, {u"LONG", u"TEXT", u"TEXT", u"MEDIUMTEXT", u"LONG VARCHAR", u"TEXT", u"MVARCHAR", u"NCHAR VARYING"}},
    {dtMySQL, {u"BLOB", u"IMAGE", u"BYTEA", u"LONGBLOB", u"BLOB", u"BINARY", u"BINARY", u"BLOB"}},
    {dtMySQL, {u"LONG", u"TEXT", u"TEXT", u"LONGTEXT", u"LONG VARCHAR", u"TEXT", u"MVARCHAR", u"NCHAR VARYING"}},
    {dtMySQL, {u"DATE", u"DATE", u"DATE", u"DATE", u"DATE", u"DATE", u"DATE", u"DATE"}},
    {dtMySQL, {u"NUMBER", u"DECIMAL", u"NUMERIC", u"DECIMAL", u"DECIMAL", u"DECIMAL", u"DECIMAL", u"DECIMAL"}},
    {dtMySQL, {u"DATE", u"DATETIME", u"TIMESTAMP", u"TIMESTAMP", u"TIMESTAMP", u"DATETIME", u"TIMESTAMP", u"TIMESTAMP"}},
    {dtDB2, {u"NUMBER", u"BIGINT", u"BIGINT", u"BIGINT", u"BIGINT", u"BIGINT", u"DECIMAL", u"DECIMAL"}},
    {dtDB2, {u"BLOB", u"IMAGE", u"BLOB", u"BLOB", u"BLOB", u"BLOB", u"BINARY", u"BLOB"}},
    {dtDB2, {u"CHAR", u"CHAR", u"CHAR", u"CHAR", u"CHARACTER", u"CHAR", u"CHAR", u"CHAR"}},
    {dtDB2, {u"DATE", u"DATE", u"DATE", u"DATE", u"DATE", u"DATE", u"DATE", u"DATE"}},
    {dtDB2, {u"NUMBER", u"NUMERIC", u"NUMERIC", u"DECIMAL", u"NUMERIC", u"NUMERIC", u"DECIMAL", u"NUMERIC"}},
    {dtDB2, {u"NUMBER", u"NUMERIC", u"NUMERIC", u"DECIMAL", u"DECIMAL", u"NUMERIC", u"DECIMAL", u"DECIMAL"}},
    {dtDB2, {u"NUMBER", u"DECIMAL", u"NUMERIC", u"DOUBLE", u"DOUBLE", u"DECIMAL", u"DECIMAL", u"DECIMAL"}},
    {dtDB2, {u"NUMBER", u"FLOAT", u"FLOAT8", u"FLOAT", u"FLOAT", u"FLOAT", u"FLOAT", u"FLOAT"}},
    {dtDB2, {u"NUMBER", u"INT", u"INT", u"INT", u"INTEGER", u"INT", u"INTEGER", u"INTEGER"}},
    {dtDB2, {u"LONG", u"TEXT", u"TEXT", u"TEXT", u"LONG VARCHAR", u"TEXT", u"MVARCHAR", u"NCHAR VARYING"}},
    {dtDB2, {u"NUMBER", u"REAL", u"REAL", u"DOUBLE", u"REAL", u"REAL", u"REAL", u"REAL"}},
    {dtDB2, {u"NUMBER", u"SMALLINT", u"SMALLINT", u"SMALLINT", u"SMALLINT", u"SMALLINT", u"SMALLINT", u"SMALLINT"}},
    {dtDB2, {u"DATE", u"TIME", u"TIME", u"TIME", u"TIME", u"TIME", u"TIME", u"TIME"}},
    {dtDB2, {u"DATE", u"DATETIME", u"TIMESTAMP", u"DATETIME", u"TIMESTAMP", u"DATETIME", u"TIMESTAMP", u"TIMESTAMP"}},
    {dtDB2, {u"VARCHAR2", u"VARCHAR", u"VARCHAR", u"VARCHAR", u"VARCHAR", u"VARCHAR", u"VARCHAR", u"NCHAR VARYING"}},
    {dtSQLAzure, {u"BLOB", u"BINARY", u"BYTEA", u"BLOB", u"BLOB", u"BINARY", u"BINARY", u"BLOB"}},
    {dtSQLAzure, {u"CHAR", u"CHAR", u"CHAR", u"CHAR", u"CHARACTER", u"CHAR", u"CHAR", u"CHAR"}},
    {dtSQLAzure, {u"DATE", u"DATETIME", u"TIMESTAMP", u"DATETIME", u"TIMESTAMP", u"DATETIME", u"TIMESTAMP", u"TIMESTAMP"}},
    {dtSQLAzure, {u"LONG", u"TEXT", u"TEXT", u"TEXT", u"LONG VARCHAR", u"TEXT", u"MVARCHAR", u"NCHAR VARYING"}},
    {dtSQLAzure, {u"NCHAR", u"NCHAR", u"CHAR", u"CHAR", u"CHARACTER", u"NCHAR", u"MVARCHAR", u"NCHAR VARYING"}},
    {dtSQLAzure, {u"NUMBER", u"NUMERIC", u"NUMERIC", u"DECIMAL", u"NUMERIC", u"NUMERIC", u"DECIMAL", u"DECIMAL"}},
    {dtSQLAzure, {u"NVARCHAR2", u"NVARCHAR", u"VARCHAR", u"VARCHAR", u"VARCHAR", u"NVARCHAR", u"MVARCHAR", u"NCHAR VARYING"}},
    {dtSQLAzure, {u"VARCHAR2", u"VARCHAR", u"VARCHAR", u"VARCHAR", u"VARCHAR", u"VARCHAR", u"VARCHAR", u"CHAR VARYING"}},
    {dtSQLAzure, {u"NUMBER", u"BIGINT", u"BIGINT", u"BIGINT", u"BIGINT", u"BIGINT", u"DECIMAL", u"DECIMAL"}},
    {dtSQLAzure, {u"NUMBER", u"DECIMAL", u"NUMERIC", u"DECIMAL", u"DECIMAL", u"DECIMAL", u"DECIMAL", u"DECIMAL"}},
    {dtSQLAzure, {u"BINARY_FLOAT", u"FLOAT", u"FLOAT8", u"FLOAT", u"FLOAT", u"FLOAT", u"FLOAT", u"FLOAT"}},
    {dtSQLAzure, {u"NUMBER", u"INT", u"INTEGER", u"INT", u"INTEGER", u"INT", u"INTEGER", u"INTEGER"}},
    {dtSQLAzure, {u"NUMBER", u"MONEY", u"MONEY", u"DECIMAL", u"DECIMAL", u"MONEY", u"DECIMAL", u"DECIMAL"}},
    {dtSQLAzure, {u"LONG", u"NTEXT", u"TEXT", u"TEXT", u"LONG VARCHAR", u"NTEXT", u"MVARCHAR", u"NCHAR VARYING"}},
    {dtSQLAzure, {u"BINARY_FLOAT", u"REAL", u"REAL", u"DOUBLE", u"DOUBLE", u"REAL", u"REAL", u"REAL"}},
    {dtSQLAzure, {u"DATE", u"SMALLDATETIME", u"TIMESTAMP", u"DATETIME", u"TIMESTAMP", u"SMALLDATETIME", u"TIMESTAMP", u"TIMESTAMP"}},
    {dtSQLAzure, {u"NUMBER", u"SMALLINT", u"SMALLINT", u"SMALLINT", u"INTEGER", u"SMALLINT", u"SMALLINT", u"SMALLINT"}},
    {dtSQLAzure, {u"NUMBER", u"SMALLMONEY", u"NUMERIC", u"DECIMAL", u"DECIMAL", u"SMALLMONEY", u"DECIMAL", u"DECIMAL"}},
    {dtSQLAzure, {u"NUMBER", u"TINYINT", u"SMALLINT", u"TINYINT UNSIGNED", u"INTEGER", u"TINYINT", u"SMALLINT", u"SMALLINT"}},
    {dtSQLAzure, {u"BLOB", u"VARBINARY", u"BYTEA", u"BLOB", u"BLOB", u"VARBINARY", u"BINARY", u"BLOB"}},
    {dtSQLAzure, {u"DATE", u"DATETIME2", u"TIMESTAMP", u"DATETIME", u"TIMESTAMP", u"DATETIME2", u"TIMESTAMP", u"TIMESTAMP"}},
    {dtSQLAzure, {u"DATE", u"TIME", u"TIME", u"TIME", u"TIME", u"TIME", u"TIME", u"TIME"}},
    {dtSQLAzure, {u"DATE", u"DATE", u"DATE", u"DATE", u"DATE", u"DATE", u"DATE", u"DATE"}},
    {dtSQLAzure, {u"DATE", u"DATETIMEOFFSET", u"TIMESTAMP", u"DATETIME", u"TIMESTAMP", u"DATETIMEOFFSET", u"TIMESTAMP", u"TIMESTAMP"}},
    {dtSQLAzure, {u"BLOB", u"TIMESTAMP", u"BYTEA", u"BLOB", u"DATE", u"TIMESTAMP", u"TIMESTAMP", u"TIMESTAMP"}},
    {dtSQLAzure, {u"BLOB", u"IMAGE", u"BYTEA", u"BLOB", u"BLOB", u"IMAGE", u"BINARY", u"BLOB"}},
    {dtHiRDB, {u"BLOB", u"VARBINARY", u"BYTEA", u"BLOB", u"BLOB", u"VARBINARY", u"BINARY", u"BLOB"}},
    {dtHiRDB, {u"CHAR", u"CHAR", u"CHAR", u"CHAR", u"CHARACTER", u"CHAR", u"CHAR", u"CHAR"}},
    {dtHiRDB, {u"DATE", u"DATE", u"DATE", u"DATE", u"DATE", u"DATE", u"DATE", u"DATE"}},
    {dtHiRDB, {u"NUMBER", u"NUMERIC", u"NUMERIC", u"DECIMAL", u"NUMERIC", u"NUMERIC", u"DECIMAL", u"DECIMAL"}},
    {dtHiRDB, {u"FLOAT", u"FLOAT", u"FLOAT", u"FLOAT", u"FLOAT", u"FLOAT", u"DOUBLE PRECISION", u"DOUBLE PRECISION"}},
    {dtHiRDB, {u"FLOAT", u"FLOAT", u"FLOAT", u"FLOAT", u"FLOAT", u"FLOAT", u"FLOAT", u"FLOAT"}},
    {dtHiRDB, {u"NUMBER", u"INT", u"INTEGER", u"INT", u"INTEGER", u"INT", u"INTEGER", u"INTEGER"}},
    {dtHiRDB, {u"NCHAR", u"NCHAR", u"CHAR", u"CHAR", u"CHARACTER", u"NCHAR", u"MCHAR", u"NCHAR"}},
    {dtHiRDB, {u"NVARCHAR2", u"NVARCHAR", u"VARCHAR", u"VARCHAR", u"VARCHAR", u"NVARCHAR", u"MVARCHAR", u"NCHAR VARYING"}},
    {dtHiRDB, {u"NCHAR", u"NCHAR", u"CHAR", u"CHAR", u"CHARACTER", u"NCHAR", u"NCHAR", u"NCHAR"}},
    {dtHiRDB, {u"NVARCHAR2", u"NVARCHAR", u"VARCHAR", u"VARCHAR", u"VARCHAR", u"NVARCHAR", u"NVARCHAR", u"NCHAR VARYING"}},
    {dtHiRDB, {u"NUMBER", u"REAL", u"REAL", u"DOUBLE", u"DOUBLE", u"REAL", u"REAL", u"REAL"}},
    {dtHiRDB, {u"NUMBER", u"SMALLINT", u"SMALLINT", u"SMALLINT", u"INTEGER", u"SMALLINT", u"SMALLINT", u"SMALLINT"}},
    {dtHiRDB, {u"FLOAT", u"FLOAT", u"FLOAT", u"FLOAT", u"FLOAT", u"FLOAT", u"SMALLFLT", u"FLOAT"}},
    {dtHiRDB, {u"DATE", u"TIME", u"TIME", u"TIME", u"TIME", u"TIME", u"TIME", u"TIME"}},
    {dtHiRDB, {u"DATE", u"DATETIME", u"TIMESTAMP", u"DATETIME", u"TIMESTAMP", u"DATETIME", u"TIMESTAMP", u"TIMESTAMP"}},
    {dtHiRDB, {u"VARCHAR2", u"VARCHAR", u"VARCHAR", u"VARCHAR", u"VARCHAR", u"VARCHAR", u"VARCHAR", u"CHAR VARYING"}},
    {dtSymfoware, {u"CHAR", u"CHAR", u"CHAR", u"CHAR", u"CHARACTER", u"CHAR", u"CHAR", u"CHAR"}},
    {dtSymfoware, {u"VARCHAR2", u"NVARCHAR", u"VARCHAR", u"VARCHAR", u"VARCHAR", u"NVARCHAR", u"NVARCHAR", u"CHAR VARYING"}},
    {dtSymfoware, {u"NCHAR", u"NCHAR", u"CHAR", u"CHAR", u"CHARACTER", u"NCHAR", u"NCHAR", u"NCHAR"}},
    {dtSymfoware, {u"NVARCHAR2", u"NVARCHAR", u"VARCHAR", u"VARCHAR", u"VARCHAR", u"NVARCHAR", u"NVARCHAR", u"NCHAR VARYING"}},
    {dtSymfoware, {u"NUMBER", u"NUMERIC", u"NUMERIC", u"DECIMAL", u"NUMERIC", u"NUMERIC", u"DECIMAL", u"NUMERIC"}},
    {dtSymfoware, {u"NUMBER", u"NUMERIC", u"NUMERIC", u"DECIMAL", u"NUMERIC", u"NUMERIC", u"DECIMAL", u"DECIMAL"}},
    {dtSymfoware, {u"NUMBER", u"INT", u"INTEGER", u"INT", u"INTEGER", u"INT", u"INTEGER", u"INTEGER"}},
    {dtSymfoware, {u"NUMBER", u"SMALLINT", u"SMALLINT", u"SMALLINT", u"SMALLINT", u"SMALLINT", u"SMALLINT", u"SMALLINT"}},
    {dtSymfoware, {u"FLOAT", u"FLOAT", u"FLOAT", u"FLOAT", u"FLOAT", u"FLOAT", u"FLOAT", u"FLOAT"}},
    {dtSymfoware, {u"NUMBER", u"REAL", u"REAL", u"DOUBLE", u"DOUBLE", u"REAL", u"REAL", u"REAL"}},
    {dtSymfoware, {u"FLOAT", u"FLOAT", u"FLOAT", u"FLOAT", u"FLOAT", u"FLOAT", u"FLOAT", u"DOUBLE PRECISION"}},
    {dtSymfoware, {u"DATE", u"DATE", u"DATE", u"DATE", u"DATE", u"DATE", u"DATE", u"DATE"}},
    {dtSymfoware, {u"DATE", u"TIME", u"TIME", u"TIME", u"TIME", u"TIME", u"TIME", u"TIME"}},
    {dtSymfoware, {u"DATE", u"DATETIME2", u"TIMESTAMP", u"DATETIME", u"TIMESTAMP", u"DATETIME", u"TIMESTAMP", u"TIMESTAMP"}},
};

} // namespace

void TkrDataMap::Init()
{
    // The built-in rows are made once; every model's table copies them, the
    // texts shared (each new model, a comparison's or an import's too, made
    // them anew).
    static const TkrConvRows<TDBColumnMapItem> builtIn = [] {
        TkrConvRows<TDBColumnMapItem> rows;
        for (const TBuiltInRow &r : kRows) {
            TDBColumnMapItem row;
            row.FDBType = r.DBType;
            for (std::size_t i = 0; i < row.FColumns.size(); ++i)
                row.FColumns[i] = XmlSafeText(QString::fromUtf16(r.Columns[i]));
            rows.Add(std::move(row));
        }
        return rows;
    }();
    FRows.Assign(builtIn);
}
