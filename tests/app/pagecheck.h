#pragma once
// Checks on the boxes of a diagram page after an import placed them.

#include <gtest/gtest.h>

#include <algorithm>

#include "diagram/connectline.h"
#include "diagram/drawobject.h"
#include "diagram/diagramtestutil.h"
#include "diagram/modelview.h"

namespace krtest {

// No two boxes of the page overlap.
inline void ExpectNoOverlap(const TkrModelView *page)
{
    const QList<TkrRectObject *> rects = page->RItems();
    for (qsizetype i = 0; i < rects.size(); ++i)
        for (qsizetype j = i + 1; j < rects.size(); ++j) {
            const TRect a = rects[i]->BoundsRect(), b = rects[j]->BoundsRect();
            EXPECT_FALSE(a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom)
                << i << " and " << j << " overlap";
        }
}

// Every two boxes of the page stand at least gap model units apart, across
// or down: room for a line between them.
inline void ExpectGapsBetweenBoxes(const TkrModelView *page, int gap)
{
    const QList<TkrRectObject *> rects = page->RItems();
    for (qsizetype i = 0; i < rects.size(); ++i)
        for (qsizetype j = i + 1; j < rects.size(); ++j) {
            const TRect a = rects[i]->OrgRect(), b = rects[j]->OrgRect();
            const int across = std::max(b.Left - a.Right, a.Left - b.Right);
            const int down = std::max(b.Top - a.Bottom, a.Top - b.Bottom);
            EXPECT_GE(std::max(across, down), gap)
                << i << " (" << a.Left << "," << a.Top << "-" << a.Right << "," << a.Bottom << ") and " << j
                << " (" << b.Left << "," << b.Top << "-" << b.Right << "," << b.Bottom << ")";
        }
}

// No piece of a line runs through a box other than its two ends, nor along
// one closer than near units (over its title or its edge).
inline void ExpectLinesClearOfBoxes(const TkrModelView *page, int near = 2)
{
    for (const TkrLineObject *l : page->LItems()) {
        if (!l->Visible())
            continue;
        const TPointList &pts = l->Line().OrgPoints();
        for (const TkrRectObject *box : page->RItems()) {
            if (box == l->ParentItem() || box == l->ChildItem() || !box->Visible())
                continue;
            const TRect r = box->OrgRect();
            for (qsizetype k = 1; k < pts.size(); ++k) {
                const QPoint a = pts[k - 1], b = pts[k];
                const bool meets = std::min(a.x(), b.x()) < r.Right + near && std::max(a.x(), b.x()) > r.Left - near &&
                                   std::min(a.y(), b.y()) < r.Bottom + near && std::max(a.y(), b.y()) > r.Top - near;
                const TRect f = l->ParentItem() ? l->ParentItem()->OrgRect() : TRect{},
                            t = l->ChildItem() ? l->ChildItem()->OrgRect() : TRect{};
                EXPECT_FALSE(meets) << "line (" << f.Left << "," << f.Top << ")→(" << t.Left << "," << t.Top
                                    << "): piece " << k << " (" << a.x() << "," << a.y() << ")-(" << b.x() << ","
                                    << b.y() << ") meets the box (" << r.Left << "," << r.Top << "-" << r.Right
                                    << "," << r.Bottom << ")";
            }
        }
    }
}

// No two links of the page run along one another on one line, nor on lines
// closer than apart units.
inline void ExpectNoLinksAlongOneAnother(const TkrModelView *page, int apart = 4)
{
    const QStringList along = LinksAlongOneAnother(page, apart);
    EXPECT_TRUE(along.isEmpty()) << along.join(u'\n').toStdString();
}

} // namespace krtest
