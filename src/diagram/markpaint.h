#pragma once
// Small painting rules of the relationship marks and junction symbols: shapes
// are given by their corners with the right and bottom edge outside the
// shape, segments leave out their end point (pen with flat caps), and texts
// are placed by their top-left corner.

#include <QPainter>

#include "common/krmisc.h"

// The painter's rectangle for corners (x1, y1) - (x2, y2), right and bottom outside.
inline QRect GdiBox(int x1, int y1, int x2, int y2)
{
    return QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1);
}

inline void GdiEllipse(QPainter &painter, int x1, int y1, int x2, int y2)
{
    painter.drawEllipse(GdiBox(x1, y1, x2, y2));
}

inline void GdiRectangle(QPainter &painter, int x1, int y1, int x2, int y2)
{
    painter.drawRect(GdiBox(x1, y1, x2, y2));
}

// A text with its top-left corner at (x, y), in the font at the zoom, on no background.
void DrawTextTopLeft(QPainter &painter, const TkrFont &font, double zoom, int x, int y, const QString &text);
