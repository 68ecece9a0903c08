#pragma once
// Rearranging the figures of a page: alignment, equal spacing, size fit,
// automatic arrangement of every entity and view box, and drawing order.
//
// Geometry goes through the figures' setters (zoomed pixels), so grid
// snapping, the page limits and the re-routing of lines apply as everywhere;
// each geometry command is one undo group. Lines in a selection are ignored:
// they follow their boxes.

class TkrModelView;

enum class TkrAlignKind { Left, Right, HCenter, Top, Bottom, VCenter };
enum class TkrZOrderKind { FrontAll, Front, Back, BackAll };

// Lines the selected boxes up on an edge or the middle of their bounding box.
void AlignFigures(TkrModelView *view, TkrAlignKind kind);
// Puts the centres of the inner selected boxes on equal steps between the two
// outer ones; fewer than three boxes leave everything in place.
void SpaceFiguresEvenly(TkrModelView *view, bool horizontal);
// Every selected box recomputes its size from its content.
void FitFigureSizes(TkrModelView *view);
// Places every entity, then every view box, row by row from the top-left
// corner clear of the other boxes, as the page's free-position search does
// for one box at a time. False (nothing moved) while the page snaps to the
// grid: the caller tells the user to switch snapping off.
bool ArrangeAllBoxes(TkrModelView *view);
// Reorders the selected boxes within RItems and the selected free figures
// within Shapes; not undoable, marks the model modified.
void MoveDrawingOrder(TkrModelView *view, TkrZOrderKind kind);
