#include "dictrules/dictconvert.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "common/krutils.h"
#include "common/mysqlliteral.h"
#include "common/sqltext.h"
#include "dictrules/dialectconvert.h"
#include "model/attribute.h"
#include "model/datamap.h"
#include "model/datemap.h"
#include "model/definition.h"
#include "model/domain.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/nametable.h"
#include "model/source.h"
#include "model/typetable.h"
#include "model/view.h"
#include "model/waitcursor.h"

using namespace Qt::StringLiterals;

namespace {

// The setter calls a conversion makes, collected before any of them runs.
using TPlan = std::vector<std::function<void()>>;

void Apply(const TPlan &plan)
{
    for (const auto &step : plan)
        step();
}

void PlanSchemas(TPlan &plan, TkrModelInstance &M, TkrDatabaseType AOld, TkrDatabaseType ANew)
{
    if (AOld == ANew)
        return;
    for (TkrEntityInstance *e : M.Entities())
        if (!e->Schema().isEmpty())
            plan.push_back([e] { e->SetSchema(QString()); });
    for (TkrViewInstance *v : M.Views())
        if (!v->Schema().isEmpty())
            plan.push_back([v] { v->SetSchema(QString()); });
    for (TkrSource *s : M.Sources())
        if (!s->Schema().isEmpty())
            plan.push_back([s] { s->SetSchema(QString()); });
}

// --- Data types ---

// What a type holds, as far as a conversion must keep it.
enum class THolds { Scaled, Integer, Float, Date, DateTime, Time, Text, Binary, Other };

struct TTypeFacts
{
    THolds Holds = THolds::Other;
    int Digits = 0;    // whole digits an integer always holds; a scaled type's default precision (0: none)
    int Scale = 0;     // the scale a scaled type has by itself
    int MaxLength = 0; // the longest length a text type takes (0: no limit known)
    double Min = 0, Max = 0; // an integer's range
    qint64 Capacity = 0;     // what a long text or binary type holds without a length, in bytes (0: not known)
    bool Zone = false;       // a date-time or time that keeps its time zone or offset
    bool LongTime = false;   // a time of MySQL, -838:59:59 to 838:59:59
    int YearMin = 0, YearMax = 0; // the years a date or date-time holds (both 0: not known)
};

// The years a date or date-time type of a target holds.
void SetYears(TTypeFacts &f, TkrDatabaseType db, const QString &t)
{
    struct TYears
    {
        int Min, Max;
    };
    TYears y{0, 0};
    switch (db) {
    case dtPostgreSQL:
        y = {-4713, t == u"DATE" ? 5874897 : 294276};
        break;
    case dtMySQL:
        y = t == u"TIMESTAMP" ? TYears{1970, 2038} : TYears{1000, 9999};
        break;
    case dtOracle:
        y = {-4712, 9999};
        break;
    case dtSQLServer:
    case dtSQLAzure:
        y = t == u"DATETIME" ? TYears{1753, 9999} : t == u"SMALLDATETIME" ? TYears{1900, 2079} : TYears{1, 9999};
        break;
    case dtDB2:
    case dtHiRDB:
    case dtSymfoware:
        y = {1, 9999};
        break;
    }
    f.YearMin = y.Min;
    f.YearMax = y.Max;
}

TTypeFacts IntegerFacts(int digits, double min, double max)
{
    TTypeFacts f{THolds::Integer, digits};
    f.Min = min;
    f.Max = max;
    return f;
}

TTypeFacts FactsOf(TkrDatabaseType db, const QString &name)
{
    const QString t = TrimBlank(name).toUpper();
    auto is = [&t](std::initializer_list<const char16_t *> names) {
        for (const char16_t *n : names)
            if (t == QStringView(n))
                return true;
        return false;
    };
    const bool sqlServer = db == dtSQLServer || db == dtSQLAzure;
    if (t == u"TINYINT")
        return sqlServer ? IntegerFacts(2, 0, 255) : IntegerFacts(2, -128, 127);
    if (is({u"TINYINT UNSIGNED"}))
        return IntegerFacts(2, 0, 255);
    if (is({u"SMALLINT", u"SMALLSERIAL", u"INT2"}))
        return IntegerFacts(4, -32768, 32767);
    if (is({u"SMALLINT UNSIGNED"}))
        return IntegerFacts(4, 0, 65535);
    if (is({u"YEAR"}))
        return IntegerFacts(0, 0, 2155);
    if (is({u"MEDIUMINT"}))
        return IntegerFacts(6, -8388608, 8388607);
    if (is({u"MEDIUMINT UNSIGNED"}))
        return IntegerFacts(7, 0, 16777215);
    if (is({u"INT", u"INTEGER", u"SERIAL", u"INT4"}))
        return IntegerFacts(9, -2147483648.0, 2147483647.0);
    if (is({u"INT UNSIGNED", u"OID"}))
        return IntegerFacts(9, 0, 4294967295.0);
    if (is({u"BIGINT", u"BIGSERIAL", u"INT8"}))
        return IntegerFacts(18, -9223372036854775808.0, 9223372036854775807.0);
    if (is({u"BIGINT UNSIGNED"}))
        return IntegerFacts(19, 0, 18446744073709551615.0);
    if (is({u"MONEY"}))
        return {THolds::Scaled, 19, db == dtPostgreSQL ? 2 : 4};
    if (is({u"SMALLMONEY"}))
        return {THolds::Scaled, 10, 4};
    if (is({u"NUMBER", u"NUMERIC", u"DECIMAL", u"DECIMAL UNSIGNED", u"DEC"})) {
        // Without a precision: Oracle and PostgreSQL keep any number, the others a default.
        const int digits = db == dtOracle || db == dtPostgreSQL ? 0
                           : db == dtMySQL                      ? 10
                           : db == dtDB2                        ? 5
                           : db == dtHiRDB                      ? 15
                                                                : 18;
        return {THolds::Scaled, digits};
    }
    if (is({u"FLOAT", u"FLOAT8", u"FLOAT4", u"REAL", u"DOUBLE", u"DOUBLE PRECISION", u"BINARY_FLOAT",
            u"BINARY_DOUBLE", u"SMALLFLT", u"FLOAT UNSIGNED", u"DOUBLE UNSIGNED"}))
        return {THolds::Float};
    if (t == u"DATE" || (t == u"TIMESTAMP" && !sqlServer) || is({u"DATETIME", u"DATETIME2", u"SMALLDATETIME",
                                                                     u"DATETIMEOFFSET", u"TIMESTAMPTZ"})) {
        TTypeFacts f{t == u"DATE" && db != dtOracle ? THolds::Date : THolds::DateTime};
        f.Zone = t == u"DATETIMEOFFSET" || t == u"TIMESTAMPTZ";
        SetYears(f, db, t);
        return f;
    }
    if (t == u"TIMESTAMP")
        return {THolds::Other};
    if (is({u"TIME", u"TIMETZ"})) {
        TTypeFacts f{THolds::Time};
        f.Zone = t == u"TIMETZ";
        f.LongTime = db == dtMySQL;
        return f;
    }
    // Long texts and binaries without a length, in bytes.
    struct TCap
    {
        TkrDatabaseType Db;
        const char16_t *Name;
        qint64 Bytes;
        bool Binary;
    };
    static const TCap kCap[] = {
        {dtMySQL, u"TINYTEXT", 255, false},
        {dtMySQL, u"TEXT", 65535, false},
        {dtMySQL, u"MEDIUMTEXT", 16777215, false},
        {dtMySQL, u"LONGTEXT", 4294967295LL, false},
        {dtMySQL, u"JSON", 4294967295LL, false},
        {dtMySQL, u"TINYBLOB", 255, true},
        {dtMySQL, u"BLOB", 65535, true},
        {dtMySQL, u"MEDIUMBLOB", 16777215, true},
        {dtMySQL, u"LONGBLOB", 4294967295LL, true},
        {dtPostgreSQL, u"TEXT", 1073741823, false},
        {dtPostgreSQL, u"JSON", 1073741823, false},
        {dtPostgreSQL, u"JSONB", 1073741823, false},
        {dtPostgreSQL, u"XML", 1073741823, false},
        {dtPostgreSQL, u"BYTEA", 1073741823, true},
        {dtOracle, u"LONG", 2147483647, false},
        {dtOracle, u"CLOB", 140737488355328LL, false},
        {dtOracle, u"NCLOB", 140737488355328LL, false},
        {dtOracle, u"BLOB", 140737488355328LL, true},
        {dtSQLServer, u"TEXT", 2147483647, false},
        {dtSQLServer, u"NTEXT", 2147483647, false},
        {dtSQLServer, u"IMAGE", 2147483647, true},
        {dtSQLAzure, u"TEXT", 2147483647, false},
        {dtSQLAzure, u"NTEXT", 2147483647, false},
        {dtSQLAzure, u"IMAGE", 2147483647, true},
        {dtDB2, u"LONG VARCHAR", 32700, false},
        // DB2 takes a large object without a length as 1 MB.
        {dtDB2, u"CLOB", 1048576, false},
        {dtDB2, u"BLOB", 1048576, true},
    };
    for (const TCap &c : kCap)
        if (c.Db == db && t == QStringView(c.Name)) {
            TTypeFacts f{c.Binary ? THolds::Binary : THolds::Text};
            f.Capacity = c.Bytes;
            return f;
        }
    // The longest length of the bounded text types, in the type's own unit.
    struct TMax
    {
        TkrDatabaseType Db;
        const char16_t *Name;
        int Max;
    };
    static const TMax kMax[] = {
        {dtOracle, u"VARCHAR2", 4000},    {dtOracle, u"NVARCHAR2", 2000},   {dtOracle, u"CHAR", 2000},
        {dtOracle, u"NCHAR", 1000},       {dtSQLServer, u"VARCHAR", 8000},  {dtSQLServer, u"CHAR", 8000},
        {dtSQLServer, u"NVARCHAR", 4000}, {dtSQLServer, u"NCHAR", 4000},    {dtSQLAzure, u"VARCHAR", 8000},
        {dtSQLAzure, u"CHAR", 8000},      {dtSQLAzure, u"NVARCHAR", 4000},  {dtSQLAzure, u"NCHAR", 4000},
        {dtMySQL, u"CHAR", 255},          {dtMySQL, u"VARCHAR", 16383},     {dtDB2, u"VARCHAR", 32672},
        {dtDB2, u"CHARACTER", 254},       {dtDB2, u"CHAR", 254},            {dtPostgreSQL, u"VARCHAR", 10485760},
        {dtPostgreSQL, u"CHAR", 10485760}, {dtHiRDB, u"VARCHAR", 32000},    {dtHiRDB, u"MVARCHAR", 32000},
        {dtHiRDB, u"NVARCHAR", 16000},    {dtHiRDB, u"CHAR", 30000},        {dtHiRDB, u"MCHAR", 30000},
        {dtHiRDB, u"NCHAR", 15000},       {dtSymfoware, u"CHAR VARYING", 32000},
        {dtSymfoware, u"NCHAR VARYING", 16000}, {dtSymfoware, u"CHAR", 32000}, {dtSymfoware, u"NCHAR", 16000},
    };
    for (const TMax &m : kMax)
        if (m.Db == db && t == QStringView(m.Name)) {
            TTypeFacts f{THolds::Text, 0, 0, m.Max};
            // PostgreSQL's varying text without a length holds any.
            f.Capacity = db == dtPostgreSQL && t == u"VARCHAR" ? 1073741823 : 1;
            return f;
        }
    return {};
}

// What a text or binary column holds: its length where it has one, else its type's.
qint64 CapacityOf(const TTypeFacts &f, int length)
{
    if (f.Holds != THolds::Text && f.Holds != THolds::Binary)
        return 0;
    return length > 0 ? length : f.Capacity;
}

QString SizeText(qint64 n)
{
    if (n >= 1073741823 && n % 1024 >= 1023)
        return u"%1 GB"_s.arg((n + 1) / 1073741824);
    if (n >= 1073741824 && n % 1073741824 == 0)
        return u"%1 GB"_s.arg(n / 1073741824);
    if (n >= 1048576 && n % 1048576 == 0)
        return u"%1 MB"_s.arg(n / 1048576);
    if (n >= 16777215 && n % 1024 == 1023)
        return u"%1 MB"_s.arg((n + 1) / 1048576);
    return QString::number(n);
}

// The digits of a second's fraction a date-time or time type keeps: its
// length where the type takes one, else the server's default; -1 unknown.
int FractionDigits(TkrDatabaseType db, const QString &name, int length)
{
    const QString t = TrimBlank(name).toUpper();
    const bool pg = db == dtPostgreSQL && (t == u"TIMESTAMP" || t == u"TIMESTAMPTZ" || t == u"TIME" || t == u"TIMETZ");
    const bool my = db == dtMySQL && (t == u"DATETIME" || t == u"TIMESTAMP" || t == u"TIME");
    const bool ora = db == dtOracle && t == u"TIMESTAMP";
    if (pg || my || ora)
        return length > 0 ? length : my ? 0 : 6;
    if (t == u"DATE" && (db == dtPostgreSQL || db == dtMySQL || db == dtOracle))
        return 0;
    return -1;
}

// MySQL's TIMESTAMP holds only 1970-01-01 00:00:01 to 2038-01-19 03:14:07 UTC.
bool IsMySqlTimestamp(TkrDatabaseType db, const QString &name)
{
    return db == dtMySQL && TrimBlank(name).compare(u"TIMESTAMP"_s, Qt::CaseInsensitive) == 0;
}

// Why the new type cannot hold every value the old one held; empty when it can.
QString NarrowingOf(TkrDatabaseType oldDb, const QString &oldType, int oldLength, int oldScale,
                    TkrDatabaseType newDb, const QString &newType, int newLength, int newScale)
{
    const TTypeFacts o = FactsOf(oldDb, oldType), n = FactsOf(newDb, newType);
    QStringList why;
    const int scale = oldScale > 0 ? oldScale : o.Scale;
    const int nscale = newScale > 0 ? newScale : n.Scale;
    if (o.Holds == THolds::Scaled && oldLength == 0 && o.Digits == 0 && n.Holds == THolds::Scaled &&
        newLength == 0 && n.Digits > 0)
        why << u"精度の指定がないため、既定の精度 %1 で小数部と %1 桁を超える値を保持できません"_s.arg(n.Digits);
    else if (o.Holds == THolds::Scaled && scale > 0 && (n.Holds != THolds::Scaled || nscale < scale) && n.Holds != THolds::Float)
        why << u"小数部 %1 桁を保持できません"_s.arg(scale);
    if (o.Holds == THolds::Float && (n.Holds == THolds::Integer || n.Holds == THolds::Scaled))
        why << u"浮動小数点数を正確には保持できません"_s;
    // Whole digits: what the old type holds against what the new one always holds.
    int wholeOld = 0;
    if (o.Holds == THolds::Integer)
        wholeOld = o.Digits;
    else if (o.Holds == THolds::Scaled)
        wholeOld = oldLength > 0 ? oldLength - std::max(0, oldScale) : (o.Digits > 0 ? o.Digits - o.Scale : 38);
    int wholeNew = -1;
    if (n.Holds == THolds::Integer)
        wholeNew = n.Digits;
    else if (n.Holds == THolds::Scaled && (newLength > 0 || n.Digits > 0))
        wholeNew = newLength > 0 ? newLength - nscale : n.Digits - nscale;
    if (wholeOld > 0 && wholeNew >= 0 && wholeNew < wholeOld)
        why << u"整数部 %1 桁の値を保持できません（%2 桁まで）"_s.arg(wholeOld).arg(wholeNew);
    if ((o.Holds == THolds::DateTime || o.Holds == THolds::Time) && n.Holds == THolds::Date)
        why << u"時刻を保持できません"_s;
    if ((o.Holds == THolds::DateTime || o.Holds == THolds::Date) && n.Holds == THolds::Time)
        why << u"日付を保持できません"_s;
    if ((o.Holds == THolds::DateTime || o.Holds == THolds::Date) && n.Holds == THolds::DateTime &&
        IsMySqlTimestamp(newDb, newType) && !IsMySqlTimestamp(oldDb, oldType))
        why << u"1970-01-01 から 2038-01-19 (UTC) の範囲外の日時を保持できません"_s;
    else if ((o.Holds == THolds::DateTime || o.Holds == THolds::Date) &&
             (n.Holds == THolds::DateTime || n.Holds == THolds::Date) && o.YearMax > 0 && n.YearMax > 0 &&
             (n.YearMin > o.YearMin || n.YearMax < o.YearMax))
        why << u"西暦 %1 年から %2 年の外の日付を保持できません"_s.arg(n.YearMin).arg(n.YearMax);
    if ((o.Holds == THolds::DateTime || o.Holds == THolds::Time) &&
        (n.Holds == THolds::DateTime || n.Holds == THolds::Time)) {
        const int was = FractionDigits(oldDb, oldType, oldLength), is = FractionDigits(newDb, newType, newLength);
        if (was >= 0 && is >= 0 && is < was)
            why << u"秒の小数部 %1 桁を保持できません（%2 桁まで）"_s.arg(was).arg(is);
    }
    if (n.Holds == THolds::Text && n.MaxLength > 0 && oldLength > n.MaxLength)
        why << u"長さ %1 は %2 の上限 %3 を超えます"_s.arg(oldLength).arg(newType).arg(n.MaxLength);
    else if ((o.Holds == THolds::Text || o.Holds == THolds::Binary) &&
             (n.Holds == THolds::Text || n.Holds == THolds::Binary)) {
        const qint64 was = CapacityOf(o, oldLength), is = CapacityOf(n, newLength);
        if (was > 0 && is > 0 && is < was)
            why << (newLength == 0 && n.Capacity == 1 ? u"長さの指定がないため、長さ %1 の値を保持できません"_s.arg(SizeText(was))
                                                      : u"長さ %1 の値を保持できません（%2 まで）"_s.arg(SizeText(was), SizeText(is)));
    }
    if (o.Holds == THolds::Integer && n.Holds == THolds::Integer && why.isEmpty() &&
        (n.Min > o.Min || n.Max < o.Max))
        why << u"%1 から %2 の値を保持できません（%3 から %4 まで）"_s.arg(QString::number(o.Min, 'f', 0),
                                                                            QString::number(o.Max, 'f', 0),
                                                                            QString::number(n.Min, 'f', 0),
                                                                            QString::number(n.Max, 'f', 0));
    if (o.Zone && (n.Holds == THolds::DateTime || n.Holds == THolds::Time) && !n.Zone)
        why << u"時間帯を保持できません"_s;
    if (o.LongTime && n.Holds == THolds::Time && !n.LongTime)
        why << u"-838:59:59 から 838:59:59 の時間のうち、00:00:00 から 24:00:00 の外を保持できません"_s;
    return why.join(u"、"_s);
}

QString TypeText(const QString &type, int length, int scale)
{
    if (length <= 0 && scale <= 0)
        return type;
    return type + u'(' + QString::number(length) + (scale > 0 ? u',' + QString::number(scale) : QString()) +
           u')';
}

// A map cell "TYPE(n)" or "TYPE(n,s)": the type and the length and scale it
// gives (-1: the cell gives none).
struct TCell
{
    QString Type;
    int Length = -1;
    int Scale = -1;
};

TCell ParseCell(const QString &cell)
{
    static const QRegularExpression form(u"^(.*\\S)\\s*\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\)$"_s);
    const QRegularExpressionMatch m = form.match(cell);
    if (!m.hasMatch())
        return {cell};
    return {m.captured(1), m.captured(2).toInt(), m.captured(3).isEmpty() ? 0 : m.captured(3).toInt()};
}

using TRows = QHash<QString, QString>;

// The rows of Map's group AOld: source type -> ANew's cell, the first row wins.
void AddRows(TRows &rows, const TkrDataMap &Map, TkrDatabaseType AOld, TkrDatabaseType ANew)
{
    for (int i = 0; i < Map.Count(); ++i) {
        if (Map.GetDBType(i) != AOld)
            continue;
        const QString from = Map.GetColumn(i, AOld);
        if (!rows.contains(from))
            rows.insert(from, Map.GetColumn(i, ANew));
    }
}

struct TTypeConversion
{
    const TkrTypeTable &Types;
    TkrDatabaseType Old;
    TkrDatabaseType New;
    TRows Rows;    // source type -> target type, first row wins
    TRows BuiltIn; // the built-in rows, for a type the model's own map has no row of
    QStringList Unmapped;
    QSet<QString> UnmappedSeen;
    TkrTypeChangeLog *Log = nullptr;

    struct Result
    {
        QString Type;
        int Length;
        int Scale;
    };

    // The row of a source type: the model's own, else the built-in one.
    const QString *RowOf(const QString &type) const
    {
        if (const auto it = Rows.constFind(type); it != Rows.constEnd())
            return &it.value();
        if (const auto it = BuiltIn.constFind(type); it != BuiltIn.constEnd())
            return &it.value();
        return nullptr;
    }

    Result Convert(QString type, int length, int scale)
    {
        const QString *cell = RowOf(type);
        if (!cell) {
            // A type read with its length in its name ("TIMESTAMP(0)").
            const TCell own = ParseCell(type);
            if (own.Length >= 0 && length == 0 && scale == 0)
                if (const QString *c = RowOf(own.Type)) {
                    cell = c;
                    type = own.Type;
                    length = own.Length;
                    scale = own.Scale;
                }
        }
        TCell to = cell ? ParseCell(*cell) : TCell{type};
        const TTypeTableItem *row = to.Type.isEmpty() ? nullptr : Types.FindType(New, to.Type);
        if (!cell && !row && !TrimBlank(type).isEmpty() && !UnmappedSeen.contains(type)) {
            UnmappedSeen.insert(type);
            Unmapped.append(type);
        }
        if (to.Type.isEmpty())
            return {to.Type, 0, 0};
        if (to.Length >= 0)
            return {to.Type, to.Length, to.Scale};
        // A type whose scale is its own (MONEY) keeps it in a type that takes a precision.
        const TTypeFacts old = FactsOf(Old, type);
        if (to.Type != type && old.Holds == THolds::Scaled && old.Scale > 0 && length == 0 && scale == 0 && row &&
            row->FLengthType != ltNone && row->FScaleType != ltNone && FactsOf(New, to.Type).Holds == THolds::Scaled) {
            length = old.Digits;
            scale = old.Scale;
        }
        // A time keeps the digits of its second's fraction where the new type
        // would take fewer by default.
        if (cell && row && row->FLengthType != ltNone && length == 0 &&
            (old.Holds == THolds::DateTime || old.Holds == THolds::Time)) {
            const int was = FractionDigits(Old, type, 0), is = FractionDigits(New, to.Type, 0);
            if (was > 0 && is >= 0 && is < was)
                length = std::min(was, 6);
        }
        return {to.Type, row && row->FLengthType == ltNone ? 0 : length, row && row->FScaleType == ltNone ? 0 : scale};
    }

    // The change of one object, and what its new type cannot hold; the
    // facts are those of oldType and of r's type without anything added (is).
    void Note(const QString &name, const QString &was, const Result &r, const QString &is, const QString &oldType,
              int oldLength, int oldScale, bool changed)
    {
        if (!Log || Old == New)
            return;
        if (changed)
            Log->Changed << name + u": "_s + was + u" → "_s + is;
        const QString why = NarrowingOf(Old, oldType, oldLength, oldScale, New, r.Type, r.Length, r.Scale);
        if (!why.isEmpty())
            Log->Narrowed << name + u": "_s + was + u" → "_s + is + u"　"_s + why;
    }
};

template <class Obj> void PlanType(TPlan &plan, TTypeConversion &conv, Obj *o, const QString &name)
{
    const auto r = conv.Convert(o->DataType(), o->DataLength(), o->DataScale());
    const bool same = r.Type == o->DataType() && r.Length == o->DataLength() && r.Scale == o->DataScale();
    // A type kept as it was can still hold less on the new database.
    conv.Note(name, TypeText(o->DataType(), o->DataLength(), o->DataScale()), r, TypeText(r.Type, r.Length, r.Scale),
              o->DataType(), o->DataLength(), o->DataScale(), !same);
    if (same)
        return;
    plan.push_back([o, r] {
        o->SetDataType(r.Type);
        o->SetDataLength(r.Length);
        o->SetDataScale(r.Scale);
    });
}

bool IsIntegerType(const QString &type)
{
    QString t = TrimBlank(type).toUpper();
    if (t.endsWith(u" UNSIGNED"_s))
        t.chop(9);
    return t == u"SMALLINT" || t == u"INTEGER" || t == u"INT" || t == u"BIGINT" || t == u"TINYINT" ||
           t == u"MEDIUMINT";
}

// A column name as a text of the old target's SQL, so that the new target's
// DDL writes it as it writes the column (quoted where the model quotes it).
QString ColumnInOldSQL(const TkrModelInstance &M, const QString &column, TkrDatabaseType old)
{
    if (M.DQuote(column) == column)
        return column;
    return M.DQuote(column, old);
}

// A regular expression of PostgreSQL that a SET's value matches: no member
// or some of them, each once, in the order of the list, joined by commas,
// as MySQL stores them.
QString SetMemberPattern(const QStringList &members)
{
    QString pattern = u"^"_s;
    for (const QString &m : members) {
        pattern += u"(?:"_s;
        for (const QChar c : m) {
            if (QStringView(u"\\^$.|?*+()[]{}").contains(c))
                pattern += u'\\';
            pattern += c;
        }
        pattern += u"(?:,(?=.)|$))?"_s;
    }
    return pattern + u'$';
}

// What a column of the old target is beyond its type name, worked out
// before the type is mapped.
struct TColumnFacts
{
    QString Type;
    int Length = 0;
    int Scale = 0;
    bool Identity = false;  // the server numbers it
    QStringList Members;    // an ENUM's or SET's labels, as literals of the old target
    QStringList MemberText; // the labels themselves
    bool Set = false;
    QStringList Checks;     // a domain's checks for the column, in the old target's SQL
    QString Default;        // the column's default as it will be
    bool NotNull = false;
};

// The plan of one attribute: its type through the map, and what the old
// target kept in its type, default or rule that the new one holds otherwise.
void PlanAttribute(TPlan &plan, TTypeConversion &conv, TkrModelInstance &M, TkrEntityInstance *e, TkrAttribute *a,
                   const QHash<QString, TkrPreSQLUserType> &userTypes, TkrDialectChanges &left, bool &autoTaken)
{
    const QString name = e->PhysicalName() + u'.' + a->ColumnName();
    if (conv.Old == conv.New) {
        PlanType(plan, conv, a, name);
        return;
    }
    const bool fromPg = conv.Old == dtPostgreSQL, fromMy = conv.Old == dtMySQL;
    const QString column = u"列 "_s + name;
    TColumnFacts f{a->DataType(), a->DataLength(), a->DataScale()};
    f.Default = a->DefaultValue();
    f.NotNull = a->NotNull();
    QString rule = a->RuleValue();
    const QString oldColumn = ColumnInOldSQL(M, a->ColumnName(), conv.Old);
    if (fromPg) {
        // Identity and generation stay with the type on PostgreSQL.
        static const QRegularExpression generated(u"\\s+GENERATED\\s+"_s, QRegularExpression::CaseInsensitiveOption);
        if (const QRegularExpressionMatch m = generated.match(f.Type); m.hasMatch()) {
            const QString clause = f.Type.mid(m.capturedStart(0)).trimmed();
            f.Type = f.Type.left(m.capturedStart(0)).trimmed();
            if (clause.contains(u"IDENTITY"_s, Qt::CaseInsensitive))
                f.Identity = true;
            else
                left.LeftOut << column + u": "_s + clause;
            const TCell own = ParseCell(f.Type);
            if (own.Length >= 0 && f.Length == 0) {
                f.Type = own.Type;
                f.Length = own.Length;
                f.Scale = own.Scale;
            }
        }
        const QString up = TrimBlank(f.Type).toUpper();
        if (up == u"SERIAL" || up == u"BIGSERIAL" || up == u"SMALLSERIAL")
            f.Identity = true;
        if (const TkrPreSQLUserType *t = FindPgUserType(userTypes, f.Type)) {
            // A domain over a domain reads down to its type.
            const TkrPreSQLUserType *d = t;
            for (int depth = 0; d && !d->Enum && depth < 16; ++depth) {
                for (const QString &c : d->Checks)
                    f.Checks << PgDomainCheckFor(c, oldColumn);
                if (TrimBlank(f.Default).isEmpty() && !d->Default.isEmpty())
                    f.Default = d->Default;
                f.NotNull = f.NotNull || d->NotNull;
                const TkrPreSQLUserType *next = FindPgUserType(userTypes, d->Base);
                if (!next) {
                    const TkrNamedType base = PgModelType(d->Base);
                    f.Type = base.Type;
                    f.Length = base.Length;
                    f.Scale = base.Scale;
                }
                d = next;
            }
            if (d && d->Enum) {
                f.MemberText = MemberLabels(d->Members, dtPostgreSQL);
                for (const TkrSqlPiece &p : SplitSQLPieces(d->Members, dtPostgreSQL))
                    if (p.kind == TkrSqlPiece::Literal)
                        f.Members << d->Members.mid(p.start, p.length);
                f.Type = u"VARCHAR"_s;
                f.Length = 0;
                f.Scale = 0;
            }
        }
        // A bit string as MySQL writes one.
        static const QRegularExpression pgBits(u"^\\s*\\(?\\s*[bB]?'([01]*)'"_s);
        if (const QRegularExpressionMatch b = pgBits.match(f.Default);
            b.hasMatch() && conv.New == dtMySQL && TrimBlank(f.Type).compare(u"BIT"_s, Qt::CaseInsensitive) == 0)
            f.Default = u"b'"_s + b.captured(1) + u'\'';
        // An array and a varying text without a length hold what a long text holds.
        const QString base = TrimBlank(f.Type).toUpper();
        if (base.startsWith(u'_') || base.endsWith(u"[]"_s) ||
            ((base == u"VARCHAR" || base == u"VARBIT") && f.Length == 0)) {
            f.Type = u"TEXT"_s;
            f.Length = 0;
            f.Scale = 0;
        }
    }
    if (fromMy) {
        if (TrimBlank(f.Default).compare(u"AUTO_INCREMENT"_s, Qt::CaseInsensitive) == 0) {
            f.Identity = true;
            f.Default.clear();
            // The new target numbers in a signed integer.
            if (TrimBlank(f.Type).compare(u"BIGINT UNSIGNED"_s, Qt::CaseInsensitive) == 0)
                f.Type = u"BIGINT"_s;
        }
        const QString up = TrimBlank(f.Type).toUpper();
        // A bit value as the new target reads it: PostgreSQL's bit string of
        // the column's length, a number elsewhere.
        static const QRegularExpression bits(u"^\\s*[bB]'([01]*)'\\s*$"_s);
        if (const QRegularExpressionMatch b = bits.match(f.Default); up == u"BIT" && b.hasMatch())
            f.Default = conv.New == dtPostgreSQL
                            ? u"B'"_s + b.captured(1).rightJustified(std::max(1, f.Length), u'0') + u'\''
                            : QString::number(b.captured(1).isEmpty() ? 0 : b.captured(1).toULongLong(nullptr, 2));
        // A time of day elsewhere: a default beyond it cannot stay.
        static const QRegularExpression longTime(u"^\\s*'(-|\\d{3}|2[4-9]|[3-9]\\d)"_s);
        if (up == u"TIME" && longTime.match(f.Default).hasMatch()) {
            left.LeftOut << column + u": DEFAULT "_s + f.Default;
            f.Default.clear();
        }
        if (up == u"ENUM" || up == u"SET") {
            f.Set = up == u"SET";
            f.MemberText = MemberLabels(rule, dtMySQL);
            for (const TkrSqlPiece &p : SplitSQLPieces(rule, dtMySQL))
                if (p.kind == TkrSqlPiece::Literal)
                    f.Members << rule.mid(p.start, p.length);
            rule.clear();
        }
    }
    const QString was = TypeText(a->DataType(), a->DataLength(), a->DataScale());
    TTypeConversion::Result r = conv.Convert(f.Type, f.Length, f.Scale);
    // A number without a precision: MySQL's widest decimal, not its
    // default of ten whole digits, which drops every fraction.
    if (fromPg && conv.New == dtMySQL && f.Length == 0 && r.Length == 0 &&
        QString(f.Type).toUpper().trimmed() == u"NUMERIC" && r.Type.compare(u"DECIMAL"_s, Qt::CaseInsensitive) == 0) {
        r.Length = 65;
        r.Scale = 30;
    }
    QString dv = f.Default;
    bool notNull = f.NotNull;
    QList<QPair<QString, QString>> tableRules;
    if (!f.Members.isEmpty() || !f.MemberText.isEmpty()) {
        if (conv.New == dtMySQL) {
            r = {f.Set ? u"SET"_s : u"ENUM"_s, 0, 0};
            rule = u'(' + f.Members.join(u',') + u')';
        } else {
            qsizetype longest = 0, all = 0;
            for (const QString &m : std::as_const(f.MemberText)) {
                longest = std::max(longest, m.size());
                all += m.size() + 1;
            }
            r.Length = int(std::max<qsizetype>(1, f.Set ? all - 1 : longest));
            // The rule is in the old target's SQL: the texts that carry
            // the model to the new one convert its literals.
            if (!f.Set) {
                rule = oldColumn + u" IN ("_s + f.Members.join(u", "_s) + u')';
            } else if (conv.New == dtPostgreSQL) {
                rule = oldColumn + u" ~ "_s + MySQLLiteral(SetMemberPattern(f.MemberText));
            } else {
                rule.clear();
                left.LeftOut << column + u": SET の値の制約 "_s + f.Members.join(u',');
            }
        }
    }
    if (!f.Checks.isEmpty()) {
        // MySQL writes no check of a column but the table's.
        const QString check = f.Checks.size() == 1 ? f.Checks.first() : u'(' + f.Checks.join(u") AND ("_s) + u')';
        if (conv.New == dtMySQL)
            tableRules.append({QString(), check});
        else
            rule = TrimBlank(rule).isEmpty() ? check : u'(' + rule + u") AND ("_s + check + u')';
    }
    QString identity; // PostgreSQL keeps it with the type
    if (f.Identity) {
        switch (conv.New) {
        case dtMySQL:
            // MySQL numbers one column of a table, and only the first of its key.
            if (!autoTaken && a->IsPrimaryKey() && e->PrimaryKey() && e->PrimaryKey()->Columns().Count() > 0 &&
                e->PrimaryKey()->Columns().GetItem(0) == a && IsIntegerType(r.Type)) {
                dv = u"AUTO_INCREMENT"_s;
                autoTaken = true;
            } else {
                left.LeftOut << column + u": 自動採番 (AUTO_INCREMENT にできない列)"_s;
            }
            break;
        case dtPostgreSQL:
            if (!IsIntegerType(r.Type))
                r.Type = u"BIGINT"_s;
            identity = u" GENERATED BY DEFAULT AS IDENTITY"_s;
            r.Length = 0;
            r.Scale = 0;
            break;
        case dtOracle:
        case dtDB2:
            dv = u"GENERATED BY DEFAULT AS IDENTITY"_s;
            break;
        case dtSQLServer:
        case dtSQLAzure:
            dv = u"IDENTITY(1,1)"_s;
            break;
        case dtHiRDB:
        case dtSymfoware:
            left.LeftOut << column + u": 自動採番"_s;
            break;
        }
    }
    const TTypeConversion::Result facts = r;
    r.Type += identity;
    const bool same = r.Type == a->DataType() && r.Length == a->DataLength() && r.Scale == a->DataScale();
    conv.Note(name, was, facts, TypeText(r.Type, r.Length, r.Scale), f.Type, f.Length, f.Scale, !same);
    if (!same)
        plan.push_back([a, r] {
            a->SetDataType(r.Type);
            a->SetDataLength(r.Length);
            a->SetDataScale(r.Scale);
        });
    if (dv != a->DefaultValue())
        plan.push_back([a, dv] { a->SetDefaultValue(dv); });
    if (rule != a->RuleValue())
        plan.push_back([a, rule] { a->SetRuleValue(rule); });
    if (notNull != a->NotNull())
        plan.push_back([a, notNull] { a->SetNotNull(notNull); });
    for (const auto &[ruleName, value] : std::as_const(tableRules))
        plan.push_back([e, ruleName, value] { e->Rules().Add(ruleName, value, false); });
}

// MySQL keeps a JSON column as a long text checked by JSON_VALID: the new
// target's JSON type, or its long text, without the check.
void PlanJsonChecks(TPlan &plan, TkrEntityInstance *e, TkrDatabaseType ANew, TkrDialectChanges &left)
{
    static const QRegularExpression jsonValid(u"^\\s*json_valid\\s*\\(\\s*`?([^`()]+)`?\\s*\\)\\s*$"_s,
                                              QRegularExpression::CaseInsensitiveOption);
    const TkrTabRuleList &rules = e->Rules();
    QList<qsizetype> gone;
    for (qsizetype i = 0; i < rules.Count(); ++i) {
        const QRegularExpressionMatch m = jsonValid.match(rules.GetValue(i));
        if (!m.hasMatch())
            continue;
        gone << i;
        TkrAttribute *json = nullptr;
        for (TkrAttribute *a : e->Attributes())
            if (a->ColumnName().compare(m.captured(1), Qt::CaseInsensitive) == 0)
                json = a;
        if (json && ANew == dtPostgreSQL)
            plan.push_back([json] {
                json->SetDataType(u"JSON"_s);
                json->SetDataLength(0);
                json->SetDataScale(0);
            });
        else
            left.LeftOut << u"テーブル "_s + e->PhysicalName() + u" のチェック: "_s + rules.GetValue(i);
    }
    if (!gone.isEmpty())
        plan.push_back([e, gone] {
            for (qsizetype k = gone.size() - 1; k >= 0; --k)
                e->Rules().Delete(gone[k]);
        });
}

// --- Date defaults ---

bool IsConvWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

bool MatchesAt(const QString &s, qsizetype i, const QString &fn)
{
    const qsizetype n = fn.size();
    if (i + n > s.size() || FoldAZ(s.mid(i, n)) != FoldAZ(fn))
        return false;
    if (IsConvWordChar(fn.front()) && i > 0 && IsConvWordChar(s[i - 1]))
        return false;
    if (IsConvWordChar(fn.back()) && i + n < s.size() && IsConvWordChar(s[i + n]))
        return false;
    return true;
}

using TFunctions = QList<QPair<QString, QString>>;

// A current-date function that gives the day without its time.
bool IsDateOnlyFunction(const QString &fn)
{
    static const QSet<QString> dateOnly = {u"CURRENT_DATE"_s, u"CURRENT_DATE()"_s, u"CURDATE()"_s,
                                           u"CURRENT DATE"_s, u"TRUNC(SYSDATE)"_s, u"CAST(GETDATE() AS DATE)"_s};
    return dateOnly.contains(FoldAZ(TrimBlank(fn)).toUpper());
}

// The functions of AOld's rows (the first row of a function decides), the
// longest first; rows without a source function are left out. A row that
// gives only the day for a function of the time too (older files keep such
// built-in rows of MySQL) takes the built-in rows' function where that keeps
// the time; Kept names each such row.
TFunctions DateFunctions(const TkrDefaultDateMap &Map, TkrDatabaseType AOld, TkrDatabaseType ANew,
                         QStringList *Kept)
{
    TFunctions list;
    QSet<QString> seen;
    std::unique_ptr<TkrDefaultDateMap> builtIn;
    for (int i = 0; i < Map.Count(); ++i) {
        if (Map.GetDBType(i) != AOld)
            continue;
        const QString from = TrimBlank(Map.GetColumn(i, AOld));
        if (from.isEmpty() || seen.contains(FoldAZ(from)))
            continue;
        seen.insert(FoldAZ(from));
        QString to = TrimBlank(Map.GetColumn(i, ANew));
        if (AOld != ANew && IsDateOnlyFunction(to) && !IsDateOnlyFunction(from)) {
            if (!builtIn)
                builtIn = std::make_unique<TkrDefaultDateMap>(nullptr);
            const QString timed = TrimBlank(builtIn->ConvDateFunc(from, AOld, ANew));
            if (!timed.isEmpty() && !IsDateOnlyFunction(timed)) {
                if (Kept)
                    *Kept << from + u" → "_s + to + u": "_s + timed + u" にしました"_s;
                to = timed;
            }
        }
        list.append({from, to});
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const auto &a, const auto &b) { return a.first.size() > b.first.size(); });
    return list;
}

// A value that is exactly one function (blanks around it aside): that
// function's replacement with the blanks kept; otherwise Value.
QString ReplaceWholeFunction(const QString &Value, const TFunctions &Functions)
{
    const QString t = TrimBlank(Value);
    for (const auto &[from, to] : Functions) {
        if (FoldAZ(t) == FoldAZ(from)) {
            const qsizetype lead = Value.indexOf(t);
            return Value.left(lead) + to + Value.mid(lead + t.size());
        }
    }
    return Value;
}

struct TDateConversion
{
    TFunctions Functions;
    QSet<TkrDefault *> Visited;
    QHash<QString, QString> Done; // attribute values already worked out

    QString AttributeValue(const QString &v)
    {
        if (TrimBlank(v).isEmpty())
            return v;
        auto it = Done.constFind(v);
        if (it == Done.constEnd())
            it = Done.insert(v, ReplaceDateFunctions(v, Functions));
        return it.value();
    }
};

void PlanDefault(TPlan &plan, TDateConversion &conv, TkrDefault *d, const std::function<QString(const QString &)> &f)
{
    if (!d || conv.Visited.contains(d))
        return;
    conv.Visited.insert(d);
    const QString v = f(d->Value());
    if (v != d->Value())
        plan.push_back([d, v] { d->SetValue(v); });
}

template <class Obj> void PlanDefaultValue(TPlan &plan, Obj *o, const QString &v)
{
    if (v != o->DefaultValue())
        plan.push_back([o, v] { o->SetDefaultValue(v); });
}

// --- Names ---

// Folded logical and physical names of entities and views, counted.
class TNameCounts
{
public:
    void Add(const QString &s, int d)
    {
        if (s.isEmpty())
            return;
        int &c = FCounts[FoldAZ(s)];
        c += d;
    }
    bool Has(const QString &s) const { return FCounts.value(FoldAZ(s)) > 0; }

private:
    QHash<QString, int> FCounts;
};

} // namespace

QString ReplaceDateFunctions(const QString &Value, const QList<QPair<QString, QString>> &Functions)
{
    QString result, rest;
    bool matched = false;
    bool quoted = false;
    const qsizetype n = Value.size();
    for (qsizetype i = 0; i < n;) {
        if (!quoted) {
            bool hit = false;
            for (const auto &[from, to] : Functions) {
                if (MatchesAt(Value, i, from)) {
                    result += to;
                    i += from.size();
                    matched = hit = true;
                    break;
                }
            }
            if (hit)
                continue;
        }
        const QChar c = Value[i++];
        if (c == u'\'')
            quoted = !quoted;
        result += c;
        if (c != u' ')
            rest += c;
    }
    if (!matched)
        return Value;
    // Nothing but the function in parentheses: the parentheses go too.
    if (StripEnclosing(rest, u'(', u')').isEmpty())
        return StripEnclosing(TrimBlank(result), u'(', u')');
    return result;
}

QStringList ConvertDataTypes(TkrModelInstance &M, const TkrDataMap &Map, TkrDatabaseType AOld, TkrDatabaseType ANew,
                             TkrTypeChangeLog *Log)
{
    TkrSQLWaitCursor wait;
    TTypeConversion conv{M.TypeTable(), AOld, ANew, {}, {}, {}, {}, Log};
    AddRows(conv.Rows, Map, AOld, ANew);
    if (AOld != ANew) {
        TkrDataMap builtIn(nullptr);
        builtIn.Init();
        AddRows(conv.BuiltIn, builtIn, AOld, ANew);
    }
    const QHash<QString, TkrPreSQLUserType> userTypes =
        AOld == dtPostgreSQL && ANew != AOld ? PgUserTypes(M) : QHash<QString, TkrPreSQLUserType>();
    TkrDialectChanges left;
    TPlan plan;
    for (TkrEntityInstance *e : M.Entities()) {
        bool autoTaken = false;
        for (TkrAttribute *a : e->Attributes())
            PlanAttribute(plan, conv, M, e, a, userTypes, left, autoTaken);
        if (AOld == dtMySQL && ANew != AOld)
            PlanJsonChecks(plan, e, ANew, left);
    }
    for (TkrDomain *d : M.Domains())
        PlanType(plan, conv, d, u"ドメイン "_s + d->Name());
    for (TkrDomainGroup *g : M.DomainGroups())
        PlanType(plan, conv, g, u"ドメイングループ "_s + g->Name());
    PlanSchemas(plan, M, AOld, ANew);
    Apply(plan);
    if (Log)
        Log->LeftOut << left.LeftOut;
    return conv.Unmapped;
}

QStringList ConvertDateDefaults(TkrModelInstance &M, const TkrDefaultDateMap &Map, TkrDatabaseType AOld,
                                TkrDatabaseType ANew)
{
    TkrSQLWaitCursor wait;
    TDateConversion conv;
    QStringList kept;
    conv.Functions = DateFunctions(Map, AOld, ANew, &kept);
    TPlan defaults, values;
    const auto attributeRule = [&conv](const QString &v) { return conv.AttributeValue(v); };
    const auto wholeRule = [&conv](const QString &v) { return ReplaceWholeFunction(v, conv.Functions); };
    const auto domainDefaultRule = [&conv](const QString &v) {
        const QString r = ReplaceWholeFunction(v, conv.Functions);
        return r == v ? v : StripEnclosing(r, u'(', u')');
    };
    if (!conv.Functions.isEmpty()) {
        for (TkrEntityInstance *e : M.Entities()) {
            for (TkrAttribute *a : e->Attributes()) {
                PlanDefault(defaults, conv, a->Default(), attributeRule);
                PlanDefaultValue(values, a, conv.AttributeValue(a->DefaultValue()));
            }
        }
        for (TkrDomain *d : M.Domains()) {
            PlanDefault(defaults, conv, d->Default(), domainDefaultRule);
            PlanDefaultValue(values, d, wholeRule(d->DefaultValue()));
        }
        for (TkrDomainGroup *g : M.DomainGroups()) {
            PlanDefault(defaults, conv, g->Default(), wholeRule);
            PlanDefaultValue(values, g, wholeRule(g->DefaultValue()));
        }
    }
    PlanSchemas(values, M, AOld, ANew);
    // Shared defaults first: their users take the new value through them, and
    // a user set first would come loose from a default still holding the old.
    Apply(defaults);
    Apply(values);
    return kept;
}

QString DateRowsKeptText(const QStringList &Kept)
{
    if (Kept.isEmpty())
        return {};
    return u"\n\n時刻を失うため、日付型デフォルト変換表の行に従わなかった関数 %1 件:\n"_s.arg(Kept.size()) +
           Kept.join(u'\n');
}

QString TypeChangeText(const QStringList &Unmapped, const TkrTypeChangeLog &Log)
{
    QString text;
    // Types the map does not know stay as they were: the user is told which.
    if (!Unmapped.isEmpty())
        text += u"\n\n変換表にないため、そのままにしたデータ型:\n"_s + Unmapped.join(u'\n');
    // What the new types cannot hold comes first: those columns need the user.
    if (!Log.Narrowed.isEmpty())
        text += u"\n\n新しいデータ型で値の範囲が狭くなる項目 %1 件:\n"_s.arg(Log.Narrowed.size()) +
                Log.Narrowed.join(u'\n');
    if (!Log.LeftOut.isEmpty())
        text += u"\n\n新しいデータベースの DDL には書けないため、モデルから外した句 %1 件:\n"_s.arg(Log.LeftOut.size()) +
                Log.LeftOut.join(u'\n');
    if (!Log.Changed.isEmpty())
        text += u"\n\nデータ型・長さ・小数桁を変えた項目 %1 件:\n"_s.arg(Log.Changed.size()) +
                Log.Changed.join(u'\n');
    return text;
}

QStringList DataMapAutoExecute(TkrModelInstance &M, TkrDataMap *Map, TkrDatabaseType AOld, TkrDatabaseType ANew,
                               TkrTypeChangeLog *Log)
{
    std::unique_ptr<TkrDataMap> own;
    if (!Map) {
        own = std::make_unique<TkrDataMap>(nullptr);
        Map = own.get();
    }
    if (Map->Count() == 0)
        Map->Init();
    return ConvertDataTypes(M, *Map, AOld, ANew, Log);
}

QStringList DefaultDateMapAutoExecute(TkrModelInstance &M, TkrDefaultDateMap *Map, TkrDatabaseType AOld,
                                      TkrDatabaseType ANew)
{
    std::unique_ptr<TkrDefaultDateMap> own;
    if (!Map) {
        own = std::make_unique<TkrDefaultDateMap>(nullptr);
        Map = own.get();
    }
    if (Map->Count() == 0)
        Map->Init();
    return ConvertDateDefaults(M, *Map, AOld, ANew);
}

void ApplyNameTable(TkrModelInstance &M, const TkrNameTable &Dict, TkrNameDirection Direction, bool Entities,
                    bool Attributes)
{
    TkrSQLWaitCursor wait;
    const bool toLogical = Direction == TkrNameDirection::PhysicalToLogical;
    const auto convert = [&](const QString &s) {
        bool changed = false;
        return toLogical ? Dict.PNameToLName(s, changed) : Dict.LNameToPName(s, changed);
    };
    // The source name converted, or the target name when the conversion left
    // the source as it was and the target is not empty.
    const auto newName = [&](const QString &source, const QString &target) {
        const QString conv = convert(source);
        return conv != source || target.isEmpty() ? conv : target;
    };

    TNameCounts logical, taken;
    for (TkrEntityInstance *e : M.Entities()) {
        logical.Add(e->Name(), 1);
        taken.Add(e->Name(), 1);
        taken.Add(e->PhysicalName(), 1);
    }
    for (TkrViewInstance *v : M.Views()) {
        taken.Add(v->Name(), 1);
        taken.Add(v->PhysicalName(), 1);
    }

    for (TkrEntityInstance *e : M.Entities()) {
        if (Entities) {
            if (toLogical) {
                QString name = newName(e->PhysicalName(), e->Name());
                logical.Add(e->Name(), -1);
                taken.Add(e->Name(), -1);
                taken.Add(e->PhysicalName(), -1);
                if (name != e->Name() && logical.Has(name)) {
                    const QString base = name;
                    for (int n = 1; taken.Has(name); ++n)
                        name = base + QString::number(n);
                }
                e->SetName(name);
                logical.Add(e->Name(), 1);
                taken.Add(e->Name(), 1);
                taken.Add(e->PhysicalName(), 1);
            } else {
                taken.Add(e->PhysicalName(), -1);
                e->SetPhysicalName(newName(e->Name(), e->PhysicalName()));
                taken.Add(e->PhysicalName(), 1);
            }
        }
        if (Attributes) {
            for (TkrAttribute *a : e->Attributes()) {
                if (toLogical)
                    a->SetName(newName(a->ColumnName(), a->Name()));
                else
                    a->SetColumnName(newName(a->Name(), a->ColumnName()));
            }
        }
    }
}
