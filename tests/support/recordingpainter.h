#pragma once
// A paint device that records what is drawn on it instead of rasterising:
// each primitive call with its kind, its coordinates in device pixels (the
// painter's transform applied), the pen and brush in force and, for text,
// the string. Tests check figures' marks with it by coordinates.

#include <QBrush>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>

class QPainter;

namespace krtest {

struct PaintCall
{
    enum Kind { Line, Polyline, Polygon, Ellipse, Rect, Path, Text, Points, Image };
    Kind kind;
    QPolygonF points; // Line: two points; Polyline, Polygon, Points: all; Text: the baseline start
                      // (runs of one text on one baseline are joined)
    QRectF rect;      // Ellipse, Rect: the rectangle as the painter was given it; Path: its bounds
    QPainterPath path;
    QString text;
    QPen pen;
    QBrush brush;
    bool clipped = false; // a clip was in force
};

class RecordingDevice;

class RecordingEngine : public QPaintEngine
{
public:
    explicit RecordingEngine(RecordingDevice *device);
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &state) override;
    void drawLines(const QLine *lines, int lineCount) override;
    void drawLines(const QLineF *lines, int lineCount) override;
    void drawRects(const QRect *rects, int rectCount) override;
    void drawRects(const QRectF *rects, int rectCount) override;
    void drawEllipse(const QRect &r) override;
    void drawEllipse(const QRectF &r) override;
    void drawPath(const QPainterPath &path) override;
    void drawPoints(const QPointF *points, int pointCount) override;
    void drawPolygon(const QPointF *points, int pointCount, PolygonDrawMode mode) override;
    void drawPolygon(const QPoint *points, int pointCount, PolygonDrawMode mode) override;
    void drawTextItem(const QPointF &p, const QTextItem &textItem) override;
    void drawPixmap(const QRectF &r, const QPixmap &, const QRectF &) override;
    void drawImage(const QRectF &r, const QImage &, const QRectF &, Qt::ImageConversionFlags) override;
    Type type() const override { return QPaintEngine::User; }

private:
    void add(PaintCall c);
    RecordingDevice *m_device;
    QTransform m_transform;
    QPen m_pen;
    QBrush m_brush;
    bool m_clipped = false;
};

class RecordingDevice : public QPaintDevice
{
public:
    explicit RecordingDevice(QSize size = QSize(2000, 2000));
    ~RecordingDevice() override;
    QPaintEngine *paintEngine() const override { return m_engine.get(); }

    QList<PaintCall> calls;

protected:
    int metric(PaintDeviceMetric m) const override;

private:
    QSize m_size;
    std::unique_ptr<RecordingEngine> m_engine;
};

// A shape as a short text, its coordinates relative to origin: "L x1,y1 x2,y2"
// for a segment, "E" and "R" with the corners of an ellipse or rectangle (the
// right and bottom edge outside, as figures give them), "G" with the corners
// of a polygon, "C" for a path (a chord or other curve); empty for the rest.
QString Describe(const PaintCall &call, QPointF origin = {});

// What one paint drew.
struct Recording
{
    QList<PaintCall> calls;
    // The calls of one kind, in order.
    QList<PaintCall> of(PaintCall::Kind kind) const;
};

// Paints through paint(painter) onto a recording device.
Recording record(const std::function<void(QPainter &)> &paint);

} // namespace krtest
