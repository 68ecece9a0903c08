#pragma once
// Dragging an end or a segment of a selected link: the edit of the canvas's
// working copy of the link's route while the pointer moves. The link itself
// takes the copy when the button is released.

#include "diagram/modelview.h"

class TkrConnectLine;

// handle: 0 the parent end, 1 the centre (nothing moves), 2 the child end;
// in msRelationSizingL it is the index of the dragged segment. (X, Y) is the
// pointer in pixels; with shift a free line's end keeps the line level or
// upright.
void DragLinePoint(const TkrModelView *page, TkrConnectLine &line, TkrModelViewState state, int handle,
                   bool shift, int X, int Y);
