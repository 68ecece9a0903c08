// Entity and view boxes: sizing per show level, the drawn rows and their hit
// tests, visibility, style and the "ENTITY" and "VIEW" elements.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QXmlStreamReader>

#include <functional>
#include <memory>

#include "common/krenv.h"
#include "common/kroption.h"
#include "common/xmlwriter.h"
#include "diagram/entitybox.h"
#include "diagram/modelview.h"
#include "diagram/textmetrics.h"
#include "model/attribute.h"
#include "model/dbmapping.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelfile.h"
#include "model/relationship.h"
#include "model/view.h"
#include "platform/abort.h"
#include "support/cjkcheck.h"

#include "diagramtestutil.h"

using namespace Qt::StringLiterals;

namespace {

using krtest::Parse;
using krtest::Xml;

// A page that reports one figure as current with some rows selected.
class SelectingView : public TkrModelView
{
public:
    using TkrModelView::TkrModelView;
    // With current left null and rows empty the page reports no selection; the painting test fills
    // both to reach the highlighted drawing paths.
    TkrDrawObject *SelectItem() const override { return current; }
    bool IsAttrSelected(int index) const override { return rows.contains(index); }
    TkrDrawObject *current = nullptr;
    QList<int> rows;
};

// The vertical pixel spans that hold ink inside a column range.
QList<QPair<int, int>> InkRows(const QImage &img, int x0, int x1)
{
    // Each span is a first and last pixel row, both inclusive. Ink on rows 3 to 5 opens a span at
    // 3, and the blank row 6 closes it as {3, 5}.
    QList<QPair<int, int>> spans;
    int start = -1;
    // The loop runs one row past the image. There ink stays false without reading a pixel, which
    // closes a span that touches the bottom edge.
    for (int y = 0; y <= img.height(); ++y) {
        bool ink = false;
        // The y test must stand in the loop condition, ahead of the pixel read, because of that
        // extra row. Both column limits are clamped to the image, and the scan stops at the first
        // dark pixel, as one is enough to mark the row.
        for (int x = std::max(0, x0); y < img.height() && x < std::min(x1, img.width()) && !ink; ++x)
            ink = qGray(img.pixel(x, y)) < 220;
        if (ink && start < 0)
            start = y;
        if (!ink && start >= 0) {
            spans.append({start, y - 1});
            start = -1;
        }
    }
    return spans;
}

// Holds an empty model with its diagram, and helpers that fill them. Figures and pages read the
// globals gOption and gDocVersion, so the fixture sets them to known values and puts the old ones
// back. The style gives all the box fonts one family and size, which lets the tests express
// expected heights as multiples of LH.
class EntityBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Saved before anything is changed and before the font assertion, since TearDown also runs
        // after a failed SetUp and would otherwise restore blank values.
        saved = gOption;
        savedVersion = gDocVersion;
        // Reading an element depends on this version, so tests start from the current format and
        // lower it only where the old rules are meant.
        gDocVersion = kModelFileVersion;
        gOption.RelShowMode = false;
        gOption.FillShadow = false;
        // With snapping and shadow off, a box's size is just its measured text, without grid steps
        // or a shadow band added.
        gOption.AjustGrid = false;
        gOption.ShowShadow = false;
        gOption.ZoomSize = 1.0;
        gOption.ShowLevel = slDefine;
        // Expected widths are measured from this family, so a missing font must stop the test here
        // instead of letting a substitute change the sizes.
        family = krtest::registerNotoSansCjk();
        ASSERT_FALSE(family.isEmpty());
        model = std::make_unique<TkrModelInstance>();
        diagram = std::make_unique<TkrDiagram>(model.get());
        TkrBaseStyle &s = diagram->BaseStyle();
        // Bold and the other flags keep their defaults; the foreign-key font, for one, stays bold.
        for (TkrFont *f :
             {&s.EntityNameFont, &s.EntityAttrFont, &s.EntityFKFont, &s.ViewNameFont, &s.ViewAttrFont}) {
            f->Name = family;
            f->Size = 9;
        }
        font = s.EntityNameFont;
        // The row pitch at full size is the text height times 1.2, rounded. A text height of 17
        // would give 20.4 and so 20.
        LH = int(KrRound(ZoomTextHeight(font, 1.0) * 1.2));
    }
    void TearDown() override
    {
        // The diagram's pages hold boxes that point at model objects, so the diagram has to go
        // before the model.
        diagram.reset();
        model.reset();
        gOption = saved;
        gDocVersion = savedVersion;
    }

    SelectingView *Page(TkrShowLevel level)
    {
        // The page belongs to the diagram. Tests that need many pages drop each with
        // DeleteModelView, which also ends the boxes on it, so box pointers must not be used after
        // that call.
        auto *v = new SelectingView(diagram.get());
        v->SetShowLevel(level);
        v->SetShowShadow(false);
        return v;
    }

    TkrEntityInstance *Entity(const QString &name, const QString &pname = QString())
    {
        // The object registers itself with the model, which is why the raw pointer is handed out
        // and not deleted by the tests that merely use it.
        auto *e = new TkrEntityInstance(model.get(), model->MaxID());
        e->SetName(name);
        // Without an explicit physical name the upper-cased logical one is used. Japanese text has
        // no case, so there both names are the same at first; a later SetName changes the logical
        // one alone.
        e->SetPhysicalName(pname.isEmpty() ? name.toUpper() : pname);
        return e;
    }

    TkrAttribute *Attr(TkrEntityInstance *e, const QString &name, bool key = false, TkrShowType type = stAll)
    {
        auto *a = new TkrAttribute(e, model->MaxID());
        a->SetName(name);
        a->SetColumnName(name.toUpper());
        // Type and length are the same on each attribute. They matter at slDataType, where the
        // type text adds to the box width.
        a->SetDataType(u"VARCHAR2"_s);
        a->SetDataLength(10);
        // The show type decides in which model the row appears: stAll in both, stLogical or
        // stPhysical in one.
        a->SetColumnType(type);
        if (key)
            a->SetIsPrimaryKey(true);
        return a;
    }

    // A parent whose one key column reaches child as a foreign-key row.
    TkrRelationInstance *Relate(TkrEntityInstance *parent, TkrEntityInstance *child, bool identifying = false)
    {
        auto *r = new TkrRelationInstance(model.get(), model->MaxID(), parent, child);
        // An identifying relation makes the child dependent and its foreign-key row a key row;
        // otherwise the row joins the non-key ones. The choice therefore changes both the row
        // order and the corners of the child's box.
        r->SetRelationType(identifying ? rtIdentifying : rtNonIdentifying);
        return r;
    }

    TkrViewInstance *View(const QString &name, int columns)
    {
        auto *v = new TkrViewInstance(model.get(), model->MaxID());
        v->SetName(name);
        v->SetPhysicalName(name.toUpper());
        // The generated texts are short, so a view box keeps its minimum width until a test
        // lengthens one of them.
        for (int i = 0; i < columns; ++i)
            v->Columns().Add(u"列%1"_s.arg(i), u"T.C%1"_s.arg(i), u"C%1"_s.arg(i), QString());
        return v;
    }

    int TW(const QString &text, const TkrFont *f = nullptr)
    {
        // Measured at zoom 1, because OrgWidth is in unzoomed units too. Without a font argument
        // the title font is used.
        return ZoomTextWidth(f ? *f : font, 1.0, text);
    }

    TkrOption saved;
    double savedVersion = 0;
    QString family;
    // Declared before the diagram, so that even plain member destruction, which runs in reverse
    // order, ends the diagram first.
    std::unique_ptr<TkrModelInstance> model;
    std::unique_ptr<TkrDiagram> diagram;
    TkrFont font;
    // Row pitch in unzoomed units, valid once SetUp has measured the font.
    int LH = 0;
};

} // namespace

// --- Sizing ---

TEST_F(EntityBoxTest, RowHeightComesFromTheTitleFont)
{
    // The fixed CJK font: 9 points are 12 pixels at 96 dpi.
    EXPECT_EQ(ZoomFont(font, 1.0).pixelSize(), 12);
    EXPECT_EQ(LH, int(KrRound(ZoomTextHeight(font, 1.0) * 1.2)));
    // A pitch above the 12-pixel font size leaves space between rows, which the ink-based tests
    // need to tell one row from the next.
    EXPECT_GT(LH, 12);
}

TEST_F(EntityBoxTest, HeightsPerShowLevel)
{
    // No attributes at all, so its heights show the minimum of each level.
    TkrEntityInstance *empty = Entity(u"空"_s);
    TkrEntityInstance *parent = Entity(u"親"_s);
    Attr(parent, u"pid"_s, true);
    TkrEntityInstance *child = Entity(u"子"_s);
    Attr(child, u"k1"_s, true);
    Attr(child, u"k2"_s, true);
    for (int i = 0; i < 5; ++i)
        Attr(child, u"a%1"_s.arg(i));
    Relate(parent, child); // one foreign-key row: 8 attributes
    TkrEntityInstance *fkOnly = Entity(u"FKだけ"_s);
    Attr(fkOnly, u"x"_s);
    Relate(parent, fkOnly);
    Relate(child, fkOnly); // two keys of child: 3 foreign-key rows, no key

    // Worked for the child with 2 key columns and 8 attributes: slKey gives 2 + 2 = 4, slDefine 8
    // + 2 = 10, slKey_FK 2 + 1 + 2 = 5. The entity without a key has 4 attributes, 3 of them
    // foreign keys: slKey gives 2, raised to 3, slDefine 4 + 3 = 7, slKey_FK 3 + 3 = 6.
    const struct
    {
        TkrShowLevel level;
        int empty, child, fkOnly; // in rows
    } cases[] = {
        {slEntity, 2, 2, 2},    {slKey, 3, 4, 3},    // key columns + 2, at least 3
        {slDefine, 5, 10, 7},                        // attributes + 2 (+ 3 without a key), at least 5
        {slDataType, 5, 10, 7}, {slKey_FK, 5, 5, 6}, // key columns + FK + 2, or FK + 3, at least 5
    };
    // The foreign-key rows are created by the relations and not by Attr. Checking the counts first
    // keeps a change there from looking like a sizing error.
    ASSERT_EQ(child->Attributes().Count(), 8);
    ASSERT_EQ(fkOnly->Attributes().Count(), 4);
    for (const auto &c : cases) {
        TkrModelView *v = Page(c.level);
        auto *a = new TkrEntity(v, empty);
        auto *b = new TkrEntity(v, child);
        auto *f = new TkrEntity(v, fkOnly);
        EXPECT_EQ(a->OrgHeight(), c.empty * LH) << int(c.level);
        EXPECT_EQ(b->OrgHeight(), c.child * LH) << int(c.level);
        EXPECT_EQ(f->OrgHeight(), c.fkOnly * LH) << int(c.level);
        // Ends the page with its three boxes, so the entities enter the next round without
        // leftover figures.
        diagram->DeleteModelView(v);
    }
}

TEST_F(EntityBoxTest, WidthsFromTitleRowsAndDataTypes)
{
    TkrEntityInstance *e = Entity(u"短"_s);
    TkrModelView *v = Page(slEntity);
    auto *box = new TkrEntity(v, e);
    // A short title falls back to the minimum width, that of sixteen zeros in the title font.
    EXPECT_EQ(box->OrgWidth(), TW(QString(16, u'0')));

    e->SetName(u"とても長いエンティティの名前です"_s);
    box->CalcSize();
    // Two extra zeros of width serve as the margin around the text.
    EXPECT_EQ(box->OrgWidth(), TW(e->Name() + u"00"_s));
    // The physical name was fixed when the entity was created and is still the single character,
    // so the width drops back to the minimum.
    v->SetModelType(mtPhysical); // the physical name is measured there
    box->CalcSize();
    EXPECT_EQ(box->OrgWidth(), TW(QString(16, u'0')));
    v->SetModelType(mtLogical);

    TkrAttribute *wide = Attr(e, u"とても長い属性の名前がここにあります"_s);
    // No CalcSize follows here: changing the level resizes the boxes on the page by itself.
    v->SetShowLevel(slDefine);
    EXPECT_EQ(box->OrgWidth(), TW(wide->Name() + u"00"_s));
    v->SetShowLevel(slDataType);
    const TkrFont attrFont = diagram->BaseStyle().EntityAttrFont;
    // Three columns add up at this level: the name with its margin, the "* " marker and the type
    // text. The marker is measured in the title font, the other two in the attribute font.
    EXPECT_EQ(box->OrgWidth(),
              TW(wide->Name() + u"00"_s, &attrFont) + TW(u"* "_s) + TW(wide->GetStrType(), &attrFont));
    // The shadow widens both sides by Round(zoom x 4).
    v->SetShowShadow(true);
    // At zoom 1 the shadow adds Round(1.0 x 4) = 4 units.
    EXPECT_EQ(box->OrgWidth(),
              TW(wide->Name() + u"00"_s, &attrFont) + TW(u"* "_s) + TW(wide->GetStrType(), &attrFont) + 4);
    // One attribute and no key would need 1 + 3 = 4 rows, which the minimum lifts to 5; the shadow
    // comes on top.
    EXPECT_EQ(box->OrgHeight(), 5 * LH + 4);
}

TEST_F(EntityBoxTest, GridOf16TurnsMeasuredWidths160And161Into176)
{
    // Titles whose measured width (title + "00") is exactly 160 and 161 units.
    auto titleOfWidth = [&](int width) {
        // Glyph widths depend on the font, so a fitting title is searched for: up to 13 wide
        // characters followed by up to 11 of one narrow character. The first match wins, and an
        // empty string means that no combination fits.
        for (int wide = 0; wide < 14; ++wide)
            for (const char16_t narrow : {u'i', u'l', u'.', u'a', u'0'})
                for (int n = 0; n < 12; ++n) {
                    const QString t = QString(wide, u'あ') + QString(n, QChar(narrow));
                    if (TW(t + u"00"_s) == width)
                        return t;
                }
        return QString();
    };
    TkrModelView *v = Page(slEntity);
    // The grid steps are set before snapping is turned on, so that the first snapped calculation
    // already uses 16.
    v->SetGridSizeX(16);
    v->SetGridSizeY(16);
    v->SetAjustGrid(true);
    for (int width : {160, 161}) {
        const QString title = titleOfWidth(width);
        ASSERT_FALSE(title.isEmpty()) << width;
        auto *box = new TkrEntity(v, Entity(title));
        // The width becomes (width / 16 + 1) x 16 in whole-number division. Both 160 / 16 and 161
        // / 16 give 10, so both end at 11 x 16 = 176.
        EXPECT_EQ(box->OrgWidth(), 176) << width;
    }
}

TEST_F(EntityBoxTest, GridRoundsThePlaceAndAddsAWholeStep)
{
    TkrEntityInstance *e = Entity(u"E"_s);
    TkrModelView *v = Page(slEntity);
    auto *box = new TkrEntity(v, e);
    // Taken with snapping still off, so w and h are the plain text size from which the cases below
    // are derived.
    const int w = box->OrgWidth();
    const int h = box->OrgHeight();
    v->SetAjustGrid(true);
    // The place rounds to the nearest step, the size gains a step after whole-number division. For
    // grid w the division gives 1, so 2 steps; for w + 1 it gives 0, so 1 step. A left of 23 is
    // 1.44 steps and goes to 16, while 24 and 40 lie halfway and both go to 32.
    const struct
    {
        int grid, left, expLeft, expWidth;
    } cases[] = {
        {w, 0, 0, 2 * w},                // an exact multiple still gains a step
        {w + 1, 0, 0, w + 1},            // one unit short of a step: one step
        {w - 1, 0, 0, 2 * (w - 1)},      // one unit over
        {16, 24, 32, (w / 16 + 1) * 16}, // 1.5 steps: half to even
        {16, 40, 32, (w / 16 + 1) * 16}, // 2.5 steps: half to even
        {16, 23, 16, (w / 16 + 1) * 16},
    };
    for (const auto &c : cases) {
        // Snapping must be off while the rectangle is placed and the grid changed, otherwise the
        // left edge would already be rounded by the previous case's grid before CalcSize sees it.
        v->SetAjustGrid(false);
        box->SetOrgRect(Bounds(c.left, 0, w, h));
        v->SetGridSizeX(c.grid);
        v->SetGridSizeY(c.grid);
        v->SetAjustGrid(true);
        box->CalcSize();
        EXPECT_EQ(box->OrgLeft(), c.expLeft) << c.grid << " " << c.left;
        EXPECT_EQ(box->OrgWidth(), c.expWidth) << c.grid << " " << c.left;
        EXPECT_EQ(box->OrgHeight(), (h / c.grid + 1) * c.grid);
    }
}

TEST_F(EntityBoxTest, ViewHeightsAndWidths)
{
    // Six columns make 6 + 2 = 8 rows at the levels that list columns; slEntity and slKey list
    // none and stay at 2.
    TkrViewInstance *vi = View(u"ビュー"_s, 6);
    vi->Columns().SetAlias(2, u"とても長い列の別名がここにあります"_s);
    // Name and alias get the same long text, so the expected width holds whichever of the two the
    // box measures.
    vi->Columns().SetName(2, vi->Columns().GetAlias(2));
    const struct
    {
        TkrShowLevel level;
        int rows;
        bool wide;
    } cases[] = {{slEntity, 2, false},
                 {slKey, 2, false},
                 {slDefine, 8, true},
                 {slDataType, 8, true},
                 {slKey_FK, 8, true}};
    for (const auto &c : cases) {
        TkrModelView *v = Page(c.level);
        auto *box = new TkrView(v, vi);
        EXPECT_EQ(box->OrgHeight(), c.rows * LH) << int(c.level);
        EXPECT_EQ(box->OrgWidth(), c.wide ? TW(vi->Columns().GetAlias(2) + u"00"_s) : TW(QString(16, u'0')));
        diagram->DeleteModelView(v);
    }
    TkrModelView *v = Page(slDefine);
    // One column would need 3 rows, and the minimum of 5 takes over.
    EXPECT_EQ((new TkrView(v, View(u"v2"_s, 1)))->OrgHeight(), 5 * LH);
}

// --- Rows as drawn ---

// Paints a box alone at a zoom into a white image.
static QImage PaintAlone(TkrModelView *v, TkrRectObject *box, double zoom)
{
    // The zoom comes first because Right and Bottom are in zoomed pixels and decide the image size
    // in the next line.
    v->SetZoom(float(zoom));
    QImage img(box->Right() + 20, box->Bottom() + 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    box->Draw(p);
    // The painter must let go of the image before it is returned.
    p.end();
    return img;
}

TEST_F(EntityBoxTest, RowSpacingWithTheZoomCorrection)
{
    // Identical row texts in one font: the ink of each row starts at the same
    // offset from the row's top, so ink tops are row tops apart.
    TkrEntityInstance *e = Entity(QString());
    Attr(e, u"■"_s, true);
    Attr(e, u"■"_s, true);
    for (int i = 0; i < 4; ++i)
        Attr(e, u"■"_s);
    TkrModelView *v = Page(slDefine);
    auto *box = new TkrEntity(v, e);
    TkrPen none = box->Pen();
    none.Style = psClear; // no outline, no separator: only the rows leave ink
    box->SetPen(none);
    // Much taller than needed, so the box's lower edge cannot cut rows and affect the spacing.
    box->SetOrgRect({10, 10, 210, 400});
    // The rows' tops at full size, from the first: two key rows, the
    // separator's LH div 10 + LH div 5, the other rows.
    const int LH = int(KrRound(ZoomTextHeight(font, 1.0) * 1.2));
    // Each part is divided separately and loses its own fraction. With LH 20 the separator takes 2
    // + 4 = 6, and the tops are 0, 20, 46, 66, 86 and 106.
    const int sep = LH / 10 + LH / 5;
    const int full[] = {0, LH, 2 * LH + sep, 3 * LH + sep, 4 * LH + sep, 5 * LH + sep};
    // The correction is what an ordinary row's pitch loses at that zoom against the zoomed font's
    // own pitch.
    const struct
    {
        double zoom;
        int correction;
    } cases[] = {{1.0, 0}, {0.5, 0}, {1.5, 1}, {3.0, 2}, {0.25, 0}, {0.3, 1}, {2.0, 1}};
    for (const auto &c : cases) {
        const QImage img = PaintAlone(v, box, c.zoom);
        const int lh = int(KrRound(ZoomTextHeight(font, c.zoom) * 1.2));
        const QList<QPair<int, int>> rows = InkRows(img, box->Left(), box->Right());
        // Six separate spans are needed before indexing; rows that touch would merge into one.
        ASSERT_EQ(rows.size(), 6) << c.zoom;
        for (int i = 1; i < 6; ++i) {
            // Rows are at most the zoomed text's pitch apart (key rows never
            // corrected, the others a unit or two less) ...
            const int pitch = i == 1 ? lh : i == 2 ? lh + lh / 10 + lh / 5 : lh - c.correction;
            EXPECT_LE(rows[i].first - rows[i - 1].first, pitch) << c.zoom << " row " << i;
            // ... and never below their full-size places zoomed, where a text
            // rounding taller than its share would push the last rows out of the box.
            EXPECT_LE(rows[i].first - rows[0].first, int(KrRound(full[i] * c.zoom)) + 1) << c.zoom << " row " << i;
            // The lower bound keeps rows from being squeezed together: at zoom 1.5 a full distance
            // of 20 becomes 30, and a gap of 29 is the smallest accepted.
            EXPECT_GE(rows[i].first - rows[i - 1].first, int(KrRound((full[i] - full[i - 1]) * c.zoom)) - 1)
                << c.zoom << " row " << i;
        }
    }
}

// Every row shows whole at every zoom, the last one of a long box too: the
// box is its full size zoomed, and a row never goes below its place in it.
TEST_F(EntityBoxTest, EveryRowShowsWholeAtEveryZoom)
{
    // Enough rows for a rounding difference of one pixel per row to grow larger than a whole row
    // by the end.
    constexpr int kRows = 24;
    TkrEntityInstance *e = Entity(QString());
    Attr(e, u"■"_s, true);
    Attr(e, u"■"_s, true);
    // Starts at 2 because the two key rows above already count.
    for (int i = 2; i < kRows; ++i)
        Attr(e, u"■"_s);
    TkrModelView *v = Page(slDefine);
    auto *entity = new TkrEntity(v, e);
    auto *view = new TkrView(v, View(QString(), kRows));
    for (TkrRectObject *box : {static_cast<TkrRectObject *>(entity), static_cast<TkrRectObject *>(view)}) {
        TkrPen none = box->Pen();
        none.Style = psClear; // only the rows leave ink
        box->SetPen(none);
        // The box keeps its own computed size and is just moved, so the test judges whether that
        // size holds all rows.
        box->SetOrgRect(Bounds(10, 10, box->OrgWidth(), box->OrgHeight()));
    }
    for (TkrRectObject *box : {static_cast<TkrRectObject *>(entity), static_cast<TkrRectObject *>(view)})
        for (double zoom : {2.0, 1.5, 1.0, 0.75, 0.67, 0.5, 0.33}) {
            SCOPED_TRACE(box == entity ? "entity" : "view");
            const QImage img = PaintAlone(v, box, zoom);
            const QList<QPair<int, int>> rows = InkRows(img, box->Left(), box->Right());
            // A row missing altogether, or two running into each other, changes this count.
            ASSERT_EQ(rows.size(), kRows) << zoom;
            // The first row is far from the lower edge, so its ink height serves as the measure of
            // an uncut row.
            const int whole = rows.first().second - rows.first().first;
            EXPECT_EQ(rows.last().second - rows.last().first, whole) << zoom << ": the last row is cut";
            EXPECT_LT(rows.last().second, box->Bottom()) << zoom;
        }
}

TEST_F(EntityBoxTest, MarkersOnlyAtTheDataTypeLevel)
{
    TkrEntityInstance *e = Entity(QString());
    Attr(e, u"■"_s, true);             // key: always marked
    Attr(e, u"■"_s)->SetNotNull(true); // marked
    Attr(e, u"■"_s);                   // not marked
    for (TkrShowLevel level : {slDataType, slDefine}) {
        TkrModelView *v = Page(level);
        auto *box = new TkrEntity(v, e);
        TkrPen none = box->Pen();
        none.Style = psClear;
        box->SetPen(none);
        // Wider and taller than the content, so marker, name and type all have room.
        box->SetOrgRect({10, 10, 310, 300});
        const QImage img = PaintAlone(v, box, 1.0);
        const QList<QPair<int, int>> rows = InkRows(img, box->Left(), box->Right());
        ASSERT_EQ(rows.size(), 3) << int(level);
        // The marker column: from X0 to where the row text starts.
        const int x0 = box->Left() + LH / 2;
        const int marker = TW(u"* "_s);
        for (int i = 0; i < 3; ++i) {
            // Looks for ink in the marker column across the full height of the row's span. The
            // scan ends a pixel short of the text start, so that the edge of the first letter is
            // not taken for a marker.
            bool ink = false;
            for (int y = rows[i].first; y <= rows[i].second; ++y)
                for (int x = x0; x < x0 + marker - 1; ++x)
                    ink = ink || qGray(img.pixel(x, y)) < 220;
            // At slDataType the first two rows show a marker and the third leaves the column
            // blank. At slDefine there is no such column and the text itself starts there, so all
            // three rows have ink.
            EXPECT_EQ(ink, level == slDataType ? i < 2 : true) << int(level) << " row " << i;
        }
        diagram->DeleteModelView(v);
    }
}

TEST_F(EntityBoxTest, HitTestAttrFindsTheDrawnRows)
{
    // At the key-and-FK level a row without foreign-key items takes no room.
    TkrEntityInstance *parent = Entity(u"親"_s);
    Attr(parent, u"pk"_s, true);
    TkrEntityInstance *e = Entity(QString());
    Attr(e, u"■"_s, true); // 0
    Attr(e, u"plain"_s);   // 1: skipped at slKey_FK
    // Related at this point so that the foreign-key row gets index 2, between the plain row and
    // the last one.
    Relate(parent, e);     // 2: foreign-key row
    Attr(e, u"■"_s);       // 3
    ASSERT_EQ(e->Attributes().Count(), 4);
    // Confirms that the row in the middle is really the foreign-key one before its name is
    // replaced.
    ASSERT_GT(e->Attributes()[2]->FKItems().Count(), 0);
    e->Attributes()[2]->SetName(u"■"_s);

    // The lists hold attribute indexes and not positions in the box. At slKey_FK the second drawn
    // row must therefore answer 2, as the plain row 1 is passed over.
    const struct
    {
        TkrShowLevel level;
        QList<int> rows;
    } cases[] = {{slKey, {0}}, {slDefine, {0, 1, 2, 3}}, {slKey_FK, {0, 2}}};
    for (const auto &c : cases) {
        for (double zoom : {1.0, 0.5}) {
            SelectingView *v = Page(c.level);
            auto *box = new TkrEntity(v, e);
            TkrPen none = box->Pen();
            none.Style = psClear;
            box->SetPen(none);
            box->SetOrgRect({10, 10, 310, 300});
            const QImage img = PaintAlone(v, box, zoom);
            const QList<QPair<int, int>> ink = InkRows(img, box->Left(), box->Right());
            ASSERT_EQ(ink.size(), c.rows.size()) << int(c.level) << " " << zoom;
            for (qsizetype i = 0; i < ink.size(); ++i) {
                // The middle of the ink is safely inside the row at both zooms, whatever the
                // rounding at its edges.
                const int y = (ink[i].first + ink[i].second) / 2;
                EXPECT_EQ(box->HitTestAttr(box->Left() + 5, y), c.rows[i]) << int(c.level) << " " << zoom;
                // The row's rectangle holds its ink.
                const TRect r = box->GetAttrRect(c.rows[i]);
                EXPECT_LE(r.Top, ink[i].first);
                EXPECT_GE(r.Bottom, ink[i].second);
                EXPECT_EQ(r.Left, box->Left());
                EXPECT_EQ(r.Width(), box->Width());
            }
            // Left and right of the box, and above the rows.
            const int y = (ink[0].first + ink[0].second) / 2;
            EXPECT_EQ(box->HitTestAttr(box->Left() - 1, y), -1);
            EXPECT_EQ(box->HitTestAttr(box->Right() + 1, y), -1);
            // The top edge belongs to no attribute, so it gives -1 like a miss at the sides.
            EXPECT_EQ(box->HitTestAttr(box->Left() + 5, box->Top()), -1);
            diagram->DeleteModelView(v);
        }
    }
}

TEST_F(EntityBoxTest, RowAndTitleRectanglesInModelUnits)
{
    TkrEntityInstance *e = Entity(u"E"_s);
    Attr(e, u"k"_s, true);
    Attr(e, u"a"_s);
    Attr(e, u"b"_s);
    TkrModelView *v = Page(slDefine);
    auto *box = new TkrEntity(v, e);
    box->SetOrgRect({100, 200, 300, 400});
    // From the box top come a margin of LH / 10, the title row and a gap of LH / 5. With LH 20
    // that is 200 + 2 + 20 + 4 = 226.
    const int keyTop = 200 + LH / 10 + LH + LH / 5;
    // One key row and the separator follow, so with LH 20 the other rows begin at 226 + 20 + 2 + 4
    // = 252.
    const int otherTop = keyTop + LH + LH / 10 + LH / 5;
    for (double zoom : {1.0, 0.5, 2.0}) {
        v->SetZoom(float(zoom));
        // The sum is formed in full-size units and rounded once. Rounding each part first could
        // land a pixel off.
        auto z = [zoom](double c) { return int(KrRound(c * zoom)); };
        // Index -1 stands for the title.
        EXPECT_EQ(box->GetAttrRect(-1), Bounds(z(100), z(200 + LH / 10), box->Width(), z(LH))) << zoom;
        // A row's rectangle starts 2 units above its text and is 2 units taller than the pitch, so
        // it still ends at the row's lower edge: 224 to 246 with LH 20.
        EXPECT_EQ(box->GetAttrRect(0), Bounds(z(100), z(keyTop - 2), box->Width(), z(LH + 2))) << zoom;
        // Attribute 2 is the second row of the non-key block, one pitch below otherTop.
        EXPECT_EQ(box->GetAttrRect(2), Bounds(z(100), z(otherTop + LH - 2), box->Width(), z(LH + 2))) << zoom;
        EXPECT_EQ(box->HitTestAttr(z(150), z(otherTop + LH) + 1), 2) << zoom;
        // The gap above the block is no row. The 2 extra units of GetAttrRect do not count for the
        // hit test, so at zoom 1 this point lies in row 1's rectangle and still misses.
        EXPECT_EQ(box->HitTestAttr(z(150), z(otherTop) - 1), -1) << zoom;
        EXPECT_EQ(box->GetAttrRect(7), TRect{}); // no such row
    }
    v->SetZoom(1.0f);
    v->SetShowLevel(slEntity);
    // Changing the level has resized the box, so the rectangle is set again to keep the expected
    // numbers valid.
    box->SetOrgRect({100, 200, 300, 400});
    // With the title alone in the box it sits half a pitch below the top, not the tenth used at
    // the other levels.
    EXPECT_EQ(box->GetAttrRect(-1), Bounds(100, 200 + LH / 2, box->Width(), LH));
    EXPECT_EQ(box->HitTestAttr(150, 250), -1);

    // A view's title gets the same rectangle as an entity's.
    v->SetShowLevel(slDefine);
    auto *vb = new TkrView(v, View(u"V"_s, 3));
    vb->SetOrgRect({100, 200, 300, 400});
    box->SetOrgRect({100, 200, 300, 400});
    EXPECT_EQ(vb->GetAttrRect(-1), box->GetAttrRect(-1));
    // A view has no key block. Its columns start half a pitch under the title, at 200 + 2 + 20 +
    // 10 = 232 with LH 20.
    const int colTop = 200 + LH / 10 + LH + LH / 2;
    EXPECT_EQ(vb->GetAttrRect(1), Bounds(100, colTop + LH - 2, vb->Width(), LH + 2));
    EXPECT_EQ(vb->HitTestAttr(150, colTop + 2 * LH), 2);
    // Three columns fill the pitches 0 to 2, so this point is just below the last one.
    EXPECT_EQ(vb->HitTestAttr(150, colTop + 3 * LH), -1);
    v->SetShowLevel(slKey); // a view shows no columns there
    vb->SetOrgRect({100, 200, 300, 400});
    EXPECT_EQ(vb->HitTestAttr(150, colTop), -1);
}

TEST_F(EntityBoxTest, HiddenKeyRowsLeaveOneEmptyRow)
{
    // A logical canvas: a physical-only key row is hidden, one empty row stands for it.
    TkrEntityInstance *e = Entity(QString());
    Attr(e, u"■"_s, true, stPhysical);
    Attr(e, u"■"_s);
    TkrModelView *v = Page(slDefine);
    auto *box = new TkrEntity(v, e);
    box->SetOrgRect({10, 10, 210, 300});
    // Same layout as for a single visible key row, because the empty row takes the space of one.
    const int keyTop = 10 + LH / 10 + LH + LH / 5;
    const int otherTop = keyTop + LH + LH / 10 + LH / 5;
    // The empty row occupies its place but answers as no attribute.
    EXPECT_EQ(box->HitTestAttr(20, keyTop + 1), -1);
    // The index counts the hidden row too, so the second attribute stays 1.
    EXPECT_EQ(box->HitTestAttr(20, otherTop + 1), 1);
    // The option takes effect at the next hit test, without a new size calculation. The empty row
    // gives way to the real one, so nothing below it moves.
    gOption.RelShowMode = true; // every row is drawn
    EXPECT_EQ(box->HitTestAttr(20, keyTop + 1), 0);
    EXPECT_EQ(box->HitTestAttr(20, otherTop + 1), 1);
    // Put back first, so that the model type alone accounts for the row showing next.
    gOption.RelShowMode = false;
    v->SetModelType(mtPhysical);
    EXPECT_EQ(box->HitTestAttr(20, keyTop + 1), 0);
}

// --- Visibility and style ---

TEST_F(EntityBoxTest, VisibilityByModelTypeAndShowType)
{
    TkrEntityInstance *e = Entity(u"E"_s);
    TkrViewInstance *vi = View(u"V"_s, 1);
    TkrModelView *v = Page(slDefine);
    auto *eb = new TkrEntity(v, e);
    auto *vb = new TkrView(v, vi);
    // Without RelShowMode an object shows when its show type is stAll or matches the page's model;
    // with it the mismatched pairs show as well.
    const struct
    {
        TkrShowType show;
        TkrModelType model;
        bool relShowMode, visible;
    } cases[] = {
        {stAll, mtLogical, false, true},       {stAll, mtPhysical, false, true},
        {stLogical, mtLogical, false, true},   {stLogical, mtPhysical, false, false},
        {stPhysical, mtLogical, false, false}, {stPhysical, mtPhysical, false, true},
        {stLogical, mtPhysical, true, true},   {stPhysical, mtLogical, true, true},
    };
    for (const auto &c : cases) {
        gOption.RelShowMode = c.relShowMode;
        v->SetModelType(c.model);
        e->SetShowType(c.show);
        vi->SetShowType(c.show);
        // Called after the option, the model type and the show type are all in place, because
        // Visible is read straight afterwards.
        eb->ChangedModelType();
        vb->ChangedModelType();
        EXPECT_EQ(eb->Visible(), c.visible) << int(c.show) << int(c.model) << c.relShowMode;
        EXPECT_EQ(vb->Visible(), c.visible) << int(c.show) << int(c.model) << c.relShowMode;
    }
}

TEST_F(EntityBoxTest, DefaultStyleComesFromTheOwnModel)
{
    TkrBaseStyle &s = diagram->BaseStyle();
    // Each field gets its own number, so a box that picks the wrong colour set or swaps brush and
    // pen is found out.
    s.EntityBrush = 1;
    s.EntityPen = 2;
    s.EntityBrushL = 3;
    s.EntityPenL = 4;
    s.EntityBrushP = 5;
    s.EntityPenP = 6;
    s.ViewBrush = 11;
    s.ViewPen = 12;
    s.ViewBrushL = 13;
    s.ViewPenL = 14;
    s.ViewBrushP = 15;
    s.ViewPenP = 16;
    s.EntityFKFont.Italic = true;
    s.ViewAttrFont.Size = 11;
    // Page and boxes are made after the style is filled in, so the values above are the defaults
    // they start from.
    TkrModelView *v = Page(slDefine);
    auto *eb = new TkrEntity(v, Entity(u"E"_s));
    auto *vb = new TkrView(v, View(u"V"_s, 1));
    EXPECT_EQ(eb->Brush().Color, 1);
    EXPECT_EQ(eb->Pen().Color, 2);
    EXPECT_EQ(eb->BrushL().Color, 3);
    EXPECT_EQ(eb->PenL().Color, 4);
    EXPECT_EQ(eb->BrushP().Color, 5);
    EXPECT_EQ(eb->PenP().Color, 6);
    EXPECT_EQ(eb->Pen().Style, psSolid);
    EXPECT_EQ(eb->FKFont(), s.EntityFKFont);
    EXPECT_EQ(eb->AttrFont(), s.EntityAttrFont);
    EXPECT_EQ(vb->Brush().Color, 11);
    EXPECT_EQ(vb->PenL().Color, 14);
    EXPECT_EQ(vb->PenP().Color, 16);
    // View outlines are dotted in all three colour sets, unlike the solid entity outline.
    for (const TkrPen &p : {vb->Pen(), vb->PenL(), vb->PenP()})
        EXPECT_EQ(p.Style, psDot);
    EXPECT_EQ(vb->AttrFont(), s.ViewAttrFont);
    EXPECT_EQ(vb->FKFont(), DefaultStyleFont()); // a view has no foreign-key font
}

TEST_F(EntityBoxTest, BoxesFollowTheirObjectAndList)
{
    TkrModelView *v = Page(slDefine);
    // Passing null makes the constructor create the model object as well, which the count below
    // confirms.
    auto *fresh = new TkrEntity(v, nullptr); // a new entity in the model
    ASSERT_NE(fresh->Instance(), nullptr);
    EXPECT_EQ(model->Entities().Count(), 1);
    EXPECT_EQ(fresh->Instance()->FindDrawObject(v), fresh);
    EXPECT_EQ(v->Entities().Count(), 1);
    auto *vb = new TkrView(v, nullptr);
    EXPECT_EQ(model->Views().Count(), 1);
    EXPECT_EQ(v->Views().GetItem(0), vb);
    // The common list keeps entities and views together in the order of creation.
    EXPECT_EQ(v->RItems(), (QList<TkrRectObject *>{fresh, vb}));

    fresh->Instance()->SetName(u"Customer"_s);
    // The lookup ignores case.
    EXPECT_EQ(v->Entities().FindLName(u"CUSTOMER"_s), fresh);
    // The first letter is now the full-width form. Ignoring case does not extend to width, so the
    // half-width name finds nothing.
    fresh->Instance()->SetName(u"ｃustomer"_s);
    EXPECT_EQ(v->Entities().FindLName(u"CUSTOMER"_s), nullptr);

    // The object's end takes its boxes along; a box's end leaves the object.
    delete vb;
    EXPECT_EQ(model->Views().Count(), 1);
    EXPECT_TRUE(model->Views()[0]->DrawObjects().isEmpty());
    // Takes the box with it, so fresh must not be used from here on.
    delete fresh->Instance();
    EXPECT_TRUE(v->Entities().IsEmpty());
    EXPECT_TRUE(v->RItems().isEmpty());
    EXPECT_THROW(v->Entities().GetItem(0), EkrError);
}

// --- Elements ---

TEST_F(EntityBoxTest, EntityAndViewElementsExact)
{
    TkrEntityInstance *e = Entity(u"E"_s);
    // The show type selects which colour set is saved, here the logical one. That is why the brush
    // is changed through BrushL.
    e->SetShowType(stLogical);
    TkrViewInstance *vi = View(u"V"_s, 1);
    TkrModelView *v = Page(slDefine);
    auto *eb = new TkrEntity(v, e);
    eb->SetOrgRect({16, 32, 176, 144});
    TkrBrush b = eb->BrushL();
    b.Color = 15794175;
    eb->SetBrushL(b);
    auto *vb = new TkrView(v, vi);
    // The zero is written as a plain 0, without a sign.
    vb->SetOrgRect({-0, 8, 100, 90});
    // The placeholders are the font family, the attribute prefix and the bold flag. One template
    // serves all fonts, as the prefix alone tells them apart.
    const QString fontAttrs = u"FONTNAME=\"%1\" %2FONTSIZE=\"9\" %2FONTCOLOR=\"-16777208\" %2FONTBL=\"%3\" "
                              "%2FONTIT=\"0\" %2FONTUL=\"0\" %2FONTSO=\"0\""_s;
    auto fontXml = [&](const QString &prefix, bool bold) -> QString {
        return prefix + fontAttrs.arg(family, prefix, bold ? u"1"_s : u"0"_s);
    };
    // The saved brush is the number set through BrushL, and the third font is bold by default.
    // Attribute order and spacing count too, since the whole text is compared.
    EXPECT_EQ(
        Xml([&](TkrXmlWriter &w) { eb->SaveToXML(w); }),
        u"<ENTITY ID=\"%1\" LEFT=\"16\" TOP=\"32\" RIGHT=\"176\" BOTTOM=\"144\" BRUSHCOLOR=\"15794175\" "
        "PENCOLOR=\"16711680\" %2 %3 %4/>"_s.arg(e->ID())
            .arg(fontXml(u"NAME"_s, false), fontXml(u"ATTR"_s, false), fontXml(u"FK"_s, true)));
    // A view shown in both models saves its plain colour set, as signed decimal numbers, and has
    // no foreign-key font to write.
    EXPECT_EQ(Xml([&](TkrXmlWriter &w) { vb->SaveToXML(w); }),
              u"<VIEW ID=\"%1\" LEFT=\"0\" TOP=\"8\" RIGHT=\"100\" BOTTOM=\"90\" BRUSHCOLOR=\"-16777211\" "
              "PENCOLOR=\"-16777208\" %2 %3/>"_s.arg(vi->ID())
                  .arg(fontXml(u"NAME"_s, false), fontXml(u"ATTR"_s, false)));
}

TEST_F(EntityBoxTest, PageWithBoxesRoundTripsByteIdentical)
{
    TkrEntityInstance *e = Entity(u"顧客"_s);
    Attr(e, u"id"_s, true);
    TkrEntityInstance *p = Entity(u"物理"_s);
    p->SetShowType(stPhysical);
    TkrViewInstance *vi = View(u"ビュー"_s, 2);
    TkrModelView *v = Page(slKey_FK);
    v->SetZoom(0.33f);
    auto *eb = new TkrEntity(v, e);
    // Differs from the size the box would calculate, so a recalculation on loading would be
    // noticed.
    eb->SetOrgRect({16, 32, 183, 145});
    TkrFont f = eb->Font();
    f.Bold = true;
    f.Color = 255;
    eb->SetFont(f);
    auto *pb = new TkrEntity(v, p);
    // This entity is physical, so PenP is the pen that gets saved; a change to another set would
    // not reach the text.
    TkrPen pen = pb->PenP();
    pen.Color = 0x123456;
    pb->SetPenP(pen);
    new TkrView(v, vi);
    const QString xml = Xml([&](TkrXmlWriter &w) { v->SaveToXML(w); });

    // Loaded into the same diagram, because the elements name their objects by ID and need the
    // model that holds them.
    TkrModelView *back = TkrModelView::LoadFromXML(diagram.get(), Parse(xml));
    ASSERT_EQ(back->RItems().size(), 3);
    EXPECT_EQ(back->Entities().Count(), 2);
    EXPECT_EQ(back->Views().Count(), 1);
    auto *eb2 = back->Entities().GetItem(0);
    EXPECT_EQ(eb2->OrgRect(), (TRect{16, 32, 183, 145})); // read boxes keep their stored size
    // The pixel rectangle is not stored; it follows from the full-size one and the page's zoom.
    EXPECT_EQ(eb2->BoundsRect(), ZoomRect(eb2->OrgRect(), 0.33f));
    EXPECT_EQ(eb2->Font(), f);
    EXPECT_EQ(back->Entities().GetItem(1)->PenP().Color, 0x123456);
    // Saving the loaded page again shows losses that the single checks above do not cover, such as
    // a dropped font flag or a changed order.
    EXPECT_EQ(Xml([&](TkrXmlWriter &w) { back->SaveToXML(w); }), xml);
}

TEST_F(EntityBoxTest, ElementReadingRules)
{
    TkrEntityInstance *e = Entity(u"E"_s);
    e->SetShowType(stLogical);
    TkrViewInstance *vi = View(u"V"_s, 1);
    TkrModelView *v = Page(slDefine);
    const TkrBaseStyle &s = diagram->BaseStyle();

    // Missing numbers read as 0: the brush and pen of the logical set turn black.
    auto *eb = TkrEntity::LoadFromXML(v, Parse(u"<ENTITY ID=\"%1\" NAMEFONTBL=\"1\"/>"_s.arg(e->ID())), 1);
    EXPECT_EQ(eb->OrgRect(), TRect{});
    EXPECT_EQ(eb->BrushL().Color, 0);
    EXPECT_EQ(eb->PenL().Color, 0);
    EXPECT_EQ(eb->Brush().Color, s.EntityBrush); // other sets come from the style
    EXPECT_EQ(eb->Font().Name, family);          // missing font attributes keep the style's
    EXPECT_TRUE(eb->Font().Bold);
    EXPECT_FALSE(eb->FKFont().Bold); // a missing style flag is off
    EXPECT_EQ(eb->Instance(), e);

    // Before version 3 the colours went into the plain set whatever the show type.
    gDocVersion = 2.0;
    auto *old = TkrEntity::LoadFromXML(
        v, Parse(u"<ENTITY ID=\"%1\" BRUSHCOLOR=\"255\" PENCOLOR=\"65280\"/>"_s.arg(e->ID())), 1);
    // The entity is still logical, so under the current rules these two colours would have gone
    // into BrushL and PenL.
    EXPECT_EQ(old->Brush().Color, 255);
    EXPECT_EQ(old->Pen().Color, 65280);
    EXPECT_EQ(old->BrushL().Color, s.EntityBrushL);
    gDocVersion = kModelFileVersion;

    // A pasted figure carries negated IDs.
    EXPECT_EQ(TkrView::LoadFromXML(v, Parse(u"<VIEW ID=\"-%1\"/>"_s.arg(vi->ID())), -1)->Instance(), vi);

    // An ID that names no object of the class: the internal error, no figure.
    const qsizetype before = v->RItems().size();
    // In turn: no ID, zero, not a number, a number nobody has, and the ID of a view where an
    // entity is wanted.
    const QString bad[] = {u"<ENTITY/>"_s, u"<ENTITY ID=\"0\"/>"_s, u"<ENTITY ID=\"x\"/>"_s,
                           u"<ENTITY ID=\"999\"/>"_s, u"<ENTITY ID=\"%1\"/>"_s.arg(vi->ID())};
    for (const QString &xml : bad) {
        // Caught by hand instead of with EXPECT_THROW, because the message is compared as well.
        try {
            TkrEntity::LoadFromXML(v, Parse(xml), 1);
            ADD_FAILURE() << xml.toStdString();
        } catch (const EkrError &err) {
            EXPECT_EQ(QString::fromUtf8(err.what()), u"内部エラーが発生しました。"_s);
        }
    }
    EXPECT_THROW(TkrView::LoadFromXML(v, Parse(u"<VIEW ID=\"%1\"/>"_s.arg(e->ID())), 1), EkrError);
    // The sign works the other way too: a positive ID times -1 matches no object.
    EXPECT_THROW(TkrEntity::LoadFromXML(v, Parse(u"<ENTITY ID=\"%1\"/>"_s.arg(e->ID())), -1), EkrError);
    // None of the failed loads may leave a half-built box on the page.
    EXPECT_EQ(v->RItems().size(), before);
}

TEST_F(EntityBoxTest, MissingObjectFailsTheDiagramLoad)
{
    TkrEntityInstance *e = Entity(u"E"_s);
    // The first page names an existing entity and shows that the form is accepted, so the later
    // failure is due to the ID alone.
    const QString ok = u"<MODELVIEW L-NAME=\"p\"><ENTITY ID=\"%1\" LEFT=\"5\"/></MODELVIEW>"_s.arg(e->ID());
    diagram->ReadElements({ok});
    ASSERT_EQ(diagram->ModelViewCount(), 1);
    EXPECT_EQ(diagram->MainModel()->Entities().GetItem(0)->OrgLeft(), 5);
    EXPECT_THROW(diagram->ReadElements({u"<MODELVIEW L-NAME=\"q\"><ENTITY ID=\"77\"/></MODELVIEW>"_s}),
                 EkrError);
}

TEST_F(EntityBoxTest, ModelFileBoxesBecomeFigures)
{
    QFile f(qEnvironmentVariable("KR_TEST_FIXTURES") + u"/models/modelfile_sample.zev"_s);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    TkrModelDocumentData doc = LoadModelDocumentBytes(f.readAll());
    std::unique_ptr<TkrDiagram> d = LoadDiagram(doc);
    ASSERT_EQ(d->ModelViewCount(), 2);
    const TkrModelView *main = d->MainModel();
    ASSERT_EQ(main->Entities().Count(), 2);
    EXPECT_EQ(main->Entities().GetItem(0)->Name(), u"customer"_s);
    // The stored rectangles come through unchanged in full-size units.
    EXPECT_EQ(main->Entities().GetItem(0)->OrgRect(), (TRect{16, 32, 176, 144}));
    EXPECT_EQ(main->Entities().GetItem(1)->OrgRect(), (TRect{288, 32, 448, 160}));
    EXPECT_TRUE(main->Entities().GetItem(1)->FKFont().Bold);
    const TkrModelView *sub = d->ModelView(1);
    ASSERT_EQ(sub->Entities().Count(), 1);
    const TkrEntity *line = sub->Entities().GetItem(0);
    EXPECT_TRUE(line->Instance()->Dependent());
    // This page is zoomed to 0.33, which its pixel rectangle must already reflect after loading.
    EXPECT_EQ(line->BoundsRect(), ZoomRect({40, 40, 200, 120}, 0.33f));
    EXPECT_EQ(line->Instance()->FindDrawObject(sub), line);
    // The entity has a figure on this page alone, so the objects do not collect boxes from pages
    // they are not on.
    EXPECT_EQ(line->Instance()->DrawObjects().size(), 1);
    d.reset(); // the pages go before the model
}

// --- Painting ---

TEST_F(EntityBoxTest, PaintUsesTheOwningModelsStyle)
{
    // A second model with other colours must not leak into this one's paint.
    TkrModelInstance otherModel;
    TkrDiagram other(&otherModel);
    other.BaseStyle().EntityPenL = 0x0000FF;    // red
    diagram->BaseStyle().EntityPenL = 0x00FF00; // green
    TkrEntityInstance *e = Entity(u"緑のタイトル"_s);
    // A logical entity is drawn with the logical set, so EntityPenL is the colour that counts in
    // both diagrams.
    e->SetShowType(stLogical);
    TkrModelView *v = Page(slEntity);
    auto *box = new TkrEntity(v, e);
    box->SetOrgRect({10, 10, 210, 60});
    const QImage img = PaintAlone(v, box, 1.0);
    // Counted over the whole image. Both limits leave room for smoothed edges, while white fails
    // them because its other channels are high.
    int green = 0, red = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            green += c.green() > 150 && c.red() < 80 && c.blue() < 80;
            red += c.red() > 150 && c.green() < 80 && c.blue() < 80;
        }
    // Proves that the green pen was used at all, without which the missing red would say nothing.
    EXPECT_GT(green, 10);
    EXPECT_EQ(red, 0);
}

TEST_F(EntityBoxTest, PaintingNeverThrows)
{
    TkrEntityInstance *parent = Entity(u"親"_s);
    Attr(parent, u"pid"_s, true);
    TkrEntityInstance *e = Entity(u"E"_s);
    // The key exists in the logical model alone and the next attribute in the physical one, so
    // each model type hides a row, and the logical one leaves a key row to draw.
    Attr(e, u"k"_s, true, stLogical);
    Attr(e, u"n"_s, false, stPhysical)->SetNotNull(true);
    Relate(parent, e, true);
    // An unknown mapping must be tolerated by the painting code; the second entity below has a
    // valid one with a back colour.
    e->SetDBMappingID(424242); // names no mapping
    model->DBOption.DBMulti = true;
    auto *map = new TkrDBMapping(model.get(), model->MaxID());
    map->SetName(u"DB1"_s);
    map->SetBackColor(0x00FFFF);
    TkrEntityInstance *mapped = Entity(u"M"_s);
    mapped->SetDBMappingID(map->ID());
    TkrViewInstance *vi = View(u"V"_s, 3);
    for (TkrShowLevel level : {slEntity, slKey, slDefine, slDataType, slKey_FK}) {
        SelectingView *v = Page(level);
        v->SetShowShadow(true);
        QList<TkrRectObject *> boxes{new TkrEntity(v, e), new TkrEntity(v, parent), new TkrEntity(v, mapped),
                                     new TkrView(v, vi)};
        // Selects the title as well as rows 0 to 2, including indexes that some of the boxes do
        // not have.
        v->rows = {-1, 0, 1, 2};
        for (double zoom : {0.1, 0.25, 0.5, 1.0, 1.5, 4.0}) {
            for (TkrModelType mt : {mtLogical, mtPhysical}) {
                v->SetModelType(mt);
                // Left unfilled, since only exceptions are judged here and not pixels.
                QImage img(200, 200, QImage::Format_RGB32);
                QPainter p(&img);
                for (TkrRectObject *b : boxes) {
                    // Each box is made the current one in its turn, so that its selected rows are
                    // really highlighted.
                    v->current = b;
                    gOption.FillShadow = !gOption.FillShadow;
                    EXPECT_NO_THROW(b->Paint(p, {0, 0, 150, 150}, zoom));
                    EXPECT_NO_THROW(b->Paint(p, {0, 0, 0, 0}, zoom)); // a box of no size
                    // Narrower than the inner margins, which leaves no width for the text.
                    EXPECT_NO_THROW(b->Paint(p, {0, 0, 3, 200}, zoom));
                }
            }
        }
        diagram->DeleteModelView(v);
    }
}

TEST_F(EntityBoxTest, DependentEntitiesHaveRoundedCorners)
{
    TkrEntityInstance *parent = Entity(u"P"_s);
    Attr(parent, u"pid"_s, true);
    TkrEntityInstance *child = Entity(u"C"_s);
    Relate(parent, child, true);
    ASSERT_TRUE(child->Dependent());
    for (TkrERDType notation : {etIDEF1X, etIE}) {
        TkrModelView *v = Page(slDefine);
        // The page shows the logical model, so its logical notation is the one that applies.
        v->SetLERDType(notation);
        auto *pb = new TkrEntity(v, parent);
        auto *cb = new TkrEntity(v, child);
        pb->SetOrgRect({10, 10, 210, 210});
        cb->SetOrgRect({10, 10, 210, 210});
        const QImage square = PaintAlone(v, pb, 1.0);
        const QImage round = PaintAlone(v, cb, 1.0);
        // The box's bottom-left corner pixel: the outline on a square box,
        // outside the rounded one.
        EXPECT_LT(qGray(square.pixel(pb->Left(), pb->Bottom() - 1)), 128) << int(notation);
        // Light means that the white paper shows through where a square corner would have its
        // outline.
        EXPECT_GT(qGray(round.pixel(cb->Left(), cb->Bottom() - 1)), 200) << int(notation);
        diagram->DeleteModelView(v);
    }
}

TEST_F(EntityBoxTest, ShadowDarkensWhatLiesBeneath)
{
    TkrEntityInstance *e = Entity(u"E"_s);
    TkrViewInstance *vi = View(u"V"_s, 1);
    TkrModelView *v = Page(slEntity);
    // The shadow takes 4 pixels at the right and bottom out of the box's own rectangle, so the
    // body ends that much earlier.
    v->SetShowShadow(true);
    auto *eb = new TkrEntity(v, e);
    auto *vb = new TkrView(v, vi);
    eb->SetOrgRect({10, 10, 210, 60});
    vb->SetOrgRect({10, 100, 210, 150});
    for (bool fill : {false, true}) {
        gOption.FillShadow = fill;
        QImage img(260, 200, QImage::Format_RGB32);
        // Uneven channels make a darkened background differ from any grey, and they halve to whole
        // numbers.
        img.fill(QColor(200, 100, 50));
        QPainter p(&img);
        eb->Draw(p);
        vb->Draw(p);
        p.end();
        // Inside the 4-pixel band right of the box, halfway down.
        const QColor entityShadow = img.pixelColor(eb->Right() - 2, eb->CenterY());
        // Right minus 2 is the middle of the band, clear of both of its edges.
        const QColor viewShadow = img.pixelColor(vb->Right() - 2, vb->CenterY());
        const QColor half(100, 50, 25);
        // A filled entity shadow replaces the background with a solid colour. Otherwise half the
        // background shines through, and a summed difference of 3 allows for rounding in the three
        // channels.
        if (fill)
            EXPECT_EQ(entityShadow, ColorToQColor(TColor(0xFF000010u)));
        else
            EXPECT_LE(std::abs(entityShadow.red() - half.red()) +
                          std::abs(entityShadow.green() - half.green()) +
                          std::abs(entityShadow.blue() - half.blue()),
                      3);
        // Views always darken.
        EXPECT_LE(std::abs(viewShadow.red() - half.red()) + std::abs(viewShadow.green() - half.green()) +
                      std::abs(viewShadow.blue() - half.blue()),
                  3)
            << fill;
        // Left of the shadow's offset nothing is darkened.
        EXPECT_EQ(img.pixelColor(eb->Left() + 1, eb->Bottom() - 1), QColor(200, 100, 50));
    }
}

// --- A rendered page ---

TEST_F(EntityBoxTest, RenderedBoxesAtEveryLevelAsPng)
{
    TkrEntityInstance *customer = Entity(u"顧客"_s, u"CUSTOMER"_s);
    Attr(customer, u"顧客番号"_s, true);
    Attr(customer, u"氏名"_s)->SetNotNull(true);
    Attr(customer, u"住所"_s);
    TkrEntityInstance *order = Entity(u"注文明細"_s, u"ORDER_LINE"_s);
    Attr(order, u"明細番号"_s, true);
    Attr(order, u"数量"_s);
    // The relation comes after the attributes, so the entity is dependent by the time its boxes
    // are made.
    Relate(customer, order, true); // dependent, with a foreign-key key row
    TkrViewInstance *vi = View(u"顧客一覧"_s, 3);

    const QString name = customer->Name();
    for (double zoom : {1.0, 0.5}) {
        // One page per show level, side by side.
        const int pageWidth = int(KrRound(700 * zoom));
        // Five pages wide, one for each level. The level is also used as the column number below,
        // so a new level needs a wider image.
        QImage img(pageWidth * 5, int(KrRound(420 * zoom)), QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        for (int level = slEntity; level <= slKey_FK; ++level) {
            TkrModelView *v = Page(TkrShowLevel(level));
            v->SetShowShadow(true);
            v->SetZoom(float(zoom));
            auto *cb = new TkrEntity(v, customer);
            auto *ob = new TkrEntity(v, order);
            auto *vb = new TkrView(v, vi);
            // Placed in full-size units with the calculated size; the page's zoom turns this into
            // pixels.
            cb->SetOrgRect(Bounds(20, 20, cb->OrgWidth(), cb->OrgHeight()));
            ob->SetOrgRect(Bounds(300, 20, ob->OrgWidth(), ob->OrgHeight()));
            vb->SetOrgRect(Bounds(20, 220, vb->OrgWidth(), vb->OrgHeight()));
            p.save();
            // Moved before the clip is set, so that the clip rectangle is in the page's own
            // coordinates and stops a box from running into the next column.
            p.translate(pageWidth * level, 0);
            p.setClipRect(QRect(0, 0, pageWidth, img.height()));
            for (TkrRectObject *b : v->RItems())
                b->Draw(p);
            // Undoes both the shift and the clip, otherwise the columns would add up from page to
            // page.
            p.restore();
            diagram->DeleteModelView(v);
        }
        p.end();
        const QString file = QCoreApplication::applicationDirPath() +
                             u"/krerano-diagram-boxes-z%1.png"_s.arg(int(KrRound(zoom * 100)));
        ASSERT_TRUE(img.save(file)) << file.toStdString();
        for (int level = slEntity; level <= slKey_FK; ++level) {
            // Each column is checked alone, so one blank level cannot hide behind the ink of the
            // others.
            const krtest::Ink ink = krtest::inkIn(img, QRect(pageWidth * level, 0, pageWidth, img.height()));
            EXPECT_GT(ink.pixels, 200) << level << " at " << zoom;
        }
        EXPECT_TRUE(krtest::drawnInJapaneseFont(name, ZoomFont(diagram->BaseStyle().EntityNameFont, zoom)));
        EXPECT_TRUE(
            krtest::drawnInJapaneseFont(vi->Name(), ZoomFont(diagram->BaseStyle().ViewNameFont, zoom)));
    }
}

// A view box is as wide as what it draws: the column names in the logical
// model, the aliases in the physical one, so neither is cut off.
TEST_F(EntityBoxTest, ViewWidthFitsTheTextOfItsModelType)
{
    TkrViewInstance *vi = View(u"ビュー"_s, 2);
    // The long name and the long alias sit on different columns, so the expected width can come
    // only from the widest text over all columns, taken from the right one of the two texts.
    vi->Columns().SetName(1, u"とても長い列の論理名がここにあります"_s);
    vi->Columns().SetAlias(0, u"ALIAS_THAT_IS_LONGER_THAN_SIXTEEN"_s);
    for (TkrModelType type : {mtLogical, mtPhysical}) {
        TkrModelView *v = Page(slDefine);
        // Set before the box is made, because the width is measured on creation and no CalcSize
        // follows.
        v->SetModelType(type);
        auto *box = new TkrView(v, vi);
        const QString widest = type == mtLogical ? vi->Columns().GetName(1) : vi->Columns().GetAlias(0);
        EXPECT_EQ(box->OrgWidth(), TW(widest + u"00"_s)) << int(type);
        diagram->DeleteModelView(v);
    }
}
