#pragma once
// Sub-models without their windows: the objects a sub-model may show, the
// linked-entity closure, creating or changing a sub-model's figures, and
// extracting one sub-model into a model of its own.

#include <QList>
#include <QString>

class TkrDiagram;
class TkrModelInstance;
class TkrModelObject;
class TkrModelView;

// Every entity by logical name, then every view by name (a-z folded, other
// characters by code). The model's own lists keep their order.
QList<TkrModelObject *> SubModelPickList(const TkrModelInstance &model);

// The objects of the page's entity figures, then of its view figures, in page order.
QList<TkrModelObject *> SubModelObjects(const TkrModelView &page);
// The entities and views of the page's selected figures, in selection order.
QList<TkrModelObject *> SelectedSubModelObjects(const TkrModelView &page);

// "サブモデル" and the first number from the page count that no page uses.
QString NewSubModelCaption(const TkrDiagram &doc);

// The refusal of a title as "%s" message and argument; empty when the title
// may be used. Self is the page being renamed (none for a new one).
QString CheckSubModelTitle(const TkrDiagram &doc, const TkrModelView *self, const QString &title);

// objects with every entity linked to one of their entities through
// relationships, directly or through others, in both directions. Entities
// already shown on page pass the walk on. The added ones follow in the
// order they are reached.
QList<TkrModelObject *> WithLinkedEntities(const QList<TkrModelObject *> &objects);

// Makes page (none: a new page captioned title, settings from active) show
// exactly objects (plus their linked entities when linked): figures of
// objects no longer listed go, missing ones are made from their figure on
// active, else on the main page, with place and style; then the links among
// them. The main page only takes the caption. Returns the page. The caller
// has checked the title.
TkrModelView *ApplySubModel(TkrDiagram &doc, TkrModelView *page, const QString &title,
                            const QList<TkrModelObject *> &objects, bool linked, TkrModelView *active);

// Keeps the main page and keep only: the other pages go. With onlyRelated
// every entity and view that keep does not show leaves the model too.
void ExtractSubModel(TkrDiagram &doc, TkrModelView *keep, bool onlyRelated);
