#include "dictrules/dictconvert.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "common/krutils.h"
#include "model/attribute.h"
#include "model/datamap.h"
#include "model/datemap.h"
#include "model/definition.h"
#include "model/domain.h"
#include "model/entity.h"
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
enum class THolds { Scaled, Integer, Float, Date, DateTime, Time, Text, Other };

struct TTypeFacts
{
    THolds Holds = THolds::Other;
    int Digits = 0;    // whole digits an integer always holds; a scaled type's default precision (0: none)
    int Scale = 0;     // the scale a scaled type has by itself
    int MaxLength = 0; // the longest length a text type takes (0: no limit known)
};

TTypeFacts FactsOf(TkrDatabaseType db, const QString &name)
{
    const QString t = TrimBlank(name).toUpper();
    auto is = [&t](std::initializer_list<const char16_t *> names) {
        for (const char16_t *n : names)
            if (t == QStringView(n))
                return true;
        return false;
    };
    if (is({u"TINYINT", u"TINYINT UNSIGNED"}))
        return {THolds::Integer, 2};
    if (is({u"SMALLINT", u"SMALLINT UNSIGNED", u"SMALLSERIAL", u"INT2"}))
        return {THolds::Integer, 4};
    if (is({u"MEDIUMINT", u"MEDIUMINT UNSIGNED"}))
        return {THolds::Integer, 6};
    if (is({u"INT", u"INTEGER", u"INT UNSIGNED", u"SERIAL", u"INT4"}))
        return {THolds::Integer, 9};
    if (is({u"BIGINT", u"BIGSERIAL", u"INT8"}))
        return {THolds::Integer, 18};
    if (is({u"BIGINT UNSIGNED"}))
        return {THolds::Integer, 19};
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
    if (t == u"DATE")
        return {db == dtOracle ? THolds::DateTime : THolds::Date};
    if (t == u"TIMESTAMP")
        return {db == dtSQLServer || db == dtSQLAzure ? THolds::Other : THolds::DateTime};
    if (is({u"DATETIME", u"DATETIME2", u"SMALLDATETIME", u"DATETIMEOFFSET", u"TIMESTAMPTZ"}))
        return {THolds::DateTime};
    if (is({u"TIME", u"TIMETZ"}))
        return {THolds::Time};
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
        {dtPostgreSQL, u"CHAR", 10485760},
    };
    for (const TMax &m : kMax)
        if (m.Db == db && t == QStringView(m.Name))
            return {THolds::Text, 0, 0, m.Max};
    return {};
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
    if ((o.Holds == THolds::DateTime || o.Holds == THolds::Time) &&
        (n.Holds == THolds::DateTime || n.Holds == THolds::Time)) {
        const int was = FractionDigits(oldDb, oldType, oldLength), is = FractionDigits(newDb, newType, newLength);
        if (was >= 0 && is >= 0 && is < was)
            why << u"秒の小数部 %1 桁を保持できません（%2 桁まで）"_s.arg(was).arg(is);
    }
    if (n.Holds == THolds::Text && n.MaxLength > 0 && oldLength > n.MaxLength)
        why << u"長さ %1 は %2 の上限 %3 を超えます"_s.arg(oldLength).arg(newType).arg(n.MaxLength);
    return why.join(u"、"_s);
}

QString TypeText(const QString &type, int length, int scale)
{
    if (length <= 0 && scale <= 0)
        return type;
    return type + u'(' + QString::number(length) + (scale > 0 ? u',' + QString::number(scale) : QString()) +
           u')';
}

struct TTypeConversion
{
    const TkrTypeTable &Types;
    TkrDatabaseType Old;
    TkrDatabaseType New;
    QHash<QString, QString> Rows; // source type -> target type, first row wins
    QStringList Unmapped;
    QSet<QString> UnmappedSeen;
    TkrTypeChangeLog *Log = nullptr;

    struct Result
    {
        QString Type;
        int Length;
        int Scale;
    };

    Result Convert(const QString &type, int length, int scale)
    {
        const auto it = Rows.constFind(type);
        const QString to = it == Rows.constEnd() ? type : it.value();
        const TTypeTableItem *row = to.isEmpty() ? nullptr : Types.FindType(New, to);
        if (it == Rows.constEnd() && !row && !TrimBlank(type).isEmpty() && !UnmappedSeen.contains(type)) {
            UnmappedSeen.insert(type);
            Unmapped.append(type);
        }
        if (to.isEmpty())
            return {to, 0, 0};
        // A type whose scale is its own (MONEY) keeps it in a type that takes a precision.
        const TTypeFacts old = FactsOf(Old, type);
        if (to != type && old.Holds == THolds::Scaled && old.Scale > 0 && length == 0 && scale == 0 && row &&
            row->FLengthType != ltNone && row->FScaleType != ltNone && FactsOf(New, to).Holds == THolds::Scaled) {
            length = old.Digits;
            scale = old.Scale;
        }
        return {to, row && row->FLengthType == ltNone ? 0 : length, row && row->FScaleType == ltNone ? 0 : scale};
    }
};

template <class Obj> void PlanType(TPlan &plan, TTypeConversion &conv, Obj *o, const QString &name)
{
    const auto r = conv.Convert(o->DataType(), o->DataLength(), o->DataScale());
    const bool same = r.Type == o->DataType() && r.Length == o->DataLength() && r.Scale == o->DataScale();
    if (conv.Log && conv.Old != conv.New) {
        // A type kept as it was can still hold less on the new database.
        const QString was = TypeText(o->DataType(), o->DataLength(), o->DataScale());
        const QString is = TypeText(r.Type, r.Length, r.Scale);
        if (!same)
            conv.Log->Changed << name + u": "_s + was + u" → "_s + is;
        const QString why =
            NarrowingOf(conv.Old, o->DataType(), o->DataLength(), o->DataScale(), conv.New, r.Type, r.Length, r.Scale);
        if (!why.isEmpty())
            conv.Log->Narrowed << name + u": "_s + was + u" → "_s + is + u"　"_s + why;
    }
    if (same)
        return;
    plan.push_back([o, r] {
        o->SetDataType(r.Type);
        o->SetDataLength(r.Length);
        o->SetDataScale(r.Scale);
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

// The functions of AOld's rows (the first row of a function decides), the
// longest first; rows without a source function are left out.
TFunctions DateFunctions(const TkrDefaultDateMap &Map, TkrDatabaseType AOld, TkrDatabaseType ANew)
{
    TFunctions list;
    QSet<QString> seen;
    for (int i = 0; i < Map.Count(); ++i) {
        if (Map.GetDBType(i) != AOld)
            continue;
        const QString from = TrimBlank(Map.GetColumn(i, AOld));
        if (from.isEmpty() || seen.contains(FoldAZ(from)))
            continue;
        seen.insert(FoldAZ(from));
        list.append({from, TrimBlank(Map.GetColumn(i, ANew))});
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
    TTypeConversion conv{M.TypeTable(), AOld, ANew, {}, {}, {}, Log};
    for (int i = 0; i < Map.Count(); ++i) {
        if (Map.GetDBType(i) != AOld)
            continue;
        const QString from = Map.GetColumn(i, AOld);
        if (!conv.Rows.contains(from))
            conv.Rows.insert(from, Map.GetColumn(i, ANew));
    }
    TPlan plan;
    for (TkrEntityInstance *e : M.Entities())
        for (TkrAttribute *a : e->Attributes())
            PlanType(plan, conv, a, e->PhysicalName() + u'.' + a->ColumnName());
    for (TkrDomain *d : M.Domains())
        PlanType(plan, conv, d, u"ドメイン "_s + d->Name());
    for (TkrDomainGroup *g : M.DomainGroups())
        PlanType(plan, conv, g, u"ドメイングループ "_s + g->Name());
    PlanSchemas(plan, M, AOld, ANew);
    Apply(plan);
    return conv.Unmapped;
}

void ConvertDateDefaults(TkrModelInstance &M, const TkrDefaultDateMap &Map, TkrDatabaseType AOld,
                         TkrDatabaseType ANew)
{
    TkrSQLWaitCursor wait;
    TDateConversion conv;
    conv.Functions = DateFunctions(Map, AOld, ANew);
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

void DefaultDateMapAutoExecute(TkrModelInstance &M, TkrDefaultDateMap *Map, TkrDatabaseType AOld,
                               TkrDatabaseType ANew)
{
    std::unique_ptr<TkrDefaultDateMap> own;
    if (!Map) {
        own = std::make_unique<TkrDefaultDateMap>(nullptr);
        Map = own.get();
    }
    if (Map->Count() == 0)
        Map->Init();
    ConvertDateDefaults(M, *Map, AOld, ANew);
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
