/*
 * Shows recorded print pages one at a time on a drawn sheet of paper. Record takes the pages,
 * paper metrics and page grid from the current sub-model, and DrawPage turns the current page into
 * a pixmap and refreshes the buttons, so Record has to run first whenever the sub-model changes.
 * Stepping and zooming only redraw. Printing closes the dialog as accepted and exiting as
 * rejected, which leaves the actual printing to the caller.
 */
#include "app/fpreview.h"

#include <QAction>
#include <QComboBox>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/diagramprint.h"
#include "app/fmain.h"
#include "controls/krimagelist.h"
#include "controls/krprinter.h"
#include "diagram/model.h"
#include "diagram/modelview.h"

using namespace Qt::StringLiterals;

TfrmPreview::TfrmPreview(TkrDiagram *model, TkrModelView *view, const TkrPrintContext &ctx,
                         const QList<int> &pages, QWidget *parent, TkrRecordingPtr recorded)
    : QDialog(parent)
    , FModel(model)
    , FModelView(view)
    , FContext(ctx)
    , FPages(pages)
    , FData(std::move(recorded))
{
    setObjectName(u"frmPreview"_s);
    setWindowTitle(u"印刷プレビュー"_s);
    setProperty("HelpContext", 12100);
    resize(800, 600);
    auto *layout = new QVBoxLayout(this);
    auto *pnlButtons = new QToolBar(this);
    pnlButtons->setObjectName(u"pnlButtons"_s);
    pnlButtons->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    pnlButtons->setIconSize(QSize(20, 20));
    auto *label = new QLabel(u"　表示モデル："_s, pnlButtons);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    pnlButtons->addWidget(label);
    cmbModelList = new QComboBox(pnlButtons);
    cmbModelList->setObjectName(u"cmbModelList"_s);
    for (qsizetype i = 0; i < FModel->ModelViewCount(); ++i)
        cmbModelList->addItem(FModel->ModelView(i)->Caption());
    cmbModelList->setCurrentText(FModelView->Caption());
    pnlButtons->addWidget(cmbModelList);
    pnlButtons->addSeparator();
    setWindowIcon(MainImage(imgPrintPreview));
    auto action = [this, pnlButtons](const char *name, const QString &text, const QString &hint, int image) {
        auto *a = pnlButtons->addAction(text);
        SetButtonImage(a, image);
        a->setObjectName(QString::fromLatin1(name));
        // The hint holds both texts: the part before the bar becomes the tool tip and the rest the
        // status tip.
        a->setToolTip(hint.section(u'|', 0, 0));
        a->setStatusTip(hint.section(u'|', 1));
        return a;
    };
    actPrint = action("actPrint", u"印刷(&P)"_s, u"印刷|ダイアグラムを印刷します。"_s, imgPrint);
    actPrevPage = action("actPrevPage", u"前頁(&R)"_s, u"前頁|前のページを表示します。"_s, imgPagePrevious);
    actNextPage = action("actNextPage", u"次頁(&N)"_s, u"次頁|次のページを表示します。"_s, imgPageNext);
    actZoomUp = action("actZoomUp", u"拡大(&U)"_s, u"拡大|印刷イメージを拡大します。"_s, imgZoomIn);
    actZoomDown = action("actZoomDown", u"縮小(&D)"_s, u"縮小|印刷イメージを縮小します。"_s, imgZoomOut);
    actExit = action("actExit", u"終了(&X)"_s, u"終了|プレビュー画面を閉じます。"_s, imgExit);
    layout->addWidget(pnlButtons);
    scrPreview = new QScrollArea(this);
    scrPreview->setObjectName(u"scrPreview"_s);
    imgPreview = new QLabel(scrPreview);
    imgPreview->setObjectName(u"imgPreview"_s);
    scrPreview->setWidget(imgPreview);
    layout->addWidget(scrPreview, 1);

    connect(actPrint, &QAction::triggered, this, &QDialog::accept);
    connect(actExit, &QAction::triggered, this, &QDialog::reject);
    connect(actNextPage, &QAction::triggered, this, &TfrmPreview::NextPage);
    connect(actPrevPage, &QAction::triggered, this, &TfrmPreview::PrevPage);
    connect(actZoomUp, &QAction::triggered, this, &TfrmPreview::ZoomUp);
    connect(actZoomDown, &QAction::triggered, this, &TfrmPreview::ZoomDown);
    // This signal comes from a choice by the user, not from setCurrentText, so filling the box
    // above starts no switch. Choosing the same entry again also arrives here and returns to page
    // 1.
    connect(cmbModelList, &QComboBox::activated, this,
            [this](int) { SelectModel(cmbModelList->currentText()); });

    // Without a list FPage keeps its initial 1 and stepping covers the whole grid.
    if (!FPages.isEmpty())
        FPage = FPages.first();
    Record();
    DrawPage();
}

TfrmPreview::~TfrmPreview() = default;

void TfrmPreview::Record()
{
    const TkrPrintOption &o = FModelView->PrintOption;
    // The previous recording goes in as well, so it can be taken over when it still fits. Metrics
    // and grid then follow the recording's own paper, which keeps the three in step.
    FData = RecordPages(KrPrinter(), *FModelView, o, o.Zoom, FData);
    FMetrics = FData->Key.Paper;
    FGrid = ComputePageGrid(*FModelView, FMetrics, o, o.Zoom);
}

QImage TfrmPreview::PageImage() const
{
    // The paper at its physical size on the screen, times the rate.
    const double screenDpi =
        QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->logicalDotsPerInchY() : 96.0;
    // Turns printer dots into screen pixels. At 600 dots per inch on a 96 dpi screen and rate 1
    // this is 0.16, so a sheet 4960 dots wide gives an image of (4960 + 150) * 0.16, cut to 817
    // pixels.
    const double scale = screenDpi / std::max(1, FMetrics.DPI.height()) * FRate;
    const QSize size(int((FMetrics.PW + 150) * scale), int((FMetrics.PH + 150) * scale));
    // At least one pixel each way, since a painter cannot open an empty image.
    QImage img(size.expandedTo({1, 1}), QImage::Format_RGB32);
    // The image claims the printer's resolution so that fonts sized in points come out in printer
    // dots; the painter's scale then shrinks them with the rest.
    img.setDotsPerMeterX(int(FMetrics.DPI.width() / 0.0254));
    img.setDotsPerMeterY(int(FMetrics.DPI.height() / 0.0254));
    img.fill(palette().button().color());
    QPainter p(&img);
    p.scale(scale, scale);
    // The shadow lies 50 dots right of and below the paper drawn next. With the paper starting at
    // 50, that leaves 50 dots free beyond the shadow, which is where the 150 in the image size
    // comes from.
    p.fillRect(QRect(100, 100, FMetrics.PW, FMetrics.PH), QColor(128, 128, 128));
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(QRect(50, 50, FMetrics.PW, FMetrics.PH));
    // Pages past the grid (a list from another sub-model) show blank paper.
    if (FPage >= 1 && FPage <= FData->Data->PageCount())
        PutPageOnPaper(p, *FModelView, *FData->Data->GetPage(FPage - 1), FMetrics, 50, 50, FPage - 1,
                       {FGrid.CountX, FGrid.CountY}, FContext);
    return img;
}

void TfrmPreview::DrawPage()
{
    imgPreview->setPixmap(QPixmap::fromImage(PageImage()));
    // The scroll area does not resize its widget, so the label has to take the pixmap's size
    // itself.
    imgPreview->adjustSize();
    UpdateActions();
}

bool TfrmPreview::CanNext() const
{
    if (FPage >= PageCount())
        return false;
    // With a page list the position in the list counts too: for pages 2 and 5, FIndex 1 is the end
    // even when the grid has more pages.
    return FPages.isEmpty() || FIndex + 1 < FPages.size();
}

bool TfrmPreview::CanPrev() const
{
    if (FPage < 2)
        return false;
    return FPages.isEmpty() || FIndex > 0;
}

void TfrmPreview::UpdateActions()
{
    actNextPage->setEnabled(CanNext());
    actPrevPage->setEnabled(CanPrev());
    // The rate moves in quarters from 1.0, which a double holds exactly, so it lands on 2.0 and
    // 0.5 and these comparisons stop it there.
    actZoomUp->setEnabled(FRate < 2);
    actZoomDown->setEnabled(FRate > 0.5);
}

void TfrmPreview::NextPage()
{
    if (!CanNext())
        return;
    // FIndex moves only after CanNext has found a further entry, so the subscript stays in range.
    FPage = FPages.isEmpty() ? FPage + 1 : FPages[++FIndex];
    DrawPage();
}

void TfrmPreview::PrevPage()
{
    if (!CanPrev())
        return;
    FPage = FPages.isEmpty() ? FPage - 1 : FPages[--FIndex];
    DrawPage();
}

void TfrmPreview::ZoomUp()
{
    if (FRate < 2) {
        FRate += 0.25;
        DrawPage();
    }
}

void TfrmPreview::ZoomDown()
{
    if (FRate > 0.5) {
        FRate -= 0.25;
        DrawPage();
    }
}

void TfrmPreview::SelectModel(const QString &caption)
{
    // The first sub-model with this caption wins; an unknown caption changes nothing.
    for (qsizetype i = 0; i < FModel->ModelViewCount(); ++i) {
        TkrModelView *v = FModel->ModelView(i);
        if (v->Caption() != caption)
            continue;
        FModelView = v;
        FContext.ModelName = caption;
        // The page list belonged to the other sub-model: start again from
        // its first page, so stepping never passes this one's last page.
        FPages.clear();
        FIndex = 0;
        FPage = 1;
        FRate = 1.0;
        if (gintZoomindex == 1) {
            // Printed "on one page": the page is fitted on its own paper.
            TkrPrinter &printer = KrPrinter();
            // The metrics are read from the printer, so it must have this sub-model's setup first.
            // The fitted zoom is stored in the sub-model, where Record picks it up.
            ApplyPageSetup(printer, v->PrintOption);
            v->PrintOption.Zoom = PrintFitZoom(*v, PaperMetrics(printer), v->PrintOption);
        }
        Record();
        DrawPage();
        // Other kinds of diagram are previewed without changing an active sub-model.
        if (auto *doc = dynamic_cast<TkrModel *>(FModel))
            doc->SetActiveModelView(v);
        cmbModelList->setFocus();
        return;
    }
}
