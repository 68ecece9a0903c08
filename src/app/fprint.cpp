/*
 * Runs the print dialog: a view's print option fills the controls, a small grid shows how the
 * diagram falls on the paper, and confirming writes the controls back to the view. PageSetup reads
 * the page settings from the controls, and Rebuild derives the recorded pages, the grid and the
 * thumbnail from them. FFilling holds back rebuilding while code sets the controls, so whoever
 * sets it calls Rebuild afterwards. Pages are kept 0-based in FSelectPage and handed out 1-based
 * by PrintPages. The printer object is shared, so paper metrics depend on the setup last applied
 * to it.
 */
#include "app/fprint.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <array>

#include "app/fmain.h"
#include "controls/krhhelp.h"
#include "controls/krimagelist.h"
#include "controls/krprinter.h"
#include "diagram/drawobject.h"
#include "diagram/modelview.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

namespace {

// Paper number to fall back on when no paper is chosen or the wanted one is not in the list.
constexpr int kA4 = 9;
const QColor kSilver(0xC0, 0xC0, 0xC0);

// Frame colours offered besides the one a page already has.
const TColor kLineColors[] = {0x000000, 0x808080, 0x0000FF, 0x000080, 0x00FF00,
                              0x008000, 0xFF0000, 0x800000, 0x00FFFF, 0xFF00FF};

QSpinBox *NumberBox(const char *name, int lo, int hi)
{
    // Created without a parent, like the buttons and text boxes below; the layout that takes it
    // gives it one.
    auto *s = new QSpinBox;
    s->setObjectName(QLatin1String(name));
    s->setRange(lo, hi);
    return s;
}

QPushButton *Button(const QString &caption, const char *name)
{
    auto *b = new QPushButton(caption);
    b->setObjectName(QLatin1String(name));
    return b;
}

QPlainTextEdit *HeaderBox(const char *name, const QString &hint)
{
    auto *e = new QPlainTextEdit;
    e->setObjectName(QLatin1String(name));
    e->setPlaceholderText(hint);
    // Tab moves on to the next control instead of typing a tab into the header.
    e->setTabChangesFocus(true);
    e->setFixedHeight(48);
    return e;
}

// The six header and footer fonts of an option, in the order of the boxes.
template <class Option> auto BoxFonts(Option &o)
{
    // Pointers into the option itself, so they can be written through and must not outlive it. A
    // const option gives pointers to const, which lets FillFrom and PageSetup share this order.
    return std::array{&o.HeaderLFont, &o.HeaderCFont, &o.HeaderRFont,
                      &o.FooterLFont, &o.FooterCFont, &o.FooterRFont};
}

} // namespace

// The font goes in as the starting choice and comes back changed only when the result is true.
std::function<bool(QFont &, QWidget *)> TfrmPrint::FontDialog = [](QFont &font, QWidget *parent) {
    bool ok = false;
    // Scalable faces only: the header is drawn at the printer's resolution.
    const QFont chosen = QFontDialog::getFont(&ok, font, parent, QString(), QFontDialog::ScalableFonts);
    if (ok)
        font = chosen;
    return ok;
};

// The dialog works on the given printer directly, so after true the caller has to read its
// settings again.
std::function<bool(QPrinter &, QWidget *)> TfrmPrint::PrinterSetupDialog = [](QPrinter &printer,
                                                                              QWidget *parent) {
    QPageSetupDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
};

// The grid of paper pages with the diagram's outline over it.
class TkrPageGridBox : public QWidget
{
public:
    explicit TkrPageGridBox(TfrmPrint *form)
        : FForm(form)
    {
        setObjectName(u"pbxPageSize"_s);
        // Moves are needed without a pressed button too, so the cursor can change over a draggable
        // line.
        setMouseTracking(true);
    }
    QImage Thumbnail;
    // Turned off when all models are printed: the page marks and thumbnail disappear and the mouse
    // is ignored, as the grid describes one model only.
    bool Reacting = true;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().base());
        const TfrmPrint &f = *FForm;
        const int cw = f.FPrintWidth, ch = f.FPrintHeight;
        // Besides having nothing to draw, a cell size of 0 would keep the line loops below from
        // ever advancing.
        if (cw < 1 || ch < 1)
            return;
        if (Reacting) {
            // Pages are numbered along the rows. With three columns, index 4 is column 1 of row 1.
            // The marks are painted first so that the transparent thumbnail lies over them.
            for (int i : f.FSelectPage)
                p.fillRect(QRect((i % f.FGrid.CountX) * cw, (i / f.FGrid.CountX) * ch, cw, ch), kSilver);
            p.drawImage(0, 0, Thumbnail);
        }
        p.setPen(palette().color(QPalette::Button).darker(130));
        for (int x = cw; x <= width(); x += cw)
            p.drawLine(x, 0, x, height());
        for (int y = ch; y <= height(); y += ch)
            p.drawLine(0, y, width(), y);
        if (f.FShowDragImage && f.FDragMode != TfrmPrint::smNone) {
            // The cells the drag would give, as dotted lines.
            p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
            // Tiny cells would cover the grid with lines, and a size of 0 would loop forever.
            if (f.FDragSize.width() > 2)
                for (int x = f.FDragSize.width(); x <= width(); x += f.FDragSize.width())
                    p.drawLine(x, 0, x, height());
            if (f.FDragSize.height() > 2)
                for (int y = f.FDragSize.height(); y <= height(); y += f.FDragSize.height())
                    p.drawLine(0, y, width(), y);
        }
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        if (Reacting && e->button() == Qt::LeftButton)
            FForm->GridMouseDown(e->position().toPoint(), e->modifiers() & Qt::ShiftModifier);
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        if (Reacting)
            FForm->GridMouseMove(e->position().toPoint());
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (Reacting && e->button() == Qt::LeftButton)
            FForm->GridMouseUp(e->position().toPoint());
    }

private:
    TfrmPrint *FForm;
};

// Builds the controls, fills them from the view's option and only then connects them, so the
// filling sets off none of the connected handlers. The three calls at the end bring the dependent
// states and the grid up to date once.
TfrmPrint::TfrmPrint(TkrDiagram *model, TkrModelView *view, const QList<int> &pages, QWidget *parent,
                     TkrRecordingPtr recorded)
    : QDialog(parent)
    , FModel(model)
    , FModelView(view)
    , FPrintData(std::move(recorded))
{
    setObjectName(u"frmPrint"_s);
    setProperty("HelpContext", 12000);
    setWindowTitle(u"印刷"_s);
    setModal(true);

    cmbPrinterName = new QComboBox;
    cmbPrinterName->setObjectName(u"cmbPrinterName"_s);
    btnProperty = Button(u"プロパティ(&P)..."_s, "btnProperty");
    auto *printerRow = new QHBoxLayout;
    printerRow->addWidget(new QLabel(u"プリンタ名"_s));
    printerRow->addWidget(cmbPrinterName, 1);
    printerRow->addWidget(btnProperty);

    pagPrint = new QTabWidget;
    pagPrint->setObjectName(u"pagPrint"_s);

    // --- "印刷" ---
    tabPrintRange = new QWidget;
    tabPrintRange->setObjectName(u"tabPrintRange"_s);
    scrPrint = new QScrollArea;
    scrPrint->setObjectName(u"scrPrint"_s);
    pbxPageSize = new TkrPageGridBox(this);
    scrPrint->setWidget(pbxPageSize);
    scrPrint->setMinimumSize(320, 260);

    auto radioGroup = [this](const QString &title, const char *name, const QStringList &items,
                             QButtonGroup *&group) {
        auto *box = new QGroupBox(title);
        box->setObjectName(QLatin1String(name));
        group = new QButtonGroup(this);
        auto *l = new QVBoxLayout(box);
        // The button id is the position in the list. RangeIndex, ZoomIndex, the orientation and
        // the stored option values rely on it, so the order of the captions must not change.
        for (int i = 0; i < items.size(); ++i) {
            auto *r = new QRadioButton(items[i]);
            r->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(i));
            group->addButton(r, i);
            l->addWidget(r);
        }
        return box;
    };
    rdoRange =
        radioGroup(u" 印刷範囲 "_s, "rdoRange",
                   {u"すべてのページ(&A)"_s, u"選択したページ(&S)"_s, u"すべてのモデル(&M)"_s}, FRange);
    rdoZoom = radioGroup(u" 印刷比率 "_s, "rdoZoom",
                         {u"原寸大(100%)"_s, u"１ページに納める"_s, u"倍率指定(%)"_s}, FZoomChoice);
    txtZoom = NumberBox("txtZoom", 1, 999);
    // Added to the group's own layout, which puts the number under the radio button it belongs to.
    rdoZoom->layout()->addWidget(txtZoom);

    grpCopies = new QGroupBox(u" 部数 "_s);
    grpCopies->setObjectName(u"grpCopies"_s);
    txtCopies = NumberBox("txtCopies", 1, 999);
    chkCollate = new QCheckBox(u"部単位で印刷"_s);
    chkCollate->setObjectName(u"chkCollate"_s);
    auto *copiesLayout = new QGridLayout(grpCopies);
    auto *copiesLabel = new QLabel(u"部数(&C)"_s);
    copiesLabel->setBuddy(txtCopies);
    copiesLayout->addWidget(copiesLabel, 0, 0);
    copiesLayout->addWidget(txtCopies, 0, 1);
    copiesLayout->addWidget(chkCollate, 1, 0, 1, 2);
    chkColor = new QCheckBox(u"カラー印刷"_s);
    chkColor->setObjectName(u"chkColor"_s);

    auto *rangeSide = new QVBoxLayout;
    rangeSide->addWidget(rdoRange);
    rangeSide->addWidget(rdoZoom);
    rangeSide->addWidget(grpCopies);
    rangeSide->addWidget(chkColor);
    rangeSide->addStretch();
    auto *rangeLayout = new QHBoxLayout(tabPrintRange);
    rangeLayout->addWidget(scrPrint, 1);
    rangeLayout->addLayout(rangeSide);
    pagPrint->addTab(tabPrintRange, u"印刷"_s);

    // --- "ページ設定" ---
    tabPageOption = new QWidget;
    tabPageOption->setObjectName(u"tabPageOption"_s);
    cmbPaperName = new QComboBox;
    cmbPaperName->setObjectName(u"cmbPaperName"_s);
    grpOrientation = radioGroup(u" 用紙方向 "_s, "grpOrientation", {u"縦"_s, u"横"_s}, FOrientation);

    grpMargin = new QGroupBox(u" 余白(mm) "_s);
    grpMargin->setObjectName(u"grpMargin"_s);
    txtTopMargin = NumberBox("txtTopMargin", 0, 999);
    txtBottomMargin = NumberBox("txtBottomMargin", 0, 999);
    txtLeftMargin = NumberBox("txtLeftMargin", 0, 999);
    txtRightMargin = NumberBox("txtRightMargin", 0, 999);
    auto *marginLayout = new QGridLayout(grpMargin);
    const std::pair<QString, QSpinBox *> margins[] = {{u"上"_s, txtTopMargin},
                                                      {u"下"_s, txtBottomMargin},
                                                      {u"左"_s, txtLeftMargin},
                                                      {u"右"_s, txtRightMargin}};
    // Two label and box pairs to a row: entry 3 gets its label in row 1, column 2 and its box in
    // column 3.
    for (int i = 0; i < 4; ++i) {
        marginLayout->addWidget(new QLabel(margins[i].first), i / 2, (i % 2) * 2);
        marginLayout->addWidget(margins[i].second, i / 2, (i % 2) * 2 + 1);
    }

    chkBorderLine = new QCheckBox(u"外枠の印刷"_s);
    chkBorderLine->setObjectName(u"chkBorderLine"_s);
    cmbLineColor = new QComboBox;
    cmbLineColor->setObjectName(u"cmbLineColor"_s);
    for (TColor c : kLineColors) {
        QPixmap swatch(24, 12);
        swatch.fill(ColorToQColor(c));
        // The entry has no text; its colour is in the item data, where PageSetup reads it and
        // FillFrom looks it up.
        cmbLineColor->addItem(QIcon(swatch), QString(), QVariant::fromValue(c));
    }
    cmbLineStyle = new QComboBox;
    cmbLineStyle->setObjectName(u"cmbLineStyle"_s);
    txtLineSize = NumberBox("txtLineSize", 1, 99);
    auto *borderBox = new QGroupBox;
    auto *borderLayout = new QGridLayout(borderBox);
    borderLayout->addWidget(chkBorderLine, 0, 0, 1, 2);
    borderLayout->addWidget(new QLabel(u"線の色"_s), 1, 0);
    borderLayout->addWidget(cmbLineColor, 1, 1);
    borderLayout->addWidget(new QLabel(u"スタイル"_s), 2, 0);
    borderLayout->addWidget(cmbLineStyle, 2, 1);
    borderLayout->addWidget(new QLabel(u"線幅"_s), 3, 0);
    borderLayout->addWidget(txtLineSize, 3, 1);

    grpHeader = new QGroupBox(u" ヘッダ・フッタ "_s);
    grpHeader->setObjectName(u"grpHeader"_s);
    txtHeaderL = HeaderBox("txtHeaderL", u"左側ヘッダ"_s);
    txtHeaderC = HeaderBox("txtHeaderC", u"中央ヘッダ"_s);
    txtHeaderR = HeaderBox("txtHeaderR", u"右側ヘッダ"_s);
    txtFooterL = HeaderBox("txtFooterL", u"左側フッタ"_s);
    txtFooterC = HeaderBox("txtFooterC", u"中央フッタ"_s);
    txtFooterR = HeaderBox("txtFooterR", u"右側フッタ"_s);
    tolHeader = new QToolBar;
    tolHeader->setObjectName(u"tolHeader"_s);
    const struct
    {
        const char *Name;
        QString Hint;
        int Image;
    } macros[] = {
        {"actSetPage", u"ページ番号をセット"_s, 155}, {"actSetTotal", u"総ページ数をセット"_s, 156},
        {"actSetDate", u"日付をセット"_s, 157},       {"actSetTime", u"時刻をセット"_s, 158},
        {"actSetFile", u"ファイル名をセット"_s, 159}, {"actSetModel", u"モデル名をセット"_s, 160},
        {"actSetTitle", u"タイトルをセット"_s, 161},  {"actSetAuthor", u"作成者をセット"_s, 162},
    };
    QAction *actSetFont = tolHeader->addAction(u"フォント指定"_s);
    actSetFont->setObjectName(u"actSetFont"_s);
    SetActionImage(actSetFont, 154);
    connect(actSetFont, &QAction::triggered, this, [this] { SetBoxFont(); });
    const QString macroText[] = {u"&ページ番号"_s, u"&総ページ数"_s, u"&日付"_s,     u"&時刻"_s,
                                 u"&ファイル名"_s, u"&モデル名"_s,   u"&タイトル"_s, u"&作成者"_s};
    // The names and the inserted texts are paired by index, so the two arrays must keep the same
    // order and length. The text is copied for the handler because the array ends with the
    // constructor.
    for (int i = 0; i < 8; ++i) {
        QAction *a = tolHeader->addAction(macros[i].Hint);
        a->setObjectName(QLatin1String(macros[i].Name));
        SetActionImage(a, macros[i].Image);
        const QString text = macroText[i];
        connect(a, &QAction::triggered, this, [this, text] { InsertMacro(text); });
    }
    txtHeaderPos = NumberBox("txtHeaderPos", 0, 999);
    txtFooterPos = NumberBox("txtFooterPos", 0, 999);
    auto *headerLayout = new QGridLayout(grpHeader);
    headerLayout->addWidget(tolHeader, 0, 0, 1, 3);
    const auto boxes = HeaderBoxes();
    // Headers fill the first row of boxes and footers the second: index 4, the centre footer, goes
    // to row 2, column 1.
    for (int i = 0; i < 6; ++i)
        headerLayout->addWidget(boxes[i], 1 + i / 3, i % 3);
    auto *posRow = new QHBoxLayout;
    posRow->addWidget(new QLabel(u"ヘッダ位置(mm)"_s));
    posRow->addWidget(txtHeaderPos);
    posRow->addWidget(new QLabel(u"フッタ位置(mm)"_s));
    posRow->addWidget(txtFooterPos);
    posRow->addStretch();
    headerLayout->addLayout(posRow, 3, 0, 1, 3);

    btnSetShipment = Button(u"初期化"_s, "btnSetShipment");
    btnSetDef = Button(u"デフォルト値に設定"_s, "btnSetDef");
    btnAllModel = Button(u"全てのモデルに反映"_s, "btnAllModel");
    // With a single sub-model there is nothing further to apply the settings to.
    btnAllModel->setEnabled(FModel && FModel->ModelViewCount() > 1);

    auto *paperRow = new QHBoxLayout;
    paperRow->addWidget(new QLabel(u"用紙サイズ"_s));
    paperRow->addWidget(cmbPaperName, 1);
    auto *optTop = new QHBoxLayout;
    auto *optLeft = new QVBoxLayout;
    optLeft->addLayout(paperRow);
    optLeft->addWidget(grpOrientation);
    optLeft->addWidget(grpMargin);
    optTop->addLayout(optLeft);
    optTop->addWidget(borderBox);
    auto *optButtons = new QHBoxLayout;
    optButtons->addStretch();
    optButtons->addWidget(btnSetShipment);
    optButtons->addWidget(btnSetDef);
    optButtons->addWidget(btnAllModel);
    auto *optLayout = new QVBoxLayout(tabPageOption);
    optLayout->addLayout(optTop);
    optLayout->addWidget(grpHeader);
    optLayout->addLayout(optButtons);
    pagPrint->addTab(tabPageOption, u"ページ設定"_s);

    btnOk = Button(u"印刷"_s, "btnOk");
    btnOk->setDefault(true);
    btnPreview = Button(u"プレビュー"_s, "btnPreview");
    btnCancel = Button(u"キャンセル"_s, "btnCancel");
    btnHelp = Button(u"ヘルプ"_s, "btnHelp");
    connect(btnHelp, &QPushButton::clicked, this, [] { ShowHelpContext(12000); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {btnOk, btnPreview, btnCancel, btnHelp})
        buttons->addWidget(b);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(printerRow);
    layout->addWidget(pagPrint, 1);
    layout->addLayout(buttons);

    // Line styles 0 to 8, each drawn as a sample.
    for (int i = 0; i < 9; ++i) {
        QPixmap sample(60, 12);
        sample.fill(Qt::white);
        QPainter p(&sample);
        static const Qt::PenStyle styles[] = {Qt::SolidLine,   Qt::DashLine,       Qt::DotLine,
                                              Qt::DashDotLine, Qt::DashDotDotLine, Qt::NoPen,
                                              Qt::SolidLine,   Qt::DotLine,        Qt::DotLine};
        // The position in this table is the style number that gets stored. Entry 5 has no pen and
        // shows as an empty sample.
        p.setPen(QPen(Qt::black, 1, styles[i]));
        p.drawLine(2, 6, 58, 6);
        p.end();
        cmbLineStyle->addItem(QIcon(sample), QString::number(i));
    }
    cmbLineStyle->setIconSize(QSize(60, 12));

    // Printers: the installed ones; without any the PDF device stands in.
    TkrPrinter &printer = KrPrinter();
    const QStringList names = QPrinterInfo::availablePrinterNames();
    FHasPrinters = !names.isEmpty();
    cmbPrinterName->addItems(names);
    // This entry is a label only. RefreshPrinter does not use its position as a printer index
    // while FHasPrinters is false.
    if (!FHasPrinters)
        cmbPrinterName->addItem(u"PDF"_s);
    cmbPrinterName->setCurrentIndex(std::max(0, printer.PrinterIndex()));
    // The platform's set-up dialog needs a printer driver.
    btnProperty->setEnabled(FHasPrinters);

    // FillFrom ends by applying the scale choice, which would rebuild the grid on a changed zoom.
    // The flag leaves that to the single Rebuild at the end.
    FFilling = true;
    FillFrom(FModelView->PrintOption);
    FFilling = false;
    // Turns page numbers into cell indexes and drops those below 1. Numbers past the end go in
    // Rebuild, and RangeChanged clears the list unless the range is the selected pages.
    for (int p : pages)
        if (p >= 1)
            FSelectPage.append(p - 1);
    pagPrint->setCurrentWidget(tabPrintRange);

    // idClicked reports clicks by the user, not setChecked. Code that checks a button therefore
    // calls the matching handler itself where its effects are needed.
    connect(FRange, &QButtonGroup::idClicked, this, [this] { RangeChanged(); });
    connect(FZoomChoice, &QButtonGroup::idClicked, this, [this] { ZoomChoiceChanged(); });
    // Waits for the finished entry, so typing 150 does not build the grid for 1 and 15 on the way.
    // Leaving the box unchanged also ends here, and SetZoomValue ignores it.
    connect(txtZoom, &QSpinBox::editingFinished, this, [this] { SetZoomValue(txtZoom->value()); });
    connect(txtCopies, &QSpinBox::valueChanged, this, [this] { UpdateEnabled(); });
    connect(chkBorderLine, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    // Turning the paper cuts the diagram differently, so the old indexes would mark other parts of
    // it.
    connect(FOrientation, &QButtonGroup::idClicked, this, [this] {
        FSelectPage.clear();
        Rebuild();
    });
    // A margin change keeps the chosen pages, apart from those Rebuild finds outside the new grid.
    for (QSpinBox *m : {txtTopMargin, txtBottomMargin, txtLeftMargin, txtRightMargin})
        connect(m, &QSpinBox::valueChanged, this, [this] {
            if (!FFilling)
                Rebuild();
        });
    connect(cmbPaperName, &QComboBox::currentIndexChanged, this, [this] {
        if (!FFilling)
            Rebuild();
    });
    // The header tools depend on which box has the focus, so they are checked at each focus change
    // in the application. The handle is kept for the destructor.
    FFocusWatch = connect(qApp, &QApplication::focusChanged, this, [this] { UpdateEnabled(); });
    connect(cmbPrinterName, &QComboBox::currentIndexChanged, this, [this] {
        if (!FFilling)
            PrinterChanged();
    });
    connect(btnProperty, &QPushButton::clicked, this, [this] { ShowPrinterSetup(); });
    connect(btnSetShipment, &QPushButton::clicked, this, [this] { SetShipment(); });
    connect(btnSetDef, &QPushButton::clicked, this, [this] { SetDefault(); });
    connect(btnAllModel, &QPushButton::clicked, this, [this] { ApplyToAllModels(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { Finish(Outcome::Print); });
    connect(btnPreview, &QPushButton::clicked, this, [this] { Finish(Outcome::Preview); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    RangeChanged();
    UpdateEnabled();
    Rebuild();
}

TfrmPrint::~TfrmPrint()
{
    // Focus moves while the child controls go; this part is gone by then.
    disconnect(FFocusWatch);
}

QWidget *TfrmPrint::PageGrid() const
{
    return pbxPageSize;
}

int TfrmPrint::RangeIndex() const
{
    // Without a checked button the id is -1, which counts as the first choice.
    return std::max(0, FRange->checkedId());
}

int TfrmPrint::ZoomIndex() const
{
    return std::max(0, FZoomChoice->checkedId());
}

int TfrmPrint::Zoom() const
{
    return txtZoom->value();
}

QList<int> TfrmPrint::PrintPages() const
{
    if (RangeIndex() != 1)
        return {};
    QList<int> pages;
    for (int i : FSelectPage)
        pages.append(i + 1);
    // The selection is in click order: cells 4, 0, 2 are handed out as pages 1, 3, 5.
    std::sort(pages.begin(), pages.end());
    return pages;
}

QList<TkrModelView *> TfrmPrint::PrintViews() const
{
    // Only the choice of all models needs the model; without one the dialog's own view is printed.
    if (RangeIndex() != 2 || !FModel)
        return {FModelView};
    QList<TkrModelView *> views;
    for (qsizetype i = 0; i < FModel->ModelViewCount(); ++i)
        views.append(FModel->ModelView(i));
    return views;
}

int TfrmPrint::ZoomFor(const TkrModelView &view) const
{
    // The spin box belongs to the dialog's own view. Other views print at their stored zoom,
    // except under the one-page choice, where each is fitted anew below.
    if (&view == FModelView)
        return Zoom();
    if (ZoomIndex() != 1)
        return view.PrintOption.Zoom;
    // The fit of another page: on its own paper, with the dialog's margins.
    TkrPrintOption setup = PageSetup();
    setup.PaperIndex = view.PrintOption.PaperIndex;
    setup.Orientation = view.PrintOption.Orientation;
    TkrPrinter &printer = KrPrinter();
    // The metrics come from the printer, so the setup has to be applied first. The shared printer
    // still has this view's paper and orientation on return.
    ApplyPageSetup(printer, setup);
    return PrintFitZoom(view, PaperMetrics(printer), setup);
}

QList<TkrPdfJob> TfrmPrint::PdfJobs(const std::function<TkrPrintContext(const TkrModelView &)> &context) const
{
    // Jobs count pages from 0, so the page numbers are shifted back.
    QList<int> pages;
    for (int n : PrintPages())
        pages.append(n - 1);
    QList<TkrPdfJob> jobs;
    for (TkrModelView *page : PrintViews()) {
        TkrPdfJob job;
        job.View = page;
        job.Zoom = ZoomFor(*page);
        // The chosen pages and the recording describe the dialog's own view. For other views the
        // empty list means all pages, and no recording is passed.
        job.Pages = page == FModelView ? pages : QList<int>();
        job.Copies = txtCopies->value();
        // The tick can remain from an earlier, higher number of copies. UpdateEnabled disables the
        // box at one copy, and such a tick does not count.
        job.Collate = chkCollate->isEnabled() && chkCollate->isChecked();
        job.Color = chkColor->isChecked();
        job.Context = context(*page);
        if (page == FModelView)
            job.Recorded = FPrintData;
        jobs.append(job);
    }
    return jobs;
}

TkrPrintOption TfrmPrint::PageSetup() const
{
    // Starting from the view's option keeps the values that have no control here. Zoom is one this
    // method does not set: it is still the view's stored one, and callers that need another
    // replace it.
    TkrPrintOption o = FModelView->PrintOption;
    o.PaperIndex = cmbPaperName->currentIndex() >= 0 ? cmbPaperName->currentData().toInt() : kA4;
    o.Orientation = FOrientation->checkedId() == 1 ? poLandscape : poPortrait;
    o.MMTopMargin = txtTopMargin->value();
    o.MMBottomMargin = txtBottomMargin->value();
    o.MMLeftMargin = txtLeftMargin->value();
    o.MMRightMargin = txtRightMargin->value();
    o.HeaderL = txtHeaderL->toPlainText();
    o.HeaderC = txtHeaderC->toPlainText();
    o.HeaderR = txtHeaderR->toPlainText();
    o.FooterL = txtFooterL->toPlainText();
    o.FooterC = txtFooterC->toPlainText();
    o.FooterR = txtFooterR->toPlainText();
    // The fonts come from FBoxFonts, the dialog's own record, and not from the screen fonts of the
    // text boxes.
    const auto fonts = BoxFonts(o);
    for (int i = 0; i < 6; ++i)
        *fonts[i] = FBoxFonts[i];
    o.HeaderPos = txtHeaderPos->value();
    o.FooterPos = txtFooterPos->value();
    o.BorderVisible = chkBorderLine->isChecked();
    o.BorderColor = cmbLineColor->currentData().value<TColor>();
    o.BorderStyle = TkrPenStyle(std::max(0, cmbLineStyle->currentIndex()));
    o.BorderWidth = txtLineSize->value();
    return o;
}

void TfrmPrint::FillFrom(const TkrPagePrintOption &o)
{
    // Must come first: it refills the paper list and sets the orientation from the printer, and
    // the option's own paper and orientation are then put over that.
    RefreshPrinter();
    int paper = cmbPaperName->findData(o.PaperIndex);
    if (paper < 0)
        paper = cmbPaperName->findData(kA4);
    cmbPaperName->setCurrentIndex(std::max(0, paper));
    FOrientation->button(o.Orientation == poLandscape ? 1 : 0)->setChecked(true);
    txtTopMargin->setValue(o.MMTopMargin);
    txtBottomMargin->setValue(o.MMBottomMargin);
    txtLeftMargin->setValue(o.MMLeftMargin);
    txtRightMargin->setValue(o.MMRightMargin);
    txtHeaderL->setPlainText(o.HeaderL);
    txtHeaderC->setPlainText(o.HeaderC);
    txtHeaderR->setPlainText(o.HeaderR);
    txtFooterL->setPlainText(o.FooterL);
    txtFooterC->setPlainText(o.FooterC);
    txtFooterR->setPlainText(o.FooterR);
    const auto fonts = BoxFonts(o);
    const auto boxes = HeaderBoxes();
    for (int i = 0; i < 6; ++i) {
        FBoxFonts[i] = *fonts[i];
        boxes[i]->setFont(fonts[i]->toQFont());
    }
    txtHeaderPos->setValue(o.HeaderPos);
    txtFooterPos->setValue(o.FooterPos);
    chkBorderLine->setChecked(o.BorderVisible);
    int color = cmbLineColor->findData(QVariant::fromValue(o.BorderColor));
    // A colour outside the offered ones gets its own entry, so opening and confirming the dialog
    // does not change it.
    if (color < 0) {
        QPixmap swatch(24, 12);
        swatch.fill(ColorToQColor(o.BorderColor));
        cmbLineColor->addItem(QIcon(swatch), QString(), QVariant::fromValue(o.BorderColor));
        color = cmbLineColor->count() - 1;
    }
    cmbLineColor->setCurrentIndex(color);
    // Keeps a stored number outside the nine samples from selecting nothing.
    cmbLineStyle->setCurrentIndex(std::clamp(int(o.BorderStyle), 0, 8));
    txtLineSize->setValue(std::max(1, o.BorderWidth));

    txtCopies->setValue(std::max(1, o.Copies));
    chkCollate->setChecked(o.Collate);
    chkColor->setChecked(o.Color);
    // The clamp guarantees that the group has a button with this id; for an unknown id it would
    // return null.
    FRange->button(std::clamp(o.RangeIndex, 0, 2))->setChecked(true);
    FZoomChoice->button(std::clamp(o.ZoomIndex, 0, 2))->setChecked(true);
    // Set before the choice is applied: a custom scale keeps this number, while the other two
    // choices replace it with 100 or the fitted zoom.
    txtZoom->setValue(std::max(1, o.Zoom));
    ZoomChoiceChanged();
}

void TfrmPrint::StoreInto(TkrPagePrintOption &o) const
{
    // Replaces only the page setup part of the option. The zoom has to follow, because PageSetup
    // brings along the view's old one.
    static_cast<TkrPrintOption &>(o) = PageSetup();
    o.Zoom = Zoom();
    o.RangeIndex = RangeIndex();
    o.ZoomIndex = ZoomIndex();
    o.Copies = txtCopies->value();
    o.Collate = chkCollate->isChecked();
    o.Color = chkColor->isChecked();
}

void TfrmPrint::RefreshPrinter(bool keepPaper)
{
    TkrPrinter &printer = KrPrinter();
    // Remembered and put back at the end, so a call from within FillFrom does not switch
    // rebuilding on again too early.
    const bool filling = FFilling;
    FFilling = true;
    if (FHasPrinters) {
        printer.SetPrinterIndex(cmbPrinterName->currentIndex());
        // Read back from the printer, so the box shows the one really in use. FFilling keeps this
        // from counting as a change by the user.
        cmbPrinterName->setCurrentIndex(std::max(0, printer.PrinterIndex()));
    }
    printer.Refresh();
    chkColor->setEnabled(printer.SupportColor());
    // A printer that reports no limit gets 999. A lower maximum also pulls down the number already
    // entered.
    txtCopies->setMaximum(printer.MaxCopies() > 0 ? printer.MaxCopies() : 999);
    // Taken before the list is cleared; -1 means that the printer's own paper is to be selected.
    const int keep =
        keepPaper && cmbPaperName->currentIndex() >= 0 ? cmbPaperName->currentData().toInt() : -1;
    cmbPaperName->clear();
    TPaperNumbers codes;
    TPaperNames names;
    try {
        codes = printer.GetPaperNumbers();
        names = printer.GetPaperNames();
    } catch (const EkrError &) {
        // A printer without a paper list keeps A4 alone.
        codes = {quint16(kA4)};
        names = {u"A4"_s};
    }
    QList<std::pair<QString, int>> papers;
    // Stops at the shorter list, so a name without a number, or the reverse, is left out. Sorting
    // by name afterwards is harmless, since the number travels with its name.
    for (qsizetype i = 0; i < codes.size() && i < names.size(); ++i)
        papers.append({names[i].left(64), codes[i]});
    std::sort(papers.begin(), papers.end());
    for (const auto &[name, code] : papers)
        cmbPaperName->addItem(name, code);
    // Tries the kept or current paper, then A4, then the first entry. With an empty list the index
    // 0 selects nothing, and PageSetup falls back to A4.
    const int at = cmbPaperName->findData(keep >= 0 ? keep : printer.PaperIndex());
    cmbPaperName->setCurrentIndex(at >= 0 ? at : std::max(0, cmbPaperName->findData(kA4)));
    FOrientation->button(printer.Orientation() == poLandscape ? 1 : 0)->setChecked(true);
    FFilling = filling;
}

void TfrmPrint::PrinterChanged()
{
    // The printer starts from its own defaults; the chosen paper stays
    // when the new printer offers it (else A4).
    RefreshPrinter(true);
    FSelectPage.clear();
    Rebuild();
}

void TfrmPrint::ShowPrinterSetup()
{
    if (!FHasPrinters)
        return;
    TkrPrinter &printer = KrPrinter();
    // Hands the dialog's current settings to the printer, so the set-up window opens with them.
    ApplyPageSetup(printer, PageSetup());
    if (PrinterSetupDialog(printer.Printer(), this)) {
        // The set-up may have changed printer, paper and orientation.
        RefreshPrinter(false);
        FSelectPage.clear();
        Rebuild();
    }
    pbxPageSize->update();
}

std::array<QPlainTextEdit *, 6> TfrmPrint::HeaderBoxes() const
{
    // The same order as in BoxFonts and FBoxFonts; the three are matched by index.
    return {txtHeaderL, txtHeaderC, txtHeaderR, txtFooterL, txtFooterC, txtFooterR};
}

QPlainTextEdit *TfrmPrint::FocusedHeaderBox() const
{
    auto *e = qobject_cast<QPlainTextEdit *>(QApplication::focusWidget());
    // Text boxes elsewhere in the application can have the focus too, so the parent decides.
    // Clicking a tool button does not take the focus, which is why the box is still found when its
    // action runs.
    return e && e->parentWidget() == grpHeader ? e : nullptr;
}

void TfrmPrint::SetBoxFont()
{
    // Found before the font dialog opens, because that dialog takes the focus away.
    QPlainTextEdit *box = FocusedHeaderBox();
    if (!box)
        return;
    const auto boxes = HeaderBoxes();
    // The box is one of the six, so the search succeeds and the index is valid for FBoxFonts.
    const int i = int(std::find(boxes.begin(), boxes.end(), box) - boxes.begin());
    QFont font = box->font();
    if (!FontDialog(font, this))
        return;
    FBoxFonts[i].Assign(font);
    // Shows the font as the record holds it, which is also what PageSetup will pass on.
    box->setFont(FBoxFonts[i].toQFont());
}

// Brings everything derived from the settings up to date. Each control that affects the layout
// ends up here, and the order matters: the recording supplies the paper, the paper the grid, and
// the grid the limit for the chosen pages.
void TfrmPrint::Rebuild()
{
    const TkrPrintOption setup = PageSetup();
    const int zoom = Zoom();
    // Noted so that SetZoomValue can tell whether the grid already shows a given zoom.
    FBuiltZoom = zoom;
    // Only what the changed setting touches is made again: the recorded pages
    // follow zoom and paper, the thumbnail the zoom alone.
    FPrintData = RecordPages(KrPrinter(), *FModelView, setup, zoom, FPrintData);
    const TkrPaperMetrics &m = FPrintData->Key.Paper;
    FGrid = ComputePageGrid(*FModelView, m, setup, zoom);
    // One cell is the printable area at a tenth of its screen size, so cells
    // and the thumbnail match.
    const double toScreen = 96.0 / std::max(1, m.DPI.height()) * 0.1;
    const TRect area = m.PrintableArea(setup);
    // At 600 dots per inch the factor is 0.016, so a printable width of 4800 dots gives 76.8, a
    // cell of 77 pixels. The lower limit of 1 keeps the divisions by the cell size valid.
    FPrintWidth = std::max(1, qRound(std::max(1, area.Right - area.Left) * toScreen));
    FPrintHeight = std::max(1, qRound(std::max(1, area.Bottom - area.Top) * toScreen));
    // The extra pixel makes room for the closing line: three cells of 77 pixels end with a line at
    // 231, the last pixel of a width of 232.
    pbxPageSize->resize(FPrintWidth * FGrid.CountX + 1, FPrintHeight * FGrid.CountY + 1);
    if (zoom != FThumbnailZoom)
        DrawThumbnail(zoom);
    // Chosen pages beyond the new grid are dropped.
    const int count = FGrid.CountX * FGrid.CountY;
    // Runs after the grid is known; with 2 by 3 pages, indexes from 6 up are removed.
    FSelectPage.removeIf([count](int i) { return i >= count; });
    pbxPageSize->update();
}

void TfrmPrint::DrawThumbnail(int zoom)
{
    const TRect size = FModelView->GetModelSize();
    // The same tenth as for the cells. A zoom of 50 gives 0.05, so a diagram reaching to 2000
    // becomes 100 pixels plus the two spare ones.
    const double rate = zoom / 100.0 * 0.1;
    // One pixel over the diagram's extent, so its right and bottom outlines
    // are not cut.
    QImage thumb(qRound(size.Right * rate) + 2, qRound(size.Bottom * rate) + 2,
                 QImage::Format_ARGB32_Premultiplied);
    thumb.fill(Qt::transparent);
    {
        // The block ends the painter before the image is handed to the grid box.
        QPainter p(&thumb);
        p.setPen(Qt::black);
        p.setBrush(Qt::NoBrush);
        PreviewTo(*FModelView, p, rate);
    }
    pbxPageSize->Thumbnail = thumb;
    FThumbnailZoom = zoom;
    ++FThumbnailsDrawn;
}

void TfrmPrint::ZoomChoiceChanged()
{
    const int choice = ZoomIndex();
    // The preview fits the sub-models it switches to by this choice.
    gintZoomindex = choice;
    // The number can be edited only under the custom scale; the other choices compute it below,
    // and the custom scale starts from the number already shown.
    txtZoom->setEnabled(choice == 2);
    if (choice == 0)
        SetZoomValue(100);
    else if (choice == 1)
        SetZoomValue(PrintFitZoom(*FModelView, PaperMetrics(KrPrinter()), PageSetup()));
}

void TfrmPrint::SetZoomValue(int value)
{
    value = std::clamp(value, txtZoom->minimum(), txtZoom->maximum());
    // Compared with the zoom last built and not with the spin box, which already holds the new
    // number when the user finishes an entry. Typing 150 over a grid built for 100 therefore
    // counts as a change.
    const bool changed = value != FBuiltZoom;
    txtZoom->setValue(value);
    if (changed && !FFilling) {
        // Another zoom spreads the diagram over other pages, so the old choice no longer fits.
        FSelectPage.clear();
        Rebuild();
    }
}

void TfrmPrint::RangeChanged()
{
    const int range = RangeIndex();
    // The marks belong to the selected pages choice and are dropped on leaving it.
    if (range != 1)
        FSelectPage.clear();
    const bool all = range == 2;
    pbxPageSize->Reacting = !all;
    scrPrint->setBackgroundRole(all ? QPalette::Mid : QPalette::Window);
    pbxPageSize->update();
}

void TfrmPrint::UpdateEnabled()
{
    // Sets the states that depend on other controls. The collate state is more than looks, since
    // PdfJobs asks for it.
    chkCollate->setEnabled(txtCopies->value() > 1);
    for (QWidget *w : {static_cast<QWidget *>(cmbLineColor), static_cast<QWidget *>(cmbLineStyle),
                       static_cast<QWidget *>(txtLineSize)})
        w->setEnabled(chkBorderLine->isChecked());
    const bool inHeader = FocusedHeaderBox() != nullptr;
    for (QAction *a : tolHeader->actions())
        a->setEnabled(inHeader);
}

void TfrmPrint::InsertMacro(const QString &macro)
{
    // Goes in at the cursor and replaces selected text; without a focused header box nothing
    // happens.
    if (QPlainTextEdit *e = FocusedHeaderBox())
        e->insertPlainText(macro);
}

void TfrmPrint::SetShipment()
{
    if (MsgBox(u"値を出荷時の状態に戻しますか？"_s, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    TkrPagePrintOption factory;
    const TkrFont font = TkrFont::Default();
    factory.HeaderC = u"&ファイル名 - &タイトル < &モデル名 > "_s;
    factory.FooterC = u"&ページ番号 / &総ページ数"_s;
    factory.HeaderLFont = factory.HeaderCFont = factory.HeaderRFont = font;
    factory.FooterLFont = factory.FooterCFont = factory.FooterRFont = font;
    // Only the page setup returns to factory values; range, scale and copies stay.
    TkrPagePrintOption keep;
    // Reads the present state of the controls, from which the values that are to stay are copied.
    // The view itself is not touched here; that waits for Finish.
    StoreInto(keep);
    factory.Zoom = keep.Zoom;
    factory.RangeIndex = keep.RangeIndex;
    factory.ZoomIndex = keep.ZoomIndex;
    factory.Copies = keep.Copies;
    factory.Collate = keep.Collate;
    factory.Color = keep.Color;
    // Setting the controls one by one would rebuild the grid repeatedly, so this is held back in
    // favour of the one Rebuild below.
    FFilling = true;
    FillFrom(factory);
    FFilling = false;
    FSelectPage.clear();
    Rebuild();
}

void TfrmPrint::SetDefault()
{
    if (MsgBox(u"値をデフォルト値に設定しますか？\n※次回のサブモデル作成から適用されます。"_s,
               MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    TkrPrintOption o = PageSetup();
    // PageSetup carries this view's zoom, which should not become the default, so the default's
    // own zoom is put back in.
    o.Zoom = TkrDefPrintOption.Zoom;
    TkrDefPrintOption = o;
}

void TfrmPrint::ApplyToAllModels()
{
    if (!FModel ||
        MsgBox(u"この設定を全てのサブモデルに反映させますか？"_s, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The views are changed at once, without waiting for the dialog to be confirmed, so cancelling
    // afterwards does not undo it.
    FModel->SetModified(true);
    const TkrPrintOption setup = PageSetup();
    for (qsizetype i = 0; i < FModel->ModelViewCount(); ++i) {
        TkrPagePrintOption &o = FModel->ModelView(i)->PrintOption;
        // The assignment overwrites the zoom with the dialog view's one. Each view's own is saved
        // first and restored after it.
        const int zoom = o.Zoom;
        static_cast<TkrPrintOption &>(o) = setup;
        o.Zoom = zoom;
    }
}

void TfrmPrint::Finish(Outcome outcome)
{
    if (outcome == Outcome::Print && txtCopies->value() > txtCopies->maximum()) {
        MsgBox(u"印刷部数の値を小さくして下さい。"_s, MB_ICONEXCLAMATION);
        txtCopies->setFocus();
        return;
    }
    // Margins that leave next to no paper would print the diagram in slivers.
    if (!PaperMetrics(KrPrinter()).MarginsFit(PageSetup())) {
        MsgBox(u"余白の値を小さくして下さい。"_s, MB_ICONEXCLAMATION);
        pagPrint->setCurrentWidget(tabPageOption);
        txtLeftMargin->setFocus();
        return;
    }
    // Set once the checks have passed, for the caller to tell printing from preview after the
    // dialog closes. Storing also waits until here, so a refused entry leaves the view's option as
    // it was.
    FOutcome = outcome;
    if (FModel)
        FModel->SetModified(true);
    StoreInto(FModelView->PrintOption);
    accept();
}

void TfrmPrint::GridMouseDown(QPoint pos, bool shift)
{
    if (FDragMode != smNone) {
        // A press during a drag abandons it and leaves the zoom alone.
        FDragMode = smNone;
        FShowDragImage = false;
        pbxPageSize->unsetCursor();
        pbxPageSize->update();
        return;
    }
    if (FPrintWidth < 1 || FPrintHeight < 1)
        return;
    // A line at the grid's left or top edge (position 0) cannot scale.
    if ((pos.x() + 2) % FPrintWidth <= 4 && pos.x() > 2) {
        // Two pixels on either side of a line count as hitting it: with cells of 77 pixels, 75 to
        // 79 give remainders 0 to 4. Vertical lines are tested first, so a crossing is dragged
        // sideways.
        FDragMode = smHorz;
        FDragStartPos = pos.x();
        pbxPageSize->setCursor(Qt::SplitHCursor);
    } else if ((pos.y() + 2) % FPrintHeight <= 4 && pos.y() > 2) {
        FDragMode = smVert;
        FDragStartPos = pos.y();
        pbxPageSize->setCursor(Qt::SplitVCursor);
    }
    if (FDragMode != smNone) {
        // Begins at the present cell size, so the dotted lines lie on the grid until the mouse
        // moves.
        FDragSize = QSize(FPrintWidth, FPrintHeight);
        FShowDragImage = true;
        pbxPageSize->update();
        return;
    }
    const int col = pos.x() / FPrintWidth, row = pos.y() / FPrintHeight;
    // Division rounds towards zero and would put -1 into cell 0, so negative positions are tested
    // separately.
    if (pos.x() < 0 || pos.y() < 0 || col >= FGrid.CountX || row >= FGrid.CountY)
        return;
    const int index = row * FGrid.CountX + col;
    if (!shift) {
        // Without Shift only the clicked page remains, or none if it was marked already. With
        // pages 0 and 4 marked, a click on 4 clears both, puts 4 back and removes it below, which
        // returns the range to all pages. With Shift the page is switched and the others stay.
        const bool had = FSelectPage.contains(index);
        FSelectPage.clear();
        if (had)
            FSelectPage.append(index); // removed just below, as a second click does
    }
    if (FSelectPage.contains(index))
        FSelectPage.removeOne(index);
    else
        FSelectPage.append(index);
    FRange->button(FSelectPage.isEmpty() ? 0 : 1)->setChecked(true);
    pbxPageSize->update();
}

void TfrmPrint::GridMouseMove(QPoint pos)
{
    if (FPrintWidth < 1 || FPrintHeight < 1)
        return;
    if (FDragMode == smNone) {
        // The same test as in GridMouseDown; the two must agree, or the cursor would promise a
        // drag that does not start.
        const bool nearV = (pos.x() + 2) % FPrintWidth <= 4 && pos.x() > 2;
        const bool nearH = (pos.y() + 2) % FPrintHeight <= 4 && pos.y() > 2;
        if (nearV)
            pbxPageSize->setCursor(Qt::SplitHCursor);
        else if (nearH)
            pbxPageSize->setCursor(Qt::SplitVCursor);
        else
            pbxPageSize->unsetCursor();
        return;
    }
    const int at = FDragMode == smHorz ? pos.x() : pos.y();
    // The start position is above 2, as GridMouseDown ensures, so the division is valid. Dragging
    // a line from 154 to 231 gives 1.5, and cells of 77 become 116. Both sides grow alike,
    // whichever line is dragged.
    const double ratio = double(std::max(0, at)) / FDragStartPos;
    FDragSize = QSize(qRound(FPrintWidth * ratio), qRound(FPrintHeight * ratio));
    pbxPageSize->update();
}

void TfrmPrint::GridMouseUp(QPoint pos)
{
    if (FDragMode == smNone)
        return;
    // Takes in the final position while the drag mode is still set, since the move handler needs
    // it.
    GridMouseMove(pos);
    const TkrDragMode mode = FDragMode;
    FDragMode = smNone;
    FShowDragImage = false;
    pbxPageSize->unsetCursor();
    // A drag onto the grid's edge would give cells of no size: ignored.
    const int newSize = mode == smHorz ? FDragSize.width() : FDragSize.height();
    if (newSize < 1) {
        pbxPageSize->update();
        return;
    }
    const int oldSize = mode == smHorz ? FPrintWidth : FPrintHeight;
    // Checking the button by code does not report a click, so the handler is called to enable the
    // number box and pass the choice on.
    FZoomChoice->button(2)->setChecked(true);
    ZoomChoiceChanged();
    // Larger cells mean that more of the diagram fits on a page, so the zoom goes down: 100 * 77 /
    // 116 gives 66. SetZoomValue limits the result and rebuilds the grid.
    SetZoomValue(qRound(double(Zoom()) * oldSize / newSize));
    // If the rounded zoom is unchanged nothing is rebuilt, and this alone removes the dotted
    // lines.
    pbxPageSize->update();
}
