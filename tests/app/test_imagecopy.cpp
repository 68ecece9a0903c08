// The diagram as a picture on the clipboard: SVG and PNG of one drawing at
// the sizes the scale gives.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QSvgRenderer>

#include <memory>

#include "app/imagecopy.h"
#include "common/krutils.h"
#include "diagram/entitybox.h"
#include "diagram/model.h"
#include "diagram/modelview.h"
#include "diagram/subtypebox.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/view.h"
#include "model/subtype.h"
#include "support/recordingpainter.h"

using namespace Qt::StringLiterals;

namespace {

// Copies a diagram as a picture and checks the result through the clipboard, through the mime data
// alone and through a painter. The fixture builds a model, a diagram on it and one view at zoom 1;
// the tests place figures in model units and ask for a rectangle at a zoom. Two rules give the
// expected numbers: a side becomes its scaled length plus one pixel, and the rectangle's corner
// becomes the picture's origin. The zoom handed to the copy is separate from the view's own, and
// two tests set them apart.
class ImageCopyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        diagram = std::make_unique<TkrDiagram>(&root);
        view = new TkrModelView(diagram.get());
        view->SetZoom(1.0f);
    }
    TkrEntity *Box(const QString &name, const TRect &r)
    {
        auto *e = new TkrEntityInstance(&root, root.MaxID());
        e->SetName(name);
        auto *b = new TkrEntity(view, e);
        b->SetOrgRect(r);
        return b;
    }

    // The diagram is given this object's address, so it is declared first: members are destroyed
    // in reverse order, and the model outlives the diagram.
    TkrModelInstance root;
    std::unique_ptr<TkrDiagram> diagram;
    TkrModelView *view = nullptr;
};

TEST_F(ImageCopyTest, BothFormatsAtTheScaledSize)
{
    Box(u"顧客"_s, {100, 100, 300, 250});
    Box(u"受注"_s, {600, 450, 800, 600});
    // With the view at 0.67 the model size must still be 800 by 600, which shows that GetModelSize
    // answers in model units. The copies at 100% then have to ignore the view's zoom.
    view->SetZoom(0.67f);
    const TRect whole = view->GetModelSize();
    ASSERT_EQ(whole.Right, 800);
    ASSERT_EQ(whole.Bottom, 600);
    struct Case
    {
        const char *what;
        TRect r;
        double z;
        QSize size;
    };
    // Width is (right - left) * zoom + 1, and height likewise. At 0.67 the whole is 800 * 0.67 + 1
    // = 537 by 600 * 0.67 + 1 = 403; the rectangle from 50 to 350 at 400% is 300 * 4 + 1 = 1201
    // wide.
    const QList<Case> cases = {
        {"whole at 100%", whole, 1.0, {801, 601}},
        {"whole at 50%", whole, 0.5, {401, 301}},
        {"whole at the display zoom", whole, 0.67, {537, 403}},
        {"whole at 400%", whole, 4.0, {3201, 2401}},
        {"a rectangle at 100%", {50, 50, 350, 200}, 1.0, {301, 151}},
        {"a rectangle at 400%", {50, 50, 350, 200}, 4.0, {1201, 601}},
    };
    for (const Case &c : cases) {
        CopyToImage(*view, c.r, c.z);
        // The clipboard owns this object and a new copy replaces it, so it is fetched again after
        // each CopyToImage and not deleted here.
        const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
        ASSERT_TRUE(mime) << c.what;
        ASSERT_TRUE(mime->hasImage()) << c.what;
        ASSERT_TRUE(mime->hasFormat(u"image/svg+xml"_s)) << c.what;
        const QImage img = qvariant_cast<QImage>(mime->imageData());
        EXPECT_EQ(img.size(), c.size) << c.what;
        QSvgRenderer svg(mime->data(u"image/svg+xml"_s));
        ASSERT_TRUE(svg.isValid()) << c.what;
        EXPECT_EQ(svg.viewBox().size(), c.size) << c.what;
    }
}

TEST_F(ImageCopyTest, RectangleShiftsFiguresToItsCorner)
{
    Box(u"顧客"_s, {100, 100, 300, 250});
    // Only part of the box is in the rectangle; it is drawn all the same,
    // shifted by the rectangle's corner.
    const TRect r{200, 150, 400, 300};
    QImage img(ImageCopySize(r, 1.0), QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        DrawImageCopy(*view, p, r, 1.0);
    }
    // Gray below 200 counts as ink on the white ground. Without the shift the box would start at x
    // 100 and leave its ink in the right half; shifted by 200 it runs from -100 to 100, so the ink
    // stays left.
    int inkLeft = 0, inkRight = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 200)
                (x < 100 ? inkLeft : inkRight) += 1;
    EXPECT_GT(inkLeft, 0);
    EXPECT_EQ(inkRight, 0); // the box ends at x 300, 100 into the picture
    ASSERT_TRUE(img.save(QCoreApplication::applicationDirPath() + u"/krerano-image-copy.png"_s));
}

TEST_F(ImageCopyTest, DiscriminatorLabelBesideItsJunction)
{
    // The supertype's box, which lists the attribute too, lies outside
    // every rectangle below.
    TkrEntity *parent = Box(u"顧客"_s, {1000, 600, 1200, 750});
    auto *attr = new TkrAttribute(parent->Instance(), root.MaxID());
    attr->SetName(u"区分"_s);
    auto *j = new TkrSubType(view, nullptr);
    j->SetOrgRect({470, 40, 494, 64});
    j->Instance()->SetParentEntity(parent->Instance());
    j->Instance()->SetSubTypeAttribute(attr);
    struct Case
    {
        const char *what;
        TRect r;
        double z;
        QPointF at; // the label's top-left corner in the picture
    };
    // The label lies right of the junction: a rectangle that holds only the
    // label still shows it.
    const QList<Case> cases = {
        {"whole at 100%", {0, 0, 800, 300}, 1.0, {494, 40}},
        {"whole at 200%", {0, 0, 800, 300}, 2.0, {988, 80}},
        {"the label only", {496, 30, 700, 100}, 1.0, {-2, 10}},
    };
    for (const Case &c : cases) {
        const krtest::Recording rec = krtest::record([&](QPainter &p) { DrawImageCopy(*view, p, c.r, c.z); });
        const QList<krtest::PaintCall> texts = rec.of(krtest::PaintCall::Text);
        const auto label = std::find_if(texts.begin(), texts.end(),
                                        [](const krtest::PaintCall &t) { return t.text == u"区分"_s; });
        ASSERT_NE(label, texts.end()) << c.what;
        // The junction's right edge is 494 and its top 40. For the third rectangle, whose corner
        // is (496, 30), the label therefore starts at 494 - 496 = -2 and 40 - 30 = 10; at 200%
        // from the origin it starts at 988 and 80.
        EXPECT_NEAR(label->points[0].x(), c.at.x(), 1) << c.what;
        EXPECT_GT(label->points[0].y(), c.at.y()) << c.what; // the baseline is below the top
        EXPECT_LT(label->points[0].y(), c.at.y() + 30 * c.z) << c.what;
    }
    // A rectangle away from junction and label shows neither.
    const krtest::Recording away = krtest::record([&](QPainter &p) {
        DrawImageCopy(*view, p, {0, 280, 90, 300}, 1);
    });
    EXPECT_TRUE(away.of(krtest::PaintCall::Text).isEmpty());
}

TEST_F(ImageCopyTest, ShadowsAreCopiedWhole)
{
    ASSERT_TRUE(view->ShowShadow());
    // Measured at the zoom the page shows, copied at others.
    view->SetZoom(0.67f);
    TkrEntity *entity = Box(u"顧客"_s, {100, 100, 300, 250});
    entity->CalcSize();
    auto *vi = new TkrViewInstance(&root, root.MaxID());
    vi->SetName(u"顧客一覧"_s);
    auto *viewBox = new TkrView(view, vi);
    viewBox->SetOrgRect({400, 300, 600, 450});
    viewBox->CalcSize();
    const TRect whole = view->GetModelSize();
    for (TkrRectObject *b : {static_cast<TkrRectObject *>(entity), static_cast<TkrRectObject *>(viewBox)})
        for (const double z : {0.5, 1.0, 2.0}) {
            const std::unique_ptr<QMimeData> mime(ImageCopyMime(*view, whole, z));
            const QImage png = qvariant_cast<QImage>(mime->imageData());
            QSvgRenderer svgDoc(mime->data(u"image/svg+xml"_s));
            // The same size as the PNG, so that render, which fills the whole image, maps one SVG
            // unit to one pixel and both formats can be probed at the same coordinates.
            QImage svg(png.size(), QImage::Format_RGB32);
            svg.fill(Qt::white);
            {
                QPainter p(&svg);
                svgDoc.render(&p);
            }
            // The shadow is the right and bottom strip of the box's area, S
            // pixels wide, offset by S from its top and left.
            const TRect &o = b->OrgRect();
            // 2, 4 and 8 pixels at the zooms 0.5, 1 and 2.
            const int S = int(KrRound(z * 4));
            const int right = int(KrRound(o.Right * z)), bottom = int(KrRound(o.Bottom * z));
            const int left = int(KrRound(o.Left * z)), top = int(KrRound(o.Top * z));
            for (const auto &[what, img] : {std::pair{"PNG", png}, std::pair{"SVG", svg}}) {
                img.save(QCoreApplication::applicationDirPath() +
                         u"/krerano-image-shadow-%1-%2.png"_s.arg(what).arg(z));
                auto shaded = [&img](int x, int y) { return qGray(img.pixel(x, y)) < 200; };
                for (int k = 1; k <= S; ++k) {
                    EXPECT_TRUE(shaded(right - k, (top + bottom) / 2))
                        << what << " right strip at zoom " << z << ", " << k;
                    EXPECT_TRUE(shaded((left + right) / 2, bottom - k))
                        << what << " bottom strip at zoom " << z << ", " << k;
                }
                // A box that reaches the picture's last column has nothing to probe beside it: for
                // a right edge of 1200 the picture is 1201 wide, and x 1201 would lie outside.
                if (right + 1 < img.width())
                    EXPECT_FALSE(shaded(right + 1, (top + bottom) / 2)) << what << " nothing past the box";
            }
        }
}

TEST_F(ImageCopyTest, EmptyDiagramIsOnePixel)
{
    // No figures leave an extent of zero, and the added pixel keeps the picture at 1 by 1; Qt
    // treats an image of 0 by 0 as null.
    EXPECT_EQ(ImageCopySize(view->GetModelSize(), 1.0), QSize(1, 1));
}

} // namespace
