/*
 * Builds the dialog that edits a model's base colours and fonts, along with the colour button and
 * the two group boxes it is made of. The dialog works on its own copy of the style: the
 * constructor takes it from the model, FillFrames shows it, and Apply checks the sizes, reads the
 * frames back and stores the result in the model. Rows of pointers to members tie the frames to
 * their style fields, so filling, reading and checking are loops over those rows. The shape
 * colours, with their styles and width, are handled beside the loops.
 */
#include "app/fstylebase.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/kroption.h"
#include "controls/formgeometry.h"
#include "diagram/connectline.h"
#include "diagram/drawobject.h"
#include "diagram/modelview.h"
#include "diagram/stylefile.h"
#include "platform/abort.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

namespace {

// Shared by the line width and the font sizes, since Apply holds both to the same range.
const QString kSizeMessage = u"サイズは1～100の数字を入力してください。"_s;

// Packs red into the lowest byte, then green, then blue. Red 255, green 128, blue 0 gives 255 +
// 128 * 256 = 33023.
TColor FromQColor(const QColor &c)
{
    return TColor(c.red() | (c.green() << 8) | (c.blue() << 16));
}

} // namespace

// --- TkrColorButton ---

TkrColorButton::TkrColorButton(QWidget *parent)
    : QPushButton(parent)
{
    setMinimumWidth(80);
    connect(this, &QPushButton::clicked, this, [this] {
        const QColor c = QColorDialog::getColor(ColorToQColor(FValue), this);
        // A cancelled colour dialog returns an invalid colour, and the button then keeps its
        // value.
        if (c.isValid())
            SetValue(FromQColor(c));
    });
}

void TkrColorButton::SetValue(TColor value)
{
    // System colours come back as their RGB value, as the pickers show them.
    FValue = ColorToRGB(value);
    const QColor c = ColorToQColor(FValue);
    // QColor::name gives the #rrggbb form, which a style sheet takes as it stands; in upper case
    // it also serves as the caption.
    setStyleSheet(u"background-color: %1;"_s.arg(c.name()));
    setText(c.name().toUpper());
}

// --- TfraFont ---

TfraFont::TfraFont(const QString &caption, QWidget *parent)
    : QGroupBox(caption, parent)
{
    // Only a default: a form that holds several of these frames gives each a name of its own.
    setObjectName(u"fraFont"_s);
    auto *g = new QGridLayout(this);
    cmbFontName = new QComboBox(this);
    cmbFontName->setObjectName(u"cmbFontName"_s);
    cmbFontName->addItems(QFontDatabase::families());
    cmbFontName->setMaxVisibleItems(20);
    cmbFontColor = new TkrColorButton(this);
    cmbFontColor->setObjectName(u"cmbFontColor"_s);
    txtFontSize = new QSpinBox(this);
    txtFontSize->setObjectName(u"txtFontSize"_s);
    // Wider than the valid range, so OK can name the mistake.
    txtFontSize->setRange(0, 999);
    chkFontBold = new QCheckBox(u"太字"_s, this);
    chkFontBold->setObjectName(u"chkFontBold"_s);
    chkFontItalic = new QCheckBox(u"斜体"_s, this);
    chkFontItalic->setObjectName(u"chkFontItalic"_s);
    chkFontUnderLine = new QCheckBox(u"下線"_s, this);
    chkFontUnderLine->setObjectName(u"chkFontUnderLine"_s);
    chkFontStrikeOut = new QCheckBox(u"取消線"_s, this);
    chkFontStrikeOut->setObjectName(u"chkFontStrikeOut"_s);
    g->addWidget(new QLabel(u"名前"_s, this), 0, 0);
    g->addWidget(cmbFontName, 0, 1, 1, 3);
    g->addWidget(new QLabel(u"色"_s, this), 1, 0);
    g->addWidget(cmbFontColor, 1, 1);
    g->addWidget(new QLabel(u"サイズ"_s, this), 1, 2);
    g->addWidget(txtFontSize, 1, 3);
    auto *styles = new QHBoxLayout;
    for (QCheckBox *c : {chkFontBold, chkFontItalic, chkFontUnderLine, chkFontStrikeOut})
        styles->addWidget(c);
    g->addLayout(styles, 2, 0, 1, 4);
}

// Loads a font into the controls. The name lookup is exact and case-sensitive, so a name that
// differs only in case gets an entry of its own. An empty name that matches no entry clears the
// selection, and SetValues then leaves the name alone.
void TfraFont::GetValues(const TkrFont &font)
{
    // A stored name this system has no font of is still shown and kept.
    int at = cmbFontName->findText(font.Name);
    if (at < 0 && !font.Name.isEmpty()) {
        cmbFontName->insertItem(0, font.Name);
        // The new entry went in at the top and moved the others down by one, so it is the one to
        // select.
        at = 0;
    }
    cmbFontName->setCurrentIndex(at);
    // The spin box clamps to its own range: a stored size of 1200 shows as 999, which the forms'
    // size check still refuses.
    txtFontSize->setValue(font.Size);
    cmbFontColor->SetValue(font.Color);
    chkFontBold->setChecked(font.Bold);
    chkFontItalic->setChecked(font.Italic);
    chkFontUnderLine->setChecked(font.Underline);
    chkFontStrikeOut->setChecked(font.StrikeOut);
}

// Overwrites only what the frame shows; the caller passes a font that already holds the values to
// keep.
void TfraFont::SetValues(TkrFont &font) const
{
    if (!cmbFontName->currentText().isEmpty())
        font.Name = cmbFontName->currentText();
    font.Size = txtFontSize->value();
    font.Color = cmbFontColor->Value();
    font.Bold = chkFontBold->isChecked();
    font.Italic = chkFontItalic->isChecked();
    font.Underline = chkFontUnderLine->isChecked();
    font.StrikeOut = chkFontStrikeOut->isChecked();
}

// --- TfraColor ---

TfraColor::TfraColor(const QString &caption, bool withStyles, QWidget *parent)
    : QGroupBox(caption, parent)
{
    setObjectName(u"fraColor"_s);
    auto *g = new QGridLayout(this);
    cmbBrushColor = new TkrColorButton(this);
    cmbBrushColor->setObjectName(u"cmbBrushColor"_s);
    cmbLineColor = new TkrColorButton(this);
    cmbLineColor->setObjectName(u"cmbLineColor"_s);
    g->addWidget(new QLabel(u"背景"_s, this), 0, 0);
    g->addWidget(cmbBrushColor, 0, 1);
    g->addWidget(new QLabel(u"線"_s, this), 1, 0);
    g->addWidget(cmbLineColor, 1, 1);
    // Without styles the three remaining pointers stay null. GetStyles and SetStyles use them
    // unconditionally, so such a frame may only be filled through GetValues and read through its
    // colour buttons.
    if (!withStyles)
        return;
    cmbBrushStyle = new QComboBox(this);
    cmbBrushStyle->setObjectName(u"cmbBrushStyle"_s);
    // An entry's index is the style number itself, 0 to 7 here and 0 to 8 for lines. Reordering
    // entries would change what gets stored.
    for (int i = 0; i < 8; ++i)
        cmbBrushStyle->addItem(QString::number(i));
    cmbLineStyle = new QComboBox(this);
    cmbLineStyle->setObjectName(u"cmbLineStyle"_s);
    for (int i = 0; i < 9; ++i)
        cmbLineStyle->addItem(QString::number(i));
    txtLineSize = new QSpinBox(this);
    txtLineSize->setObjectName(u"txtLineSize"_s);
    // As with the font size, the range is wider than the valid one, so that a wrong width reaches
    // the form's check instead of being clamped unseen.
    txtLineSize->setRange(0, 999);
    g->addWidget(new QLabel(u"スタイル"_s, this), 0, 2);
    g->addWidget(cmbBrushStyle, 0, 3);
    g->addWidget(new QLabel(u"スタイル"_s, this), 1, 2);
    g->addWidget(cmbLineStyle, 1, 3);
    g->addWidget(new QLabel(u"線幅"_s, this), 2, 2);
    g->addWidget(txtLineSize, 2, 3);
}

void TfraColor::GetValues(TColor brush, TColor pen)
{
    cmbBrushColor->SetValue(brush);
    cmbLineColor->SetValue(pen);
}

// Needs a frame built with styles. A style number beyond the list leaves it without a selection:
// brush style 12 selects nothing, and SetStyles then keeps the 12.
void TfraColor::GetStyles(const TkrBrush &brush, const TkrPen &pen)
{
    GetValues(brush.Color, pen.Color);
    cmbBrushStyle->setCurrentIndex(brush.Style);
    cmbLineStyle->setCurrentIndex(pen.Style);
    txtLineSize->setValue(pen.Width);
}

void TfraColor::SetStyles(TkrBrush &brush, TkrPen &pen) const
{
    brush.Color = cmbBrushColor->Value();
    pen.Color = cmbLineColor->Value();
    // A list without a selection keeps the stored style.
    if (cmbBrushStyle->currentIndex() >= 0)
        brush.Style = cmbBrushStyle->currentIndex();
    if (cmbLineStyle->currentIndex() >= 0)
        pen.Style = cmbLineStyle->currentIndex();
    // Taken as it stands, so the forms check the width before they call this.
    pen.Width = txtLineSize->value();
}

// --- TfrmStyleBase ---

TfrmStyleBase::TfrmStyleBase(TkrDiagram *model, QWidget *parent)
    : QDialog(parent)
    , FModel(model)
{
    setObjectName(u"frmStyleBase"_s);
    setWindowTitle(u"基本色・フォントの設定"_s);
    setProperty("HelpContext", 13400);
    // Without a model the copy keeps the values it was constructed with.
    if (FModel)
        FBaseStyle = FModel->BaseStyle();
    auto *layout = new QVBoxLayout(this);
    pagColor = new QTabWidget(this);
    pagColor->setObjectName(u"pagColor"_s);
    layout->addWidget(pagColor);

    // Adds a page and returns it. The layout made here attaches itself to the page, where the two
    // helpers below find it through on->layout().
    auto tab = [this](const char *name, const QString &caption) {
        auto *w = new QWidget(pagColor);
        w->setObjectName(QString::fromLatin1(name));
        new QVBoxLayout(w);
        pagColor->addTab(w, caption);
        return w;
    };
    // Adds a colour frame and records which two style fields it edits. A new colour pair needs
    // just one call here to be filled and read back.
    auto color = [this](QWidget *on, const char *name, const QString &caption, TColor TkrBaseStyle::*brush,
                        TColor TkrBaseStyle::*pen) {
        auto *f = new TfraColor(caption, false, on);
        f->setObjectName(QString::fromLatin1(name));
        on->layout()->addWidget(f);
        FColors.push_back({f, brush, pen});
    };
    auto font = [this](QWidget *on, const char *name, const QString &caption, TkrFont TkrBaseStyle::*field) {
        auto *f = new TfraFont(caption, on);
        f->setObjectName(QString::fromLatin1(name));
        on->layout()->addWidget(f);
        // The page must already be in pagColor for indexOf to find it. Apply uses the index to
        // bring a frame with a bad size to the front.
        FFonts.push_back({f, field, pagColor->indexOf(on)});
    };
    using S = TkrBaseStyle;
    // The order of these calls sets the order of the tabs, of the frames on a page and of the size
    // checks in Apply.
    QWidget *t = tab("tabEntity", u"エンティティ"_s);
    color(t, "fraEntityColor", u" 線・配色 "_s, &S::EntityBrush, &S::EntityPen);
    color(t, "fraEntityColorL", u" 論理エンティティの色 "_s, &S::EntityBrushL, &S::EntityPenL);
    color(t, "fraEntityColorP", u" 物理エンティテイの色 "_s, &S::EntityBrushP, &S::EntityPenP);
    font(t, "fraEntityFontName", u" フォント "_s, &S::EntityNameFont);
    font(t, "fraEntityFontAttr", u" 属性のフォント "_s, &S::EntityAttrFont);
    font(t, "fraEntityFontFK", u" 外部キーのフォント "_s, &S::EntityFKFont);
    t = tab("tabView", u"ビュー"_s);
    color(t, "fraViewColor", u" 線・配色 "_s, &S::ViewBrush, &S::ViewPen);
    color(t, "fraViewColorL", u" 論理ビューの色 "_s, &S::ViewBrushL, &S::ViewPenL);
    color(t, "fraViewColorP", u" 物理ビューの色 "_s, &S::ViewBrushP, &S::ViewPenP);
    font(t, "fraViewFontName", u" フォント "_s, &S::ViewNameFont);
    font(t, "fraViewFontAttr", u" 属性のフォント "_s, &S::ViewAttrFont);
    t = tab("tabRelation", u"リレーション"_s);
    color(t, "fraRelationColor", u" 線・配色 "_s, &S::RelationBrush, &S::RelationPen);
    color(t, "fraRelationColorL", u" 論理リレーションの色 "_s, &S::RelationBrushL, &S::RelationPenL);
    color(t, "fraRelationColorP", u" 物理リレーションの色 "_s, &S::RelationBrushP, &S::RelationPenP);
    font(t, "fraRelationFont", u" フォント "_s, &S::RelationFont);
    t = tab("tabShape", u"図形"_s);
    // The one frame here with styles and a width. It has no row in FColors, so FillFrames,
    // ReadFrames and Apply each name it separately.
    fraShapeColor = new TfraColor(u" 線・配色 "_s, true, t);
    fraShapeColor->setObjectName(u"fraShapeColor"_s);
    t->layout()->addWidget(fraShapeColor);
    font(t, "fraShapeFont", u" フォント "_s, &S::ShapeFont);

    auto *buttons = new QHBoxLayout;
    auto button = [this, buttons](const char *name, const QString &caption) {
        return AddNamedButton(this, buttons, name, caption);
    };
    QPushButton *ok = button("btnOK", u"OK"_s);
    QPushButton *imp = button("btnImport", u"読込(&I)"_s);
    QPushButton *exp = button("btnExport", u"書出(&E)"_s);
    QPushButton *cancel = button("btnCancel", u"キャンセル"_s);
    layout->addLayout(buttons);
    ok->setEnabled(FModel != nullptr);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &TfrmStyleBase::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(imp, &QPushButton::clicked, this, [this] {
        const QString path =
            QFileDialog::getOpenFileName(this, u"基本色情報のインポート"_s, u"colors.xml"_s,
                                         u"XMLファイル(*.xml);;KR/ERモデル(*.zev);;すべてのファイル(*.*)"_s);
        // The path is empty when the file dialog was cancelled.
        if (!path.isEmpty())
            Import(path);
    });
    connect(exp, &QPushButton::clicked, this, [this] {
        const QString path =
            QFileDialog::getSaveFileName(this, u"基本色情報のエクスポート"_s, u"colors.xml"_s,
                                         u"XMLファイル(*.xml);;すべてのファイル(*.*)"_s);
        if (!path.isEmpty())
            Export(path);
    });
    // Has to follow the building of all frames, since it goes through both tables and
    // fraShapeColor.
    FillFrames();
}

// Blocks until the dialog closes. The result is not needed, because accept has already stored the
// style in the model.
void TfrmStyleBase::ShowWindow(TkrDiagram *model, QWidget *parent)
{
    TfrmStyleBase form(model, parent);
    form.exec();
}

// Shows the copy in every frame and thereby replaces entries that Apply has not yet read.
void TfrmStyleBase::FillFrames()
{
    for (const ColorRow &r : FColors)
        r.frame->GetValues(FBaseStyle.*r.brush, FBaseStyle.*r.pen);
    for (const FontRow &r : FFonts)
        r.frame->GetValues(FBaseStyle.*r.font);
    fraShapeColor->GetStyles(FBaseStyle.ShapeBrush, FBaseStyle.ShapePen);
}

// Writes the frames over the given style, which should start as a copy of the current one so that
// fields without a control keep their values.
void TfrmStyleBase::ReadFrames(TkrBaseStyle &style) const
{
    for (const ColorRow &r : FColors) {
        // Read straight from the buttons, because these frames were built without the lists that
        // SetStyles needs.
        style.*r.brush = r.frame->cmbBrushColor->Value();
        style.*r.pen = r.frame->cmbLineColor->Value();
    }
    for (const FontRow &r : FFonts)
        r.frame->SetValues(style.*r.font);
    fraShapeColor->SetStyles(style.ShapeBrush, style.ShapePen);
}

// Every size is checked before anything is written, so a refusal leaves both the copy and the
// model as they were.
bool TfrmStyleBase::Apply()
{
    // Both limits are allowed: 1 and 100 pass, 0 and 101 are refused.
    auto bad = [](const QSpinBox *s) { return s->value() < 1 || s->value() > 100; };
    // Checked in the order of the tabs; the shape width before the shape font.
    for (const FontRow &r : FFonts) {
        QSpinBox *size = r.frame->txtFontSize;
        // The shape width has no row of its own, so its check hangs on the row of the shape font.
        // Without that row the width would go unchecked.
        const bool shapeFont = r.font == &TkrBaseStyle::ShapeFont;
        if (shapeFont && bad(fraShapeColor->txtLineSize)) {
            // The page comes to the front first, since a control on a hidden page cannot take the
            // focus.
            pagColor->setCurrentIndex(r.tab);
            MsgBox(kSizeMessage, MB_ICONEXCLAMATION);
            fraShapeColor->txtLineSize->setFocus();
            return false;
        }
        if (bad(size)) {
            pagColor->setCurrentIndex(r.tab);
            MsgBox(kSizeMessage, MB_ICONEXCLAMATION);
            size->setFocus();
            return false;
        }
    }
    if (!FModel)
        return true;
    TkrBaseStyle style = FBaseStyle;
    ReadFrames(style);
    FBaseStyle = style;
    // Compared first, so that OK without a change does not mark the model modified.
    if (!(FModel->BaseStyle() == style)) {
        FModel->BaseStyle() = style;
        FModel->SetModified(true);
    }
    // Asked even when the style is unchanged, so figures styled one by one can be brought back to
    // the base style. Answering no leaves the figures alone, but the new base style stays stored.
    if (MsgBox(u"この設定を全てのオブジェクトに反映させますか？"_s, MB_YESNO | MB_ICONQUESTION) == IDYES) {
        // Goes through all pages, not just the visible one, and repaints each page once after its
        // lines, boxes and free shapes are done.
        for (qsizetype i = 0; i < FModel->ModelViewCount(); ++i) {
            TkrModelView *v = FModel->ModelView(i);
            for (TkrLineObject *l : v->LItems())
                l->SetDefaultStyle();
            for (TkrRectObject *b : v->RItems())
                b->SetDefaultStyle();
            for (TkrDrawObject *s : v->Shapes())
                s->SetDefaultStyle();
            v->Repaint();
        }
        // Set again here because the figures may have changed although the base style did not.
        FModel->SetModified(true);
    }
    return true;
}

void TfrmStyleBase::accept()
{
    // The base class closes the dialog, so skipping it after a failed check keeps the window open
    // for a correction.
    if (Apply())
        QDialog::accept();
}

// Changes only the copy and the frames; the model waits for Apply. A file without colours or an
// EkrError ends with a message before the frames are refilled, so they keep what they show.
void TfrmStyleBase::Import(const QString &path)
{
    try {
        if (ImportColorStyle(FBaseStyle, path) == TkrStyleImport::NoColors) {
            MsgBox(u"指定されたファイルに基本色情報がありません。"_s, MB_ICONEXCLAMATION);
            return;
        }
    } catch (const EkrError &e) {
        MsgBox(QString::fromUtf8(e.what()), MB_ICONSTOP);
        return;
    }
    FillFrames();
    MsgBox(u"インポート操作が完了しました。"_s, MB_ICONINFORMATION);
}

void TfrmStyleBase::Export(const QString &path)
{
    try {
        ExportColorStyle(FBaseStyle, path);
    } catch (const EkrError &e) {
        MsgBox(QString::fromUtf8(e.what()), MB_ICONSTOP);
        return;
    }
    // Reached only when nothing was thrown, so the user sees either this or the error text.
    MsgBox(u"エクスポート操作が完了しました。"_s, MB_ICONINFORMATION);
}
