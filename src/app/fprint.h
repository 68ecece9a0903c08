#pragma once
// "印刷": printer, paper and page setup of a diagram page, the page grid over
// the diagram's thumbnail (click to pick pages, drag a grid line to scale),
// range, scale, copies, and then print or preview.

#include <QDialog>
#include <QList>
#include <QPoint>
#include <QSize>

#include <array>
#include <functional>

#include "diagram/modelview.h"
#include "app/diagramprint.h"
#include "diagram/pagelayout.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFont;
class QGroupBox;
class QPlainTextEdit;
class QPrinter;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QTabWidget;
class QToolBar;
class TkrDiagram;
class TkrPageGridBox;

class TfrmPrint : public QDialog
{
    Q_OBJECT

public:
    enum class Outcome { None, Print, Preview };
    // Which grid line a drag moves.
    enum TkrDragMode { smNone, smHorz, smVert };

    // pages: 1-based page numbers chosen before (from the preview), or empty;
    // recorded: pages the preview recorded, taken when they fit the settings.
    TfrmPrint(TkrDiagram *model, TkrModelView *view, const QList<int> &pages, QWidget *parent = nullptr,
              TkrRecordingPtr recorded = {});
    ~TfrmPrint() override;

    Outcome Result() const { return FOutcome; }
    int RangeIndex() const;
    int ZoomIndex() const;
    int Zoom() const;
    // Chosen pages, 0-based, in the order chosen.
    const QList<int> &SelectPage() const { return FSelectPage; }
    // The chosen pages as 1-based numbers in ascending order (empty unless
    // the range is the chosen pages).
    QList<int> PrintPages() const;
    // Pages of the current grid and the size of one cell in pixels.
    QPoint PageCount() const { return {FGrid.CountX, FGrid.CountY}; }
    QSize CellSize() const { return {FPrintWidth, FPrintHeight}; }
    // The canvases to print: the active one, or every one for all models.
    QList<TkrModelView *> PrintViews() const;
    // The percentage a canvas is printed at.
    int ZoomFor(const TkrModelView &view) const;
    // The print job as the dialog stands after "印刷": each canvas to print
    // with its percentage, the chosen pages, copies and collation.
    QList<TkrPdfJob> PdfJobs(const std::function<TkrPrintContext(const TkrModelView &)> &context) const;

    QWidget *PageGrid() const;
    // The active canvas's pages as last recorded, for the print job and the
    // preview; and how often the thumbnail was drawn.
    TkrRecordingPtr Recording() const { return FPrintData; }
    int ThumbnailsDrawn() const { return FThumbnailsDrawn; }

    // The font dialog of "フォント指定": true and font changed when the user
    // chose one. Tests answer it.
    static std::function<bool(QFont &font, QWidget *parent)> FontDialog;
    // The platform's printer set-up dialog of "プロパティ(&P)..." on the
    // printer; true on OK.
    static std::function<bool(QPrinter &printer, QWidget *parent)> PrinterSetupDialog;

private:
    friend class TkrPageGridBox;
    TkrPrintOption PageSetup() const;
    void FillFrom(const TkrPagePrintOption &o);
    void StoreInto(TkrPagePrintOption &o) const;
    // keepPaper: the paper chosen in the dialog stays chosen when the
    // printer offers it; otherwise the printer's own paper is chosen.
    void RefreshPrinter(bool keepPaper = true);
    void PrinterChanged();
    void ShowPrinterSetup();
    void SetBoxFont();
    QPlainTextEdit *FocusedHeaderBox() const;
    // The six header and footer boxes, left to right, headers first.
    std::array<QPlainTextEdit *, 6> HeaderBoxes() const;
    void Rebuild();
    void DrawThumbnail(int zoom);
    void ZoomChoiceChanged();
    void SetZoomValue(int value);
    void RangeChanged();
    void UpdateEnabled();
    void InsertMacro(const QString &macro);
    void SetShipment();
    void SetDefault();
    void ApplyToAllModels();
    void Finish(Outcome outcome);

    // Page grid mouse handling.
    void GridMouseDown(QPoint pos, bool shift);
    void GridMouseMove(QPoint pos);
    void GridMouseUp(QPoint pos);

    TkrDiagram *FModel;         // not owned
    TkrModelView *FModelView;   // not owned
    TkrRecordingPtr FPrintData; // shared with the print job and the preview
    int FThumbnailZoom = 0;     // the percentage the thumbnail was drawn at
    int FThumbnailsDrawn = 0;
    Outcome FOutcome = Outcome::None;
    QList<int> FSelectPage;
    int FDragStartPos = 0;
    QSize FDragSize;
    TkrDragMode FDragMode = smNone;
    bool FShowDragImage = false;
    int FPrintWidth = 0, FPrintHeight = 0;
    TkrPageGrid FGrid;
    bool FFilling = false;
    int FBuiltZoom = 0; // the percentage the grid was last built at
    QMetaObject::Connection FFocusWatch;
    bool FHasPrinters = false; // the list holds installed printers, not the PDF stand-in
    // The fonts of the six header and footer boxes, as stored (the colour
    // stays with them).
    TkrFont FBoxFonts[6];

    QComboBox *cmbPrinterName;
    QPushButton *btnProperty;
    QTabWidget *pagPrint;
    QWidget *tabPrintRange, *tabPageOption;
    QScrollArea *scrPrint;
    TkrPageGridBox *pbxPageSize;
    QGroupBox *rdoRange, *rdoZoom, *grpCopies, *grpOrientation, *grpMargin, *grpHeader;
    QButtonGroup *FRange, *FZoomChoice, *FOrientation;
    QSpinBox *txtZoom, *txtCopies;
    QCheckBox *chkCollate, *chkColor, *chkBorderLine;
    QComboBox *cmbPaperName, *cmbLineColor, *cmbLineStyle;
    QSpinBox *txtTopMargin, *txtBottomMargin, *txtLeftMargin, *txtRightMargin, *txtLineSize;
    QPlainTextEdit *txtHeaderL, *txtHeaderC, *txtHeaderR, *txtFooterL, *txtFooterC, *txtFooterR;
    QToolBar *tolHeader;
    QSpinBox *txtHeaderPos, *txtFooterPos;
    QPushButton *btnSetShipment, *btnSetDef, *btnAllModel;
    QPushButton *btnOk, *btnPreview, *btnCancel, *btnHelp;
};
