/*
 * Times the recording of a diagram page as paper pages at one or more scales, then the writing of
 * a PDF. One of the recordings is kept from the first part and handed to the second, which also
 * makes a PDF without it when no single scale was asked for. The counts of figures and bytes are
 * gathered outside the timed parts.
 */
#include "krbench_print.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPicture>
#include <QTemporaryDir>

#include <cstdio>

#include "app/diagramprint.h"
#include "controls/krprinter.h"
#include "diagram/model.h"
#include "diagram/modelview.h"
#include "diagram/pagelayout.h"

int RunPrintJob(const QString &file, int onlyZoom, const QString &keep)
{
    TkrModel doc;
    doc.LoadFromFile(file);
    TkrModelView *page = doc.MainModel();
    if (!page) {
        std::fprintf(stderr, "krbench print: the model has no diagram page\n");
        return 1;
    }
    TkrPrinter &printer = KrPrinter();
    TkrRecordingPtr kept;
    // A zoom of 0 or less means the three standard scales.
    const QList<int> zooms = onlyZoom > 0 ? QList<int>{onlyZoom} : QList<int>{25, 100, 200};
    for (int zoom : zooms) {
        QElapsedTimer t;
        t.start();
        TkrRecordingPtr made = RecordPages(printer, *page, page->PrintOption, zoom);
        const double seconds = t.nsecsElapsed() / 1e9;
        // What the pages draw, figure by page, which recording grows with.
        const TkrPageGrid g = ComputePageGrid(*page, PaperMetrics(printer), page->PrintOption, zoom);
        // The picture only gives the painter something to work on; its content is not used.
        QPicture probe;
        QPainter like(&probe);
        const TkrPageFigures figures(*page, g, like);
        like.end();
        long long drawn = 0;
        for (int row = 0; row < g.CountY; ++row)
            for (int col = 0; col < g.CountX; ++col)
                drawn += figures.FigureCount(col, row);
        // And how much the pages hold, which their writing grows with.
        long long bytes = 0;
        for (int i = 0; i < made->Data->PageCount(); ++i)
            bytes += made->Data->GetPage(i)->size();
        std::printf("job=print-record-z%d seconds=%.3f items=%d drawn=%lld bytes=%lld\n", zoom, seconds,
                    made->Data->PageCount(), drawn, bytes);
        // The scale kept has to equal job.Zoom below. Both are onlyZoom or 100, and 100 is in the
        // standard list, so kept is set in either case.
        if (zoom == (onlyZoom > 0 ? onlyZoom : 100))
            kept = made;
    }
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "krbench print: no temporary folder\n");
        return 1;
    }
    TkrPdfJob job;
    job.View = page;
    job.Zoom = onlyZoom > 0 ? onlyZoom : 100;
    job.Context.ModelName = page->Caption();
    for (bool reuse : onlyZoom > 0 ? QList<bool>{true} : QList<bool>{true, false}) {
        // With an empty pointer PrintToPdf gets no recording to re-use.
        job.Recorded = reuse ? kept : TkrRecordingPtr();
        QElapsedTimer t;
        t.start();
        // Both passes write to the same name, so the file left at the end is that of the last
        // pass.
        PrintToPdf(QList<TkrPdfJob>{job}, dir.filePath(QStringLiteral("out.pdf")));
        std::printf("job=print-pdf-%s seconds=%.3f items=%d\n", reuse ? "reused" : "recorded",
                    t.nsecsElapsed() / 1e9, kept->Data->PageCount());
    }
    if (!keep.isEmpty()) {
        // QFile::copy does not overwrite, so an older file is removed first.
        QFile::remove(keep);
        if (!QFile::copy(dir.filePath(QStringLiteral("out.pdf")), keep)) {
            std::fprintf(stderr, "krbench print: cannot write %s\n", qPrintable(keep));
            return 1;
        }
    }
    return 0;
}
