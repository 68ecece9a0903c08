#include "diagram/pagelayout.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QScopeGuard>
#include <QTextItem>

#include <algorithm>
#include <climits>
#include <cmath>
#include <deque>
#include <optional>
#include <utility>

#include "common/krutils.h"
#include "common/paintreplay.h"
#include "diagram/connectline.h"
#include "diagram/drawobject.h"
#include "diagram/modelview.h"
#include "diagram/subtypebox.h"

namespace {

int RoundInt(double v)
{
    return int(KrRound(v));
}

QRect Scaled(const TRect &r, double rate)
{
    return QRect(QPoint(RoundInt(r.Left * rate), RoundInt(r.Top * rate)),
                 QPoint(RoundInt(r.Right * rate) - 1, RoundInt(r.Bottom * rate) - 1));
}

QString PagePair(QPoint p)
{
    return QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
}

// Stored line styles 0 to 8, drawn as the figures draw them (7 and 8 as dots).
Qt::PenStyle QtPenStyle(int s)
{
    static const Qt::PenStyle styles[] = {Qt::SolidLine,   Qt::DashLine,       Qt::DotLine,
                                          Qt::DashDotLine, Qt::DashDotDotLine, Qt::NoPen,
                                          Qt::SolidLine,   Qt::DotLine,        Qt::DotLine};
    return s >= 0 && s < 9 ? styles[s] : Qt::SolidLine;
}

} // namespace

int TkrPaperMetrics::MMToDotsX(double mm) const
{
    return RoundInt(mm * DPI.width() / 25.4);
}

int TkrPaperMetrics::MMToDotsY(double mm) const
{
    return RoundInt(mm * DPI.height() / 25.4);
}

namespace {

// The smallest printable span the margins may leave between lowest and
// highest, the edges of what the device can print.
int MinSpan(int lowest, int highest)
{
    return std::max(1, (highest - lowest) / 4);
}

// Keeps the near margin where it can and takes the rest from the far one.
void KeepSpan(int &lo, int &hi, int lowest, int highest)
{
    const int min = MinSpan(lowest, highest);
    if (hi - lo >= min)
        return;
    lo = std::clamp(lo, lowest, std::max(lowest, highest - min));
    hi = std::max(lo + 1, std::min(highest, lo + min));
}

TRect RawPrintableArea(const TkrPaperMetrics &m, const TkrPrintOption &o)
{
    return {std::max(m.PL, m.MMToDotsX(o.MMLeftMargin)), std::max(m.PT, m.MMToDotsY(o.MMTopMargin)),
            m.PW - std::max(m.PR, m.MMToDotsX(o.MMRightMargin)),
            m.PH - std::max(m.PB, m.MMToDotsY(o.MMBottomMargin))};
}

} // namespace

TRect TkrPaperMetrics::PrintableArea(const TkrPrintOption &o) const
{
    TRect r = RawPrintableArea(*this, o);
    KeepSpan(r.Left, r.Right, PL, PW - PR);
    KeepSpan(r.Top, r.Bottom, PT, PH - PB);
    return r;
}

bool TkrPaperMetrics::MarginsFit(const TkrPrintOption &o) const
{
    const TRect r = RawPrintableArea(*this, o);
    return r.Right - r.Left >= MinSpan(PL, PW - PR) && r.Bottom - r.Top >= MinSpan(PT, PH - PB);
}

QString ExpandPrintMacros(const QString &text, const TkrPrintContext &ctx, QPoint page, QPoint count)
{
    QString fileName = ctx.FileName.isEmpty() ? QStringLiteral("(無題)") : ctx.FileName;
    fileName = fileName.mid(std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\')) + 1);
    const QLocale locale = QLocale::system();
    const std::pair<const char16_t *, QString> macros[] = {
        {u"&ファイル名", fileName},
        {u"&タイトル", ctx.Title},
        {u"&作成者", ctx.Author},
        {u"&モデル名", ctx.ModelName},
        {u"&ページ番号", PagePair(page)},
        {u"&総ページ数", PagePair(count)},
        {u"&日付", locale.toString(ctx.Now.date(), QLocale::ShortFormat)},
        {u"&時刻", locale.toString(ctx.Now.time(), QLocale::LongFormat)},
    };
    QString s = text;
    for (const auto &[macro, value] : macros)
        s.replace(QString::fromUtf16(macro), value, Qt::CaseSensitive);
    return s;
}

TkrPageGrid ComputePageGrid(const TkrModelView &view, const TkrPaperMetrics &m, const TkrPrintOption &o,
                            int zoom)
{
    TkrPageGrid g;
    const TRect area = m.PrintableArea(o);
    g.W = std::max(1, area.Width());
    g.H = std::max(1, area.Height());
    g.Zoom = zoom / 100.0;
    g.Rate = m.DPI.height() / 96.0 * g.Zoom;
    const TRect size = view.GetModelSize();
    g.CountX = RoundInt(size.Right * g.Rate) / g.W + 1;
    g.CountY = RoundInt(size.Bottom * g.Rate) / g.H + 1;
    return g;
}

int PrintFitZoom(const TkrModelView &view, const TkrPaperMetrics &m, const TkrPrintOption &o)
{
    const TRect area = m.PrintableArea(o);
    const TRect size = view.GetModelSize();
    const double s = m.DPI.height() / 96.0;
    if (size.Right <= 0 || size.Bottom <= 0 || s <= 0)
        return 100;
    const double v = std::min(area.Height() / (size.Bottom * s), area.Width() / (size.Right * s));
    return std::clamp(int(v * 100), 1, 100);
}

namespace {

// Figures paint as on the screen at the print zoom, in screen pixels that
// the painter scales to dots: a line one pixel wide prints 1/96 inch wide
// with its dots spaced alike, and texts sit where the screen has them.
double PrintZoom(const TkrPageGrid &g)
{
    return g.Zoom > 0 ? g.Zoom : 1.0;
}

// The screen strokes a line at x over the pixel from x to x + 1; so does
// the page, or a box's left and top edges would lie half outside its clip.
void ToPrintPixels(QPainter &p, const TkrPageGrid &g)
{
    const double dots = g.Rate / PrintZoom(g);
    p.scale(dots, dots);
    p.translate(0.5, 0.5);
}

// The discriminator's label lies beside the junction, maybe on the next page.
QRect SubTypeLabelRect(const TkrSubType *st, const QRect &box, const TkrPageGrid &g)
{
    const double z = PrintZoom(g);
    const double dots = g.Rate / z;
    const TRect l = st->LabelRect(0, 0, z);
    return QRect(QPoint(box.right() + 1, box.top()), QSize(RoundInt(l.Width() * dots), RoundInt(l.Height() * dots)));
}

// A device that draws nothing and keeps where each primitive would leave
// ink, in device dots: each segment of a polyline on its own, so a long line
// is known by the pages it crosses and not by its bounding rectangle.
class TInkEngine : public QPaintEngine
{
public:
    TInkEngine()
        : QPaintEngine(QPaintEngine::AllFeatures)
    {
    }
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState &state) override
    {
        if (state.state() & DirtyTransform) {
            m_transform = state.transform();
            Moves = Moves || m_transform != Start;
        }
        if (state.state() & DirtyPen)
            m_pen = state.pen();
        if ((state.state() & (DirtyClipPath | DirtyClipRegion | DirtyClipEnabled)) && state.isClipEnabled() &&
            state.clipOperation() != Qt::NoClip)
            Uncuttable = true;
    }
    void drawLines(const QLineF *lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            add(QRectF(lines[i].p1(), lines[i].p2()));
    }
    void drawLines(const QLine *lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            add(QRectF(QPointF(lines[i].p1()), QPointF(lines[i].p2())));
    }
    void drawRects(const QRectF *rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            add(rects[i]);
    }
    void drawRects(const QRect *rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            add(QRectF(rects[i]));
    }
    void drawEllipse(const QRectF &r) override { add(r); }
    void drawEllipse(const QRect &r) override { add(QRectF(r)); }
    void drawPath(const QPainterPath &path) override { add(path.controlPointRect()); }
    void drawPoints(const QPointF *points, int count) override
    {
        for (int i = 0; i < count; ++i)
            add(QRectF(points[i], points[i]));
    }
    void drawPoints(const QPoint *points, int count) override
    {
        for (int i = 0; i < count; ++i)
            add(QRectF(QPointF(points[i]), QPointF(points[i])));
    }
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
    {
        polygon(QPolygonF(QList<QPointF>(points, points + count)), mode);
    }
    void drawPolygon(const QPoint *points, int count, PolygonDrawMode mode) override
    {
        QPolygonF poly;
        poly.reserve(count);
        for (int i = 0; i < count; ++i)
            poly << QPointF(points[i]);
        polygon(poly, mode);
    }
    void drawTextItem(const QPointF &at, const QTextItem &text) override
    {
        // The painter draws decorations beside the glyphs and again with
        // them when the item is handed on.
        if (text.renderFlags() & (QTextItem::Underline | QTextItem::Overline | QTextItem::StrikeOut))
            Uncuttable = true;
        // Glyphs may reach past their advance and their line.
        add(QRectF(at.x(), at.y() - text.ascent(), text.width(), text.ascent() + text.descent()),
            text.ascent() + text.descent());
    }
    void drawPixmap(const QRectF &r, const QPixmap &, const QRectF &) override { add(r); }
    void drawImage(const QRectF &r, const QImage &, const QRectF &, Qt::ImageConversionFlags) override
    {
        add(r);
    }
    void drawTiledPixmap(const QRectF &r, const QPixmap &, const QPointF &) override { add(r); }

    std::vector<QRect> Ink;
    // The figure clips itself or decorates its texts, which a page given
    // only a part of it could not follow.
    bool Uncuttable = false;
    // The painter's transform as the figure gets it, and whether the figure
    // draws with another one: one that keeps it can paint once for all the
    // pages it reaches, each page keeping its own place.
    QTransform Start;
    bool Moves = false;
    // The farthest the ink may reach, in device dots.
    QRectF Outer;

private:
    void polygon(const QPolygonF &poly, PolygonDrawMode mode)
    {
        if (mode != PolylineMode || poly.size() < 2) {
            add(poly.boundingRect());
            return;
        }
        for (qsizetype i = 1; i < poly.size(); ++i)
            add(QRectF(poly[i - 1], poly[i]));
    }
    // room: how far beyond r the primitive may reach in its own coordinates.
    void add(const QRectF &r, double room = 0)
    {
        // The pen's half width and a dot of antialiasing on every side.
        const double pen = m_pen.style() == Qt::NoPen ? 0 : std::max(1.0, m_pen.widthF());
        const double scale = std::max(1.0, std::sqrt(std::abs(m_transform.determinant())));
        const double grow = pen * scale / 2 + 2;
        const QRectF d = m_transform.mapRect(r.normalized()).adjusted(-grow, -grow, grow, grow);
        Ink.push_back(d.toAlignedRect());
        // At most: the whole pen, a miter's reach and square caps.
        const double reach = pen * std::max(1.0, m_pen.miterLimit()) * scale + 2;
        Outer |= m_transform.mapRect(r.normalized().adjusted(-room, -room, room, room))
                     .adjusted(-reach, -reach, reach, reach);
    }
    QTransform m_transform;
    QPen m_pen;
};

// A device of the page's resolution with room for any diagram, whose
// engine sees what is painted on it.
template <class Engine> class TProbeDevice : public QPaintDevice
{
public:
    template <class... Args>
    explicit TProbeDevice(const QPaintDevice &like, Args &&...args)
        : m_dpiX(like.logicalDpiX())
        , m_dpiY(like.logicalDpiY())
        , m_engine(std::forward<Args>(args)...)
    {
    }
    QPaintEngine *paintEngine() const override { return &m_engine; }
    Engine &Probe() { return m_engine; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
        case PdmHeight:
            return 1 << 24;
        case PdmWidthMM:
            return int((1 << 24) * 25.4 / std::max(1, m_dpiX));
        case PdmHeightMM:
            return int((1 << 24) * 25.4 / std::max(1, m_dpiY));
        case PdmDpiX:
        case PdmPhysicalDpiX:
            return m_dpiX;
        case PdmDpiY:
        case PdmPhysicalDpiY:
            return m_dpiY;
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    int m_dpiX, m_dpiY;
    mutable Engine m_engine;
};

class TInkDevice : public TProbeDevice<TInkEngine>
{
public:
    using TProbeDevice::TProbeDevice;
    std::vector<QRect> &Ink() { return Probe().Ink; }
    bool &Uncuttable() { return Probe().Uncuttable; }
};

} // namespace

TkrPageFigures::TkrPageFigures(const TkrModelView &view, const TkrPageGrid &g, const QPainter &like)
    : FView(view)
    , FGrid(g)
    , FPages(size_t(std::max(1, g.CountX)) * size_t(std::max(1, g.CountY)))
{
    TInkDevice ink(*like.device());
    const double z = PrintZoom(g);
    auto addLine = [&](TkrLineObject *l) {
        const QRect r = Scaled(l->OrgRect(), g.Rate);
        if (!l->Visible() || r.isEmpty())
            return;
        ink.Ink().clear();
        ink.Uncuttable() = false;
        ink.Probe().Moves = false;
        ink.Probe().Outer = QRectF();
        {
            QPainter p(&ink);
            p.setFont(like.font());
            p.setPen(like.pen());
            p.setBrush(like.brush());
            ToPrintPixels(p, g);
            ink.Probe().Start = p.worldTransform();
            try {
                l->Paint(p, 0, 0, z);
            } catch (...) {
                // It cannot paint on any page either; its area stays blank.
                ink.Ink().clear();
            }
        }
        // What the line draws outside its rectangle is clipped away. A line
        // over several pages gives each page only its own part.
        QRect reach;
        for (const QRect &i : ink.Ink())
            reach |= i.intersected(r);
        const bool cut = !ink.Uncuttable() && !reach.isEmpty() &&
                         (std::max(0, reach.left()) / g.W != reach.right() / g.W ||
                          std::max(0, reach.top()) / g.H != reach.bottom() / g.H);
        TkrItem item{l, ptLine, cut};
        item.Culls = !ink.Uncuttable() && !ink.Probe().Moves;
        item.Inside = QRectF(r).contains(ink.Probe().Outer);
        for (const QRect &i : ink.Ink())
            Add(item, i.intersected(r));
    };
    auto addBox = [&](TkrRectObject *b) {
        if (!b->Visible())
            return;
        const QRect r = Scaled(b->OrgRect(), g.Rate);
        if (auto *st = dynamic_cast<TkrSubType *>(b))
            Add({b, ptLabel}, SubTypeLabelRect(st, r, g));
        Add({b, ptBox}, r);
    };
    for (TkrDrawObject *s : view.Shapes()) {
        if (s->IsRectObject())
            addBox(static_cast<TkrRectObject *>(s));
        else
            addLine(static_cast<TkrLineObject *>(s));
    }
    for (TkrLineObject *l : view.LItems())
        addLine(l);
    for (TkrRectObject *b : view.RItems())
        addBox(b);
}

TkrPageFigures::~TkrPageFigures() = default;

void TkrPageFigures::Add(const TkrItem &part, const QRect &area)
{
    if (area.isEmpty() || area.right() < 0 || area.bottom() < 0)
        return;
    const int c0 = std::max(0, area.left()) / FGrid.W;
    const int r0 = std::max(0, area.top()) / FGrid.H;
    const int c1 = std::min(FGrid.CountX - 1, area.right() / FGrid.W);
    const int r1 = std::min(FGrid.CountY - 1, area.bottom() / FGrid.H);
    if (c0 > c1 || r0 > r1)
        return;
    // A line adds each of its strokes: one item for all of them.
    if (FItems.empty() || FItems.back().Figure != part.Figure || FItems.back().Part != part.Part)
        FItems.push_back(part);
    const quint32 item = quint32(FItems.size() - 1);
    for (int row = r0; row <= r1; ++row)
        for (int col = c0; col <= c1; ++col) {
            std::vector<quint32> &items = FPages[size_t(row) * size_t(FGrid.CountX) + size_t(col)];
            // Each part of a figure once on a page.
            if (items.empty() || items.back() != item)
                items.push_back(item);
        }
}

int TkrPageFigures::RecordSizeHint(int col, int row) const
{
    // Somewhat more than generated models take: a page that outgrows its
    // room only grows its buffer once more.
    qint64 n = 8192;
    for (quint32 i : FPages[size_t(row) * size_t(FGrid.CountX) + size_t(col)])
        n += FItems[i].Part == ptLine ? 160 : 2816;
    return int(std::min<qint64>(n, 64 << 20));
}

int TkrPageFigures::FigureCount(int col, int row) const
{
    int n = 0;
    for (quint32 i : FPages[size_t(row) * size_t(FGrid.CountX) + size_t(col)])
        n += FItems[i].Part != ptLabel;
    return n;
}

namespace {

// What a figure may change of a painter, set back before the next figure.
// Set field by field, and only where it differs, instead of a save and a
// restore per figure: a recorded page writes down every state a restore
// brings back before the next figure replaces it, which made most of what
// a page records.
struct TPainterBase
{
    explicit TPainterBase(const QPainter &p)
        : Pen(p.pen())
        , Brush(p.brush())
        , Font(p.font())
        , Background(p.background())
        , BackgroundMode(p.backgroundMode())
        , BrushOrigin(p.brushOrigin())
        , Hints(p.renderHints())
        , Composition(p.compositionMode())
        , Opacity(p.opacity())
        , LayoutDirection(p.layoutDirection())
        , Transform(p.worldTransform())
    {
    }
    void Apply(QPainter &p) const
    {
        if (p.worldTransform() != Transform)
            p.setWorldTransform(Transform);
        if (p.pen() != Pen)
            p.setPen(Pen);
        if (p.brush() != Brush)
            p.setBrush(Brush);
        if (p.font() != Font)
            p.setFont(Font);
        if (p.background() != Background)
            p.setBackground(Background);
        if (p.backgroundMode() != BackgroundMode)
            p.setBackgroundMode(BackgroundMode);
        if (p.brushOrigin() != BrushOrigin)
            p.setBrushOrigin(BrushOrigin);
        if (p.renderHints() != Hints) {
            p.setRenderHints(p.renderHints() & ~Hints, false);
            p.setRenderHints(Hints, true);
        }
        if (p.compositionMode() != Composition)
            p.setCompositionMode(Composition);
        if (p.opacity() != Opacity)
            p.setOpacity(Opacity);
        if (p.layoutDirection() != LayoutDirection)
            p.setLayoutDirection(LayoutDirection);
    }
    QPen Pen;
    QBrush Brush;
    QFont Font;
    QBrush Background;
    Qt::BGMode BackgroundMode;
    QPoint BrushOrigin;
    QPainter::RenderHints Hints;
    QPainter::CompositionMode Composition;
    qreal Opacity;
    Qt::LayoutDirection LayoutDirection;
    QTransform Transform;
};

// Stands between a figure and the pages' painters: every primitive whose ink
// can reach a page's area goes on to that page's painter with the state it
// was drawn with; the others are left out, and so is the state only they
// used. A long line then records on each page it crosses only what shows
// there instead of all of itself, and paints once for all those pages.
class TCullEngine : public QPaintEngine
{
public:
    // One page the figure goes to.
    struct TTarget
    {
        QPainter *Painter;
        QRectF Area; // the part of the page the figure may show in, in device dots
        QTransform Transform; // the page's transform as the figure started
        DirtyFlags Dirty;     // state changed since the page last took it
    };

    TCullEngine()
        : QPaintEngine(AllFeatures)
    {
    }
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }

    void updateState(const QPaintEngineState &s) override
    {
        const DirtyFlags f = s.state();
        for (TTarget &t : FTargets)
            t.Dirty |= f;
        if (f & DirtyTransform)
            FTransform = s.transform();
        if (f & DirtyPen)
            FPen = s.pen();
        if (f & DirtyBrush)
            FBrush = s.brush();
        if (f & DirtyBrushOrigin)
            FBrushOrigin = s.brushOrigin();
        if (f & DirtyFont)
            FFont = s.font();
        if (f & DirtyBackground)
            FBackground = s.backgroundBrush();
        if (f & DirtyBackgroundMode)
            FBackgroundMode = s.backgroundMode();
        if (f & DirtyHints)
            FHints = s.renderHints();
        if (f & DirtyCompositionMode)
            FComposition = s.compositionMode();
        if (f & DirtyOpacity)
            FOpacity = s.opacity();
    }

    void drawLines(const QLineF *lines, int count) override
    {
        for (TTarget &t : FTargets)
            if (meets(t, lines, count, [](const QLineF &l) { return QRectF(l.p1(), l.p2()); }, true))
                t.Painter->drawLines(lines, count);
    }
    void drawLines(const QLine *lines, int count) override
    {
        for (TTarget &t : FTargets)
            if (meets(t, lines, count, [](const QLine &l) { return QRectF(QPointF(l.p1()), QPointF(l.p2())); },
                      true))
                t.Painter->drawLines(lines, count);
    }
    void drawRects(const QRectF *rects, int count) override
    {
        for (TTarget &t : FTargets)
            if (meets(t, rects, count, [](const QRectF &r) { return r; }, true))
                t.Painter->drawRects(rects, count);
    }
    void drawRects(const QRect *rects, int count) override
    {
        for (TTarget &t : FTargets)
            if (meets(t, rects, count, [](const QRect &r) { return QRectF(r); }, true))
                t.Painter->drawRects(rects, count);
    }
    void drawEllipse(const QRectF &r) override
    {
        for (TTarget &t : FTargets)
            if (meets(t, r, true))
                t.Painter->drawEllipse(r);
    }
    void drawEllipse(const QRect &r) override
    {
        for (TTarget &t : FTargets)
            if (meets(t, QRectF(r), true))
                t.Painter->drawEllipse(r);
    }
    void drawPath(const QPainterPath &path) override
    {
        const QRectF r = path.controlPointRect();
        for (TTarget &t : FTargets)
            if (meets(t, r, true))
                t.Painter->drawPath(path);
    }
    void drawPoints(const QPointF *points, int count) override
    {
        for (TTarget &t : FTargets)
            if (meets(t, points, count, [](const QPointF &p) { return QRectF(p, p); }, true))
                t.Painter->drawPoints(points, count);
    }
    void drawPoints(const QPoint *points, int count) override
    {
        for (TTarget &t : FTargets)
            if (meets(t, points, count, [](const QPoint &p) { return QRectF(QPointF(p), QPointF(p)); }, true))
                t.Painter->drawPoints(points, count);
    }
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
    {
        if (count <= 0)
            return;
        const QRectF r = QPolygonF(QList<QPointF>(points, points + count)).boundingRect();
        for (TTarget &t : FTargets)
            if (meets(t, r, true))
                krReplayPolygon(*t.Painter, points, count, mode);
    }
    void drawPolygon(const QPoint *points, int count, PolygonDrawMode mode) override
    {
        if (count <= 0)
            return;
        const QRectF r(QPolygon(QList<QPoint>(points, points + count)).boundingRect());
        for (TTarget &t : FTargets)
            if (meets(t, r, true))
                krReplayPolygon(*t.Painter, points, count, mode);
    }
    void drawPixmap(const QRectF &r, const QPixmap &pm, const QRectF &sr) override
    {
        for (TTarget &t : FTargets)
            if (meets(t, r, false))
                t.Painter->drawPixmap(r, pm, sr);
    }
    void drawTiledPixmap(const QRectF &r, const QPixmap &pm, const QPointF &offset) override
    {
        for (TTarget &t : FTargets)
            if (meets(t, r, false))
                t.Painter->drawTiledPixmap(r, pm, offset);
    }
    void drawImage(const QRectF &r, const QImage &image, const QRectF &sr, Qt::ImageConversionFlags flags) override
    {
        for (TTarget &t : FTargets)
            if (meets(t, r, false))
                t.Painter->drawImage(r, image, sr, flags);
    }
    void drawTextItem(const QPointF &p, const QTextItem &ti) override
    {
        // Glyphs may reach past their advance and their line: a line height
        // of room on every side.
        const double h = ti.ascent() + ti.descent();
        const QRectF r(p.x() - h, p.y() - ti.ascent() - h, ti.width() + 2 * h, 3 * h);
        for (TTarget &t : FTargets) {
            if (!meets(t, r, false))
                continue;
            // The painter in front filled an opaque background already.
            QPainter &target = *t.Painter;
            const Qt::BGMode mode = target.backgroundMode();
            if (mode != Qt::TransparentMode)
                target.setBackgroundMode(Qt::TransparentMode);
            target.drawTextItem(p, ti);
            if (mode != Qt::TransparentMode)
                target.setBackgroundMode(mode);
        }
    }

    // Starts a figure from state base with transform, as it would start on
    // each page. The targets come with their areas and with what of their
    // painters' state may differ from base; their transforms are those of
    // their painters. shared: the figure keeps the transform it starts
    // with, and each page keeps its own; else the one page follows the
    // figure's transform.
    void Take(const TPainterBase &base, const QTransform &transform, std::vector<TTarget> targets, bool shared)
    {
        FTargets = std::move(targets);
        for (TTarget &t : FTargets)
            t.Transform = t.Painter->worldTransform();
        FShared = shared;
        FTransform = transform;
        FPen = base.Pen;
        FBrush = base.Brush;
        FBrushOrigin = QPointF(base.BrushOrigin);
        FFont = base.Font;
        FBackground = base.Background;
        FBackgroundMode = base.BackgroundMode;
        FHints = base.Hints;
        FComposition = base.Composition;
        FOpacity = base.Opacity;
    }
    // Hands the targets back, for their storage to serve the next figure.
    std::vector<TTarget> Release() { return std::exchange(FTargets, {}); }

private:
    const QTransform &transformOf(const TTarget &t) const { return FShared ? t.Transform : FTransform; }
    template <class T, class Rect>
    bool meets(TTarget &t, const T *items, int count, Rect rectOf, bool stroked)
    {
        for (int i = 0; i < count; ++i)
            if (meets(t, rectOf(items[i]), stroked))
                return true;
        return false;
    }
    // Whether r, in the figure's coordinates, may leave ink in the target's
    // area; if so, the target takes the state it is drawn with.
    bool meets(TTarget &t, const QRectF &r, bool stroked)
    {
        const QTransform &transform = transformOf(t);
        double grow = 2;
        if (stroked && FPen.style() != Qt::NoPen) {
            // Half the pen, a miter's reach and square caps at most.
            const double width = std::max(1.0, FPen.widthF()) * std::max(1.0, FPen.miterLimit());
            const double scale = FPen.isCosmetic() ? 1.0 : std::sqrt(std::abs(transform.determinant()));
            grow += width * std::max(1.0, scale);
        }
        const QRectF d = transform.mapRect(r.normalized()).adjusted(-grow, -grow, grow, grow);
        if (!d.intersects(t.Area))
            return false;
        apply(t);
        return true;
    }
    // Only what changed since the target last took the state is compared.
    void apply(TTarget &target)
    {
        const DirtyFlags f = std::exchange(target.Dirty, DirtyFlags{});
        if (!f)
            return;
        QPainter &t = *target.Painter;
        if ((f & DirtyTransform) && t.worldTransform() != transformOf(target))
            t.setWorldTransform(transformOf(target));
        if ((f & DirtyPen) && t.pen() != FPen)
            t.setPen(FPen);
        if ((f & DirtyBrush) && t.brush() != FBrush)
            t.setBrush(FBrush);
        if ((f & DirtyBrushOrigin) && QPointF(t.brushOrigin()) != FBrushOrigin)
            t.setBrushOrigin(FBrushOrigin);
        if ((f & DirtyFont) && t.font() != FFont)
            t.setFont(FFont);
        if ((f & DirtyBackground) && t.background() != FBackground)
            t.setBackground(FBackground);
        if ((f & DirtyBackgroundMode) && t.backgroundMode() != FBackgroundMode)
            t.setBackgroundMode(FBackgroundMode);
        if ((f & DirtyHints) && t.renderHints() != FHints) {
            t.setRenderHints(t.renderHints() & ~FHints, false);
            t.setRenderHints(FHints, true);
        }
        if ((f & DirtyCompositionMode) && t.compositionMode() != FComposition)
            t.setCompositionMode(FComposition);
        if ((f & DirtyOpacity) && t.opacity() != FOpacity)
            t.setOpacity(FOpacity);
    }

    std::vector<TTarget> FTargets;
    bool FShared = false;
    QTransform FTransform;
    QPen FPen;
    QBrush FBrush;
    QPointF FBrushOrigin;
    QFont FFont;
    QBrush FBackground;
    Qt::BGMode FBackgroundMode = Qt::TransparentMode;
    QPainter::RenderHints FHints;
    QPainter::CompositionMode FComposition = QPainter::CompositionMode_SourceOver;
    qreal FOpacity = 1;
};

// Paints lines that reach over more than one page through TCullEngine, one
// painter for all of them.
class TLineCutter
{
public:
    // like: a painter on a page's device.
    explicit TLineCutter(const QPainter &like)
        : FDevice(*like.device())
        , FCut(&FDevice)
    {
    }
    // Paints line, starting from state base with transform, for the pages
    // of targets, each set up for the line (clip and transform) and given
    // the area it may show in. See TCullEngine::Take.
    void Paint(TkrLineObject *line, double zoom, const TPainterBase &base, const QTransform &transform,
               std::vector<TCullEngine::TTarget> &targets, bool shared)
    {
        FCut.setWorldTransform(transform);
        FCut.setPen(base.Pen);
        FCut.setBrush(base.Brush);
        FCut.setBrushOrigin(base.BrushOrigin);
        FCut.setFont(base.Font);
        FCut.setBackground(base.Background);
        FCut.setBackgroundMode(base.BackgroundMode);
        FCut.setRenderHints(~base.Hints, false);
        FCut.setRenderHints(base.Hints, true);
        FCut.setCompositionMode(base.Composition);
        FCut.setOpacity(base.Opacity);
        FCut.setLayoutDirection(base.LayoutDirection);
        TCullEngine &engine = FDevice.Probe();
        engine.Take(base, transform, std::move(targets), shared);
        const auto handBack = qScopeGuard([&] { targets = engine.Release(); });
        line->Paint(FCut, 0, 0, zoom);
    }

private:
    TProbeDevice<TCullEngine> FDevice;
    QPainter FCut;
};

} // namespace

// One paper page being drawn: its painter, the state each figure starts
// from, and the painter for its lines that reach over other pages.
struct TkrPageFigures::TkrPageRun
{
    TkrPageRun(QPainter &p, const QRect &page)
        : P(p)
        , Page(page)
        , Base(p)
    {
    }
    QPainter &P;
    QRect Page; // in dots of the whole diagram
    TPainterBase Base;
    bool First = true;
    // The painter is as the last line left it, clipped at the page's edge
    // and in the page's coordinates for lines.
    bool LineReady = false;
    std::optional<TLineCutter> Cutter;
};

namespace {

// Gives a figure its clip and the state every figure starts from. A page
// records, when a clip is set, all state changed since its last drawing:
// the clip goes first, with only the transform it is given in, so the pen
// and font the figure replaces anyway are not recorded for nothing.
void StartFigure(QPainter &p, const TPainterBase &base, bool first, const QRect &clip)
{
    if (!first && p.worldTransform() != base.Transform)
        p.setWorldTransform(base.Transform);
    p.setClipRect(clip);
    if (!first)
        base.Apply(p);
}

// Readies the page's painter for a line, as it starts on every page: the
// state every figure starts from, the line's rectangle as clip, and the
// page's place. Returns the area the line may show in, in device dots.
QRectF StartLine(QPainter &p, const TPainterBase &base, bool first, const QRect &page, const QRect &r,
                 const TkrPageGrid &g)
{
    const QRect clip = r.intersected(page).translated(-page.topLeft());
    StartFigure(p, base, first, clip);
    p.translate(-page.left(), -page.top());
    ToPrintPixels(p, g);
    return base.Transform.mapRect(QRectF(clip));
}

} // namespace

void TkrPageFigures::DrawItem(TkrPageRun &run, const TkrItem &item) const
{
    const TkrPageGrid &g = FGrid;
    QPainter &p = run.P;
    const QRect &page = run.Page;
    auto clipOf = [&](const QRect &r) { return r.intersected(page).translated(-page.topLeft()); };
    const double z = PrintZoom(g);
    const QRect r = Scaled(item.Figure->OrgRect(), g.Rate);
    const bool first = std::exchange(run.First, false);
    run.LineReady = false;
    switch (item.Part) {
    case ptLine: {
        const QRectF area = StartLine(p, run.Base, first, page, r, g);
        try {
            auto *line = static_cast<TkrLineObject *>(item.Figure);
            if (item.Cut) {
                if (!run.Cutter)
                    run.Cutter.emplace(p);
                std::vector<TCullEngine::TTarget> one{{&p, area, {}, {}}};
                run.Cutter->Paint(line, z, run.Base, p.worldTransform(), one, false);
            } else
                line->Paint(p, 0, 0, z);
        } catch (...) {
            // A figure that cannot paint leaves its area blank.
        }
        break;
    }
    case ptLabel: {
        auto *st = static_cast<TkrSubType *>(item.Figure);
        const QRect lr = SubTypeLabelRect(st, r, g);
        StartFigure(p, run.Base, first, clipOf(lr));
        p.translate(lr.left() - page.left(), lr.top() - page.top());
        ToPrintPixels(p, g);
        st->PaintLabel(p, 0, 0, z);
        break;
    }
    case ptBox: {
        const TRect &o = item.Figure->OrgRect();
        StartFigure(p, run.Base, first, clipOf(r));
        p.translate(r.left() - page.left(), r.top() - page.top());
        ToPrintPixels(p, g);
        const int left = RoundInt(o.Left * z), top = RoundInt(o.Top * z);
        try {
            static_cast<TkrRectObject *>(item.Figure)
                ->Paint(p, {left, top, RoundInt(o.Right * z), RoundInt(o.Bottom * z)}, z);
        } catch (...) {
        }
        break;
    }
    }
}

void TkrPageFigures::Draw(QPainter &p, int col, int row) const
{
    const TkrPageGrid &g = FGrid;
    // The caller's painter comes back as it was, clip included.
    p.save();
    const auto restore = qScopeGuard([&p] { p.restore(); });
    TkrPageRun run(p, QRect(col * g.W, row * g.H, g.W, g.H));
    for (quint32 item : FPages[size_t(row) * size_t(g.CountX) + size_t(col)])
        DrawItem(run, FItems[item]);
}

void TkrPageFigures::DrawAll(const std::vector<QPainter *> &pages) const
{
    const TkrPageGrid &g = FGrid;
    const size_t count = size_t(g.CountX) * size_t(g.CountY);
    if (pages.size() != count || count == 0 || count > FPages.size())
        throw EkrError(QStringLiteral("DrawAll: %1 painters for %2 pages").arg(pages.size()).arg(count));
    // Every painter comes back as it was, also when a page fails.
    size_t saved = 0;
    const auto restore = qScopeGuard([&] {
        for (size_t i = 0; i < saved; ++i)
            pages[i]->restore();
    });
    std::deque<TkrPageRun> runs;
    for (; saved < count; ++saved) {
        QPainter &p = *pages[saved];
        p.save();
        const int col = int(saved % size_t(g.CountX)), row = int(saved / size_t(g.CountX));
        runs.emplace_back(p, QRect(col * g.W, row * g.H, g.W, g.H));
    }
    // The pages of each item, in the order of the pages.
    std::vector<quint32> start(FItems.size() + 1, 0);
    for (size_t i = 0; i < count; ++i)
        for (quint32 item : FPages[i])
            ++start[item + 1];
    for (size_t i = 1; i < start.size(); ++i)
        start[i] += start[i - 1];
    std::vector<quint32> pagesOf(start.back());
    {
        std::vector<quint32> next(start.begin(), start.end() - 1);
        for (size_t i = 0; i < count; ++i)
            for (quint32 item : FPages[i])
                pagesOf[next[item]++] = quint32(i);
    }
    const double z = PrintZoom(g);
    std::optional<TLineCutter> cutter;
    std::vector<TCullEngine::TTarget> targets;
    for (size_t i = 0; i < FItems.size(); ++i) {
        const TkrItem &item = FItems[i];
        const quint32 *first = pagesOf.data() + start[i], *last = pagesOf.data() + start[i + 1];
        if (item.Part != ptLine || !item.Culls || first == last) {
            for (const quint32 *k = first; k != last; ++k)
                DrawItem(runs[*k], item);
            continue;
        }
        // Each page set up for the line, then one painting for all.
        const QRect r = Scaled(item.Figure->OrgRect(), g.Rate);
        targets.clear();
        for (const quint32 *k = first; k != last; ++k) {
            TkrPageRun &run = runs[*k];
            const bool firstOnPage = std::exchange(run.First, false);
            const QRect clip = r.intersected(run.Page).translated(-run.Page.topLeft());
            TCullEngine::TTarget t{&run.P, run.Base.Transform.mapRect(QRectF(clip)), {}, {}};
            if (item.Inside && run.LineReady) {
                // The line's own clip would cut nothing, and the page's is
                // set: the state it draws with is compared in full instead
                // of set back first.
                t.Dirty = QPaintEngine::AllDirty;
            } else {
                StartLine(run.P, run.Base, firstOnPage, run.Page, item.Inside ? run.Page : r, g);
                run.LineReady = item.Inside;
            }
            targets.push_back(t);
        }
        if (!cutter)
            cutter.emplace(*pages.front());
        const TkrPageRun &lead = runs[*first];
        try {
            cutter->Paint(static_cast<TkrLineObject *>(item.Figure), z, lead.Base, lead.P.worldTransform(), targets,
                          true);
        } catch (...) {
            // A figure that cannot paint leaves its area blank.
        }
    }
}

void DrawPageFigures(const TkrModelView &view, QPainter &p, const TkrPageGrid &g, int col, int row)
{
    TkrPageFigures(view, g, p).Draw(p, col, row);
}

void DrawHeader(QPainter &p, const TkrPrintOption &o, const TkrPaperMetrics &m, int offsetX, int offsetY,
                QPoint page, QPoint count, const TkrPrintContext &ctx)
{
    p.save();
    p.setBrush(Qt::NoBrush);
    const int left = std::max(m.PL, m.MMToDotsX(o.MMLeftMargin));
    const int right = m.PW - std::max(m.PR, m.MMToDotsX(o.MMRightMargin));
    auto line = [&](const QString &text, const TkrFont &font, int middle, Qt::Alignment align) {
        if (text.isEmpty())
            return;
        p.setFont(font.toQFont());
        p.setPen(ColorToQColor(font.Color));
        const int h = QFontMetrics(p.font(), p.device()).height();
        const QRect r(left + offsetX, middle - h / 2 + offsetY, right - left, h);
        QString s = ExpandPrintMacros(text, ctx, page, count);
        // One line: breaks would push the text out of its band.
        s.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(u'\n', u' ').replace(u'\r', u' ');
        p.drawText(r, int(align | Qt::AlignVCenter | Qt::TextSingleLine), s);
    };
    const int top = std::max(m.PT, m.MMToDotsY(o.HeaderPos));
    line(o.HeaderL, o.HeaderLFont, top, Qt::AlignLeft);
    line(o.HeaderC, o.HeaderCFont, top, Qt::AlignHCenter);
    line(o.HeaderR, o.HeaderRFont, top, Qt::AlignRight);
    const int bottom = m.PH - std::max(m.PB, m.MMToDotsY(o.FooterPos));
    line(o.FooterL, o.FooterLFont, bottom, Qt::AlignLeft);
    line(o.FooterC, o.FooterCFont, bottom, Qt::AlignHCenter);
    line(o.FooterR, o.FooterRFont, bottom, Qt::AlignRight);
    p.restore();
}

void DrawBorder(QPainter &p, const TkrPrintOption &o, const TkrPaperMetrics &m, int offsetX, int offsetY)
{
    if (!o.BorderVisible)
        return;
    TRect a = m.PrintableArea(o);
    a = {a.Left + offsetX, a.Top + offsetY, a.Right + offsetX, a.Bottom + offsetY};
    int width = 1;
    if (o.BorderWidth > 1) {
        width = RoundInt(o.BorderWidth * (m.DPI.height() / 96.0) / 2);
        const int half = width / 2;
        a = {a.Left + half, a.Top + half, a.Right - half, a.Bottom - half};
    }
    p.save();
    QPen pen(ColorToQColor(o.BorderColor));
    pen.setStyle(QtPenStyle(int(o.BorderStyle)));
    pen.setWidth(width);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(QPoint(a.Left, a.Top), QPoint(a.Right - 1, a.Bottom - 1)));
    p.restore();
}

void PreviewTo(const TkrModelView &view, QPainter &p, double rate)
{
    auto outline = [&](const TkrDrawObject *f) {
        if (!f->Visible())
            return;
        if (f->IsRectObject()) {
            p.drawRect(Scaled(f->OrgRect(), rate));
            return;
        }
        const TPointList &pts = static_cast<const TkrLineObject *>(f)->Line().OrgPoints();
        if (pts.isEmpty())
            return;
        QPolygon poly;
        for (const QPoint &pt : pts)
            poly << QPoint(RoundInt(pt.x() * rate), RoundInt(pt.y() * rate));
        p.drawPolyline(poly);
    };
    for (const TkrDrawObject *s : view.Shapes())
        outline(s);
    for (const TkrLineObject *l : view.LItems())
        outline(l);
    for (const TkrRectObject *b : view.RItems())
        outline(b);
}
