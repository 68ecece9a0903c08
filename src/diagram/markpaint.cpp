/*
 * Draws text placed by its top-left corner, adding the zoomed font's ascent because QPainter
 * expects the baseline, and restores the painter's state.
 */
#include "diagram/markpaint.h"

#include "diagram/drawobject.h"
#include "diagram/textmetrics.h"

void DrawTextTopLeft(QPainter &painter, const TkrFont &font, double zoom, int x, int y, const QString &text)
{
    painter.save();
    painter.setFont(ZoomFont(font, zoom));
    painter.setPen(ColorToQColor(font.Color));
    painter.setBrush(Qt::NoBrush);
    painter.drawText(QPoint(x, y + ZoomFontMetrics(font, zoom).ascent()), text);
    painter.restore();
}
