#include "krbench_route.h"

#include <QElapsedTimer>

#include <cstdio>

#include "diagram/connectline.h"
#include "diagram/modelview.h"
#include "diagram/relationline.h"
#include "model/entity.h"
#include "model/modelfile.h"
#include "model/relationship.h"

namespace {

// Stands for an entity box when the file has no page: a plain box that shows
// its entity, so the lines find it as they find the real ones.
class StandInBox : public TkrRectObject
{
public:
    StandInBox(TkrModelView *page, TkrModelObject *object, const TRect &r)
        : TkrRectObject(page)
        , FObject(object)
    {
        FObject->AddDrawObject(this);
        FOrgRect = r;
        FRect = ZoomRect(r, page->Zoom());
    }
    ~StandInBox() override { FObject->RemoveDrawObject(this); }
    TkrModelObject *ModelObject() const override { return FObject; }
    void Paint(QPainter &, const TRect &, double) override {}
    void SaveToXML(TkrXmlWriter &) const override {}
    void SetDefaultStyle() override {}

private:
    TkrModelObject *FObject;
};

// Every entity as a 160 x 120 box in rows across the page.
void AddStandInBoxes(TkrModelView *page)
{
    const int cell = 200;
    const int perRow = kPageSize / cell;
    int i = 0;
    for (TkrEntityInstance *e : page->Instance()->Entities()) {
        const int x = (i % perRow) * cell;
        const int y = (i / perRow) * (cell - 40);
        new StandInBox(page, e, {x, y, x + 160, y + 120});
        ++i;
    }
}

} // namespace

int AddRelationLines(TkrModelView *page)
{
    int n = 0;
    for (TkrRelationInstance *r : page->Instance()->Relations()) {
        if (!r->ParentEntity()->FindDrawObject(page) || !r->ChildEntity()->FindDrawObject(page))
            continue;
        new TkrRelation(page, r);
        ++n;
    }
    return n;
}

int RunRouteJob(const QString &file)
{
    TkrModelDocumentData doc = LoadModelDocument(file);
    std::unique_ptr<TkrDiagram> diagram = LoadDiagram(doc);
    if (diagram->ModelViewCount() == 0) {
        // A model without pages: lay its entities out on one, with lines
        // that are not routed yet, as a file would give them.
        auto *page = new TkrModelView(diagram.get());
        doc.Model->BeginUpdate();
        AddStandInBoxes(page);
        AddRelationLines(page);
        doc.Model->EndUpdate();
    }
    QElapsedTimer t;
    t.start();
    qint64 links = 0;
    for (qsizetype p = 0; p < diagram->ModelViewCount(); ++p) {
        const QList<TkrLineObject *> lines = diagram->ModelView(p)->LItems();
        for (TkrLineObject *l : lines) {
            l->Line().RefreshPoints();
            l->CalcConnect();
            ++links;
        }
    }
    std::printf("job=route seconds=%.3f items=%lld\n", t.nsecsElapsed() / 1e9, static_cast<long long>(links));
    return 0;
}
