#pragma once
// What lands on a page by drag and drop: objects from the model window's
// object tree (a domain, a domain group, an attribute, an entity or a view)
// and attribute rows dragged from one entity box to another.

#include <QList>

class TkrDiagram;
class TkrModelView;
class TkrModelObject;
class TkrDrawObject;
class TkrEntity;
class TkrEntityInstance;

// Whether the page takes D dropped on target (the figure under the pointer,
// or none): definitions and attributes only onto an entity box, an entity or
// a view only while the page has no figure of it.
bool CanDropObject(const TkrModelView *page, const TkrModelObject *D, const TkrDrawObject *target);

// Drops D at (X, Y) page pixels onto target: new attributes in the target's
// entity, or a box of the entity or view with its links on this page.
// Returns the figure that changed or was made; none when nothing happened.
TkrDrawObject *DropObject(TkrModelView *page, TkrModelObject *D, TkrDrawObject *target, int X, int Y);

// Moves (copy: copies) the selected rows of the page's selected entity into
// target as plain columns. The rows are pasted first and taken from the
// source only when the paste went through; the text is returned so that the
// caller may put it on the clipboard. A target that is the source, or a
// selection without rows, does nothing and gives an empty text.
QString DropRows(TkrModelView *page, TkrEntity *target, bool copy);

// Creates the missing relationship and subtype figures of the page whose
// entities all have boxes on it and that involve one of EL (none: all).
void RefreshRelation(TkrModelView *page, const QList<TkrEntityInstance *> *EL);

// RefreshRelation with no limit on every page of the diagram, in page order:
// after imports and comparisons changed the model, each page gets the
// relationship and subtype figures whose entities it shows.
void RefreshRelationAllModels(const TkrDiagram &diagram);
