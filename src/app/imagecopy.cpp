/*
 * Draws a rectangle of a diagram as a picture and puts it on the clipboard in two formats.
 * CopyToImage asks ImageCopyMime for the data, which runs DrawImageCopy twice, once into an SVG
 * generator and once into a bitmap, so both show the same drawing. Model coordinates become
 * picture coordinates by subtracting the corner of R and scaling by z.
 */
#include "app/imagecopy.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QSvgGenerator>

#include "common/krutils.h"
#include "diagram/connectline.h"
#include "diagram/drawobject.h"
#include "diagram/modelview.h"
#include "diagram/subtypebox.h"

namespace {

// Touching edges count as meeting, so a perfectly horizontal or vertical line, whose rectangle has
// no height or width, is still found.
bool Meets(const TRect &a, const TRect &b)
{
    return a.Left <= b.Right && a.Right >= b.Left && a.Top <= b.Bottom && a.Bottom >= b.Top;
}

int RoundInt(double v)
{
    return int(KrRound(v));
}

} // namespace

// A rectangle 101 wide at scale 0.5 gives 50.5, cut to 50, plus one: 51 pixels.
QSize ImageCopySize(const TRect &R, double z)
{
    return {int((R.Right - R.Left) * z) + 1, int((R.Bottom - R.Top) * z) + 1};
}

void DrawImageCopy(const TkrModelView &view, QPainter &p, const TRect &R, double z)
{
    const int dx = RoundInt(R.Left * z);
    const int dy = RoundInt(R.Top * z);
    const TRect picture{0, 0, RoundInt((R.Right - R.Left) * z), RoundInt((R.Bottom - R.Top) * z)};
    auto line = [&](TkrLineObject *l) {
        if (!l->Visible() || !Meets(l->OrgRect(), R) || l->Line().OrgPoints().isEmpty())
            return;
        p.save();
        try {
            l->Paint(p, dx, dy, z);
        } catch (...) {
            // A figure that cannot paint leaves its area blank.
        }
        // Outside the try block, so the painter's state is restored even after a figure has
        // thrown.
        p.restore();
    };
    auto box = [&](TkrRectObject *b) {
        if (!b->Visible())
            return;
        const TRect &o = b->OrgRect();
        // The box in picture coordinates: a left edge at 110 with R.Left at 100 and z 1.5 lands at
        // 15.
        const TRect r{RoundInt((o.Left - R.Left) * z), RoundInt((o.Top - R.Top) * z),
                      RoundInt((o.Right - R.Left) * z), RoundInt((o.Bottom - R.Top) * z)};
        // The discriminator's label lies beside the junction, outside its box.
        if (auto *st = dynamic_cast<TkrSubType *>(b)) {
            // Handled before the test of the box itself, since the label can reach into the
            // picture while its box lies outside.
            const TRect l = st->LabelRect(r.Right, r.Top, z);
            if (l.Right > l.Left && Meets(l, picture))
                st->PaintLabel(p, r.Right, r.Top, z);
        }
        if (!Meets(o, R))
            return;
        p.save();
        // Moves the origin to the box's corner; the clip then keeps the figure from painting
        // beyond its own box.
        p.translate(r.Left, r.Top);
        p.setClipRect(QRect(0, 0, r.Width(), r.Height()));
        try {
            b->Paint(p, r, z);
        } catch (...) {
        }
        p.restore();
    };
    // Later figures cover earlier ones, so the order of the three loops decides what lies on top.
    for (TkrDrawObject *s : view.Shapes()) {
        if (s->IsRectObject())
            box(static_cast<TkrRectObject *>(s));
        else
            line(static_cast<TkrLineObject *>(s));
    }
    for (TkrLineObject *l : view.LItems())
        line(l);
    for (TkrRectObject *b : view.RItems())
        box(b);
}

QMimeData *ImageCopyMime(const TkrModelView &view, const TRect &R, double z)
{
    const QSize size = ImageCopySize(R, z);
    QByteArray svg;
    {
        QBuffer buffer(&svg);
        buffer.open(QIODevice::WriteOnly);
        QSvgGenerator gen;
        gen.setOutputDevice(&buffer);
        gen.setSize(size);
        gen.setViewBox(QRect(QPoint(0, 0), size));
        gen.setResolution(96);
        // The painter must end before svg is used, as the generator completes the document then.
        // The enclosing block sees to that.
        QPainter p(&gen);
        DrawImageCopy(view, p, R, z);
    }
    QImage image(size, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it needs filling before the drawing.
    image.fill(Qt::white);
    {
        QPainter p(&image);
        DrawImageCopy(view, p, R, z);
    }
    auto *mime = new QMimeData;
    mime->setData(QStringLiteral("image/svg+xml"), svg);
    mime->setImageData(image);
    return mime;
}

void CopyToImage(const TkrModelView &view, const TRect &R, double z)
{
    // The clipboard takes ownership of the data.
    QGuiApplication::clipboard()->setMimeData(ImageCopyMime(view, R, z));
}
