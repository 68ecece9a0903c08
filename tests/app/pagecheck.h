#pragma once
// Checks on the boxes of a diagram page after an import placed them.

#include <gtest/gtest.h>

#include "diagram/drawobject.h"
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

} // namespace krtest
