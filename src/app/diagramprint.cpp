/*
 * Records diagram pages as paper pages and plays the recordings onto a printer or into a PDF file.
 * Both ways out meet in SendJobs, which gets each recording from RecordPages, reused or newly made
 * by PrintTo, and puts the chosen pages on paper with PutPageOnPaper. They share the one
 * KrPrinter(), whose paper and orientation change from job to job, so the page setup must be
 * applied before its metrics are read.
 */
#include "app/diagramprint.h"

#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QSet>

#include <memory>
#include <vector>

#include "controls/krprinter.h"
#include "diagram/modelview.h"

// The result is a snapshot: after another page setup it has to be taken again.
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
    // Counted before any work, so a recording that fails is counted too.
    ++gRecordingsMade;
    printer.Refresh();
    const TkrPageGrid g = ComputePageGrid(view, PaperMetrics(printer), o, zoom);
    data.SetPageCountX(g.CountX);
    data.SetPageCountY(g.CountY);
    data.BeginDoc();
    try {
        const TkrPageFigures figures(view, g, *data.Canvas());
        // All pages open at once, so a line over many pages paints once.
        const int count = g.CountX * g.CountY;
        // Sizes for the pages after the first. With CountX = 3, page 4 lies in column 4 % 3 = 1
        // and row 4 / 3 = 1, both counted from 0.
        QList<int> room;
        for (int i = 1; i < count; ++i)
            room.append(figures.RecordSizeHint(i % g.CountX, i / g.CountX));
        data.NewPages(count - 1, room);
        std::vector<QPainter *> pages(size_t(count), nullptr);
        for (int i = 0; i < count; ++i)
            pages[size_t(i)] = data.PageCanvas(i);
        figures.DrawAll(pages);
    } catch (...) {
        data.EndDoc();
        throw;
    }
    data.EndDoc();
}

// The setup goes to the printer first, because the paper metrics and the margins in dots are read
// back from it. Margins are compared in dots, so two settings in millimetres that come to the same
// dots give equal keys.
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
    // Runs even when reuse turns out to fit, so the printer is set up for o on both ways out.
    TkrRecordKey key = ApplyRecordKey(printer, view, o, zoom);
    if (reuse && reuse->Key == key)
        return reuse;
    auto made = std::make_shared<TkrRecording>();
    made->Key = std::move(key);
    made->Data = std::make_unique<TkrPrintdata>(&printer);
    // made is handed out only after this succeeds; an exception drops the unfinished recording.
    PrintTo(view, o, *made->Data, printer, zoom);
    return made;
}

void PutPageOnPaper(QPainter &p, const TkrModelView &view, const TMetafileEx &page, const TkrPaperMetrics &m,
                    int x0, int y0, int index, QPoint count, const TkrPrintContext &ctx)
{
    const TkrPrintOption &o = view.PrintOption;
    // The recorded page starts at the corner of the printable area, while header and border get
    // the paper's corner. The margins come from the view's own PrintOption.
    const TRect area = m.PrintableArea(o);
    page.Draw(p, QPointF(x0 + area.Left, y0 + area.Top));
    // From 0-based to 1-based: index 4 with 3 pages across is column 4 % 3 + 1 = 2 and row 4 / 3 +
    // 1 = 2.
    const QPoint current(index % count.x() + 1, index / count.x() + 1);
    DrawHeader(p, o, m, x0, y0, current, count, ctx);
    DrawBorder(p, o, m, x0, y0);
}

void PrintToPdf(const TkrModelView &view, const TkrPrintContext &ctx, const QString &file)
{
    TkrPdfJob job;
    // Pages stays empty, which SendJobs takes as every page.
    job.View = &view;
    job.Zoom = view.PrintOption.Zoom;
    job.Color = view.PrintOption.Color;
    job.Context = ctx;
    PrintToPdf(QList<TkrPdfJob>{job}, file);
}

// Splits the copies between device and page loop so that their product is the number asked for.
// Three collated copies on a device that copies but cannot collate give DeviceCopies 1 and Sets 3;
// uncollated they give DeviceCopies 3 and one pass. On a device that can do neither, three
// uncollated copies give Repeats 3. A count below 1 is taken as 1.
TkrCopyPlan PlanCopies(int copies, bool collate, bool supportCollate, bool supportCopies)
{
    copies = std::max(1, copies);
    TkrCopyPlan plan;
    // A device that collates but cannot copy would print a single set.
    const bool deviceCollates = supportCollate && supportCopies;
    plan.DeviceCollate = deviceCollates && collate;
    // When the loop prints whole sets, the device must stay at one copy, or three sets would come
    // out as nine.
    if (supportCopies)
        plan.DeviceCopies = collate && !deviceCollates ? 1 : copies;
    if (!deviceCollates) {
        if (collate)
            plan.Sets = copies;
        else if (!supportCopies)
            plan.Repeats = copies;
    }
    return plan;
}

QString PrintJobTitle(const TkrModelView &view)
{
    return QStringLiteral("KR/ER - ") + view.Caption();
}

void RestorePrinterFor(TkrModelView &view)
{
    // Without page lines on screen the view does not depend on the printer's paper, so nothing is
    // set back.
    if (!view.ShowPage())
        return;
    ApplyPageSetup(KrPrinter(), view.PrintOption);
    view.Repaint();
}

namespace {

enum class TkrDeviceKind { PdfFile, Printer };
void SendJobs(const QList<TkrPdfJob> &jobs, TkrDeviceKind kind, const QString &failure);

} // namespace

void PrintToPrinter(const QList<TkrPdfJob> &jobs)
{
    // Asked before any recording, so a missing printer ends the job before work is done or the
    // device is touched.
    KrPrinter().RequirePrinter();
    SendJobs(jobs, TkrDeviceKind::Printer, QStringLiteral("印刷できませんでした。"));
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
    // Puts the shared device back on every way out, exceptions included. The file name is restored
    // only if the device was writing PDF before.
    struct Restore
    {
        QPrinter &d;
        QPrinter::OutputFormat f;
        QString n;
        QPrinter::ColorMode c;
        ~Restore()
        {
            d.setOutputFormat(f);
            if (f == QPrinter::PdfFormat)
                d.setOutputFileName(n);
            d.setColorMode(c);
        }
    } restore{device, oldFormat, oldFile, device.colorMode()};
    // Qt switches to PDF by itself for a name ending in .pdf, but the name set here ends in .part,
    // so the format is set outright.
    device.setOutputFormat(QPrinter::PdfFormat);
    device.setOutputFileName(part);
    // One file, one colour mode: the dialog asks it once for every page.
    const bool color = jobs.isEmpty() || jobs.first().Color;
    device.setColorMode(color ? QPrinter::Color : QPrinter::GrayScale);
    const QString failure = QStringLiteral("%1 を作成できません。").arg(file);
    try {
        SendJobs(jobs, TkrDeviceKind::PdfFile, failure);
    } catch (...) {
        QFile::remove(part);
        throw;
    }
    // QFile::rename does not overwrite an existing file, so the old one has to go first. SendJobs
    // has already ended the painter, so the part file is complete by now.
    QFile::remove(file);
    if (!QFile::rename(part, file)) {
        QFile::remove(part);
        throw EkrError(failure);
    }
}

namespace {

// Records each job's pages and plays the chosen ones onto the printer's
// device as it is set up. A PDF file takes every job as one document; a
// printer gets one print job per diagram page, with its own title, copies,
// collation and colour.
void SendJobs(const QList<TkrPdfJob> &jobs, TkrDeviceKind kind, const QString &failure)
{
    TkrPrinter &printer = KrPrinter();
    QPrinter &device = printer.Printer();
    const bool toPrinter = kind == TkrDeviceKind::Printer;
    if (!jobs.isEmpty()) {
        // A PDF is one document begun once, so its title and first paper come from the first job;
        // a printer gets its title again for each job below.
        ApplyPageSetup(printer, jobs.first().View->PrintOption);
        device.setDocName(PrintJobTitle(*jobs.first().View));
    }
    {
        QPainter p;
        // Each job's pages are recorded first, against its own page setup,
        // and then played onto the paper: what the preview shows is printed.
        std::vector<TkrRecordingPtr> recorded;
        // Everything is recorded before the painter begins, since recording itself changes the
        // printer's page setup.
        for (const TkrPdfJob &job : jobs)
            recorded.push_back(
                RecordPages(printer, *job.View, job.View->PrintOption, job.Zoom, job.Recorded));
        bool first = true;
        for (size_t k = 0; k < size_t(jobs.size()); ++k) {
            const TkrPdfJob &job = jobs[qsizetype(k)];
            const TkrModelView &view = *job.View;
            const TkrPrintdata &data = *recorded[k]->Data;
            // Recording has left the printer on the last job's setup, so this job's own is applied
            // again before its metrics are read.
            ApplyPageSetup(printer, view.PrintOption);
            const TkrPaperMetrics m = PaperMetrics(printer);
            const QPoint count(data.PageCountX(), data.PageCountY());
            // Passing false twice puts all the copying on the loop: pages 1 and 2 in two copies
            // come out as 1 2 1 2 when collated, else as 1 1 2 2.
            const TkrCopyPlan plan = toPrinter ? PlanCopies(job.Copies, job.Collate, printer.SupportCollate(),
                                                            printer.SupportCopies())
                                               : PlanCopies(job.Copies, job.Collate, false, false);
            if (toPrinter) {
                // Title, copies, collation and colour belong to the print job, so they are set
                // before the painter begins it.
                device.setDocName(PrintJobTitle(view));
                device.setCopyCount(plan.DeviceCopies);
                device.setCollateCopies(plan.DeviceCollate);
                if (printer.SupportColor())
                    device.setColorMode(job.Color ? QPrinter::Color : QPrinter::GrayScale);
                // Beginning a print job already opens its first page, so newPage is skipped once
                // per job. In a PDF first stays false after the first page, and a later job starts
                // on a new page.
                first = true;
            }
            // For a PDF the painter stays active from job to job; for a printer it was ended after
            // the last one and begins anew.
            if (!p.isActive() && !p.begin(&device))
                throw EkrError(failure);
            // A set, so the order of the list has no effect and a page listed twice is not printed
            // twice.
            const QSet<int> chosen(job.Pages.cbegin(), job.Pages.cend());
            try {
                for (int set = 0; set < plan.Sets; ++set)
                    for (int i = 0; i < data.PageCount(); ++i) {
                        if (!chosen.isEmpty() && !chosen.contains(i))
                            continue;
                        for (int r = 0; r < plan.Repeats; ++r) {
                            if (!first && !device.newPage())
                                throw EkrError(failure);
                            first = false;
                            // The device's origin is its printable corner.
                            PutPageOnPaper(p, view, *data.GetPage(i), m, -m.PL, -m.PT, i, count, job.Context);
                        }
                    }
            } catch (...) {
                // The print job is aborted while the painter is still active, then the painter is
                // ended. For a PDF the caller removes the part file when the exception reaches it.
                if (toPrinter)
                    device.abort();
                p.end();
                throw;
            }
            // Ending the painter closes this print job, so the next diagram page becomes a job of
            // its own; a refusal at this point still counts as failure.
            if (toPrinter && !p.end())
                throw EkrError(failure);
        }
        // Closes the PDF document once its last job is played, before PrintToPdf renames the file.
        if (p.isActive())
            p.end();
    }
}

} // namespace
