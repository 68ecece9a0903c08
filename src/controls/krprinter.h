#pragma once
// The printer wrapper and the page recorder of diagram printing.
//
// TkrPrinter reads the metrics of the current printer (resolution, paper,
// unprintable margins, colour, collation, copies) and changes its paper,
// orientation and printer choice. Without any installed printer it works on
// Qt's PDF output device, so the metrics, the paper list and the preview still
// answer; only sending pages to a device needs RequirePrinter.
//
// TkrPrintdata records the pages of one job as pictures drawn against the
// printer's resolution and page size, so the preview can show them and the
// print code can then play them on the printer.

#include "common/krmisc.h"
#include "platform/abort.h"

#include <QList>
#include <QObject>
#include <QPicture>
#include <QPointF>
#include <QSize>
#include <QSizeF>
#include <QStringList>

#include <memory>
#include <vector>

class QPainter;
class QPrinter;

// Paper-size codes of the device (9 = A4) and their names, parallel lists.
using TPaperNumbers = QList<quint16>;
using TPaperNames = QStringList;

// The settings of the printer while they are being edited (BeginSetting ..
// EndSetting): our counterpart of the device mode.
struct TkrDevMode
{
    int PaperSize = 0; // device paper-size code
    TkrPrintOrientation Orientation = poPortrait;
};

class TkrPrinter
{
public:
    TkrPrinter();
    ~TkrPrinter();
    TkrPrinter(const TkrPrinter &) = delete;
    TkrPrinter &operator=(const TkrPrinter &) = delete;

    // The platform printer the wrapper reads and sets (owned).
    QPrinter &Printer() const { return *FPrinter; }

    // Re-reads every metric from the current printer. All values are zero
    // before the first call; call again after every change of printer, paper
    // or orientation.
    void Refresh();

    int MMToDPIX(double MMValue) const;
    int MMToDPIY(double MMValue) const;
    double DPIXToMM(int DPIValue) const;
    double DPIYToMM(int DPIValue) const;
    // Printer's vertical resolution / 96 and back, read from the device anew.
    double ScreenToPrinterRate() const;
    double PrinterToScreenRate() const;
    // Paper size minus, per side, the larger of the requested margin and the
    // unprintable one, in device units.
    int GetPrintableWidth(double MMLeftMargin, double MMRightMargin) const;
    int GetPrintableHeight(double MMTopMargin, double MMBottomMargin) const;

    // Edits the settings through PDev; EndSetting hands them to the printer,
    // which keeps its paper when it does not know the requested code.
    void BeginSetting();
    void EndSetting();
    TkrDevMode *PDev = nullptr; // points into this object while a setting is open

    int PaperIndex() const;
    void SetPaperIndex(int value);
    // Index in the list of installed printers; -1 when none is selected (no
    // printer installed). Selecting one loads that printer's defaults.
    int PrinterIndex() const;
    void SetPrinterIndex(int value);
    TkrPrintOrientation Orientation() const;
    void SetOrientation(TkrPrintOrientation value);

    // The papers the current printer offers; an empty list raises
    // "GetPaperNumbers: Cannot get nPapers" ("GetPaperNames: Cannot Get nPapers").
    TPaperNumbers GetPaperNumbers() const;
    TPaperNames GetPaperNames() const;

    // Whether an installed printer is selected; RequirePrinter raises a clear
    // message when none is, before pages go to the device.
    bool HasPrinter() const;
    void RequirePrinter() const;

    QSize DPI() const { return FDPI; }
    QSize PaperSize() const { return FPaperSize; }
    int LeftMargin() const { return FLeftMargin; }
    int TopMargin() const { return FTopMargin; }
    int RightMargin() const { return FRightMargin; }
    int BottomMargin() const { return FBottomMargin; }
    QSizeF MMPaperSize() const { return FMMPaperSize; }
    double MMLeftMargin() const { return FMMLeftMargin; }
    double MMTopMargin() const { return FMMTopMargin; }
    double MMRightMargin() const { return FMMRightMargin; }
    double MMBottomMargin() const { return FMMBottomMargin; }
    int ScaleFactor() const { return FScaleFactor; }
    QSizeF ScaledPrintableSize() const { return FScaledPrintableSize; }
    QSizeF ScaledPaperSize() const { return FScaledPaperSize; }
    double ScaledLeftMargin() const { return FScaledLeftMargin; }
    double ScaledTopMargin() const { return FScaledTopMargin; }
    double ScaledRightMargin() const { return FScaledRightMargin; }
    double ScaledBottomMargin() const { return FScaledBottomMargin; }
    bool SupportColor() const { return FSupportColor; }
    bool SupportCollate() const { return FSupportCollate; }
    bool SupportCopies() const { return FSupportCopies; }
    int MaxCopies() const { return FMaxCopies; }

private:
    // Makes the printer's page area its printable area, as a device context
    // of a printer has it.
    void useMinimumMargins();
    QList<int> paperCodes() const;

    std::unique_ptr<QPrinter> FPrinter;
    TkrDevMode FDevMode;

    QSize FDPI{0, 0};
    QSize FPrintableSize{0, 0};
    QSize FPaperSize{0, 0};
    int FLeftMargin = 0;
    int FTopMargin = 0;
    int FRightMargin = 0;
    int FBottomMargin = 0;
    QSizeF FMMPrintableSize{0, 0};
    QSizeF FMMPaperSize{0, 0};
    double FMMLeftMargin = 0;
    double FMMTopMargin = 0;
    double FMMRightMargin = 0;
    double FMMBottomMargin = 0;
    int FScaleFactor = 0;
    QSizeF FScaledPrintableSize{0, 0};
    QSizeF FScaledPaperSize{0, 0};
    double FScaledLeftMargin = 0;
    double FScaledTopMargin = 0;
    double FScaledRightMargin = 0;
    double FScaledBottomMargin = 0;
    bool FSupportColor = false;
    bool FSupportCollate = false;
    bool FSupportCopies = false;
    int FMaxCopies = 0;
};

// The process-wide printer wrapper, made on first use and freed when the
// application object goes.
TkrPrinter &KrPrinter();

// One recorded page. It measures like the printer it was recorded against
// (resolution and page size), so point sizes of fonts come out in printer
// units; Draw plays it back whole, whatever clipping the target has.
class TMetafileEx : public QPicture
{
public:
    TMetafileEx(const QSize &dpi, const QSize &pageSize);

    void Draw(QPainter &painter, const QPointF &at = QPointF()) const;
    QSize PageSize() const { return FPageSize; }
    QSize Dpi() const { return FDpi; }

protected:
    int metric(PaintDeviceMetric m) const override;

private:
    QSize FDpi;
    QSize FPageSize;
};

class TkrPrintdataError : public EkrError
{
public:
    using EkrError::EkrError;
};

class TkrPrintdata : public QObject
{
    Q_OBJECT

public:
    // Records against printer; null takes the process-wide one.
    explicit TkrPrintdata(TkrPrinter *printer = nullptr, QObject *parent = nullptr);
    ~TkrPrintdata() override;

    void BeginDoc();
    void NewPage();
    // Adds count pages that, with the current one, stay open for drawing
    // side by side (PageCanvas) until the next NewPage or EndDoc. Each
    // starts from the current page's state, as NewPage would give it.
    // room: for each new page, the bytes its recording is expected to take.
    // Pages recorded side by side would otherwise grow their buffers in
    // turns, each step moving them in memory.
    void NewPages(int count, const QList<int> &room = {});
    void EndDoc();
    bool Printing() const { return FPrinting; }
    // The canvas of the current page (owned by the recorder).
    QPainter *Canvas() const;
    // The canvas of a page still open for drawing.
    QPainter *PageCanvas(int Index) const;
    int PageCount() const { return int(FPages.size()); }
    // A page of the finished job, still owned by the recorder.
    TMetafileEx *GetPage(int Index) const;

    int PageCountX() const { return FPageCountX; }
    void SetPageCountX(int value) { FPageCountX = value; }
    int PageCountY() const { return FPageCountY; }
    void SetPageCountY(int value) { FPageCountY = value; }

private:
    void freeCanvas();
    // Ends the first count open pages.
    void endCanvases(size_t count);
    void addPage(int room = 0);

    TkrPrinter *FPrinter; // not owned
    bool FPrinting = false;
    std::vector<std::unique_ptr<TMetafileEx>> FPages;
    // The painters of the open pages, the last ones of FPages; each ends before its page is read.
    std::vector<std::unique_ptr<QPainter>> FCanvases;
    int FPageCountX = 0;
    int FPageCountY = 0;
};
