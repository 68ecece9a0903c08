/*
 * Builds, changes and extracts the diagram pages that show part of a model. Pages hold figures,
 * while the lists passed around here hold the model objects behind them, so one object can appear
 * on several pages. The pick lists and the title check serve the choice of content, and
 * ApplySubModel then brings a page into line with it, using WithLinkedEntities when related
 * entities should come along. ExtractSubModel goes the other way and cuts the document down to one
 * page.
 */
#include "editorrules/submodelrules.h"

#include <QHash>
#include <QSet>

#include <algorithm>

#include "common/kroption.h"
#include "common/krmisc.h"
#include "common/krutils.h"
#include "diagram/entitybox.h"
#include "diagram/model.h"
#include "diagram/modelview.h"
#include "diagram/pagedrop.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/relationship.h"
#include "model/view.h"

using namespace Qt::StringLiterals;

namespace {

template <class T, class List> QList<TkrModelObject *> SortedByName(const List &list)
{
    // The folded name is computed once per object instead of in each comparison. The stable sort
    // leaves objects with equal keys in model order.
    QList<std::pair<QString, T *>> keyed;
    for (T *o : list)
        keyed.append({FoldAZ(o->Name()), o});
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<TkrModelObject *> out;
    for (const auto &k : keyed)
        out.append(k.second);
    return out;
}

// Figures other than entity and view boxes give null, which lets SelectedSubModelObjects drop them
// from a mixed selection.
TkrModelObject *FigureObject(TkrDrawObject *f)
{
    if (auto *e = dynamic_cast<TkrEntity *>(f))
        return e->Instance();
    if (auto *v = dynamic_cast<TkrView *>(f))
        return v->Instance();
    return nullptr;
}

// Place, brushes, pens and fonts of the template.
void CopyStyle(TkrRectObject *to, const TkrRectObject *from)
{
    to->SetOrgRect(from->OrgRect());
    to->SetBrush(from->Brush());
    to->SetPen(from->Pen());
    to->SetBrushL(from->BrushL());
    to->SetPenL(from->PenL());
    to->SetBrushP(from->BrushP());
    to->SetPenP(from->PenP());
    to->SetFont(from->Font());
    to->SetAttrFont(from->AttrFont());
    to->SetFKFont(from->FKFont());
}

} // namespace

QList<TkrModelObject *> SubModelPickList(const TkrModelInstance &model)
{
    return SortedByName<TkrEntityInstance>(model.Entities()) + SortedByName<TkrViewInstance>(model.Views());
}

QList<TkrModelObject *> SubModelObjects(const TkrModelView &page)
{
    QList<TkrModelObject *> out;
    for (TkrEntity *e : page.Entities())
        out.append(e->Instance());
    for (TkrView *v : page.Views())
        out.append(v->Instance());
    return out;
}

QList<TkrModelObject *> SelectedSubModelObjects(const TkrModelView &page)
{
    QList<TkrModelObject *> out;
    const TkrSelectItems &sel = page.Selection();
    for (qsizetype i = 0; i < sel.Count(); ++i)
        if (TkrModelObject *o = FigureObject(sel.GetItem(i)))
            out.append(o);
    return out;
}

QString NewSubModelCaption(const TkrDiagram &doc)
{
    QSet<QString> used;
    for (qsizetype i = 0; i < doc.ModelViewCount(); ++i)
        used.insert(doc.ModelView(i)->Caption());
    // The search starts at the page count, not at 1. With three pages, one of them titled サブモデル3,
    // it finds 3 taken and returns サブモデル4.
    qsizetype n = doc.ModelViewCount();
    while (used.contains(u"サブモデル"_s + QString::number(n)))
        ++n;
    return u"サブモデル"_s + QString::number(n);
}

QString CheckSubModelTitle(const TkrDiagram &doc, const TkrModelView *self, const QString &title)
{
    if (title.trimmed().isEmpty())
        return u"モデル名を入力して下さい。"_s;
    // The page itself is left out by pointer, so keeping its title passes; with a null self every
    // page is compared. Blanks are trimmed for the empty test only, and letter case counts here.
    for (qsizetype i = 0; i < doc.ModelViewCount(); ++i)
        if (doc.ModelView(i) != self && doc.ModelView(i)->Caption() == title)
            return u"同じモデル名が既に存在しています。"_s;
    return {};
}

QList<TkrModelObject *> WithLinkedEntities(const QList<TkrModelObject *> &objects)
{
    QList<TkrModelObject *> out = objects;
    QSet<const TkrModelObject *> seen(objects.cbegin(), objects.cend());
    // Breadth first over both ends of every relationship: each entity is
    // walked once, so a long chain costs its length, not its square.
    for (qsizetype i = 0; i < out.size(); ++i) {
        auto *e = dynamic_cast<TkrEntityInstance *>(out[i]);
        if (!e)
            continue;
        for (TkrRelationInstance *r : e->Relations())
            for (TkrEntityInstance *other : {r->ChildEntity(), r->ParentEntity()})
                if (other && !seen.contains(other)) {
                    seen.insert(other);
                    out.append(other);
                }
    }
    return out;
}

TkrModelView *ApplySubModel(TkrDiagram &doc, TkrModelView *page, const QString &title,
                            const QList<TkrModelObject *> &objects, bool linked, TkrModelView *active)
{
    TkrModelView *main = doc.MainModel();
    if (page) {
        page->SetCaption(title);
        // The main page takes only the new title; the object list is not applied to it.
        if (page->IsMainModel())
            return page;
        const QSet<const TkrModelObject *> keep(objects.cbegin(), objects.cend());
        // Counting down keeps the indexes still to be visited valid while figures are deleted.
        // Only the figure goes; the model object behind it stays.
        for (qsizetype i = page->Entities().Count() - 1; i >= 0; --i)
            if (TkrEntity *e = page->Entities().GetItem(i); !keep.contains(e->Instance()))
                delete e;
        for (qsizetype i = page->Views().Count() - 1; i >= 0; --i)
            if (TkrView *v = page->Views().GetItem(i); !keep.contains(v->Instance()))
                delete v;
    } else {
        page = new TkrModelView(&doc);
        page->SetZoom(main ? main->Zoom() : 1.0f);
        page->SetCaption(title);
        // Zoom, range, copies and colour keep the new page's values.
        const int zoom = page->PrintOption.Zoom;
        // The assignment overwrites the whole TkrPrintOption part, Zoom with it, which is why the
        // zoom is saved before and put back after.
        static_cast<TkrPrintOption &>(page->PrintOption) = TkrDefPrintOption;
        page->PrintOption.Zoom = zoom;
        if (active) {
            page->SetShowGrid(active->ShowGrid());
            page->SetAjustGrid(active->AjustGrid());
            page->SetGridSizeX(active->GridSizeX());
            page->SetGridSizeY(active->GridSizeY());
            page->SetShowLevel(active->ShowLevel());
            page->SetLColor(active->LColor());
            page->SetPColor(active->PColor());
            page->SetLERDType(active->LERDType());
            page->SetPERDType(active->PERDType());
            page->SetShowShadow(active->ShowShadow());
            page->SetShowPage(active->ShowPage());
            page->SetShowVerb(active->ShowVerb());
            page->SetShowViewRelation(active->ShowViewRelation());
        }
        page->SetShowCardinality(gOption.ShowCardinality);
    }
    QList<TkrModelObject *> collected;
    // Objects already shown are left out before the links are followed, so only newly added
    // objects pull in their related entities.
    for (TkrModelObject *o : objects)
        if (!o->FindDrawObject(page))
            collected.append(o);
    if (linked)
        collected = WithLinkedEntities(collected);
    QList<TkrEntityInstance *> entities;
    for (TkrModelObject *o : collected) {
        // Needed a second time, because WithLinkedEntities can reach entities that already have a
        // figure on this page.
        if (o->FindDrawObject(page))
            continue;
        TkrRectObject *box = nullptr;
        if (auto *e = dynamic_cast<TkrEntityInstance *>(o)) {
            box = new TkrEntity(page, e);
            entities.append(e);
        } else if (auto *v = dynamic_cast<TkrViewInstance *>(o)) {
            box = new TkrView(page, v);
        } else {
            continue;
        }
        // The look comes from the active page's figure, else from the main page's; with neither,
        // the box keeps its initial style. The target page is ruled out as a template, since the
        // lookup there could find the new box itself.
        auto *from = dynamic_cast<TkrRectObject *>(active && active != page ? o->FindDrawObject(active) : nullptr);
        if (!from && main != page)
            from = dynamic_cast<TkrRectObject *>(o->FindDrawObject(main));
        if (from)
            CopyStyle(box, from);
    }
    // Relations are refreshed for the newly added entities, once all boxes exist, so that both
    // ends of a relation can be found on the page.
    RefreshRelation(page, &entities);
    for (TkrView *v : page->Views())
        v->Instance()->RefreshViewRelation(v);
    doc.SetModified(true);
    // Its figures changed as a whole: the window shows the page anew.
    doc.ModelViewChanged(page);
    return page;
}

void ExtractSubModel(TkrDiagram &doc, TkrModelView *keep, bool onlyRelated)
{
    TkrModelView *main = doc.MainModel();
    if (!keep || keep == main)
        return;
    // The main page survives along with the kept one. The loop runs backwards because deleting a
    // page shifts those after it.
    for (qsizetype i = doc.ModelViewCount() - 1; i >= 0; --i)
        if (TkrModelView *v = doc.ModelView(i); v != keep && v != main)
            doc.DeleteModelView(v);
    if (!onlyRelated)
        return;
    TkrModelInstance *model = doc.Instance();
    // Objects the kept page does not show have their one figure on the main page.
    for (qsizetype i = model->Views().Count() - 1; i >= 0; --i)
        if (TkrViewInstance *v = model->Views()[i]; !v->FindDrawObject(keep))
            delete v;
    for (qsizetype i = model->Entities().Count() - 1; i >= 0; --i)
        if (TkrEntityInstance *e = model->Entities()[i]; !e->FindDrawObject(keep))
            delete e;
}
