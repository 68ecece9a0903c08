#pragma once
// "印刷プレビュー": the printed pages of one sub-model, one at a time, on
// the paper with header, footer and frame, with zoom, page stepping and a
// choice of sub-model.

#include <QDialog>
#include <QList>

#include "app/diagramprint.h"
#include "diagram/pagelayout.h"

class QAction;
class QComboBox;
class QLabel;
class QScrollArea;
class TkrDiagram;
class TkrModelView;

class TfrmPreview : public QDialog
{
    Q_OBJECT

public:
    // pages: 1-based page numbers to step through; empty for all pages.
    // recorded: pages the print dialog recorded, shown when they are what
    // the preview would record.
    TfrmPreview(TkrDiagram *model, TkrModelView *view, const TkrPrintContext &ctx, const QList<int> &pages,
                QWidget *parent = nullptr, TkrRecordingPtr recorded = {});
    ~TfrmPreview() override;

    int Page() const { return FPage; }
    double Rate() const { return FRate; }
    int PageCount() const { return FGrid.CountX * FGrid.CountY; }
    // The page numbers stepped through (empty for all), for the print
    // dialog that "印刷(&P)" opens.
    const QList<int> &SelectPages() const { return FPages; }
    TkrModelView *ModelView() const { return FModelView; }
    // The shown canvas's recorded pages, for the print dialog it hands over to.
    TkrRecordingPtr Recording() const { return FData; }
    // The page as shown, at the current rate.
    QImage PageImage() const;

    void NextPage();
    void PrevPage();
    void ZoomUp();
    void ZoomDown();
    void SelectModel(const QString &caption);

private:
    void Record();
    void DrawPage();
    void UpdateActions();
    bool CanNext() const;
    bool CanPrev() const;

    TkrDiagram *FModel;       // not owned
    TkrModelView *FModelView; // not owned
    TkrPrintContext FContext;
    QList<int> FPages;
    int FIndex = 0;
    int FPage = 1;
    double FRate = 1.0;
    TkrPaperMetrics FMetrics;
    TkrPageGrid FGrid;
    TkrRecordingPtr FData; // the recorded pages shown
    QComboBox *cmbModelList;
    QAction *actPrint, *actPrevPage, *actNextPage, *actZoomUp, *actZoomDown, *actExit;
    QScrollArea *scrPreview;
    QLabel *imgPreview;
};
