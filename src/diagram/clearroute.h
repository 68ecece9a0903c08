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

#include <utility>

#include "diagram/geometry.h"

class TkrModelView;
class TkrLineObject;
class TkrRectObject;
class TkrSubType;

// Moves each junction to the free place nearest the middle between its
// parent's box and its first child's box, 10 units clear of every visible
// box, then routes each of lines that meets a box other than its own ends
// along the gaps between the boxes. A line for which no short route exists
// (more than four bends) keeps its ordinary route. Where a piece of one of
// lines then runs along another link's piece on one line (a channel between
// two rows of boxes, a side both meet at one point), it moves to a lane of
// its own beside it where the boxes leave room. Records nothing for undo
// by itself: callers inside an undo group have recorded the lines with their
// boxes.
void ClearLinksAndJunctions(TkrModelView *view, const QList<TkrSubType *> &junctions,
                            const QList<TkrLineObject *> &lines);

// Boxes that grew for what they show (after a synchronisation or an import
// re-created their objects), each with the rectangle it had before. Where one
// now covers a box it did not cover before, the boxes make room: every box
// right of where a grown box's right edge was moves right by what that box
// grew, every box below where its bottom was moves down likewise. Boxes
// apart before stay apart, the layout keeps its order, and nothing moves
// when no box came to cover another. Whenever a box changed its size, the
// links that then meet a box go around the boxes.
void MakeRoomForGrownBoxes(TkrModelView *view, const QList<std::pair<TkrRectObject *, TRect>> &grown);

// The link goes around the boxes it meets other than its own ends.
void ClearLink(TkrModelView *view, TkrLineObject *line);
