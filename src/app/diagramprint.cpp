#include "app/diagramprint.h"

#include <QFileInfo>
#include <QPainter>
#include <QPrinter>

#include <memory>
#include <vector>

#include "controls/krprinter.h"
#include "diagram/modelview.h"

TkrPaperMetrics PaperMetrics(const TkrPrinter &printer)
{
    TkrPaperMetrics m;
    m.PW = printer.PaperSize().width();
    m.PH = printer.PaperSize().height();
    m.PL = printer.LeftMargin();
    m.PT = printer.TopMargin();
    m.PR = printer.RightMargin();
    m.PB = printer.BottomMargin();
    m.DPI = printer.DPI();
    return m;
}

void ApplyPageSetup(TkrPrinter &printer, const TkrPrintOption &o)
{
    printer.SetPaperIndex(o.PaperIndex);
    printer.SetOrientation(o.Orientation);
    printer.Refresh();
}

namespace {
int gRecordingsMade = 0;
} // namespace

int RecordingsMade()
{
    return gRecordingsMade;
}

void PrintTo(const TkrModelView &view, TkrPrintdata &data, TkrPrinter &printer, int zoom)
{
    PrintTo(view, view.PrintOption, data, printer, zoom);
}

void PrintTo(const TkrModelView &view, const TkrPrintOption &o, TkrPrintdata &data, TkrPrinter &printer,
             int zoom)
{
    ++gRecordingsMade;
    printer.Refresh();
    const TkrPageGrid g = ComputePageGrid(view, PaperMetrics(printer), o, zoom);
    data.SetPageCountX(g.CountX);
    data.SetPageCountY(g.CountY);
    data.BeginDoc();
    try {
        for (int row = 0; row < g.CountY; ++row)
            for (int col = 0; col < g.CountX; ++col) {
                if (row || col)
                    data.NewPage();
                DrawPageFigures(view, *data.Canvas(), g, col, row);
            }
    } catch (...) {
        data.EndDoc();
        throw;
    }
    data.EndDoc();
}

TkrRecordKey ApplyRecordKey(TkrPrinter &printer, const TkrModelView &view, const TkrPrintOption &o, int zoom)
{
    ApplyPageSetup(printer, o);
    TkrRecordKey k;
    k.View = &view;
    k.Zoom = zoom;
    k.PaperIndex = printer.PaperIndex();
    k.Orientation = printer.Orientation();
    k.Paper = PaperMetrics(printer);
    k.ML = k.Paper.MMToDotsX(o.MMLeftMargin);
    k.MR = k.Paper.MMToDotsX(o.MMRightMargin);
    k.MT = k.Paper.MMToDotsY(o.MMTopMargin);
    k.MB = k.Paper.MMToDotsY(o.MMBottomMargin);
    return k;
}

TkrRecordingPtr RecordPages(TkrPrinter &printer, const TkrModelView &view, const TkrPrintOption &o, int zoom,
                            const TkrRecordingPtr &reuse)
{
    TkrRecordKey key = ApplyRecordKey(printer, view, o, zoom);
    if (reuse && reuse->Key == key)
        return reuse;
    auto made = std::make_shared<TkrRecording>();
    made->Key = std::move(key);
    made->Data = std::make_unique<TkrPrintdata>(&printer);
    PrintTo(view, o, *made->Data, printer, zoom);
    return made;
}

void PutPageOnPaper(QPainter &p, const TkrModelView &view, const TMetafileEx &page, const TkrPaperMetrics &m,
                    int x0, int y0, int index, QPoint count, const TkrPrintContext &ctx)
{
    const TkrPrintOption &o = view.PrintOption;
    const TRect area = m.PrintableArea(o);
    page.Draw(p, QPointF(x0 + area.Left, y0 + area.Top));
    const QPoint current(index % count.x() + 1, index / count.x() + 1);
    DrawHeader(p, o, m, x0, y0, current, count, ctx);
    DrawBorder(p, o, m, x0, y0);
}

void PrintToPdf(const TkrModelView &view, const TkrPrintContext &ctx, const QString &file)
{
    TkrPdfJob job;
    job.View = &view;
    job.Zoom = view.PrintOption.Zoom;
    job.Context = ctx;
    PrintToPdf(QList<TkrPdfJob>{job}, file);
}

void PrintToPdf(const QList<TkrPdfJob> &jobs, const QString &file)
{
    TkrPrinter &printer = KrPrinter();
    QPrinter &device = printer.Printer();
    const QPrinter::OutputFormat oldFormat = device.outputFormat();
    const QString oldFile = device.outputFileName();
    // Written beside the target and renamed over it, so a failed job never
    // leaves half a file.
    const QString part = file + QStringLiteral(".part");
    struct Restore
    {
        QPrinter &d;
        QPrinter::OutputFormat f;
        QString n;
        ~Restore()
        {
            d.setOutputFormat(f);
            if (f == QPrinter::PdfFormat)
                d.setOutputFileName(n);
        }
    } restore{device, oldFormat, oldFile};
    if (!jobs.isEmpty())
        ApplyPageSetup(printer, jobs.first().View->PrintOption);
    device.setOutputFormat(QPrinter::PdfFormat);
    device.setOutputFileName(part);
    {
        QPainter p;
        // Each job's pages are recorded first, against its own page setup,
        // and then played onto the paper: what the preview shows is printed.
        std::vector<TkrRecordingPtr> recorded;
        for (const TkrPdfJob &job : jobs)
            recorded.push_back(
                RecordPages(printer, *job.View, job.View->PrintOption, job.Zoom, job.Recorded));
        bool first = true;
        for (size_t k = 0; k < size_t(jobs.size()); ++k) {
            const TkrPdfJob &job = jobs[qsizetype(k)];
            const TkrModelView &view = *job.View;
            const TkrPrintdata &data = *recorded[k]->Data;
            ApplyPageSetup(printer, view.PrintOption);
            const TkrPaperMetrics m = PaperMetrics(printer);
            const QPoint count(data.PageCountX(), data.PageCountY());
            if (!p.isActive() && !p.begin(&device))
                throw EkrError(QStringLiteral("%1 を作成できません。").arg(file));
            const int copies = std::max(1, job.Copies);
            const int sets = job.Collate ? copies : 1;
            const int repeats = job.Collate ? 1 : copies;
            for (int set = 0; set < sets; ++set)
                for (int i = 0; i < data.PageCount(); ++i) {
                    if (!job.Pages.isEmpty() && !job.Pages.contains(i))
                        continue;
                    for (int r = 0; r < repeats; ++r) {
                        if (!first)
                            device.newPage();
                        first = false;
                        // The device's origin is its printable corner.
                        PutPageOnPaper(p, view, *data.GetPage(i), m, -m.PL, -m.PT, i, count, job.Context);
                    }
                }
        }
        if (p.isActive())
            p.end();
    }
    QFile::remove(file);
    if (!QFile::rename(part, file)) {
        QFile::remove(part);
        throw EkrError(QStringLiteral("%1 を作成できません。").arg(file));
    }
}
