/*
 * Lays out and paints diagram pages without a window. One part builds a page with a box for each
 * entity and view of a document and arranges the boxes in rows. The other loads a stored page and
 * paints it into images through PaintArea, first as window-sized areas at zoom 1, then whole at
 * zoom 0.25. PaintArea skips figures outside the area, so its count tells how much was really
 * drawn.
 */
#include "krbench_paint.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>

#include "diagram/connectline.h"
#include "diagram/entitybox.h"
#include "diagram/modelview.h"
#include "model/entity.h"
#include "model/modelfile.h"
#include "model/view.h"

namespace {

// Edges count as meeting. QRect::right() is the last pixel inside, so for an area from 0 with
// width 1920 a figure starting at 1919 meets it and one starting at 1920 does not.
bool Meets(const TRect &a, const QRect &b)
{
    return a.Left <= b.right() && a.Right >= b.left() && a.Top <= b.bottom() && a.Bottom >= b.top();
}

// What the canvas paints for an area in zoomed page coordinates: the page
// colour, then shapes, links and boxes that are visible and meet the area.
// Answers the number of figures drawn.
int PaintArea(TkrModelView &page, QImage &image, const QRect &area)
{
    QPainter p(&image);
    // Filled before the translation, because image.rect() is in image coordinates.
    p.fillRect(image.rect(), ColorToQColor(page.ModelType() == mtLogical ? page.LColor() : page.PColor()));
    // Moves the area's corner to the image's corner: with area.left() at 500, a figure at 600
    // lands on pixel 100.
    p.translate(-area.left(), -area.top());
    int drawn = 0;
    auto draw = [&](TkrDrawObject *o) {
        if (o->Visible() && Meets(o->BoundsRect(), area)) {
            o->Draw(p);
            ++drawn;
        }
    };
    // Later figures cover earlier ones, so the order puts links over shapes and boxes over links.
    for (TkrDrawObject *o : page.Shapes())
        draw(o);
    for (TkrLineObject *o : page.LItems())
        draw(o);
    for (TkrRectObject *o : page.RItems())
        draw(o);
    return drawn;
}

} // namespace

// Fills each row from the left and keeps the boxes' sizes. Boxes 200 and 100 wide start at x 32
// and 264; the next would start at 396.
void LayoutBoxes(const QList<TkrRectObject *> &boxes)
{
    constexpr int kGap = 32;
    int x = kGap, y = kGap, rowHeight = 0;
    for (TkrRectObject *b : boxes) {
        if (x + b->OrgWidth() > kPageSize - kGap) {
            x = kGap;
            // A new row starts below the tallest box of the last one: heights 80 and 120 in the
            // first row put the second at 32 + 120 + 32 = 184.
            y += rowHeight + kGap;
            rowHeight = 0;
        }
        // This only warns; the box is still placed and the layout goes on.
        if (y + b->OrgHeight() > kPageSize)
            std::fprintf(stderr, "krbench gen: the page is full; boxes overlap at its bottom edge\n");
        b->SetOrgRect(Bounds(x, y, b->OrgWidth(), b->OrgHeight()));
        x += b->OrgWidth() + kGap;
        rowHeight = std::max(rowHeight, b->OrgHeight());
    }
}

std::unique_ptr<TkrDiagram> BuildBoxPage(TkrModelDocumentData &doc)
{
    auto diagram = LoadDiagram(doc);
    auto *page = new TkrModelView(diagram.get());
    page->SetCaption(QStringLiteral("メイン"));
    page->SetShowLevel(slKey_FK);
    page->SetAjustGrid(false);
    page->SetZoom(1.0f);
    const TkrModelInstance &m = *doc.Model;
    QList<TkrRectObject *> boxes;
    for (TkrEntityInstance *e : m.Entities())
        boxes << new TkrEntity(page, e);
    for (TkrViewInstance *v : m.Views())
        boxes << new TkrView(page, v);
    // The layout reads the boxes' sizes, so it comes after all of them are made.
    LayoutBoxes(boxes);
    return diagram;
}

int RunPaintJob(const QString &file)
{
    TkrModelDocumentData doc = LoadModelDocument(file);
    std::unique_ptr<TkrDiagram> diagram = LoadDiagram(doc);
    TkrModelView *page = diagram->MainModel();
    if (!page) {
        std::fprintf(stderr, "krbench paint: the model has no diagram page\n");
        return 1;
    }
    page->SetZoom(1.0f);
    const TRect extent = page->GetModelSize();

    // Zoom 1: a 1920x1080 window at twelve places spread over the used extent.
    constexpr int kW = 1920, kH = 1080, kCols = 4, kRows = 3, kRounds = 3;
    QImage window(kW, kH, QImage::Format_ARGB32_Premultiplied);
    // The places run from 0 to the last full window: an extent 4800 wide gives x 0, 960, 1920 and
    // 2880. An extent smaller than the window gives 0 for each.
    QList<QRect> areas;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c)
            areas << QRect(std::max(0, extent.Right - kW) * c / (kCols - 1),
                           std::max(0, extent.Bottom - kH) * r / (kRows - 1), kW, kH);
    for (const QRect &a : areas) // warm the text metrics and glyph caches
        PaintArea(*page, window, a);
    QElapsedTimer t;
    t.start();
    qint64 drawn = 0;
    for (int round = 0; round < kRounds; ++round)
        for (const QRect &a : areas)
            drawn += PaintArea(*page, window, a);
    // 3 rounds of 12 places make 36 repaints; the seconds and items printed are averages per
    // repaint.
    const int repaints = kRounds * int(areas.size());
    std::printf("job=paint-z100-1920x1080 seconds=%.4f items=%lld\n", t.nsecsElapsed() / 1e9 / repaints,
                static_cast<long long>(drawn / repaints));

    // Zoom 0.25: the whole used extent in one image.
    page->SetZoom(0.25f);
    const TRect z = ZoomRect(extent, 0.25);
    // At least one pixel each way, since a QImage of zero size is null and cannot be painted on.
    QImage whole(std::max(1, z.Right), std::max(1, z.Bottom), QImage::Format_ARGB32_Premultiplied);
    // An untimed pass at the new zoom, like the warming above.
    PaintArea(*page, whole, whole.rect());
    t.restart();
    // Assigned and not added up, so the count printed is that of one pass.
    for (int round = 0; round < kRounds; ++round)
        drawn = PaintArea(*page, whole, whole.rect());
    std::printf("job=paint-z25-extent seconds=%.4f items=%lld\n", t.nsecsElapsed() / 1e9 / kRounds,
                static_cast<long long>(drawn));
    std::fprintf(stderr, "krbench paint: extent %dx%d model units, %dx%d pixels at zoom 0.25\n", extent.Right,
                 extent.Bottom, whole.width(), whole.height());
    // The diagram goes before the document, whose model its figures refer to.
    diagram.reset();
    return 0;
}
