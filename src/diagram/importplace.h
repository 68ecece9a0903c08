#pragma once
// Figures for what an import created: boxes in free places of the page, the
// view links, then a line for every relation of the model that the page
// lacks while it shows both ends.

#include <QList>
#include <QSet>

#include <functional>

#include "diagram/basestyle.h"
#include "diagram/geometry.h"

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

// A box an entity or view had on a page, kept while an import makes the
// object again: where it stood and how it looked.
struct TkrKeptBox
{
    TkrModelView *Page = nullptr;
    TRect OrgRect;
    TkrBrush Brush, BrushL, BrushP;
    TkrPen Pen, PenL, PenP;
    TkrFont Font, AttrFont, FKFont;
};

// The boxes the object has, on every page.
QList<TkrKeptBox> KeepBoxes(const TkrModelObject *object);
// The pages that got back a box of an object made again, and each such box
// by its object's ID with the rectangle it had.
struct TkrRestoredBoxes
{
    QSet<TkrModelView *> Pages;
    struct TBox
    {
        TkrModelView *Page;
        qint64 ObjectID;
        TRect Was;
    };
    QList<TBox> Boxes;
};
// Boxes for the object made again where the kept ones stood, measured for
// what it shows now.
void RestoreBoxes(const QList<TkrKeptBox> &kept, TkrEntityInstance *entity, TkrRestoredBoxes &restored);
void RestoreBoxes(const QList<TkrKeptBox> &kept, TkrViewInstance *view, TkrRestoredBoxes &restored);
// Once the run that made them is over: the entity boxes of the pages measured
// for what they show, room made where a box grew over its neighbours, and
// the lines of the relationships they lack.
void SettleRestoredPages(const TkrRestoredBoxes &restored);
