#pragma once
// Figures for what an import created: boxes in free places of the page, the
// view links, then a line for every relation of the model that the page
// lacks while it shows both ends.

#include <QList>
#include <QSet>

#include <functional>

class TkrModelView;
class TkrModelObject;
class TkrEntityInstance;
class TkrViewInstance;

// stop is asked before each object; true raises EAbort, the figures made so
// far staying on the page. Objects the page shows already get no second box.
void PlaceImportedFigures(TkrModelView *page, const QList<TkrEntityInstance *> &entities,
                          const QList<TkrViewInstance *> &views, const std::function<bool()> &stop = {});

// Lines for the relations and subtype junctions the page lacks while it
// shows their ends; shown holds the objects the page had figures of.
void AddMissingLines(TkrModelView *page, const QSet<const TkrModelObject *> &shown,
                     const std::function<bool()> &stop = {});

// The model objects the page has figures of.
QSet<const TkrModelObject *> ShownObjects(const TkrModelView *page);
