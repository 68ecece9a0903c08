#pragma once
// Printing a diagram page: recording its paper pages once against the
// printer, putting a recorded page on paper with its header, footer and
// frame (the print loop and the preview do it alike), and printing to PDF.

#include <QList>
#include <QString>

#include "diagram/pagelayout.h"

class QPainter;
class TkrModelView;
class TkrPrintdata;
class TkrPrinter;
class TMetafileEx;

// The printer's paper in dots, after Refresh.
TkrPaperMetrics PaperMetrics(const TkrPrinter &printer);
// Gives the printer the page's paper and orientation and refreshes it.
void ApplyPageSetup(TkrPrinter &printer, const TkrPrintOption &o);

// Cuts the page into paper pages at zoom per cent and records them row by
// row into data; sets its page counts. The recording is closed also when
// drawing fails.
void PrintTo(const TkrModelView &view, TkrPrintdata &data, TkrPrinter &printer, int zoom);

// One recorded page with header, footer and frame, the paper's corner at
// (x0, y0) of the painter; index counts from 0, row by row.
void PutPageOnPaper(QPainter &p, const TkrModelView &view, const TMetafileEx &page, const TkrPaperMetrics &m,
                    int x0, int y0, int index, QPoint count, const TkrPrintContext &ctx);

// One diagram page of a PDF job: at which percentage, which paper pages
// (0-based; empty for all) and how many copies. The PDF device can neither
// collate nor copy, so copies are repeated pages: whole sets when collated,
// else each page in a row.
struct TkrPdfJob
{
    const TkrModelView *View = nullptr;
    int Zoom = 100;
    QList<int> Pages;
    int Copies = 1;
    bool Collate = false;
    bool Color = true; // for a printer that prints in colour
    TkrPrintContext Context;
};

// Records each job's page with its own settings and writes the chosen paper
// pages, one job after the other, into a PDF file; raises EkrError when the
// file cannot be written.
void PrintToPdf(const QList<TkrPdfJob> &jobs, const QString &file);
// Every paper page of one diagram page at its own zoom.
void PrintToPdf(const TkrModelView &view, const TkrPrintContext &ctx, const QString &file);

// How copies come about: what the device is told (its own copy count and
// collation) and what the page loop repeats, whole sets or each page in a
// row. What the device cannot do itself the loop does, so every copy asked
// for is printed exactly once; the PDF file can do neither.
struct TkrCopyPlan
{
    int DeviceCopies = 1;
    bool DeviceCollate = false;
    int Sets = 1;
    int Repeats = 1;
    bool operator==(const TkrCopyPlan &) const = default;
};
TkrCopyPlan PlanCopies(int copies, bool collate, bool supportCollate, bool supportCopies);

// The title of the print job of a diagram page: "KR/ER - " and its caption.
QString PrintJobTitle(const TkrModelView &view);

// Sends each job to the installed printer as a print job of its own, through
// the same page loop as the PDF file, with the device's copies, collation
// and colour set from the job; raises EkrError when no printer is installed
// or the device refuses the job (the job is then aborted).
void PrintToPrinter(const QList<TkrPdfJob> &jobs);

// After a print or preview: when the last page printed shows page lines,
// the printer goes back to that page's paper and orientation and the page
// repaints, so its page lines match its own settings.
void RestorePrinterFor(TkrModelView &view);
