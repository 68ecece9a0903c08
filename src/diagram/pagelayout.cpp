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
#include <optional>
#include <utility>

#include "common/krutils.h"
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
        if (state.state() & DirtyTransform)
            m_transform = state.transform();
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
        add(QRectF(at.x(), at.y() - text.ascent(), text.width(), text.ascent() + text.descent()));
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
    void add(const QRectF &r)
    {
        // The pen's half width and a dot of antialiasing on every side.
        const double pen = m_pen.style() == Qt::NoPen ? 0 : std::max(1.0, m_pen.widthF());
        const double grow = pen * std::max(1.0, std::sqrt(std::abs(m_transform.determinant()))) / 2 + 2;
        const QRectF d = m_transform.mapRect(r.normalized()).adjusted(-grow, -grow, grow, grow);
        Ink.push_back(d.toAlignedRect());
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
        {
            QPainter p(&ink);
            p.setFont(like.font());
            p.setPen(like.pen());
            p.setBrush(like.brush());
            ToPrintPixels(p, g);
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
        for (const QRect &i : ink.Ink())
            Add(l, ptLine, i.intersected(r), cut);
    };
    auto addBox = [&](TkrRectObject *b) {
        if (!b->Visible())
            return;
        const QRect r = Scaled(b->OrgRect(), g.Rate);
        if (auto *st = dynamic_cast<TkrSubType *>(b))
            Add(b, ptLabel, SubTypeLabelRect(st, r, g));
        Add(b, ptBox, r);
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

void TkrPageFigures::Add(TkrDrawObject *figure, TkrPart part, const QRect &area, bool cut)
{
    if (area.isEmpty() || area.right() < 0 || area.bottom() < 0)
        return;
    const int c0 = std::max(0, area.left()) / FGrid.W;
    const int r0 = std::max(0, area.top()) / FGrid.H;
    const int c1 = std::min(FGrid.CountX - 1, area.right() / FGrid.W);
    const int r1 = std::min(FGrid.CountY - 1, area.bottom() / FGrid.H);
    for (int row = r0; row <= r1; ++row)
        for (int col = c0; col <= c1; ++col) {
            std::vector<TkrItem> &items = FPages[size_t(row) * size_t(FGrid.CountX) + size_t(col)];
            // Each part of a figure once on a page.
            if (items.empty() || items.back().Figure != figure || items.back().Part != part)
                items.push_back({figure, part, cut});
        }
}

int TkrPageFigures::FigureCount(int col, int row) const
{
    int n = 0;
    for (const TkrItem &i : FPages[size_t(row) * size_t(FGrid.CountX) + size_t(col)])
        n += i.Part != ptLabel;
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

// Stands between a figure and the page's painter: every primitive whose ink
// can reach the page's area goes on to the page's painter with the state it
// was drawn with; the others are left out, and so is the state only they
// used. A long line then records on each page it crosses only what shows
// there instead of all of itself.
class TCullEngine : public QPaintEngine
{
public:
    explicit TCullEngine(QPainter &target)
        : QPaintEngine(AllFeatures)
        , FTarget(target)
    {
    }
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }

    void updateState(const QPaintEngineState &s) override
    {
        const DirtyFlags f = s.state();
        FDirty |= f;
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
        if (meets(lines, count, [](const QLineF &l) { return QRectF(l.p1(), l.p2()); }, true))
            FTarget.drawLines(lines, count);
    }
    void drawLines(const QLine *lines, int count) override
    {
        if (meets(lines, count, [](const QLine &l) { return QRectF(QPointF(l.p1()), QPointF(l.p2())); }, true))
            FTarget.drawLines(lines, count);
    }
    void drawRects(const QRectF *rects, int count) override
    {
        if (meets(rects, count, [](const QRectF &r) { return r; }, true))
            FTarget.drawRects(rects, count);
    }
    void drawRects(const QRect *rects, int count) override
    {
        if (meets(rects, count, [](const QRect &r) { return QRectF(r); }, true))
            FTarget.drawRects(rects, count);
    }
    void drawEllipse(const QRectF &r) override
    {
        if (meets(r, true))
            FTarget.drawEllipse(r);
    }
    void drawEllipse(const QRect &r) override
    {
        if (meets(QRectF(r), true))
            FTarget.drawEllipse(r);
    }
    void drawPath(const QPainterPath &path) override
    {
        if (meets(path.controlPointRect(), true))
            FTarget.drawPath(path);
    }
    void drawPoints(const QPointF *points, int count) override
    {
        if (meets(points, count, [](const QPointF &p) { return QRectF(p, p); }, true))
            FTarget.drawPoints(points, count);
    }
    void drawPoints(const QPoint *points, int count) override
    {
        if (meets(points, count, [](const QPoint &p) { return QRectF(QPointF(p), QPointF(p)); }, true))
            FTarget.drawPoints(points, count);
    }
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
    {
        if (count <= 0 || !meets(QPolygonF(QList<QPointF>(points, points + count)).boundingRect(), true))
            return;
        switch (mode) {
        case PolylineMode:
            FTarget.drawPolyline(points, count);
            break;
        case ConvexMode:
            FTarget.drawConvexPolygon(points, count);
            break;
        default:
            FTarget.drawPolygon(points, count, mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
        }
    }
    void drawPolygon(const QPoint *points, int count, PolygonDrawMode mode) override
    {
        if (count <= 0 || !meets(QRectF(QPolygon(QList<QPoint>(points, points + count)).boundingRect()), true))
            return;
        switch (mode) {
        case PolylineMode:
            FTarget.drawPolyline(points, count);
            break;
        case ConvexMode:
            FTarget.drawConvexPolygon(points, count);
            break;
        default:
            FTarget.drawPolygon(points, count, mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
        }
    }
    void drawPixmap(const QRectF &r, const QPixmap &pm, const QRectF &sr) override
    {
        if (meets(r, false))
            FTarget.drawPixmap(r, pm, sr);
    }
    void drawTiledPixmap(const QRectF &r, const QPixmap &pm, const QPointF &offset) override
    {
        if (meets(r, false))
            FTarget.drawTiledPixmap(r, pm, offset);
    }
    void drawImage(const QRectF &r, const QImage &image, const QRectF &sr, Qt::ImageConversionFlags flags) override
    {
        if (meets(r, false))
            FTarget.drawImage(r, image, sr, flags);
    }
    void drawTextItem(const QPointF &p, const QTextItem &ti) override
    {
        // Glyphs may reach past their advance and their line: a line height
        // of room on every side.
        const double h = ti.ascent() + ti.descent();
        if (!meets(QRectF(p.x() - h, p.y() - ti.ascent() - h, ti.width() + 2 * h, 3 * h), false))
            return;
        // The painter in front filled an opaque background already.
        const Qt::BGMode mode = FTarget.backgroundMode();
        if (mode != Qt::TransparentMode)
            FTarget.setBackgroundMode(Qt::TransparentMode);
        FTarget.drawTextItem(p, ti);
        if (mode != Qt::TransparentMode)
            FTarget.setBackgroundMode(mode);
    }

    // Starts a figure from the target's state, as it would on the page,
    // over area, the part of the page it may show in, in device dots.
    void Take(const QPainter &p, const QRectF &area)
    {
        FArea = area;
        FDirty = {};
        FTransform = p.worldTransform();
        FPen = p.pen();
        FBrush = p.brush();
        FBrushOrigin = QPointF(p.brushOrigin());
        FFont = p.font();
        FBackground = p.background();
        FBackgroundMode = p.backgroundMode();
        FHints = p.renderHints();
        FComposition = p.compositionMode();
        FOpacity = p.opacity();
    }

private:
    template <class T, class Rect>
    bool meets(const T *items, int count, Rect rectOf, bool stroked)
    {
        for (int i = 0; i < count; ++i)
            if (meets(rectOf(items[i]), stroked))
                return true;
        return false;
    }
    // Whether r, in the figure's coordinates, may leave ink in the area;
    // if so, the target takes the state it is drawn with.
    bool meets(const QRectF &r, bool stroked)
    {
        double grow = 2;
        if (stroked && FPen.style() != Qt::NoPen) {
            // Half the pen, a miter's reach and square caps at most.
            const double width = std::max(1.0, FPen.widthF()) * std::max(1.0, FPen.miterLimit());
            const double scale = FPen.isCosmetic() ? 1.0 : std::sqrt(std::abs(FTransform.determinant()));
            grow += width * std::max(1.0, scale);
        }
        const QRectF d = FTransform.mapRect(r.normalized()).adjusted(-grow, -grow, grow, grow);
        if (!d.intersects(FArea))
            return false;
        apply();
        return true;
    }
    // Only what changed since the target last took the state is compared.
    void apply()
    {
        const DirtyFlags f = std::exchange(FDirty, DirtyFlags{});
        if (!f)
            return;
        QPainter &t = FTarget;
        if ((f & DirtyTransform) && t.worldTransform() != FTransform)
            t.setWorldTransform(FTransform);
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

    QPainter &FTarget;
    QRectF FArea; // in device dots
    DirtyFlags FDirty;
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

// Paints the lines of a page that reach over it through TCullEngine, one
// painter for all of them.
class TLineCutter
{
public:
    explicit TLineCutter(QPainter &page)
        : FPage(page)
        , FDevice(*page.device(), page)
        , FCut(&FDevice)
    {
    }
    // area: the part of the page the line may show in, in device dots.
    void Paint(TkrLineObject *line, double zoom, const QRectF &area)
    {
        const QPainter &p = FPage;
        FCut.setWorldTransform(p.worldTransform());
        FCut.setPen(p.pen());
        FCut.setBrush(p.brush());
        FCut.setBrushOrigin(p.brushOrigin());
        FCut.setFont(p.font());
        FCut.setBackground(p.background());
        FCut.setBackgroundMode(p.backgroundMode());
        FCut.setRenderHints(~p.renderHints(), false);
        FCut.setRenderHints(p.renderHints(), true);
        FCut.setCompositionMode(p.compositionMode());
        FCut.setOpacity(p.opacity());
        FCut.setLayoutDirection(p.layoutDirection());
        FDevice.Probe().Take(p, area);
        line->Paint(FCut, 0, 0, zoom);
    }

private:
    QPainter &FPage;
    TProbeDevice<TCullEngine> FDevice;
    QPainter FCut;
};

} // namespace

void TkrPageFigures::Draw(QPainter &p, int col, int row) const
{
    const TkrPageGrid &g = FGrid;
    const QRect page(col * g.W, row * g.H, g.W, g.H);
    auto clipOf = [&](const QRect &r) { return r.intersected(page).translated(-page.topLeft()); };
    const double z = PrintZoom(g);
    // The caller's painter comes back as it was, clip included.
    p.save();
    const auto restore = qScopeGuard([&p] { p.restore(); });
    const TPainterBase base(p);
    std::optional<TLineCutter> cutter;
    bool first = true;
    for (const TkrItem &item : FPages[size_t(row) * size_t(g.CountX) + size_t(col)]) {
        const QRect r = Scaled(item.Figure->OrgRect(), g.Rate);
        if (!first)
            base.Apply(p);
        first = false;
        switch (item.Part) {
        case ptLine:
            p.setClipRect(clipOf(r));
            p.translate(-page.left(), -page.top());
            ToPrintPixels(p, g);
            try {
                auto *line = static_cast<TkrLineObject *>(item.Figure);
                if (item.Cut) {
                    if (!cutter)
                        cutter.emplace(p);
                    cutter->Paint(line, z, base.Transform.mapRect(QRectF(clipOf(r))));
                } else
                    line->Paint(p, 0, 0, z);
            } catch (...) {
                // A figure that cannot paint leaves its area blank.
            }
            break;
        case ptLabel: {
            auto *st = static_cast<TkrSubType *>(item.Figure);
            const QRect lr = SubTypeLabelRect(st, r, g);
            p.setClipRect(clipOf(lr));
            p.translate(lr.left() - page.left(), lr.top() - page.top());
            ToPrintPixels(p, g);
            st->PaintLabel(p, 0, 0, z);
            break;
        }
        case ptBox: {
            const TRect &o = item.Figure->OrgRect();
            p.setClipRect(clipOf(r));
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
