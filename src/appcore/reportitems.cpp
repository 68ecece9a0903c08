/*
 * Finds out which kind of object a report definition lists and builds the rows of that kind from a
 * model. TRows collects them: it knows the page's selected objects by pointer and the tree's by
 * name, and its helpers settle caption, physical name and selection as they append. ReportItemRows
 * walks the model for the kind, sorts what was collected and last of all applies the rule for an
 * empty selection, which has to see every row.
 */
#include "appcore/reportitems.h"

#include <algorithm>

#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/source.h"
#include "model/trigger.h"
#include "model/view.h"
#include "report/relationfacts.h"
#include "report/reportfile.h"
#include "report/reportvalues.h"

using namespace Qt::StringLiterals;

TkrReportListKind ReportListKind(const QString &path)
{
    TkrReportListKind out;
    const TkrXmlElement root = LoadReportRoot(path, &out.Error);
    // Without a root the result keeps its defaults: Listed stays false and Kind stays rtModel, so
    // a caller has to look at Error and Listed before using Kind.
    if (root.isNull())
        return out;
    for (TkrXmlElement r = root.firstChildElement(u"REPORT"_s); !r.isNull(); r = r.nextSiblingElement(u"REPORT"_s)) {
        const TkrRepData h = StrToRepData(r.attribute(u"HEADER"_s), 1);
        const TkrRepData b = StrToRepData(r.attribute(u"BODY"_s), 1);
        out.Listed = true;
        if (h == rtModel)
            out.Kind = b;
        else if (h == rtObjectList && b == rtStoredList)
            out.Kind = rtStoredList;
        else
            out.Kind = h;
    }
    return out;
}

namespace {

class TRows
{
public:
    TRows(const QSet<const TkrModelObject *> &figures, const GTSelectedObjectList &tree)
        : FFigures(figures)
    {
        // Only the name is kept, so a tree record matches by sName alone, whatever its schema or
        // kind.
        for (const GTSelectedObjectInf &s : tree)
            FNames.insert(s.sName);
    }
    void Add(TkrModelObject *o, const QString &caption, const QString &physical, bool selected)
    {
        Rows.append({o, caption, physical, selected});
    }
    bool Figure(const TkrModelObject *o) const { return FFigures.contains(o); }
    bool Named(const QString &name) const { return FNames.contains(name); }

    void Entity(TkrEntityInstance *e) { Add(e, e->Name(), e->PhysicalName(), Figure(e)); }
    void Index(TkrEntityInstance *e, TkrIndex *x)
    {
        // An index without columns lists only as a function index.
        if (x->Columns().Count() > 0 || x->FuncIdx())
            Add(x, e->Name() + u'.' + x->Name(), e->PhysicalName() + u'.' + x->PhysicalName(), false);
    }
    void Trigger(TkrEntityInstance *e, TkrTrigger *t, bool selected)
    {
        // A trigger has one name, used in both columns; only the entity part differs between
        // logical and physical.
        Add(t, e->Name() + u'.' + t->Name(), e->PhysicalName() + u'.' + t->Name(), selected);
    }
    void Relation(TkrModelObject *r)
    {
        const TkrRelationFacts f = RelationFacts(r);
        // A relationship lacking a parent or child still gets its row, with that side of the arrow
        // left empty.
        const QString parent = f.Parent ? f.Parent->Name() : QString();
        const QString child = f.Child ? f.Child->Name() : QString();
        Add(r, parent + u" → "_s + child, f.PhysicalName, Figure(r));
    }
    // With byName false the rows come in unselected whatever the tree handed over; rtObjectList
    // asks for that, rtStoredList for matching by name.
    void Sources(const TkrModelInstance &model, bool byName)
    {
        for (TkrSource *s : model.Sources())
            Add(s, s->Name(), s->Name(), byName && Named(s->Name()));
    }

    QList<TkrReportItemRow> Rows;

private:
    // A reference, not a copy: the caller's set has to outlive this object, while the names below
    // are its own.
    const QSet<const TkrModelObject *> &FFigures;
    QSet<QString> FNames;
};

} // namespace

QList<TkrReportItemRow> ReportItemRows(TkrRepData kind, const TkrModelInstance &model,
                                       const QSet<const TkrModelObject *> &figures, const GTSelectedObjectList &tree)
{
    TRows rows(figures, tree);
    switch (kind) {
    case rtDefault:
        for (auto *d : model.Defaults())
            rows.Add(d, d->Name(), {}, false);
        break;
    case rtRule:
        for (auto *r : model.Rules())
            rows.Add(r, r->Name(), {}, false);
        break;
    case rtDomain:
        for (auto *d : model.Domains())
            rows.Add(d, d->Name(), d->ColumnName(), false);
        break;
    case rtEntity:
        for (TkrEntityInstance *e : model.Entities())
            rows.Entity(e);
        break;
    case rtAttr:
        for (TkrEntityInstance *e : model.Entities())
            for (auto *a : e->Attributes())
                rows.Add(a, e->Name() + u'.' + a->Name(), e->PhysicalName() + u'.' + a->ColumnName(), false);
        break;
    case rtIndex:
        for (TkrEntityInstance *e : model.Entities())
            for (TkrIndex *x : e->Indexes())
                rows.Index(e, x);
        break;
    case rtView:
        for (TkrViewInstance *v : model.Views())
            rows.Add(v, v->Name(), v->PhysicalName(), rows.Figure(v));
        break;
    case rtRelation:
        // Every caption is empty here, so the stable sort below leaves these rows in the model's
        // order.
        for (TkrModelObject *r : model.Relations().RawItems())
            rows.Add(r, {}, RelationFacts(r).PhysicalName, false);
        break;
    case rtRelationList:
        for (TkrModelObject *r : model.Relations().RawItems())
            rows.Relation(r);
        break;
    case rtObjectList:
        for (TkrEntityInstance *e : model.Entities()) {
            rows.Entity(e);
            for (TkrIndex *x : e->Indexes())
                rows.Index(e, x);
            for (TkrTrigger *t : e->Triggers())
                rows.Trigger(e, t, false);
        }
        for (TkrViewInstance *v : model.Views())
            rows.Add(v, v->Name(), v->PhysicalName(), rows.Figure(v));
        rows.Sources(model, false);
        for (TkrModelObject *r : model.Relations().RawItems())
            rows.Relation(r);
        break;
    case rtCodeDefine:
        for (auto *c : model.CodeDefines())
            rows.Add(c, c->Name(), {}, rows.Named(c->Name()));
        break;
    case rtStoredList:
        for (TkrEntityInstance *e : model.Entities()) {
            // Triggers are chosen through their entity: its figure on the page or its name from
            // the tree selects all of them at once.
            const bool chosen = rows.Figure(e) || rows.Named(e->Name());
            for (TkrTrigger *t : e->Triggers())
                rows.Trigger(e, t, chosen);
        }
        rows.Sources(model, true);
        break;
    default:
        break;
    }
    // Stable, so rows with equal captions keep the order they were added in; under rtObjectList an
    // entity stays ahead of a view captioned alike.
    std::stable_sort(rows.Rows.begin(), rows.Rows.end(), [&](const TkrReportItemRow &a, const TkrReportItemRow &b) {
        return CompareReportText(a.Caption, b.Caption) < 0;
    });
    // One selected row is enough to leave the flags alone: false, true, false stays as it is,
    // while three times false becomes three times true. Kinds whose rows are added unselected
    // throughout, such as rtRule or rtDomain, therefore come out fully selected.
    if (std::none_of(rows.Rows.cbegin(), rows.Rows.cend(), [](const TkrReportItemRow &r) { return r.Selected; }))
        for (TkrReportItemRow &r : rows.Rows)
            r.Selected = true;
    return rows.Rows;
}
