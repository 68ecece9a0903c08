// The print dialog: how its settings cut the diagram into pages, picking
// pages on the grid and scaling by dragging a grid line, and the PDF that
// its job writes.

#include <gtest/gtest.h>

#include <functional>

#include <QCoreApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include "app/fprint.h"
#include "controls/krprinter.h"
#include "diagram/entitybox.h"
#include "diagram/model.h"
#include "diagram/modelview.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "support/cjkcheck.h"
#include "support/msgboxrecorder.h"

using namespace Qt::StringLiterals;

namespace {

class PrintDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        diagram = std::make_unique<TkrDiagram>(&root);
        main = new TkrModelView(diagram.get());
        main->SetCaption(u"メインモデル"_s);
        sub = new TkrModelView(diagram.get());
        sub->SetCaption(u"受注"_s);
        // 3 x 2 A4 portrait pages at 100% with 20 mm margins; one on the other.
        Box(main, u"Customer"_s, 40, 40);
        Box(main, u"Order"_s, 700, 500);
        Box(main, u"Product"_s, 1500, 1200);
        Box(sub, u"Order"_s, 40, 40);
        for (TkrModelView *v : {main, sub}) {
            TkrPagePrintOption &o = v->PrintOption;
            o.PaperIndex = 9;
            o.Orientation = poPortrait;
            o.MMLeftMargin = o.MMRightMargin = o.MMTopMargin = o.MMBottomMargin = 20;
            o.Zoom = 100;
            o.ZoomIndex = 0;
            o.RangeIndex = 0;
            o.Copies = 1;
            o.FooterC = u"&ページ番号 / &総ページ数 &モデル名"_s;
        }
    }
    void Box(TkrModelView *v, const QString &name, int x, int y)
    {
        auto *e = new TkrEntityInstance(&root, root.MaxID());
        e->SetName(name);
        auto *b = new TkrEntity(v, e);
        b->SetOrgRect(Bounds(x, y, b->OrgWidth(), b->OrgHeight()));
    }
    template <class T> static T *Find(const TfrmPrint &w, const char *name)
    {
        T *c = w.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    static void SetNumber(const TfrmPrint &w, const char *name, int value)
    {
        QSpinBox *s = Find<QSpinBox>(w, name);
        s->setValue(value);
        Q_EMIT s->editingFinished();
    }
    // Clicks the middle of grid cell (col, row).
    static void ClickCell(const TfrmPrint &w, int col, int row, Qt::KeyboardModifiers mods = {})
    {
        const QSize c = w.CellSize();
        QTest::mouseClick(w.PageGrid(), Qt::LeftButton, mods,
                          QPoint(col * c.width() + c.width() / 2, row * c.height() + c.height() / 2));
    }
    static QStringList PdfPages(const QString &pdf)
    {
        QProcess text;
        text.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
        EXPECT_TRUE(text.waitForFinished(30000));
        QStringList pages = QString::fromUtf8(text.readAllStandardOutput()).split(u'\f');
        if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
            pages.removeLast();
        return pages;
    }
    QList<TkrPdfJob> Jobs(const TfrmPrint &w) const
    {
        return w.PdfJobs([](const TkrModelView &page) {
            TkrPrintContext c;
            c.ModelName = page.Caption();
            return c;
        });
    }

    TkrModelInstance root;
    std::unique_ptr<TkrDiagram> diagram;
    TkrModelView *main = nullptr;
    TkrModelView *sub = nullptr;
};

TEST_F(PrintDialogTest, SettingsDriveThePageCount)
{
    struct Case
    {
        const char *what;
        const char *zoomChoice; // radio button to click
        int zoom;               // for the given percentage
        bool landscape;
        int sideMargin;
        QPoint pages;
    } cases[] = {
        {"full size", "rdoZoom_0", 0, false, 20, {3, 2}},
        {"half size", "rdoZoom_2", 50, false, 20, {2, 1}},
        {"landscape", "rdoZoom_0", 0, true, 20, {2, 3}},
        {"wide margins", "rdoZoom_0", 0, false, 60, {5, 2}},
        {"fit on one page", "rdoZoom_1", 0, false, 20, {1, 1}},
    };
    for (const Case &c : cases) {
        TfrmPrint w(diagram.get(), main, {});
        Find<QRadioButton>(w, c.landscape ? "grpOrientation_1" : "grpOrientation_0")->click();
        Find<QSpinBox>(w, "txtLeftMargin")->setValue(c.sideMargin);
        Find<QSpinBox>(w, "txtRightMargin")->setValue(c.sideMargin);
        Find<QRadioButton>(w, c.zoomChoice)->click();
        if (c.zoom)
            SetNumber(w, "txtZoom", c.zoom);
        EXPECT_EQ(w.PageCount(), c.pages) << c.what;
        EXPECT_EQ(Find<QSpinBox>(w, "txtZoom")->isEnabled(), c.zoom != 0) << c.what;
        // The grid shows one cell per page.
        EXPECT_EQ(w.PageGrid()->width(), w.CellSize().width() * c.pages.x() + 1) << c.what;
        if (std::string(c.zoomChoice) == "rdoZoom_1")
            EXPECT_LE(w.Zoom(), 100) << c.what;
    }
}

TEST_F(PrintDialogTest, ClickingCellsPicksPages)
{
    TfrmPrint w(diagram.get(), main, {});
    QRadioButton *all = Find<QRadioButton>(w, "rdoRange_0");
    QRadioButton *chosen = Find<QRadioButton>(w, "rdoRange_1");
    ClickCell(w, 0, 0, Qt::ShiftModifier);
    ClickCell(w, 1, 0, Qt::ShiftModifier);
    EXPECT_EQ(w.SelectPage(), (QList<int>{0, 1}));
    EXPECT_TRUE(chosen->isChecked());
    ClickCell(w, 2, 1);
    EXPECT_EQ(w.SelectPage(), QList<int>{5});
    ClickCell(w, 2, 1);
    EXPECT_TRUE(w.SelectPage().isEmpty());
    EXPECT_TRUE(all->isChecked());
    // A click outside the pages chooses nothing.
    QTest::mouseClick(w.PageGrid(), Qt::LeftButton, {}, QPoint(w.PageGrid()->width() + 50, 5));
    EXPECT_TRUE(w.SelectPage().isEmpty());
}

TEST_F(PrintDialogTest, DraggingAGridLineScales)
{
    struct Case
    {
        const char *what;
        int from, to;  // in cell widths along the first row
        int zoom;      // percentage afterwards
        bool vertical; // drag a horizontal line instead
    } cases[] = {
        {"twice as wide", 1, 2, 50, false},
        {"half as wide", 2, 1, 200, false},
        {"twice as tall", 1, 2, 50, true},
        // Onto the grid's edge the cells would have no size: nothing changes.
        {"onto the edge", 1, 0, 100, false},
    };
    for (const Case &c : cases) {
        TfrmPrint w(diagram.get(), main, {});
        ASSERT_EQ(w.Zoom(), 100);
        ClickCell(w, 0, 0);
        ASSERT_EQ(w.SelectPage().size(), 1);
        const QSize cell = w.CellSize();
        ASSERT_GT(cell.width(), 4);
        const int step = c.vertical ? cell.height() : cell.width();
        auto at = [&](int n) {
            return c.vertical ? QPoint(cell.width() / 2, n * step) : QPoint(n * step, cell.height() / 2);
        };
        QTest::mousePress(w.PageGrid(), Qt::LeftButton, {}, at(c.from));
        QTest::mouseMove(w.PageGrid(), at(c.to));
        QTest::mouseRelease(w.PageGrid(), Qt::LeftButton, {}, at(c.to));
        EXPECT_EQ(w.Zoom(), c.zoom) << c.what;
        if (c.zoom != 100) {
            EXPECT_TRUE(Find<QRadioButton>(w, "rdoZoom_2")->isChecked()) << c.what;
            EXPECT_TRUE(w.SelectPage().isEmpty()) << c.what << ": a new scale drops the chosen pages";
        }
    }
}

TEST_F(PrintDialogTest, PrintingWritesTheChosenPagesToPdf)
{
    struct Case
    {
        const char *what;
        const char *range;
        int copies;
        bool collate;
        QStringList pages; // footer page numbers, in print order
    } cases[] = {
        {"all pages", "rdoRange_0", 1, false, {u"1,1"_s, u"2,1"_s, u"3,1"_s, u"1,2"_s, u"2,2"_s, u"3,2"_s}},
        {"pages 3 and 1", "", 1, false, {u"1,1"_s, u"3,1"_s}},
        {"two collated sets", "", 2, true, {u"1,1"_s, u"3,1"_s, u"1,1"_s, u"3,1"_s}},
        {"each page twice", "", 2, false, {u"1,1"_s, u"1,1"_s, u"3,1"_s, u"3,1"_s}},
        {"every sub-model",
         "rdoRange_2",
         1,
         false,
         {u"1,1"_s, u"2,1"_s, u"3,1"_s, u"1,2"_s, u"2,2"_s, u"3,2"_s, u"1,1 / 1,1 受注"_s}},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        TfrmPrint w(diagram.get(), main, {});
        if (*c.range)
            Find<QRadioButton>(w, c.range)->click();
        else {
            ClickCell(w, 2, 0, Qt::ShiftModifier);
            ClickCell(w, 0, 0, Qt::ShiftModifier);
        }
        Find<QSpinBox>(w, "txtCopies")->setValue(c.copies);
        Find<QCheckBox>(w, "chkCollate")->setChecked(c.collate);
        Find<QPushButton>(w, "btnOk")->click();
        ASSERT_EQ(w.Result(), TfrmPrint::Outcome::Print) << c.what;
        const QString pdf = dir.filePath(QString::fromLatin1(c.what) + u".pdf"_s);
        PrintToPdf(Jobs(w), pdf);
        const QStringList pages = PdfPages(pdf);
        ASSERT_EQ(pages.size(), c.pages.size()) << c.what;
        for (int i = 0; i < pages.size(); ++i)
            EXPECT_TRUE(pages[i].simplified().contains(c.pages[i])) << c.what << " page " << i;
        // The dialog's values went into the page's settings.
        EXPECT_EQ(main->PrintOption.Copies, c.copies) << c.what;
    }
    EXPECT_EQ(TfrmPrint(diagram.get(), main, {}).PrintPages(), QList<int>()) << "range is stored";
}

TEST_F(PrintDialogTest, ChosenPagesGoToThePreviewInOrder)
{
    TfrmPrint w(diagram.get(), main, {});
    ClickCell(w, 2, 0, Qt::ShiftModifier);
    ClickCell(w, 0, 0, Qt::ShiftModifier);
    Find<QPushButton>(w, "btnPreview")->click();
    EXPECT_EQ(w.Result(), TfrmPrint::Outcome::Preview);
    EXPECT_EQ(w.PrintPages(), (QList<int>{1, 3}));
    // Pages handed in from the preview are chosen again (0-based inside).
    TfrmPrint again(diagram.get(), main, {3, 1});
    EXPECT_EQ(again.SelectPage(), (QList<int>{2, 0}));
}

TEST_F(PrintDialogTest, CancelKeepsThePageSettings)
{
    const TkrPagePrintOption before = main->PrintOption;
    TfrmPrint w(diagram.get(), main, {});
    Find<QRadioButton>(w, "grpOrientation_1")->click();
    Find<QSpinBox>(w, "txtTopMargin")->setValue(35);
    Find<QPushButton>(w, "btnCancel")->click();
    EXPECT_EQ(w.Result(), TfrmPrint::Outcome::None);
    EXPECT_EQ(main->PrintOption.Orientation, before.Orientation);
    EXPECT_EQ(main->PrintOption.MMTopMargin, before.MMTopMargin);
}

TEST_F(PrintDialogTest, PageSetupGoesToEverySubModelOnlyWhenConfirmed)
{
    for (int answer : {IDNO, IDYES}) {
        sub->PrintOption.MMTopMargin = 20;
        diagram->SetModified(false);
        TfrmPrint w(diagram.get(), main, {});
        Find<QSpinBox>(w, "txtTopMargin")->setValue(33);
        krtest::MsgBoxScript script;
        script.answers = {answer};
        Find<QPushButton>(w, "btnAllModel")->click();
        EXPECT_EQ(script.seen, QStringList{u"この設定を全てのサブモデルに反映させますか？"_s});
        EXPECT_EQ(sub->PrintOption.MMTopMargin, answer == IDYES ? 33 : 20);
        EXPECT_EQ(sub->PrintOption.Zoom, 100) << "each page keeps its own scale";
    }
}

TEST_F(PrintDialogTest, RendersNotBlank)
{
    TfrmPrint w(diagram.get(), main, {});
    w.show();
    const QImage img = w.grab().toImage();
    ASSERT_TRUE(img.save(QCoreApplication::applicationDirPath() + u"/krerano-print.png"_s));
    EXPECT_GT(krtest::inkIn(img, img.rect()).pixels, 200);
    EXPECT_TRUE(krtest::drawnInJapaneseFont(u"すべてのページ"_s, w.font()));
    // The thumbnail is drawn into the grid.
    const QImage grid = w.PageGrid()->grab().toImage();
    EXPECT_GT(krtest::inkIn(grid, grid.rect()).pixels, 50);
}

TEST_F(PrintDialogTest, ASettingRecordsAgainOnlyWhatItTouches)
{
    using Change = std::function<void(TfrmPrint &)>;
    struct Case
    {
        const char *what;
        Change change;
        int recordings; // pages recorded anew
        int thumbnails; // thumbnails drawn anew
    } cases[] = {
        {"header text", [](TfrmPrint &w) { Find<QPlainTextEdit>(w, "txtHeaderL")->setPlainText(u"&日付"_s); },
         0, 0},
        {"footer font",
         [](TfrmPrint &w) {
             QFont f = Find<QPlainTextEdit>(w, "txtFooterC")->font();
             f.setPointSize(20);
             Find<QPlainTextEdit>(w, "txtFooterC")->setFont(f);
         },
         0, 0},
        {"header position", [](TfrmPrint &w) { Find<QSpinBox>(w, "txtHeaderPos")->setValue(30); }, 0, 0},
        {"frame colour", [](TfrmPrint &w) { Find<QComboBox>(w, "cmbLineColor")->setCurrentIndex(3); }, 0, 0},
        {"frame off", [](TfrmPrint &w) { Find<QCheckBox>(w, "chkBorderLine")->click(); }, 0, 0},
        {"copies and collation",
         [](TfrmPrint &w) {
             Find<QSpinBox>(w, "txtCopies")->setValue(3);
             Find<QCheckBox>(w, "chkCollate")->click();
         },
         0, 0},
        {"every sub-model", [](TfrmPrint &w) { Find<QRadioButton>(w, "rdoRange_2")->click(); }, 0, 0},
        {"a chosen page", [](TfrmPrint &w) { ClickCell(w, 1, 0); }, 0, 0},
        // Choices that leave the pages as they are.
        {"portrait again", [](TfrmPrint &w) { Find<QRadioButton>(w, "grpOrientation_0")->click(); }, 0, 0},
        {"full size again", [](TfrmPrint &w) { Find<QRadioButton>(w, "rdoZoom_0")->click(); }, 0, 0},
        {"the same percentage", [](TfrmPrint &w) { SetNumber(w, "txtZoom", 100); }, 0, 0},
        {"top margin", [](TfrmPrint &w) { Find<QSpinBox>(w, "txtTopMargin")->setValue(35); }, 1, 0},
        // Five columns instead of three: the pages are cut with the dialog's
        // margins, not the ones the page had when it opened.
        {"side margins",
         [](TfrmPrint &w) {
             Find<QSpinBox>(w, "txtLeftMargin")->setValue(60);
             Find<QSpinBox>(w, "txtRightMargin")->setValue(60);
         },
         2, 0},
        {"paper",
         [](TfrmPrint &w) {
             QComboBox *paper = Find<QComboBox>(w, "cmbPaperName");
             paper->setCurrentIndex(paper->findData(8)); // A3
         },
         1, 0},
        {"landscape", [](TfrmPrint &w) { Find<QRadioButton>(w, "grpOrientation_1")->click(); }, 1, 0},
        {"percentage",
         [](TfrmPrint &w) {
             Find<QRadioButton>(w, "rdoZoom_2")->click();
             SetNumber(w, "txtZoom", 50);
         },
         1, 1},
    };
    for (const Case &c : cases) {
        TfrmPrint w(diagram.get(), main, {});
        const TkrRecordingPtr opened = w.Recording();
        ASSERT_TRUE(opened) << c.what << ": the dialog records on opening";
        ASSERT_EQ(w.ThumbnailsDrawn(), 1) << c.what;
        const int before = RecordingsMade();
        c.change(w);
        EXPECT_EQ(RecordingsMade() - before, c.recordings) << c.what;
        EXPECT_EQ(w.ThumbnailsDrawn() - 1, c.thumbnails) << c.what;
        EXPECT_EQ(w.Recording() == opened, c.recordings == 0) << c.what;
        // The recording always matches the grid shown.
        const TkrPrintdata &data = *w.Recording()->Data;
        EXPECT_EQ(QPoint(data.PageCountX(), data.PageCountY()), w.PageCount()) << c.what;
    }
}

TEST_F(PrintDialogTest, PrintingUsesTheDialogsRecordingAndPrintsTheSame)
{
    QTemporaryDir dir;
    for (const char *range : {"rdoRange_0", "rdoRange_2"}) {
        TfrmPrint w(diagram.get(), main, {});
        Find<QRadioButton>(w, "grpOrientation_1")->click();
        Find<QSpinBox>(w, "txtLeftMargin")->setValue(60);
        Find<QSpinBox>(w, "txtRightMargin")->setValue(60);
        Find<QRadioButton>(w, range)->click();
        Find<QPushButton>(w, "btnOk")->click();
        ASSERT_EQ(w.Result(), TfrmPrint::Outcome::Print);
        QList<TkrPdfJob> jobs = Jobs(w);
        ASSERT_EQ(jobs.first().Recorded, w.Recording()) << range;
        const QString reused = dir.filePath(u"reused.pdf"_s), fresh = dir.filePath(u"fresh.pdf"_s);
        int before = RecordingsMade();
        PrintToPdf(jobs, reused);
        // Only the other sub-model is recorded, for all of them.
        EXPECT_EQ(RecordingsMade() - before, jobs.size() - 1) << range;
        for (TkrPdfJob &job : jobs)
            job.Recorded.reset();
        before = RecordingsMade();
        PrintToPdf(jobs, fresh);
        EXPECT_EQ(RecordingsMade() - before, jobs.size()) << range;
        const QStringList pages = PdfPages(reused);
        EXPECT_EQ(pages.size(), 3 * 3 + (jobs.size() - 1)) << range << ": 3 x 3 pages with these margins";
        EXPECT_EQ(pages, PdfPages(fresh)) << range;
    }
}

TEST_F(PrintDialogTest, ARecordingThatNoLongerFitsIsNotPrinted)
{
    TfrmPrint w(diagram.get(), main, {});
    Find<QPushButton>(w, "btnOk")->click();
    QList<TkrPdfJob> jobs = Jobs(w);
    ASSERT_EQ(w.PageCount(), QPoint(3, 2));
    // The page's setup changed after the recording was made.
    main->PrintOption.Orientation = poLandscape;
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"out.pdf"_s);
    const int before = RecordingsMade();
    PrintToPdf(jobs, pdf);
    EXPECT_EQ(RecordingsMade() - before, 1);
    const QStringList pages = PdfPages(pdf);
    ASSERT_EQ(pages.size(), 6);
    EXPECT_TRUE(pages[1].simplified().contains(u"2,1 / 2,3"_s)) << pages[1].toStdString();
}

} // namespace
