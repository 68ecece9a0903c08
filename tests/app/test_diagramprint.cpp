// Printing a diagram page: the page grid, header and footer macros, the
// frame, and a whole job written to PDF and read back with pdftotext.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "app/diagramprint.h"
#include "common/kroption.h"
#include "controls/krprinter.h"
#include "diagram/entitybox.h"
#include "diagram/model.h"
#include "diagram/relationline.h"
#include "diagram/shapes.h"
#include "diagram/textmetrics.h"
#include "diagram/modelview.h"
#include "diagram/relationline.h"
#include "diagram/subtypebox.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/relationship.h"
#include "model/subtype.h"
#include "platform/abort.h"
#include "support/cjkcheck.h"
#include "support/recordingpainter.h"

using namespace Qt::StringLiterals;

namespace {

// countX × countY paper pages of w × h dots at rate dots a model unit.
TkrPageGrid Grid(int w, int h, int countX, int countY, double rate = 1)
{
    TkrPageGrid g;
    g.W = w;
    g.H = h;
    g.Rate = rate;
    g.CountX = countX;
    g.CountY = countY;
    return g;
}

class DiagramPrintTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        diagram = std::make_unique<TkrDiagram>(&root);
        view = new TkrModelView(diagram.get());
        view->SetCaption(u"メインモデル"_s);
        view->SetZoom(1.0f);
        root.SetTitle(u"販売管理"_s);
        root.SetAuthor(u"設計者"_s);
    }
    TkrEntity *Box(const QString &name, int x, int y)
    {
        auto *e = new TkrEntityInstance(&root, root.MaxID());
        e->SetName(name);
        e->SetPhysicalName(name.toUpper());
        auto *b = new TkrEntity(view, e);
        b->SetOrgRect(Bounds(x, y, b->OrgWidth(), b->OrgHeight()));
        return b;
    }
    // A connected line of the given type; with verbs, the two the print
    // tests look for.
    TkrRelation *Link(TkrEntity *from, TkrEntity *to, TkrRelationType type, bool verbs = false)
    {
        auto *line = new TkrRelation(view, nullptr, from, to);
        line->Instance()->SetRelationType(type);
        if (verbs) {
            line->Instance()->SetVerbPtoC(u"発注する"_s);
            line->Instance()->SetVerbCtoP(u"発注される"_s);
        }
        line->CalcConnect();
        return line;
    }
    // The paper pages of g, their texts measured as on a plain image.
    TkrPageFigures Figures(const TkrPageGrid &g) const
    {
        QImage like(10, 10, QImage::Format_RGB32);
        QPainter likePainter(&like);
        return TkrPageFigures(*view, g, likePainter);
    }
    TkrPrintContext Context() const
    {
        TkrPrintContext c;
        c.FileName = u"/home/user/models/販売.zev"_s;
        c.Title = root.Title();
        c.Author = root.Author();
        c.ModelName = view->Caption();
        return c;
    }

    TkrModelInstance root;
    std::unique_ptr<TkrDiagram> diagram;
    TkrModelView *view = nullptr;
};

TEST(PrintMacros, ExpandInOrderAndCaseSensitively)
{
    TkrPrintContext c;
    c.FileName = u"C:\\work\\a.zev"_s;
    c.Title = u"T &日付"_s; // a later macro inside a value is expanded too
    c.Author = u"A"_s;
    c.ModelName = u"メインモデル"_s;
    c.Now = QDateTime(QDate(2026, 12, 12), QTime(9, 5, 7));
    const QString date = QLocale::system().toString(c.Now.date(), QLocale::ShortFormat);
    struct Case
    {
        QString text, expected;
    };
    const QList<Case> cases = {
        {u"&ファイル名 - &タイトル < &モデル名 > "_s, u"a.zev - T "_s + date + u" < メインモデル > "_s},
        {u"&ページ番号 / &総ページ数"_s, u"2,2 / 3,2"_s},
        {u"&作成者&作成者"_s, u"AA"_s},
        {u"&日付"_s, date},
        {u"plain"_s, u"plain"_s},
    };
    for (const Case &k : cases)
        EXPECT_EQ(ExpandPrintMacros(k.text, c, {2, 2}, {3, 2}), k.expected) << k.text.toStdString();
    c.FileName.clear();
    EXPECT_EQ(ExpandPrintMacros(u"&ファイル名"_s, c, {1, 1}, {1, 1}), u"(無題)"_s);
}

TEST_F(DiagramPrintTest, GridAddsAColumnAtAnExactEdge)
{
    TkrPaperMetrics m;
    m.PW = 2000 + 2 * 236; // 20 mm margins at 300 dpi are 236 dots
    m.PH = 3508;
    m.DPI = {300, 300};
    // rate 3.125: 640 units are 2000 dots, exactly one page width.
    for (const auto &[right, columns] : {std::pair{640, 2}, std::pair{639, 1}}) {
        TkrEntity *b = Box(u"a"_s, 0, 0);
        b->SetOrgRect({right - 50, 0, right, 40});
        const TkrPageGrid g = ComputePageGrid(*view, m, view->PrintOption, 100);
        EXPECT_EQ(g.W, 2000);
        EXPECT_EQ(g.CountX, columns) << right;
        EXPECT_EQ(g.CountY, 1);
        delete b;
    }
    // An empty diagram is one page.
    EXPECT_EQ(ComputePageGrid(*view, m, view->PrintOption, 100).CountX, 1);
    // Margins wider than the paper leave no printable width: the grid still
    // has whole positive pages instead of dividing by zero.
    Box(u"a"_s, 100, 100);
    TkrPrintOption wide = view->PrintOption;
    wide.MMLeftMargin = wide.MMRightMargin = 200;
    wide.MMTopMargin = wide.MMBottomMargin = 300;
    const TkrPageGrid g = ComputePageGrid(*view, m, wide, 100);
    EXPECT_GE(g.W, 1);
    EXPECT_GE(g.H, 1);
    EXPECT_GE(g.CountX, 1);
    EXPECT_GE(g.CountY, 1);
    // Nor does it cut the diagram into slivers: a quarter of the paper stays.
    EXPECT_FALSE(m.MarginsFit(wide));
    EXPECT_EQ(g.W, m.PW / 4);
    EXPECT_EQ(g.H, m.PH / 4);
    EXPECT_LE(g.CountX * g.CountY, 4);
}

TEST(PaperMargins, OnlyMarginsLeavingTooLittleAreCutBack)
{
    TkrPaperMetrics m;
    m.PW = 2400;
    m.PH = 3600;
    m.PL = m.PT = m.PR = m.PB = 50;
    m.DPI = {300, 300};
    struct Case
    {
        const char *what;
        int left, right, top, bottom; // mm
        bool fits;
        TRect area;
    } cases[] = {
        {"usual", 20, 20, 20, 20, true, {236, 236, 2400 - 236, 3600 - 236}},
        {"below the unprintable edge", 0, 0, 0, 0, true, {50, 50, 2350, 3550}},
        // 2300 printable dots: at least 575 must stay.
        {"right margin too wide", 20, 160, 20, 20, false, {236, 236, 236 + 575, 3600 - 236}},
        {"left margin past the paper", 250, 10, 20, 20, false, {2350 - 575, 236, 2350, 3600 - 236}},
        {"top and bottom overlap", 20, 20, 200, 200, false, {236, 2362, 2400 - 236, 2362 + 875}},
    };
    for (const Case &c : cases) {
        TkrPrintOption o;
        o.MMLeftMargin = c.left;
        o.MMRightMargin = c.right;
        o.MMTopMargin = c.top;
        o.MMBottomMargin = c.bottom;
        EXPECT_EQ(m.MarginsFit(o), c.fits) << c.what;
        const TRect a = m.PrintableArea(o);
        EXPECT_EQ(std::tuple(a.Left, a.Top, a.Right, a.Bottom),
                  std::tuple(c.area.Left, c.area.Top, c.area.Right, c.area.Bottom))
            << c.what;
    }
}

TEST_F(DiagramPrintTest, FitZoomNeverEnlarges)
{
    TkrPaperMetrics m;
    m.PW = 2000 + 2 * 236;
    m.PH = 3000 + 2 * 236;
    m.DPI = {300, 300};
    const TkrPrintOption &o = view->PrintOption;
    EXPECT_EQ(PrintFitZoom(*view, m, o), 100); // empty diagram
    TkrEntity *b = Box(u"a"_s, 0, 0);
    b->SetOrgRect({0, 0, 100, 100}); // far smaller than a page
    EXPECT_EQ(PrintFitZoom(*view, m, o), 100);
    // 1280 units are 4000 dots at 300 dpi: twice the width, so 50%.
    b->SetOrgRect({1180, 0, 1280, 100});
    EXPECT_EQ(PrintFitZoom(*view, m, o), 50);
    // Just under: the fitted diagram takes one page (ending exactly on the
    // edge would add an empty column).
    b->SetOrgRect({1179, 0, 1279, 100});
    const TkrPageGrid g = ComputePageGrid(*view, m, o, PrintFitZoom(*view, m, o));
    EXPECT_EQ(g.CountX * g.CountY, 1);
}

TEST_F(DiagramPrintTest, WideFrameIsScaledAndLiesInside)
{
    TkrPaperMetrics m;
    m.PW = 1000;
    m.PH = 1000;
    m.DPI = {300, 300};
    TkrPrintOption o;
    o.MMLeftMargin = o.MMTopMargin = o.MMRightMargin = o.MMBottomMargin = 0;
    o.BorderWidth = 4; // 4 x 300 / 96 / 2 = 6.25: a 6-dot line, 3 dots inside
    QImage img(1000, 1000, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        DrawBorder(p, o, m, 0, 0);
    }
    auto dark = [&img](int x, int y) { return qGray(img.pixel(x, y)) < 128; };
    EXPECT_FALSE(dark(500, 0) && dark(500, 6));
    EXPECT_TRUE(dark(500, 3));
    int thickness = 0;
    for (int y = 0; y < 20; ++y)
        thickness += dark(500, y) ? 1 : 0;
    EXPECT_EQ(thickness, 6);
}

TEST_F(DiagramPrintTest, DiscriminatorLabelOnThePageItLiesOn)
{
    // The supertype's box, which lists the attribute too, lies below the
    // pages looked at.
    TkrEntity *parent = Box(u"顧客"_s, 100, 1000);
    auto *attr = new TkrAttribute(parent->Instance(), root.MaxID());
    attr->SetName(u"区分"_s);
    auto *j = new TkrSubType(view, nullptr);
    j->Instance()->SetParentEntity(parent->Instance());
    j->Instance()->SetSubTypeAttribute(attr);
    const TkrPageGrid g = Grid(1000, 1000, 2, 1, 2);
    struct Case
    {
        const char *what;
        TRect junction;
        QList<double> labelX; // on pages 1 and 2; negative for none
    };
    const QList<Case> cases = {
        {"inside the first page", {100, 40, 124, 64}, {248, -1}},
        // The junction ends on the first page's edge: its label starts the
        // second page.
        {"at the page edge", {476, 40, 500, 64}, {-1, 0}},
    };
    for (const Case &c : cases) {
        j->SetOrgRect(c.junction);
        for (int col = 0; col < 2; ++col) {
            const krtest::Recording rec =
                krtest::record([&](QPainter &p) { DrawPageFigures(*view, p, g, col, 0); });
            const QList<krtest::PaintCall> texts = rec.of(krtest::PaintCall::Text);
            const auto label = std::find_if(texts.begin(), texts.end(),
                                            [](const krtest::PaintCall &t) { return t.text == u"区分"_s; });
            if (c.labelX[col] < 0) {
                EXPECT_EQ(label, texts.end()) << c.what << " page " << col + 1;
                continue;
            }
            ASSERT_NE(label, texts.end()) << c.what << " page " << col + 1;
            EXPECT_NEAR(label->points[0].x(), c.labelX[col], 1) << c.what;
            EXPECT_TRUE(label->clipped) << c.what;
        }
    }
}

// A long line is drawn on every page it crosses, and only there: the pages
// its bounding rectangle touches but its strokes do not get nothing of it.
TEST_F(DiagramPrintTest, LongLineOnEachPageItCrosses)
{
    TkrEntity *a = Box(u"顧客"_s, 40, 40);
    TkrEntity *b = Box(u"受注"_s, 1700, 2200);
    auto *rel = new TkrRelationInstance(&root, root.MaxID(), a->Instance(), b->Instance());
    rel->SetRelationType(rtIdentifying); // solid, so every sample of it is ink
    auto *line = new TkrRelation(view, rel);
    const TPointList points = line->Line().OrgPoints();
    ASSERT_GE(points.size(), 2);
    const TkrPageGrid g = Grid(500, 500, 4, 5);
    const TkrPageFigures figures = Figures(g);
    std::map<std::pair<int, int>, QImage> pages;
    auto page = [&](int col, int row) -> const QImage & {
        QImage &img = pages[{col, row}];
        if (img.isNull()) {
            img = QImage(g.W, g.H, QImage::Format_RGB32);
            img.fill(Qt::white);
            QPainter p(&img);
            figures.Draw(p, col, row);
        }
        return img;
    };
    // Samples along each segment, away from the boxes and the marks.
    std::set<std::pair<int, int>> crossed;
    int samples = 0;
    for (qsizetype i = 1; i < points.size(); ++i) {
        const QLineF seg(points[i - 1], points[i]);
        for (double d = 40; d < seg.length() - 40; d += 20) {
            const QPointF at = seg.pointAt(d / seg.length());
            const int col = int(at.x()) / g.W, row = int(at.y()) / g.H;
            crossed.insert({col, row});
            const QImage &img = page(col, row);
            const QPoint local(int(at.x()) - col * g.W, int(at.y()) - row * g.H);
            bool ink = false;
            for (int dy = -2; dy <= 2 && !ink; ++dy)
                for (int dx = -2; dx <= 2 && !ink; ++dx) {
                    const QPoint q = local + QPoint(dx, dy);
                    ink = img.rect().contains(q) && qGray(img.pixel(q)) < 128;
                }
            EXPECT_TRUE(ink) << "no line at " << at.x() << "," << at.y() << " on page " << col << "," << row;
            ++samples;
        }
    }
    EXPECT_GT(crossed.size(), 4u) << "the line crosses several pages";
    EXPECT_GT(samples, 50);
    // Pages inside the line's rectangle that neither it nor a box reaches.
    auto area = [](const TkrDrawObject *f) {
        return QRect(QPoint(f->OrgLeft(), f->OrgTop()), QPoint(f->OrgRight(), f->OrgBottom()));
    };
    int empty = 0;
    for (int row = 0; row < g.CountY; ++row)
        for (int col = 0; col < g.CountX; ++col) {
            const QRect r(col * g.W, row * g.H, g.W, g.H);
            bool reached = crossed.count({col, row}) || !r.intersects(area(line)) || r.intersects(area(a)) ||
                           r.intersects(area(b));
            for (qsizetype i = 1; i < points.size(); ++i) // also where it only grazes the page
                reached = reached ||
                          QRect(points[i - 1], points[i]).normalized().adjusted(-20, -20, 20, 20).intersects(r);
            if (reached)
                continue;
            EXPECT_EQ(figures.FigureCount(col, row), 0) << "page " << col << "," << row;
            ++empty;
        }
    EXPECT_GT(empty, 0) << "the line's rectangle spans pages it does not cross";
}

// A line over many pages, with dots, verbs, marks and a cardinality text:
// each paper page shows exactly what the whole diagram shows in its place,
// though it is given only the line's part that reaches it.
TEST_F(DiagramPrintTest, LineOverManyPagesPrintsAsTheWholeDiagram)
{
    TkrEntity *a = Box(u"顧客"_s, 40, 40);
    TkrEntity *b = Box(u"受注"_s, 1700, 2200);
    TkrEntity *c = Box(u"明細"_s, 260, 1900);
    Link(a, b, rtNonIdentifying, true);
    Link(b, c, rtIdentifying);
    const TkrPageGrid g = Grid(430, 370, 5, 7);
    const TkrPageGrid whole = Grid(g.W * g.CountX, g.H * g.CountY, 1, 1);
    const TkrPageFigures pages = Figures(g);
    const TkrPageFigures one = Figures(whole);
    QImage blank(g.W, g.H, QImage::Format_RGB32);
    blank.fill(Qt::white);
    int inked = 0;
    for (int row = 0; row < g.CountY; ++row)
        for (int col = 0; col < g.CountX; ++col) {
            QImage img = blank;
            {
                QPainter p(&img);
                pages.Draw(p, col, row);
            }
            // The whole diagram through a window of the page's size and place.
            QImage part = blank;
            {
                QPainter p(&part);
                p.translate(-col * g.W, -row * g.H);
                one.Draw(p, 0, 0);
            }
            EXPECT_TRUE(img == part) << "page " << col << "," << row;
            inked += part != blank;
        }
    EXPECT_GT(inked, 12) << "the lines cross many pages";
}

// All paper pages drawn at once, as the recording does it, come out as each
// page drawn alone, on images and through recorded pictures alike; the
// lines of a page then share their clip and transform, so the pages record
// less. Every painter comes back as it was.
TEST_F(DiagramPrintTest, AllPagesAtOnceAsEachPageAlone)
{
    TkrEntity *a = Box(u"顧客"_s, 40, 40);
    TkrEntity *b = Box(u"受注"_s, 1700, 2200);
    TkrEntity *c = Box(u"明細"_s, 260, 1900);
    TkrEntity *d = Box(u"商品"_s, 400, 340); // across two page edges
    Link(a, b, rtNonIdentifying, true);
    auto *solid = new TkrRelation(view, nullptr, b, c);
    solid->Instance()->SetRelationType(rtIdentifying);
    solid->Instance()->SetCardinality(cdOneOrMore);
    solid->CalcConnect();
    for (auto [from, to] : {std::pair{a, d}, std::pair{d, c}, std::pair{d, b}})
        Link(from, to, rtNonIdentifying);
    // A wide line reaches past its rectangle, where its clip cuts it.
    auto *wide = new TkrRelation(view, nullptr, c, a);
    wide->Instance()->SetRelationType(rtIdentifying);
    TkrPen pen = wide->Pen();
    pen.Width = 40;
    wide->SetPen(pen);
    wide->SetPenL(pen);
    wide->SetPenP(pen);
    wide->CalcConnect();
    const TkrPageGrid g = Grid(430, 370, 5, 7);
    const int count = g.CountX * g.CountY;
    const TkrPageFigures pages = Figures(g);
    QImage blank(g.W, g.H, QImage::Format_RGB32);
    blank.fill(Qt::white);

    std::vector<QImage> alone(size_t(count), blank), together(size_t(count), blank);
    std::vector<QPicture> each(static_cast<size_t>(count)), all(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        QPainter p(&alone[size_t(i)]);
        pages.Draw(p, i % g.CountX, i / g.CountX);
        QPainter r(&each[size_t(i)]);
        pages.Draw(r, i % g.CountX, i / g.CountX);
    }
    auto drawAll = [&](auto &devices) {
        std::vector<std::unique_ptr<QPainter>> painters;
        std::vector<QPainter *> raw;
        for (auto &device : devices) {
            painters.push_back(std::make_unique<QPainter>(&device));
            raw.push_back(painters.back().get());
        }
        pages.DrawAll(raw);
    };
    drawAll(together);
    drawAll(all);
    auto played = [&](const QPicture &pic) {
        QImage img = blank;
        QPainter p(&img);
        p.drawPicture(QPointF(0, 0), pic);
        return img;
    };
    int inked = 0;
    uint sizeEach = 0, sizeAll = 0;
    for (int i = 0; i < count; ++i) {
        const size_t k = size_t(i);
        EXPECT_TRUE(together[k] == alone[k]) << "page " << i;
        EXPECT_TRUE(played(all[k]) == played(each[k])) << "page " << i;
        inked += alone[k] != blank;
        sizeEach += each[k].size();
        sizeAll += all[k].size();
    }
    EXPECT_GT(inked, 12) << "the lines cross many pages";
    EXPECT_LT(sizeAll, sizeEach);

    // The painters come back with their pen, transform and clip.
    std::vector<QImage> images(size_t(count), blank);
    std::vector<std::unique_ptr<QPainter>> painters;
    std::vector<QPainter *> raw;
    const QPen red(Qt::red, 3, Qt::DashLine);
    for (QImage &img : images) {
        painters.push_back(std::make_unique<QPainter>(&img));
        painters.back()->setPen(red);
        painters.back()->translate(3, 4);
        painters.back()->setClipRect(QRect(0, 0, 200, 100));
        raw.push_back(painters.back().get());
    }
    pages.DrawAll(raw);
    for (const QPainter *p : raw) {
        EXPECT_EQ(p->pen(), red);
        EXPECT_EQ(p->worldTransform(), QTransform::fromTranslate(3, 4));
        EXPECT_EQ(p->clipBoundingRect(), QRectF(0, 0, 200, 100));
    }
    // One painter for each page, no more and no less.
    EXPECT_THROW(pages.DrawAll(std::vector<QPainter *>(raw.begin(), raw.end() - 1)), EkrError);
}

// A page that only a line's middle crosses records that stretch, not the
// line's marks and cardinality text at its ends.
TEST_F(DiagramPrintTest, PageRecordsOnlyTheLinePartThatReachesIt)
{
    TkrEntity *a = Box(u"顧客"_s, 40, 40);
    TkrEntity *b = Box(u"受注"_s, 2600, 60);
    auto *link = new TkrRelation(view, nullptr, a, b);
    link->Instance()->SetRelationType(rtNonIdentifying);
    link->Instance()->SetCardinality(cdOneOrMore); // "P" beside the child end
    link->CalcConnect();
    a->SetVisible(false);
    b->SetVisible(false);
    const TkrPageGrid g = Grid(400, 2000, 8, 1);
    const TkrPageGrid whole = Grid(g.W * g.CountX, g.H, 1, 1);
    const TkrPageFigures pages = Figures(g);
    const TkrPageFigures one = Figures(whole);
    auto record = [](const TkrPageFigures &f, int col) {
        QPicture pic;
        QPainter p(&pic);
        f.Draw(p, col, 0);
        p.end();
        return pic.size();
    };
    const uint wholeLine = record(one, 0);
    int middle = 0;
    for (int col = 2; col < 5; ++col) {
        ASSERT_EQ(pages.FigureCount(col, 0), 1) << "page " << col;
        EXPECT_LT(record(pages, col), wholeLine) << "page " << col;
        ++middle;
    }
    EXPECT_EQ(middle, 3);
}

// The painter comes back from a page as the caller had it: pen, brush,
// font, transform and clip.
TEST_F(DiagramPrintTest, PageDrawLeavesThePainterAsItWas)
{
    TkrEntity *a = Box(u"顧客"_s, 40, 40);
    TkrEntity *b = Box(u"受注"_s, 300, 200);
    auto *rel = new TkrRelationInstance(&root, root.MaxID(), a->Instance(), b->Instance());
    new TkrRelation(view, rel);
    const TkrPageGrid g = Grid(1000, 1000, 1, 1);
    const TkrPageFigures figures = Figures(g);
    ASSERT_EQ(figures.FigureCount(0, 0), 3);

    QImage img(g.W, g.H, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    const QPen pen(Qt::red, 3, Qt::DashLine);
    const QBrush brush(Qt::green, Qt::Dense4Pattern);
    QFont font = p.font();
    font.setPointSize(17);
    p.setPen(pen);
    p.setBrush(brush);
    p.setFont(font);
    p.translate(7, 9);
    p.setClipRect(QRect(0, 0, 400, 300));
    const QTransform transform = p.worldTransform();
    figures.Draw(p, 0, 0);
    EXPECT_EQ(p.pen(), pen);
    EXPECT_EQ(p.brush(), brush);
    EXPECT_EQ(p.font(), font);
    EXPECT_EQ(p.worldTransform(), transform);
    EXPECT_TRUE(p.hasClipping());
    EXPECT_EQ(p.clipBoundingRect().toRect(), QRect(0, 0, 400, 300));
}

TEST_F(DiagramPrintTest, ThreeByTwoPagesToPdfWithExpandedHeaders)
{
    // A4 portrait, 20 mm margins: a page holds about 642 x 971 units.
    Box(u"Customer"_s, 40, 40);
    Box(u"Order"_s, 700, 500);
    Box(u"Product"_s, 1500, 1200);
    view->PrintOption.HeaderR = u"&作成者"_s;
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"out.pdf"_s);
    PrintToPdf(*view, Context(), pdf);
    ASSERT_TRUE(QFile::exists(pdf));
    EXPECT_FALSE(QFile::exists(pdf + u".part"_s));

    QProcess info;
    info.start(u"pdfinfo"_s, {pdf});
    ASSERT_TRUE(info.waitForFinished(30000));
    EXPECT_TRUE(
        QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(u"Pages:\\s+6\\b"_s)));

    QProcess text;
    text.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QStringList pages = QString::fromUtf8(text.readAllStandardOutput()).split(u'\f');
    ASSERT_GE(pages.size(), 6);
    int index = 0;
    for (int row = 1; row <= 2; ++row)
        for (int col = 1; col <= 3; ++col) {
            const QString page = pages[index++].simplified();
            EXPECT_TRUE(page.contains(u"販売.zev - 販売管理 < メインモデル >"_s)) << page.toStdString();
            EXPECT_TRUE(page.contains(u"%1,%2 / 3,2"_s.arg(col).arg(row))) << page.toStdString();
            EXPECT_TRUE(page.contains(u"設計者"_s)) << page.toStdString();
            EXPECT_FALSE(page.contains(u'&')) << page.toStdString();
        }
    // The boxes land on their pages: the first on page 1, the last on page 6.
    EXPECT_TRUE(pages[0].contains(u"Customer"_s)) << pages[0].toStdString();
    EXPECT_TRUE(pages[5].contains(u"Product"_s)) << pages[5].toStdString();

    // Page 1 on paper, for a look; and the recording has the same pages.
    TkrPrinter &printer = KrPrinter();
    ApplyPageSetup(printer, view->PrintOption);
    TkrPrintdata data(&printer);
    PrintTo(*view, data, printer, 100);
    EXPECT_EQ(data.PageCount(), 6);
    EXPECT_EQ(QPoint(data.PageCountX(), data.PageCountY()), QPoint(3, 2));
    const TkrPaperMetrics m = PaperMetrics(printer);
    const TkrPageGrid g = ComputePageGrid(*view, m, view->PrintOption, 100);
    const double scale = 800.0 / m.PH;
    QImage img(int(m.PW * scale), 800, QImage::Format_RGB32);
    // Point sizes come out as on the printer, then shrink with the rest.
    img.setDotsPerMeterX(int(m.DPI.width() / 0.0254));
    img.setDotsPerMeterY(int(m.DPI.height() / 0.0254));
    img.fill(Qt::white);
    {
        QPainter p(&img);
        p.scale(scale, scale);
        PutPageOnPaper(p, *view, *data.GetPage(0), m, 0, 0, 0, {g.CountX, g.CountY}, Context());
    }
    const QString png = QCoreApplication::applicationDirPath() + u"/krerano-print-page1.png"_s;
    ASSERT_TRUE(img.save(png));
    int dark = 0;
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2)
            dark += qGray(img.pixel(x, y)) < 200 ? 1 : 0;
    EXPECT_GT(dark, 200);
}

// Page n (1-based) of a PDF file rasterised by poppler at dpi.
QImage PdfPageImage(const QString &pdf, int n, int dpi)
{
    const QString prefix = QFileInfo(pdf).absolutePath() + u"/raster"_s;
    QProcess p;
    p.start(u"pdftoppm"_s, {u"-r"_s, QString::number(dpi), u"-f"_s, QString::number(n), u"-l"_s,
                            QString::number(n), u"-png"_s, u"-singlefile"_s, pdf, prefix});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QImage(prefix + u".png"_s);
}

bool IsRed(QRgb c)
{
    return qRed(c) > 150 && qGreen(c) < 110 && qBlue(c) < 110;
}

TEST_F(DiagramPrintTest, PdfPageDrawsDotsLabelsAndColoursAsTheScreen)
{
    TkrEntity *parent = Box(u"Parent"_s, 40, 60);
    TkrEntity *child = Box(u"Child"_s, 460, 60);
    TkrRelation *link = Link(parent, child, rtNonIdentifying, true);
    auto *red = new TkrShapeLine(view);
    red->Line().StoreGeometry(akLeft, akLeft, {{40, 400}, {500, 400}}, true);
    TkrPen pen;
    pen.Color = clRed;
    red->SetPen(pen);
    red->CalcRect();
    const TPointList &pts = link->Line().OrgPoints();
    ASSERT_GE(pts.size(), 2);
    ASSERT_EQ(pts.first().y(), pts.last().y()) << "a straight link between the boxes";
    const int lineY = pts.first().y();

    constexpr int dpi = 150;
    TkrPrinter &printer = KrPrinter();
    ApplyPageSetup(printer, view->PrintOption);
    const TkrPaperMetrics m = PaperMetrics(printer);
    const TRect area = m.PrintableArea(view->PrintOption);
    const double rate = m.DPI.height() / 96.0;
    auto px = [&](double x) { return int((area.Left + x * rate) * dpi / m.DPI.width()); };
    auto py = [&](double y) { return int((area.Top + y * rate) * dpi / m.DPI.height()); };

    for (const bool color : {false, true}) {
        view->PrintOption.Color = color;
        QTemporaryDir dir;
        const QString pdf = dir.filePath(u"page.pdf"_s);
        PrintToPdf(*view, Context(), pdf);
        const QImage img = PdfPageImage(pdf, 1, dpi);
        ASSERT_FALSE(img.isNull());
        img.save(QCoreApplication::applicationDirPath() + u"/krerano-print-dots-%1.png"_s.arg(color));
        auto inkAt = [&](int x, int y) {
            for (int d = -1; d <= 1; ++d)
                if (qGray(img.pixel(x, y + d)) < 200)
                    return true;
            return false;
        };

        // The dotted link has gaps between its dots all along.
        int changes = 0, inked = 0;
        bool last = false;
        const int from = px(pts.first().x() + 40), to = px(pts.last().x() - 40);
        for (int x = from; x <= to; ++x) {
            const bool ink = inkAt(x, py(lineY));
            inked += ink ? 1 : 0;
            changes += ink != last ? 1 : 0;
            last = ink;
        }
        EXPECT_GT(inked, (to - from) / 5) << "the link is drawn";
        EXPECT_GT(changes, (to - from) / 8) << "dots with gaps, color " << color;

        // Each verb lies clear of the line: above it and below it.
        const QPoint c = GetPolyLineCenter(pts);
        const TkrFont &font = link->Font();
        const int h = ZoomTextHeight(font, 1.0);
        for (const auto &[verb, top] : {std::pair{link->Instance()->VerbPtoC(), c.y() - h},
                                        std::pair{link->Instance()->VerbCtoP(), c.y() + 2}}) {
            const int w = ZoomTextWidth(font, 1.0, verb);
            const QRect text(QPoint(px(c.x() - w / 2), py(top)), QPoint(px(c.x() - w / 2 + w), py(top + h)));
            const krtest::Ink ink = krtest::inkIn(img, text);
            EXPECT_GT(ink.columns, text.width() / 3)
                << verb.toStdString() << " is written where the screen has it";
            // No row of the text's box is inked from end to end, as a line
            // through it would be.
            for (int y = text.top() + 1; y < text.bottom(); ++y) {
                int row = 0;
                for (int x = text.left(); x <= text.right(); ++x)
                    row += qGray(img.pixel(x, y)) < 200 ? 1 : 0;
                EXPECT_LT(row, text.width() * 3 / 4) << verb.toStdString() << " struck through at row " << y;
            }
        }

        // Below the line the screen leaves a clear pixel row above the verb
        // written under it; so does the paper.
        {
            const QString verb = link->Instance()->VerbCtoP();
            const int w = ZoomTextWidth(font, 1.0, verb);
            const int gap = py(c.y() + 1) + 1;
            EXPECT_EQ(
                krtest::inkIn(img, QRect(QPoint(px(c.x() - w / 2), gap), QPoint(px(c.x() - w / 2 + w), gap)))
                    .pixels,
                0)
                << verb.toStdString() << " touches the line, color " << color;
        }

        // Red only when printing in colour.
        int reds = 0;
        for (int y = py(390); y <= py(410); ++y)
            for (int x = px(40); x <= px(500); ++x)
                reds += IsRed(img.pixel(x, y)) ? 1 : 0;
        int redsAnywhere = 0;
        for (int y = 0; y < img.height(); y += 1)
            for (int x = 0; x < img.width(); x += 1)
                redsAnywhere += IsRed(img.pixel(x, y)) ? 1 : 0;
        if (color)
            EXPECT_GT(reds, px(500) - px(40)) << "the red line in colour";
        else
            EXPECT_EQ(redsAnywhere, 0) << "no red with colour printing off";
        EXPECT_GT(krtest::inkIn(img, QRect(QPoint(px(40), py(395)), QPoint(px(500), py(405)))).columns,
                  (px(500) - px(40)) * 9 / 10)
            << "the line is printed, grey or red";
    }
}

TEST_F(DiagramPrintTest, RecordingIsReusedOnlyForTheSameKey)
{
    Box(u"Customer"_s, 40, 40);
    Box(u"Product"_s, 1500, 1200);
    auto *other = new TkrModelView(diagram.get());
    TkrPrinter &printer = KrPrinter();
    const TkrPrintOption base = view->PrintOption;
    const TkrRecordingPtr first = RecordPages(printer, *view, base, 100);
    ASSERT_TRUE(first && first->Data);
    ASSERT_EQ(first->Data->PageCount(), 6);
    struct Case
    {
        const char *what;
        std::function<void(TkrPrintOption &)> change;
        int zoom;
        const TkrModelView *page;
        bool reused;
    } cases[] = {
        {"the same settings", [](TkrPrintOption &) {}, 100, view, true},
        {"header, footer and frame",
         [](TkrPrintOption &o) {
             o.HeaderC = u"別の見出し"_s;
             o.FooterRFont.Size = 20;
             o.HeaderPos = 5;
             o.BorderVisible = false;
             o.BorderWidth = 4;
         },
         100, view, true},
        // The printer keeps its paper for a code it does not know.
        {"an unknown paper code", [](TkrPrintOption &o) { o.PaperIndex = 31999; }, 100, view, true},
        {"the zoom", [](TkrPrintOption &) {}, 50, view, false},
        {"the left margin", [](TkrPrintOption &o) { o.MMLeftMargin = 30; }, 100, view, false},
        {"the bottom margin", [](TkrPrintOption &o) { o.MMBottomMargin = 10; }, 100, view, false},
        {"the orientation", [](TkrPrintOption &o) { o.Orientation = poLandscape; }, 100, view, false},
        {"the paper", [](TkrPrintOption &o) { o.PaperIndex = 8; }, 100, view, false},
        {"another canvas", [](TkrPrintOption &) {}, 100, other, false},
    };
    for (const Case &c : cases) {
        TkrPrintOption o = base;
        c.change(o);
        const int before = RecordingsMade();
        const TkrRecordingPtr got = RecordPages(printer, *c.page, o, c.zoom, first);
        EXPECT_EQ(got == first, c.reused) << c.what;
        EXPECT_EQ(RecordingsMade() - before, c.reused ? 0 : 1) << c.what;
        // What comes back always fits the settings asked for.
        const TkrPageGrid g = ComputePageGrid(*c.page, PaperMetrics(printer), o, c.zoom);
        EXPECT_EQ(QPoint(got->Data->PageCountX(), got->Data->PageCountY()), QPoint(g.CountX, g.CountY))
            << c.what;
        EXPECT_EQ(got->Key, ApplyRecordKey(printer, *c.page, o, c.zoom)) << c.what;
    }
}

} // namespace
