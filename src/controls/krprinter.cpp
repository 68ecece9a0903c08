/*
 * Wraps the platform printer for metrics and settings, and records print jobs as pictures that can
 * be played back on a printer or a preview. KrPrinter() hands out one shared wrapper, whose
 * Refresh() fills the cached sizes and margins that the conversion methods then use, so a change
 * of printer, paper or orientation needs a new Refresh(). A print job runs from BeginDoc through
 * NewPage or NewPages to EndDoc, with callers drawing on painters whose commands land in
 * TMetafileEx pages. Those pages are sized straight from the QPrinter, without the cached metrics.
 * After EndDoc, TMetafileEx::Draw replays a page through a custom paint engine that adjusts
 * transform, pens and fonts for the target.
 */
#include "controls/krprinter.h"

#include "common/krutils.h"
#include "common/paintreplay.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QSet>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Neither Qt nor the print system tells a driver's limit for copies.
constexpr int kMaxCopies = 999;
// Paper names come from fixed 64-character buffers of the device.
constexpr int kPaperNameLength = 63;

QString noPrinterText()
{
    return QStringLiteral("プリンタがインストールされていません。");
}

struct Paper
{
    quint16 code;
    QString name;
};

// The papers with a device code, in the order the printer lists them; without
// an installed printer the PDF device takes every size that has a code.
QList<Paper> availablePapers(const QPrinter &printer, bool hasPrinter)
{
    QList<QPageSize> sizes;
    if (hasPrinter) {
        sizes = QPrinterInfo(printer).supportedPageSizes();
    } else {
        // The size ids run without gaps from 0 to LastPageSize; Custom lies among them and is left
        // out because it stands for no particular size.
        for (int id = 0; id <= int(QPageSize::LastPageSize); ++id) {
            if (id != int(QPageSize::Custom))
                sizes.append(QPageSize(QPageSize::PageSizeId(id)));
        }
    }
    QList<Paper> papers;
    QSet<int> seen;
    for (const QPageSize &size : sizes) {
        // windowsId() gives 0 for a size without a device code. The upper bound keeps the later
        // cast to quint16 exact, and of several sizes sharing a code the first one listed wins, so
        // a code identifies one paper.
        const int code = size.windowsId();
        if (code <= 0 || code > 0xFFFF || seen.contains(code))
            continue;
        seen.insert(code);
        papers.append({quint16(code), size.name().left(kPaperNameLength)});
    }
    return papers;
}

TkrPrinter *gPrinterInstance = nullptr; // owned; freed by the post routine

// Clearing the pointer as well lets a later KrPrinter() call build a fresh wrapper instead of
// returning the freed one.
void freePrinterInstance()
{
    delete gPrinterInstance;
    gPrinterInstance = nullptr;
}

} // namespace

// --- TkrPrinter

TkrPrinter::TkrPrinter()
    : FPrinter(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    useMinimumMargins();
}

TkrPrinter::~TkrPrinter() = default;

void TkrPrinter::useMinimumMargins()
{
    // The margins are passed back in the layout's own units, since the same numbers in another
    // unit would mean other widths. The minimum depends on printer, paper and orientation, so
    // every setter that changes one of these calls this again as its last step on the printer.
    const QPageLayout layout = FPrinter->pageLayout();
    FPrinter->setPageMargins(layout.minimumMargins(), layout.units());
}

bool TkrPrinter::HasPrinter() const
{
    // Both tests matter: without an installed printer QPrinter falls back to PDF output, which is
    // not the native format.
    return FPrinter->outputFormat() == QPrinter::NativeFormat && !FPrinter->printerName().isEmpty();
}

void TkrPrinter::RequirePrinter() const
{
    if (!HasPrinter())
        throw EkrError(noPrinterText());
}

void TkrPrinter::Refresh()
{
    const QPrinter &p = *FPrinter;
    // Read before anything else, because the millimetre conversions further down divide by it.
    FDPI = QSize(p.logicalDpiX(), p.logicalDpiY());
    // The page area of the printer is its printable area (see useMinimumMargins),
    // and the painter's origin sits at its corner, as on a printer's device context.
    const QRect paper = p.paperRect(QPrinter::DevicePixel).toRect();
    const QRect page = p.pageRect(QPrinter::DevicePixel).toRect();
    FPrintableSize = page.size();
    FPaperSize = paper.size();
    FLeftMargin = page.left() - paper.left();
    FTopMargin = page.top() - paper.top();
    // The far margins are what remains, so left margin, printable width and right margin add up to
    // the paper exactly. With a paper 4960 wide, a printable width of 4760 and a left margin of
    // 100, the right margin is 4960 - 4760 - 100 = 100.
    FRightMargin = FPaperSize.width() - FPrintableSize.width() - FLeftMargin;
    FBottomMargin = FPaperSize.height() - FPrintableSize.height() - FTopMargin;

    FMMPrintableSize = QSizeF(DPIXToMM(FPrintableSize.width()), DPIYToMM(FPrintableSize.height()));
    FMMPaperSize = QSizeF(DPIXToMM(FPaperSize.width()), DPIYToMM(FPaperSize.height()));
    FMMLeftMargin = DPIXToMM(FLeftMargin);
    FMMTopMargin = DPIYToMM(FTopMargin);
    FMMRightMargin = DPIXToMM(FRightMargin);
    FMMBottomMargin = DPIYToMM(FBottomMargin);

    // Qt has no device-side scaling; the print code scales itself.
    FScaleFactor = 100;
    // At a factor of 100 this is 1.0, so the scaled values equal the millimetre values.
    const double scale = FScaleFactor / 100.0;
    FScaledPrintableSize = FMMPrintableSize * scale;
    FScaledPaperSize = FMMPaperSize * scale;
    FScaledLeftMargin = FMMLeftMargin * scale;
    FScaledTopMargin = FMMTopMargin * scale;
    FScaledRightMargin = FMMRightMargin * scale;
    FScaledBottomMargin = FMMBottomMargin * scale;

    if (HasPrinter())
        FSupportColor = QPrinterInfo(p).supportedColorModes().contains(QPrinter::Color);
    else
        FSupportColor = true; // the PDF device keeps colours
    FSupportCopies = p.supportsMultipleCopies();
    // A device that makes the copies itself also orders them.
    FSupportCollate = FSupportCopies;
    FMaxCopies = kMaxCopies;
}

int TkrPrinter::MMToDPIX(double MMValue) const
{
    // At 600 dpi, 10 mm gives 10 * 600 / 25.4 = 236.2, hence 236 device units. Before the first
    // Refresh() the resolution is zero and so is the result.
    return int(KrRound(MMValue * FDPI.width() / 25.4));
}

int TkrPrinter::MMToDPIY(double MMValue) const
{
    return int(KrRound(MMValue * FDPI.height() / 25.4));
}

double TkrPrinter::DPIXToMM(int DPIValue) const
{
    // The test covers calls before the first Refresh(), when the resolution is still zero; they
    // get 0.0 instead of a division by zero.
    return FDPI.width() > 0 ? DPIValue / double(FDPI.width()) * 25.4 : 0.0;
}

double TkrPrinter::DPIYToMM(int DPIValue) const
{
    return FDPI.height() > 0 ? DPIValue / double(FDPI.height()) * 25.4 : 0.0;
}

double TkrPrinter::ScreenToPrinterRate() const
{
    // A 600 dpi printer gives 600 / 96 = 6.25 printer units for one screen unit. No Refresh() is
    // needed beforehand.
    return FPrinter->logicalDpiY() / 96.0;
}

double TkrPrinter::PrinterToScreenRate() const
{
    const int dpi = FPrinter->logicalDpiY();
    return dpi > 0 ? 96.0 / dpi : 0.0;
}

int TkrPrinter::GetPrintableWidth(double MMLeftMargin, double MMRightMargin) const
{
    // Works on the sizes of the last Refresh(). With a paper 4960 wide at 600 dpi and unprintable
    // margins of 100 on both sides, requested margins of 10 mm (236) and 2 mm (47) give 4960 - 236
    // - 100 = 4624. Margins that together exceed the paper give a negative width.
    return FPaperSize.width() - std::max(MMToDPIX(MMLeftMargin), FLeftMargin) -
           std::max(MMToDPIX(MMRightMargin), FRightMargin);
}

int TkrPrinter::GetPrintableHeight(double MMTopMargin, double MMBottomMargin) const
{
    return FPaperSize.height() - std::max(MMToDPIY(MMTopMargin), FTopMargin) -
           std::max(MMToDPIY(MMBottomMargin), FBottomMargin);
}

// Starts from the printer's present settings, so a caller changes just the fields it cares about.
// Calling it again while a setting is open discards the edits made so far.
void TkrPrinter::BeginSetting()
{
    FDevMode.PaperSize = PaperIndex();
    FDevMode.Orientation = Orientation();
    PDev = &FDevMode;
}

void TkrPrinter::EndSetting()
{
    // A null PDev means that no setting is open, and the call then changes nothing.
    if (!PDev)
        return;
    // Like a driver completing a device mode: an unknown paper code leaves
    // the paper as it was.
    const int code = PDev->PaperSize;
    // The comparison comes first so that the paper list, which may have to be asked from the
    // printer, is built just for a real change.
    if (code != PaperIndex() && paperCodes().contains(code)) {
        // A code without a matching size id comes back as Custom, and the paper is then kept as
        // well.
        const QPageSize::PageSizeId id = QPageSize::id(code);
        if (id != QPageSize::Custom)
            FPrinter->setPageSize(QPageSize(id));
    }
    FPrinter->setPageOrientation(PDev->Orientation == poLandscape ? QPageLayout::Landscape
                                                                  : QPageLayout::Portrait);
    // Paper and orientation both shift the unprintable border, so the margins are taken after the
    // two are set.
    useMinimumMargins();
    PDev = nullptr;
}

QList<int> TkrPrinter::paperCodes() const
{
    QList<int> codes;
    for (const Paper &paper : availablePapers(*FPrinter, HasPrinter()))
        codes.append(paper.code);
    return codes;
}

int TkrPrinter::PaperIndex() const
{
    return FPrinter->pageLayout().pageSize().windowsId();
}

void TkrPrinter::SetPaperIndex(int value)
{
    // Uses the same FDevMode as a setting opened by the caller: pending edits there are replaced
    // by the current settings, and PDev is null afterwards.
    BeginSetting();
    PDev->PaperSize = value;
    EndSetting();
}

int TkrPrinter::PrinterIndex() const
{
    if (!HasPrinter())
        return -1;
    // A selected printer that is missing from the installed list also yields -1, through indexOf.
    return int(QPrinterInfo::availablePrinterNames().indexOf(FPrinter->printerName()));
}

void TkrPrinter::SetPrinterIndex(int value)
{
    // Choosing the current printer again keeps its paper and orientation rather than resetting
    // them. It also means that -1 returns quietly when no printer is installed, while another
    // index raises the message below.
    if (value == PrinterIndex())
        return;
    const QStringList names = QPrinterInfo::availablePrinterNames();
    if (names.isEmpty())
        throw EkrError(noPrinterText());
    QString name;
    // -1 asks for the system's default printer; when the system names none, the first installed
    // one is taken.
    if (value == -1) {
        name = QPrinterInfo::defaultPrinterName();
        if (name.isEmpty())
            name = names.first();
    } else if (value >= 0 && value < names.size()) {
        name = names.at(value);
    } else {
        throw EkrError(QStringLiteral("プリンタのインデックスが範囲を超えています (%1)").arg(value));
    }
    // A newly chosen printer starts from its own defaults.
    const QPrinterInfo info = QPrinterInfo::printerInfo(name);
    // The printer is switched before the rest, so that size, orientation and colour mode are
    // applied to the new one. The minimum margins follow last because they depend on all of that.
    FPrinter->setPrinterName(name);
    FPrinter->setPageSize(info.defaultPageSize());
    FPrinter->setPageOrientation(QPageLayout::Portrait);
    FPrinter->setColorMode(info.defaultColorMode());
    useMinimumMargins();
}

TkrPrintOrientation TkrPrinter::Orientation() const
{
    return FPrinter->pageLayout().orientation() == QPageLayout::Landscape ? poLandscape : poPortrait;
}

void TkrPrinter::SetOrientation(TkrPrintOrientation value)
{
    FPrinter->setPageOrientation(value == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    useMinimumMargins();
}

TPaperNumbers TkrPrinter::GetPaperNumbers() const
{
    // Both this list and GetPaperNames() come from availablePapers() in the same order, so entry i
    // of one belongs to entry i of the other as long as the printer is unchanged in between.
    const QList<Paper> papers = availablePapers(*FPrinter, HasPrinter());
    if (papers.isEmpty())
        throw EkrError(QStringLiteral("GetPaperNumbers: Cannot get nPapers"));
    TPaperNumbers result;
    result.reserve(papers.size());
    for (const Paper &paper : papers)
        result.append(paper.code);
    return result;
}

TPaperNames TkrPrinter::GetPaperNames() const
{
    const QList<Paper> papers = availablePapers(*FPrinter, HasPrinter());
    if (papers.isEmpty())
        throw EkrError(QStringLiteral("GetPaperNames: Cannot Get nPapers"));
    TPaperNames result;
    result.reserve(papers.size());
    for (const Paper &paper : papers)
        result.append(paper.name);
    return result;
}

TkrPrinter &KrPrinter()
{
    if (!gPrinterInstance) {
        gPrinterInstance = new TkrPrinter;
        // Registered together with the creation, so the QPrinter is destroyed while the
        // application object is going down and not later among the static objects.
        qAddPostRoutine(freePrinterInstance);
    }
    return *gPrinterInstance;
}

// --- TMetafileEx

TMetafileEx::TMetafileEx(const QSize &dpi, const QSize &pageSize)
    : FDpi(dpi)
    , FPageSize(pageSize)
{
}

// The painter that records the page asks these values, so fonts and layout follow the printer and
// not the screen. A page 4760 wide at 600 dpi reports 4760 * 25.4 / 600 = 201.5, rounded to 202
// mm. A zero resolution gives 0 mm instead of a division by zero.
int TMetafileEx::metric(PaintDeviceMetric m) const
{
    switch (m) {
    case PdmWidth:
        return FPageSize.width();
    case PdmHeight:
        return FPageSize.height();
    case PdmWidthMM:
        return FDpi.width() > 0 ? int(KrRound(FPageSize.width() * 25.4 / FDpi.width())) : 0;
    case PdmHeightMM:
        return FDpi.height() > 0 ? int(KrRound(FPageSize.height() * 25.4 / FDpi.height())) : 0;
    case PdmDpiX:
    case PdmPhysicalDpiX:
        return FDpi.width();
    case PdmDpiY:
    case PdmPhysicalDpiY:
        return FDpi.height();
    default:
        return QPicture::metric(m);
    }
}

namespace {

// Plays a recorded page onto another painter. Played straight onto a device,
// a picture sizes its text by that device's resolution over the screen's, so
// a page came out several times too large on the printer. Here the picture
// plays onto a screen-resolution stand-in, which hands every call on to the
// target with the fonts sized in the page's own units.
class TReplayEngine : public QPaintEngine
{
public:
    // The target's transform is captured here, once. Offset and scale must therefore be set on the
    // target before the engine is built; later changes to it would be overwritten by the next
    // transform update.
    TReplayEngine(QPainter &target, double pageDpiY)
        : QPaintEngine(AllFeatures)
        , FTarget(target)
        , FBase(target.transform())
        , FPageDpiY(pageDpiY)
    {
    }
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }

    void updateState(const QPaintEngineState &s) override
    {
        QPainter &t = FTarget;
        const DirtyFlags f = s.state();
        // The recorded transform applies first, then the target's own. With a base that halves and
        // then shifts by (10, 10), the recorded point (100, 50) lands on (60, 35). This step
        // precedes pen and clip, which both depend on the transform in force.
        if (f & DirtyTransform)
            t.setTransform(s.transform() * FBase);
        // A changed transform alone also renews the pen, because the same width may drop below one
        // pixel at the new scale.
        if (f & (DirtyPen | DirtyTransform))
            t.setPen(AtLeastOnePixel(s.pen(), t.transform()));
        if (f & DirtyBrush)
            t.setBrush(s.brush());
        if (f & DirtyBrushOrigin)
            t.setBrushOrigin(s.brushOrigin());
        if (f & DirtyBackground)
            t.setBackground(s.backgroundBrush());
        if (f & DirtyBackgroundMode)
            t.setBackgroundMode(s.backgroundMode());
        if (f & DirtyHints)
            t.setRenderHints(s.renderHints());
        if (f & DirtyCompositionMode)
            t.setCompositionMode(s.compositionMode());
        if (f & DirtyOpacity)
            t.setOpacity(s.opacity());
        // A clip is given in the coordinates in force when it was set.
        if (f & (DirtyClipPath | DirtyClipRegion | DirtyClipEnabled)) {
            // A path or region that arrives with this update is combined by its own operation.
            // When nothing but the enabled flag changed, the last branch switches the target's
            // existing clip back on.
            if (!s.isClipEnabled() || s.clipOperation() == Qt::NoClip)
                t.setClipping(false);
            else if (f & DirtyClipPath)
                t.setClipPath(s.clipPath(), s.clipOperation());
            else if (f & DirtyClipRegion)
                t.setClipRegion(s.clipRegion(), s.clipOperation());
            else
                t.setClipping(true);
        }
    }

    void drawPath(const QPainterPath &path) override { FTarget.drawPath(path); }
    void drawLines(const QLineF *lines, int count) override { FTarget.drawLines(lines, count); }
    void drawRects(const QRectF *rects, int count) override { FTarget.drawRects(rects, count); }
    void drawEllipse(const QRectF &r) override { FTarget.drawEllipse(r); }
    void drawPoints(const QPointF *points, int count) override { FTarget.drawPoints(points, count); }
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
    {
        krReplayPolygon(FTarget, points, count, mode);
    }
    void drawPixmap(const QRectF &r, const QPixmap &pm, const QRectF &sr) override
    {
        FTarget.drawPixmap(r, pm, sr);
    }
    void drawTiledPixmap(const QRectF &r, const QPixmap &pm, const QPointF &offset) override
    {
        FTarget.drawTiledPixmap(r, pm, offset);
    }
    void drawImage(const QRectF &r, const QImage &image, const QRectF &sr,
                   Qt::ImageConversionFlags flags) override
    {
        FTarget.drawImage(r, image, sr, flags);
    }
    // updateState() does not pass fonts on; each text item brings its own, which is set on the
    // target right before drawing.
    void drawTextItem(const QPointF &p, const QTextItem &ti) override
    {
        QFont font = ti.font();
        // A font sized in pixels is already in page units and goes through unchanged.
        if (font.pixelSize() <= 0 && font.pointSizeF() > 0) {
            // Point sizes were taken at the page's resolution: the same
            // height in page units on a device of another resolution.
            const QPaintDevice *d = FTarget.device();
            const double targetDpi = d && d->logicalDpiY() > 0 ? d->logicalDpiY() : FPageDpiY;
            // A 9 point font on a 600 dpi page is 9 * 600 / 72 = 75 units high. On a 96 dpi target
            // it becomes 9 * 600 / 96 = 56.25 points, which is again 56.25 * 96 / 72 = 75 units,
            // and the transform then shrinks it along with the rest of the page. At equal
            // resolutions the size stays the same.
            font.setPointSizeF(font.pointSizeF() * FPageDpiY / targetDpi);
        }
        FTarget.setFont(font);
        FTarget.drawText(p, ti.text());
    }

private:
    // A page shown smaller than recorded (the preview) would thin its lines
    // below a pixel, until they vanish: they stay one device pixel wide.
    static QPen AtLeastOnePixel(QPen pen, const QTransform &t)
    {
        // A pen of width 0 counts as cosmetic in Qt, so it already draws one device pixel wide and
        // needs no change.
        if (pen.style() == Qt::NoPen || pen.isCosmetic())
            return pen;
        // The root of the determinant is the average scale of both axes and ignores rotation. At a
        // scale of 0.16, a pen 3 wide would come to 0.48 pixels and is made cosmetic, while one 10
        // wide comes to 1.6 and keeps its width.
        const double scale = std::sqrt(std::abs(t.determinant()));
        if (pen.widthF() * scale < 1) {
            pen.setCosmetic(true);
            pen.setWidth(1);
        }
        return pen;
    }

    QPainter &FTarget;
    // The target's transform at construction, appended to each recorded one.
    QTransform FBase;
    double FPageDpiY;
};

// The device that QPicture plays onto: it has no surface of its own and exists to answer metric
// queries and to supply the forwarding engine.
class TReplayDevice : public QPaintDevice
{
public:
    TReplayDevice(QPainter &target, double pageDpiY, QSize size)
        : FEngine(target, pageDpiY)
        , FSize(size)
    {
    }
    QPaintEngine *paintEngine() const override { return &FEngine; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        // Reporting the primary screen's resolution makes the picture's text scaling factor 1,
        // which leaves font sizing to drawTextItem(). Without a screen, 96 stands in.
        const QScreen *screen = QGuiApplication::primaryScreen();
        const int dpi = screen ? int(KrRound(screen->logicalDotsPerInchY())) : 96;
        switch (m) {
        case PdmWidth:
            return FSize.width();
        case PdmHeight:
            return FSize.height();
        case PdmWidthMM:
            return int(KrRound(FSize.width() * 25.4 / dpi));
        case PdmHeightMM:
            return int(KrRound(FSize.height() * 25.4 / dpi));
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return dpi;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    // Mutable because paintEngine() is const in Qt's interface yet has to return a modifiable
    // engine.
    mutable TReplayEngine FEngine;
    QSize FSize;
};

} // namespace

void TMetafileEx::Draw(QPainter &painter, const QPointF &at) const
{
    // A page always plays back whole: the target's clipping is off while it
    // plays and comes back afterwards.
    struct Restore
    {
        QPainter &p;
        ~Restore() { p.restore(); }
    };
    painter.save();
    // Declared before the device and the replaying painter, so these are destroyed first and the
    // target is restored last, also when an exception leaves the function.
    Restore restore{painter};
    painter.setClipping(false);
    painter.translate(at);
    // Built after the translation, because the engine captures the transform at this moment; that
    // is also why the picture itself is played at (0, 0).
    TReplayDevice device(painter, FDpi.height() > 0 ? FDpi.height() : 96, FPageSize);
    QPainter replay(&device);
    replay.drawPicture(QPointF(0, 0), *this);
    // Ended explicitly, while the device it paints on still exists.
    replay.end();
}

// --- TkrPrintdata

namespace {
QString notStartedText()
{
    return QStringLiteral("印刷が開始されていません。");
}
} // namespace

// A null printer is kept as it is and resolved in addPage(), so creating a recorder does not yet
// create the shared wrapper.
TkrPrintdata::TkrPrintdata(TkrPrinter *printer, QObject *parent)
    : QObject(parent)
    , FPrinter(printer)
{
}

TkrPrintdata::~TkrPrintdata()
{
    // Painters go before pages: a QPainter must not outlive the device it draws on.
    freeCanvas();
    while (!FPages.empty())
        FPages.pop_back();
}

void TkrPrintdata::freeCanvas()
{
    endCanvases(FCanvases.size());
}

// With five pages of which three are open, first is 2; a count of 2 then completes pages 2 and 3
// and leaves page 4 open. The painters are erased after the loop, so the pairing of FCanvases[i]
// with FPages[first + i] holds while it runs.
void TkrPrintdata::endCanvases(size_t count)
{
    // The open pages are the last ones.
    const size_t first = FPages.size() - FCanvases.size();
    for (size_t i = 0; i < count; ++i) {
        FCanvases[i]->end();
        // The page measures as the printer's page, not as the extent of its drawing.
        TMetafileEx &page = *FPages[first + i];
        page.setBoundingRect(QRect(QPoint(0, 0), page.PageSize()));
    }
    FCanvases.erase(FCanvases.begin(), FCanvases.begin() + qsizetype(count));
}

void TkrPrintdata::BeginDoc()
{
    if (FPrinting)
        throw TkrPrintdataError(QStringLiteral("既に印刷が開始されています。"));
    // The previous job's pages are dropped here, so pointers obtained from GetPage() end with the
    // next BeginDoc().
    while (!FPages.empty())
        FPages.pop_back();
    // Set before NewPage(), which refuses to run outside a job.
    FPrinting = true;
    NewPage();
}

void TkrPrintdata::addPage(int room)
{
    const QPrinter &device = (FPrinter ? *FPrinter : KrPrinter()).Printer();
    const QSize dpi(device.logicalDpiX(), device.logicalDpiY());
    const QSize size = device.pageRect(QPrinter::DevicePixel).toRect().size();

    FPages.push_back(std::make_unique<TMetafileEx>(dpi, size));
    if (room > 0) {
        // Recording starts by emptying the buffer, which keeps its room.
        const QByteArray buffer(room, Qt::Uninitialized);
        FPages.back()->setData(buffer.constData(), uint(room));
    }
    // Constructing the painter opens the recording, so the reserved buffer has to be in place by
    // now.
    auto canvas = std::make_unique<QPainter>(FPages.back().get());
    // Point sizes resolve against the page's (the printer's) resolution.
    QFont font = canvas->font();
    font.setPointSize(9);
    canvas->setFont(font);
    // The newest open page hands its drawing state on; the 9 point font above remains for the
    // first page of a job. Transform and clipping are not carried over, so they start at their
    // defaults.
    if (!FCanvases.empty()) {
        const QPainter &current = *FCanvases.back();
        canvas->setFont(current.font());
        canvas->setPen(current.pen());
        canvas->setBrush(current.brush());
        canvas->setCompositionMode(current.compositionMode());
        canvas->setBackground(current.background());
        canvas->setBackgroundMode(current.backgroundMode());
        canvas->setLayoutDirection(current.layoutDirection());
    }
    FCanvases.push_back(std::move(canvas));
}

void TkrPrintdata::NewPage()
{
    if (!FPrinting)
        throw TkrPrintdataError(notStartedText());
    // The new page comes first because it copies its state from the painter of the current page,
    // which is ended right after. On the first page of a job there is nothing to end.
    addPage();
    // Completes the pages before it.
    endCanvases(FCanvases.size() - 1);
}

void TkrPrintdata::NewPages(int count, const QList<int> &room)
{
    if (!FPrinting)
        throw TkrPrintdataError(notStartedText());
    // Each page copies from the one added just before it, so all of them start from the state of
    // the page that was current at the call. Canvas() afterwards returns the last one added. A
    // missing or zero entry in room reserves nothing.
    for (int i = 0; i < count; ++i)
        addPage(i < room.size() ? room.at(i) : 0);
}

QPainter *TkrPrintdata::Canvas() const
{
    if (!FPrinting)
        throw TkrPrintdataError(notStartedText());
    // The list is not empty during a job: BeginDoc() opens a page, and NewPage() ends the older
    // painters but leaves the newest.
    return FCanvases.back().get();
}

QPainter *TkrPrintdata::PageCanvas(int Index) const
{
    if (!FPrinting)
        throw TkrPrintdataError(notStartedText());
    // Index counts all pages of the job. With five pages and three open, first is 2, so index 3
    // gives FCanvases[1], while index 1 belongs to a completed page and raises.
    const int first = PageCount() - int(FCanvases.size());
    if (Index < first || Index >= PageCount())
        throw EkrError(QStringLiteral("リストのインデックスが範囲を超えています (%1)").arg(Index));
    return FCanvases[size_t(Index - first)].get();
}

void TkrPrintdata::EndDoc()
{
    if (!FPrinting)
        throw TkrPrintdataError(notStartedText());
    // Ending the painters completes the recordings; the flag falls afterwards, and from then on
    // GetPage() hands the pages out.
    freeCanvas();
    FPrinting = false;
}

TMetafileEx *TkrPrintdata::GetPage(int Index) const
{
    // Refused during a job, since pages that still have an open painter are not complete.
    if (FPrinting)
        throw TkrPrintdataError(QStringLiteral("印刷が完了していません。"));
    if (Index < 0 || Index >= PageCount())
        throw EkrError(QStringLiteral("リストのインデックスが範囲を超えています (%1)").arg(Index));
    return FPages[size_t(Index)].get();
}
