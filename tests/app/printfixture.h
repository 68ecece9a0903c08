#pragma once
// The model the print tests share: a main page whose three boxes spread
// over 3 x 2 A4 portrait pages at 100% with 20 mm margins, and a second page
// ("受注") with one box.

#include <QString>

#include <memory>

#include "diagram/entitybox.h"
#include "diagram/geometry.h"
#include "diagram/model.h"
#include "diagram/modelview.h"
#include "model/entity.h"
#include "model/modelinstance.h"

namespace krtest {

struct TwoPagePrintModel
{
    TwoPagePrintModel()
    {
        using namespace Qt::StringLiterals;
        diagram = std::make_unique<TkrDiagram>(&root);
        main = new TkrModelView(diagram.get());
        main->SetCaption(u"メインモデル"_s);
        sub = new TkrModelView(diagram.get());
        sub->SetCaption(u"受注"_s);
        Box(main, u"Customer"_s, 40, 40);
        Box(main, u"Order"_s, 700, 500);
        Box(main, u"Product"_s, 1500, 1200);
        Box(sub, u"Order"_s, 40, 40);
    }
    void Box(TkrModelView *v, const QString &name, int x, int y)
    {
        auto *e = new TkrEntityInstance(&root, root.MaxID());
        e->SetName(name);
        auto *b = new TkrEntity(v, e);
        b->SetOrgRect(Bounds(x, y, b->OrgWidth(), b->OrgHeight()));
    }

    TkrModelInstance root; // outlives the pages
    std::unique_ptr<TkrDiagram> diagram;
    TkrModelView *main = nullptr;
    TkrModelView *sub = nullptr;
};

} // namespace krtest
