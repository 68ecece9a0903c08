/*
 * Checks printer metrics and page recording against Qt's PDF device, so no installed printer is
 * needed. The helper refreshes the wrapper it builds, because the metrics read zero until then.
 * The recorder takes that wrapper, hands out painters between BeginDoc and EndDoc, and gives its
 * pages back after EndDoc. These pages are played onto white images and compared with the same
 * drawing done directly, by pixel for shapes and by ink box for text. The last test plays them
 * onto the PDF device and counts the pages in the file.
 */
#include "controls/krprinter.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>

namespace {

// A printer wrapper on the PDF device at a chosen resolution, with a chosen
// unprintable margin (in points) on every side.
std::unique_ptr<TkrPrinter> pdfPrinter(int dpi, double marginPt = 0)
{
    // The caller owns the wrapper. p refers to the QPrinter the wrapper hands out, so the settings
    // below reach the device that Refresh reads.
    auto printer = std::make_unique<TkrPrinter>();
    QPrinter &p = printer->Printer();
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setResolution(dpi);
    p.setPageSize(QPageSize(QPageSize::A4));
    p.setPageOrientation(QPageLayout::Portrait);
    // Given in points: 12 pt at 600 dpi becomes 12 / 72 * 600 = 100 device units. Set after size
    // and orientation, since the margins belong to the page layout those two define.
    p.setPageMargins(QMarginsF(marginPt, marginPt, marginPt, marginPt), QPageLayout::Point);
    // Has to come last: the wrapper's metrics are taken from the device here, and a setting
    // changed later needs another Refresh before the sizes are read.
    printer->Refresh();
    return printer;
}

// Runs the action and returns the text of the E it throws. An exception of another type is not
// caught here and fails the test, so the template argument checks the error's class as well as its
// message.
template <typename E> QString messageOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const E &e) {
        return e.message();
    }
    // A marker instead of an empty string, so that an action that fails to throw shows up plainly
    // in the comparison.
    return QStringLiteral("<no exception>");
}

// Bounding box of the pixels that are not white.
QRect inkBox(const QImage &image)
{
    // Starts as a null rectangle, which the first union replaces outright. An image without ink
    // therefore returns a box whose isEmpty() is true.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                box |= QRect(x, y, 1, 1);
    return box;
}

// RGB32 has no transparency, so pixels compare directly with qRgb values, which are opaque too.
QImage whiteImage(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels; without the fill, comparisons and ink boxes would
    // see random ink.
    image.fill(Qt::white);
    return image;
}

// Plays the page from its origin, one page unit to one pixel. Drawing beyond w x h is cut off, so
// callers choose an image that covers what they drew.
QImage replay(const TMetafileEx &page, int w, int h)
{
    QImage image = whiteImage(w, h);
    QPainter p(&image);
    page.Draw(p);
    return image;
}

} // namespace

// --- printer metrics

TEST(TkrPrinter, ValuesAreZeroBeforeRefresh)
{
    // Built directly rather than through the helper, because the helper would already have called
    // Refresh.
    TkrPrinter printer;
    EXPECT_EQ(printer.DPI(), QSize(0, 0));
    EXPECT_EQ(printer.PaperSize(), QSize(0, 0));
    EXPECT_EQ(printer.MaxCopies(), 0);
    EXPECT_EQ(printer.ScaleFactor(), 0);
    // Conversions without a resolution give 0 instead of dividing by zero.
    EXPECT_EQ(printer.MMToDPIX(20), 0);
    EXPECT_EQ(printer.DPIXToMM(472), 0.0);
}

TEST(TkrPrinter, UnitConversionsAt600Dpi)
{
    auto printer = pdfPrinter(600);
    EXPECT_EQ(printer->DPI(), QSize(600, 600));
    EXPECT_EQ(printer->MMToDPIX(20), 472); // 472.44
    EXPECT_EQ(printer->MMToDPIY(20), 472);
    // 472 * 25.4 / 600 = 19.981: the way back starts from the rounded whole unit, so 20 mm does
    // not return exactly.
    EXPECT_NEAR(printer->DPIXToMM(472), 19.98, 0.005);
    // 600 units at 600 dpi are one inch.
    EXPECT_NEAR(printer->DPIYToMM(600), 25.4, 1e-9);
    // The screen is taken as 96 dpi, so the rate is 6.25 and its inverse 0.16.
    EXPECT_DOUBLE_EQ(printer->ScreenToPrinterRate(), 600 / 96.0);
    EXPECT_DOUBLE_EQ(printer->PrinterToScreenRate(), 96 / 600.0);
}

TEST(TkrPrinter, PaperAndMarginsOfTheDevice)
{
    // 12 pt at 600 dpi is 100 device units of unprintable margin on each side.
    auto printer = pdfPrinter(600, 12);
    // A4 as the device measures it (Qt keeps paper sizes in whole points).
    const QSize a4 = QPageSize(QPageSize::A4).sizePixels(600);
    EXPECT_EQ(printer->PaperSize(), a4);
    // A4 in whole points is 595 x 842, and 595 / 72 * 600 gives 4958 rather than the 4961 of an
    // exact 210 mm. The tolerance of 5 covers that.
    EXPECT_NEAR(printer->PaperSize().width(), 4961, 5);  // 210 mm
    EXPECT_NEAR(printer->PaperSize().height(), 7016, 5); // 297 mm
    EXPECT_EQ(printer->LeftMargin(), 100);
    EXPECT_EQ(printer->TopMargin(), 100);
    // One unit of slack, as the far margins also depend on how the paper and printable sizes were
    // rounded.
    EXPECT_NEAR(printer->RightMargin(), 100, 1);
    EXPECT_NEAR(printer->BottomMargin(), 100, 1);
    EXPECT_NEAR(printer->MMPaperSize().width(), 210, 0.2);
    // 100 * 25.4 / 600 = 4.2333 mm.
    EXPECT_NEAR(printer->MMLeftMargin(), 4.233, 0.001);
    // At a factor of 100 the scaled values equal the plain millimetre values, which the next two
    // checks rely on.
    EXPECT_EQ(printer->ScaleFactor(), 100);
    EXPECT_DOUBLE_EQ(printer->ScaledLeftMargin(), printer->MMLeftMargin());
    EXPECT_EQ(printer->ScaledPaperSize(), printer->MMPaperSize());
    EXPECT_EQ(printer->MaxCopies(), 999);
    EXPECT_TRUE(printer->SupportColor());

    // The printable length is the paper less, on either side, the larger of the requested margin
    // and the unprintable one. For the first case that is about 4958 - 100 - 100 = 4758 units.
    const int paperW = printer->PaperSize().width();
    const int paperH = printer->PaperSize().height();
    // A requested 2 mm (47 units) is below the unprintable 100: 100 counts.
    EXPECT_EQ(printer->GetPrintableWidth(2, 2), paperW - 100 - printer->RightMargin());
    // 20 mm (472 units) is above it.
    EXPECT_EQ(printer->GetPrintableWidth(20, 2), paperW - 472 - printer->RightMargin());
    EXPECT_EQ(printer->GetPrintableHeight(20, 20), paperH - 472 - 472);
    EXPECT_EQ(printer->GetPrintableHeight(0, 20), paperH - 100 - 472);
}

TEST(TkrPrinter, PaperCodeAndOrientation)
{
    auto printer = pdfPrinter(300);
    EXPECT_EQ(printer->PaperIndex(), 9);
    EXPECT_EQ(printer->Orientation(), poPortrait);
    // Kept from the portrait sheet; the landscape check below expects the same size with its sides
    // swapped.
    const QSize a4 = printer->PaperSize();

    printer->SetPaperIndex(11); // A5
    // The new code reads back at once, while the sizes are read after a Refresh.
    EXPECT_EQ(printer->PaperIndex(), 11);
    printer->Refresh();
    EXPECT_NEAR(printer->MMPaperSize().width(), 148, 0.2);
    EXPECT_NEAR(printer->MMPaperSize().height(), 210, 0.2);

    // A code the device does not know leaves the paper as it was.
    printer->SetPaperIndex(30000);
    EXPECT_EQ(printer->PaperIndex(), 11);
    // Zero is treated like an unknown code and leaves A5 in place.
    printer->SetPaperIndex(0);
    EXPECT_EQ(printer->PaperIndex(), 11);

    // Back to A4 first, so that the landscape size can be compared with the size kept above.
    printer->SetPaperIndex(9);
    printer->SetOrientation(poLandscape);
    EXPECT_EQ(printer->Orientation(), poLandscape);
    printer->Refresh();
    EXPECT_EQ(printer->PaperSize(), a4.transposed());

    // Editing through the device settings.
    printer->BeginSetting();
    // An assertion that stops the test, because the pointer is dereferenced right after.
    ASSERT_NE(printer->PDev, nullptr);
    EXPECT_EQ(printer->PDev->PaperSize, 9);
    EXPECT_EQ(printer->PDev->Orientation, poLandscape);
    // Both fields are edited in the settings and read back from the wrapper after EndSetting,
    // which applies them together.
    printer->PDev->PaperSize = 8; // A3
    printer->PDev->Orientation = poPortrait;
    printer->EndSetting();
    // The settings pointer is valid between BeginSetting and EndSetting; code must not keep it
    // past the end.
    EXPECT_EQ(printer->PDev, nullptr);
    EXPECT_EQ(printer->PaperIndex(), 8);
    EXPECT_EQ(printer->Orientation(), poPortrait);
    printer->EndSetting(); // without BeginSetting: nothing happens
    EXPECT_EQ(printer->PaperIndex(), 8);
}

TEST(TkrPrinter, PaperListsAreParallel)
{
    auto printer = pdfPrinter(300);
    const TPaperNumbers numbers = printer->GetPaperNumbers();
    const TPaperNames names = printer->GetPaperNames();
    ASSERT_FALSE(numbers.isEmpty());
    // One index addresses both lists, so unequal lengths would pair a code with another paper's
    // name or run past the end.
    ASSERT_EQ(numbers.size(), names.size());
    // The cast matches the list's element type. A missing A4 gives -1, which the next assertion
    // stops before names.at uses it.
    const qsizetype a4 = numbers.indexOf(quint16(9));
    ASSERT_GE(a4, 0);
    EXPECT_EQ(names.at(a4), QStringLiteral("A4"));
    for (const QString &name : names)
        EXPECT_LE(name.size(), 63);
    // Every listed code can be selected.
    for (const quint16 code : {quint16(1), quint16(8), quint16(13)}) {
        ASSERT_TRUE(numbers.contains(code)) << code;
        printer->SetPaperIndex(code);
        // Reading the code back proves the selection took hold, since a refused code would leave
        // the previous one.
        EXPECT_EQ(printer->PaperIndex(), code);
    }
}

TEST(TkrPrinter, MissingPrinterGivesAClearMessage)
{
    TkrPrinter printer;
    const QStringList installed = QPrinterInfo::availablePrinterNames();
    // The outcome depends on the machine, so the test takes one of two paths. The list size is the
    // first index out of range: with two printers, index 2 must be refused.
    if (!installed.isEmpty()) {
        // With printers present, an index past the list is refused.
        EXPECT_EQ(messageOf<EkrError>([&] { printer.SetPrinterIndex(int(installed.size())); }),
                  QStringLiteral("プリンタのインデックスが範囲を超えています (%1)").arg(installed.size()));
        // The checks below hold where no printer is installed.
        return;
    }
    EXPECT_FALSE(printer.HasPrinter());
    // -1 stands for no selected printer.
    EXPECT_EQ(printer.PrinterIndex(), -1);
    const QString text = QStringLiteral("プリンタがインストールされていません。");
    EXPECT_EQ(messageOf<EkrError>([&] { printer.RequirePrinter(); }), text);
    // Even index 0 gets the message about the missing printer here, not the one about the range.
    EXPECT_EQ(messageOf<EkrError>([&] { printer.SetPrinterIndex(0); }), text);
    // Metrics and the paper list still answer, for the preview.
    printer.Refresh();
    EXPECT_GT(printer.DPI().height(), 0);
    EXPECT_GT(printer.PaperSize().width(), 0);
    EXPECT_TRUE(printer.GetPaperNumbers().contains(quint16(9)));
    // The process-wide wrapper exists and answers too.
    KrPrinter().Refresh();
    EXPECT_GT(KrPrinter().DPI().width(), 0);
}

// --- page recorder

TEST(TkrPrintdata, RefusesCallsOutOfOrder)
{
    auto printer = pdfPrinter(150);
    // The recorder gets a plain pointer and the unique_ptr stays the owner. Declared after the
    // printer, the recorder is destroyed before it.
    TkrPrintdata data(printer.get());
    const QString notStarted = QStringLiteral("印刷が開始されていません。");
    EXPECT_FALSE(data.Printing());
    EXPECT_EQ(messageOf<TkrPrintdataError>([&] { data.NewPage(); }), notStarted);
    EXPECT_EQ(messageOf<TkrPrintdataError>([&] { data.Canvas(); }), notStarted);
    EXPECT_EQ(messageOf<TkrPrintdataError>([&] { data.EndDoc(); }), notStarted);
    // The refused calls must not have left a page behind.
    EXPECT_EQ(data.PageCount(), 0);

    data.BeginDoc();
    EXPECT_TRUE(data.Printing());
    // BeginDoc opens the first page itself, so drawing can start without NewPage.
    EXPECT_EQ(data.PageCount(), 1);
    EXPECT_NE(data.Canvas(), nullptr);
    EXPECT_EQ(messageOf<TkrPrintdataError>([&] { data.BeginDoc(); }),
              QStringLiteral("既に印刷が開始されています。"));
    // Pages stay unavailable while the job is open, even though page 0 already exists and counts.
    EXPECT_EQ(messageOf<TkrPrintdataError>([&] { data.GetPage(0); }),
              QStringLiteral("印刷が完了していません。"));
    data.NewPage();
    EXPECT_EQ(data.PageCount(), 2);
    data.EndDoc();
    EXPECT_FALSE(data.Printing());
    EXPECT_EQ(messageOf<TkrPrintdataError>([&] { data.Canvas(); }), notStarted);
    EXPECT_NE(data.GetPage(1), nullptr);

    // Two pages make 0 and 1 the valid indexes, so 2 is the first one refused. A wrong index
    // raises EkrError, while calls in the wrong order were caught above as TkrPrintdataError.
    for (const int index : {-1, 2, 100}) {
        EXPECT_EQ(messageOf<EkrError>([&] { data.GetPage(index); }),
                  QStringLiteral("リストのインデックスが範囲を超えています (%1)").arg(index));
    }

    // A new job drops the pages of the last one.
    data.BeginDoc();
    data.EndDoc();
    // One page, not three: the two pages of the earlier job are gone.
    EXPECT_EQ(data.PageCount(), 1);
}

TEST(TkrPrintdata, RecordsAndReplaysPages)
{
    auto printer = pdfPrinter(150);
    TkrPrintdata data(printer.get());
    const QList<QColor> colours = {Qt::red, Qt::green, Qt::blue};
    // Page i: a filled block at (40 + 100 i, 60) and an outline, nothing else.
    auto drawPage = [](QPainter &p, int i, const QColor &colour) {
        // Pen and brush are set here on each call because NewPage carries the painter's state
        // over, while the painter for the expected image starts from Qt's defaults. Without this
        // the two could differ for reasons other than recording.
        p.setPen(Qt::NoPen);
        p.fillRect(QRect(40 + 100 * i, 60, 80, 50), colour);
        p.setPen(QPen(Qt::black, 3));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(10, 10, 400, 150));
    };
    data.BeginDoc();
    for (int i = 0; i < colours.size(); ++i) {
        // Page 0 was opened by BeginDoc; a NewPage here for it would leave a blank page in front
        // and make four.
        if (i > 0)
            data.NewPage();
        drawPage(*data.Canvas(), i, colours[i]);
    }
    data.EndDoc();
    ASSERT_EQ(data.PageCount(), 3);

    // The printable rectangle in device units, which is the size a recorded page should report.
    const QSize pageSize = printer->Printer().pageRect(QPrinter::DevicePixel).toRect().size();
    for (int i = 0; i < 3; ++i) {
        const TMetafileEx &page = *data.GetPage(i);
        EXPECT_EQ(page.PageSize(), pageSize);
        // The bounds are those of the page, not of the ink on it, and start at the origin.
        EXPECT_EQ(page.boundingRect(), QRect(QPoint(0, 0), pageSize));
        EXPECT_EQ(page.logicalDpiY(), 150);

        QImage expected = whiteImage(500, 200);
        {
            // The inner block ends the painter before the image is compared.
            QPainter p(&expected);
            drawPage(p, i, colours[i]);
        }
        const QImage played = replay(page, 500, 200);
        EXPECT_EQ(played, expected) << "page " << i;
        // Played a second time, the page is the same.
        EXPECT_EQ(replay(page, 500, 200), played);
        // The middle of the block. For page 1 that is (180, 85) inside x 140 to 219 and y 60 to
        // 109.
        EXPECT_EQ(played.pixel(40 + 100 * i + 40, 85), colours[i].rgb());
    }
    // Guards against replays that match because the pages are all alike.
    EXPECT_NE(replay(*data.GetPage(0), 500, 200), replay(*data.GetPage(1), 500, 200));
}

// Pages added side by side stay open together, each records only what is
// drawn on it, all start from the current page's state, and the next
// NewPage or EndDoc completes them all.
TEST(TkrPrintdata, PagesSideBySide)
{
    auto printer = pdfPrinter(150);
    TkrPrintdata data(printer.get());
    EXPECT_EQ(messageOf<TkrPrintdataError>([&] { data.NewPages(2); }),
              QStringLiteral("印刷が開始されていません。"));
    EXPECT_EQ(messageOf<TkrPrintdataError>([&] { data.PageCanvas(0); }),
              QStringLiteral("印刷が開始されていません。"));
    data.BeginDoc();
    // Set before the pages are added, so that the new painters can be seen to start from this
    // page's state.
    data.Canvas()->setPen(QPen(Qt::darkRed, 5));
    data.Canvas()->setBrush(Qt::yellow);
    // A count of zero is allowed while printing and adds nothing.
    data.NewPages(0);
    EXPECT_EQ(data.PageCount(), 1);
    // Room made beforehand, more than a page takes, none and too little,
    // leaves nothing of its own in the pages.
    data.NewPages(3, {1 << 16, 0, 8});
    // The first page plus three. It stays open beside them, so painters 0 to 3 can be used below.
    ASSERT_EQ(data.PageCount(), 4);
    // Canvas follows the newest page.
    EXPECT_EQ(data.Canvas(), data.PageCanvas(3));
    for (int i = 1; i < 4; ++i) {
        EXPECT_NE(data.PageCanvas(i), data.PageCanvas(i - 1));
        EXPECT_EQ(data.PageCanvas(i)->pen(), QPen(Qt::darkRed, 5)) << i;
        EXPECT_EQ(data.PageCanvas(i)->brush(), QBrush(Qt::yellow)) << i;
        EXPECT_EQ(data.PageCanvas(i)->font().pointSize(), 9) << i;
    }
    for (const int index : {-1, 4}) {
        EXPECT_EQ(messageOf<EkrError>([&] { data.PageCanvas(index); }),
                  QStringLiteral("リストのインデックスが範囲を超えています (%1)").arg(index));
    }
    // Drawn in turns, last page first.
    const QList<QColor> colours = {Qt::red, Qt::green, Qt::blue, Qt::magenta};
    // Interleaved drawing would expose painters that share a recording. Page i gets blocks at x 20
    // and x 220, y 30 + 20 i: for page 3 both start at y 90.
    for (int round = 0; round < 2; ++round)
        for (int i = 3; i >= 0; --i) {
            QPainter &p = *data.PageCanvas(i);
            p.fillRect(QRect(20 + 200 * round, 30 + 20 * i, 100, 50), colours[i]);
        }
    // A page added after them completes them; it alone stays open.
    data.NewPage();
    EXPECT_EQ(data.PageCount(), 5);
    // Page 3 still exists, but its painter is gone, and asking for it is answered like an index
    // out of range.
    EXPECT_EQ(messageOf<EkrError>([&] { data.PageCanvas(3); }),
              QStringLiteral("リストのインデックスが範囲を超えています (3)"));
    EXPECT_EQ(data.PageCanvas(4), data.Canvas());
    data.EndDoc();

    const QSize pageSize = printer->Printer().pageRect(QPrinter::DevicePixel).toRect().size();
    for (int i = 0; i < 4; ++i) {
        const TMetafileEx &page = *data.GetPage(i);
        EXPECT_EQ(page.boundingRect(), QRect(QPoint(0, 0), pageSize)) << i;
        QImage expected = whiteImage(400, 200);
        {
            // Holds just the two blocks of page i, so a block that strayed in from a neighbour
            // would make the images differ.
            QPainter p(&expected);
            for (int round = 0; round < 2; ++round)
                p.fillRect(QRect(20 + 200 * round, 30 + 20 * i, 100, 50), colours[i]);
        }
        EXPECT_EQ(replay(page, 400, 200), expected) << "page " << i;
    }
    // The page opened last received no drawing; its inherited pen and brush must not leave ink.
    EXPECT_EQ(replay(*data.GetPage(4), 400, 200), whiteImage(400, 200));
}

TEST(TkrPrintdata, FontsMeasureInPrinterUnitsAndCarryOver)
{
    auto printer = pdfPrinter(300);
    TkrPrintdata data(printer.get());
    data.BeginDoc();
    QPainter *first = data.Canvas();
    EXPECT_EQ(first->font().pointSize(), 9);
    // 9 pt at 300 dpi is 37.5 units, not the 12 pixels of a 96-dpi screen.
    EXPECT_GT(QFontInfo(first->font()).pixelSize(), 30);
    first->setPen(Qt::black);
    first->drawText(QPoint(20, 100), QStringLiteral("主キー"));

    // Changed on the first page after its text, so that the next page can be seen to take over the
    // state as it stands when NewPage is called.
    QFont bold = first->font();
    bold.setBold(true);
    bold.setPointSize(12);
    first->setFont(bold);
    first->setPen(QPen(Qt::darkRed, 5));
    first->setBrush(Qt::yellow);
    first->setCompositionMode(QPainter::CompositionMode_Multiply);
    data.NewPage();
    QPainter *second = data.Canvas();
    // The first painter is not drawn with from here on, since NewPage has completed its page.
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->font().bold());
    EXPECT_EQ(second->font().pointSize(), 12);
    EXPECT_EQ(second->pen(), QPen(Qt::darkRed, 5));
    EXPECT_EQ(second->brush(), QBrush(Qt::yellow));
    EXPECT_EQ(second->compositionMode(), QPainter::CompositionMode_Multiply);
    data.EndDoc();

    // The recorded text plays back at its printer size.
    const QRect ink = inkBox(replay(*data.GetPage(0), 400, 200));
    ASSERT_FALSE(ink.isEmpty());
    // At 37.5 units to the 9 pt font, the ink should fall between 25 and 60 pixels. Text laid out
    // for a 96 dpi screen, about 12 pixels, would fail.
    EXPECT_GT(ink.height(), 25);
    EXPECT_LT(ink.height(), 60);
}

TEST(TMetafileEx, PlaysWholeWhateverTheClipping)
{
    auto printer = pdfPrinter(150);
    TkrPrintdata data(printer.get());
    data.BeginDoc();
    data.Canvas()->fillRect(QRect(0, 0, 100, 100), Qt::blue);
    data.EndDoc();

    QImage image = whiteImage(120, 120);
    QPainter p(&image);
    // A clip far smaller than the 100 x 100 block, so the pixel at (90, 90) can be blue only if
    // Draw sets the clip aside.
    p.setClipRect(QRect(0, 0, 10, 10));
    const QRegion clipBefore = p.clipRegion();
    data.GetPage(0)->Draw(p);
    EXPECT_TRUE(p.hasClipping());
    // Draw has to put the caller's clip back afterwards, with the same region.
    EXPECT_EQ(p.clipRegion(), clipBefore);
    // Ends painting before the pixels are read.
    p.end();
    EXPECT_EQ(image.pixel(90, 90), QColor(Qt::blue).rgb());
    EXPECT_EQ(image.pixel(110, 110), qRgb(255, 255, 255));
}

TEST(TMetafileEx, TextKeepsItsPageSizeOnDevicesOfAnyResolution)
{
    // Recorded at 300 dpi, a 12 pt text is 50 page units high whatever the
    // resolution of the device the page plays on; a preview that scales the
    // page down scales the text with it.
    auto printer = pdfPrinter(300);
    TkrPrintdata data(printer.get());
    data.BeginDoc();
    // The same font object is used for the recorded and the direct text, so a difference in size
    // comes from playback.
    QFont font = data.Canvas()->font();
    font.setPointSize(12);
    data.Canvas()->setFont(font);
    data.Canvas()->setPen(Qt::black);
    data.Canvas()->drawText(QPoint(20, 100), QStringLiteral("MMMMMMMM"));
    data.EndDoc();

    auto image = [](int dpi) {
        QImage img = whiteImage(1200, 200);
        // Qt stores resolution in dots per metre: 300 / 0.0254 gives 11811. This is what makes a
        // point size on the image depend on dpi.
        img.setDotsPerMeterX(int(dpi / 0.0254));
        img.setDotsPerMeterY(int(dpi / 0.0254));
        return img;
    };
    // The reference is the text drawn without the recorder on an image of the recording's own
    // resolution.
    QImage direct = image(300);
    {
        QPainter p(&direct);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QPoint(20, 100), QStringLiteral("MMMMMMMM"));
    }
    const QRect expected = inkBox(direct);
    // Without a wide enough reference the tolerances below would accept almost no ink.
    ASSERT_GT(expected.width(), 200);
    struct Case
    {
        int dpi;
        double scale;
    };
    for (const Case &c : {Case{300, 1}, Case{96, 1}, Case{600, 1}, Case{1200, 1}, Case{300, 0.5}}) {
        QImage played = image(c.dpi);
        {
            QPainter p(&played);
            // At 0.5 the 50 unit text should shrink to 25 pixels, so width and bottom are compared
            // with half the reference.
            p.scale(c.scale, c.scale);
            data.GetPage(0)->Draw(p);
        }
        const QRect ink = inkBox(played);
        // Allows 3 pixels plus 2 percent for hinting and rounding: a 400 pixel reference may
        // differ by 11.
        EXPECT_NEAR(ink.width(), expected.width() * c.scale, 3 + expected.width() * 0.02)
            << c.dpi << " dpi at " << c.scale;
        EXPECT_NEAR(ink.bottom(), expected.bottom() * c.scale, 3) << c.dpi << " dpi at " << c.scale;
    }
}

TEST(TMetafileEx, RecordedClipsAndTransformsPlayBack)
{
    auto printer = pdfPrinter(300);
    TkrPrintdata data(printer.get());
    data.BeginDoc();
    QPainter &c = *data.Canvas();
    c.save();
    c.translate(100, 50);
    c.setClipRect(QRect(0, 0, 40, 30));
    c.fillRect(QRect(0, 0, 200, 200), Qt::blue); // only the clip's 40 x 30 shows
    // Drops the translation together with the clip, so the line that follows is in plain page
    // coordinates.
    c.restore();
    c.setPen(QPen(Qt::red, 1));
    c.drawLine(10, 150, 60, 150); // after the clip is gone
    data.EndDoc();

    QImage image = whiteImage(300, 200);
    image.setDotsPerMeterX(int(300 / 0.0254));
    image.setDotsPerMeterY(int(300 / 0.0254));
    {
        QPainter p(&image);
        // The offset moves the whole page. The clipped block lands at x 105 to 144, y 55 to 84,
        // and the line at y 155 from x 15.
        data.GetPage(0)->Draw(p, QPointF(5, 5));
    }
    EXPECT_EQ(image.pixel(105 + 20, 55 + 15), QColor(Qt::blue).rgb());
    // (150, 70) lies right of the clip and (125, 90) in the next check below it; both would be
    // blue if the clip were lost.
    EXPECT_EQ(image.pixel(105 + 45, 55 + 15), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(105 + 20, 55 + 35), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(15 + 20, 155), QColor(Qt::red).rgb());
}

TEST(TkrPrintdata, PrintsRecordedPagesToAPdfFile)
{
    // Removes the directory and the PDF when the test ends. Declared first, so it outlives the
    // printer that writes there.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("図面.pdf"));
    auto printer = pdfPrinter(300, 18);
    printer->Printer().setOutputFileName(path);

    TkrPrintdata data(printer.get());
    data.BeginDoc();
    data.Canvas()->drawText(QPoint(100, 100), QStringLiteral("エンティティ名"));
    data.NewPage();
    data.Canvas()->drawRect(QRect(100, 100, 500, 300));
    data.EndDoc();

    QPainter painter;
    // Begins after EndDoc, as GetPage refuses pages before that. Starting the painter also starts
    // the first sheet, so newPage is called from the second page on.
    ASSERT_TRUE(painter.begin(&printer->Printer()));
    for (int i = 0; i < data.PageCount(); ++i) {
        if (i > 0)
            ASSERT_TRUE(printer->Printer().newPage());
        data.GetPage(i)->Draw(painter);
    }
    // Finishes the document; the file is complete for reading after this.
    ASSERT_TRUE(painter.end());

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    // The lookahead skips the /Pages node of the page tree, which would otherwise be counted as a
    // third page.
    const QRegularExpression pageObject(QStringLiteral("/Type\\s*/Page(?!s)"));
    // Latin-1 maps each byte to one character, so binary streams in the file do not disturb the
    // search.
    EXPECT_EQ(QString::fromLatin1(pdf).count(pageObject), 2);
}
