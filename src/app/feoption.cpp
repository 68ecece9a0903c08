/*
 * Edits a private copy of the editor settings and shows each change at once on a sample editor.
 * The constructor builds the controls, loads them through Fill and only then connects their
 * signals, so loading does not run the change handlers. Colours work on a current item: SelectItem
 * sets it, PickColor changes its foreground or background, and ShowMarkers shows where both lie on
 * the grid. ShowWindow writes the copy back to the caller only after OK.
 */
#include "app/feoption.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/formgeometry.h"
#include "controls/krhhelp.h"
#include "controls/krmemo.h"
#include "diagram/drawobject.h"

using namespace Qt::StringLiterals;

namespace {

// A grid cell or the "指定なし" panel: a right click picks the background.
class ColorCell : public QToolButton
{
public:
    ColorCell(QWidget *parent, std::function<void(bool)> pick)
        : QToolButton(parent)
        , FPick(std::move(pick))
    {
    }

protected:
    // A tool button reports clicks for the left button only, so the release is read here to serve
    // the right button too. The base class runs first to end the pressed state.
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        QToolButton::mouseReleaseEvent(e);
        if (e->button() == Qt::LeftButton || e->button() == Qt::RightButton)
            FPick(e->button() == Qt::RightButton);
    }

private:
    std::function<void(bool)> FPick;
};

// The row number is the item number that Foreground and Background use as an index. The first four
// items have both colours, the last three a foreground only, so a new item must keep these orders
// in step.
const QStringList kItems = {u"基本色"_s,  u"コメント"_s, u"リテラル値"_s, u"予約語"_s,
                            u"EOF記号"_s, u"改行記号"_s, u"下線"_s};

} // namespace

// The list position is the cell number. The constructor puts cell i in row i / 4 and column i % 4,
// so cell 9 lies in row 2, column 1.
const QList<TColor> &TfrmEditorOption::GridColors()
{
    // The platform's first sixteen named colours, silver before gray.
    static const QList<TColor> colors = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                         0x808000, 0xC0C0C0, 0x808080, 0x0000FF, 0x00FF00, 0x00FFFF,
                                         0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    return colors;
}

TfrmEditorOption::TfrmEditorOption(const TkrMemoPropData &prop, QWidget *parent)
    : QDialog(parent)
    , FEdited(prop)
{
    setObjectName(u"frmEditorOption"_s);
    setWindowTitle(u"エディタオプション"_s);
    resize(532, 453);
    auto *layout = new QVBoxLayout(this);
    pagEditor = new QTabWidget(this);
    pagEditor->setObjectName(u"pagEditor"_s);
    layout->addWidget(pagEditor, 1);

    // --- 全般 ---
    auto *general = new QWidget(pagEditor);
    general->setObjectName(u"tabGeneral"_s);
    auto *gl = new QVBoxLayout(general);
    auto *group = new QGroupBox(u"　編集時の動作 "_s, general);
    auto *caret = new QVBoxLayout(group);
    const std::pair<const char *, QString> boxes[] = {
        {"chkAutoIndent", u"オートインデント"_s},
        {"chkBackSpaceUnIndent", u"バックスペース アンインデント"_s},
        {"chkFreeCaret", u"フリーカーソル ( 改行コードを超えてカーソルを移動できる )"_s},
        {"chkInTab", u"タブ文字上を移動可能にする"_s},
        {"chkNextLine", u"行末から次行の先頭にカーソルを移動する"_s},
        {"chkTabIndent", u"タブ文字を使ってインデントする"_s},
        {"chkSoftTab", u"タブ文字を空白に置き換える"_s},
        {"chkSelMove", u"選択領域のマウス・ドラッグを許可"_s},
    };
    // The boxes enter FCaretBoxes in this order; the value array in Fill and caretFields below use
    // the same order, so all three must change together.
    for (const auto &[name, caption] : boxes) {
        auto *c = new QCheckBox(caption, group);
        c->setObjectName(QString::fromLatin1(name));
        caret->addWidget(c);
        FCaretBoxes << c;
    }
    auto *tabRow = new QHBoxLayout;
    tabRow->addWidget(new QLabel(u"タブ文字数"_s, group));
    spnTabSize = new QSpinBox(group);
    spnTabSize->setObjectName(u"spnTabSize"_s);
    spnTabSize->setRange(2, 8);
    spnTabSize->setSingleStep(2);
    // Stepped only: the size cannot be typed.
    if (auto *edit = spnTabSize->findChild<QLineEdit *>())
        edit->setReadOnly(true);
    tabRow->addWidget(spnTabSize);
    tabRow->addStretch();
    caret->addLayout(tabRow);
    gl->addWidget(group);
    gl->addStretch();
    pagEditor->addTab(general, u"全般"_s);

    // --- 色・フォント ---
    auto *colorTab = new QWidget(pagEditor);
    colorTab->setObjectName(u"tabColor"_s);
    auto *cl = new QGridLayout(colorTab);
    lstColors = new QListWidget(colorTab);
    lstColors->setObjectName(u"lstColors"_s);
    lstColors->addItems(kItems);
    cl->addWidget(lstColors, 0, 0, 3, 1);
    auto *grid = new QGridLayout;
    for (int i = 0; i < 16; ++i) {
        auto *cell = new ColorCell(colorTab, [this, i](bool right) { PickColor(i, right); });
        cell->setObjectName(u"grdColors%1"_s.arg(i));
        cell->setFixedSize(28, 22);
        cell->setStyleSheet(u"background-color: %1;"_s.arg(ColorToQColor(GridColors()[i]).name()));
        grid->addWidget(cell, i / 4, i % 4);
        FCells << cell;
    }
    cl->addLayout(grid, 0, 1);
    pnlColors = new QFrame(colorTab);
    pnlColors->setObjectName(u"pnlColors"_s);
    auto *pl = new QHBoxLayout(pnlColors);
    // Cell -1 stands for no grid colour; PickColor handles it apart from the grid.
    auto *none = new ColorCell(pnlColors, [this](bool right) { PickColor(-1, right); });
    none->setObjectName(u"btnNone"_s);
    none->setText(u"指定なし"_s);
    lblFG = new QLabel(u"FG"_s, pnlColors);
    lblFG->setObjectName(u"lblFG"_s);
    lblBG = new QLabel(u"BG"_s, pnlColors);
    lblBG->setObjectName(u"lblBG"_s);
    pl->addWidget(none);
    pl->addWidget(lblFG);
    pl->addWidget(lblBG);
    cl->addWidget(pnlColors, 1, 1);
    auto *view = new QVBoxLayout;
    chkLeftBarVisible = new QCheckBox(u"行番号を表示する"_s, colorTab);
    chkLeftBarVisible->setObjectName(u"chkLeftBarVisible"_s);
    chkRulerVisible = new QCheckBox(u"ルーラーを表示する"_s, colorTab);
    chkRulerVisible->setObjectName(u"chkRulerVisible"_s);
    auto *ruler = new QGroupBox(u" ルーラー単位 "_s, colorTab);
    ruler->setObjectName(u"rdoRulerRange"_s);
    auto *rl = new QHBoxLayout(ruler);
    rdoRuler10 = new QRadioButton(u"10"_s, ruler);
    rdoRuler8 = new QRadioButton(u"8"_s, ruler);
    rl->addWidget(rdoRuler10);
    rl->addWidget(rdoRuler8);
    lstFontName = new QComboBox(colorTab);
    lstFontName->setObjectName(u"lstFontName"_s);
    lstFontName->addItems(QFontDatabase::families(QFontDatabase::Any));
    txtFontSize = new QLineEdit(colorTab);
    txtFontSize->setObjectName(u"txtFontSize"_s);
    lstFontSize = new QComboBox(colorTab);
    lstFontSize->setObjectName(u"lstFontSize"_s);
    for (int s = 8; s <= 72; ++s)
        lstFontSize->addItem(QString::number(s));
    view->addWidget(chkLeftBarVisible);
    view->addWidget(chkRulerVisible);
    view->addWidget(ruler);
    view->addWidget(new QLabel(u"フォント"_s, colorTab));
    view->addWidget(lstFontName);
    view->addWidget(new QLabel(u"サイズ"_s, colorTab));
    view->addWidget(txtFontSize);
    view->addWidget(lstFontSize);
    cl->addLayout(view, 0, 2, 3, 1);
    txtSample = new TkrMemo(colorTab);
    txtSample->setObjectName(u"txtSample"_s);
    // The sample is for viewing only, so it takes neither focus nor typing.
    txtSample->setEnabled(false);
    txtSample->setText(
        u"/* 表示サンプル */\nSELECT COL01, 'ABC' FROM SAMPLE01\n\tORDER BY 1; -- COL01 でソート"_s);
    cl->addWidget(txtSample, 3, 0, 1, 3);
    pagEditor->addTab(colorTab, u"色・フォント"_s);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(u"OK"_s, this);
    ok->setObjectName(u"btnOk"_s);
    auto *cancel = new QPushButton(u"キャンセル"_s, this);
    cancel->setObjectName(u"btnCancel"_s);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    SetFormHelp(this, AddNamedButton(this, buttons, "btnHelp", u"ヘルプ"_s), 15200);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Runs before the connections below; otherwise setting one control would already fire a
    // handler while the others still hold their defaults.
    Fill();

    // Member pointers let one lambda serve the eight boxes: box i writes the field at position i.
    bool TkrMemoPropData::*caretFields[] = {&TkrMemoPropData::AutoIndent, &TkrMemoPropData::BackSpaceUnIndent,
                                            &TkrMemoPropData::FreeCaret,  &TkrMemoPropData::InTab,
                                            &TkrMemoPropData::NextLine,   &TkrMemoPropData::TabIndent,
                                            &TkrMemoPropData::SoftTab,    &TkrMemoPropData::SelMove};
    for (int i = 0; i < FCaretBoxes.size(); ++i) {
        bool TkrMemoPropData::*field = caretFields[i];
        connect(FCaretBoxes[i], &QCheckBox::toggled, this, [this, field](bool on) {
            FEdited.*field = on;
            ApplySample();
        });
    }
    connect(spnTabSize, &QSpinBox::valueChanged, this, [this](int v) {
        FEdited.TabSize = v;
        ApplySample();
    });
    connect(chkLeftBarVisible, &QCheckBox::toggled, this, [this](bool on) {
        FEdited.ShowRecNo = on;
        ApplySample();
    });
    connect(chkRulerVisible, &QCheckBox::toggled, this, [this](bool on) {
        FEdited.ShowRuler = on;
        ApplySample();
    });
    // One connection covers both radio buttons. They share a parent and exclude each other, so
    // choosing 10 switches 8 off and this handler stores 10.
    connect(rdoRuler8, &QRadioButton::toggled, this, [this](bool on) {
        FEdited.RulerSize = on ? 8 : 10;
        ApplySample();
    });
    connect(lstFontName, &QComboBox::currentTextChanged, this, [this](const QString &name) {
        if (!name.isEmpty())
            FEdited.FontName = name;
        ApplySample();
    });
    // The list only copies its choice into the text field; the handler of that field stores the
    // size. The activated signal comes from the user's choice, not from setCurrentIndex.
    connect(lstFontSize, &QComboBox::activated, this,
            [this](int) { txtFontSize->setText(lstFontSize->currentText()); });
    connect(txtFontSize, &QLineEdit::textChanged, this, [this](const QString &text) {
        bool ok = false;
        // An empty field counts as 10, so the sample stays readable while a new number is typed.
        // In that case ok stays false, which is why the next test looks at the text again.
        const int size = text.isEmpty() ? 10 : text.toInt(&ok);
        if (!text.isEmpty() && !ok)
            return; // not a number: the sample keeps its size
        // Writing 72 fires this handler again, and that second run stores the value. Typing 100
        // therefore ends as 72 in both the field and the settings.
        if (size > 72) {
            txtFontSize->setText(u"72"_s);
            return;
        }
        FEdited.FontSize = size;
        ApplySample();
    });
    connect(lstColors, &QListWidget::currentRowChanged, this, &TfrmEditorOption::SelectItem);
    // FItem already starts at 0, but the call is still needed to select the list row and draw the
    // first markers.
    SelectItem(0);
}

bool TfrmEditorOption::ShowWindow(TkrMemoPropData &prop, QWidget *parent)
{
    TfrmEditorOption form(prop, parent);
    if (form.exec() != QDialog::Accepted)
        return false;
    // The caller's settings are touched only here, so cancelling leaves them as they were.
    prop = form.Edited();
    return true;
}

// Loads the controls from FEdited. It can also correct FEdited, where a stored font name or size
// is not in its list, so that the settings match what the dialog shows.
void TfrmEditorOption::Fill()
{
    const bool caret[] = {FEdited.AutoIndent, FEdited.BackSpaceUnIndent, FEdited.FreeCaret, FEdited.InTab,
                          FEdited.NextLine,   FEdited.TabIndent,         FEdited.SoftTab,   FEdited.SelMove};
    for (int i = 0; i < FCaretBoxes.size(); ++i)
        FCaretBoxes[i]->setChecked(caret[i]);
    spnTabSize->setValue(FEdited.TabSize);
    chkLeftBarVisible->setChecked(FEdited.ShowRecNo);
    chkRulerVisible->setChecked(FEdited.ShowRuler);
    (FEdited.RulerSize == 8 ? rdoRuler8 : rdoRuler10)->setChecked(true);
    // A font that is not installed: the first one takes its place.
    int font = lstFontName->findText(FEdited.FontName);
    if (font < 0 && lstFontName->count() > 0) {
        font = 0;
        FEdited.FontName = lstFontName->itemText(0);
    }
    lstFontName->setCurrentIndex(font);
    int size = lstFontSize->findText(QString::number(FEdited.FontSize));
    // The list holds 8 to 72. A stored size of 80 is not found, so the first entry is selected and
    // the setting becomes 8.
    if (size < 0) {
        size = 0;
        FEdited.FontSize = 8;
    }
    lstFontSize->setCurrentIndex(size);
    txtFontSize->setText(QString::number(FEdited.FontSize));
    ApplySample();
}

// Hands the complete settings to the sample after a change, so no handler has to know which part
// of the sample depends on its field.
void TfrmEditorOption::ApplySample()
{
    txtSample->AssignProp(TkrMemoProp(FEdited));
}

// Returns a pointer into FEdited, so writing through it changes the settings directly. The array
// follows the item order of kItems.
TColor *TfrmEditorOption::Foreground()
{
    TColor *fg[] = {&FEdited.FontColor, &FEdited.CommentColor, &FEdited.ConstColor, &FEdited.ReserveColor,
                    &FEdited.EOFColor,  &FEdited.CRColor,      &FEdited.ULColor};
    return fg[FItem];
}

// The result is null for items 4 to 6, and callers must test it before use.
TColor *TfrmEditorOption::Background()
{
    TColor *bg[] = {&FEdited.Color, &FEdited.CommentBkColor, &FEdited.ConstBkColor, &FEdited.ReserveBkColor};
    return FItem < 4 ? bg[FItem] : nullptr; // marks have one colour
}

void TfrmEditorOption::SelectItem(int index)
{
    if (index < 0 || index >= kItems.size())
        return;
    FItem = index;
    // Setting the row fires currentRowChanged, which calls this method again. By then the row
    // equals index, so the nested call goes no deeper.
    if (lstColors->currentRow() != index)
        lstColors->setCurrentRow(index);
    ShowMarkers();
}

void TfrmEditorOption::PickColor(int cell, bool right)
{
    // A right click on a mark, which has no background, is ignored; this also keeps the write
    // below from using a null pointer.
    if (right && !Background())
        return;
    TColor value;
    if (cell < 0)
        // A background of none would hide the base colour's window: white.
        value = right ? TColor(0xFFFFFF) : clNone;
    else
        value = GridColors()[cell];
    *(right ? Background() : Foreground()) = value;
    ApplySample();
    ShowMarkers();
}

// Reads the letters that ShowMarkers wrote on the cell; a cell can hold both, as FB.
bool TfrmEditorOption::MarkerShown(int cell, bool background) const
{
    const QString mark = background ? u"B"_s : u"F"_s;
    return FCells[cell]->text().contains(mark);
}

bool TfrmEditorOption::LabelShown(bool background) const
{
    // Tests isHidden rather than isVisible, so the answer is also right before the dialog is on
    // screen.
    return !(background ? lblBG : lblFG)->isHidden();
}

// Puts F and B on the cells that hold the current item's colours. A colour that is none or not on
// the grid has no cell, and its label beside the grid is shown instead.
void TfrmEditorOption::ShowMarkers()
{
    const TColor fg = ColorToRGB(*Foreground());
    const TColor *bgp = Background();
    // indexOf gives -1 for a colour outside the grid, the same value as for none. No cell has
    // number -1, so no letter is drawn.
    const int fgCell = *Foreground() == clNone ? -1 : int(GridColors().indexOf(fg));
    const int bgCell = !bgp || *bgp == clNone ? -1 : int(GridColors().indexOf(ColorToRGB(*bgp)));
    for (int i = 0; i < FCells.size(); ++i) {
        QString t;
        if (i == fgCell)
            t += u"F"_s;
        if (i == bgCell)
            t += u"B"_s;
        FCells[i]->setText(t);
    }
    lblFG->setHidden(fgCell >= 0);
    // An item without a background shows no B at all, neither on a cell nor as the label.
    lblBG->setHidden(!bgp || bgCell >= 0);
}
