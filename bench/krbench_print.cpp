#include "krbench_print.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

#include "app/diagramprint.h"
#include "controls/krprinter.h"
#include "diagram/model.h"
#include "diagram/modelview.h"

int RunPrintJob(const QString &file, int onlyZoom)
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
    const QList<int> zooms = onlyZoom > 0 ? QList<int>{onlyZoom} : QList<int>{25, 100, 200};
    for (int zoom : zooms) {
        QElapsedTimer t;
        t.start();
        TkrRecordingPtr made = RecordPages(printer, *page, page->PrintOption, zoom);
        std::printf("job=print-record-z%d seconds=%.3f items=%d\n", zoom, t.nsecsElapsed() / 1e9,
                    made->Data->PageCount());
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
        job.Recorded = reuse ? kept : TkrRecordingPtr();
        QElapsedTimer t;
        t.start();
        PrintToPdf(QList<TkrPdfJob>{job}, dir.filePath(QStringLiteral("out.pdf")));
        std::printf("job=print-pdf-%s seconds=%.3f items=%d\n", reuse ? "reused" : "recorded",
                    t.nsecsElapsed() / 1e9, kept->Data->PageCount());
    }
    return 0;
}
