#include "diagram/pagelayout.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPainter>

#include <algorithm>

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

void DrawPageFigures(const TkrModelView &view, QPainter &p, const TkrPageGrid &g, int col, int row)
{
    const QRect page(col * g.W, row * g.H, g.W, g.H);
    auto clipOf = [&](const QRect &r) { return r.intersected(page).translated(-page.topLeft()); };
    // Figures paint as on the screen at the print zoom, in screen pixels that
    // the painter scales to dots: a line one pixel wide prints 1/96 inch wide
    // with its dots spaced alike, and texts sit where the screen has them.
    const double z = g.Zoom > 0 ? g.Zoom : 1.0;
    const double dots = g.Rate / z;
    // The screen strokes a line at x over the pixel from x to x + 1; so does
    // the page, or a box's left and top edges would lie half outside its clip.
    auto toPixels = [&p, dots] {
        p.scale(dots, dots);
        p.translate(0.5, 0.5);
    };
    auto drawLine = [&](TkrLineObject *l) {
        const QRect r = Scaled(l->OrgRect(), g.Rate);
        if (!l->Visible() || !r.intersects(page))
            return;
        p.save();
        p.setClipRect(clipOf(r));
        p.translate(-page.left(), -page.top());
        toPixels();
        try {
            l->Paint(p, 0, 0, z);
        } catch (...) {
            // A figure that cannot paint leaves its area blank.
        }
        p.restore();
    };
    auto drawBox = [&](TkrRectObject *b) {
        const QRect r = Scaled(b->OrgRect(), g.Rate);
        if (!b->Visible())
            return;
        const TRect &o = b->OrgRect();
        if (auto *st = dynamic_cast<TkrSubType *>(b)) {
            // The discriminator's label lies beside the junction, maybe on
            // the next page.
            const TRect l = st->LabelRect(0, 0, z);
            const QRect lr(QPoint(r.right() + 1, r.top()),
                           QSize(RoundInt(l.Width() * dots), RoundInt(l.Height() * dots)));
            if (!lr.isEmpty() && lr.intersects(page)) {
                p.save();
                p.setClipRect(clipOf(lr));
                p.translate(lr.left() - page.left(), lr.top() - page.top());
                toPixels();
                st->PaintLabel(p, 0, 0, z);
                p.restore();
            }
        }
        if (!r.intersects(page))
            return;
        p.save();
        p.setClipRect(clipOf(r));
        p.translate(r.left() - page.left(), r.top() - page.top());
        toPixels();
        const int left = RoundInt(o.Left * z), top = RoundInt(o.Top * z);
        try {
            b->Paint(p, {left, top, RoundInt(o.Right * z), RoundInt(o.Bottom * z)}, z);
        } catch (...) {
        }
        p.restore();
    };
    for (TkrDrawObject *s : view.Shapes()) {
        if (s->IsRectObject())
            drawBox(static_cast<TkrRectObject *>(s));
        else
            drawLine(static_cast<TkrLineObject *>(s));
    }
    for (TkrLineObject *l : view.LItems())
        drawLine(l);
    for (TkrRectObject *b : view.RItems())
        drawBox(b);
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
