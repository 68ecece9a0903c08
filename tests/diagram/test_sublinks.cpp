// Subtype links and view links: their anchors, painting, visibility, the
// figure factory the model uses and the "SRELATION" and "VRELATION" elements.

#include <gtest/gtest.h>

#include <QPainter>
#include <QRegularExpression>

#include "diagram/sublinks.h"
#include "diagram/subtypebox.h"
#include "figuretestutil.h"
#include "model/subtype.h"
#include "model/view.h"
#include "platform/abort.h"
#include "support/recordingpainter.h"

using namespace Qt::StringLiterals;
using namespace figtest;
using krtest::PaintCall;
using krtest::Recording;

namespace {

// Builds one page with three entity boxes and a junction joining the first two, then checks the
// links both as figures and through the model objects behind them. SetUp lets the junction create
// its two links and picks them up from the page's list by position. The third entity stays outside
// the group, to serve as an end without a relationship and as the table a view reads. Tests that
// need a view link get it from ViewLink.
class SubLinksTest : public FigureTest
{
protected:
    void SetUp() override
    {
        FigureTest::SetUp();
        super = Entity(u"上位"_s);
        sub = Entity(u"下位"_s);
        other = Entity(u"他"_s);
        superBox = Box(super, {100, 0, 200, 60});
        subBox = Box(sub, {400, 300, 500, 360});
        otherBox = Box(other, {0, 300, 100, 360});
        // Given no instance, the junction comes with a subtype of its own; `group` takes it from
        // there and the tests compare IDs and relationships against it.
        junction = new TkrSubType(view, nullptr);
        junction->SetOrgRect({300, 150, 324, 174});
        group = junction->Instance();
        // The parent goes first and the child second, since each call adds one link: index 0 is
        // then the link into the junction and index 1 the link out of it. Swapping the calls would
        // swap toJunction and toSub.
        junction->SetParentEntity(superBox);
        junction->AddChildEntity(subBox);
        toJunction = dynamic_cast<TkrSubTypeRelation *>(view->LItems().at(0));
        toSub = dynamic_cast<TkrSubTypeRelation *>(view->LItems().at(1));
    }

    Recording Record(TkrLineObject *f)
    {
        return krtest::record([&](QPainter &p) { f->Paint(p, 0, 0, 1); });
    }

    // A view reading `other`, with its box and link.
    TkrViewRelation *ViewLink()
    {
        viewObj = new TkrViewInstance(&root, root.MaxID());
        viewObj->Tables().Add(other, QString(), u"T"_s, other->ID());
        viewBox = Box(viewObj, {0, 500, 100, 560});
        viewObj->RefreshViewRelation(viewBox);
        return viewObj->LineObjects().isEmpty()
                   ? nullptr
                   : dynamic_cast<TkrViewRelation *>(viewObj->LineObjects().first());
    }

    TkrEntityInstance *super = nullptr;
    TkrEntityInstance *sub = nullptr;
    TkrEntityInstance *other = nullptr;
    ObjectBox *superBox = nullptr;
    ObjectBox *subBox = nullptr;
    ObjectBox *otherBox = nullptr;
    TkrSubType *junction = nullptr;
    TkrSubTypeInstance *group = nullptr;
    TkrSubTypeRelation *toJunction = nullptr;
    TkrSubTypeRelation *toSub = nullptr;
    TkrViewInstance *viewObj = nullptr;
    ObjectBox *viewBox = nullptr;
};

} // namespace

TEST_F(SubLinksTest, GroupRunsDownThroughTheJunction)
{
    ASSERT_NE(toJunction, nullptr);
    ASSERT_NE(toSub, nullptr);
    // The supertype lies up and left, the subtype down and right: the
    // junction's sides are top and bottom all the same.
    EXPECT_EQ(toJunction->Line().ChildAnchor(), akTop);
    // The middle of the top side: (300 + 324) / 2 = 312 at y = 150. The lower anchor has the same
    // x at y = 174.
    EXPECT_EQ(toJunction->Line().ChildPos(), QPoint(312, 150));
    EXPECT_EQ(toSub->Line().ParentAnchor(), akBottom);
    EXPECT_EQ(toSub->Line().ParentPos(), QPoint(312, 174));
    // Here the supertype lies straight to the left, its y range 0 to 60 taking in the junction's 0
    // to 24, so a side chosen by direction would be the left one. The anchors still have to be top
    // and bottom.
    junction->SetOrgRect({600, 0, 624, 24});
    EXPECT_EQ(toJunction->Line().ChildAnchor(), akTop);
    EXPECT_EQ(toSub->Line().ParentAnchor(), akBottom);
}

TEST_F(SubLinksTest, LinkToASubtypeCarriesItsRelationship)
{
    ASSERT_EQ(group->Relations().Count(), 1);
    TkrRelationInstance *r = group->Relations()[0];
    EXPECT_EQ(toSub->RelationInstance(), r);
    // The link from the supertype has no relationship behind it, so there is no verb for it to
    // paint further down.
    EXPECT_EQ(toJunction->RelationInstance(), nullptr);
    EXPECT_TRUE(r->DrawObjects().contains(toSub));
    EXPECT_TRUE(group->DrawObjects().contains(toSub));

    // Verbs whatever the page's switch says; the area widens for them.
    view->SetShowVerb(false);
    r->SetVerbPtoC(u"分類する"_s);
    toSub->CalcRect();
    const QList<PaintCall> texts = Record(toSub).of(PaintCall::Text);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0].text, u"分類する"_s);
    EXPECT_TRUE(Record(toJunction).of(PaintCall::Text).isEmpty());
    const Recording d = Record(toSub);
    ASSERT_EQ(d.of(PaintCall::Polyline).size(), 1);
    EXPECT_EQ(d.of(PaintCall::Polyline)[0].pen.style(), Qt::SolidLine);
    EXPECT_TRUE(d.of(PaintCall::Ellipse).isEmpty() && d.of(PaintCall::Line).isEmpty()); // no marks

    // A link to an entity none of the group's relationships leads to.
    auto *loose = new TkrSubTypeRelation(view, group, junction, otherBox);
    EXPECT_EQ(loose->RelationInstance(), nullptr);
    EXPECT_TRUE(Record(loose).of(PaintCall::Text).isEmpty());
    EXPECT_THROW(new TkrSubTypeRelation(view, nullptr, junction, otherBox), EkrError);
    // Two links from SetUp plus `loose`: the constructor that threw left nothing in the page's
    // list.
    EXPECT_EQ(view->LItems().size(), 3);
}

TEST_F(SubLinksTest, SubtypeLinkVisibilityFollowsTheGroup)
{
    // Each row gives a show type and whether the link is then expected in the logical and in the
    // physical model.
    struct Case
    {
        TkrShowType show;
        bool logical, physical;
    } cases[] = {{stAll, true, true}, {stLogical, true, false}, {stPhysical, false, true}};
    sub->SetShowType(stPhysical); // the entities do not count
    for (const Case &c : cases) {
        group->SetShowType(c.show);
        ExpectShown(view, toSub, c.logical, c.physical);
    }
}

TEST_F(SubLinksTest, ViewLinksComeFromTheModelAndFollowTheSwitch)
{
    TkrViewRelation *link = ViewLink();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->ParentItem(), viewBox);
    EXPECT_EQ(link->ChildItem(), otherBox);
    EXPECT_EQ(link->Instance(), viewObj);
    // Refreshing replaces the link rather than adding one.
    viewObj->RefreshViewRelation(viewBox);
    EXPECT_EQ(viewObj->LineObjects().size(), 1);

    // The link has to be fetched again: the refresh replaced the earlier one, so the old pointer
    // must not be used.
    link = dynamic_cast<TkrViewRelation *>(viewObj->LineObjects().first());
    ASSERT_NE(link, nullptr);
    const Recording d = Record(link);
    ASSERT_EQ(d.of(PaintCall::Polyline).size(), 1);
    EXPECT_EQ(d.of(PaintCall::Polyline)[0].pen.style(), Qt::DotLine);
}

TEST_F(SubLinksTest, ViewLinkVisibility)
{
    TkrViewRelation *link = ViewLink();
    ASSERT_NE(link, nullptr);
    struct Case
    {
        TkrShowType show;
        bool logical, physical;
    } cases[] = {{stAll, true, true}, {stLogical, true, false}, {stPhysical, false, true}};
    for (const Case &c : cases) {
        viewObj->SetShowType(c.show);
        view->SetShowViewRelation(true);
        ExpectShown(view, link, c.logical, c.physical);
        // Switched off, no view link shows, whatever the option says.
        view->SetShowViewRelation(false);
        ExpectShown(view, link, false, false, false);
    }
}

// --- "SRELATION" and "VRELATION" ---

TEST_F(SubLinksTest, SubtypeLinkElementKeepsEightPoints)
{
    TkrPen pen = toSub->Pen();
    pen.Width = 4; // never stored
    toSub->SetPen(pen);
    TPointList eight;
    // A zigzag from (312, 174), the middle of the junction's bottom side, to (382, 204). A route
    // worked out afresh on reading would hardly match it, so the comparison below shows that the
    // points were stored.
    for (int i = 0; i < 8; ++i)
        eight.append(QPoint(312 + 10 * i, 174 + (i % 2) * 30));
    toSub->Line().StoreGeometry(akBottom, akTop, eight, true);
    const QString xml = Xml(*toSub);
    // ID and P-ENTITY are the same number because this link starts at the junction, which is
    // identified by its subtype.
    EXPECT_TRUE(xml.startsWith(
        u"<SRELATION ID=\"%1\" P-ENTITY=\"%1\" C-ENTITY=\"%2\" BRUSHCOLOR=\"%3\" PENCOLOR=\"%4\" "
        "FONTNAME="_s.arg(group->ID())
            .arg(sub->ID())
            .arg(diagram->BaseStyle().RelationBrush)
            .arg(diagram->BaseStyle().RelationPen)))
        << xml.toStdString();
    EXPECT_FALSE(xml.contains(u"PENWIDTH"_s));
    EXPECT_TRUE(xml.contains(u"P-ANCHOR=\"3\" C-ANCHOR=\"1\"><POS LEFT=\"312\" TOP=\"174\"/>"_s));

    TkrSubTypeRelation *back = TkrSubTypeRelation::LoadFromXML(view, Parse(xml), 1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Line().OrgPoints(), eight);
    EXPECT_EQ(back->Line().ChildPos(), eight.last());
    EXPECT_EQ(back->Pen().Width, 1);
    EXPECT_EQ(back->RelationInstance(), toSub->RelationInstance());
    EXPECT_EQ(Xml(*back), xml);
}

TEST_F(SubLinksTest, ViewLinkElementRoundTrip)
{
    TkrViewRelation *link = ViewLink();
    ASSERT_NE(link, nullptr);
    // The view's show type decides which colour set goes into the element: for stLogical the
    // logical one, hence PenL below and RelationBrushL in the expected text.
    viewObj->SetShowType(stLogical);
    TkrPen pen = link->PenL();
    pen.Color = 0x00AA00;
    link->SetPenL(pen);
    pen = link->Pen();
    // The width is set through the plain pen but expected next to the logical colour and, after
    // reading, in PenP: unlike the colour it is not tied to one set.
    pen.Width = 2;
    link->SetPen(pen);
    TPointList eight;
    // Straight up from (50, 500), the middle of the view box's top side, to (50, 360), the middle
    // of the bottom side of the box of `other`.
    for (int i = 0; i < 8; ++i)
        eight.append(QPoint(50, 500 - 20 * i));
    link->Line().StoreGeometry(akTop, akBottom, eight, true);
    const QString xml = Xml(*link);
    EXPECT_TRUE(xml.startsWith(u"<VRELATION ID=\"%1\" C-ENTITY=\"%2\" BRUSHCOLOR=\"%3\" PENCOLOR=\"%4\" "
                               "PENWIDTH=\"2\" FONTNAME="_s.arg(viewObj->ID())
                                   .arg(other->ID())
                                   .arg(diagram->BaseStyle().RelationBrushL)
                                   .arg(0x00AA00)))
        << xml.toStdString();
    // Removed before reading, so that the list compared below can hold the new link alone.
    delete link;
    TkrViewRelation *back = TkrViewRelation::LoadFromXML(view, Parse(xml), 1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(viewObj->LineObjects(), QList<TkrDrawObjectIntf *>({back}));
    EXPECT_EQ(back->Line().OrgPoints(), eight);
    EXPECT_EQ(back->PenP().Width, 2);
    EXPECT_EQ(Xml(*back), xml);
}

TEST_F(SubLinksTest, MissingObjectsOrBoxesAreAnErrorInAFileAndDroppedInAPaste)
{
    TkrViewRelation *link = ViewLink();
    ASSERT_NE(link, nullptr);
    // Known to the model but without a box on this page: its ID is valid, yet there is no figure
    // for a link to end at.
    TkrEntityInstance *unboxed = Entity(u"箱なし"_s);
    const qsizetype lines = view->LItems().size();
    const QString s =
        u"<SRELATION ID=\"%1\" P-ENTITY=\"%2\" C-ENTITY=\"%3\" P-ANCHOR=\"3\" C-ANCHOR=\"1\"/>"_s;
    const QString v = u"<VRELATION ID=\"%1\" C-ENTITY=\"%2\" P-ANCHOR=\"3\" C-ANCHOR=\"1\"/>"_s;
    // Four subtype links, then three view links. In turn: a parent without a box, a child ID that
    // belongs to nothing, an entity's ID where a subtype is needed, no P-ENTITY, a child without a
    // box, an entity's ID where a view is needed, and no C-ENTITY.
    const QString bad[] = {
        s.arg(group->ID()).arg(unboxed->ID()).arg(group->ID()),
        s.arg(group->ID()).arg(group->ID()).arg(9999),
        s.arg(super->ID()).arg(super->ID()).arg(group->ID()),
        u"<SRELATION ID=\"%1\" C-ENTITY=\"%1\" P-ANCHOR=\"3\" C-ANCHOR=\"1\"/>"_s.arg(group->ID()),
        v.arg(viewObj->ID()).arg(unboxed->ID()),
        v.arg(other->ID()).arg(other->ID()),
        u"<VRELATION ID=\"%1\" P-ANCHOR=\"3\" C-ANCHOR=\"1\"/>"_s.arg(viewObj->ID()),
    };
    // Puts a minus sign after the opening quote of the ID and ENTITY attributes, so a C-ENTITY of
    // 9999 turns into -9999. Anchors do not match, and an absent attribute stays absent.
    auto negate = [](QString x) { return x.replace(QRegularExpression(u"(ID|ENTITY)=\""_s), u"\\1=\"-"_s); };
    for (const QString &x : bad) {
        SCOPED_TRACE(x.toStdString());
        const bool vrel = x.startsWith(u"<V"_s);
        try {
            if (vrel)
                TkrViewRelation::LoadFromXML(view, Parse(x), 1);
            else
                TkrSubTypeRelation::LoadFromXML(view, Parse(x), 1);
            ADD_FAILURE() << "read";
        } catch (const EkrError &e) {
            EXPECT_EQ(e.message(), krInternalErrorText());
        }
        // A paste signs every ID negative and reads with -1.
        const TkrXmlElement pasted = Parse(negate(x));
        // The two readers return different pointer types, so one branch is cast to the common base
        // for the conditional to compile.
        EXPECT_EQ(vrel ? static_cast<TkrLineObject *>(TkrViewRelation::LoadFromXML(view, pasted, -1))
                       : TkrSubTypeRelation::LoadFromXML(view, pasted, -1),
                  nullptr);
        // Neither the throw nor the null may leave a half-made link on the page.
        EXPECT_EQ(view->LItems().size(), lines);
    }
    // The same with every reference present is read in a paste.
    EXPECT_NE(TkrSubTypeRelation::LoadFromXML(
                  view, Parse(negate(s.arg(group->ID()).arg(super->ID()).arg(group->ID()))), -1),
              nullptr);
    // A missing side fails before the link exists.
    EXPECT_THROW(TkrViewRelation::LoadFromXML(
                     view,
                     Parse(u"<VRELATION ID=\"%1\" C-ENTITY=\"%2\" P-ANCHOR=\"3\"/>"_s.arg(viewObj->ID())
                               .arg(other->ID())),
                     1),
                 EkrError);
    EXPECT_EQ(viewObj->LineObjects().size(), 1);
}

TEST_F(SubLinksTest, PageReadsAndWritesJunctionsAndTheirLinks)
{
    // A page whose figures are a junction and a link from it to itself: every
    // box the link needs comes from the page itself.
    auto *page = new TkrModelView(diagram.get());
    auto *j = new TkrSubType(page, group);
    j->SetOrgRect({48, 64, 72, 88});
    new TkrSubTypeRelation(page, group, j, j);
    const QString xml = Xml([page](TkrXmlWriter &w) { page->SaveToXML(w); });
    EXPECT_TRUE(xml.contains(u"<SUBTYPE ID=\"%1\" LEFT=\"48\""_s.arg(group->ID())));
    EXPECT_TRUE(xml.contains(u"<SRELATION ID=\"%1\" P-ENTITY=\"%1\" C-ENTITY=\"%1\""_s.arg(group->ID())));
    TkrModelView *back = TkrModelView::LoadFromXML(diagram.get(), Parse(xml));
    ASSERT_EQ(back->RItems().size(), 1);
    ASSERT_EQ(back->LItems().size(), 1);
    // By now three junctions show the same subtype, one on each page. The link has to find the one
    // on its own page, not the one written or the one from SetUp.
    EXPECT_EQ(back->LItems()[0]->ParentItem(), back->RItems()[0]);
    EXPECT_EQ(Xml([back](TkrXmlWriter &w) { back->SaveToXML(w); }), xml);
}
