#pragma once
// Printing a diagram page: recording its paper pages once against the
// printer, putting a recorded page on paper with its header, footer and
// frame (the print loop and the preview do it alike), and printing to PDF.

#include <QList>
#include <QString>

#include <memory>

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
// The same with the margins of o instead of the page's own: the print dialog
// records with the settings it shows before they are stored.
void PrintTo(const TkrModelView &view, const TkrPrintOption &o, TkrPrintdata &data, TkrPrinter &printer,
             int zoom);
// How many recordings PrintTo has made in this process, so tests can see
// which setting changes record again and which re-use what exists.
int RecordingsMade();

// Everything the recorded pages of a canvas depend on: an equal key gives
// equal pages. The figures are not in it: nothing counts their changes, and
// the print dialog and the preview that keep recordings are modal, so the
// diagram cannot change while a recording lives.
struct TkrRecordKey
{
    const TkrModelView *View = nullptr;
    int Zoom = 0;
    int PaperIndex = 0; // the code the printer took, not the one asked for
    TkrPrintOrientation Orientation = poPortrait;
    int ML = 0, MT = 0, MR = 0, MB = 0; // margins in dots
    TkrPaperMetrics Paper;

    bool operator==(const TkrRecordKey &) const = default;
};

// The recorded paper pages of one canvas and what they were recorded for.
struct TkrRecording
{
    TkrRecordKey Key;
    std::unique_ptr<TkrPrintdata> Data;
};
// Shared between the dialog, the preview and the print job, so whichever
// made it first hands it on instead of recording again.
using TkrRecordingPtr = std::shared_ptr<const TkrRecording>;

// Gives the printer the page setup o and returns the key of recording view
// at zoom with it.
TkrRecordKey ApplyRecordKey(TkrPrinter &printer, const TkrModelView &view, const TkrPrintOption &o, int zoom);
// The pages of view with page setup o at zoom: reuse when it was recorded
// for the same key, else a new recording. Leaves the printer set up for o.
TkrRecordingPtr RecordPages(TkrPrinter &printer, const TkrModelView &view, const TkrPrintOption &o, int zoom,
                            const TkrRecordingPtr &reuse = {});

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
    // Pages recorded before (by the print dialog); used when they fit the
    // job's page setup and zoom, else the job records its own.
    TkrRecordingPtr Recorded;
};

// Records each job's page with its own settings (unless it brings a fitting
// recording) and writes the chosen paper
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
