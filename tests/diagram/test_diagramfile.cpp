// A model file with every figure kind on three pages: it loads, saves
// byte-identical and paints.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <memory>

#include "common/krmisc.h"
#include "common/krutils.h"
#include "diagram/entitybox.h"
#include "diagram/modelview.h"
#include "diagram/relationline.h"
#include "diagram/shapes.h"
#include "diagram/sublinks.h"
#include "diagram/subtypebox.h"
#include "diagram/textmetrics.h"
#include "model/entity.h"
#include "model/modelfile.h"
#include "model/modelinstance.h"
#include "support/cjkcheck.h"

using namespace Qt::StringLiterals;

namespace {

QByteArray FixtureBytes()
{
    QFile f(qEnvironmentVariable("KR_TEST_FIXTURES") + u"/models/diagram_pages.zev"_s);
    // EXPECT is used because ASSERT returns without a value and does not compile in a function
    // that returns one. If the file cannot be opened the caller goes on with empty bytes.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

template <class T, class List> int Count(const List &list)
{
    int n = 0;
    // The cast also accepts derived classes, so a count is exact only for a class from which no
    // other counted class derives.
    for (auto *o : list)
        n += dynamic_cast<T *>(o) != nullptr ? 1 : 0;
    return n;
}

// Paints a page as the canvas does: shapes, then links, then boxes on top.
QImage PaintPage(TkrModelView *v)
{
    // The size is in model units and the image in pixels, so it is zoomed first. The 20 pixels
    // added to the right and bottom leave room around the outermost figures.
    const TRect used = ZoomRect(v->GetModelSize(), v->Zoom());
    QImage img(used.Right + 20, used.Bottom + 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    for (TkrDrawObject *o : v->Shapes())
        o->Draw(p);
    for (TkrLineObject *o : v->LItems())
        o->Draw(p);
    for (TkrRectObject *o : v->RItems())
        o->Draw(p);
    return img;
}

} // namespace

TEST(DiagramFile, EveryFigureKindOnThreePagesLoadsAndSavesByteIdentical)
{
    const QByteArray bytes = FixtureBytes();
    TkrModelDocumentData doc = LoadModelDocumentBytes(bytes);
    std::unique_ptr<TkrDiagram> d = LoadDiagram(doc);
    ASSERT_EQ(d->ModelViewCount(), 3);

    // The figures expected on each page by class. On the first page 6 + 3 + 1 make 10 boxes and 3
    // + 3 + 4 make 10 links.
    const struct
    {
        const char16_t *caption;
        int entities, views, subtypes, relations, subLinks, viewLinks, shapes, lines, connectors;
    } pages[] = {
        {u"全体図", 6, 3, 1, 3, 3, 4, 0, 0, 0},
        {u"物理図", 5, 0, 0, 4, 0, 0, 0, 0, 0},
        {u"注記", 1, 0, 0, 0, 0, 0, 4, 1, 2},
    };
    for (int i = 0; i < 3; ++i) {
        const TkrModelView *v = d->ModelView(i);
        const auto &k = pages[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(v->Caption(), QString::fromUtf16(k.caption));
        EXPECT_EQ(Count<TkrEntity>(v->RItems()), k.entities);
        EXPECT_EQ(Count<TkrView>(v->RItems()), k.views);
        EXPECT_EQ(Count<TkrSubType>(v->RItems()), k.subtypes);
        EXPECT_EQ(Count<TkrRelation>(v->LItems()), k.relations);
        EXPECT_EQ(Count<TkrSubTypeRelation>(v->LItems()), k.subLinks);
        EXPECT_EQ(Count<TkrViewRelation>(v->LItems()), k.viewLinks);
        EXPECT_EQ(Count<TkrShape>(v->Shapes()), k.shapes);
        EXPECT_EQ(Count<TkrShapeLine>(v->Shapes()), k.lines);
        EXPECT_EQ(Count<TkrShapeConnect>(v->Shapes()), k.connectors);
        // The totals catch a figure of a kind not counted above, and one counted twice because its
        // class derives from another.
        EXPECT_EQ(v->RItems().size(), k.entities + k.views + k.subtypes);
        EXPECT_EQ(v->LItems().size(), k.relations + k.subLinks + k.viewLinks);
        EXPECT_EQ(v->Shapes().size(), k.shapes + k.lines + k.connectors);
    }
    // The same entity shows on several pages, once on each.
    const TkrModelView *all = d->ModelView(0);
    for (const TkrRectObject *o : all->RItems())
        if (auto *e = dynamic_cast<const TkrEntity *>(o))
            EXPECT_EQ(e->Instance()->FindDrawObject(all), e);
    // Tested before anything is stored, since loading alone must not mark the diagram as changed.
    EXPECT_FALSE(d->Modified());

    StoreDiagram(*d, doc);
    // The elements read from the file are still in doc here, so StoreDiagram has to replace them
    // and not add to them.
    EXPECT_EQ(ModelDocumentBytes(doc), bytes);
    d.reset(); // the pages go before the model root
}

TEST(DiagramFile, APageReadTwiceGivesTheSameFiguresInTheSameOrder)
{
    TkrModelDocumentData doc = LoadModelDocumentBytes(FixtureBytes());
    std::unique_ptr<TkrDiagram> d = LoadDiagram(doc);
    // Figures come back in file order: drawing order and z-order of shapes.
    const TkrModelView *notes = d->ModelView(2);
    QStringList kinds;
    // Connectors are tested first and lines second; whatever is neither counts as S. One letter
    // for each figure turns the order into a string that is easy to compare.
    for (const TkrDrawObject *o : notes->Shapes())
        kinds << (dynamic_cast<const TkrShapeConnect *>(o) ? u"C"_s
                  : dynamic_cast<const TkrShapeLine *>(o)  ? u"L"_s
                                                           : u"S"_s);
    EXPECT_EQ(kinds.join(QString()), u"SSSSLCC"_s);
    d.reset();
}

TEST(DiagramFile, DeletingAPageLeavesTheOthersAndTheModel)
{
    TkrModelDocumentData doc = LoadModelDocumentBytes(FixtureBytes());
    std::unique_ptr<TkrDiagram> d = LoadDiagram(doc);
    TkrModelView *physical = d->ModelView(1);
    // From here on the pointer is only compared as an address and never followed, because its page
    // is gone.
    d->DeleteModelView(physical);
    ASSERT_EQ(d->ModelViewCount(), 2);
    // The entities keep their figures on the other pages and nothing dangles.
    for (const TkrEntityInstance *e : doc.Model->Entities())
        for (const TkrDrawObjectIntf *f : e->DrawObjects())
            EXPECT_NE(f->OwnerView(), physical);
    StoreDiagram(*d, doc);
    const QByteArray saved = ModelDocumentBytes(doc);
    d.reset();
    TkrModelDocumentData again = LoadModelDocumentBytes(saved);
    std::unique_ptr<TkrDiagram> d2 = LoadDiagram(again);
    // The reloaded file holds two pages, so the deleted one was not written back from the elements
    // read at the start.
    EXPECT_EQ(d2->ModelViewCount(), 2);
    StoreDiagram(*d2, again);
    // Compares against the file saved without the page, not against the fixture, which still has
    // three.
    EXPECT_EQ(ModelDocumentBytes(again), saved);
    d2.reset();
}

// Every page painted at zoom 1 and 0.5 into the build tree, for a person to
// look at; each must carry ink and its Japanese names must come out in a CJK
// font.
TEST(DiagramFile, PagesRenderAtFullAndHalfZoom)
{
    InstallFontSubstitutions();
    // Metrics are cached by font and zoom, so entries measured before the substitutions were
    // installed would still be used; clearing has to come second.
    ClearTextMetricsCache();
    TkrModelDocumentData doc = LoadModelDocumentBytes(FixtureBytes());
    std::unique_ptr<TkrDiagram> d = LoadDiagram(doc);
    for (int i = 0; i < d->ModelViewCount(); ++i) {
        TkrModelView *v = d->ModelView(i);
        for (float zoom : {1.0f, 0.5f}) {
            // Rescales the figures of the page, so PaintPage draws and sizes its image at this
            // zoom.
            v->SetZoom(zoom);
            const QImage img = PaintPage(v);
            const QString file =
                QCoreApplication::applicationDirPath() +
                u"/krerano-diagram-page%1-z%2.png"_s.arg(i + 1).arg(int(KrRound(zoom * 100)));
            ASSERT_TRUE(img.save(file)) << file.toStdString();
            const krtest::Ink ink = krtest::inkIn(img, img.rect());
            EXPECT_GT(ink.pixels, 500) << i << " at " << zoom;
            // The ink must reach over more than a quarter of the image width, so one dark spot
            // with enough pixels does not pass.
            EXPECT_GT(ink.columns, img.width() / 4) << i << " at " << zoom;
        }
    }
    const TkrBaseStyle &s = d->BaseStyle();
    for (const TkrEntityInstance *e : doc.Model->Entities())
        EXPECT_TRUE(krtest::drawnInJapaneseFont(e->Name(), ZoomFont(s.EntityNameFont, 0.5)))
            << e->Name().toStdString();
    d.reset();
}
