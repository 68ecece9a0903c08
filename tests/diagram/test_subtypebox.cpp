// The subtype junction: its symbols in both notations, its fixed size, the
// discriminator label, the links it makes and the "SUBTYPE" element.

#include <gtest/gtest.h>

#include <QPainter>

#include "diagram/sublinks.h"
#include "diagram/subtypebox.h"
#include "diagram/textmetrics.h"
#include "figuretestutil.h"
#include "model/attribute.h"
#include "model/subtype.h"
#include "platform/abort.h"
#include "support/cjkcheck.h"
#include "support/recordingpainter.h"

using namespace Qt::StringLiterals;
using namespace figtest;
using krtest::PaintCall;
using krtest::Recording;

namespace {

// The junction's shapes relative to its corner; whether a clip was in force
// for the last segment.
QStringList Shapes(const Recording &d, QPointF corner, bool *xClipped = nullptr)
{
    QStringList out;
    for (const PaintCall &c : d.calls) {
        if (c.kind == PaintCall::Line && xClipped)
            *xClipped = c.clipped;
        if (!krtest::Describe(c, corner).isEmpty())
            out << krtest::Describe(c, corner);
    }
    return out;
}

// Sets up a parent box above a child box and leaves the junction to the tests, since zoom,
// notation and the subtype shown differ between them. Symbols are checked by recording a drawing
// and turning it into short texts relative to the junction's corner. The link test counts what the
// junction's calls add to and take from the page and the model. Reading is tried with 1 for a file
// and -1 for a paste.
class SubTypeBoxTest : public FigureTest
{
protected:
    void SetUp() override
    {
        FigureTest::SetUp();
        parent = Entity(u"親"_s);
        child = Entity(u"子"_s);
        pbox = Box(parent, {100, 0, 200, 60});
        cbox = Box(child, {100, 200, 200, 260});
    }

    Recording Record(TkrSubType *j)
    {
        return krtest::record([&](QPainter &p) { j->Draw(p); });
    }

    TkrEntityInstance *parent = nullptr;
    TkrEntityInstance *child = nullptr;
    ObjectBox *pbox = nullptr;
    ObjectBox *cbox = nullptr;
};

} // namespace

TEST_F(SubTypeBoxTest, SymbolsOfBothNotationsAndZooms)
{
    // Coordinates are relative to the junction's corner. In IDEF1X the circle spans x 4 to 20 and
    // the rule sits at y 16; at zoom 0.5 that is 2 to 10 and 8, but the rectangle of rtSubTypeD
    // still reaches one past each side, -1 to 13. The IE cap is listed as a bare C, and its extent
    // is checked from the path's bounds further down.
    struct Case
    {
        TkrERDType notation;
        float zoom;
        TkrSubTypeType type;
        QStringList shapes;
    } cases[] = {
        {etIDEF1X, 1, rtSubTypeD, {u"E 4,0 20,16"_s, u"R -1,16 25,24"_s}},
        {etIDEF1X, 1, rtSubTypeN, {u"E 4,0 20,16"_s, u"L 0,16 24,16"_s}},
        {etIE, 1, rtSubTypeD, {u"C"_s, u"L 4,3 20,19"_s, u"L 20,3 4,19"_s}},
        {etIE, 1, rtSubTypeN, {u"C"_s}},
        {etIDEF1X, 0.5, rtSubTypeD, {u"E 2,0 10,8"_s, u"R -1,8 13,12"_s}},
        {etIDEF1X, 0.5, rtSubTypeN, {u"E 2,0 10,8"_s, u"L 0,8 12,8"_s}},
        {etIE, 0.5, rtSubTypeD, {u"C"_s, u"L 2,1 10,9"_s, u"L 10,1 2,9"_s}},
        {etIE, 0.5, rtSubTypeN, {u"C"_s}},
    };
    view->SetLColor(0x123456);
    for (const Case &c : cases) {
        SCOPED_TRACE(u"%1 %2 %3"_s.arg(c.notation).arg(c.zoom).arg(c.type).toStdString());
        view->SetZoom(c.zoom);
        view->SetLERDType(c.notation);
        auto *j = new TkrSubType(view, nullptr);
        j->Instance()->SetSubTypeType(c.type);
        j->SetOrgRect({40, 40, 64, 64});
        // Taken from the zoomed position: at zoom 0.5 a junction stored at 40,40 sits at 20,20, so
        // the stored corner would be the wrong origin.
        const QPointF corner(j->Left(), j->Top());
        bool xClipped = false;
        const Recording d = Record(j);
        EXPECT_EQ(Shapes(d, corner, &xClipped), c.shapes);
        // At zoom 1 this gives D = 24 and a = 4, so the cap runs from 4 to 24 - 6 = 18; at zoom
        // 0.5 it is 12 and 2, hence 2 to 12 - 3 = 9.
        const int D = int(24 * c.zoom);
        const int a = D / 6;
        for (const PaintCall &call : d.calls) {
            if (call.kind == PaintCall::Rect || (call.kind == PaintCall::Line && c.notation == etIDEF1X)) {
                EXPECT_EQ(call.brush.color(), ColorToQColor(0x123456)); // the page colour
            }
            if (call.kind != PaintCall::Path)
                continue;
            // The cap: from the circle's top down to the cut at D - D div 4.
            const QRectF b = call.rect.translated(-corner);
            EXPECT_NEAR(b.top(), a, 1);
            EXPECT_NEAR(b.bottom(), D - D / 4, 1);
            EXPECT_NEAR(b.left(), 0, 1);
            EXPECT_NEAR(b.right(), D, 1);
        }
        // The last line drawn for this pair is a stroke of the X; rtSubTypeN has no lines in IE,
        // so its flag stays false.
        if (c.notation == etIE && c.type == rtSubTypeD) {
            EXPECT_TRUE(xClipped); // the X is cut to the inside of the cap
        }
        delete j;
    }
}

TEST_F(SubTypeBoxTest, SymbolFollowsTheNotationOfTheModelShown)
{
    view->SetLERDType(etIDEF1X);
    view->SetPERDType(etIE);
    auto *j = new TkrSubType(view, nullptr);
    const QPointF corner(j->Left(), j->Top());
    EXPECT_EQ(Shapes(Record(j), corner).first(), u"E 4,0 20,16"_s);
    // The same junction is drawn again without being rebuilt, so a symbol fixed at creation would
    // fail here.
    view->SetModelType(mtPhysical);
    EXPECT_EQ(Shapes(Record(j), corner).first(), u"C"_s);
}

TEST_F(SubTypeBoxTest, StaysTwentyFourUnitsSquareAtEveryZoom)
{
    // The small zooms matter: 24 * 0.1 = 2.4 cut to 2 pixels would come back as 20, so the size
    // cannot be recovered from zoomed bounds.
    for (float zoom : {1.0f, 0.5f, 0.2f, 0.1f, 4.0f}) {
        SCOPED_TRACE(zoom);
        view->SetZoom(zoom);
        auto *j = new TkrSubType(view, nullptr);
        // The top left corner is kept and the rest replaced, for a rectangle that is too large as
        // for the one too small below.
        j->SetOrgRect({100, 100, 300, 250});
        EXPECT_EQ(j->OrgRect(), TRect({100, 100, 124, 124}));
        j->SetOrgRect({500, 400, 510, 405});
        EXPECT_EQ(j->OrgRect(), TRect({500, 400, 524, 424}));
        // Bounds are in zoomed units; starting at 0,0 keeps the expected corner the same at every
        // zoom.
        j->SetBoundsRect({0, 0, 1000, 1000});
        EXPECT_EQ(j->OrgRect(), TRect({0, 0, 24, 24}));
        EXPECT_EQ(j->BoundsRect(), ZoomRect({0, 0, 24, 24}, zoom));
        delete j;
    }
}

TEST_F(SubTypeBoxTest, DiscriminatorLabelBesideTheTopRightCorner)
{
    const QString family = krtest::registerNotoSansCjk();
    auto *j = new TkrSubType(view, nullptr);
    j->SetOrgRect({40, 40, 64, 64});
    EXPECT_TRUE(Record(j).of(PaintCall::Text).isEmpty());

    auto *attr = new TkrAttribute(parent, root.MaxID());
    attr->SetName(u"区分"_s);
    attr->SetColumnName(u"KIND"_s);
    j->Instance()->SetParentEntity(parent);
    j->Instance()->SetSubTypeAttribute(attr);
    TkrFont font = j->Font();
    font.Name = family;
    j->SetFont(font);
    const int ascent = ZoomFontMetrics(font, 1).ascent();
    QList<PaintCall> texts = Record(j).of(PaintCall::Text);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0].text, u"区分"_s);
    // Text is placed by its baseline: x is the junction's right edge, 64, and y its top, 40, plus
    // the font's ascent, which sets the top of the text level with the junction.
    EXPECT_EQ(texts[0].points[0], QPointF(64, 40 + ascent));
    EXPECT_TRUE(texts[0].clipped);
    EXPECT_EQ(texts[0].pen.color(), ColorToQColor(font.Color));
    EXPECT_TRUE(krtest::drawnInJapaneseFont(u"区分"_s, ZoomFont(font, 1)));

    view->SetModelType(mtPhysical);
    texts = Record(j).of(PaintCall::Text);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0].text, u"KIND"_s);
}

TEST_F(SubTypeBoxTest, VisibilityByShowTypeModelAndOption)
{
    struct Case
    {
        TkrShowType show;
        bool logical, physical;
    } cases[] = {{stAll, true, true}, {stLogical, true, false}, {stPhysical, false, true}};
    auto *j = new TkrSubType(view, nullptr);
    for (const Case &c : cases) {
        j->Instance()->SetShowType(c.show);
        ExpectShown(view, j, c.logical, c.physical);
    }
}

TEST_F(SubTypeBoxTest, ParentAndChildrenGetOneLinkEach)
{
    auto *j = new TkrSubType(view, nullptr);
    j->SetOrgRect({138, 120, 162, 144});
    TkrSubTypeInstance *s = j->Instance();
    j->SetParentEntity(pbox);
    EXPECT_EQ(s->ParentEntity(), parent);
    ASSERT_EQ(view->LItems().size(), 1);
    EXPECT_EQ(view->LItems()[0]->ParentItem(), pbox);
    EXPECT_EQ(view->LItems()[0]->ChildItem(), j);
    j->SetParentEntity(pbox);
    EXPECT_EQ(view->LItems().size(), 1);

    j->AddChildEntity(cbox);
    EXPECT_EQ(s->ChildEntityCount(), 1);
    ASSERT_EQ(view->LItems().size(), 2);
    EXPECT_EQ(view->LItems()[1]->ParentItem(), j);
    EXPECT_EQ(view->LItems()[1]->ChildItem(), cbox);
    // Again: neither a second relationship nor a second link to store.
    j->AddChildEntity(cbox);
    EXPECT_EQ(s->ChildEntityCount(), 1);
    EXPECT_EQ(view->LItems().size(), 2);

    // Another page showing the same subtype links its own boxes.
    auto *other = new TkrModelView(diagram.get());
    ObjectBox *pbox2 = Box(parent, {0, 0, 100, 60}, other);
    ObjectBox *cbox2 = Box(child, {0, 200, 100, 260}, other);
    auto *j2 = new TkrSubType(other, s);
    j2->SetParentEntity(pbox2); // already the parent: nothing
    EXPECT_TRUE(other->LItems().isEmpty());
    // The child already belongs to the subtype, yet this page still gets its link: for children
    // the link is checked per page, while the parent call above stops once the model has that
    // parent.
    j2->AddChildEntity(cbox2);
    ASSERT_EQ(other->LItems().size(), 1);
    EXPECT_EQ(other->LItems()[0]->ChildItem(), cbox2);

    // The second child goes with its links; the last one takes the subtype along.
    TkrEntityInstance *second = Entity(u"子2"_s);
    ObjectBox *sbox = Box(second, {300, 200, 400, 260});
    j->AddChildEntity(sbox);
    EXPECT_EQ(view->LItems().size(), 3);
    j->RemoveChildEntity(sbox);
    EXPECT_EQ(view->LItems().size(), 2);
    EXPECT_EQ(s->ChildEntityCount(), 1);
    // From here on s, j and j2 must not be used: removing the last child destroyed them.
    j->RemoveChildEntity(cbox); // frees the subtype and both junctions
    EXPECT_TRUE(root.SubTypes().Count() == 0);
    EXPECT_EQ(view->RItems().size(), 3);
    EXPECT_TRUE(other->RItems().size() == 2 && other->LItems().isEmpty());
}

// --- "SUBTYPE" ---

TEST_F(SubTypeBoxTest, ElementRoundTripKeepsTheStoredRectangle)
{
    auto *j = new TkrSubType(view, nullptr);
    // The physical show type makes the element carry the physical colours, which is why BrushP is
    // set and RelationPenP expected.
    j->Instance()->SetShowType(stPhysical);
    j->SetOrgRect({40, 48, 64, 72});
    TkrBrush b = j->BrushP();
    b.Color = -16777201;
    j->SetBrushP(b);
    const QString xml = Xml(*j);
    EXPECT_TRUE(xml.startsWith(u"<SUBTYPE ID=\"%1\" LEFT=\"40\" TOP=\"48\" RIGHT=\"64\" BOTTOM=\"72\" "
                               "BRUSHCOLOR=\"-16777201\" PENCOLOR=\"%2\" FONTNAME="_s.arg(j->Instance()->ID())
                                   .arg(diagram->BaseStyle().RelationPenP)))
        << xml.toStdString();
    TkrSubType *back = TkrSubType::LoadFromXML(view, Parse(xml), 1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Xml(*back), xml);
    EXPECT_EQ(back->Instance(), j->Instance());

    // A stored rectangle of another size stays until the junction moves.
    const QString odd =
        u"<SUBTYPE ID=\"%1\" LEFT=\"10\" TOP=\"20\" RIGHT=\"70\" BOTTOM=\"25\"/>"_s.arg(j->Instance()->ID());
    view->SetZoom(0.5f);
    TkrSubType *kept = TkrSubType::LoadFromXML(view, Parse(odd), 1);
    EXPECT_EQ(kept->OrgRect(), TRect({10, 20, 70, 25}));
    // Zoomed edges are cut, not rounded up: 25 * 0.5 = 12.5 gives 12.
    EXPECT_EQ(kept->BoundsRect(), TRect({5, 10, 35, 12}));
    EXPECT_EQ(kept->BrushP().Color, 0); // a missing colour reads as 0
    // The new rectangle is still 60 by 5, but moving through SetOrgRect brings the fixed size
    // back: 12 + 24 = 36 and 20 + 24 = 44.
    kept->SetOrgRect({12, 20, 72, 25});
    EXPECT_EQ(kept->OrgRect(), TRect({12, 20, 36, 44}));
}

TEST_F(SubTypeBoxTest, OldFilesKeepColoursInThePlainSet)
{
    auto *s = new TkrSubTypeInstance(&root, root.MaxID());
    s->SetShowType(stLogical);
    const QString x = u"<SUBTYPE ID=\"%1\" BRUSHCOLOR=\"7\" PENCOLOR=\"8\"/>"_s.arg(s->ID());
    // Reading depends on this global, so it is set before each load. With 2.0 the colours go to
    // the plain set; with 3.0 they go to the set of the subtype's show type, here the logical one,
    // and the plain set keeps the base style.
    gDocVersion = 2.0;
    TkrSubType *old = TkrSubType::LoadFromXML(view, Parse(x), 1);
    EXPECT_EQ(old->Brush().Color, 7);
    EXPECT_EQ(old->Pen().Color, 8);
    gDocVersion = 3.0;
    TkrSubType *cur = TkrSubType::LoadFromXML(view, Parse(x), 1);
    EXPECT_EQ(cur->BrushL().Color, 7);
    EXPECT_EQ(cur->PenL().Color, 8);
    EXPECT_EQ(cur->Brush().Color, diagram->BaseStyle().RelationBrush);
}

TEST_F(SubTypeBoxTest, MissingSubtypeIsAnErrorInAFileAndDroppedInAPaste)
{
    // No ID, an ID that belongs to nothing, and an ID that belongs to an entity instead of a
    // subtype.
    for (const QString &x :
         {u"<SUBTYPE/>"_s, u"<SUBTYPE ID=\"9999\"/>"_s, u"<SUBTYPE ID=\"%1\"/>"_s.arg(parent->ID())}) {
        SCOPED_TRACE(x.toStdString());
        try {
            TkrSubType::LoadFromXML(view, Parse(x), 1);
            ADD_FAILURE() << "read";
        } catch (const EkrError &e) {
            EXPECT_EQ(e.message(), krInternalErrorText());
        }
        EXPECT_EQ(TkrSubType::LoadFromXML(view, Parse(x), -1), nullptr);
    }
    // Just the two boxes from SetUp: none of the six failed reads left a junction.
    EXPECT_EQ(view->RItems().size(), 2);
}
