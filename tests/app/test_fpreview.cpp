// The print preview: stepping through all pages or a page list, zoom
// limits, switching sub-models, and the page as shown.

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "app/fpreview.h"
#include "app/fprint.h"
#include "diagram/entitybox.h"
#include "diagram/model.h"
#include "diagram/modelview.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "support/cjkcheck.h"

using namespace Qt::StringLiterals;

namespace {

class PreviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        diagram = std::make_unique<TkrDiagram>(&root);
        main = new TkrModelView(diagram.get());
        main->SetCaption(u"メインモデル"_s);
        sub = new TkrModelView(diagram.get());
        sub->SetCaption(u"受注"_s);
        // Spread over 3 x 2 A4 pages on the main page; one page on the other.
        Box(main, u"Customer"_s, 40, 40);
        Box(main, u"Order"_s, 700, 500);
        Box(main, u"Product"_s, 1500, 1200);
        Box(sub, u"Order"_s, 40, 40);
        ctx.FileName = u"販売.zev"_s;
        ctx.ModelName = main->Caption();
    }
    void Box(TkrModelView *v, const QString &name, int x, int y)
    {
        auto *e = new TkrEntityInstance(&root, root.MaxID());
        e->SetName(name);
        auto *b = new TkrEntity(v, e);
        b->SetOrgRect(Bounds(x, y, b->OrgWidth(), b->OrgHeight()));
    }
    QAction *Action(TfrmPreview &w, const char *name)
    {
        return w.findChild<QAction *>(QString::fromLatin1(name));
    }

    TkrModelInstance root;
    std::unique_ptr<TkrDiagram> diagram;
    TkrModelView *main = nullptr;
    TkrModelView *sub = nullptr;
    TkrPrintContext ctx;
};

TEST_F(PreviewTest, StepsThroughAllPages)
{
    TfrmPreview w(diagram.get(), main, ctx, {});
    ASSERT_EQ(w.PageCount(), 6);
    EXPECT_EQ(w.Page(), 1);
    EXPECT_FALSE(Action(w, "actPrevPage")->isEnabled());
    for (int i = 0; i < 10; ++i)
        Action(w, "actNextPage")->trigger();
    EXPECT_EQ(w.Page(), 6);
    EXPECT_FALSE(Action(w, "actNextPage")->isEnabled());
    Action(w, "actPrevPage")->trigger();
    EXPECT_EQ(w.Page(), 5);
}

TEST_F(PreviewTest, StepsThroughAPageList)
{
    TfrmPreview w(diagram.get(), main, ctx, {2, 5});
    EXPECT_EQ(w.Page(), 2);
    EXPECT_FALSE(Action(w, "actPrevPage")->isEnabled());
    Action(w, "actNextPage")->trigger();
    EXPECT_EQ(w.Page(), 5);
    EXPECT_FALSE(Action(w, "actNextPage")->isEnabled());
    Action(w, "actPrevPage")->trigger();
    EXPECT_EQ(w.Page(), 2);
    EXPECT_FALSE(Action(w, "actPrevPage")->isEnabled());
}

TEST_F(PreviewTest, ZoomRunsFromHalfToDouble)
{
    TfrmPreview w(diagram.get(), main, ctx, {});
    const QSize base = w.PageImage().size();
    for (int i = 0; i < 10; ++i)
        Action(w, "actZoomUp")->trigger();
    EXPECT_DOUBLE_EQ(w.Rate(), 2.0);
    EXPECT_FALSE(Action(w, "actZoomUp")->isEnabled());
    EXPECT_NEAR(w.PageImage().width(), base.width() * 2, 2);
    for (int i = 0; i < 10; ++i)
        Action(w, "actZoomDown")->trigger();
    EXPECT_DOUBLE_EQ(w.Rate(), 0.5);
    EXPECT_FALSE(Action(w, "actZoomDown")->isEnabled());
}

TEST_F(PreviewTest, AnotherSubModelStartsOnItsFirstPage)
{
    TfrmPreview w(diagram.get(), main, ctx, {5});
    EXPECT_EQ(w.Page(), 5);
    w.SelectModel(u"受注"_s);
    EXPECT_EQ(w.ModelView(), sub);
    EXPECT_EQ(w.PageCount(), 1);
    EXPECT_EQ(w.Page(), 1);
    EXPECT_FALSE(Action(w, "actNextPage")->isEnabled());
}

TEST_F(PreviewTest, RendersThePageNotBlank)
{
    TfrmPreview w(diagram.get(), main, ctx, {});
    w.show();
    const QImage page = w.PageImage();
    ASSERT_TRUE(page.save(QCoreApplication::applicationDirPath() + u"/krerano-preview-page.png"_s));
    EXPECT_GT(krtest::inkIn(page, page.rect()).pixels, 200);
    const QImage img = w.grab().toImage();
    ASSERT_TRUE(img.save(QCoreApplication::applicationDirPath() + u"/krerano-preview.png"_s));
    EXPECT_GT(krtest::inkIn(img, img.rect()).pixels, 200);
    EXPECT_TRUE(krtest::drawnInJapaneseFont(u"表示モデル"_s, w.font()));
}

TEST_F(PreviewTest, ShowsThePrintDialogsPagesWithoutRecordingThem)
{
    TfrmPrint dialog(diagram.get(), main, {});
    dialog.findChild<QRadioButton *>(u"rdoZoom_2"_s)->click();
    QSpinBox *zoom = dialog.findChild<QSpinBox *>(u"txtZoom"_s);
    zoom->setValue(50);
    Q_EMIT zoom->editingFinished();
    dialog.findChild<QPushButton *>(u"btnPreview"_s)->click();
    ASSERT_EQ(dialog.Result(), TfrmPrint::Outcome::Preview);

    int before = RecordingsMade();
    TfrmPreview w(diagram.get(), main, ctx, dialog.PrintPages(), nullptr, dialog.Recording());
    EXPECT_EQ(RecordingsMade(), before);
    EXPECT_EQ(w.Recording(), dialog.Recording());
    EXPECT_EQ(w.PageCount(), 2);
    // The same page as a preview that records its own.
    TfrmPreview fresh(diagram.get(), main, ctx, {});
    EXPECT_EQ(RecordingsMade(), before + 1);
    EXPECT_NE(fresh.Recording(), w.Recording());
    EXPECT_TRUE(w.PageImage() == fresh.PageImage());

    // Its "印刷(&P)" hands the pages on to the print dialog.
    before = RecordingsMade();
    TfrmPrint again(diagram.get(), main, {}, nullptr, w.Recording());
    EXPECT_EQ(RecordingsMade(), before);
    EXPECT_EQ(again.Recording(), w.Recording());
    EXPECT_EQ(again.PageCount(), QPoint(2, 1));
}

TEST_F(PreviewTest, RecordsItsOwnWhenTheHandedPagesDoNotFit)
{
    TfrmPrint dialog(diagram.get(), main, {});
    dialog.findChild<QRadioButton *>(u"grpOrientation_1"_s)->click();
    // Cancelled: the page keeps portrait, so the landscape pages are not it.
    dialog.reject();
    int before = RecordingsMade();
    TfrmPreview w(diagram.get(), main, ctx, {}, nullptr, dialog.Recording());
    EXPECT_EQ(RecordingsMade(), before + 1);
    EXPECT_NE(w.Recording(), dialog.Recording());
    EXPECT_EQ(w.PageCount(), 6);
    // Another sub-model has pages of its own.
    before = RecordingsMade();
    w.SelectModel(u"受注"_s);
    EXPECT_EQ(RecordingsMade(), before + 1);
    EXPECT_EQ(w.Recording()->Key.View, sub);
}

} // namespace
