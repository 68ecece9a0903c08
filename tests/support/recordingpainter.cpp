#include "support/recordingpainter.h"

#include <QPainter>
#include <QTextItem>

namespace krtest {

RecordingEngine::RecordingEngine(RecordingDevice *device)
    : QPaintEngine(QPaintEngine::AllFeatures)
    , m_device(device)
{
}

void RecordingEngine::updateState(const QPaintEngineState &state)
{
    const QPaintEngine::DirtyFlags f = state.state();
    if (f & DirtyTransform)
        m_transform = state.transform();
    if (f & DirtyPen)
        m_pen = state.pen();
    if (f & DirtyBrush)
        m_brush = state.brush();
    if (f & (DirtyClipPath | DirtyClipRegion | DirtyClipEnabled))
        m_clipped = state.isClipEnabled() && state.clipOperation() != Qt::NoClip;
}

namespace {

PaintCall Call(PaintCall::Kind kind, const QPolygonF &points = {}, const QRectF &rect = {})
{
    PaintCall c;
    c.kind = kind;
    c.points = points;
    c.rect = rect;
    return c;
}

} // namespace

void RecordingEngine::add(PaintCall c)
{
    c.pen = m_pen;
    c.brush = m_brush;
    c.clipped = m_clipped;
    m_device->calls.append(c);
}

void RecordingEngine::drawLines(const QLine *lines, int lineCount)
{
    for (int i = 0; i < lineCount; ++i)
        add(Call(PaintCall::Line, QPolygonF({m_transform.map(QPointF(lines[i].p1())),
                                             m_transform.map(QPointF(lines[i].p2()))})));
}

void RecordingEngine::drawLines(const QLineF *lines, int lineCount)
{
    for (int i = 0; i < lineCount; ++i)
        add(Call(PaintCall::Line,
                 QPolygonF({m_transform.map(lines[i].p1()), m_transform.map(lines[i].p2())})));
}

void RecordingEngine::drawRects(const QRect *rects, int rectCount)
{
    for (int i = 0; i < rectCount; ++i)
        add(Call(PaintCall::Rect, {}, m_transform.mapRect(QRectF(rects[i]))));
}

void RecordingEngine::drawRects(const QRectF *rects, int rectCount)
{
    for (int i = 0; i < rectCount; ++i)
        add(Call(PaintCall::Rect, {}, m_transform.mapRect(rects[i])));
}

void RecordingEngine::drawEllipse(const QRect &r)
{
    add(Call(PaintCall::Ellipse, {}, m_transform.mapRect(QRectF(r))));
}

void RecordingEngine::drawEllipse(const QRectF &r)
{
    add(Call(PaintCall::Ellipse, {}, m_transform.mapRect(r)));
}

void RecordingEngine::drawPath(const QPainterPath &path)
{
    PaintCall c = Call(PaintCall::Path, {}, m_transform.map(path).boundingRect());
    c.path = m_transform.map(path);
    add(c);
}

void RecordingEngine::drawPoints(const QPointF *points, int pointCount)
{
    QPolygonF pts;
    for (int i = 0; i < pointCount; ++i)
        pts.append(m_transform.map(points[i]));
    add(Call(PaintCall::Points, pts));
}

void RecordingEngine::drawPolygon(const QPointF *points, int pointCount, PolygonDrawMode mode)
{
    QPolygonF pts;
    for (int i = 0; i < pointCount; ++i)
        pts.append(m_transform.map(points[i]));
    add(Call(mode == PolylineMode ? PaintCall::Polyline : PaintCall::Polygon, pts));
}

void RecordingEngine::drawPolygon(const QPoint *points, int pointCount, PolygonDrawMode mode)
{
    QPolygonF pts;
    for (int i = 0; i < pointCount; ++i)
        pts.append(m_transform.map(QPointF(points[i])));
    add(Call(mode == PolylineMode ? PaintCall::Polyline : PaintCall::Polygon, pts));
}

void RecordingEngine::drawTextItem(const QPointF &p, const QTextItem &textItem)
{
    // The painter hands over one text in runs of one script each (kanji,
    // kana, latin): runs on the baseline of the text before continue it.
    const QPointF at = m_transform.map(p);
    QList<PaintCall> &calls = m_device->calls;
    if (!calls.isEmpty() && calls.last().kind == PaintCall::Text && calls.last().points[0].y() == at.y() &&
        calls.last().points[0].x() < at.x()) {
        calls.last().text += textItem.text();
        return;
    }
    PaintCall c = Call(PaintCall::Text, QPolygonF({at}));
    c.text = textItem.text();
    add(c);
}

void RecordingEngine::drawPixmap(const QRectF &r, const QPixmap &, const QRectF &)
{
    add(Call(PaintCall::Image, {}, m_transform.mapRect(r)));
}

void RecordingEngine::drawImage(const QRectF &r, const QImage &, const QRectF &, Qt::ImageConversionFlags)
{
    add(Call(PaintCall::Image, {}, m_transform.mapRect(r)));
}

RecordingDevice::RecordingDevice(QSize size)
    : m_size(size)
    , m_engine(std::make_unique<RecordingEngine>(this))
{
}

RecordingDevice::~RecordingDevice() = default;

QList<PaintCall> Recording::of(PaintCall::Kind kind) const
{
    QList<PaintCall> out;
    for (const PaintCall &c : calls)
        if (c.kind == kind)
            out.append(c);
    return out;
}

int RecordingDevice::metric(PaintDeviceMetric m) const
{
    switch (m) {
    case PdmWidth:
        return m_size.width();
    case PdmHeight:
        return m_size.height();
    case PdmWidthMM:
        return m_size.width() * 254 / 960;
    case PdmHeightMM:
        return m_size.height() * 254 / 960;
    case PdmNumColors:
        return INT_MAX;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return 96;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return int(QPaintDevice::devicePixelRatioFScale());
    default:
        return 0;
    }
}

QString Describe(const PaintCall &c, QPointF origin)
{
    auto pt = [origin](QPointF p) {
        return QStringLiteral("%1,%2").arg(p.x() - origin.x()).arg(p.y() - origin.y());
    };
    switch (c.kind) {
    case PaintCall::Line:
        return QStringLiteral("L %1 %2").arg(pt(c.points[0]), pt(c.points[1]));
    case PaintCall::Ellipse:
    case PaintCall::Rect:
        return (c.kind == PaintCall::Ellipse ? QStringLiteral("E %1 %2") : QStringLiteral("R %1 %2"))
            .arg(pt(c.rect.topLeft()), pt(c.rect.bottomRight() + QPointF(1, 1)));
    case PaintCall::Polygon: {
        QStringList pts;
        for (const QPointF &p : c.points)
            pts << pt(p);
        return QStringLiteral("G ") + pts.join(u' ');
    }
    case PaintCall::Path:
        return QStringLiteral("C");
    default:
        return {};
    }
}

Recording record(const std::function<void(QPainter &)> &paint)
{
    RecordingDevice device;
    {
        QPainter painter(&device);
        paint(painter);
    }
    return {device.calls};
}

} // namespace krtest
