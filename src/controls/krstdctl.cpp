/*
 * Colour rules, text and number conversion, and the key and focus behaviour shared by the line
 * edits, check boxes, radio buttons and list box. In a line edit, event raises FUserInput while
 * the user's input is handled; the validator folds case and trims length only during that time.
 * The resulting textChanged runs Change, which filters the text, emits OnChange and recolours. The
 * number edit hooks into this through FilterText. Tab is caught in event, before Qt moves the
 * focus, and passed to keyPressEvent.
 */
#include "controls/krstdctl.h"

#include "common/kroption.h"
#include "common/krutils.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QValidator>

#include <cmath>
#include <limits>
#include <utility>

// --- Input colours ---

QColor InputColor()
{
    return QColor(255, 255, 176);
}

QColor ReadOnlyColor()
{
    return QColor(255, 255, 255);
}

QColor RequiredColor()
{
    return QColor(255, 182, 193);
}

QColor DisabledColor()
{
    return TColorToQColor(clBtnFace);
}

// The first match wins: a disabled field that is also required and empty gets the disabled colour.
// A text of spaces counts as filled.
QColor StateColor(bool enabled, bool readOnly, bool required, const QString &text)
{
    if (!enabled)
        return DisabledColor();
    if (readOnly)
        return ReadOnlyColor();
    if (required && text.isEmpty())
        return RequiredColor();
    return InputColor();
}

void ApplyInputColor(QWidget *widget, const QColor &color)
{
    if (!widget)
        return;
    QPalette pal = widget->palette();
    // Change ends up here after each edit, so an unchanged colour returns early and spares a
    // palette change and its repaint.
    if (pal.color(QPalette::Base) == color && pal.color(QPalette::Button) == color)
        return;
    pal.setColor(QPalette::Base, color);
    pal.setColor(QPalette::Button, color);
    widget->setPalette(pal);
}

QColor TColorToQColor(TColor color)
{
    // TColor keeps red in the lowest byte and blue in the third, the reverse of the usual RGB
    // notation: 0x0000FF becomes QColor(255, 0, 0).
    const auto rgb = static_cast<quint32>(ColorToRGB(color));
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

// --- Helpers ---

double TextToFloatDef(const QString &text, double def)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return def;
    QLocale c = QLocale::c();
    // By default the C locale would read "1,234" as 1234; with group separators rejected such a
    // text gives def.
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double d = c.toDouble(s, &ok);
    // "inf" and "nan" can parse successfully, so the result must also be finite.
    return ok && std::isfinite(d) ? d : def;
}

// Keeps ASCII digits, one point and a minus, which goes to the front wherever it stood: "5-"
// becomes "-5". "-1.2.3" loses its left point and becomes "-12.3". A lone "-" passes, so a
// negative number can be typed from its first character.
QString NumEditFilter(const QString &text)
{
    QString out;
    out.reserve(text.size() + 1);
    bool pointKept = false;
    // From the end, so that the rightmost point is the one kept.
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const QChar ch = text.at(i);
        if (ch >= u'0' && ch <= u'9')
            out.prepend(ch);
        else if (ch == u'.' && !pointKept) {
            out.prepend(ch);
            pointKept = true;
        }
    }
    if (text.contains(u'-'))
        out.prepend(u'-');
    return out;
}

// Blank means nothing above U+0020, so tabs and line ends count as blank but a no-break space does
// not. An empty text is blank.
bool IsBlankText(const QString &text)
{
    for (QChar ch : text)
        if (ch.unicode() > 0x20)
            return false;
    return true;
}

namespace {

struct ColorName
{
    TColor color;
    const char *name;
};

// The names a colour's text form may carry; everything else is hexadecimal.
constexpr ColorName kColorNames[] = {
    {0x000000, "clBlack"},     {0x000080, "clMaroon"},     {0x008000, "clGreen"},
    {0x008080, "clOlive"},     {0x800000, "clNavy"},       {0x800080, "clPurple"},
    {0x808000, "clTeal"},      {0x808080, "clGray"},       {0xC0C0C0, "clSilver"},
    {0x0000FF, "clRed"},       {0x00FF00, "clLime"},       {0x00FFFF, "clYellow"},
    {0xFF0000, "clBlue"},      {0xFF00FF, "clFuchsia"},    {0xFFFF00, "clAqua"},
    {0xFFFFFF, "clWhite"},     {0xC0DCC0, "clMoneyGreen"}, {0xF0CAA6, "clSkyBlue"},
    {0xF0FBFF, "clCream"},     {0xA4A0A0, "clMedGray"},    {clNone, "clNone"},
    {0x20000000, "clDefault"}, {clWindow, "clWindow"},     {clWindowText, "clWindowText"},
    {clBtnFace, "clBtnFace"},
};

} // namespace

QString ColorToString(TColor color)
{
    for (const ColorName &n : kColorNames)
        if (n.color == color)
            return QString::fromLatin1(n.name);
    // The unsigned cast gives eight hex digits for negative values too, with no minus sign.
    // 0xABCDEF becomes "$00ABCDEF", which StringToColor reads back.
    return QStringLiteral("$%1").arg(static_cast<quint32>(color), 8, 16, QLatin1Char('0')).toUpper();
}

// On failure color is left untouched, so the caller must check the result. Names match in any
// letter case, and an empty text fails because it is neither a name nor a number.
bool StringToColor(const QString &text, TColor &color)
{
    const QString s = text.trimmed();
    for (const ColorName &n : kColorNames) {
        if (s.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) {
            color = n.color;
            return true;
        }
    }
    bool ok = false;
    qint64 v = 0;
    if (s.startsWith(u'$'))
        v = s.mid(1).toLongLong(&ok, 16);
    else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = s.mid(2).toLongLong(&ok, 16);
    else
        v = s.toLongLong(&ok, 10);
    // The range covers both signed and unsigned spellings of 32 bits: "-1" and "$FFFFFFFF" give
    // the same colour value.
    if (!ok || v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<quint32>::max())
        return false;
    color = static_cast<TColor>(static_cast<quint32>(v));
    return true;
}

namespace {

// Reaches QWidget's protected tab-chain step from outside a widget class.
struct FocusStep : QWidget
{
    // Naming the member through FocusStep satisfies the protected access check, yet the pointer's
    // type belongs to QWidget, so w need not be a FocusStep. The call stays virtual and a widget's
    // own override is used.
    static bool move(QWidget *w, bool next) { return (w->*(&FocusStep::focusNextPrevChild))(next); }
};

bool isReturn(const QKeyEvent *e)
{
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
           (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool isTab(const QEvent *e)
{
    // The type is tested before the cast, since callers pass whatever event arrives.
    if (e->type() != QEvent::KeyPress)
        return false;
    const auto *k = static_cast<const QKeyEvent *>(e);
    return (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) &&
           !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

// Activating the window again gives the focus back without the user entering
// the control, so it takes no new baseline.
bool entersControl(const QFocusEvent *e)
{
    return e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason;
}

} // namespace

void FocusNextField(QWidget *widget, bool next)
{
    if (widget)
        FocusStep::move(widget, next);
}

// --- TkrStrEdit ---

// Folds what the user types or pastes into the edit's letter case and stops
// it at the edit's length; what the program puts in stays as it is, so a
// stored name is never changed by merely being shown.
class TkrTypedCaseValidator : public QValidator
{
public:
    explicit TkrTypedCaseValidator(TkrStrEdit *edit)
        : QValidator(edit)
        , FEdit(edit)
    {
    }
    // Never rejects anything: it corrects input and pos in place, and QLineEdit takes over the
    // changed text and caret.
    State validate(QString &input, int &pos) const override
    {
        if (FEdit->FUserInput == 0)
            return Acceptable;
        if (FEdit->FCharCase == ecUpperCase)
            input = input.toUpper();
        else if (FEdit->FCharCase == ecLowerCase)
            input = input.toLower();
        // What was typed or pasted beyond the limit goes: the characters
        // just before the caret, where the insertion ended.
        const qsizetype room = std::max<qsizetype>(FEdit->FMaxLength, FEdit->FLastLength);
        // FLastLength still holds the length before this edit, so a longer text set by the program
        // is not cut when the user types in it. With a limit of 5, pasting "XYZ" at position 2 of
        // "abcd" gives "abXYZcd"; 2 characters before the caret at 5 go, leaving "abXcd" and the
        // caret at 3.
        if (FEdit->FMaxLength > 0 && input.size() > room) {
            const qsizetype excess = std::min<qsizetype>(input.size() - room, pos);
            input.remove(pos - excess, excess);
            pos -= int(excess);
        }
        return Acceptable;
    }

private:
    TkrStrEdit *FEdit; // not owned: the edit owns this validator
};

TkrStrEdit::TkrStrEdit(QWidget *parent)
    : QLineEdit(parent)
    , FColor(InputColor())
{
    ApplyInputColor(this, FColor);
    // Qt calls slots in the order they were connected, so filtering and OnChange come before the
    // caret and length step below.
    connect(this, &QLineEdit::textChanged, this, &TkrStrEdit::Change);
    // A text the program puts into a field it is not being typed into shows
    // from its start: a name wider than the field is read by its head.
    connect(this, &QLineEdit::textChanged, this, [this] {
        // The user's typing keeps its caret, focused or not.
        if (!isModified() && !hasFocus() && FUserInput == 0)
            setCursorPosition(0);
        FLastLength = text().size();
    });
    setValidator(new TkrTypedCaseValidator(this));
}

void TkrStrEdit::SetRequired(bool v)
{
    FRequired = v;
    UpdateStateColor();
}

void TkrStrEdit::UpdateStateColor()
{
    FColor = StateColor(isEnabled(), isReadOnly(), FRequired, text());
    ApplyInputColor(this, FColor);
}

void TkrStrEdit::Change()
{
    // FilterText may call setText, which comes back here through textChanged. The inner call
    // returns at once, so OnChange is emitted once, with the filtered text. The guard is down
    // again before the signal, so a handler that changes the text causes a further OnChange.
    if (FInChange)
        return;
    FInChange = true;
    FilterText();
    FInChange = false;
    Q_EMIT OnChange();
    UpdateStateColor();
}

bool TkrStrEdit::event(QEvent *e)
{
    // The events by which the user changes the text, pasting included.
    bool user = false;
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::Drop:
    case QEvent::ContextMenu:
    case QEvent::MouseButtonRelease:
        user = true;
        break;
    default:
        break;
    }
    struct UserInput
    {
        // A counter instead of a flag, because handling one event can bring in another. The
        // destructor lowers it on each way out of event.
        int &count;
        bool on;
        UserInput(int &c, bool u) : count(c), on(u) { count += on; }
        ~UserInput() { count -= on; }
    } guard{FUserInput, user};
    // What the user's own input leaves is typed text, not filled text.
    struct Typed
    {
        TkrStrEdit *edit;
        bool on;
        QString before;
        // Locals are destroyed in reverse order, so this runs before the counter drops. Keys that
        // leave the text alone, such as arrows, do not touch FTypedText.
        ~Typed()
        {
            if (on && edit->text() != before)
                edit->FTypedText = edit->text();
        }
    } typed{this, user, user ? text() : QString()};
    if (FWantTabs && isTab(e)) {
        keyPressEvent(static_cast<QKeyEvent *>(e));
        e->accept(); // an ignored Tab would move the focus from the parent
        return true;
    }
    return QLineEdit::event(e);
}

void TkrStrEdit::keyPressEvent(QKeyEvent *e)
{
    if (FWantReturns && isReturn(e)) {
        FocusNextField(this, true);
        e->accept();
        return;
    }
    // These cases do not return: after the focus has moved, the key still goes on to QLineEdit.
    if (FWantArrow) {
        switch (e->key()) {
        case Qt::Key_Up:
            FocusNextField(this, false);
            break;
        case Qt::Key_Down:
            FocusNextField(this, true);
            break;
        case Qt::Key_Left:
            if (cursorPosition() == 0 && !hasSelectedText())
                FocusNextField(this, false);
            break;
        case Qt::Key_Right: {
            // A selection counts by its start. In "abc" with "bc" selected that is 1, so Right
            // stays in the field; with the caret at 3 and no selection it moves on.
            const int selStart = hasSelectedText() ? selectionStart() : cursorPosition();
            if (selStart == text().length())
                FocusNextField(this, true);
            break;
        }
        default:
            break;
        }
    }
    QLineEdit::keyPressEvent(e);
}

void TkrStrEdit::focusInEvent(QFocusEvent *e)
{
    QLineEdit::focusInEvent(e);
    // Everything below belongs to a real entry. Returning to the window keeps the saved value, the
    // caret and the selection as they were.
    if (!entersControl(e))
        return;
    if (FAutoSave)
        Save();
    if (Filled()) {
        // A click puts the caret where it lands: select once it is done.
        if (e->reason() == Qt::MouseFocusReason)
            FSelectOnRelease = true;
        else
            selectAll();
    }
    // Comes last, once the baseline is saved and the selection is made or put off until the mouse
    // release.
    Entered();
}

void TkrStrEdit::mouseReleaseEvent(QMouseEvent *e)
{
    // The base class goes first so that a dragged selection is complete before it is tested. The
    // flag is cleared by the first release, so later clicks in the focused field just place the
    // caret.
    QLineEdit::mouseReleaseEvent(e);
    // A drag that selected part of the text keeps that selection.
    if (std::exchange(FSelectOnRelease, false) && Filled() && !hasSelectedText())
        selectAll();
}

void TkrStrEdit::changeEvent(QEvent *e)
{
    QLineEdit::changeEvent(e);
    // QLineEdit reports setReadOnly through ReadOnlyChange, so the colour follows without a setter
    // of its own here.
    if (e->type() == QEvent::EnabledChange || e->type() == QEvent::ReadOnlyChange)
        UpdateStateColor();
}

void TkrStrEdit::showEvent(QShowEvent *e)
{
    QLineEdit::showEvent(e);
    if (!FShowingChanged) {
        FShowingChanged = true;
        UpdateStateColor();
    }
}

// --- TkrNumEdit ---

TkrNumEdit::TkrNumEdit(QWidget *parent)
    : TkrStrEdit(parent)
{
}

void TkrNumEdit::FilterText()
{
    const QString before = text();
    const QString after = NumEditFilter(before);
    // Writing back an equal text would still cost the user the undo history, which setText clears.
    if (after == before)
        return;
    // Keep the caret where the typing happened, less what was taken out.
    const int pos = qBound(0, cursorPosition() - int(before.size() - after.size()), int(after.size()));
    // setText leaves the caret at the end, so the position is worked out before and applied after.
    // For "12a3" with the caret at 3, one character goes and the caret lands at 2 in "123".
    setText(after);
    setCursorPosition(pos);
}

namespace {

// Plain decimals with at most 15 significant digits; empty for no number.
QString plainNumber(double value)
{
    if (!std::isfinite(value))
        return {};
    // Rounding to 15 digits drops binary noise: 0.1 + 0.2, held as 0.30000000000000004, shows as
    // "0.3".
    double rounded = QString::number(value, 'g', 15).toDouble();
    if (rounded == 0)
        rounded = 0; // no "-0"
    // The 'f' format avoids exponents, whose "e" NumEditFilter would strip: 1e20 is written out
    // with all its zeros.
    return QString::number(rounded, 'f', QLocale::FloatingPointShortest);
}

} // namespace

void TkrNumEdit::SetValueFloat(double value)
{
    const bool empty = text().isEmpty();
    // An empty field given 0 stays empty, so a value never entered does not turn into a visible
    // "0".
    if (empty && value == 0)
        return;
    const QString s = plainNumber(value);
    // Infinity and NaN have no text form here: a filled field falls back to "0", an empty one
    // stays empty.
    if (s.isEmpty()) {
        if (!empty)
            setText(QStringLiteral("0"));
        return;
    }
    setText(s);
}

int TkrNumEdit::ValueInt() const
{
    const qint64 v = KrRound(ValueFloat());
    // Clamped instead of wrapped: 3000000000 gives 2147483647.
    return int(qBound(qint64(std::numeric_limits<int>::min()), v, qint64(std::numeric_limits<int>::max())));
}

void TkrNumEdit::SetValueInt(int value)
{
    if (text().isEmpty() && value == 0)
        return;
    setText(QString::number(value));
}

// --- TkrCheckBox ---

TkrCheckBox::TkrCheckBox(QWidget *parent)
    : QCheckBox(parent)
{
}

TkrCheckBox::TkrCheckBox(const QString &text, QWidget *parent)
    : QCheckBox(text, parent)
{
}

bool TkrCheckBox::event(QEvent *e)
{
    if (FWantTabs && isTab(e)) {
        keyPressEvent(static_cast<QKeyEvent *>(e));
        // Accepted even if keyPressEvent ignored the key, or the parent would get the Tab and move
        // the focus.
        e->accept();
        return true;
    }
    return QCheckBox::event(e);
}

void TkrCheckBox::keyPressEvent(QKeyEvent *e)
{
    if (FWantReturns && isReturn(e)) {
        FocusNextField(this, true);
        e->accept();
        return;
    }
    QCheckBox::keyPressEvent(e);
}

void TkrCheckBox::focusInEvent(QFocusEvent *e)
{
    QCheckBox::focusInEvent(e);
    // A click brings the focus on press and toggles on release, so the value saved here is the one
    // before the click.
    if (FAutoSave && entersControl(e))
        Save();
}

// --- TkrRadioButton ---

TkrRadioButton::TkrRadioButton(QWidget *parent)
    : QRadioButton(parent)
{
}

TkrRadioButton::TkrRadioButton(const QString &text, QWidget *parent)
    : QRadioButton(text, parent)
{
}

bool TkrRadioButton::event(QEvent *e)
{
    if (FWantTabs && isTab(e)) {
        keyPressEvent(static_cast<QKeyEvent *>(e));
        e->accept();
        return true;
    }
    return QRadioButton::event(e);
}

void TkrRadioButton::keyPressEvent(QKeyEvent *e)
{
    if (FWantReturns && isReturn(e)) {
        FocusNextField(this, true);
        e->accept();
        return;
    }
    // Remaining keys go to Qt, including the arrows that step between the buttons of a group.
    QRadioButton::keyPressEvent(e);
}

void TkrRadioButton::focusInEvent(QFocusEvent *e)
{
    QRadioButton::focusInEvent(e);
    if (FAutoSave && entersControl(e))
        Save();
}

// --- TkrListBox ---

TkrListBox::TkrListBox(QWidget *parent)
    : QListWidget(parent)
{
}

bool TkrListBox::EditCommand(TkrEditCommand command)
{
    // Select all is reported as handled even in a mode that allows only one selected row, where it
    // does nothing. Other commands return false.
    if (command != TkrEditCommand::SelectAll)
        return false;
    if (selectionMode() == QAbstractItemView::MultiSelection ||
        selectionMode() == QAbstractItemView::ExtendedSelection)
        selectAll();
    return true;
}

void SetAllTopLevelChecked(QTreeWidget *list, bool on)
{
    // Holds back painting so that the tree is redrawn once at the end. Signals are not held back:
    // itemChanged still fires for each item whose state changes. The list must not be null.
    list->setUpdatesEnabled(false);
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        list->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    list->setUpdatesEnabled(true);
}
