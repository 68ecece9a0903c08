/*
 * Builds the controls for the diagram display settings and a colour drop-down that shows a swatch
 * beside each name. The frame's constructor creates the controls, stores them in the public
 * pointers and lays them out in two columns; it sets only a few starting values, so the owner must
 * fill in the rest. Qt parents own the widgets. One list of zoom texts fills the zoom box and
 * answers ZoomIndex, which keeps the indexes of the two in step. The colour drop-down keeps each
 * colour as an integer in its item's data, where Color and SetColor look it up.
 */
#include "winparts/showoptionframe.h"

#include "winparts/dboptionframe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QSpinBox>
#include <QVBoxLayout>

#include "common/kroption.h"
#include "controls/krstdctl.h"

using namespace Qt::StringLiterals;

namespace {

const auto Check = OptionCheck;

// Qt makes the first item current when a list goes into an empty box, so a combo built here starts
// at index 0.
QComboBox *Combo(const char *name, const QStringList &items, QWidget *parent)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    return c;
}

QSpinBox *GridEdit(const char *name, QWidget *parent)
{
    auto *s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    // A step of 0 would divide by zero where figures snap to the grid.
    s->setRange(1, 100);
    // Stands until the owner sets a value; the spin box clamps to its range, so 0 becomes 1 and
    // 250 becomes 100.
    s->setValue(16);
    s->setStyleSheet(u"background: #FFFFB0;"_s);
    return s;
}

struct NamedColor
{
    const char16_t *name;
    TColor color;
};
// TColor values are 0x00BBGGRR.
const NamedColor kColors[] = {
    {u"黒", 0x000000},       {u"栗色", 0x000080},       {u"緑", 0x008000},     {u"オリーブ", 0x008080},
    {u"紺", 0x800000},       {u"紫", 0x800080},         {u"青緑", 0x808000},   {u"灰色", 0x808080},
    {u"銀色", 0xC0C0C0},     {u"赤", 0x0000FF},         {u"ライム", 0x00FF00}, {u"黄", 0x00FFFF},
    {u"青", 0xFF0000},       {u"赤紫", 0xFF00FF},       {u"水色", 0xFFFF00},   {u"白", 0xFFFFFF},
    {u"クリーム", 0xF0FBFF}, {u"ウィンドウ", clWindow}, {u"なし", clNone},
};

QIcon Swatch(TColor color)
{
    QPixmap pm(16, 12);
    // clNone has no colour to paint, so its swatch is an empty frame.
    pm.fill(color == clNone ? QColor(Qt::transparent) : TColorToQColor(color));
    QPainter p(&pm);
    p.setPen(Qt::black);
    // A one-pixel outline reaches one pixel past the given width and height, so 15 by 11 frames
    // the whole 16 by 12 pixmap.
    p.drawRect(0, 0, 15, 11);
    return QIcon(pm);
}

} // namespace

TkrColorCombo::TkrColorCombo(QWidget *parent)
    : QWidget(parent)
    , FCombo(new QComboBox(this))
{
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(FCombo);
    for (const NamedColor &c : kColors)
        FCombo->addItem(Swatch(c.color), QString::fromUtf16(c.name), int(c.color));
    // Index 15 is 白 in kColors; inserting or reordering entries before it changes the starting
    // colour.
    FCombo->setCurrentIndex(15);
}

TColor TkrColorCombo::Color() const
{
    // With no current item the data is invalid and toInt gives 0, which is black.
    return TColor(FCombo->currentData().toInt());
}

// Selects the entry whose data equals the colour, adding one when there is none. The first
// unlisted colour lands behind the 19 named ones: the count becomes 20 and the index 19. Added
// entries stay, so setting the same colour again finds its entry, while a different one adds
// another.
void TkrColorCombo::SetColor(TColor color)
{
    int i = FCombo->findData(int(color));
    if (i < 0) {
        FCombo->addItem(Swatch(color), u"カスタム"_s, int(color));
        i = FCombo->count() - 1;
    }
    FCombo->setCurrentIndex(i);
}

const QStringList &TfraShowOption::ZoomTexts()
{
    static const QStringList texts{u"200%"_s, u"150%"_s, u"100%"_s, u"75%"_s, u"67%"_s,
                                   u"50%"_s,  u"33%"_s,  u"25%"_s,  u"20%"_s};
    return texts;
}

int TfraShowOption::ZoomIndex(double zoom)
{
    // Rounding absorbs inexact factors: 2.0 / 3 gives 66.67, then "67%", index 4. The text must
    // match whole, so 0.9 gives "90%" and -1.
    return int(ZoomTexts().indexOf(QString::number(qRound(zoom * 100)) + u'%'));
}

TfraShowOption::TfraShowOption(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"fraShowOption"_s);
    auto *grid = new QGridLayout(this);

    auto *show = new QGroupBox(u" 表示方法 "_s, this);
    auto *sl = new QGridLayout(show);
    cmbShowLevel = Combo(
        "cmbShowLevel",
        {u"エンティティレベル"_s, u"主キーレベル"_s, u"定義レベル"_s, u"定義レベル・データ型表示"_s}, show);
    sl->addWidget(new QLabel(u"表示レベル"_s, show), 0, 0);
    sl->addWidget(cmbShowLevel, 0, 1);

    auto *gridBox = new QGroupBox(u" グリッド "_s, show);
    auto *gl = new QGridLayout(gridBox);
    chkShowGrid = Check("chkShowGrid", u"グリッドの表示"_s, gridBox);
    chkAjustGrid = Check("chkAjustGrid", u"グリッドに合わせる"_s, gridBox);
    txtGridX = GridEdit("txtGridX", gridBox);
    txtGridY = GridEdit("txtGridY", gridBox);
    gl->addWidget(chkShowGrid, 0, 0);
    gl->addWidget(chkAjustGrid, 1, 0);
    gl->addWidget(new QLabel(u"(X)"_s, gridBox), 0, 1);
    gl->addWidget(txtGridX, 0, 2);
    gl->addWidget(new QLabel(u"(Y)"_s, gridBox), 1, 1);
    gl->addWidget(txtGridY, 1, 2);
    sl->addWidget(gridBox, 1, 0, 1, 2);
    chkShowShadow = Check("chkShowShadow", u"影の表示"_s, show);
    chkShowPage = Check("chkShowPage", u"用紙枠の表示"_s, show);
    sl->addWidget(chkShowShadow, 2, 0);
    sl->addWidget(chkShowPage, 2, 1);

    auto *zoom = new QGroupBox(u" ズーム "_s, show);
    auto *zl = new QGridLayout(zoom);
    cmbZoomSize = Combo("cmbZoomSize", ZoomTexts(), zoom);
    // Index 2 is "100%" in ZoomTexts.
    cmbZoomSize->setCurrentIndex(2);
    chkAjustZoom = Check("chkAjustZoom", u"モデル読込時に自動調整"_s, zoom);
    zl->addWidget(new QLabel(u"初期サイズ"_s, zoom), 0, 0);
    zl->addWidget(cmbZoomSize, 0, 1);
    zl->addWidget(chkAjustZoom, 1, 0, 1, 2);
    sl->addWidget(zoom, 3, 0, 1, 2);
    grid->addWidget(show, 0, 0, 2, 1);

    // Has no parent until grid takes it over at the end; the widgets put in it already belong to
    // this frame or its boxes.
    auto *right = new QVBoxLayout;
    chkShowCardinality = Check("chkShowCardinality", u"カーディナリティの表示"_s, this);
    chkShowVerb = Check("chkShowVerb", u"動詞句の表示"_s, this);
    chkShowViewRelation = Check("chkShowViewRelation", u"ビューリレーションシップの表示"_s, this);
    chkShowHighlight = Check("chkShowHighlight", u"選択アイテムの強調表示"_s, this);
    for (QCheckBox *c : {chkShowCardinality, chkShowVerb, chkShowViewRelation, chkShowHighlight})
        right->addWidget(c);
    const QStringList notations{u"IDEF1X"_s, u"IE"_s};
    // Builds one model's group box and appends it to the right column. The type and color
    // parameters are references to the member pointers, so each call sets the frame's own fields.
    auto model = [&](const QString &caption, const char *typeName, QComboBox *&type, const char *colorName,
                     TkrColorCombo *&color) {
        auto *box = new QGroupBox(caption, this);
        auto *l = new QGridLayout(box);
        type = Combo(typeName, notations, box);
        color = new TkrColorCombo(box);
        // The name goes to the inner combo box, not the wrapper, so a search for a QComboBox by
        // that name finds it.
        color->Combo()->setObjectName(QString::fromLatin1(colorName));
        l->addWidget(new QLabel(u"表記法"_s, box), 0, 0);
        l->addWidget(type, 0, 1);
        l->addWidget(new QLabel(u"背景色"_s, box), 1, 0);
        l->addWidget(color, 1, 1);
        right->addWidget(box);
    };
    model(u" 論理モデル "_s, "cmbLERDType", cmbLERDType, "cmbLColor", cmbLColor);
    model(u" 物理モデル "_s, "cmbPERDType", cmbPERDType, "cmbPColor", cmbPColor);
    // Takes up the spare height, keeping the boxes together at the top.
    right->addStretch();
    grid->addLayout(right, 0, 1, 2, 1);
}
