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

struct TTypeConversion
{
    const TkrTypeTable &Types;
    TkrDatabaseType New;
    QHash<QString, QString> Rows; // source type -> target type, first row wins
    QStringList Unmapped;
    QSet<QString> UnmappedSeen;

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
        return {to, row && row->FLengthType == ltNone ? 0 : length, row && row->FScaleType == ltNone ? 0 : scale};
    }
};

template <class Obj> void PlanType(TPlan &plan, TTypeConversion &conv, Obj *o)
{
    const auto r = conv.Convert(o->DataType(), o->DataLength(), o->DataScale());
    if (r.Type == o->DataType() && r.Length == o->DataLength() && r.Scale == o->DataScale())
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

QStringList ConvertDataTypes(TkrModelInstance &M, const TkrDataMap &Map, TkrDatabaseType AOld, TkrDatabaseType ANew)
{
    TkrSQLWaitCursor wait;
    TTypeConversion conv{M.TypeTable(), ANew, {}, {}, {}};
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
            PlanType(plan, conv, a);
    for (TkrDomain *d : M.Domains())
        PlanType(plan, conv, d);
    for (TkrDomainGroup *g : M.DomainGroups())
        PlanType(plan, conv, g);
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

QStringList DataMapAutoExecute(TkrModelInstance &M, TkrDataMap *Map, TkrDatabaseType AOld, TkrDatabaseType ANew)
{
    std::unique_ptr<TkrDataMap> own;
    if (!Map) {
        own = std::make_unique<TkrDataMap>(nullptr);
        Map = own.get();
    }
    if (Map->Count() == 0)
        Map->Init();
    return ConvertDataTypes(M, *Map, AOld, ANew);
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
