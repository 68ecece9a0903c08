#pragma once
// What a page shows of a table an import made again in place of another.

#include <gtest/gtest.h>

#include <string>

#include "diagram/drawobject.h"
#include "diagram/modelview.h"
#include "model/modelobject.h"

namespace krtest {

// The object's box on the page; null when the page shows none.
inline TkrRectObject *BoxOf(const TkrModelObject *o, const TkrModelView *page)
{
    return dynamic_cast<TkrRectObject *>(o->FindDrawObject(page));
}

// The object's box stands where the old one stood, measured for what the
// object shows now.
inline void ExpectBoxWhereItStood(const TkrModelObject *o, const TkrModelView *page, const TRect &was,
                                  const std::string &log)
{
    SCOPED_TRACE(page->Caption().toStdString());
    TkrRectObject *now = BoxOf(o, page);
    ASSERT_NE(now, nullptr) << log;
    EXPECT_EQ(now->OrgLeft(), was.Left);
    EXPECT_EQ(now->OrgTop(), was.Top);
    const TRect shown = now->OrgRect();
    now->CalcSize();
    EXPECT_EQ(now->OrgRect(), shown);
}

} // namespace krtest
