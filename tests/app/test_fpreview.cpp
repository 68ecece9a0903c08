// The print preview: stepping through all pages or a page list, zoom
// limits, switching sub-models, and the page as shown.

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include "apptestutil.h"
#include "printfixture.h"
#include "app/fmain.h"
#include "app/fpreview.h"
#include "app/fprint.h"
#include "diagram/entitybox.h"
#include "diagram/model.h"
#include "diagram/modelview.h"
#include "diagram/relationline.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "support/cjkcheck.h"
#include "support/picturecheck.h"

using namespace Qt::StringLiterals;

namespace {

// Tests here build the preview window directly over a diagram from the printing fixture, trigger
// its actions and compare page number, rate, page image and recording identity. `main` and `sub`
// are the fixture's two model views, while in PreviewScenario below `main` is the application's
// main window. That second group goes through the real print command, so control passes from print
// dialog to preview and back inside nested modal loops.
class PreviewTest : public ::testing::Test, protected krtest::TwoPagePrintModel
{
protected:
    void SetUp() override
    {
        ctx.FileName = u"販売.zev"_s;
        ctx.ModelName = main->Caption();
    }
    // Looks the action up by object name. findChild() gives null for an unknown name and the
    // callers dereference at once, so the names must match those set in the window.
    QAction *Action(TfrmPreview &w, const char *name)
    {
        return w.findChild<QAction *>(QString::fromLatin1(name));
    }

    // Handed to each preview by reference or copy, so SetUp fills it before a test body builds its
    // window.
    TkrPrintContext ctx;
};

TEST_F(PreviewTest, CommandsShowTheirPicturesBesideTheCaptions)
{
    const krtest::ProgramImages images;
    TfrmPreview w(diagram.get(), main, ctx, {});
    EXPECT_TRUE(krtest::samePicture(w.windowIcon(), images.main.Icon(32)));
    // Pictures met so far; comparing each new one with this list catches two commands that share
    // an icon.
    QList<QImage> seen;
    for (const char *name :
         {"actPrint", "actPrevPage", "actNextPage", "actZoomUp", "actZoomDown", "actExit"}) {
        const QIcon icon = Action(w, name)->icon();
        ASSERT_FALSE(icon.isNull()) << name;
        EXPECT_FALSE(seen.contains(krtest::iconImage(icon, 20))) << name;
        seen << krtest::iconImage(icon, 20);
    }
    EXPECT_TRUE(krtest::samePicture(Action(w, "actExit")->icon(), images.button.Icon(19), 20));
}

TEST_F(PreviewTest, StepsThroughAllPages)
{
    TfrmPreview w(diagram.get(), main, ctx, {});
    // An empty page list means all pages. The exact count is asserted first because the steps
    // below rely on page 6 being the last.
    ASSERT_EQ(w.PageCount(), 6);
    EXPECT_EQ(w.Page(), 1);
    EXPECT_FALSE(Action(w, "actPrevPage")->isEnabled());
    // Five triggers lead from page 1 to page 6; the other five must leave it there, which shows
    // that stepping stops at the end.
    for (int i = 0; i < 10; ++i)
        Action(w, "actNextPage")->trigger();
    EXPECT_EQ(w.Page(), 6);
    EXPECT_FALSE(Action(w, "actNextPage")->isEnabled());
    Action(w, "actPrevPage")->trigger();
    EXPECT_EQ(w.Page(), 5);
}

TEST_F(PreviewTest, StepsThroughAPageList)
{
    // The list holds 1-based page numbers. Stepping moves through its entries, so the page after 2
    // is 5, and the ends of the list rather than of the diagram disable the actions.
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
    // The size at the opening rate. Comparing it with the image at rate 2.0 also shows that the
    // preview opens at 1.0; the tolerance of two pixels covers rounding.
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
    // Opened on page 5, a number the one-page sub-model does not have, so a list or page kept
    // across the switch would show.
    TfrmPreview w(diagram.get(), main, ctx, {5});
    EXPECT_EQ(w.Page(), 5);
    w.SelectModel(u"受注"_s);
    EXPECT_EQ(w.ModelView(), sub);
    EXPECT_EQ(w.PageCount(), 1);
    EXPECT_EQ(w.Page(), 1);
    EXPECT_FALSE(Action(w, "actNextPage")->isEnabled());
}

TEST_F(PreviewTest, OnePageChoiceFitsTheSubModelChosen)
{
    // Far wider than one A4 page at 100%.
    Box(sub, u"Invoice"_s, 3200, 300);
    // The choices are those of the print dialog's scale buttons: 0 full size, 1 fitted on one
    // page, 2 a given percentage. Just choice 1 may shrink the diagram here.
    for (int choice : {0, 1, 2}) {
        gintZoomindex = choice;
        // Set again in each round, because the fitted round writes its smaller value into this
        // option and the next round would start from it.
        sub->PrintOption.Zoom = 100;
        TfrmPreview w(diagram.get(), main, ctx, {});
        auto *list = w.findChild<QComboBox *>(u"cmbModelList"_s);
        list->setCurrentIndex(1);
        // setCurrentIndex() does not emit activated(), which Qt reserves for a choice by the user,
        // so the test sends the signal itself.
        Q_EMIT list->activated(1);
        ASSERT_EQ(w.ModelView(), sub);
        if (choice == 1) {
            EXPECT_LT(sub->PrintOption.Zoom, 100) << "the fit value is stored";
            EXPECT_EQ(w.PageCount(), 1) << "the wide diagram shows on one page";
        } else {
            EXPECT_EQ(sub->PrintOption.Zoom, 100) << choice;
            EXPECT_GT(w.PageCount(), 1) << choice;
        }
    }
    // The choice is a global that outlives the windows, so it is put back for the tests that
    // follow.
    gintZoomindex = 0;
}

using PreviewScenario = krtest::MainWindowFixture;

TEST_F(PreviewScenario, PrintButtonHandsTheChosenPagesBackToThePrintDialog)
{
    TfrmERD *w = main->NewModel();
    TkrModelView *page = w->ActivePage();
    // Three pages wide at 100%.
    auto *e = new TkrEntityInstance(w->Model()->Instance(), w->Model()->Instance()->MaxID());
    e->SetName(u"顧客"_s);
    auto *b = new TkrEntity(page, e);
    b->SetOrgRect(Bounds(1500, 40, b->OrgWidth(), b->OrgHeight()));
    page->PrintOption.Zoom = 100;
    page->PrintOption.ZoomIndex = 0;
    main->UpdateActions();
    // The steps fill these through reference captures while the print command is still running;
    // the expectations read them after it returns.
    QList<int> handedBack;
    bool mainHidden = false;
    QList<int> shown;
    // One function per modal window, in the order they open: print dialog, preview, print dialog
    // again.
    krtest::ModalSteps steps({
        [](QWidget *d) {
            auto *print = qobject_cast<TfrmPrint *>(d);
            ASSERT_NE(print, nullptr);
            const QSize c = print->CellSize();
            // Columns count from 0, so this picks page 3 and then page 1. Shift adds the second
            // click to the choice instead of replacing the first.
            for (int col : {2, 0})
                QTest::mouseClick(print->PageGrid(), Qt::LeftButton, Qt::ShiftModifier,
                                  QPoint(col * c.width() + c.width() / 2, c.height() / 2));
            d->findChild<QPushButton *>(u"btnPreview"_s)->click();
        },
        [&](QWidget *d) {
            auto *preview = qobject_cast<TfrmPreview *>(d);
            ASSERT_NE(preview, nullptr);
            // Read while the preview is open, since the main window is visible again once the
            // command ends.
            mainHidden = !main->isVisible();
            shown << preview->Page();
            preview->findChild<QAction *>(u"actNextPage"_s)->trigger();
            shown << preview->Page();
            preview->findChild<QAction *>(u"actPrint"_s)->trigger();
        },
        [&](QWidget *d) {
            auto *print = qobject_cast<TfrmPrint *>(d);
            ASSERT_NE(print, nullptr);
            handedBack = print->SelectPage();
            d->findChild<QPushButton *>(u"btnCancel"_s)->click();
        },
    });
    main->Action(u"actFilePrint"_s)->trigger();
    EXPECT_EQ(steps.Taken, 3);
    // Page() counts from 1 and SelectPage() from 0, so {1, 3} here and {0, 2} below name the same
    // pages.
    EXPECT_EQ(shown, (QList<int>{1, 3})) << "the preview steps through the chosen pages";
    EXPECT_TRUE(mainHidden) << "the preview takes the main window's place";
    EXPECT_TRUE(main->isVisible()) << "and gives it back";
    EXPECT_EQ(handedBack, (QList<int>{0, 2}));
}

TEST_F(PreviewScenario, AllModelsPreviewsTheActiveSubModelAndChoosingOneActivatesIt)
{
    TfrmERD *w = main->NewModel();
    TkrModelView *first = w->ActivePage();
    auto *second = new TkrModelView(w->Model());
    second->SetCaption(u"受注"_s);
    // Fixes the starting view explicitly, so the test does not depend on whether creating the
    // second one changed the active view.
    w->Model()->SetActiveModelView(first);
    main->UpdateActions();
    TkrModelView *previewed = nullptr;
    TkrModelView *afterChoice = nullptr;
    krtest::ModalSteps steps({
        [](QWidget *d) {
            // Chooses the range of all sub-models. The preview shows one view at a time and is
            // expected to begin with the active one.
            d->findChild<QRadioButton *>(u"rdoRange_2"_s)->click();
            d->findChild<QPushButton *>(u"btnPreview"_s)->click();
        },
        [&](QWidget *d) {
            auto *preview = qobject_cast<TfrmPreview *>(d);
            ASSERT_NE(preview, nullptr);
            previewed = preview->ModelView();
            preview->SelectModel(u"受注"_s);
            // Read before the preview closes: the choice takes effect at once and not on leaving
            // the window.
            afterChoice = w->Model()->ActiveModelView();
            d->close();
        },
    });
    main->Action(u"actFilePrint"_s)->trigger();
    EXPECT_EQ(steps.Taken, 2);
    EXPECT_EQ(previewed, first);
    EXPECT_EQ(afterChoice, second) << "the chosen sub-model becomes the active one";
    EXPECT_EQ(w->ActivePage(), second);
}

TEST_F(PreviewTest, RendersThePageNotBlank)
{
    TfrmPreview w(diagram.get(), main, ctx, {});
    w.show();
    // The page is checked apart from the window, as captions and buttons alone could supply enough
    // ink for the window's check.
    const QImage page = w.PageImage();
    ASSERT_TRUE(page.save(QCoreApplication::applicationDirPath() + u"/krerano-preview-page.png"_s));
    EXPECT_GT(krtest::inkIn(page, page.rect()).pixels, 200);
    const QImage img = w.grab().toImage();
    ASSERT_TRUE(img.save(QCoreApplication::applicationDirPath() + u"/krerano-preview.png"_s));
    EXPECT_GT(krtest::inkIn(img, img.rect()).pixels, 200);
    EXPECT_TRUE(krtest::drawnInJapaneseFont(u"表示モデル"_s, w.font()));
}

TEST_F(PreviewTest, OutlinesAndLinksAreSolidPixelsAtEveryRate)
{
    // A link from Customer down to a box below it, printed on page 1.
    auto *e = new TkrEntityInstance(&root, root.MaxID());
    e->SetName(u"Invoice"_s);
    auto *below = new TkrEntity(main, e);
    below->SetOrgRect(Bounds(40, 400, below->OrgWidth(), below->OrgHeight()));
    TkrEntity *customer = main->Entities().GetItem(0);
    auto *link = new TkrRelation(main, nullptr, customer, below);
    // Works out the line's points from the two boxes, so it has to run before they are read.
    link->CalcConnect();
    const TPointList &pts = link->Line().OrgPoints();
    ASSERT_GE(pts.size(), 2);

    TfrmPreview w(diagram.get(), main, ctx, {});
    const TkrPaperMetrics &m = w.Recording()->Key.Paper;
    const TRect area = m.PrintableArea(main->PrintOption);
    // Diagram units are 1/96 inch, so this is printer dots per unit: at 600 dpi, 600 / 96 = 6.25,
    // and x = 40 lies 250 dots into the printable area.
    const double rate = m.DPI.height() / 96.0;
    for (const double r : {0.5, 1.0, 2.0}) {
        // The window opens at 1.0, so the first round steps down and the later ones step up. The
        // rates are compared exactly, which needs the zoom steps to land on these values.
        while (w.Rate() > r)
            Action(w, "actZoomDown")->trigger();
        while (w.Rate() < r)
            Action(w, "actZoomUp")->trigger();
        ASSERT_EQ(w.Rate(), r);
        const QImage page = w.PageImage();
        page.save(QCoreApplication::applicationDirPath() + u"/krerano-preview-lines-%1.png"_s.arg(r));
        // The image spans the paper width plus 150 dots, with the paper starting 50 dots in; this
        // factor turns dots into image pixels.
        const double scale = double(page.width()) / (m.PW + 150);
        auto at = [&](double x, double y) {
            return QPoint(int((50 + area.Left + x * rate) * scale), int((50 + area.Top + y * rate) * scale));
        };
        // The darkest pixel across a line: a line of at least one pixel is
        // black there, a hairline only tints its pixels.
        auto darkest = [&](QPoint from, QPoint to) {
            int d = 255;
            // Samples along the longer axis, so no pixel column or row is skipped. The divisor of
            // at least 1 below covers two ends that fall on the same pixel.
            const int n = std::max(std::abs(to.x() - from.x()), std::abs(to.y() - from.y()));
            for (int i = 0; i <= n; ++i) {
                const int x = from.x() + (to.x() - from.x()) * i / std::max(n, 1);
                const int y = from.y() + (to.y() - from.y()) * i / std::max(n, 1);
                d = std::min(d, qGray(page.pixel(x, y)));
            }
            return d;
        };
        const TRect &b = customer->OrgRect();
        // Across the box's left edge, and across the link's vertical run.
        EXPECT_LT(darkest(at(b.Left - 6, (b.Top + b.Bottom) / 2), at(b.Left + 6, (b.Top + b.Bottom) / 2)),
                  100)
            << "box outline at rate " << r;
        // The middle point lies on the vertical run: with four points it is index 2, with two it
        // is the end point. The height is halfway between the two boxes, clear of both outlines.
        const int linkX = pts[pts.size() / 2].x();
        const int linkY = (b.Bottom + below->OrgTop()) / 2;
        EXPECT_LT(darkest(at(linkX - 6, linkY), at(linkX + 6, linkY)), 100) << "link at rate " << r;
    }
}

TEST_F(PreviewTest, ShowsThePrintDialogsPagesWithoutRecordingThem)
{
    TfrmPrint dialog(diagram.get(), main, {});
    dialog.findChild<QRadioButton *>(u"rdoZoom_2"_s)->click();
    QSpinBox *zoom = dialog.findChild<QSpinBox *>(u"txtZoom"_s);
    zoom->setValue(50);
    // setValue() does not emit editingFinished(), so the signal is sent as if the user had left
    // the field.
    Q_EMIT zoom->editingFinished();
    dialog.findChild<QPushButton *>(u"btnPreview"_s)->click();
    ASSERT_EQ(dialog.Result(), TfrmPrint::Outcome::Preview);

    // Recordings are counted across windows, so the checks use the difference from this value.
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
    // With 20 mm margins landscape cuts 2 x 3 pages, which is six as well, so the count alone
    // would not tell the two apart; the recording checks above do.
    EXPECT_EQ(w.PageCount(), 6);
    // Another sub-model has pages of its own.
    before = RecordingsMade();
    w.SelectModel(u"受注"_s);
    EXPECT_EQ(RecordingsMade(), before + 1);
    EXPECT_EQ(w.Recording()->Key.View, sub);
}

} // namespace
