#pragma once
// "基本色・フォントの設定": the model's colour and font style, applied to
// every figure on request, and the colour style files.

#include <QDialog>
#include <QGroupBox>
#include <QPushButton>

#include <functional>
#include <vector>

#include "common/krmisc.h"
#include "diagram/basestyle.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TkrDiagram;

// A colour choice shown as a swatch; a click opens the colour dialog.
class TkrColorButton : public QPushButton
{
    Q_OBJECT

public:
    explicit TkrColorButton(QWidget *parent = nullptr);
    TColor Value() const { return FValue; }
    void SetValue(TColor value);

private:
    TColor FValue = 0;
};

// Name, colour, size and style of a font.
class TfraFont : public QGroupBox
{
    Q_OBJECT

public:
    explicit TfraFont(const QString &caption, QWidget *parent = nullptr);
    void GetValues(const TkrFont &font);
    void SetValues(TkrFont &font) const;
    QComboBox *cmbFontName;
    TkrColorButton *cmbFontColor;
    QSpinBox *txtFontSize;
    QCheckBox *chkFontBold, *chkFontItalic, *chkFontUnderLine, *chkFontStrikeOut;
};

// Background and line colour; with styles also fill style, line style and
// width.
class TfraColor : public QGroupBox
{
    Q_OBJECT

public:
    TfraColor(const QString &caption, bool withStyles, QWidget *parent = nullptr);
    void GetValues(TColor brush, TColor pen);
    void GetStyles(const TkrBrush &brush, const TkrPen &pen);
    void SetStyles(TkrBrush &brush, TkrPen &pen) const;
    TkrColorButton *cmbBrushColor;
    TkrColorButton *cmbLineColor;
    QComboBox *cmbBrushStyle = nullptr;
    QComboBox *cmbLineStyle = nullptr;
    QSpinBox *txtLineSize = nullptr;
};

class TfrmStyleBase : public QDialog
{
    Q_OBJECT

public:
    // model may be none: then OK is disabled and the dialog only imports and
    // exports a default style.
    explicit TfrmStyleBase(TkrDiagram *model, QWidget *parent = nullptr);
    static void ShowWindow(TkrDiagram *model, QWidget *parent = nullptr);

    // The style being edited (the model's after OK).
    const TkrBaseStyle &Style() const { return FBaseStyle; }
    void FillFrames();
    // Validates, writes the frames back and asks whether every figure takes
    // the style; false when a size is out of range (the dialog stays open).
    bool Apply();
    void Import(const QString &path);
    void Export(const QString &path);

    void accept() override;

private:
    void ReadFrames(TkrBaseStyle &style) const;

    TkrDiagram *FModel; // not owned
    // Edits and imports go to this copy; OK commits it, so Cancel undoes an
    // import too and a committed change marks the model modified.
    TkrBaseStyle FBaseStyle;
    QTabWidget *pagColor;
    struct ColorRow
    {
        TfraColor *frame;
        TColor TkrBaseStyle::*brush;
        TColor TkrBaseStyle::*pen;
    };
    struct FontRow
    {
        TfraFont *frame;
        TkrFont TkrBaseStyle::*font;
        int tab;
    };
    std::vector<ColorRow> FColors;
    std::vector<FontRow> FFonts;
    TfraColor *fraShapeColor;
};
