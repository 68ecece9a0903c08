#pragma once
// Printing a diagram page as a grid of paper pages: the grid, the figures of
// one paper page, the header and footer with their macros, the frame, and
// the schematic of the whole diagram. Everything draws on a QPainter in
// printer dots; the printer and the page recorder live in the GUI layer.

#include <QDateTime>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <vector>

#include "common/krmisc.h"
#include "diagram/geometry.h"

class QPainter;
class TkrDrawObject;
class TkrModelView;

// The paper in device dots: size, unprintable offsets and resolution.
struct TkrPaperMetrics
{
    int PW = 0, PH = 0;
    int PL = 0, PT = 0, PR = 0, PB = 0;
    QSize DPI{96, 96};

    // Whether the option's margins leave at least a quarter of the paper's
    // printable width and height. PrintableArea cuts back margins that do
    // not, so no page setup cuts a diagram into slivers.
    bool MarginsFit(const TkrPrintOption &o) const;
    int MMToDotsX(double mm) const;
    int MMToDotsY(double mm) const;
    // The printable area for the option's margins.
    TRect PrintableArea(const TkrPrintOption &o) const;

    bool operator==(const TkrPaperMetrics &) const = default;
};

// What the header and footer macros stand for, besides the page numbers.
struct TkrPrintContext
{
    QString FileName; // with or without folder; empty for a model not yet saved
    QString Title;
    QString Author;
    QString ModelName;
    QDateTime Now = QDateTime::currentDateTime();
};

// Replaces the macros in their fixed order, so a value holding a later macro
// is expanded too. page and count are (column, row), 1-based.
QString ExpandPrintMacros(const QString &text, const TkrPrintContext &ctx, QPoint page, QPoint count);

struct TkrPageGrid
{
    int W = 0, H = 0; // one paper page's printable size, dots
    double Rate = 1;  // model units to dots
    double Zoom = 1;  // the print zoom; Rate / Zoom dots make one screen pixel
    int CountX = 1, CountY = 1;
};

// Cuts the page's diagram into paper pages at zoom per cent.
TkrPageGrid ComputePageGrid(const TkrModelView &view, const TkrPaperMetrics &m, const TkrPrintOption &o,
                            int zoom);
// The percentage that fits the whole diagram on one paper page with the
// option's margins: never above 100 (a fit never enlarges), 100 for an
// empty diagram.
int PrintFitZoom(const TkrModelView &view, const TkrPaperMetrics &m, const TkrPrintOption &o);
// The figures of every paper page of a grid, sorted out once, so printing
// grows with what is drawn and not with pages times figures: a box goes to
// the pages its rectangle meets, a line only to the pages its strokes, marks
// and texts cross, not to every page its bounding rectangle touches.
class TkrPageFigures
{
public:
    // like: a painter on a page's device, whose resolution and font the
    // figures' texts are measured with.
    TkrPageFigures(const TkrModelView &view, const TkrPageGrid &g, const QPainter &like);
    ~TkrPageFigures();
    // Draws paper page (col, row), 0-based, with the page's printable corner
    // at the painter's origin.
    void Draw(QPainter &p, int col, int row) const;
    // Draws every paper page at once, page i (row by row) on pages[i], each
    // as Draw would: a line over several pages paints once and hands each
    // page the parts that reach it, instead of painting again for each.
    void DrawAll(const std::vector<QPainter *> &pages) const;
    // How many figures page (col, row) draws.
    int FigureCount(int col, int row) const;
    // About how many bytes a recording of page (col, row) takes, so its
    // buffer can be made once: a box with its texts takes some kilobytes,
    // a line passing by little.
    int RecordSizeHint(int col, int row) const;

private:
    enum TkrPart : quint8 { ptLine, ptBox, ptLabel };
    struct TkrItem
    {
        TkrDrawObject *Figure;
        TkrPart Part;
        // A line that reaches over more than one page: each page keeps only
        // the strokes, marks and texts that can reach it.
        bool Cut = false;
        // A line that can be handed on part by part: it draws in the
        // painter's own coordinates throughout, sets no clip and decorates no
        // text. One painting then serves all its pages.
        bool Culls = false;
        // A line whose ink stays inside its rectangle, so that only the
        // page's edge clips it: the lines of a page can share one clip and
        // transform instead of recording their own.
        bool Inside = false;
    };
    struct TkrPageRun;
    void Add(const TkrItem &part, const QRect &area);
    void DrawItem(TkrPageRun &run, const TkrItem &item) const;
    const TkrModelView &FView;
    TkrPageGrid FGrid;
    std::vector<TkrItem> FItems;               // in drawing order
    std::vector<std::vector<quint32>> FPages; // items of each page, row by row
};

// Draws the figures that meet paper page (col, row), 0-based, with the page's
// printable corner at the painter's origin.
void DrawPageFigures(const TkrModelView &view, QPainter &p, const TkrPageGrid &g, int col, int row);
// Header and footer on a painter whose origin is (-offsetX, -offsetY) from
// the paper's corner.
void DrawHeader(QPainter &p, const TkrPrintOption &o, const TkrPaperMetrics &m, int offsetX, int offsetY,
                QPoint page, QPoint count, const TkrPrintContext &ctx);
void DrawBorder(QPainter &p, const TkrPrintOption &o, const TkrPaperMetrics &m, int offsetX, int offsetY);
// Outlines of every visible figure scaled by rate, with the painter's pen
// and brush.
void PreviewTo(const TkrModelView &view, QPainter &p, double rate);
