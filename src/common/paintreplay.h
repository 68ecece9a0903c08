#pragma once
// What a paint engine is asked to draw, drawn again on a painter: for the
// engines that pass a recorded or shared drawing on to other painters.

#include <QPaintEngine>
#include <QPainter>

// A polygon call of the engine, in its drawing mode.
template <class Point>
void krReplayPolygon(QPainter &target, const Point *points, int count, QPaintEngine::PolygonDrawMode mode)
{
    switch (mode) {
    case QPaintEngine::PolylineMode:
        target.drawPolyline(points, count);
        break;
    case QPaintEngine::ConvexMode:
        target.drawConvexPolygon(points, count);
        break;
    default:
        target.drawPolygon(points, count,
                           mode == QPaintEngine::WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
    }
}
