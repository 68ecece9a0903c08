#pragma once
// Keeping links and subtype junctions clear of the boxes of a page after
// many boxes were placed at once (the automatic arrangement, a load that
// gave objects their boxes).
//
// The ordinary routing joins two boxes by the sides that face each other and
// knows nothing of the boxes between them; in a page filled row by row such a
// link runs under other boxes and across their titles. Here a link whose
// route meets a box is routed anew along the gaps between the boxes, and a
// junction goes to the free place nearest to the middle of its parent and
// first child.

#include <QList>

class TkrModelView;
class TkrLineObject;
class TkrSubType;

// Moves each junction to the free place nearest the middle between its
// parent's box and its first child's box, 10 units clear of every visible
// box, then routes each of lines that meets a box other than its own ends
// along the gaps between the boxes. A line for which no short route exists
// (more than four bends) keeps its ordinary route. Records nothing for undo
// by itself: callers inside an undo group have recorded the lines with their
// boxes.
void ClearLinksAndJunctions(TkrModelView *view, const QList<TkrSubType *> &junctions,
                            const QList<TkrLineObject *> &lines);
