/*
 * Estimates how many bytes a model's tables and indexes take now and after one to five years, and
 * keeps the figures as text cells in a sheet. A column's type name selects a rule, the rules add
 * up to a row length, and the length with the row count goes through a size formula for the target
 * database. FillDBSizeSheet builds the rows, an optional count run replaces their row counts, and
 * EstimateDBSize then computes lengths, sizes and totals from the cells. Rows are tied to model
 * objects by ID lists that run parallel to the cell lists, so cells and IDs must be added
 * together. The finished sheet can be written out as a workbook.
 */
#include "dbsize/dbsizerules.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>

#include <cmath>
#include <limits>
#include <optional>

#include "common/sqltext.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/storage.h"
#include "model/tablespace.h"
#include "platform/abort.h"
#include "platform/dbsession.h"
#include "platform/workbook.h"

using namespace Qt::StringLiterals;

namespace {

// trunc(x) + 1 when x has a fraction, else x.
double Up(double x)
{
    // 2.1 gives 3 and 2.0 stays 2. For negative input this is not a ceiling: -2.5 gives -1.
    const double t = std::trunc(x);
    return t != x ? t + 1 : x;
}

// A whole number of bytes, none when it does not fit.
std::optional<qint64> ToInt64(double x)
{
    // Converting a double outside the 64-bit range is undefined in C++, so the limit sits a little
    // below 2^63, about 9.223e18. Infinity and NaN, which a division can produce, are turned away
    // here too.
    if (!std::isfinite(x) || x >= 9.2e18 || x <= -9.2e18)
        return std::nullopt;
    return qint64(x);
}

// The rules: one code per type name, looked up by the exact name.
enum Rule : int {
    rFixed, // n bytes
    // Oracle
    rOraNumber,
    rOraChar,
    rOraNChar,
    rOraVarchar2,
    rOraNVarchar2,
    // SQL Server
    rMsDecimal,
    rMsFloat,
    rMsChar,
    rMsNChar,
    rMsMax,
    rMsVarchar,
    rMsNVarchar,
    // PostgreSQL
    rPgBit,
    rPgChar,
    rPgDecimal,
    rPgVarchar,
    rPgText,
    // MySQL
    rMyDecimal,
    rMyChar,
    rMyVarchar,
    rMyText, // R of n bytes
    // DB2
    rDb2Len,
    rDb2LongVarchar, // R of n bytes + 4
    rDb2Varchar,
    // HiRDB
    rHiChar,
    rHiDecimal,
    rHiNChar,
    rHiTimestamp,
    rHiVarchar,
    rHiNVarchar,
    // Symfoware
    rSfChar,
    rSfNChar,
    rSfNumeric,
    rSfFloat,
    rSfInterval,
    rSfCharVarying,
    rSfNCharVarying,
    rSfBlob,
};

// The bytes field is read only by rFixed, rMyText and rDb2LongVarchar; the other rules work from
// the column's length and leave it at 0.
struct RuleOf
{
    Rule rule;
    qint64 bytes = 0;
};
using RuleTable = QHash<QString, RuleOf>;

// Gives all the names the same rule. A name put twice keeps the later rule, because insert
// replaces.
void Put(RuleTable &t, std::initializer_list<const char16_t *> names, Rule r, qint64 bytes = 0)
{
    for (const char16_t *n : names)
        t.insert(QString::fromUtf16(n), {r, bytes});
}

// Names must match a column's DataType() exactly, case and inner spaces included. A name missing
// here adds no bytes to a row, and a database type without a case gets an empty table.
RuleTable MakeRules(TkrDatabaseType type)
{
    RuleTable t;
    switch (type) {
    case dtOracle:
        Put(t, {u"NUMBER", u"FLOAT"}, rOraNumber);
        Put(t, {u"CHAR"}, rOraChar);
        Put(t, {u"NCHAR", u"RAW"}, rOraNChar);
        Put(t, {u"VARCHAR2"}, rOraVarchar2);
        Put(t, {u"NVARCHAR2"}, rOraNVarchar2);
        // Counted as a flat 1024 bytes, whatever length the column declares.
        Put(t, {u"LONG", u"LONG RAW"}, rFixed, 1024);
        Put(t, {u"DATE"}, rFixed, 7);
        break;
    case dtSQLServer:
    case dtSQLAzure:
        Put(t, {u"TINYINT"}, rFixed, 1);
        Put(t, {u"SMALLINT"}, rFixed, 2);
        Put(t, {u"DATE"}, rFixed, 3);
        Put(t, {u"INT", u"SMALLMONEY", u"REAL", u"SMALLDATETIME"}, rFixed, 4);
        Put(t, {u"TIME"}, rFixed, 5);
        Put(t, {u"BIGINT", u"MONEY", u"DATETIME", u"DATETIME2"}, rFixed, 8);
        Put(t, {u"DATETIMEOFFSET"}, rFixed, 10);
        Put(t, {u"DECIMAL", u"NUMERIC"}, rMsDecimal);
        Put(t, {u"FLOAT"}, rMsFloat);
        Put(t, {u"CHAR"}, rMsChar);
        Put(t, {u"NCHAR"}, rMsNChar);
        // The (MAX) forms are names of their own, so they never reach the plain VARCHAR rule,
        // which depends on a length.
        Put(t, {u"VARCHAR(MAX)", u"NVARCHAR(MAX)", u"TEXT", u"NTEXT"}, rMsMax);
        Put(t, {u"VARCHAR"}, rMsVarchar);
        Put(t, {u"NVARCHAR"}, rMsNVarchar);
        break;
    case dtPostgreSQL:
        Put(t, {u"BOOL"}, rFixed, 1);
        Put(t, {u"SMALLINT"}, rFixed, 2);
        Put(t, {u"INTEGER", u"REAL", u"SERIAL", u"DATE", u"MONEY"}, rFixed, 4);
        Put(t, {u"MACADDR"}, rFixed, 6);
        Put(t, {u"BIGINT", u"FLOAT8", u"BIGSERIAL", u"TIMESTAMP"}, rFixed, 8);
        Put(t, {u"INTERVAL", u"TIME"}, rFixed, 12);
        Put(t, {u"POINT"}, rFixed, 16);
        Put(t, {u"CIDR", u"INET", u"CIRCLE"}, rFixed, 24);
        Put(t, {u"BOX", u"LINE", u"LSEG"}, rFixed, 32);
        Put(t, {u"BIT"}, rPgBit);
        Put(t, {u"CHAR"}, rPgChar);
        Put(t, {u"DECIMAL", u"NUMERIC"}, rPgDecimal);
        Put(t, {u"VARCHAR", u"VARBIT"}, rPgVarchar);
        Put(t, {u"TEXT"}, rPgText);
        break;
    case dtMySQL:
        Put(t, {u"TINYINT", u"TINYINT UNSIGNED", u"YEAR"}, rFixed, 1);
        Put(t, {u"SMALLINT", u"SMALLINT UNSIGNED"}, rFixed, 2);
        Put(t, {u"MEDIUMINT", u"MEDIUMINT UNSIGNED", u"DATE", u"TIME"}, rFixed, 3);
        Put(t, {u"INT", u"INT UNSIGNED", u"FLOAT", u"FLOAT UNSIGNED", u"TIMESTAMP"}, rFixed, 4);
        Put(t, {u"BIGINT", u"BIGINT UNSIGNED", u"DOUBLE", u"DOUBLE UNSIGNED", u"DATETIME"}, rFixed, 8);
        Put(t, {u"DECIMAL", u"DECIMAL UNSIGNED"}, rMyDecimal);
        Put(t, {u"CHAR"}, rMyChar);
        Put(t, {u"VARCHAR"}, rMyVarchar);
        // The bytes given here are the type's full capacity; ColumnBytes takes the ratio's share
        // of it, as these types carry no useful column length.
        Put(t, {u"TINYTEXT"}, rMyText, 255);
        Put(t, {u"TEXT"}, rMyText, 65535);
        Put(t, {u"MEDIUMTEXT"}, rMyText, 16777215);
        Put(t, {u"LONGTEXT"}, rMyText, 4294967295LL);
        break;
    case dtDB2:
        Put(t, {u"SMALLINT"}, rFixed, 2);
        Put(t, {u"TIME"}, rFixed, 3);
        Put(t, {u"DATE", u"INTEGER", u"REAL"}, rFixed, 4);
        Put(t, {u"BIGINT", u"FLOAT", u"DOUBLE", u"DOUBLE UNSIGNED", u"DATETIME"}, rFixed, 8);
        Put(t, {u"TIMESTAMP"}, rFixed, 10);
        Put(t, {u"NUMERIC", u"DECIMAL", u"BLOB", u"CLOB", u"CHARACTER", u"DBCLOB", u"GRAPHIC"}, rDb2Len);
        Put(t, {u"LONG VARCHAR"}, rDb2LongVarchar, 32700);
        Put(t, {u"LONG VARGRAPHIC"}, rDb2LongVarchar, 16350);
        Put(t, {u"VARCHAR", u"VARGRAPHIC"}, rDb2Varchar);
        break;
    case dtHiRDB:
        Put(t, {u"SMALLINT"}, rFixed, 2);
        Put(t, {u"TIME"}, rFixed, 3);
        Put(t, {u"INT", u"INTEGER", u"SMALLFLT", u"REAL", u"DATE", u"INTERVAL HOUR TO SECOND"}, rFixed, 4);
        Put(t, {u"INTERVAL YEAR TO DAY"}, rFixed, 5);
        Put(t, {u"FLOAT", u"DOUBLE PRECISION"}, rFixed, 8);
        Put(t, {u"CHAR", u"CHARACTER", u"MCHAR"}, rHiChar);
        Put(t, {u"DEC", u"DECIMAL", u"NUMERIC"}, rHiDecimal);
        Put(t, {u"NCHAR", u"NATIONAL CHAR", u"NATIONAL CHARACTER"}, rHiNChar);
        Put(t, {u"TIMESTAMP"}, rHiTimestamp);
        Put(t,
            {u"VARCHAR", u"CHAR VARYING", u"CHARACTER VARYING", u"MVARCHAR", u"BLOB", u"BINARY",
             u"BINARY LARGE OBJECT"},
            rHiVarchar);
        Put(t, {u"NVARCHAR", u"NATIONAL CHAR VARYING", u"NATIONAL CHARACTER VARYING", u"NCHAR VARYING"},
            rHiNVarchar);
        break;
    case dtSymfoware:
        Put(t, {u"CHAR"}, rSfChar);
        Put(t, {u"NCHAR"}, rSfNChar);
        Put(t, {u"NUMERIC", u"DECIMAL"}, rSfNumeric);
        Put(t, {u"SMALLINT"}, rFixed, 2);
        Put(t, {u"INTEGER", u"REAL"}, rFixed, 4);
        Put(t, {u"DOUBLE PRECISION"}, rFixed, 8);
        Put(t, {u"FLOAT"}, rSfFloat);
        Put(t, {u"TIMESTAMP"}, rFixed, 7);
        Put(t, {u"DATE"}, rFixed, 4);
        Put(t, {u"TIME"}, rFixed, 3);
        Put(t, {u"INTERVAL"}, rSfInterval);
        Put(t, {u"CHAR VARYING"}, rSfCharVarying);
        Put(t, {u"NCHAR VARYING"}, rSfNCharVarying);
        Put(t, {u"BLOB"}, rSfBlob);
        break;
    }
    return t;
}

const RuleTable &RulesOf(TkrDatabaseType type)
{
    // Built once, on the first call, and kept for the life of the program, so the references
    // handed out and the iterators into them stay valid.
    static const std::array<RuleTable, kDatabaseTypeCount> tables = [] {
        std::array<RuleTable, kDatabaseTypeCount> a;
        for (int i = 0; i < kDatabaseTypeCount; ++i)
            a[size_t(i)] = MakeRules(TkrDatabaseType(i));
        return a;
    }();
    // A type outside the known range falls back to the first table instead of reading past the
    // array.
    return tables[size_t(type) < tables.size() ? size_t(type) : 0];
}

// Bytes for a number of digits: the first band whose upper limit is not below len wins, so the
// bands must stay in ascending order. 5 digits pass 2 and 4 and stop at 6, giving 3 bytes; more
// than 18 give 9.
int SymfoNumeric(int len)
{
    static const int bands[][2] = {{2, 1}, {4, 2}, {6, 3}, {9, 4}, {11, 5}, {14, 6}, {16, 7}, {18, 8}};
    for (const auto &b : bands)
        if (len <= b[0])
            return b[1];
    return 9;
}

int SymfoInterval(int len)
{
    if (len <= 2)
        return 2;
    if (len <= 4)
        return 3;
    if (len <= 9)
        return 5;
    return 6;
}

// The bytes one column adds; R the ratio in percent.
qint64 ColumnBytes(const RuleOf &r, qint64 len, int R)
{
    // The ratio as a fraction, 40 becoming 0.4. Only the rules for variable lengths use it; fixed
    // ones count the full length.
    const double q = R / 100.0;
    switch (r.rule) {
    case rFixed:
        return r.bytes;
    case rOraNumber:
        // Two digits to a byte, an odd digit taking a whole one, plus one byte: 5 digits give 3 +
        // 1 = 4, 10 digits give 6.
        return qint64(Up(len / 2.0)) + 1;
    case rOraChar:
    case rMsChar:
    case rPgBit:
    case rDb2Len:
    case rHiChar:
    case rSfChar:
        return len;
    case rOraNChar:
    case rMsNChar:
    case rPgChar:
    case rHiNChar:
    case rSfNChar:
        return 2 * len;
    case rOraVarchar2:
        return qint64(std::trunc(double(len * R) / 100));
    case rOraNVarchar2:
        // The cut to whole bytes comes after the doubling: length 3 at 50 percent gives 1.5 * 2 =
        // 3, where cutting first would give 2.
        return qint64(std::trunc(double(len * R) / 100 * 2));
    case rMsDecimal:
        return len < 10 ? 5 : len < 20 ? 9 : len < 29 ? 13 : 17;
    case rMsFloat:
        return len < 25 ? 4 : 8;
    case rMsMax:
    case rPgText:
        // The ratio applies to the 2147483647-byte maximum, not to the column's length, so at 40
        // percent a single such column adds 858993458 bytes to the row.
        return qint64(std::trunc(q * 2147483647.0));
    case rMsVarchar:
    case rPgVarchar:
        // The two extra bytes are not scaled by the ratio: length 10 at 40 percent gives 4 + 2 =
        // 6.
        return qint64(std::trunc(len * q + 2));
    case rMsNVarchar:
        return qint64(std::trunc(len * q * 2 + 2));
    case rPgDecimal:
        return len + 4;
    case rMyDecimal:
        return len + 1;
    case rMyChar:
        return 4 * len;
    case rMyVarchar:
        return qint64(std::trunc(double(4 * len) * q));
    case rMyText:
        return qint64(std::trunc(q * double(r.bytes)));
    case rDb2LongVarchar:
        return qint64(std::trunc(q * double(r.bytes))) + 4;
    case rDb2Varchar:
        return qint64(std::trunc(len * q)) + 4;
    case rHiDecimal:
        // Integer division, so 5 and 6 digits both give 3 + 1 = 4 bytes and 7 digits give 5.
        return (len + 1) / 2 + 1;
    case rHiTimestamp:
        // The length selects the size here: 2, 4 and 6 add one, two and three bytes to the base of
        // 7, and other values count as the base.
        return len == 2 ? 8 : len == 4 ? 9 : len == 6 ? 10 : 7;
    case rHiVarchar:
    case rSfNCharVarying:
        return qint64(std::trunc(double(2 * len) * q));
    case rHiNVarchar:
    case rSfCharVarying:
        return qint64(std::trunc(len * q));
    case rSfNumeric:
        return SymfoNumeric(int(len));
    case rSfFloat:
        return len <= 23 ? 4 : 8;
    case rSfInterval:
        return SymfoInterval(int(len));
    case rSfBlob:
        // The length counts in units of 1024 bytes. Length 1 at 40 percent gives 409.6 + 6, cut to
        // 415.
        return qint64(std::trunc(double(len * 1024) * q + 6));
    }
    return 0;
}

// A cell as a 64-bit integer; 0 when it holds none.
qint64 CellInt64(const QString &s)
{
    bool ok = false;
    // The whole cell must be a plain integer: blank text, decimals or a grouped figure such as
    // "1,000" all count as 0.
    const qint64 v = s.trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

// A cell as a 32-bit integer; the default when it holds none.
int CellInt(const QString &s, int def)
{
    bool ok = false;
    const int v = s.trimmed().toInt(&ok);
    // A typed 0 is a valid value and is kept; only a cell that cannot be read falls back to the
    // default.
    return ok ? v : def;
}

// Two blocks per row: the Oracle rule when a block holds none.
qint64 TwoBlocksPerRow(double N, int B)
{
    // 10 rows with 8192-byte blocks give 10 * 8192 * 2 = 163840 bytes. A fractional row count is
    // rounded up first, and a result beyond 64 bits becomes 0.
    const std::optional<qint64> v = ToInt64(Up(std::max(N, 0.0)) * B * 2);
    return v ? *v : 0;
}

bool IsSQLServer(TkrDatabaseType t)
{
    return t == dtSQLServer || t == dtSQLAzure;
}

} // namespace

// Adds the bytes of each physical column, then the fixed cost per row of the target type. On the
// way it counts columns (n), Symfoware variable-length columns (v) and nullable columns (u), which
// the per-row cost depends on.
qint64 DBSizeRowLength(const TkrEntityInstance &e, TkrDatabaseType type, int ratio)
{
    const RuleTable &rules = RulesOf(type);
    qint64 sum = 0;
    int n = 0, v = 0, u = 0;
    for (const TkrAttribute *a : e.Attributes()) {
        if (a->ColumnType() == stLogical)
            continue;
        ++n;
        // A column of unknown type adds no data bytes but still counts in n and u, so it can still
        // raise the per-row cost.
        const auto it = rules.constFind(a->DataType());
        if (it != rules.cend()) {
            sum += ColumnBytes(*it, a->DataLength(), ratio);
            if (it->rule == rSfCharVarying || it->rule == rSfNCharVarying || it->rule == rSfBlob)
                ++v;
        }
        if (!a->NotNull()) {
            // DB2 pays one byte for each nullable column; Symfoware pays the same through u
            // further down.
            if (type == dtDB2)
                sum += 1;
            ++u;
        }
    }
    switch (type) {
    case dtSQLServer:
    case dtSQLAzure:
        // One bit per column rounded up to whole bytes, plus 6: 8 columns give 1 + 6 = 7 bytes, 9
        // columns give 8.
        sum += (n + 7) / 8 + 6;
        break;
    case dtPostgreSQL:
        sum += 40;
        break;
    case dtDB2:
        sum += 10;
        break;
    case dtSymfoware:
        // The 2 bytes are paid once, and only when the row has a variable-length column: none adds
        // 0, three add 14.
        if (v > 0)
            sum += 4 * v + 2;
        sum += u + 26;
        break;
    default:
        break;
    }
    return sum;
}

int DBSizeIndexRowLength(const TkrIndex &x, int ratio)
{
    // The target type plays no part here, so a key column whose type name Oracle's table lacks,
    // such as INT, adds nothing to the entry.
    const RuleTable &rules = RulesOf(dtOracle);
    qint64 sum = 0;
    for (const TkrAttribute *a : x.Columns()) {
        if (a->ColumnType() == stLogical)
            continue;
        const auto it = rules.constFind(a->DataType());
        if (it == rules.cend())
            continue;
        // Numbers are rounded down here, unlike in a table row: 5 digits give 2 + 1 = 3 bytes
        // against 4 from ColumnBytes.
        if (it->rule == rOraNumber)
            sum += a->DataLength() / 2 + 1;
        else
            sum += ColumnBytes(*it, a->DataLength(), ratio);
    }
    return int(std::clamp<qint64>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// With s = 1000, y = 10 and year 2, mode 0 gives 1020 rows, simple growth 1200 and compound growth
// 1210. The result may hold a fraction of a row, and a negative y can take it below zero, so
// callers clamp it.
double DBSizeRows(qint64 s, qint64 y, int year, int mode, bool simple)
{
    if (mode == 0)
        return double(s + qint64(year) * y);
    if (simple)
        return s + s * (y / 100.0) * year;
    return s * std::pow(1 + y / 100.0, year);
}

TkrDBSizeYears DBSizeTableSizes(const TkrEntityInstance &e, TkrDatabaseType type, qint64 L, qint64 s, qint64 y,
                                int pctFree, int iniTrans, const TkrDBSizeInputs &in)
{
    TkrDBSizeYears out{};
    // Only the Oracle branch below reads B. The other branches that work in pages use 8192
    // directly, so the chosen block size does not affect them.
    const int B = type == dtSymfoware ? 8192 : in.Block;
    const bool mode1 = in.Mode == 1;
    for (int k = 0; k <= 5; ++k) {
        // Rows now and after year k; fewer than none hold no bytes.
        double N = k == 0 ? double(s) : DBSizeRows(s, y, k, in.Mode, type == dtOracle);
        N = std::max(N, 0.0);
        // Whole rows for the integer formulas, capped first so that the conversion stays within 64
        // bits.
        const qint64 Nint = qint64(std::min(N, 9.2e18));
        std::optional<qint64> size;
        switch (type) {
        case dtOracle: {
            // Columns up to 250 long cost one extra byte in the row and longer ones three, with 3
            // more for the row itself.
            qint64 a = 0, b = 0;
            for (const TkrAttribute *at : e.Attributes())
                (at->DataLength() <= 250 ? a : b) += 1;
            const qint64 rowSize = std::max<qint64>(L + a + 3 * b + 3, 9);
            // Room left in a block after its header, the transaction slots and the PCTFREE share.
            // With B = 8192, INITRANS 1 and PCTFREE 10 it is 8106 * 0.9 = 7295.4, rounded up to
            // 7296. For L = 100 and five short columns, rowSize is 108, a block takes floor(7292 /
            // 110) = 66 rows, and 1000 rows need 16 blocks or 131072 bytes.
            const double free = Up((B - 62.0 - 24.0 * iniTrans) * (1 - pctFree / 100.0));
            const double perBlock = std::floor((free - 4) / double(rowSize + 2));
            // A block that holds no row, or settings that leave it no room, take
            // two blocks per row.
            if (perBlock >= 1 && perBlock <= std::numeric_limits<int>::max()) {
                const std::optional<qint64> blocks = ToInt64(Up(N / perBlock));
                // Checked by division beforehand, because the product itself could overflow.
                if (blocks && *blocks <= std::numeric_limits<qint64>::max() / B)
                    size = *blocks * B;
            }
            if (!size)
                size = TwoBlocksPerRow(N, B);
            break;
        }
        case dtSQLServer:
        case dtSQLAzure: {
            // Left as a fraction, so the size need not be a multiple of 8192: L = 100 gives about
            // 79.37 rows per page, and 1000 rows give 103209 bytes.
            const double perPage = 8096.0 / double(L + 2);
            if (k == 0 || !mode1)
                size = Nint <= std::numeric_limits<qint64>::max() / 8192 ? ToInt64(double(Nint * 8192) / perPage)
                                                                           : std::nullopt;
            else
                size = ToInt64(N / perPage * 8192);
            break;
        }
        case dtPostgreSQL: {
            // A row longer than a page gives 0 here; the 1 added in the next step then keeps the
            // division defined.
            const double perPage = L > 0 ? std::trunc(8192.0 / double(L)) : 8192;
            // There is at least one page, even with no rows. L = 100 gives 81 per page, and 1000
            // rows give trunc(1000 / 82) + 1 = 13 pages, or 106496 bytes.
            const std::optional<qint64> pages = ToInt64(std::trunc(N / (perPage + 1)) + 1);
            if (pages && *pages <= std::numeric_limits<qint64>::max() / 8192)
                size = *pages * 8192;
            break;
        }
        case dtSymfoware: {
            if (L <= 8098) {
                const double perPage = L > 0 ? std::trunc(8098.0 / double(L)) : 8098;
                // Two pages are added to the data pages and the whole is raised by 30 percent. L =
                // 100 fits 80 rows a page, so 1000 rows take 13 + 2 pages, and 15 * 8192 * 1.3
                // gives 159744 bytes.
                size = ToInt64(Up((Up(N / perPage) + 2) * 8192 * 1.3));
            } else {
                // A row too long for one page takes whole pages of 8040 bytes each: L = 10000
                // needs 2 pages per row.
                const double perRow = Up(double(L) / 8040);
                size = ToInt64(Up((perRow * N + 2) * 8192 * 1.3));
            }
            break;
        }
        default: // MySQL, DB2, HiRDB
            if (k == 0 || !mode1) {
                qint64 p = 0;
                // Plain length times rows, with no page overhead. On overflow size stays empty and
                // the year shows as 0.
                if (!__builtin_mul_overflow(L, Nint, &p))
                    size = p;
            } else {
                // Starts from s directly, so a fraction of a row counts: L = 100, s = 1005 and 10
                // percent give 110550 bytes for year 1. A negative s gives a negative product,
                // which the final clamp turns into 0.
                size = ToInt64(std::trunc(double(L) * double(s) * std::pow(1 + y / 100.0, k)));
            }
            break;
        }
        out[size_t(k)] = size ? std::max<qint64>(*size, 0) : 0;
    }
    return out;
}

TkrDBSizeYears DBSizeIndexSizes(const TkrIndex &x, qint64 L, qint64 s, qint64 y, int pctFree, int iniTrans,
                                const TkrDBSizeInputs &in)
{
    TkrDBSizeYears out{};
    const int B = in.Block;
    qint64 a = 0, b = 0;
    for (const TkrAttribute *at : x.Columns())
        (at->DataLength() <= 127 ? a : b) += 1;
    // Key columns up to 127 long cost one extra byte and longer ones two; an entry is never taken
    // as less than 9 bytes.
    const qint64 E = std::max<qint64>(L + a + 2 * b + 3, 9);
    const double free = Up((B - 113.0 - 24.0 * iniTrans) * (1 - pctFree / 100.0));
    // For L = 20, two short columns, B = 8192, INITRANS 2 and PCTFREE 10, E is 25 and free is
    // 7228, so a block takes floor(7228 / 37) = 195 entries. 1000 rows raised by 5 percent are
    // 1050 entries, which need 6 blocks or 49152 bytes.
    const double perBlock = std::floor(free / double(E + (a + 2 * b + 8) + 2));
    for (int k = 0; k <= 5; ++k) {
        const double N = std::max(k == 0 ? double(s) : DBSizeRows(s, y, k, in.Mode, true), 0.0);
        std::optional<qint64> size;
        if (perBlock >= 1 && perBlock <= std::numeric_limits<int>::max()) {
            const std::optional<qint64> blocks = ToInt64(Up(N * 1.05 / perBlock));
            if (blocks && *blocks <= std::numeric_limits<qint64>::max() / B)
                size = *blocks * B;
        }
        // An entry larger than a block's room: two blocks per entry.
        out[size_t(k)] = size ? *size : TwoBlocksPerRow(N, B);
    }
    return out;
}

QString DBSizeMBText(qint64 bytes)
{
    // A fixed locale keeps the separators the same on every machine: 1610612736 bytes read "
    // 1,536.00".
    static const QLocale locale(QLocale::Japanese, QLocale::Japan);
    return locale.toString(double(bytes) / 1048576.0, 'f', 2).rightJustified(10, u' ');
}

// --- the list ----------------------------------------------------------------

QStringList DBSizeTableHeader(int mode)
{
    // The order must follow TkrDBSizeTableCol, since cells are addressed by those positions. Only
    // the growth heading depends on the mode; the last column, for the mark, has a blank heading.
    return {u"エンティティ名"_s, u"DBマッピング名"_s, u"テーブル名"_s, u"実データ長"_s, u"PCTFREE"_s,
            u"INITRANS"_s, u"初期件数"_s, mode == 1 ? u"増加率(%)"_s : u"年間件数"_s, u"初期サイズ"_s,
            u"１年後"_s, u"２年後"_s, u"３年後"_s, u"４年後"_s, u"５年後"_s, u" "_s};
}

QStringList DBSizeIndexHeader(int mode)
{
    return {u"論理名"_s, u"物理名"_s, u"実データ長"_s, u"PCTFREE"_s, u"INITRANS"_s, u"初期件数"_s,
            mode == 1 ? u"増加率(%)"_s : u"年間件数"_s, u"初期サイズ"_s, u"１年後"_s, u"２年後"_s,
            u"３年後"_s, u"４年後"_s, u"５年後"_s};
}

void ClearDBSizeSheet(TkrDBSizeSheet &sheet, int mode)
{
    QStringList tableTotal(dsTabCols), indexTotal(dsIdxCols);
    tableTotal[dsTabPName] = kDBSizeTotal;
    indexTotal[dsIdxPName] = kDBSizeTotal;
    sheet.Tables = {DBSizeTableHeader(mode), tableTotal};
    // The two zeros stand for the header and totals rows, so that row r of a list and entry r of
    // its ID list belong together.
    sheet.TableIDs = {0, 0};
    sheet.Indexes = {DBSizeIndexHeader(mode), indexTotal};
    sheet.IndexIDs = {0, 0};
    sheet.IndexEntityIDs = {0, 0};
}

void FillDBSizeSheet(const TkrModelInstance &m, TkrDatabaseType type, const TkrDBSizeFilter &filter, int mode,
                     TkrDBSizeSheet &sheet)
{
    ClearDBSizeSheet(sheet, mode);
    const bool multi = IsSQLServerMultiDB(m.DBOption.DBType, m.DBOption.DBMulti);
    for (const TkrEntityInstance *e : m.Entities()) {
        if (e->ShowType() != stAll && e->ShowType() != stPhysical)
            continue;
        // With this filter on, a target other than Oracle or SQL Server keeps no entity at all,
        // since keep is never set for it.
        if (filter.TableSpaceOn) {
            const TkrStorage &st = e->Storage();
            bool keep = false;
            if (type == dtOracle)
                keep = st.TableSpace() == filter.TableSpace && st.StorageType() == stDefault;
            else if (IsSQLServer(type))
                keep = st.FileGroup() == filter.TableSpace && st.StorageType() == stDefault;
            if (!keep)
                continue;
        }
        if (multi && filter.DBMappingOn && m.GetDBMapNm(e->DBMappingID()) != filter.DBMapping)
            continue;
        QStringList row(dsTabCols);
        row[dsTabLName] = e->Name();
        row[dsTabDBMap] = m.GetDBMapNm(e->DBMappingID());
        row[dsTabPName] = e->PhysicalName();
        // Copied as text: a cell without an integer stays that way and takes the general default
        // when the estimate runs.
        row[dsTabPctFree] = e->Storage().PctFree();
        row[dsTabIniTrans] = e->Storage().IniTrans();
        row[dsTabInit] = QString::number(e->EstInit());
        row[dsTabInc] = QString::number(e->EstInc());
        sheet.Tables << row;
        sheet.TableIDs << e->ID();
        for (const TkrIndex *x : e->Indexes()) {
            if (x->Columns().Count() == 0)
                continue;
            // The index's count cells stay empty here; CopyDBSizeCounts fills them from the table
            // row when an estimate starts.
            QStringList irow(dsIdxCols);
            irow[dsIdxLName] = e->Name() + u'.' + x->Name();
            irow[dsIdxPName] = e->PhysicalName() + u'.' + x->PhysicalName();
            irow[dsIdxPctFree] = x->Storage().PctFree();
            irow[dsIdxIniTrans] = x->Storage().IniTrans();
            sheet.Indexes << irow;
            sheet.IndexIDs << x->ID();
            sheet.IndexEntityIDs << e->ID();
        }
    }
}

void CopyDBSizeCounts(TkrDBSizeSheet &sheet)
{
    // Maps an entity's ID to its table row, so each index finds its counts in one lookup. Index
    // rows whose entity is not listed keep the counts they have.
    QHash<qint64, int> rowOf;
    for (int r = kDBSizeFirstRow; r < sheet.Tables.size(); ++r)
        if (!sheet.Tables[r][0].isEmpty())
            rowOf.insert(sheet.TableIDs[r], r);
    for (int r = kDBSizeFirstRow; r < sheet.Indexes.size(); ++r) {
        if (sheet.Indexes[r][0].isEmpty())
            continue;
        const auto it = rowOf.constFind(sheet.IndexEntityIDs[r]);
        if (it == rowOf.cend())
            continue;
        sheet.Indexes[r][dsIdxInit] = sheet.Tables[*it][dsTabInit];
        sheet.Indexes[r][dsIdxInc] = sheet.Tables[*it][dsTabInc];
    }
}

void EstimateDBSize(TkrModelInstance &m, TkrDatabaseType type, const TkrDBSizeInputs &in, TkrDBSizeSheet &sheet)
{
    // Must come first: the index sizes below read their counts from the index cells, which would
    // otherwise still hold those of the previous run.
    CopyDBSizeCounts(sheet);
    TkrDBSizeYears tableTotal{}, indexTotal{};
    for (int r = kDBSizeFirstRow; r < sheet.Tables.size(); ++r) {
        QStringList &row = sheet.Tables[r];
        if (row[0].isEmpty())
            continue;
        TkrEntityInstance *e = m.FindID<TkrEntityInstance>(sheet.TableIDs[r]);
        // A skipped row keeps its old sizes on screen but adds nothing to the new totals.
        if (!e)
            continue;
        const qint64 L = DBSizeRowLength(*e, type, in.Ratio);
        row[dsTabLength] = QString::number(L);
        const qint64 s = CellInt64(row[dsTabInit]);
        const qint64 y = CellInt64(row[dsTabInc]);
        // The counts as parsed go back into the model, so a cell that holds no integer stores 0
        // there.
        e->SetEstInit(s);
        e->SetEstInc(y);
        const TkrDBSizeYears sizes = DBSizeTableSizes(*e, type, L, s, y, CellInt(row[dsTabPctFree], in.TablePct),
                                                      CellInt(row[dsTabIniTrans], in.TableIniTrans), in);
        for (int k = 0; k <= 5; ++k) {
            row[dsTabSize0 + k] = DBSizeMBText(sizes[size_t(k)]);
            tableTotal[size_t(k)] += sizes[size_t(k)];
        }
    }
    // A copy, so that Symfoware's fixed block size reaches the index formula without changing the
    // caller's inputs.
    TkrDBSizeInputs idx = in;
    if (type == dtSymfoware)
        idx.Block = 8192;
    for (int r = kDBSizeFirstRow; r < sheet.Indexes.size(); ++r) {
        QStringList &row = sheet.Indexes[r];
        if (row[0].isEmpty())
            continue;
        const TkrEntityInstance *e = m.FindID<TkrEntityInstance>(sheet.IndexEntityIDs[r]);
        const TkrIndex *x = e ? e->FindID<TkrIndex>(sheet.IndexIDs[r]) : nullptr;
        if (!x)
            continue;
        const int L = DBSizeIndexRowLength(*x, in.Ratio);
        row[dsIdxLength] = QString::number(L);
        const TkrDBSizeYears sizes =
            DBSizeIndexSizes(*x, L, CellInt64(row[dsIdxInit]), CellInt64(row[dsIdxInc]),
                             CellInt(row[dsIdxPctFree], in.IndexPct), CellInt(row[dsIdxIniTrans], in.IndexIniTrans), idx);
        for (int k = 0; k <= 5; ++k) {
            row[dsIdxSize0 + k] = DBSizeMBText(sizes[size_t(k)]);
            indexTotal[size_t(k)] += sizes[size_t(k)];
        }
    }
    // Totals are added up in bytes and formatted only here, so they can differ in the last decimal
    // from the sum of the rounded cells.
    for (int k = 0; k <= 5; ++k) {
        sheet.Tables[1][dsTabSize0 + k] = DBSizeMBText(tableTotal[size_t(k)]);
        sheet.Indexes[1][dsIdxSize0 + k] = DBSizeMBText(indexTotal[size_t(k)]);
    }
}

void RefreshDBSizeLengths(const TkrModelInstance &m, TkrDatabaseType type, int ratio, TkrDBSizeSheet &sheet)
{
    // Sizes and totals are left alone and keep the figures of the old ratio until the next
    // estimate.
    for (int r = kDBSizeFirstRow; r < sheet.Tables.size(); ++r)
        if (const TkrEntityInstance *e = m.FindID<TkrEntityInstance>(sheet.TableIDs[r]))
            sheet.Tables[r][dsTabLength] = QString::number(DBSizeRowLength(*e, type, ratio));
    for (int r = kDBSizeFirstRow; r < sheet.Indexes.size(); ++r) {
        const TkrEntityInstance *e = m.FindID<TkrEntityInstance>(sheet.IndexEntityIDs[r]);
        if (const TkrIndex *x = e ? e->FindID<TkrIndex>(sheet.IndexIDs[r]) : nullptr)
            sheet.Indexes[r][dsIdxLength] = QString::number(DBSizeIndexRowLength(*x, ratio));
    }
}

QStringList DBSizeTableSpaceNames(const TkrModelInstance &m, TkrDatabaseType type)
{
    QStringList out;
    QSet<QString> seen;
    auto add = [&](const QString &name) {
        // Names that differ only in case count as one, and the first spelling met is kept, so the
        // model's own tablespaces win over the names entities give.
        if (name.isEmpty() || seen.contains(name.toLower()))
            return;
        seen.insert(name.toLower());
        out << name;
    };
    for (const TkrTableSpace *t : m.TableSpaces())
        add(t->Name());
    for (const TkrEntityInstance *e : m.Entities())
        add(type == dtOracle ? e->Storage().TableSpace() : e->Storage().FileGroup());
    out.sort(Qt::CaseInsensitive);
    return out;
}

QString DBSizeTableSpaceSize(const TkrModelInstance &m, TkrDatabaseType type, const QString &name)
{
    const TkrTableSpace *t = name.isEmpty() ? nullptr : m.TableSpaces().FindName(name);
    if (!t)
        return u"-"_s;
    double sum = 0;
    for (const TkrDataFile *f : t->DataFiles()) {
        bool ok = false;
        const double v = QLocale::c().toDouble(f->Size.trimmed(), &ok);
        if (!ok)
            throw EkrError(u"'%1' は有効な浮動小数点数ではありません。"_s.arg(f->Size));
        sum += v;
    }
    // Adding 0.5 before the cut rounds to the nearest megabyte: 1536 KB is 1.5 MB and shows as 2.
    const double shown = type == dtOracle ? std::trunc(sum / 1024 + 0.5) : sum;
    return QString::number(shown, 'g', 15);
}

namespace {

// A figure goes in as a number, as a spreadsheet takes a typed value, so
// the sheet can sum it; names and headings stay text.
QVariant SheetCell(const QString &text, bool figure)
{
    const QString t = text.trimmed();
    if (!figure || t.isEmpty())
        return text;
    bool ok = false;
    // Whole numbers are tried first so that counts stay integers; sizes carry two decimals, fail
    // here and are read as doubles. Headings in figure columns fail both and stay text.
    if (const qlonglong n = t.toLongLong(&ok); ok)
        return n;
    if (const double d = QLocale::c().toDouble(t, &ok); ok)
        return d;
    return text;
}

} // namespace

void WriteDBSizeWorkbook(const TkrDBSizeSheet &sheet, const QString &memo, TkrDatabaseType type, bool dbMulti,
                         const QString &path)
{
    std::unique_ptr<TkrWorkbook> book = TkrWorkbook::Add();
    TkrWorksheet *memoSheet = book->ActiveSheet();
    memoSheet->SetName(u"メモ情報"_s);
    // Splitting an empty string would give one empty line, so an empty memo is kept as no lines
    // and the sheet gets no values.
    const QStringList lines = memo.isEmpty() ? QStringList() : memo.split(u'\n');
    if (!lines.isEmpty()) {
        QList<QVariantList> values;
        // Lines are split at the line feed alone, so the carriage return of a CRLF ending is taken
        // off here.
        for (const QString &l : lines)
            values << QVariantList{QString(l).remove(u'\r')};
        memoSheet->SetValues({1, 1, int(values.size()), 1}, values);
    }
    memoSheet->SetColumnWidth(1, 80);
    if (type == dtOracle) {
        TkrWorksheet *idx = book->AddSheet();
        idx->SetName(u"インデックス情報"_s);
        QList<QVariantList> values;
        for (const QStringList &row : sheet.Indexes) {
            QVariantList v;
            for (int c = 0; c < row.size(); ++c)
                v << SheetCell(row.at(c), c >= dsIdxLength);
            values << v;
        }
        idx->SetValues({1, 1, int(values.size()), dsIdxCols}, values);
        idx->SetColumnWidth(1, 30);
        idx->SetColumnWidth(2, 30);
    }
    TkrWorksheet *tab = book->AddSheet();
    tab->SetName(u"テーブル情報"_s);
    QList<int> cols;
    // Stops before the mark column, which only serves the display and is not exported.
    for (int c = 0; c < dsTabMark; ++c) {
        if (c == dsTabDBMap && !dbMulti)
            continue;
        if ((c == dsTabPctFree || c == dsTabIniTrans) && type != dtOracle)
            continue;
        cols << c;
    }
    QList<QVariantList> values;
    for (const QStringList &row : sheet.Tables) {
        QVariantList v;
        for (int c : std::as_const(cols))
            v << SheetCell(row.value(c), c >= dsTabLength);
        values << v;
    }
    tab->SetValues({1, 1, int(values.size()), dsTabCols}, values);
    tab->SetColumnWidth(1, 24);
    tab->SetColumnWidth(2, 24);
    // Makes the table sheet the active one, though it is the last one added.
    tab->Activate();
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath also succeeds when the folder already exists, so only a real failure raises the
    // error.
    if (!QDir().mkpath(folder))
        throw EkrError(u"フォルダ %1 を作成できません。"_s.arg(QDir::toNativeSeparators(folder)));
    book->SaveAs(path);
}

// --- row counts ----------------------------------------------------------------

QString DBSizeCountSQL(const TkrModelInstance &m, const TkrEntityInstance &e, TkrDatabaseType connected)
{
    QString prefix;
    if (!e.Schema().isEmpty())
        prefix = m.DQuote(e.Schema(), connected) + u'.';
    // Without a schema the name goes out unqualified, and the connection's own default decides
    // which table is counted.
    return u"SELECT COUNT(*)  FROM "_s + prefix + m.DQuote(e.PhysicalName(), connected);
}

QString DBSizeUseSQL(const QString &database)
{
    // Doubling keeps a "]" in the name from ending the quoted name early: a]b becomes USE [a]]b].
    return u"USE ["_s + QString(database).replace(u"]"_s, u"]]"_s) + u']';
}

TkrDBSizeCountResult CountDBSizeRows(TkrDbSession &session, const TkrModelInstance &m, TkrDatabaseType connected,
                                     const QString &logonDatabase, const TkrDBSizeSheet &sheet)
{
    TkrDBSizeCountResult out;
    // Both the model and the connection must be SQL Server; otherwise no USE is sent and every
    // table is counted in the connected database.
    const bool multi = IsSQLServerMultiDB(m.DBOption.DBType, m.DBOption.DBMulti) && IsSQLServer(connected);
    for (int r = kDBSizeFirstRow; r < sheet.Tables.size(); ++r) {
        if (sheet.Tables[r][0].isEmpty())
            continue;
        const TkrEntityInstance *e = m.FindID<TkrEntityInstance>(sheet.TableIDs[r]);
        if (!e)
            continue;
        // Each row entered here gets exactly one entry in Counts at the end of the pass, which
        // keeps the two lists parallel.
        out.Rows << r;
        bool ok = true;
        if (multi) {
            QString db = m.GetDBMapPName(e->DBMappingID());
            // An entity whose mapping has no physical name is counted in the logon database. The
            // USE is sent for every table, so nothing carries over from the one before.
            if (db.isEmpty())
                db = logonDatabase;
            out.Statements << DBSizeUseSQL(db);
            ok = session.execute(out.Statements.last());
        }
        qint64 count = -1;
        // If the change of database failed, no count is sent: it could read a table of the same
        // name in the database still selected.
        if (ok) {
            out.Statements << DBSizeCountSQL(m, *e, connected);
            std::unique_ptr<TkrDbQuery> q = session.open(out.Statements.last());
            bool read = false;
            if (q && q->next())
                count = q->value(0).toLongLong(&read);
            if (!read)
                count = -1;
        }
        if (count < 0)
            ++out.Failed;
        out.Counts << count;
    }
    // Leaves the session where it was after logon. This is done for SQL Server only, not for
    // Azure, and its outcome does not affect the counts.
    if (multi && connected == dtSQLServer) {
        out.Statements << DBSizeUseSQL(logonDatabase);
        session.execute(out.Statements.last());
    }
    return out;
}

void ApplyDBSizeCounts(const TkrDBSizeCountResult &r, TkrDBSizeSheet &sheet)
{
    for (qsizetype i = 0; i < r.Rows.size(); ++i) {
        // Rows are found by number, so the sheet must not have been refilled between the count run
        // and this call.
        QStringList &row = sheet.Tables[r.Rows[i]];
        if (r.Counts[i] >= 0) {
            row[dsTabInit] = QString::number(r.Counts[i]);
            // Only the table row changes; its indexes receive the new count with the next
            // CopyDBSizeCounts.
            row[dsTabMark].clear();
        } else {
            row[dsTabMark] = kDBSizeMissingMark;
        }
    }
}

QString DBSizeCountMessage(const TkrDBSizeCountResult &r)
{
    if (r.Failed == 0)
        return QString();
    return u"%1 件のテーブルは件数を取得できませんでした（赤表示）。これらの初期件数は変更していません。"_s.arg(r.Failed);
}
