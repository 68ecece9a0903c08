#pragma once
// Dashed pens wider than one pixel for the diagram.
//
// Qt, like the device the diagram was first drawn on, gives wide pens dashes
// that scale with the width in its own way; stored diagrams expect the dash
// lengths below, so a wide dashed pen is walked along the line here and each
// drawn piece stroked solid with flat caps and round joins.

#include <QList>
#include <QPen>
#include <QPolygon>

class QPainter;

// Pen styles by their stored ordinal: 0 solid, 1 dash, 2 dot, 3 dash-dot,
// 4 dash-dot-dot, 5 clear, 6 inside frame, 7 user style, 8 alternate.
int PenStyleOrdinal(const QPen &pen);
// Width in pixels as the walk uses it: a cosmetic pen (width 0) counts as 1.
int PenPixelWidth(const QPen &pen);
// Width above 1 and a style of 1 to 4.
bool IsWideDashed(int styleOrdinal, int width);
bool IsWideDashed(const QPen &pen);

// Drawn and skipped lengths in pixels, starting with a drawn one: each base
// length B becomes max(1, B div width) * width.
QList<double> DashPattern(int styleOrdinal, int width);

// The drawn pieces of the open polyline under the pattern, each as the points
// of one stroked path. The pattern runs on across vertices; interpolated ends
// are rounded half to even. An empty polyline or pattern gives nothing.
QList<QPolygon> DashPieces(const QPolygon &points, const QList<double> &pattern);

// Outlines the shape routines walk, for the corner arguments of the painter's
// own operations (right and bottom lie outside the shape).
QPolygon RectangleOutline(int x1, int y1, int x2, int y2);                 // 5 points, closed
QPolygon EllipseOutline(int x1, int y1, int x2, int y2);                   // 65 points, closed
QPolygon RoundRectOutline(int x1, int y1, int x2, int y2, int x3, int y3); // 73 points, closed

// Draw with the painter's pen and brush; the pen is left as it was.
void StyledPolyline(QPainter &painter, const QPolygon &points);
void StyledRectangle(QPainter &painter, int x1, int y1, int x2, int y2);
// x3, y3: width and height of the corner ellipse.
void StyledRoundRect(QPainter &painter, int x1, int y1, int x2, int y2, int x3, int y3);
void StyledEllipse(QPainter &painter, int x1, int y1, int x2, int y2);
