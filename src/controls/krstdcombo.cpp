/*
 * Combo boxes that colour their field by state, move the focus on chosen keys and can be made
 * read-only while the list still opens. A text change reaches Change, which emits OnChange and
 * then recolours; an index change only recolours. In read-only mode the key, wheel and popup
 * handlers share the lock: showPopup notes the current item in FDropIndex and hidePopup puts it
 * back. The swatch variant keeps a colour list parallel to its items and paints list rows and
 * closed field through the same DrawItem.
 */
#include "controls/krstdcombo.h"

#include "controls/krstdctl.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QStylePainter>

namespace {

// Enter on the keypad carries KeypadModifier, so that one is masked out; with Shift, Ctrl or Alt
// held the key does not count as a plain Enter.
bool isComboReturn(const QKeyEvent *e)
{
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
           (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace

// --- TkrComboBox ---

TkrComboBox::TkrComboBox(QWidget *parent)
    : QComboBox(parent)
    , FColor(InputColor())
{
    setMaxVisibleItems(20);
    ApplyInputColor(this, FColor);
    connect(this, &QComboBox::currentTextChanged, this, &TkrComboBox::Change);
    connect(this, &QComboBox::currentIndexChanged, this, &TkrComboBox::UpdateStateColor);
}

// A text of spaces counts as null here, while the required colour goes only to a text with no
// characters at all.
bool TkrComboBox::IsNull() const
{
    return IsBlankText(currentText());
}

void TkrComboBox::SetReadOnly(bool v)
{
    // Stored first, because UpdateStateColor reads it. A box that is not editable has no line edit
    // to lock, so the event handlers below must hold the item in place.
    FReadOnly = v;
    if (QLineEdit *edit = lineEdit())
        edit->setReadOnly(v); // copy and selection stay, typing, cut, paste and undo go
    UpdateStateColor();
}

int TkrComboBox::AddItemObject(const QString &text, void *object)
{
    addItem(text, QVariant::fromValue(object));
    return count() - 1;
}

void *TkrComboBox::ItemObject(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    const QVariant v = itemData(index);
    // Item data of another type gives null instead of being converted. With nothing selected the
    // index is -1, which the range check above turns into null.
    return v.typeId() == QMetaType::VoidStar ? v.value<void *>() : nullptr;
}

void TkrComboBox::UpdateStateColor()
{
    FColor = StateColor(isEnabled(), FReadOnly, FRequired, currentText());
    ApplyInputColor(this, FColor);
}

void TkrComboBox::Change()
{
    // The handler runs before the recolouring, so a SetRequired call made in it, which only stores
    // the flag, already shows in the colour.
    Q_EMIT OnChange();
    UpdateStateColor();
}

void TkrComboBox::restoreItem()
{
    // FDropIndex may be -1, which clears the selection again. Comparing first avoids change
    // signals when nothing was picked.
    if (currentIndex() != FDropIndex)
        setCurrentIndex(FDropIndex);
    UpdateStateColor();
}

void TkrComboBox::showPopup()
{
    // Handlers often refill the items here; the text must survive that.
    const QString keep = currentText();
    Q_EMIT OnDropDown();
    if (currentText() != keep) {
        if (isEditable())
            setEditText(keep);
        else
            setCurrentIndex(findText(keep, Qt::MatchExactly | Qt::MatchCaseSensitive));
    }
    // Taken only after the refill, since the handler may move items: a text at index 1 that is
    // found again at index 2 must be restored as 2. If the text is no longer in a list that is not
    // editable, findText gives -1 and nothing is selected.
    FDropIndex = currentIndex();
    QComboBox::showPopup();
    // Qt runs the filter installed last first, and installing the same one again only moves it to
    // the front, so repeated drop-downs do not pile up filters.
    if (FReadOnly) {
        // Ahead of the popup's own filters: a click or Enter only closes the list.
        view()->installEventFilter(this);
        view()->viewport()->installEventFilter(this);
    }
}

void TkrComboBox::hidePopup()
{
    QComboBox::hidePopup();
    if (FReadOnly)
        restoreItem();
}

// The viewport receives the mouse and the view the keys, so both are watched. Returning true keeps
// the event from the popup's own handling, which would choose the row; hidePopup then restores the
// old item.
bool TkrComboBox::eventFilter(QObject *watched, QEvent *e)
{
    if (FReadOnly && view()) {
        if (watched == view()->viewport() && e->type() == QEvent::MouseButtonRelease) {
            hidePopup();
            return true;
        }
        if (watched == view() && e->type() == QEvent::KeyPress) {
            const auto *k = static_cast<QKeyEvent *>(e);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Select) {
                hidePopup();
                return true;
            }
        }
    }
    return QComboBox::eventFilter(watched, e);
}

bool TkrComboBox::EditCommand(TkrEditCommand command)
{
    QLineEdit *edit = lineEdit();
    if (FReadOnly && command != TkrEditCommand::SelectAll && command != TkrEditCommand::Copy)
        return true; // swallowed
    return edit ? SendEditCommand(edit, command) : false;
}

bool TkrComboBox::event(QEvent *e)
{
    // Tab is caught here because QWidget::event would use it to move the focus before
    // keyPressEvent saw it. Combinations with Ctrl or Alt are left to Qt.
    if (FWantTabs && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) &&
            !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            keyPressEvent(k);
            e->accept();
            return true;
        }
    }
    return QComboBox::event(e);
}

void TkrComboBox::keyPressEvent(QKeyEvent *e)
{
    const int key = e->key();
    if (FReadOnly) {
        const bool alt = e->modifiers() & Qt::AltModifier; // Alt+Down only shows the list
        // In an editable box Home and End belong to the caret, so they are held back only where
        // they would change the item.
        const bool listMove = !isEditable() && (key == Qt::Key_PageUp || key == Qt::Key_PageDown ||
                                                key == Qt::Key_Home || key == Qt::Key_End);
        if (((key == Qt::Key_Up || key == Qt::Key_Down) && !alt) || key == Qt::Key_Delete || listMove) {
            e->accept();
            return;
        }
    }
    if (FWantArrow && (key == Qt::Key_Left || key == Qt::Key_Right)) {
        bool move = false;
        if (!isEditable()) {
            move = true;
        } else if (QLineEdit *edit = lineEdit()) {
            // The focus leaves only from the edge of the text. In "abc" with the caret at 3, Right
            // moves on; with "c" selected the start is 2, so the key stays in the field.
            if (key == Qt::Key_Left)
                move = edit->cursorPosition() == 0 && !edit->hasSelectedText();
            else
                move = (edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition()) ==
                       edit->text().length();
        }
        if (move) {
            FocusNextField(this, key == Qt::Key_Right);
            // The form still sees the key; the list must not step to another item.
            e->ignore();
            return;
        }
    }
    if (FWantReturns && isComboReturn(e)) {
        FocusNextField(this, true);
        e->accept();
        return;
    }
    // Typing would edit the text or search the list for an item. Ctrl+C can carry a control
    // character as its text, so Copy is let through explicitly.
    if (FReadOnly && !e->text().isEmpty() && !e->matches(QKeySequence::Copy)) {
        e->accept();
        return;
    }
    QComboBox::keyPressEvent(e);
}

void TkrComboBox::wheelEvent(QWheelEvent *e)
{
    if (FReadOnly) {
        // Ignored, not accepted, so that a scrolling parent can still use the wheel.
        e->ignore();
        return;
    }
    QComboBox::wheelEvent(e);
}

void TkrComboBox::focusInEvent(QFocusEvent *e)
{
    QComboBox::focusInEvent(e);
    if (QLineEdit *edit = lineEdit()) {
        // The box may have become editable after construction.
        if (edit->completer())
            setCompleter(nullptr);
        // Making the box editable creates a fresh line edit that knows nothing of FReadOnly, so
        // the lock is applied again on each focus.
        edit->setReadOnly(FReadOnly);
    }
    // Coming back from a popup or another window is not a new entry. Without this return, closing
    // the list would save the new text as the baseline and IsChanged would turn false.
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason)
        return;
    if (FAutoSave)
        Save();
    FOldItemIndex = currentIndex();
}

void TkrComboBox::changeEvent(QEvent *e)
{
    QComboBox::changeEvent(e);
    if (e->type() == QEvent::EnabledChange)
        UpdateStateColor();
}

void TkrComboBox::showEvent(QShowEvent *e)
{
    QComboBox::showEvent(e);
    // The first showing picks up a Required flag set beforehand, which by itself does not
    // recolour.
    if (!FShowing) {
        FShowing = true;
        UpdateStateColor();
    }
}

// --- TkrComboBoxTC ---

namespace {

class SwatchDelegate : public QStyledItemDelegate
{
public:
    explicit SwatchDelegate(TkrComboBoxTC *combo)
        : QStyledItemDelegate(combo)
        , m_combo(combo)
    {
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        m_combo->DrawItem(*painter, index.row(), option.rect);
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QSize s = QStyledItemDelegate::sizeHint(option, index);
        // The extra 19 pixels are the text's offset in DrawItem. The swatch frame starts 2 pixels
        // down and is 13 high, so 17 leaves 2 below it; a font 16 high gives a row of 20.
        return QSize(s.width() + 19, std::max(17, option.fontMetrics.height() + 4));
    }

private:
    TkrComboBoxTC *m_combo; // owns the delegate
};

} // namespace

TkrComboBoxTC::TkrComboBoxTC(QWidget *parent)
    : TkrComboBox(parent)
{
    setItemDelegate(new SwatchDelegate(this));
}

int TkrComboBoxTC::AddItemTC(const QString &text, TColor color)
{
    return AddItemTOC(text, nullptr, color);
}

int TkrComboBoxTC::AddItemTOC(const QString &text, void *object, TColor color)
{
    if (object)
        addItem(text, QVariant::fromValue(object));
    else
        addItem(text);
    // An item without a swatch still gets an entry, an empty one, or later colours would slide
    // onto the wrong items.
    FItemColors.append(color < 0 ? QString() : ColorToString(color));
    return count() - 1;
}

void TkrComboBoxTC::Clear()
{
    clear();
    clearEditText();
    // Qt's own clear() does not touch this list. Calling it alone would leave old colours in front
    // of those of the new items.
    FItemColors.clear();
}

void TkrComboBoxTC::ClearItems()
{
    const QString keep = currentText();
    clear();
    FItemColors.clear();
    if (isEditable())
        setEditText(keep);
}

std::optional<QColor> TkrComboBoxTC::ItemSwatch(int index) const
{
    // The colour list can be one short for a moment: adding the first item can select it and raise
    // signals before its colour is appended.
    if (index < 0 || index >= count() || index >= FItemColors.size())
        return std::nullopt;
    if (itemText(index).isEmpty() || FItemColors[index].isEmpty())
        return std::nullopt;
    TColor color = 0;
    if (!StringToColor(FItemColors[index], color))
        return std::nullopt;
    return TColorToQColor(color);
}

void TkrComboBoxTC::DrawItem(QPainter &painter, int index, const QRect &rect) const
{
    const QColor fontColor = palette().color(QPalette::Text);
    painter.fillRect(rect, Color());
    if (const auto swatch = ItemSwatch(index)) {
        // The 11-pixel swatch inside a 13-pixel square leaves a one-pixel border in the text
        // colour. Captions start at 19 with or without a swatch, so they line up.
        painter.fillRect(QRect(rect.left() + 3, rect.top() + 2, 13, 13), fontColor);
        painter.fillRect(QRect(rect.left() + 4, rect.top() + 3, 11, 11), *swatch);
    }
    // With nothing selected the index is -1 and only the background is painted.
    if (index < 0 || index >= count())
        return;
    painter.save();
    painter.setPen(fontColor);
    painter.setFont(font());
    painter.drawText(rect.adjusted(19, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     itemText(index));
    painter.restore();
}

void TkrComboBoxTC::paintEvent(QPaintEvent *e)
{
    if (isEditable()) {
        TkrComboBox::paintEvent(e);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    opt.currentText.clear();
    opt.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    // DrawItem fills its whole rectangle, so it gets just the edit field and runs after the style;
    // otherwise it would cover the frame and arrow.
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    DrawItem(painter, currentIndex(), field);
}
