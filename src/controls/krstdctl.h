#pragma once
// The program's own single-value controls: text and number edits, check box,
// radio button and list box (combo boxes are in krstdcombo.h). They add a
// saved baseline for change tracking, the input colour rule, Enter and arrow
// movement between fields.

#include "common/krtypes.h"
#include "controls/kreditcmd.h"

#include <QCheckBox>
#include <QColor>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

#include <algorithm>

// --- Input colours ---

// Editable fields light yellow, read-only white, required and empty pink;
// disabled fields take the palette's button face.
QColor InputColor();
QColor ReadOnlyColor();
QColor RequiredColor();
QColor DisabledColor();
// The colour rule shared by every text control: disabled, then read-only,
// then required with an empty text (blanks count as text here).
QColor StateColor(bool enabled, bool readOnly, bool required, const QString &text);
// Paints the widget's input background (edit and button roles).
void ApplyInputColor(QWidget *widget, const QColor &color);
// An RGB or system TColor as a QColor for painting.
QColor TColorToQColor(TColor color);

// --- Helpers of the number edit and the colour combo ---

// The text as a number: optional sign, decimal point ".", optional exponent,
// surrounding blanks allowed; def when it is no (finite) number.
double TextToFloatDef(const QString &text, double def);
// Keeps digits and the rightmost "."; one "-" in front when the text held any.
QString NumEditFilter(const QString &text);
// Blank after removing leading and trailing blanks and control characters.
bool IsBlankText(const QString &text);
// Colour constant name ("clRed") or "$00BBGGRR"; and back (a name, "$hex" or a
// decimal number). StringToColor answers false for anything else.
QString ColorToString(TColor color);
bool StringToColor(const QString &text, TColor &color);

// Moves the focus to the next or previous field of widget's window.
void FocusNextField(QWidget *widget, bool next);

class QTreeWidget;
// Ticks or unticks every top-level row of a list, repainting once.
void SetAllTopLevelChecked(QTreeWidget *list, bool on);

// --- Settings every field control shares ---

// The saved baseline for change tracking, saving on entry, and which of
// Enter, Tab and the arrows the control keeps for itself.
template <class T> class TkrFieldState
{
public:
    const T &SaveValue() const { return FSaveValue; }
    void SetSaveValue(const T &v) { FSaveValue = v; }
    bool AutoSave() const { return FAutoSave; }
    void SetAutoSave(bool v) { FAutoSave = v; }
    bool WantArrow() const { return FWantArrow; }
    void SetWantArrow(bool v) { FWantArrow = v; }
    bool WantReturns() const { return FWantReturns; }
    void SetWantReturns(bool v) { FWantReturns = v; }
    bool WantTabs() const { return FWantTabs; }
    void SetWantTabs(bool v) { FWantTabs = v; }

protected:
    T FSaveValue{};
    bool FAutoSave = false;
    bool FWantArrow = true;
    bool FWantReturns = true;
    bool FWantTabs = false;
};

// The colours a required field is stored with in form definitions.
class TkrRequiredColors
{
public:
    TColor RequiredColor() const { return FRequiredColor; }
    void SetRequiredColor(TColor v) { FRequiredColor = v; }
    TColor RequiredErrorColor() const { return FRequiredErrorColor; }
    void SetRequiredErrorColor(TColor v) { FRequiredErrorColor = v; }

protected:
    TColor FRequiredColor = 0;
    TColor FRequiredErrorColor = 0;
};

// --- Text edit ---

class TkrStrEdit : public QLineEdit, public TkrFieldState<QString>, public TkrRequiredColors
{
    Q_OBJECT
    Q_PROPERTY(QString SaveValue READ SaveValue WRITE SetSaveValue)
    Q_PROPERTY(bool AutoSave READ AutoSave WRITE SetAutoSave)
    Q_PROPERTY(bool WantArrow READ WantArrow WRITE SetWantArrow)
    Q_PROPERTY(bool WantReturns READ WantReturns WRITE SetWantReturns)
    Q_PROPERTY(bool WantTabs READ WantTabs WRITE SetWantTabs)
    Q_PROPERTY(bool Required READ Required WRITE SetRequired)
    Q_PROPERTY(bool IsChanged READ IsChanged)
    Q_PROPERTY(bool IsNull READ IsNull)

public:
    explicit TkrStrEdit(QWidget *parent = nullptr);

    void Save() { FSaveValue = text(); }
    bool IsChanged() const { return text() != FSaveValue; }
    bool IsNull() const { return IsBlankText(text()); }

    bool Required() const { return FRequired; }
    void SetRequired(bool v);
    // RequiredColor and RequiredErrorColor are stored with form definitions
    // only; they have no part in the colour rule.

    // The background the colour rule chose last.
    QColor Color() const { return FColor; }

    // Letter case forced on what the user types or pastes; a text the
    // program puts in keeps the case it has.
    TEditCharCase CharCase() const { return FCharCase; }
    void SetCharCase(TEditCharCase v) { FCharCase = v; }
    // The length typing and pasting stop at (0: none). Unlike the line
    // edit's own maximum it never cuts a text the program puts in, so a
    // stored name longer than the limit is shown and kept whole.
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int v) { FMaxLength = std::max(v, 0); }
    // The text was put in by the program (loaded, copied from another
    // field, generated), not typed here: entering the field selects it, so
    // typing replaces it instead of being appended to it.
    // The text was put in by the program, not typed (also when it was put in
    // with the edit's signals blocked).
    bool Filled() const { return !text().isEmpty() && text() != FTypedText; }

Q_SIGNALS:
    // After a text change, once filtering is done; connect here rather than
    // to textChanged, which also reports the unfiltered text of a number edit.
    void OnChange();

protected:
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void changeEvent(QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    // Called on each text change before OnChange; may rewrite the text.
    virtual void FilterText() {}
    virtual void Entered() {}
    void UpdateStateColor();

private:
    void Change();

    bool FRequired = false;
    bool FShowingChanged = false;
    bool FInChange = false;
    QColor FColor;
    TEditCharCase FCharCase = ecNormal;
    int FMaxLength = 0;
    // The length of the text as it stood before the change being checked.
    qsizetype FLastLength = 0;
    // The text as the user's own input last left it.
    QString FTypedText;
    // A key, input-method, drop or menu event of the user is being handled:
    // text changes now are the user's.
    int FUserInput = 0;
    // Entered by a click on a filled text: select it once the click is done.
    bool FSelectOnRelease = false;

    friend class TkrTypedCaseValidator;
};

// --- Number edit ---

class TkrNumEdit : public TkrStrEdit
{
    Q_OBJECT
    Q_PROPERTY(bool AllowMinus READ AllowMinus WRITE SetAllowMinus)
    Q_PROPERTY(double ValueFloat READ ValueFloat WRITE SetValueFloat)
    Q_PROPERTY(int ValueInt READ ValueInt WRITE SetValueInt)

public:
    explicit TkrNumEdit(QWidget *parent = nullptr);

    // A form-definition flag; the filter does not consult it.
    bool AllowMinus() const { return FAllowMinus; }
    void SetAllowMinus(bool v) { FAllowMinus = v; }

    // 0 when the text is no number.
    double ValueFloat() const { return TextToFloatDef(text(), 0); }
    // Written in plain decimals, never with an exponent, which the filter
    // would turn into other digits. 0 leaves an empty edit empty.
    void SetValueFloat(double value);
    // ValueFloat rounded half to even; beyond the 32-bit range it saturates.
    int ValueInt() const;
    void SetValueInt(int value);

protected:
    void FilterText() override;
    void Entered() override { selectAll(); }

private:
    bool FAllowMinus = false;
};

// --- Check box and radio button ---

class TkrCheckBox : public QCheckBox, public TkrFieldState<Qt::CheckState>
{
    Q_OBJECT
    Q_PROPERTY(bool AutoSave READ AutoSave WRITE SetAutoSave)
    Q_PROPERTY(bool WantArrow READ WantArrow WRITE SetWantArrow)
    Q_PROPERTY(bool WantReturns READ WantReturns WRITE SetWantReturns)
    Q_PROPERTY(bool WantTabs READ WantTabs WRITE SetWantTabs)
    Q_PROPERTY(bool IsChanged READ IsChanged)

public:
    explicit TkrCheckBox(QWidget *parent = nullptr);
    explicit TkrCheckBox(const QString &text, QWidget *parent = nullptr);

    void Save() { FSaveValue = checkState(); }
    bool IsChanged() const { return checkState() != FSaveValue; }
    // WantArrow is kept for the form definitions; the platform's arrow
    // handling applies.

protected:
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
};

class TkrRadioButton : public QRadioButton, public TkrFieldState<bool>
{
    Q_OBJECT
    Q_PROPERTY(bool AutoSave READ AutoSave WRITE SetAutoSave)
    Q_PROPERTY(bool WantArrow READ WantArrow WRITE SetWantArrow)
    Q_PROPERTY(bool WantReturns READ WantReturns WRITE SetWantReturns)
    Q_PROPERTY(bool WantTabs READ WantTabs WRITE SetWantTabs)
    Q_PROPERTY(bool IsChanged READ IsChanged)

public:
    explicit TkrRadioButton(QWidget *parent = nullptr);
    explicit TkrRadioButton(const QString &text, QWidget *parent = nullptr);

    void Save() { FSaveValue = isChecked(); }
    bool IsChanged() const { return isChecked() != FSaveValue; }

protected:
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
};

// --- List box ---

// Select all (the menu command) selects every item when several may be selected.
class TkrListBox : public QListWidget, public TkrEditCommandTarget
{
    Q_OBJECT

public:
    explicit TkrListBox(QWidget *parent = nullptr);
    bool EditCommand(TkrEditCommand command) override;
};
