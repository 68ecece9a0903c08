#pragma once
// What the figure tests share: XML text in and out, a box that stands for an
// entity or view box (linked to its model object as the real boxes are), and
// a page on a model root with the options of a new installation.

#include <gtest/gtest.h>

#include <functional>

#include "common/krenv.h"
#include "common/kroption.h"
#include "common/xmlelement.h"
#include "common/xmlwriter.h"
#include "diagram/drawobject.h"
#include "diagram/modelview.h"
#include "diagramtestutil.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/relationship.h"
#include "model/view.h"

namespace figtest {

using krtest::Parse;
using krtest::Xml;

inline QString Xml(const TkrDrawObject &figure)
{
    return Xml([&figure](TkrXmlWriter &w) { figure.SaveToXML(w); });
}

// The figure's visibility on a logical and on a physical page, with and
// without the option that shows every relationship.
inline void ExpectShown(TkrModelView *view, TkrDrawObject *figure, bool logical, bool physical,
                        bool optionShowsAll = true)
{
    for (bool relShowMode : {false, true}) {
        gOption.RelShowMode = relShowMode;
        const bool all = relShowMode && optionShowsAll;
        view->SetModelType(mtLogical);
        figure->ChangedModelType();
        EXPECT_EQ(figure->Visible(), all || logical) << "logical, option " << relShowMode;
        view->SetModelType(mtPhysical);
        figure->ChangedModelType();
        EXPECT_EQ(figure->Visible(), all || physical) << "physical, option " << relShowMode;
    }
}

// A box showing a model object, without content of its own.
class ObjectBox : public TkrRectObject
{
public:
    ObjectBox(TkrModelView *owner, TkrModelObject *object, const TRect &r)
        : TkrRectObject(owner)
        , FObject(object)
    {
        FObject->AddDrawObject(this);
        SetOrgRect(r);
    }
    ~ObjectBox() override { FObject->RemoveDrawObject(this); }
    TkrModelObject *ModelObject() const override { return FObject; }
    bool IsViewBox() const override { return dynamic_cast<TkrViewInstance *>(FObject) != nullptr; }
    void Paint(QPainter &, const TRect &, double) override {}
    void SaveToXML(TkrXmlWriter &) const override {}
    void SetDefaultStyle() override {}

private:
    TkrModelObject *FObject;
};

class FigureTest : public krtest::DiagramOptionsTest
{
protected:
    void SetUp() override
    {
        krtest::DiagramOptionsTest::SetUp();
        savedVersion = gDocVersion;
        gDocVersion = 20;
        gOption.RelShowMode = false;
        diagram = std::make_unique<TkrDiagram>(&root);
        view = new TkrModelView(diagram.get());
    }
    void TearDown() override
    {
        diagram.reset();
        gDocVersion = savedVersion;
        krtest::DiagramOptionsTest::TearDown();
    }

    TkrEntityInstance *Entity(const QString &name = QString())
    {
        auto *e = new TkrEntityInstance(&root, root.MaxID());
        if (!name.isEmpty())
            e->SetName(name);
        return e;
    }
    ObjectBox *Box(TkrModelObject *o, const TRect &r, TkrModelView *on = nullptr)
    {
        return new ObjectBox(on ? on : view, o, r);
    }
    TkrRelationInstance *Relation(TkrEntityInstance *p, TkrEntityInstance *c,
                                  TkrRelationType type = rtIdentifying)
    {
        auto *r = new TkrRelationInstance(&root, root.MaxID(), p, c);
        r->SetRelationType(type);
        return r;
    }

    double savedVersion = 0;
    TkrModelInstance root;
    std::unique_ptr<TkrDiagram> diagram;
    TkrModelView *view = nullptr;
};

} // namespace figtest
