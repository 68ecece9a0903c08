// The print dialog: how its settings cut the diagram into pages, picking
// pages on the grid and scaling by dragging a grid line, and the PDF that
// its job writes.

#include <gtest/gtest.h>

#include <functional>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QDir>
#include <QFile>
#include <QUrl>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include "apptestutil.h"
#include "printfixture.h"
#include "app/fmain.h"
#include "app/fprint.h"
#include "controls/krhhelp.h"
#include "controls/krprinter.h"
#include "diagram/entitybox.h"
#include "diagram/model.h"
#include "diagram/modelview.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "support/cjkcheck.h"
#include "support/msgboxrecorder.h"
#include "support/picturecheck.h"

using namespace Qt::StringLiterals;

namespace {

// Title and page sizes in points, as pdfinfo reads them.
std::pair<QString, QList<QSizeF>> PdfInfo(const QString &pdf)
{
    QProcess info;
    // The page range makes pdfinfo list a size per page instead of one for the first page; 999 is
    // just an upper bound.
    info.start(u"pdfinfo"_s, {u"-f"_s, u"1"_s, u"-l"_s, u"999"_s, pdf});
    // Also false when the program cannot be started. The expectation does not stop the function,
    // so the caller then gets an empty title and no sizes.
    EXPECT_TRUE(info.waitForFinished(30000));
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    // MultilineOption lets ^ and $ match at each line of the output instead of at its two ends.
    const QRegularExpression title(u"^Title:\\s*(.*)$"_s, QRegularExpression::MultilineOption);
    // Captures width and height: "Page 1 size: 595.28 x 841.89 pts" gives 595.28 and 841.89.
    const QRegularExpression size(u"^Page\\s+\\d+ size:\\s*([\\d.]+) x ([\\d.]+)"_s,
                                  QRegularExpression::MultilineOption);
    QList<QSizeF> sizes;
    for (auto it = size.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        sizes.append({m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    // Without a title line the capture is a null string, so the title comes back empty.
    return {title.match(text).captured(1).trimmed(), sizes};
}

// Gives both model views the same known page setup before each test and offers helpers that work a
// TfrmPrint through its child widgets, as a user would. A typical test builds a dialog, changes
// widgets, presses a button and then checks the result, the page's PrintOption or the text of a
// PDF. Closing with OK or preview writes into PrintOption, so dialogs built later in the same test
// start from those values.
class PrintDialogTest : public ::testing::Test, protected krtest::TwoPagePrintModel
{
protected:
    void SetUp() override
    {
        // 3 x 2 A4 portrait pages at 100% with 20 mm margins; one on the other.
        for (TkrModelView *v : {main, sub}) {
            // A reference, so the assignments change the view's own options.
            TkrPagePrintOption &o = v->PrintOption;
            o.PaperIndex = 9;
            o.Orientation = poPortrait;
            o.MMLeftMargin = o.MMRightMargin = o.MMTopMargin = o.MMBottomMargin = 20;
            o.Zoom = 100;
            o.ZoomIndex = 0;
            o.RangeIndex = 0;
            o.Copies = 1;
            // Prints the page's column and row, the grid's columns and rows and the model's
            // caption, for example "2,1 / 3,2" for the second page of the first row. The PDF tests
            // recognise pages by this text.
            o.FooterC = u"&ページ番号 / &総ページ数 &モデル名"_s;
        }
    }
    // Records a failure that names the missing widget but still returns null, and callers use the
    // result directly, so the type and object name must both match.
    template <class T> static T *Find(const TfrmPrint &w, const char *name)
    {
        T *c = w.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    static void SetNumber(const TfrmPrint &w, const char *name, int value)
    {
        // setValue() leaves editingFinished() unsent, so it is emitted here as if the user had
        // left the field. The zoom percentage is entered this way; the margin tests get by with
        // setValue() alone.
        QSpinBox *s = Find<QSpinBox>(w, name);
        s->setValue(value);
        Q_EMIT s->editingFinished();
    }
    // Clicks the middle of grid cell (col, row).
    static void ClickCell(const TfrmPrint &w, int col, int row, Qt::KeyboardModifiers mods = {})
    {
        // Aiming at the middle keeps the click off the grid lines, where a press starts a drag.
        // With cells 40 wide, column 2 is clicked at x = 100.
        const QSize c = w.CellSize();
        QTest::mouseClick(w.PageGrid(), Qt::LeftButton, mods,
                          QPoint(col * c.width() + c.width() / 2, row * c.height() + c.height() / 2));
    }
    static QStringList PdfPages(const QString &pdf)
    {
        QProcess text;
        // The final "-" sends the text to standard output, and -layout keeps the arrangement of
        // the page.
        text.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
        EXPECT_TRUE(text.waitForFinished(30000));
        // pdftotext ends each page with a form feed, so the split leaves one empty piece after the
        // last page. One piece at most is dropped, which keeps a blank last page in the count.
        QStringList pages = QString::fromUtf8(text.readAllStandardOutput()).split(u'\f');
        if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
            pages.removeLast();
        return pages;
    }
    QList<TkrPdfJob> Jobs(const TfrmPrint &w) const
    {
        // The callback runs per printed view and supplies the caption that the footer's model name
        // macro prints; the other context fields keep their defaults.
        return w.PdfJobs([](const TkrModelView &page) {
            TkrPrintContext c;
            c.ModelName = page.Caption();
            return c;
        });
    }
};

TEST_F(PrintDialogTest, HeaderMacrosShowAPictureEach)
{
    const krtest::ProgramImages images;
    TfrmPrint w(diagram.get(), main, {});
    // Compared at 16 pixels, so two commands whose pictures look the same at that size fail.
    QList<QImage> seen;
    for (const char *name : {"actSetFont", "actSetPage", "actSetTotal", "actSetDate", "actSetTime", "actSetFile",
                             "actSetModel", "actSetTitle", "actSetAuthor"}) {
        const QIcon icon = Find<QAction>(w, name)->icon();
        ASSERT_FALSE(icon.isNull()) << name;
        EXPECT_FALSE(seen.contains(krtest::iconImage(icon, 16))) << name;
        seen << krtest::iconImage(icon, 16);
    }
}

TEST_F(PrintDialogTest, SettingsDriveThePageCount)
{
    struct Case
    {
        const char *what;
        const char *zoomChoice; // radio button to click
        int zoom;               // for the given percentage
        bool landscape;
        int sideMargin;
        // Columns in x, rows in y. An A4 page with 20 mm side margins leaves 210 - 40 = 170 mm,
        // and with 60 mm margins 90 mm, which is why the same diagram needs three columns in one
        // case and five in the other.
        QPoint pages;
    } cases[] = {
        {"full size", "rdoZoom_0", 0, false, 20, {3, 2}},
        {"half size", "rdoZoom_2", 50, false, 20, {2, 1}},
        {"landscape", "rdoZoom_0", 0, true, 20, {2, 3}},
        {"wide margins", "rdoZoom_0", 0, false, 60, {5, 2}},
        {"fit on one page", "rdoZoom_1", 0, false, 20, {1, 1}},
    };
    for (const Case &c : cases) {
        // A new dialog per case. No case confirms it, so each starts from the setup of SetUp and
        // not from the previous case.
        TfrmPrint w(diagram.get(), main, {});
        Find<QRadioButton>(w, c.landscape ? "grpOrientation_1" : "grpOrientation_0")->click();
        Find<QSpinBox>(w, "txtLeftMargin")->setValue(c.sideMargin);
        Find<QSpinBox>(w, "txtRightMargin")->setValue(c.sideMargin);
        // Chosen before the percentage is entered, because the percentage field is enabled just
        // for that choice, as checked below.
        Find<QRadioButton>(w, c.zoomChoice)->click();
        if (c.zoom)
            SetNumber(w, "txtZoom", c.zoom);
        EXPECT_EQ(w.PageCount(), c.pages) << c.what;
        EXPECT_EQ(Find<QSpinBox>(w, "txtZoom")->isEnabled(), c.zoom != 0) << c.what;
        // The grid shows one cell per page.
        EXPECT_EQ(w.PageGrid()->width(), w.CellSize().width() * c.pages.x() + 1) << c.what;
        // Fitting may shrink the diagram but does not enlarge it beyond full size.
        if (std::string(c.zoomChoice) == "rdoZoom_1")
            EXPECT_LE(w.Zoom(), 100) << c.what;
    }
}

TEST_F(PrintDialogTest, ClickingCellsPicksPages)
{
    TfrmPrint w(diagram.get(), main, {});
    QRadioButton *all = Find<QRadioButton>(w, "rdoRange_0");
    QRadioButton *chosen = Find<QRadioButton>(w, "rdoRange_1");
    // A Shift click adds a page to the choice; picking pages also switches the range button from
    // all pages to chosen ones.
    ClickCell(w, 0, 0, Qt::ShiftModifier);
    ClickCell(w, 1, 0, Qt::ShiftModifier);
    EXPECT_EQ(w.SelectPage(), (QList<int>{0, 1}));
    EXPECT_TRUE(chosen->isChecked());
    // Without Shift the click replaces the choice. Pages are numbered row by row from 0, so column
    // 2 of row 1 in a grid of three columns is 1 * 3 + 2 = 5.
    ClickCell(w, 2, 1);
    EXPECT_EQ(w.SelectPage(), QList<int>{5});
    // Clicking the one chosen page again clears the choice, and the range falls back to all pages.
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
        // The pages grow with the line, so the diagram's scale goes the other way: 100 * from /
        // to, which is 50 for 1 to 2 and 200 for 2 to 1.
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
        // Picks a page first, so that there is a choice for the new scale to drop.
        ClickCell(w, 0, 0);
        ASSERT_EQ(w.SelectPage().size(), 1);
        // Taken before the drag, since a new scale changes the grid; the three mouse events must
        // use the same cell size.
        const QSize cell = w.CellSize();
        ASSERT_GT(cell.width(), 4);
        const int step = c.vertical ? cell.height() : cell.width();
        // A point on grid line n, halfway along the first cell's side. The middle avoids the
        // corners, where a horizontal and a vertical line meet.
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
        // Each entry is matched against the page's footer. Collated copies repeat the whole list,
        // uncollated ones repeat each page in a row.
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
            // Clicked as page 3 and then page 1, yet the expected lists begin with page 1:
            // printing follows page order, not the order of the clicks.
            ClickCell(w, 2, 0, Qt::ShiftModifier);
            ClickCell(w, 0, 0, Qt::ShiftModifier);
        }
        Find<QSpinBox>(w, "txtCopies")->setValue(c.copies);
        Find<QCheckBox>(w, "chkCollate")->setChecked(c.collate);
        Find<QPushButton>(w, "btnOk")->click();
        ASSERT_EQ(w.Result(), TfrmPrint::Outcome::Print) << c.what;
        // The case's name makes the file name, so no case reads the PDF of another.
        const QString pdf = dir.filePath(QString::fromLatin1(c.what) + u".pdf"_s);
        PrintToPdf(Jobs(w), pdf);
        const QStringList pages = PdfPages(pdf);
        // Must stop on a mismatch, because the loop below uses the same index for both lists.
        ASSERT_EQ(pages.size(), c.pages.size()) << c.what;
        // The text keeps the page's spacing, so runs of blanks are collapsed before the footer is
        // searched for.
        for (int i = 0; i < pages.size(); ++i)
            EXPECT_TRUE(pages[i].simplified().contains(c.pages[i])) << c.what << " page " << i;
        // The dialog's values went into the page's settings.
        EXPECT_EQ(main->PrintOption.Copies, c.copies) << c.what;
    }
    // The last case chose every sub-model, so a dialog opened afterwards has no list of chosen
    // pages to report.
    EXPECT_EQ(TfrmPrint(diagram.get(), main, {}).PrintPages(), QList<int>()) << "range is stored";
}

TEST_F(PrintDialogTest, ChosenPagesGoToThePreviewInOrder)
{
    TfrmPrint w(diagram.get(), main, {});
    ClickCell(w, 2, 0, Qt::ShiftModifier);
    ClickCell(w, 0, 0, Qt::ShiftModifier);
    Find<QPushButton>(w, "btnPreview")->click();
    EXPECT_EQ(w.Result(), TfrmPrint::Outcome::Preview);
    // PrintPages() is 1-based and sorted, although page 3 was clicked first.
    EXPECT_EQ(w.PrintPages(), (QList<int>{1, 3}));
    // Pages handed in from the preview are chosen again (0-based inside).
    TfrmPrint again(diagram.get(), main, {3, 1});
    // Handed-in pages keep the order they came in: 3 and 1 become 2 and 0.
    EXPECT_EQ(again.SelectPage(), (QList<int>{2, 0}));
}

TEST_F(PrintDialogTest, MarginsLeavingNoPaperAreRefused)
{
    for (const char *button : {"btnOk", "btnPreview"}) {
        // The value to compare with after the refusal. The dialog is given 60, so finding 20 again
        // shows that nothing was written.
        main->PrintOption.MMRightMargin = 20;
        TfrmPrint w(diagram.get(), main, {});
        // 150 + 60 mm of an A4 page's 210: no room for the diagram.
        Find<QSpinBox>(w, "txtLeftMargin")->setValue(150);
        Find<QSpinBox>(w, "txtRightMargin")->setValue(60);
        // With no printable width left, cutting the diagram by that width would have no sensible
        // number of columns, so the grid has to stay bounded while the user is still typing.
        EXPECT_LE(w.PageCount().x(), 12) << "the grid is not cut into slivers meanwhile";
        {
            // The script exists just for the refused click; the block ends it before a second one
            // records the accepted click.
            krtest::MsgBoxScript script;
            Find<QPushButton>(w, button)->click();
            EXPECT_EQ(script.seen, QStringList{u"余白の値を小さくして下さい。"_s}) << button;
        }
        EXPECT_EQ(w.Result(), TfrmPrint::Outcome::None) << button << ": the dialog stays open";
        EXPECT_EQ(main->PrintOption.MMRightMargin, 20) << button << ": nothing stored";
        // 100 + 20 mm leaves 90 mm of paper. The same dialog is used on, which shows that a
        // refusal does not keep it from being confirmed after a correction.
        Find<QSpinBox>(w, "txtLeftMargin")->setValue(100);
        Find<QSpinBox>(w, "txtRightMargin")->setValue(20);
        krtest::MsgBoxScript none;
        Find<QPushButton>(w, button)->click();
        EXPECT_TRUE(none.seen.isEmpty()) << button;
        EXPECT_NE(w.Result(), TfrmPrint::Outcome::None) << button;
        EXPECT_EQ(main->PrintOption.MMLeftMargin, 100) << button;
    }
}

TEST_F(PrintDialogTest, CancelKeepsThePageSettings)
{
    // A copy, not a reference: a reference would compare the options with themselves.
    const TkrPagePrintOption before = main->PrintOption;
    TfrmPrint w(diagram.get(), main, {});
    Find<QRadioButton>(w, "grpOrientation_1")->click();
    Find<QSpinBox>(w, "txtTopMargin")->setValue(35);
    Find<QPushButton>(w, "btnCancel")->click();
    EXPECT_EQ(w.Result(), TfrmPrint::Outcome::None);
    EXPECT_EQ(main->PrintOption.Orientation, before.Orientation);
    EXPECT_EQ(main->PrintOption.MMTopMargin, before.MMTopMargin);
}

TEST_F(PrintDialogTest, HelpShowsThePrintTopic)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(u"help"_s));
    QFile topic(dir.filePath(u"help/12000.html"_s));
    ASSERT_TRUE(topic.open(QIODevice::WriteOnly));
    topic.write("<p>print</p>");
    // Closing writes the buffered text out, so the topic is complete on disk before help is asked
    // for.
    topic.close();
    THTMLHelp help;
    // No such help file is created. The page expected below lies in the help folder beside it.
    help.SetHelpFile(dir.filePath(u"app.chm"_s));
    QList<QUrl> opened;
    // Stands in for the viewer: it notes the address and reports success, so no browser opens.
    help.SetViewer({[&](const QUrl &url) {
                        opened << url;
                        return true;
                    },
                    {}});
    TfrmPrint w(diagram.get(), main, {});
    Find<QPushButton>(w, "btnHelp")->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(topic.fileName()));
    EXPECT_EQ(w.Result(), TfrmPrint::Outcome::None);
}

TEST_F(PrintDialogTest, PageSetupGoesToEverySubModelOnlyWhenConfirmed)
{
    for (int answer : {IDNO, IDYES}) {
        // Put back in each round, so the expected 20 after a "no" does not depend on what an
        // earlier round stored.
        sub->PrintOption.MMTopMargin = 20;
        diagram->SetModified(false);
        TfrmPrint w(diagram.get(), main, {});
        Find<QSpinBox>(w, "txtTopMargin")->setValue(33);
        krtest::MsgBoxScript script;
        // Has to be set before the button is pressed, because the question appears and is answered
        // within click().
        script.answers = {answer};
        Find<QPushButton>(w, "btnAllModel")->click();
        EXPECT_EQ(script.seen, QStringList{u"この設定を全てのサブモデルに反映させますか？"_s});
        // 33 is the value typed into the dialog; after a "no" the sub-model keeps the 20 set at
        // the start of the round.
        EXPECT_EQ(sub->PrintOption.MMTopMargin, answer == IDYES ? 33 : 20);
        EXPECT_EQ(sub->PrintOption.Zoom, 100) << "each page keeps its own scale";
    }
}

TEST_F(PrintDialogTest, HeaderFontComesFromTheFontDialog)
{
    main->PrintOption.HeaderLFont = {u"Noto Sans Mono"_s, 11, 0x0000FF, false, true, false, false};
    // Size and colour differ from the header's font, so the checks can tell which box's font was
    // offered and whether the colour survives.
    main->PrintOption.FooterRFont = {u"Noto Sans Mono"_s, 9, 0x00FF00, false, false, false, false};
    const TkrFont untouched = main->PrintOption.HeaderLFont;
    // The first installed family, so the test does not need a particular font on the machine.
    const QString face = QFontDatabase::families().value(0);
    int asked = 0;
    QFont offered;
    // FontDialog is a static hook shared by all print dialogs. The guard puts it back on any way
    // out, also when an ASSERT leaves the test early.
    const auto restoreDialog =
        qScopeGuard([saved = TfrmPrint::FontDialog] { TfrmPrint::FontDialog = saved; });
    // Replaces the modal font dialog. It notes the font it is offered, cancels on the first call
    // and on the second returns a bold, underlined font of 14 points.
    TfrmPrint::FontDialog = [&](QFont &font, QWidget *) {
        offered = font;
        if (++asked == 1)
            return false; // cancelled
        font = QFont(face, 14);
        font.setBold(true);
        font.setUnderline(true);
        return true;
    };
    TfrmPrint w(diagram.get(), main, {});
    w.show();
    // Keyboard focus needs an active window, and the enabled state of the font command depends on
    // which box has the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QAction *setFont = Find<QAction>(w, "actSetFont");
    EXPECT_EQ(setFont->text(), u"フォント指定"_s);
    Find<QPushButton>(w, "btnOk")->setFocus();
    // Lets pending events run, so the command's state has caught up with the focus before it is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(setFont->isEnabled()) << "only while a header or footer box has the focus";

    // Each box shows its text in its own font.
    auto *headerL = Find<QPlainTextEdit>(w, "txtHeaderL");
    auto *footerR = Find<QPlainTextEdit>(w, "txtFooterR");
    EXPECT_TRUE(headerL->font().italic());
    EXPECT_EQ(headerL->font().pointSize(), 11);
    footerR->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(setFont->isEnabled());
    setFont->trigger();
    // Checked after the cancelled call: 9 is the footer's own size, while the header's would be
    // 11.
    EXPECT_EQ(offered.pointSize(), 9) << "the dialog starts from the box's font";
    EXPECT_FALSE(footerR->font().bold()) << "cancel keeps the font";
    setFont->trigger();
    EXPECT_TRUE(footerR->font().bold());
    EXPECT_EQ(footerR->font().pointSize(), 14);
    EXPECT_FALSE(headerL->font().bold()) << "only the focused box changes";

    Find<QPushButton>(w, "btnOk")->click();
    const TkrFont stored = main->PrintOption.FooterRFont;
    // The stored name is compared with the family as QFont reports it, not with the raw string.
    EXPECT_EQ(stored.Name, QFont(face).family());
    EXPECT_EQ(stored.Size, 14);
    EXPECT_TRUE(stored.Bold);
    EXPECT_TRUE(stored.Underline);
    EXPECT_FALSE(stored.Italic);
    EXPECT_EQ(stored.Color, TColor(0x00FF00)) << "the font dialog does not choose the colour";
    EXPECT_EQ(main->PrintOption.HeaderLFont, untouched) << "fonts not chosen round trip unchanged";
}

TEST_F(PrintDialogTest, EveryZoomChoiceIsKeptForThePreview)
{
    // The page asks for one fitted page while the global says full size, so the check below shows
    // that building the dialog writes the page's choice to the global.
    main->PrintOption.ZoomIndex = 1;
    gintZoomindex = 0;
    TfrmPrint w(diagram.get(), main, {});
    EXPECT_EQ(gintZoomindex, 1) << "also the choice made while filling";
    Find<QRadioButton>(w, "rdoZoom_0")->click();
    EXPECT_EQ(gintZoomindex, 0);
    // A grid line drag chooses a given percentage.
    const QSize cell = w.CellSize();
    QTest::mousePress(w.PageGrid(), Qt::LeftButton, {}, QPoint(cell.width(), cell.height() / 2));
    QTest::mouseMove(w.PageGrid(), QPoint(cell.width() * 2, cell.height() / 2));
    QTest::mouseRelease(w.PageGrid(), Qt::LeftButton, {}, QPoint(cell.width() * 2, cell.height() / 2));
    EXPECT_EQ(w.Zoom(), 50);
    EXPECT_EQ(gintZoomindex, 2);
    // Cancel does not take the choice back: the dialog has made it.
    Find<QRadioButton>(w, "rdoZoom_1")->click();
    Find<QPushButton>(w, "btnCancel")->click();
    // Unlike the page settings, which a cancelled dialog leaves alone, this choice stays.
    EXPECT_EQ(gintZoomindex, 1);
    // The global outlives the dialog, so it is put back for later tests.
    gintZoomindex = 0;
}

TEST_F(PrintDialogTest, EverySubModelPrintsOnItsOwnPaperAndScale)
{
    // The sub-model: A3 landscape at 50%, with a diagram far wider than a page.
    sub->PrintOption.PaperIndex = 8;
    sub->PrintOption.Orientation = poLandscape;
    sub->PrintOption.Zoom = 50;
    // The diagram reaches 3200 units, at 96 per inch about 847 mm and at 50% about 423 mm. A3
    // landscape with margins of 30 and 20 mm offers 370 mm, so the sub-model's own scale takes two
    // pages and the fit lies below 50.
    Box(sub, u"Invoice"_s, 3200, 300);
    struct Case
    {
        const char *what;
        const char *zoomChoice;
    } cases[] = {{"own scale", "rdoZoom_0"}, {"each fitted on one page", "rdoZoom_1"}};
    QTemporaryDir dir;
    for (const Case &c : cases) {
        TfrmPrint w(diagram.get(), main, {});
        Find<QRadioButton>(w, "rdoRange_2")->click();
        Find<QRadioButton>(w, c.zoomChoice)->click();
        Find<QSpinBox>(w, "txtLeftMargin")->setValue(30);
        Find<QPushButton>(w, "btnOk")->click();
        const QList<TkrPdfJob> jobs = Jobs(w);
        ASSERT_EQ(jobs.size(), 2) << c.what;
        EXPECT_EQ(jobs[0].View, main);
        EXPECT_EQ(jobs[1].View, sub);
        // The fit of the sub-model: its own paper, the dialog's margins.
        TkrPrintOption setup = sub->PrintOption;
        setup.MMLeftMargin = 30;
        // The shared printer must take on the sub-model's paper first, because the metrics on the
        // next line are read from it.
        ApplyPageSetup(KrPrinter(), setup);
        const int subFit = PrintFitZoom(*sub, PaperMetrics(KrPrinter()), setup);
        // At 50 or more both cases would expect nearly the same scale and could not be told apart.
        ASSERT_LT(subFit, 50) << "the fixture must need shrinking";
        const bool fit = std::string(c.zoomChoice) == "rdoZoom_1";
        // Full size in the dialog concerns the page it was opened for; the sub-model then prints
        // at its stored 50 and not at 100.
        EXPECT_EQ(jobs[1].Zoom, fit ? subFit : 50) << c.what;
        EXPECT_EQ(jobs[0].Zoom, w.Zoom()) << c.what;
        EXPECT_EQ(sub->PrintOption.Zoom, 50) << c.what << ": the other page keeps its own scale";

        const QString pdf = dir.filePath(QString::fromLatin1(c.what) + u".pdf"_s);
        PrintToPdf(jobs, pdf);
        const auto [title, sizes] = PdfInfo(pdf);
        EXPECT_EQ(title, u"KR/ER - メインモデル"_s) << c.what;
        const QStringList pages = PdfPages(pdf);
        // Two separate tools read the file, so their page counts have to agree before first and
        // last are taken as the two models.
        ASSERT_EQ(sizes.size(), pages.size()) << c.what;
        ASSERT_GE(sizes.size(), 2) << c.what;
        // The main pages are A4 portrait, the sub-model's A3 landscape.
        EXPECT_NEAR(sizes.first().width(), 595.3, 1) << c.what;
        EXPECT_NEAR(sizes.first().height(), 841.9, 1) << c.what;
        EXPECT_NEAR(sizes.last().width(), 1190.6, 1) << c.what;
        EXPECT_NEAR(sizes.last().height(), 841.9, 1) << c.what;
        // The footer prints the model's caption, so pages holding the sub-model's name are its
        // own.
        const int subPages = int(std::count_if(pages.begin(), pages.end(),
                                               [](const QString &t) { return t.contains(u"受注"_s); }));
        EXPECT_EQ(subPages, fit ? 1 : 2) << c.what << ": fitted, the wide diagram takes one page";
    }
}

TEST_F(PrintDialogTest, CopiesFollowWhatThePrinterCanDo)
{
    struct Case
    {
        int copies;
        bool collate, canCollate, canCopy;
        // Sets repeat the whole run of pages, repeats print a page several times in a row, and the
        // device copies multiply either of them.
        TkrCopyPlan plan; // device copies, device collation, sets, repeats
    } cases[] = {
        {1, false, false, false, {1, false, 1, 1}},
        // The printer does everything itself.
        {3, true, true, true, {3, true, 1, 1}},
        {3, false, true, true, {3, false, 1, 1}},
        // Copies but no collation: collated sets come from the loop.
        {3, true, false, true, {1, false, 3, 1}},
        {3, false, false, true, {3, false, 1, 1}},
        // Neither (the PDF file): whole sets, or each page in a row.
        {3, true, false, false, {1, false, 3, 1}},
        {3, false, false, false, {1, false, 1, 3}},
        // Collation without copies would give one set only: the loop copies.
        {3, true, true, false, {1, false, 3, 1}},
        {3, false, true, false, {1, false, 1, 3}},
        // A count below one prints once.
        {0, true, false, false, {1, false, 1, 1}},
    };
    for (const Case &c : cases) {
        // A plain calculation from the wish and the two abilities, so the table needs no printer.
        const TkrCopyPlan plan = PlanCopies(c.copies, c.collate, c.canCollate, c.canCopy);
        EXPECT_EQ(plan, c.plan) << c.copies << c.collate << c.canCollate << c.canCopy;
        // Whatever the split, the factors multiply to the number wanted: three collated copies on
        // a device that can do neither are 1 * 3 * 1. The max() covers a count of 0, which prints
        // once.
        EXPECT_EQ(std::max(1, c.copies), plan.DeviceCopies * plan.Sets * plan.Repeats)
            << "every copy is printed once";
    }
}

TEST_F(PrintDialogTest, PrinterListAndPropertiesWithoutAPrinter)
{
    // The result depends on the machine, so the expectations below follow this list instead of
    // fixed names.
    const QStringList installed = QPrinterInfo::availablePrinterNames();
    TfrmPrint w(diagram.get(), main, {});
    auto *list = Find<QComboBox>(w, "cmbPrinterName");
    QStringList shown;
    for (int i = 0; i < list->count(); ++i)
        shown << list->itemText(i);
    EXPECT_EQ(shown, installed.isEmpty() ? QStringList{u"PDF"_s} : installed);
    EXPECT_EQ(Find<QPushButton>(w, "btnProperty")->isEnabled(), !installed.isEmpty());
    // Runs just where no printer is installed, so that the test does not send pages to a real one.
    if (installed.isEmpty()) {
        // Sending pages to a printer needs one; the message says so.
        Find<QPushButton>(w, "btnOk")->click();
        try {
            PrintToPrinter(Jobs(w));
            // Reached just when printing returns normally; the exception is the expected way out.
            ADD_FAILURE() << "printed without a printer";
        } catch (const EkrError &e) {
            EXPECT_EQ(e.message(), u"プリンタがインストールされていません。"_s);
        }
    }
}

using PrintScenario = krtest::MainWindowFixture;

TEST_F(PrintScenario, AfterPrintingThePrinterFollowsTheLastPageWithPageLines)
{
    TfrmERD *w = main->NewModel();
    TkrModelView *first = w->ActivePage();
    first->PrintOption.PaperIndex = 9;
    first->PrintOption.Orientation = poPortrait;
    auto *second = new TkrModelView(w->Model());
    second->SetCaption(u"受注"_s);
    second->PrintOption.PaperIndex = 8;
    second->PrintOption.Orientation = poLandscape;
    // Makes the A4 portrait view the one the dialog opens with, so an A3 landscape printer
    // afterwards must come from the second view.
    w->Model()->SetActiveModelView(first);
    main->UpdateActions();
    const QString pdf = dir.path() + u"/all.pdf"_s;
    struct Case
    {
        const char *what;
        bool pageLines;
        // Cancelled and printed runs expect the same paper, so it depends on the page lines and
        // not on whether a file was written.
        QString file; // empty: the file question is cancelled
        int paper;
        TkrPrintOrientation orientation;
    } cases[] = {
        {"page lines, cancelled", true, QString(), 8, poLandscape},
        {"page lines, printed", true, pdf, 8, poLandscape},
        // Without page lines the printer keeps the dialog's paper.
        {"no page lines, cancelled", false, QString(), 9, poPortrait},
    };
    // PdfDialog is a static hook as well; the guard restores it even when the test ends early.
    const auto restoreDialog = qScopeGuard([saved = TfrmMain::PdfDialog] { TfrmMain::PdfDialog = saved; });
    for (const Case &c : cases) {
        second->SetShowPage(c.pageLines);
        // Answers the file question directly, so no window opens for it and the print dialog
        // remains the single modal step. The captured case is used within this round.
        TfrmMain::PdfDialog = [&] { return c.file; };
        krtest::ModalSteps steps({[](QWidget *d) {
            d->findChild<QRadioButton *>(u"rdoRange_2"_s)->click();
            d->findChild<QPushButton *>(u"btnOk"_s)->click();
        }});
        main->Action(u"actFilePrint"_s)->trigger();
        EXPECT_EQ(steps.Taken, 1) << c.what;
        EXPECT_EQ(KrPrinter().PaperIndex(), c.paper) << c.what;
        EXPECT_EQ(KrPrinter().Orientation(), c.orientation) << c.what;
        // Width over height must agree with the orientation, which shows that the paper size
        // belongs to the new setup and not to the previous one.
        EXPECT_EQ(KrPrinter().PaperSize().width() > KrPrinter().PaperSize().height(),
                  c.orientation == poLandscape)
            << c.what << ": the metrics were read again";
    }
    // Checked once after the loop, because one case alone names a file to write.
    EXPECT_EQ(PdfInfo(pdf).second.size(), 2) << "one page of each sub-model";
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

// A recording holds the diagram's cut pages; headers, footers, frame, copies and range are
// expected to need no new one. The thumbnail shows the diagram alone, so of these changes just a
// new scale draws it again.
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
             // A changed copy of the box's current font, so the size is the one thing that
             // differs.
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
             // Each of the two fields changes the printable width by itself, hence two recordings
             // for one case.
             Find<QSpinBox>(w, "txtLeftMargin")->setValue(60);
             Find<QSpinBox>(w, "txtRightMargin")->setValue(60);
         },
         2, 0},
        {"paper",
         [](TfrmPrint &w) {
             QComboBox *paper = Find<QComboBox>(w, "cmbPaperName");
             // Looks the entry up by its paper number, so the order of the list does not matter.
             paper->setCurrentIndex(paper->findData(8)); // A3
         },
         1, 0},
        {"landscape", [](TfrmPrint &w) { Find<QRadioButton>(w, "grpOrientation_1")->click(); }, 1, 0},
        {"percentage",
         [](TfrmPrint &w) {
             // One recording for two steps: the button alone leaves the scale at 100, and the 50
             // entered next cuts the pages anew.
             Find<QRadioButton>(w, "rdoZoom_2")->click();
             SetNumber(w, "txtZoom", 50);
         },
         1, 1},
    };
    for (const Case &c : cases) {
        TfrmPrint w(diagram.get(), main, {});
        // Kept for the identity check below: the same recording must remain when nothing was
        // recorded, and another must replace it otherwise.
        const TkrRecordingPtr opened = w.Recording();
        ASSERT_TRUE(opened) << c.what << ": the dialog records on opening";
        ASSERT_EQ(w.ThumbnailsDrawn(), 1) << c.what;
        // The counter runs across dialogs, so the case is judged by the difference. Opening the
        // dialog has already been counted here.
        const int before = RecordingsMade();
        c.change(w);
        EXPECT_EQ(RecordingsMade() - before, c.recordings) << c.what;
        EXPECT_EQ(w.ThumbnailsDrawn() - 1, c.thumbnails) << c.what;
        EXPECT_EQ(w.Recording() == opened, c.recordings == 0) << c.what;
        // The recording always matches the grid shown.
        const TkrPrintdata &data = *w.Recording()->Data;
        // Holds for unchanged and for new recordings alike; pages cut for an older setup would
        // differ from the grid the user picks from.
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
        // The job for the dialog's own page carries its recording; the remaining jobs have to
        // record while printing.
        ASSERT_EQ(jobs.first().Recorded, w.Recording()) << range;
        const QString reused = dir.filePath(u"reused.pdf"_s), fresh = dir.filePath(u"fresh.pdf"_s);
        int before = RecordingsMade();
        // One less than the jobs: none for the single page, one when the sub-model prints too.
        PrintToPdf(jobs, reused);
        // Only the other sub-model is recorded, for all of them.
        EXPECT_EQ(RecordingsMade() - before, jobs.size() - 1) << range;
        // Dropping the recordings makes the second run record each job anew, as the reference for
        // the comparison.
        for (TkrPdfJob &job : jobs)
            job.Recorded.reset();
        before = RecordingsMade();
        PrintToPdf(jobs, fresh);
        EXPECT_EQ(RecordingsMade() - before, jobs.size()) << range;
        const QStringList pages = PdfPages(reused);
        // Landscape A4 with 60 mm side margins leaves 297 - 120 = 177 mm, which gives three
        // columns; with the sub-model's single page the count is 10 instead of 9.
        EXPECT_EQ(pages.size(), 3 * 3 + (jobs.size() - 1)) << range << ": 3 x 3 pages with these margins";
        EXPECT_EQ(pages, PdfPages(fresh)) << range;
    }
}

TEST_F(PrintDialogTest, ARecordingThatNoLongerFitsIsNotPrinted)
{
    TfrmPrint w(diagram.get(), main, {});
    Find<QPushButton>(w, "btnOk")->click();
    // The job still holds the recording of the portrait pages, 3 across and 2 down.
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
    // Portrait 3 x 2 and landscape 2 x 3 both make six pages, so this count cannot show which cut
    // was printed.
    ASSERT_EQ(pages.size(), 6);
    // The second page's footer can: the new cut gives "2,1 / 2,3", the old recording would give
    // "2,1 / 3,2".
    EXPECT_TRUE(pages[1].simplified().contains(u"2,1 / 2,3"_s)) << pages[1].toStdString();
}

} // namespace
