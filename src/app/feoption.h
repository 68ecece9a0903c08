#pragma once
// "エディタオプション": caret and tab behaviour, line numbers, ruler, font
// and colours of the SQL and text editors, edited on a sample editor.

#include <QDialog>
#include <QList>

#include "common/kroption.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QFrame;
class TkrMemo;

class TfrmEditorOption : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmEditorOption(const TkrMemoPropData &prop, QWidget *parent = nullptr);
    // True after OK, when prop took the edited settings.
    static bool ShowWindow(TkrMemoPropData &prop, QWidget *parent = nullptr);

    // The settings as the controls hold them.
    const TkrMemoPropData &Edited() const { return FEdited; }

    // The 16 grid colours, by cell.
    static const QList<TColor> &GridColors();
    // Selects a colour item (0 "基本色" .. 6 "下線").
    void SelectItem(int index);
    // A click on a grid cell or on "指定なし" (cell -1), as with the mouse:
    // left sets the foreground or the mark, right the background.
    void PickColor(int cell, bool right);
    bool MarkerShown(int cell, bool background) const;
    bool LabelShown(bool background) const;

private:
    void Fill();
    void ApplySample();
    TColor *Foreground();
    TColor *Background();
    void ShowMarkers();

    TkrMemoPropData FEdited;
    int FItem = 0;
    QTabWidget *pagEditor;
    QList<QCheckBox *> FCaretBoxes;
    QSpinBox *spnTabSize;
    QListWidget *lstColors;
    QList<QToolButton *> FCells;
    QFrame *pnlColors;
    QLabel *lblFG, *lblBG;
    QCheckBox *chkLeftBarVisible, *chkRulerVisible;
    QRadioButton *rdoRuler10, *rdoRuler8;
    QComboBox *lstFontName;
    QLineEdit *txtFontSize;
    QComboBox *lstFontSize;
    TkrMemo *txtSample;
};
