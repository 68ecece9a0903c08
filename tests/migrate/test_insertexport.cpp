// INSERT scripts without a server: the classes and values of every source and
// output type, the table listings, the file names, and whole runs on recorded
// catalogue replies into real files.

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <csignal>
#include <limits>
#include <sys/resource.h>

#include "common/kroption.h"
#include "db/catalogtest.h"
#include "migrate/insertexport.h"
#include "platform/textcodec.h"

namespace {

using namespace Qt::StringLiterals;
using C = TkrInsertClass;

// One row of the class table. The source is part of the question because one name can mean
// different things: "timestamp" is left out for SQL Server while DB2's TIMESTAMP is a date, and
// "bit" is a boolean for SQL Server but a number for MySQL.
struct ClassCase
{
    TkrDatabaseType source;
    const char *type;
    C expected;
};

// Pins how a catalogue type name is read. Case does not matter (nclob, VARCHAR2), and a length
// with trailing words is tolerated, as in TIMESTAMP(6) WITH TIME ZONE. Looking for a date word
// anywhere in the name would break this test: daterange, _timestamp and updated_by must all come
// out as Other.
TEST(InsertExport, ClassesOfEverySource)
{
    // LeftOut and Other are not the same. A LeftOut column disappears from the column list
    // altogether, as the VIRTUAL column V does in the Oracle runs below. An Other column stays in
    // the list, and its values then decide whether the row can be written.
    const ClassCase cases[] = {
        {dtOracle, "VARCHAR2", C::String},      {dtOracle, "nclob", C::String},
        {dtOracle, "ROWID", C::Number},         {dtOracle, "BINARY_DOUBLE", C::Number},
        {dtOracle, "TIMESTAMP(6) WITH TIME ZONE", C::Date},
        {dtOracle, "BLOB", C::Binary},          {dtOracle, "VIRTUAL", C::LeftOut},
        {dtOracle, "XMLTYPE", C::Other},        {dtSQLServer, "nvarchar", C::String},
        {dtSQLServer, "real", C::Number},       {dtSQLServer, "bit", C::Bool},
        {dtSQLServer, "datetimeoffset", C::Date}, {dtSQLServer, "varbinary", C::Binary},
        {dtSQLServer, "timestamp", C::LeftOut}, {dtSQLAzure, "smalldatetime", C::Date},
        {dtPostgreSQL, "text", C::String},      {dtPostgreSQL, "float8", C::Number},
        {dtPostgreSQL, "bool", C::Bool},        {dtPostgreSQL, "timestamptz", C::Date},
        {dtPostgreSQL, "bytea", C::Binary},     {dtPostgreSQL, "interval", C::Other},
        {dtMySQL, "longtext", C::String},       {dtMySQL, "enum", C::String},
        {dtMySQL, "tinyint", C::Number},        {dtMySQL, "bit", C::Number},
        {dtMySQL, "year", C::Number},           {dtMySQL, "mediumblob", C::Binary},
        {dtMySQL, "point", C::Binary},          {dtMySQL, "VIRTUAL", C::LeftOut},
        {dtMySQL, "geometrycollection", C::Binary}, {dtPostgreSQL, "money", C::Number},
        {dtMySQL, "uuid", C::String},           {dtMySQL, "inet4", C::String},
        {dtMySQL, "inet6", C::String},
        {dtPostgreSQL, "daterange", C::Other},  {dtPostgreSQL, "_timestamp", C::Other},
        {dtPostgreSQL, "updated_by", C::Other}, {dtPostgreSQL, "time", C::Date},
        {dtDB2, "VARGRAPHIC", C::String},       {dtDB2, "DECFLOAT", C::Number},
        {dtDB2, "TIMESTAMP", C::Date},          {dtDB2, "BLOB", C::Binary},
        {dtHiRDB, "MVARCHAR", C::String},       {dtHiRDB, "SMALLFLT", C::Number},
        {dtHiRDB, "BINARY", C::Binary},         {dtSymfoware, "NV", C::String},
        {dtSymfoware, "DP", C::Number},         {dtSymfoware, "TM", C::Date},
        {dtSymfoware, "BL", C::LeftOut},        {dtSymfoware, "XX", C::Other},
    };
    // EXPECT rather than ASSERT, so one run reports each wrong row of the table; the message
    // carries the source as a number beside the type name to find the row again.
    for (const ClassCase &c : cases)
        EXPECT_EQ(InsertColumnClass(c.source, QString::fromLatin1(c.type)), c.expected)
            << int(c.source) << ' ' << c.type;
}

// One value on its way from a source to an output, shared by three tests. The QVariant's own kind
// matters as well as its content: the tables hold untyped nulls, typed nulls, numbers, byte
// arrays, QDateTime values and plain text.
struct ValueCase
{
    TkrDatabaseType source, output;
    const char *type;
    QVariant value;
    QString expected;
};

// The main table of literals. The result depends on the pair of source and output, not on the
// output alone: an Oracle NVARCHAR2 loses its N prefix on the way to PostgreSQL, while a SQL
// Server nvarchar keeps it there.
TEST(InsertExport, ValuesForEveryOutput)
{
    // One text with a quote, a backslash, a CR LF pair and non-ASCII characters. PostgreSQL needs
    // just the quote doubled; for MySQL the backslash and the carriage return turn the whole
    // literal into the hex of its UTF-8 bytes.
    const QString quoteText = u"it's a \\ path\r\nline 2 日本語"_s;
    // Trailing zeros of a fraction go for Oracle: .500 becomes .5, and .000000 vanishes, which
    // also turns TO_TIMESTAMP into TO_DATE. SQL Server gets style 21 with a fraction and 20
    // without, and a VarChar as long as the text but at least 19: a date and time with six digits
    // is 19+1+6 = 26, with milliseconds 23, while 13:04:05.25 stays at 19. A zone offset such as
    // +09 is cut off outside PostgreSQL, not added to the time.
    const ValueCase cases[] = {
        // A NULL is NULL in every class and from every source.
        {dtPostgreSQL, dtPostgreSQL, "varchar", QVariant(QMetaType(QMetaType::QString)), u"NULL"_s},
        {dtOracle, dtOracle, "VARCHAR2", QVariant(), u"NULL"_s},
        {dtMySQL, dtMySQL, "int", QVariant(), u"NULL"_s},
        {dtDB2, dtDB2, "DATE", QVariant(), u"NULL"_s},
        {dtPostgreSQL, dtMySQL, "bool", QVariant(QMetaType(QMetaType::Bool)), u"NULL"_s},
        {dtMySQL, dtPostgreSQL, "blob", QVariant(QMetaType(QMetaType::QByteArray)), u"NULL"_s},
        // An empty text stays an empty text.
        {dtPostgreSQL, dtPostgreSQL, "text", QString::fromLatin1(""), u"''"_s},
        // Quotes doubled and line breaks kept; MySQL reads backslashes as escapes.
        {dtPostgreSQL, dtPostgreSQL, "text", quoteText, u"'it''s a \\ path\r\nline 2 日本語'"_s},
        // A backslash or a carriage return: hex, which reads alike in every mode of the server.
        {dtPostgreSQL, dtMySQL, "text", quoteText,
         u"_utf8mb4 X'"_s + QString::fromLatin1(quoteText.toUtf8().toHex().toUpper()) + u"'"_s},
        {dtPostgreSQL, dtMySQL, "text", u"it's"_s, u"'it''s'"_s},
        // National prefix.
        {dtOracle, dtOracle, "NVARCHAR2", u"x"_s, u"N'x'"_s},
        {dtOracle, dtSQLServer, "NCHAR", u"x"_s, u"N'x'"_s},
        {dtOracle, dtPostgreSQL, "NVARCHAR2", u"x"_s, u"'x'"_s},
        {dtOracle, dtOracle, "NCLOB", u"x"_s, u"'x'"_s},
        {dtSQLServer, dtPostgreSQL, "nvarchar", u"x"_s, u"N'x'"_s},
        {dtPostgreSQL, dtSQLAzure, "nvarchar", u"x"_s, u"N'x'"_s},
        {dtMySQL, dtOracle, "nvarchar", u"x"_s, u"N'x'"_s},
        {dtMySQL, dtPostgreSQL, "nvarchar", u"x"_s, u"'x'"_s},
        {dtDB2, dtSQLServer, "VARGRAPHIC", u"x"_s, u"'x'"_s},
        {dtHiRDB, dtOracle, "MVARCHAR", u"x"_s, u"N'x'"_s},
        {dtSymfoware, dtSymfoware, "NV", u"x"_s, u"N'x'"_s},
        {dtSymfoware, dtDB2, "NV", u"x"_s, u"'x'"_s},
        // Numbers in the C locale, floats shortest and exact.
        {dtPostgreSQL, dtOracle, "numeric", u"12345678901234567890.0123456789"_s,
         u"12345678901234567890.0123456789"_s},
        {dtSQLServer, dtPostgreSQL, "float", 0.1, u"0.1"_s},
        {dtOracle, dtOracle, "NUMBER", qint64(-42), u"-42"_s},
        {dtPostgreSQL, dtPostgreSQL, "float8", u"NaN"_s, u"'NaN'"_s},
        {dtPostgreSQL, dtPostgreSQL, "float4", u"1.5e-07"_s, u"1.5e-07"_s},
        // Booleans and binary keep their values.
        {dtPostgreSQL, dtPostgreSQL, "bool", true, u"TRUE"_s},
        {dtPostgreSQL, dtMySQL, "bool", false, u"0"_s},
        {dtSQLServer, dtSQLServer, "bit", u"1"_s, u"1"_s},
        {dtPostgreSQL, dtPostgreSQL, "bytea", QByteArray("\x00\xff\x27", 3), u"'\\x00FF27'"_s},
        {dtPostgreSQL, dtMySQL, "bytea", QByteArray("\x01", 1), u"X'01'"_s},
        {dtMySQL, dtSQLServer, "varbinary", QByteArray("\xab", 1), u"0xAB"_s},
        {dtMySQL, dtOracle, "blob", QByteArray("\xab", 1), u"HEXTORAW('AB')"_s},
        {dtMySQL, dtDB2, "blob", QByteArray(""), u"BX''"_s},
        // Dates per output.
        {dtPostgreSQL, dtOracle, "timestamp", u"2024-01-02 03:04:05"_s,
         u"TO_DATE('2024/01/02 03:04:05','yyyy/mm/dd hh24:mi:ss')"_s},
        {dtPostgreSQL, dtSQLServer, "date", u"2024-01-02"_s, u"Convert(VarChar(19),'2024-01-02',20)"_s},
        {dtPostgreSQL, dtPostgreSQL, "timestamptz", u"2024-01-02 03:04:05.123456+09"_s,
         u"'2024-01-02 03:04:05.123456+09'"_s},
        {dtPostgreSQL, dtMySQL, "timestamptz", u"2024-01-02 03:04:05.123456+09"_s, u"'2024-01-02 03:04:05.123456'"_s},
        {dtMySQL, dtPostgreSQL, "datetime", u"2024/01/02 03:04:05"_s, u"'2024/01/02 03:04:05'"_s},
        {dtOracle, dtDB2, "DATE", QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)), u"'2024-01-02 03:04:05'"_s},
        {dtMySQL, dtDB2, "date", u"2024/01/02"_s, u"'2024-01-02'"_s},
        {dtOracle, dtHiRDB, "DATE", u"2024/01/02 03:04:05"_s, u"'2024-01-02 03:04:05'"_s},
        {dtPostgreSQL, dtHiRDB, "time", u"03:04:05.5"_s, u"'03:04:05'"_s},
        {dtPostgreSQL, dtHiRDB, "timestamp", u"2024-01-02 03:04:05.5 +09"_s, u"'2024-01-02 03:04:05'"_s},
        {dtHiRDB, dtHiRDB, "DATE", u"2024/01/02"_s, u"'2024-01-02'"_s},
        {dtSymfoware, dtHiRDB, "TI", u"03:04:05"_s, u"'03:04:05'"_s},
        {dtOracle, dtSymfoware, "DATE", u"2024/01/02 03:04:05"_s, u"DATE'2024-01-02 03:04:05'"_s},
        {dtOracle, dtSymfoware, "TIMESTAMP(6)", u"2024/01/02 03:04:05"_s, u"TIMESTAMP'2024-01-02 03:04:05'"_s},
        {dtPostgreSQL, dtSymfoware, "time", u"03:04:05"_s, u"TIME'03:04:05'"_s},
        {dtSQLServer, dtSymfoware, "datetime", u"2024/01/02"_s, u"DATE'2024-01-02'"_s},
        {dtMySQL, dtSymfoware, "datetime", u"2024-01-02 03:04:05"_s, u"TIMESTAMP'2024-01-02 03:04:05'"_s},
        {dtDB2, dtSymfoware, "TIMESTAMP", u"2024-01-02 03:04:05"_s, u"TIMESTAMP'2024-01-02 03:04:05'"_s},
        {dtSymfoware, dtSymfoware, "DT", u"2024/01/02"_s, u"DATE'2024-01-02'"_s},
        {dtHiRDB, dtSymfoware, "TIMESTAMP", u"2024/01/02 03:04:05"_s, u"TIMESTAMP'2024-01-02 03:04:05'"_s},
        // A type of no class reproduces through PostgreSQL's own text only.
        {dtPostgreSQL, dtPostgreSQL, "interval", u"1 day 02:00:00"_s, u"'1 day 02:00:00'"_s},
        // Oracle and SQL Server keep the time of day and its fraction.
        {dtPostgreSQL, dtOracle, "timestamp", u"2024-01-02 23:59:59.123456"_s,
         u"TO_TIMESTAMP('2024/01/02 23:59:59.123456','yyyy/mm/dd hh24:mi:ss.ff')"_s},
        {dtPostgreSQL, dtOracle, "timestamp", u"2024-01-02 03:04:05.500"_s,
         u"TO_TIMESTAMP('2024/01/02 03:04:05.5','yyyy/mm/dd hh24:mi:ss.ff')"_s},
        {dtPostgreSQL, dtOracle, "timestamptz", u"2024-01-02 23:59:59+09"_s,
         u"TO_DATE('2024/01/02 23:59:59','yyyy/mm/dd hh24:mi:ss')"_s},
        {dtMySQL, dtOracle, "datetime", u"2024-01-02 03:04:05.000000"_s,
         u"TO_DATE('2024/01/02 03:04:05','yyyy/mm/dd hh24:mi:ss')"_s},
        {dtSQLServer, dtOracle, "datetime", QDateTime(QDate(2024, 1, 2), QTime(13, 4, 5, 120)),
         u"TO_TIMESTAMP('2024/01/02 13:04:05.12','yyyy/mm/dd hh24:mi:ss.ff')"_s},
        {dtOracle, dtOracle, "DATE", QDateTime(QDate(2024, 1, 2), QTime(0, 0, 0)),
         u"TO_DATE('2024/01/02 00:00:00','yyyy/mm/dd hh24:mi:ss')"_s},
        {dtPostgreSQL, dtOracle, "time", u"13:04:05"_s, u"TO_DATE('13:04:05','hh24:mi:ss')"_s},
        {dtMySQL, dtOracle, "time", u"13:04:05.25"_s, u"TO_TIMESTAMP('13:04:05.25','hh24:mi:ss.ff')"_s},
        {dtPostgreSQL, dtSQLServer, "timestamp", u"2024-01-02 23:59:59.123456"_s,
         u"Convert(VarChar(26),'2024-01-02 23:59:59.123456',21)"_s},
        {dtOracle, dtSQLServer, "DATE", QDateTime(QDate(2024, 1, 2), QTime(23, 59, 59)),
         u"Convert(VarChar(19),'2024-01-02 23:59:59',20)"_s},
        {dtSQLServer, dtSQLAzure, "datetime", QDateTime(QDate(2024, 1, 2), QTime(13, 4, 5, 7)),
         u"Convert(VarChar(23),'2024-01-02 13:04:05.007',21)"_s},
        {dtMySQL, dtSQLServer, "time", u"13:04:05.000"_s, u"Convert(VarChar(19),'13:04:05',20)"_s},
        {dtPostgreSQL, dtSQLServer, "time", u"13:04:05.25"_s, u"Convert(VarChar(19),'13:04:05.25',21)"_s},
        {dtPostgreSQL, dtPostgreSQL, "date", u"0044-03-15 BC"_s, u"'0044-03-15 BC'"_s},
    };
    for (const ValueCase &c : cases) {
        // Starts false, so a call that forgets to report success fails the check below even when
        // its text is right.
        bool ok = false;
        // The column goes in as a name and a type; the name "c" appears in no expected literal, so
        // a failure here concerns the type or the value.
        EXPECT_EQ(InsertValue(c.source, c.output, {u"c"_s, QString::fromLatin1(c.type)}, c.value, &ok), c.expected)
            << int(c.source) << "->" << int(c.output) << ' ' << c.type;
        // True for the NULL rows as well: a stored NULL is a value that was written, unlike the
        // NULL of the next test.
        EXPECT_TRUE(ok) << c.type;
    }
}

// The other meaning of the text NULL. A value without a literal in the output also answers NULL,
// and the flag alone tells it from a real null, so a caller has to look at the flag before using
// the text.
TEST(InsertExport, ValuesThatCannotBeWrittenAreNamed)
{
    // Several of these fail because of the output, not the value: the same interval and the same
    // BC date are written when the output is PostgreSQL, and a float's NaN is quoted there,
    // whereas MySQL gets no form of Infinity.
    const ValueCase cases[] = {
        {dtPostgreSQL, dtMySQL, "interval", u"1 day"_s, u"NULL"_s},
        {dtOracle, dtOracle, "XMLTYPE", u"<a/>"_s, u"NULL"_s},
        {dtPostgreSQL, dtMySQL, "float8", u"Infinity"_s, u"NULL"_s},
        {dtPostgreSQL, dtOracle, "date", u"infinity"_s, u"NULL"_s},
        // A date before the common era has no literal outside PostgreSQL.
        {dtPostgreSQL, dtOracle, "date", u"0044-03-15 BC"_s, u"NULL"_s},
        {dtPostgreSQL, dtSQLServer, "timestamp", u"0044-03-15 12:00:00 BC"_s, u"NULL"_s},
    };
    for (const ValueCase &c : cases) {
        // Starts true, the reverse of the test above, so the call itself has to clear it.
        bool ok = true;
        EXPECT_EQ(InsertValue(c.source, c.output, {u"c"_s, QString::fromLatin1(c.type)}, c.value, &ok), c.expected);
        EXPECT_FALSE(ok) << c.type;
    }
}

// The shapes of date and number text around the common ones: which parts are
// read as date, time and fraction, and which text is no number at all.
TEST(InsertExport, ShapesOfDateAndNumberText)
{
    // No source field: the loop passes PostgreSQL as the source for each row, so differences come
    // from the text, the type and the output.
    struct ShapeCase
    {
        TkrDatabaseType output;
        const char *type;
        QString value;
        QString expected; // "NULL": not written
    };
    // What the rows fix about dates: slashes and T become a hyphen and a space, missing seconds
    // become 00, and short parts are not padded, so 2024/1/2T3:04 gives 2024-1-2 3:04:00. A day
    // takes at most two digits, which is how 2024-01-0210:00:00 still splits. An hour may have one
    // digit but minutes need two, hence 1:2:3 is refused. Digits must be ASCII, for dates and
    // numbers alike. The last text is built with an explicit length of 5 because it holds a NUL.
    const ShapeCase cases[] = {
        {dtMySQL, "timestamp", u"2024/1/2T3:04"_s, u"'2024-1-2 3:04:00'"_s},
        {dtMySQL, "time", u"10:00"_s, u"'10:00:00'"_s},
        {dtMySQL, "timestamp", u"2024-01-0210:00:00"_s, u"'2024-01-02 10:00:00'"_s},
        {dtMySQL, "time", u"10:00:000"_s, u"'10:00:00'"_s},
        {dtMySQL, "timestamptz", u"2024-01-02 3:04:05.000 +09:30"_s, u"'2024-01-02 3:04:05.000'"_s},
        {dtMySQL, "date", u" 2024-01-02  "_s, u"'2024-01-02'"_s},
        {dtMySQL, "timestamp", u"2024-01-02 10:00:00."_s, u"'2024-01-02 10:00:00'"_s},
        {dtMySQL, "timestamp", u"12345-01-01"_s, u"NULL"_s},
        {dtMySQL, "date", u"2024-001-02"_s, u"NULL"_s},
        {dtMySQL, "time", u"1:2:3"_s, u"NULL"_s},
        {dtMySQL, "timestamp", u"２０２４-01-02 10:00:00"_s, u"NULL"_s},
        {dtPostgreSQL, "numeric", u"1e5"_s, u"1e5"_s},
        {dtPostgreSQL, "numeric", u"+.5"_s, u"+.5"_s},
        {dtPostgreSQL, "numeric", u"1."_s, u"1."_s},
        // A float's negative zero, quoted: bare, it is the number 0 negated.
        {dtPostgreSQL, "float8", u"-0.0E-3"_s, u"'-0.0E-3'"_s},
        {dtPostgreSQL, "numeric", u" 12 "_s, u"12"_s},
        {dtPostgreSQL, "numeric", u"."_s, u"NULL"_s},
        {dtPostgreSQL, "numeric", u"1e"_s, u"NULL"_s},
        {dtPostgreSQL, "numeric", u"1.2.3"_s, u"NULL"_s},
        {dtPostgreSQL, "numeric", u"1 2"_s, u"NULL"_s},
        {dtPostgreSQL, "numeric", u"\u0663"_s, u"NULL"_s},
        {dtPostgreSQL, "numeric", u"１"_s, u"NULL"_s},
        {dtMySQL, "text", QString::fromUtf16(u"a\0b\r'", 5), u"_utf8mb4 X'6100620D27'"_s},
    };
    for (const ShapeCase &c : cases) {
        bool ok = false;
        EXPECT_EQ(InsertValue(dtPostgreSQL, c.output, {u"c"_s, QString::fromLatin1(c.type)}, c.value, &ok), c.expected)
            << qPrintable(c.value);
        // The expected text doubles as the expected flag. That works because no row holds a real
        // null, so NULL here can mean just one thing: not written.
        EXPECT_EQ(ok, c.expected != u"NULL") << qPrintable(c.value);
    }
}

// Values in the kinds the live drivers hand them over (integers as numbers,
// a TINYINT(1) as an int, dates as the server's text), each as the script
// must hold it whichever way it is written.
TEST(InsertExport, ValuesAsTheDriversHandThemOver)
{
    // The integer extremes show that each width keeps its own signedness: 18446744073709551615
    // would turn negative through a signed 64-bit number and lose digits through a double. A bit
    // value is padded to the column's width, so 5 in bit(8) is 101 with five zeros in front. MySQL
    // to MySQL lets through what a general date reader would refuse, such as 0000-00-00 and
    // -838:59:59. The last row's expected text is 600 F characters whose 300 pairs each become FE.
    const ValueCase cases[] = {
        // Integers of every width, their extremes included.
        {dtMySQL, dtMySQL, "smallint", QVariant::fromValue(short(-7)), u"-7"_s},
        {dtMySQL, dtMySQL, "smallint", QVariant::fromValue(ushort(65535)), u"65535"_s},
        {dtMySQL, dtMySQL, "int", QVariant(int(-2147483647 - 1)), u"-2147483648"_s},
        {dtMySQL, dtMySQL, "int", QVariant(uint(4294967295u)), u"4294967295"_s},
        {dtMySQL, dtPostgreSQL, "bigint", QVariant(std::numeric_limits<qlonglong>::min()),
         u"-9223372036854775808"_s},
        {dtMySQL, dtMySQL, "bigint", QVariant(std::numeric_limits<qulonglong>::max()), u"18446744073709551615"_s},
        {dtMySQL, dtMySQL, "int", QVariant(0), u"0"_s},
        {dtMySQL, dtMySQL, "decimal", u" -0.50 "_s, u"-0.50"_s},
        // A TINYINT(1): 0 and 1 are booleans, another number stays where the output takes it.
        {dtMySQL, dtMySQL, "BOOLEAN", QVariant(1), u"1"_s},
        {dtMySQL, dtMySQL, "BOOLEAN", QVariant(0), u"0"_s},
        {dtMySQL, dtMySQL, "BOOLEAN", QVariant(5), u"5"_s},
        {dtMySQL, dtMySQL, "BOOLEAN", QVariant(-1), u"-1"_s},
        // A TINYINT(1) is a number: quoted, a smallint and a boolean both read it.
        {dtMySQL, dtPostgreSQL, "BOOLEAN", QVariant(qlonglong(1)), u"'1'"_s},
        {dtMySQL, dtPostgreSQL, "BOOLEAN", QVariant(0), u"'0'"_s},
        {dtMySQL, dtPostgreSQL, "BOOLEAN", QVariant(-1), u"'-1'"_s},
        {dtMySQL, dtPostgreSQL, "BOOLEAN", QVariant(127), u"'127'"_s},
        {dtMySQL, dtPostgreSQL, "BOOLEAN", QVariant(true), u"'1'"_s},
        // A BIT as a bit string of its width, which a bit(n) column takes.
        {dtMySQL, dtPostgreSQL, "bit(8)", QVariant(u"5"_s), u"B'00000101'"_s},
        {dtMySQL, dtPostgreSQL, "bit(3)", QVariant(u"7"_s), u"B'111'"_s},
        {dtMySQL, dtMySQL, "bit(8)", QVariant(u"5"_s), u"5"_s},
        // money's number goes bare.
        {dtPostgreSQL, dtMySQL, "money", QVariant(u"1234.56"_s), u"1234.56"_s},
        {dtMySQL, dtSQLServer, "BOOLEAN", QVariant(2), u"2"_s},
        // MariaDB/MySQL dates into the same kind of server: its own shapes as they are.
        {dtMySQL, dtMySQL, "date", u"2024-01-02"_s, u"'2024-01-02'"_s},
        {dtMySQL, dtMySQL, "date", u"0000-00-00"_s, u"'0000-00-00'"_s},
        {dtMySQL, dtMySQL, "datetime", u"2024-01-02 03:04:05"_s, u"'2024-01-02 03:04:05'"_s},
        {dtMySQL, dtMySQL, "datetime", u"2024-01-02 03:04:05.120000"_s, u"'2024-01-02 03:04:05.120000'"_s},
        {dtMySQL, dtMySQL, "timestamp", u" 2024-01-02 03:04:05 "_s, u"'2024-01-02 03:04:05'"_s},
        {dtMySQL, dtMySQL, "time", u"03:04:05"_s, u"'03:04:05'"_s},
        {dtMySQL, dtMySQL, "time", u"-838:59:59"_s, u"'-838:59:59'"_s},
        {dtMySQL, dtMySQL, "time", u"838:59:59.5"_s, u"'838:59:59.5'"_s},
        {dtMySQL, dtMySQL, "time", u"10:00"_s, u"'10:00:00'"_s},
        // Other shapes of the same server's text are read as before.
        {dtMySQL, dtMySQL, "datetime", u"2024-01-02T03:04:05"_s, u"'2024-01-02 03:04:05'"_s},
        {dtMySQL, dtMySQL, "datetime", u"2024-01-02 3:04:05"_s, u"'2024-01-02 3:04:05'"_s},
        {dtMySQL, dtMySQL, "datetime", u"2024-1-2"_s, u"'2024-1-2'"_s},
        {dtMySQL, dtMySQL, "datetime", u"2024-01-02 03:04:05.5+09"_s, u"'2024-01-02 03:04:05.5'"_s},
        {dtMySQL, dtMySQL, "date", u"2024/01/02"_s, u"'2024-01-02'"_s},
        {dtMySQL, dtMySQL, "year", QVariant(2024), u"2024"_s},
        // PostgreSQL dates into PostgreSQL: the server's own text, quotes doubled.
        {dtPostgreSQL, dtPostgreSQL, "timestamptz", u" infinity "_s, u"'infinity'"_s},
        {dtPostgreSQL, dtPostgreSQL, "date", u"20'24"_s, u"'20''24'"_s},
        // Texts: quotes doubled, or hex where MySQL would read an escape.
        {dtMySQL, dtMySQL, "varchar", u"名前 'x'"_s, u"'名前 ''x'''"_s},
        {dtMySQL, dtMySQL, "varchar", u"a\\"_s, u"_utf8mb4 X'615C'"_s},
        {dtPostgreSQL, dtPostgreSQL, "text", u"a\\'"_s, u"'a\\'''"_s},
        {dtMySQL, dtMySQL, "varchar", QString(500, u'x'), u"'"_s + QString(500, u'x') + u"'"_s},
        {dtMySQL, dtMySQL, "blob", QByteArray(300, '\xfe'), u"X'"_s + QString(600, u'F').replace(u"FF"_s, u"FE"_s) + u"'"_s},
    };
    // The message prints the value too, since many rows share one source, output and type and
    // differ in the value alone.
    for (const ValueCase &c : cases) {
        bool ok = false;
        EXPECT_EQ(InsertValue(c.source, c.output, {u"c"_s, QString::fromLatin1(c.type)}, c.value, &ok), c.expected)
            << int(c.source) << "->" << int(c.output) << ' ' << c.type << ' ' << qPrintable(c.value.toString());
        EXPECT_TRUE(ok) << c.type;
    }
    // PostgreSQL holds no NUL in a text: the value cannot be written.
    bool ok = true;
    // The _s literal keeps its full length of three characters, so the NUL really reaches the
    // function; a plain C string would end after the "a". The flag is true beforehand and has to
    // be cleared.
    EXPECT_EQ(InsertValue(dtMySQL, dtPostgreSQL, {u"c"_s, u"varchar"_s}, QVariant(QString(u"a\0b"_s)), &ok),
              u"NULL"_s);
    EXPECT_FALSE(ok);
    // The same text into MySQL goes out as hex, 61 00 62, because a NUL there is one more reason
    // to leave the quoted form. The flag still holds false from the call before, so success has to
    // be set explicitly.
    EXPECT_EQ(InsertValue(dtMySQL, dtMySQL, {u"c"_s, u"varchar"_s}, QVariant(QString(u"a\0b"_s)), &ok),
              u"_utf8mb4 X'610062'"_s);
    EXPECT_TRUE(ok);
}

// Two small building blocks of the script: the statement text, and whether the script closes with
// a COMMIT.
TEST(InsertExport, LineAndCommitRule)
{
    // InsertLine only joins. Names arrive already quoted and values already as literals, so
    // quoting is the caller's duty. The line has no terminator either; the runs below show it
    // added afterwards as go, a slash or a semicolon on a line of its own.
    EXPECT_EQ(InsertLine(u"\"T\""_s, {u"A"_s, u"B"_s}, {u"'x'"_s, u"1"_s}), u"INSERT INTO \"T\" (A,B) VALUES('x',1)"_s);
    EXPECT_TRUE(InsertCommitRule(dtPostgreSQL, dtOracle));
    EXPECT_TRUE(InsertCommitRule(dtOracle, dtMySQL));
    EXPECT_TRUE(InsertCommitRule(dtMySQL, dtDB2));
    EXPECT_TRUE(InsertCommitRule(dtMySQL, dtSQLServer));
    // For SQL Server the source decides: a MySQL source gets the COMMIT, an Oracle source does
    // not. The run from Oracle to SQL Server further down agrees, its script ending with go and no
    // COMMIT.
    EXPECT_FALSE(InsertCommitRule(dtOracle, dtSQLServer));
    // SQL Azure is not treated as SQL Server here: the same MySQL source gets a COMMIT for one and
    // none for the other.
    EXPECT_FALSE(InsertCommitRule(dtMySQL, dtSQLAzure));
    for (TkrDatabaseType out : {dtPostgreSQL, dtHiRDB, dtSymfoware})
        EXPECT_FALSE(InsertCommitRule(dtMySQL, out));
}

// Checks the listing statements as text, mostly by their ends, because the owner clause is
// appended last or is followed just by a locking clause.
TEST(InsertExport, TableListings)
{
    // The flag for all owners does not drop the clause for PostgreSQL: the given schemas are still
    // named, with quotes doubled. MySQL below behaves differently with the same flag.
    const QString pg = InsertTableListSql(dtPostgreSQL, true, {u"public"_s, u"o'k"_s});
    EXPECT_FALSE(pg.contains(u"11313"_s)) << pg.toStdString();
    EXPECT_TRUE(pg.endsWith(u"n.nspname in ('public','o''k')"_s)) << pg.toStdString();
    // A back slash as an escape string, read the same whatever standard_conforming_strings says.
    EXPECT_TRUE(
        InsertTableListSql(dtPostgreSQL, false, {u"o'k\\"_s}).endsWith(u"n.nspname in (E'o''k\\\\')"_s));
    // All owners: no owner clause; none ticked: an empty list.
    EXPECT_FALSE(InsertTableListSql(dtMySQL, true, {u"a"_s}).contains(u"table_schema in"_s));
    EXPECT_TRUE(InsertTableListSql(dtMySQL, false, {}).endsWith(u"\n and table_schema in ('')"_s));
    // The fourth argument is the server's version as a number. The recycle bin view came with
    // Oracle 10, so a statement naming it would fail on an older server; 100000 asks for it and
    // 90000 must not.
    EXPECT_TRUE(InsertTableListSql(dtOracle, false, {u"SCOTT"_s}, 100000).contains(u"USER_RECYCLEBIN"_s));
    EXPECT_FALSE(InsertTableListSql(dtOracle, false, {u"SCOTT"_s}, 90000).contains(u"USER_RECYCLEBIN"_s));
    // Users and schemas became separate things with SQL Server 2005, which is version 9. Server 8
    // therefore has to filter with user_name, and 15 with schema_name.
    EXPECT_TRUE(InsertTableListSql(dtSQLServer, false, {u"dbo"_s}, 8).contains(u"and user_name(uid) in ('dbo')"_s));
    EXPECT_TRUE(InsertTableListSql(dtSQLServer, false, {u"dbo"_s}, 15).contains(u"and schema_name(uid) in ('dbo')"_s));
    // The owner clause has to go in before WITHOUT LOCK. Appended after it, the statement would no
    // longer be valid.
    EXPECT_TRUE(InsertTableListSql(dtHiRDB, false, {u"U"_s}).endsWith(u" AND OBJECT_OWNER IN ('U')\n WITHOUT LOCK"_s));
    // The database is a named placeholder in the text, not a value; the next test shows it being
    // bound from the database argument of ListInsertTables.
    EXPECT_TRUE(InsertTableListSql(dtSymfoware, true, {}).endsWith(u":DATABASE\n WITH OPTION LOCK_MODE(NO LOCK)"_s));
}

// Runs the listing against recorded answers, so what is tested is the treatment of the rows: their
// order, the type names and the comments.
TEST(InsertExport, TableListOnReplies)
{
    // The statement comes from the same function the code under test uses, so a change of its
    // wording does not break this test; the wording is checked above.
    const QString sql = InsertTableListSql(dtSymfoware, false, {u"S1"_s});
    // The reply carries the value DB1 for DATABASE, matching the argument below. The rows come
    // deliberately out of order, one comment with a line break and the other null.
    auto session = cattest::ReplayOfJson(QJsonDocument(QJsonArray{QJsonObject{
        {u"sql"_s, sql}, {u"params"_s, QJsonObject{{u"DATABASE"_s, u"DB1"_s}}},
        {u"columns"_s, QJsonArray{u"A"_s, u"B"_s, u"C"_s, u"D"_s}},
        {u"rows"_s, QJsonArray{QJsonArray{u"ZT"_s, u"S1"_s, u"TABLE"_s, u"two\r\nlines"_s},
                               QJsonArray{u"at"_s, u"S1"_s, u"TABLE"_s, QJsonValue()}}}}}).toJson());
    QList<TkrInsertListRow> rows;
    QString error;
    ASSERT_TRUE(ListInsertTables(*session, dtSymfoware, false, {u"S1"_s}, 0, u"DB1"_s, rows, error))
        << error.toStdString();
    // ASSERT, because the lines below index into the list and would run past its end otherwise.
    ASSERT_EQ(rows.size(), 2);
    // "at" comes before "ZT" although the reply had them the other way round. In plain code order
    // a capital Z sorts before a small a, so this shows the list is sorted without regard to case.
    EXPECT_EQ(rows.at(0).Table, u"at"_s);
    EXPECT_EQ(rows.at(1).Type, u"TABLE"_s);
    // Row 1 is ZT after sorting, whose comment arrived as two lines; line feeds are taken out so
    // that a comment fits one row of the listing.
    EXPECT_FALSE(rows.at(1).Comment.contains(u'\n'));

    auto pg = cattest::ReplayOfJson(QJsonDocument(QJsonArray{QJsonObject{
        {u"sql"_s, InsertTableListSql(dtPostgreSQL, true, {u"public"_s})},
        {u"columns"_s, QJsonArray{u"relname"_s, u"nspname"_s, u"relkind"_s, u"comment"_s}},
        {u"rows"_s, QJsonArray{QJsonArray{u"t"_s, u"public"_s, u"r"_s, u"c"_s}}}}}).toJson());
    // Passes the list that still holds two rows from the first call. The size of 1 below proves
    // the function replaces the contents and does not append to them.
    ASSERT_TRUE(ListInsertTables(*pg, dtPostgreSQL, true, {u"public"_s}, 0, {}, rows, error));
    ASSERT_EQ(rows.size(), 1);
    // PostgreSQL answers with the one-letter relkind r, which is translated into the same word the
    // other sources report.
    EXPECT_EQ(rows.at(0).Type, u"TABLE"_s);
    // A failing question answers its message.
    auto bad = cattest::ReplayOfJson(R"([])");
    // With no recorded replies at all, whatever the function asks goes unanswered and has to come
    // back as false with a message.
    EXPECT_FALSE(ListInsertTables(*bad, dtMySQL, true, {}, 0, {}, rows, error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(InsertExport, FileNames)
{
    // With a known total the row count reads done/total; a total of -1 leaves the slash and the
    // total away, as the next line shows.
    EXPECT_EQ(InsertProgressText(2, 5, 120, 3000), u"2/5テーブル　 120/3000件"_s);
    EXPECT_EQ(InsertProgressText(2, 5, 120, -1), u"2/5テーブル　 120件"_s); // the total still being counted
    EXPECT_EQ(InsertFileName(u"public"_s, u"orders"_s), u"public.orders_insert.sql"_s);
    // Slash, backslash and colon each become an underscore, while dots are kept. The three dots in
    // the middle are the separator between schema and table followed by the two dots of the table
    // name.
    EXPECT_EQ(InsertFileName(u"a/b"_s, u"..\\x:y"_s), u"a_b..._x_y_insert.sql"_s);
    // Without a schema there is no separator, and the name would start with the table's own dots.
    // An underscore goes in front, since a leading dot hides a file on Unix.
    EXPECT_EQ(InsertFileName(QString(), u"..t"_s), u"_..t_insert.sql"_s);
}

// Replies of an Oracle source with two tables of one name under two owners,
// the one of A'B a child of the one of C.
QByteArray OracleReplies()
{
    // The raw string needs the json delimiter: the statements contain a closing bracket followed
    // by a quote, as at the end of an IN list, which would end a plain raw string too early.
    return R"json([
 {"sql": "SELECT COLUMN_NAME, CASE WHEN VIRTUAL_COLUMN = 'YES' THEN 'VIRTUAL' ELSE DATA_TYPE END DATA_TYPE, 0 IsIdentity FROM ALL_TAB_COLS WHERE OWNER = ? AND TABLE_NAME = ? AND HIDDEN_COLUMN = 'NO' ORDER BY COLUMN_ID",
  "params": ["A'B", "T"], "columns": ["COLUMN_NAME", "DATA_TYPE", "ISIDENTITY"],
  "rows": [["ID", "NUMBER", 0], ["NAME", "NVARCHAR2", 0], ["BORN", "DATE", 0], ["V", "VIRTUAL", 0], ["PIC", "BLOB", 0]]},
 {"sql": "SELECT COLUMN_NAME, CASE WHEN VIRTUAL_COLUMN = 'YES' THEN 'VIRTUAL' ELSE DATA_TYPE END DATA_TYPE, 0 IsIdentity FROM ALL_TAB_COLS WHERE OWNER = ? AND TABLE_NAME = ? AND HIDDEN_COLUMN = 'NO' ORDER BY COLUMN_ID",
  "params": ["C", "T"], "columns": ["COLUMN_NAME", "DATA_TYPE", "ISIDENTITY"],
  "rows": [["ID", "NUMBER", 0], ["X", "XMLTYPE", 0]]},
 {"sql": "SELECT COLUMN_NAME, CASE WHEN VIRTUAL_COLUMN = 'YES' THEN 'VIRTUAL' ELSE DATA_TYPE END DATA_TYPE, 0 IsIdentity FROM ALL_TAB_COLS WHERE OWNER = ? AND TABLE_NAME = ? AND HIDDEN_COLUMN = 'NO' ORDER BY COLUMN_ID",
  "params": ["C", "GONE"], "columns": ["COLUMN_NAME", "DATA_TYPE", "ISIDENTITY"], "rows": []},
 {"sql": "SELECT \"ID\", \"NAME\", \"BORN\", \"PIC\" FROM \"A'B\".\"T\"", "columns": ["ID", "NAME", "BORN", "PIC"],
  "rows": [[1, "O'Neil", "2024-01-02 03:04:05", null], [2, null, null, null]]},
 {"sql": "SELECT COUNT(*) FROM \"A'B\".\"T\"", "columns": ["N"], "rows": [[2]]},
 {"sql": "SELECT \"ID\", \"X\" FROM \"C\".\"T\"", "columns": ["ID", "X"], "rows": [[7, "<a/>"]]},
 {"sql": "SELECT COUNT(*) FROM \"C\".\"T\"", "columns": ["N"], "rows": [[1]]},
 {"sql": "SELECT C.OWNER, C.TABLE_NAME, P.OWNER, P.TABLE_NAME FROM ALL_CONSTRAINTS C INNER JOIN ALL_CONSTRAINTS P ON P.OWNER = C.R_OWNER AND P.CONSTRAINT_NAME = C.R_CONSTRAINT_NAME WHERE C.CONSTRAINT_TYPE = 'R' AND C.OWNER IN ('A''B','C')", "columns": ["A", "B", "C", "D"], "rows": [["A'B", "T", "C", "T"], ["X", "Y", "C", "T"]]},
 {"sql": "SELECT C.OWNER, C.TABLE_NAME, P.OWNER, P.TABLE_NAME FROM ALL_CONSTRAINTS C INNER JOIN ALL_CONSTRAINTS P ON P.OWNER = C.R_OWNER AND P.CONSTRAINT_NAME = C.R_CONSTRAINT_NAME WHERE C.CONSTRAINT_TYPE = 'R' AND C.OWNER IN ('A''B')", "columns": ["A", "B", "C", "D"], "rows": [["A'B", "T", "C", "T"]]},
 {"sql": "SELECT C.OWNER, C.TABLE_NAME, P.OWNER, P.TABLE_NAME FROM ALL_CONSTRAINTS C INNER JOIN ALL_CONSTRAINTS P ON P.OWNER = C.R_OWNER AND P.CONSTRAINT_NAME = C.R_CONSTRAINT_NAME WHERE C.CONSTRAINT_TYPE = 'R' AND C.OWNER IN ('C')", "columns": ["A", "B", "C", "D"], "rows": []}
])json";
}

// Decodes with the configured file encoding, so the tests compare characters and not bytes. A file
// that cannot be opened is recorded as a failure, which keeps the comparison with an empty script
// meaningful: an absent file does not pass for an empty one.
QString ReadScript(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return krDecodeText(f.readAll(), GetFileEncoding());
}

// A whole run with a file per table, covering the order of the files, a missing table, a column
// left out and a row that cannot be written.
TEST(InsertExport, OracleRunPerTableOnReplies)
{
    QTemporaryDir tmp;
    auto session = cattest::ReplayOfJson(OracleReplies());
    TkrInsertExportOptions o;
    o.Source = dtOracle;
    o.Output = dtSQLServer;
    o.FilePerTable = true;
    o.Folder = tmp.filePath(u"out/sub"_s); // made when missing
    // The tables are chosen child first, then the missing one, then the parent, so the order found
    // in the files below has to come from the foreign keys.
    const auto r = TkrInsertExport::Run(*session, {{u"A'B"_s, u"T"_s}, {u"C"_s, u"GONE"_s}, {u"C"_s, u"T"_s}}, o);
    ASSERT_FALSE(r.Failed) << r.Error.toStdString();
    // C.T counts as written although its only row was left out and its file is empty; GONE, for
    // which the catalogue returns no columns, does not.
    EXPECT_EQ(r.TablesWritten, 2);
    // The missing table and the XMLTYPE value's row are named and counted; the
    // tables of one name keep their schemas, with a line that says why.
    EXPECT_EQ(r.PassedOver, 2) << r.Log.join(u'\n').toStdString();
    // Three lines for two things passed over: the missing table, the skipped row, and the note
    // about the schemas, which is counted in the log but not in PassedOver.
    EXPECT_EQ(r.Log.size(), 3);
    EXPECT_TRUE(TkrInsertExport::FinalMessage(r).startsWith(u"Insert文が生成されました。\r\n( 2件"_s));
    // The parent's file first, numbered: loaded by name, they load in the order written.
    EXPECT_EQ(r.Files, (QStringList{o.Folder + u"/001_C.T_insert.sql"_s, o.Folder + u"/002_A'B.T_insert.sql"_s}));
    // The quote in A'B stays single inside the square brackets, while the one in O'Neil is doubled
    // inside its literal. The virtual column V is missing from both lists. The second row shows
    // that nulls of text, date and binary columns need no conversion around them.
    EXPECT_EQ(ReadScript(o.Folder + u"/002_A'B.T_insert.sql"_s),
              u"INSERT INTO [A'B].[T] ([ID],[NAME],[BORN],[PIC]) VALUES(1,N'O''Neil',"
              u"Convert(VarChar(19),'2024-01-02 03:04:05',20),NULL)\r\ngo\r\n"
              u"INSERT INTO [A'B].[T] ([ID],[NAME],[BORN],[PIC]) VALUES(2,NULL,NULL,NULL)\r\ngo\r\n"_s);
    // A row with a value that cannot be written is left out, never written with a NULL.
    EXPECT_EQ(ReadScript(o.Folder + u"/001_C.T_insert.sql"_s), QString());
    // Exactly the two scripts: the missing table left no empty file behind, and no temporary file
    // remains.
    EXPECT_EQ(QDir(o.Folder).entryList(QDir::Files).size(), 2);
}

// The single-file mode first, then a run in the same folder with two entries that would share a
// file name.
TEST(InsertExport, OneFileWithCommitAndNoOverwriteOfAnotherTable)
{
    QTemporaryDir tmp;
    auto session = cattest::ReplayOfJson(OracleReplies());
    TkrInsertExportOptions o;
    o.Source = dtOracle;
    o.Output = dtOracle;
    o.Folder = tmp.path();
    const auto r = TkrInsertExport::Run(*session, {{u"A'B"_s, u"T"_s}}, o);
    ASSERT_FALSE(r.Failed) << r.Error.toStdString();
    // With nothing passed over the message ends after its first sentence and has no count in
    // brackets.
    EXPECT_EQ(TkrInsertExport::FinalMessage(r), u"Insert文が生成されました。"_s);
    // With one table chosen its name stands without the schema, whereas the run above, having two
    // tables named T, had to keep it. The COMMIT is a statement like the rows and gets its own
    // slash.
    EXPECT_EQ(ReadScript(tmp.filePath(u"insert.sql"_s)),
              u"INSERT INTO \"T\" (\"ID\",\"NAME\",\"BORN\",\"PIC\") VALUES(1,N'O''Neil',"
              u"TO_DATE('2024/01/02 03:04:05','yyyy/mm/dd hh24:mi:ss'),NULL)\r\n/\r\n"
              u"INSERT INTO \"T\" (\"ID\",\"NAME\",\"BORN\",\"PIC\") VALUES(2,NULL,NULL,NULL)\r\n/\r\n"
              u"COMMIT\r\n/\r\n"_s);

    // Two tables whose names clean to one file name keep a file each.
    auto again = cattest::ReplayOfJson(OracleReplies());
    // The options object is reused, so the output is still Oracle and the folder is the one that
    // already holds insert.sql from the first run.
    o.FilePerTable = true;
    // The same table twice is the simplest way to get two equal file names. Without a distinct
    // name for the second, it would overwrite the first.
    const auto r2 = TkrInsertExport::Run(*again, {{u"C"_s, u"T"_s}, {u"C"_s, u"T"_s}}, o);
    ASSERT_FALSE(r2.Failed);
    ASSERT_EQ(r2.Files.size(), 2);
    EXPECT_NE(r2.Files.at(0), r2.Files.at(1));
    // Each holds the COMMIT alone: the table's one row holds a value no script writes.
    for (const QString &f : r2.Files)
        EXPECT_EQ(ReadScript(f), u"COMMIT\r\n/\r\n"_s) << f.toStdString();
}

// Runs the same export under three encoding settings and checks the raw bytes as well as the
// decoded text.
TEST(InsertExport, OptionEncodingWithoutByteOrderMark)
{
    // The setting is global and shared with the other tests of the process, so it is put back
    // after the loop.
    const int saved = gOption.Encoding;
    for (int enc : {0, 3, 4}) {
        gOption.Encoding = enc;
        QTemporaryDir tmp;
        auto session = cattest::ReplayOfJson(OracleReplies());
        TkrInsertExportOptions o;
        o.Source = dtOracle;
        o.Output = dtPostgreSQL;
        o.Folder = tmp.path();
        ASSERT_FALSE(TkrInsertExport::Run(*session, {{u"A'B"_s, u"T"_s}}, o).Failed);
        QFile f(tmp.filePath(u"insert.sql"_s));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Kept as bytes because a byte order mark could be swallowed by decoding; the check for it
        // has to come before any conversion.
        const QByteArray bytes = f.readAll();
        const TkrTextEncoding e = krTextEncodingFromOption(enc);
        EXPECT_FALSE(krDetectBom(bytes).has_value()) << enc;
        // The script says its character set where a client can read it in
        // that set, and that a backslash in a literal is the character.
        const QString head = enc == 0 ? u"SET client_encoding = 'SJIS'\r\n;\r\n"_s : QString();
        // The settings stand before the first INSERT because each affects just the statements
        // after it. The character set comes first of all, ahead of any data that has to be read in
        // it.
        EXPECT_TRUE(krDecodeText(bytes, e).startsWith(head + u"SET standard_conforming_strings = on\r\n;\r\n"
                                                             u"SET TIME ZONE 'UTC'\r\n;\r\n"
                                                             u"INSERT INTO \"T\" (\"ID\""_s))
            << enc;
        EXPECT_TRUE(krDecodeText(bytes, e).endsWith(u"\r\n"_s)) << enc;
    }
    gOption.Encoding = saved;
}

// Failure at the very start of a run, before any row could be written, in both file modes.
TEST(InsertExport, UnwritableFolderFailsAndLeavesNoFile)
{
    QTemporaryDir tmp;
    // A plain file sits where the folder is wanted, so neither a folder of that name nor a file
    // inside it can be created. This works for root too, whom missing permissions would not stop.
    const QString blocked = tmp.filePath(u"blocked"_s);
    QFile f(blocked);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    for (bool perTable : {false, true}) {
        auto session = cattest::ReplayOfJson(OracleReplies());
        TkrInsertExportOptions o;
        o.Source = dtOracle;
        o.Output = dtPostgreSQL;
        o.FilePerTable = perTable;
        o.Folder = blocked;
        const auto r = TkrInsertExport::Run(*session, {{u"C"_s, u"T"_s}}, o);
        EXPECT_TRUE(r.Failed);
        EXPECT_FALSE(r.Error.isEmpty());
        // A failed run has no closing message, so the reason has to be taken from Error.
        EXPECT_TRUE(TkrInsertExport::FinalMessage(r).isEmpty());
    }
    // Only the blocking file is left: the failed runs put nothing beside the folder either.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{u"blocked"_s});
}

// A write that fails half way (here the file-size limit, as a full disk
// would) fails the run and leaves no file, in both file modes; the script is
// written on a thread of its own, so this is where a lost error would show.
TEST(InsertExport, WriteFailingHalfWayFailsAndLeavesNoFile)
{
    // The shared replies are parsed and altered here, so the column and foreign key answers stay
    // those of the other tests while the rows grow large.
    QJsonArray replies = QJsonDocument::fromJson(OracleReplies()).array();
    QJsonArray many;
    // 5000 rows of 200 Japanese characters make a million characters of at least two bytes each,
    // so the script passes the 64 KiB limit long before its end. The character varies from row to
    // row.
    for (int i = 0; i < 5000; ++i)
        many << QJsonArray{i, QString(200, QChar(u'あ' + i % 50)), QJsonValue(), QJsonValue()};
    // toObject returns a copy, so each changed reply has to be stored back into the array. The row
    // count is changed together with the rows so that the two answers agree.
    for (qsizetype i = 0; i < replies.size(); ++i) {
        QJsonObject o = replies.at(i).toObject();
        const QString sql = o.value(u"sql"_s).toString();
        if (sql.startsWith(u"SELECT \"ID\", \"NAME\""_s))
            o.insert(u"rows"_s, many);
        else if (sql == u"SELECT COUNT(*) FROM \"A'B\".\"T\""_s)
            o.insert(u"rows"_s, QJsonArray{QJsonArray{5000}});
        replies[i] = o;
    }
    const QByteArray json = QJsonDocument(replies).toJson();
    for (bool perTable : {false, true}) {
        // Created in the parent on purpose: the child leaves through _Exit, which runs no
        // destructors, so the parent is the one that removes the folder.
        QTemporaryDir tmp;
        auto run = [&] {
            // Going past the limit sends SIGXFSZ, which ends a process by default. Ignored, the
            // write itself returns an error instead, which is the case the exporter has to handle.
            std::signal(SIGXFSZ, SIG_IGN);
            // Soft and hard limit are both 64 KiB. An ordinary process cannot raise its hard limit
            // again, which is another reason to do this in a child.
            const rlimit small{64 * 1024, 64 * 1024};
            if (setrlimit(RLIMIT_FSIZE, &small) != 0)
                return false;
            auto session = cattest::ReplayOfJson(json);
            TkrInsertExportOptions o;
            o.Source = dtOracle;
            o.Output = dtPostgreSQL;
            o.FilePerTable = perTable;
            o.Folder = tmp.path();
            const auto r = TkrInsertExport::Run(*session, {{u"A'B"_s, u"T"_s}}, o);
            // The error has to name the file that failed, not just report a failure; which name is
            // expected depends on the file mode.
            const bool failed = r.Failed && r.Error.contains(perTable ? u"A'B.T_insert.sql"_s : u"insert.sql"_s);
            // Looked up in the child, straight after the run, so the partly written script must
            // already be gone when Run returns.
            const bool empty = QDir(tmp.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty();
            return failed && empty && TkrInsertExport::FinalMessage(r).isEmpty();
        };
        // _Exit ends the child at once without the clean-up of the test program it was copied
        // from. A false from run, including a limit that could not be set, becomes exit code 1 and
        // fails the test. The empty pattern accepts any error output.
        EXPECT_EXIT(std::_Exit(run() ? 0 : 1), ::testing::ExitedWithCode(0), "") << perTable;
    }
}

// A run the user stops is neither a success nor a failure: it has a flag and a closing message of
// its own, and no script remains.
TEST(InsertExport, StopLeavesNoScriptThatLooksWhole)
{
    QTemporaryDir tmp;
    auto session = cattest::ReplayOfJson(OracleReplies());
    TkrInsertExportOptions o;
    o.Source = dtOracle;
    o.Output = dtPostgreSQL;
    o.Folder = tmp.path();
    int asked = 0;
    // Answers false twice and true from the third question on, so the stop arrives after the run
    // has started. The counter is held by reference and outlives the run.
    o.Stop = [&asked] { return ++asked > 2; };
    const auto r = TkrInsertExport::Run(*session, {{u"A'B"_s, u"T"_s}}, o);
    EXPECT_TRUE(r.Stopped);
    // The table being written when the stop came counts as not output, even though some of its
    // rows may have been handled already.
    EXPECT_EQ(TkrInsertExport::FinalMessage(r),
              u"Insert文の生成を中断しました。\r\n( 1件のテーブルを出力しませんでした。 )"_s);
    EXPECT_FALSE(QFile::exists(tmp.filePath(u"insert.sql"_s)));
}

} // namespace

namespace {

// Parents before children, otherwise the given order; the tables no order
// loads (a cycle, a table referring to itself, a child of a cycle) last.
TEST(InsertExport, LoadOrderPutsParentsFirst)
{
    // The tables are plain positions from 0 to count - 1, so the ordering is tested without names
    // or a session.
    struct Case
    {
        const char *name;
        int count;
        QList<std::pair<int, int>> edges; // (child, parent)
        // Order must hold each position once, cyclic ones included; Cyclic repeats those whose
        // foreign keys no order can satisfy.
        QList<int> order, cyclic;
    };
    // In the two-parents case 1, 2 and 3 are free from the start and go by position, then 0
    // follows once 3 and 2 are out. In the cycle case 4 is free and releases 3; 1 and 2 wait for
    // each other and 0 waits for 1, so these three follow in their given order. A table referring
    // to itself keeps its place and is merely listed as cyclic. Edges with 5 or -1 point outside
    // the count and are dropped.
    const QList<Case> cases = {
        {"none", 3, {}, {0, 1, 2}, {}},
        {"child named first", 2, {{0, 1}}, {1, 0}, {}},
        {"chain", 4, {{0, 1}, {1, 2}, {2, 3}}, {3, 2, 1, 0}, {}},
        {"two parents, ready ones by position", 4, {{0, 3}, {0, 2}}, {1, 2, 3, 0}, {}},
        {"self reference stays in place", 3, {{1, 1}}, {0, 1, 2}, {1}},
        {"cycle and its child last", 5, {{1, 2}, {2, 1}, {0, 1}, {3, 4}}, {4, 3, 0, 1, 2}, {0, 1, 2}},
        {"edge out of range ignored", 2, {{0, 5}, {-1, 0}}, {0, 1}, {}},
    };
    for (const Case &c : cases) {
        // Puts the case name into the message of any failure inside this turn of the loop.
        SCOPED_TRACE(c.name);
        const TkrInsertLoadOrder o = InsertLoadOrder(c.count, c.edges);
        EXPECT_EQ(o.Order, c.order);
        EXPECT_EQ(o.Cyclic, c.cyclic);
    }
}

// Cyclic tables load only with the foreign key checks out of the way. Each output has its own
// means for that, some for the session and some for each table, and this test fixes the statements
// and the notes to the user.
TEST(InsertExport, CheckSwitchOfEachOutputType)
{
    // Without cyclic tables nothing is announced, so an ordinary script has no such note at its
    // head.
    EXPECT_TRUE(InsertCheckSwitch(dtMySQL, {}).Comments.isEmpty()) << "no cycle, no header";
    const QStringList tables = {u"`s`.`a`"_s, u"`s`.`b`"_s};
    const TkrInsertCheckSwitch my = InsertCheckSwitch(dtMySQL, tables);
    EXPECT_EQ(my.Comments.first(),
              u"-- 外部キーが循環するため、外部キーの検査を止めて読み込むテーブル: `s`.`a`, `s`.`b`"_s);
    // MySQL's switch holds for the whole session, so the table names appear in the note but not in
    // the statement; PostgreSQL below works the same way.
    EXPECT_EQ(my.Off, QStringList{u"SET FOREIGN_KEY_CHECKS = 0"_s});
    EXPECT_EQ(my.On, QStringList{u"SET FOREIGN_KEY_CHECKS = 1"_s});
    const TkrInsertCheckSwitch pg = InsertCheckSwitch(dtPostgreSQL, {u"\"a\""_s});
    EXPECT_EQ(pg.Off, QStringList{u"SET session_replication_role = replica"_s});
    EXPECT_EQ(pg.On, QStringList{u"SET session_replication_role = DEFAULT"_s});
    EXPECT_EQ(pg.Comments.size(), 2) << "the right it needs is said";
    // SQL Server switches constraints table by table, so two tables give two statements.
    const TkrInsertCheckSwitch ms = InsertCheckSwitch(dtSQLServer, {u"[a]"_s, u"[b]"_s});
    EXPECT_EQ(ms.Off, (QStringList{u"ALTER TABLE [a] NOCHECK CONSTRAINT ALL"_s,
                                   u"ALTER TABLE [b] NOCHECK CONSTRAINT ALL"_s}));
    // The doubled CHECK is intended: WITH CHECK makes the server test the rows already in the
    // table, and CHECK CONSTRAINT turns the constraint on. Without the first part, rows loaded in
    // between would go unexamined.
    EXPECT_EQ(ms.On.first(), u"ALTER TABLE [a] WITH CHECK CHECK CONSTRAINT ALL"_s);
    // DB2 takes the tables as one list in one statement. Both tables of a cycle are released
    // together, and IMMEDIATE CHECKED tests their rows when the checks return.
    const TkrInsertCheckSwitch db2 = InsertCheckSwitch(dtDB2, {u"A"_s, u"B"_s});
    EXPECT_EQ(db2.Off, QStringList{u"SET INTEGRITY FOR A, B OFF"_s});
    EXPECT_EQ(db2.On, QStringList{u"SET INTEGRITY FOR A, B IMMEDIATE CHECKED"_s});
    // Oracle postpones the check to the end of the transaction instead of switching it off, and
    // this affects just constraints created as deferrable.
    EXPECT_EQ(InsertCheckSwitch(dtOracle, {u"A"_s}).Off, QStringList{u"SET CONSTRAINTS ALL DEFERRED"_s});
    const TkrInsertCheckSwitch hi = InsertCheckSwitch(dtHiRDB, {u"A"_s});
    // There is no statement for HiRDB, so the second comment line has to carry the instruction
    // that the other outputs put into SQL.
    EXPECT_TRUE(hi.Off.isEmpty());
    EXPECT_EQ(hi.Comments.size(), 2) << "the user is told to switch the checks off";
}

// A table name holding a line break ended the "--" note and ran as SQL.
TEST(InsertExport, ACheckSwitchNoteHoldsNoNameOutsideItsComment)
{
    for (const TkrDatabaseType t : {dtPostgreSQL, dtMySQL, dtOracle, dtHiRDB}) {
        // The names hold a line feed, a carriage return, the Unicode line separator and both marks
        // of a block comment, so each way out of a comment line is tried at once.
        const TkrInsertCheckSwitch s =
            InsertCheckSwitch(t, {u"\"c\nDROP TABLE victim;\""_s, u"\"d\r*/x/*\u2028y\""_s});
        for (const QString &comment : s.Comments) {
            EXPECT_TRUE(comment.startsWith(u"-- "_s));
            // A "--" comment ends at the line's end, so any of these characters would let the rest
            // of the name run as a statement.
            EXPECT_FALSE(comment.contains(u'\n') || comment.contains(u'\r') || comment.contains(QChar(0x2028)))
                << comment.toStdString();
            EXPECT_FALSE(comment.contains(u"*/"_s) || comment.contains(u"/*"_s)) << comment.toStdString();
        }
        // The line feed has become a space and the rest of the name is unchanged, so the user can
        // still recognise the table.
        EXPECT_TRUE(s.Comments.first().contains(u"\"c DROP TABLE victim;\""_s)) << "the name is still shown";
    }
}

// A cycle between the chosen tables: the one script says so at its head and
// switches the checks off around its rows.
TEST(InsertExport, ACycleIsSaidInTheHeaderAndSwitchedOff)
{
    QTemporaryDir tmp;
    // The question for owner C alone, since C.T is the one table chosen in this run; it has to
    // match the recorded text exactly to be found and replaced.
    const QByteArray fk =
        "SELECT C.OWNER, C.TABLE_NAME, P.OWNER, P.TABLE_NAME FROM ALL_CONSTRAINTS C INNER JOIN "
        "ALL_CONSTRAINTS P ON P.OWNER = C.R_OWNER AND P.CONSTRAINT_NAME = C.R_CONSTRAINT_NAME "
        "WHERE C.CONSTRAINT_TYPE = 'R' AND C.OWNER IN ('C')";
    QByteArray replies = OracleReplies();
    // Starts with the quote that closes the SQL text in the JSON, so that statement, columns and
    // rows join into one piece that can be searched for.
    const QByteArray columns = "\", \"columns\": [\"A\", \"B\", \"C\", \"D\"], \"rows\": ";
    const QByteArray none = QByteArray(fk + columns + "[]");
    // Replacing a text that is not there does nothing and reports nothing. Without this check, a
    // change in the recorded replies would leave the cycle out and the failure below would be hard
    // to understand.
    ASSERT_TRUE(replies.contains(none));
    // C.T now refers to itself, which is the smallest cycle there is and needs no second table.
    replies.replace(none, QByteArray(fk + columns + "[[\"C\", \"T\", \"C\", \"T\"]]"));
    // The XMLTYPE value cannot be written and would take its row out of the script; as a null it
    // can, so there is one INSERT to find between the two switches.
    replies.replace(R"("rows": [[7, "<a/>"]])", R"("rows": [[7, null]])");
    auto session = cattest::ReplayOfJson(replies);
    TkrInsertExportOptions o;
    o.Source = dtOracle;
    o.Output = dtMySQL;
    o.Folder = tmp.path();
    const auto r = TkrInsertExport::Run(*session, {{u"C"_s, u"T"_s}}, o);
    ASSERT_FALSE(r.Failed) << r.Error.toStdString();
    const QString script = ReadScript(tmp.filePath(u"insert.sql"_s));
    // The whole script is compared because the order is the point. The loader's settings are saved
    // in user variables before they are changed and put back after the rows. The checks go off
    // after the note and come on straight after the last row. The COMMIT stands at the very end.
    // The note is a comment line, so it has no semicolon line after it.
    EXPECT_EQ(script,
              u"SET @kr_character_set_client = @@SESSION.character_set_client, @kr_character_set_results = "
              u"@@SESSION.character_set_results, @kr_collation_connection = @@SESSION.collation_connection\r\n;\r\n"
              u"SET NAMES utf8mb4\r\n;\r\n"
              u"SET @kr_sql_mode = @@SESSION.sql_mode\r\n;\r\n"
              u"SET SESSION sql_mode = 'STRICT_ALL_TABLES,NO_AUTO_VALUE_ON_ZERO,NO_ENGINE_SUBSTITUTION'\r\n;\r\n"
              u"-- 外部キーが循環するため、外部キーの検査を止めて読み込むテーブル: `T`\r\n"
              u"SET FOREIGN_KEY_CHECKS = 0\r\n;\r\n"
              u"INSERT INTO `T` (`ID`,`X`) VALUES(7,NULL)\r\n;\r\n"
              u"SET FOREIGN_KEY_CHECKS = 1\r\n;\r\n"
              u"SET SESSION character_set_client = @kr_character_set_client, character_set_results = "
              u"@kr_character_set_results, collation_connection = @kr_collation_connection\r\n;\r\n"
              u"SET SESSION sql_mode = @kr_sql_mode\r\n;\r\n"
              u"COMMIT\r\n;\r\n"_s)
        << script.toStdString();
}

} // namespace
