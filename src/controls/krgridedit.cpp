/*
 * Shows and edits the text of the grid's current cell, in a line edit placed in the grid's
 * viewport. UpdateContents loads the cell and InputComplite writes it back; both take the cell
 * from the grid's Col and Row, so a pending text must be stored before the current cell moves. A
 * key goes first to KeyDown, which hands navigation to the grid, and what is left goes to TypeChar
 * or the base line edit. Input method text takes its own path but ends in the same pick list
 * completion. The list is refilled from the grid's event at each use, and EAbort from a handler
 * stops at the Qt entry points.
 */
#include "controls/krgridedit.h"

#include "platform/abort.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMimeData>
#include <QScrollBar>
#include <QToolButton>
#include <QValidator>

#include <algorithm>

namespace {

// Forces the letter case of everything typed or pasted.
class CharCaseValidator : public QValidator
{
public:
    CharCaseValidator(TEditCharCase charCase, QObject *parent)
        : QValidator(parent)
        , m_case(charCase)
    {
    }
    // Rewrites the input in place and accepts it whatever it holds, so nothing is ever rejected.
    // Any case other than ecUpperCase gives lower case; SetCharCase installs no validator for
    // ecNormal.
    State validate(QString &input, int &) const override
    {
        input = m_case == ecUpperCase ? input.toUpper() : input.toLower();
        return Acceptable;
    }

private:
    TEditCharCase m_case;
};

QChar AsciiUpper(QChar c)
{
    // The two cases lie 32 apart: 'a' (97) becomes 'A' (65). Everything else, accented letters
    // included, comes back unchanged.
    return c >= QLatin1Char('a') && c <= QLatin1Char('z') ? QChar(c.unicode() - 32) : c;
}

// Only the letters A to Z fold, so completion never matches across scripts.
bool StartsWithAsciiNoCase(const QString &item, const QString &typed)
{
    // A longer typed text cannot be a prefix, and the check keeps item.at(i) in range. An empty
    // typed text would match every item, so callers must not pass one.
    if (item.size() < typed.size())
        return false;
    for (int i = 0; i < typed.size(); ++i)
        if (AsciiUpper(item.at(i)) != AsciiUpper(typed.at(i)))
            return false;
    return true;
}

// Lead bytes of the double-byte code page the program was made for: a key
// press carrying one is half a character, too early to complete.
bool IsLeadByteChar(QChar c)
{
    const ushort u = c.unicode();
    // As Unicode values these ranges also hold letters such as é (0xE9), which are therefore
    // inserted without completion.
    return u < 256 && ((u >= 0x81 && u <= 0x9F) || (u >= 0xE0 && u <= 0xFC));
}

// Splits text into characters, keeping surrogate pairs together.
QStringList Characters(const QString &text)
{
    QStringList out;
    for (int i = 0; i < text.size(); ++i) {
        // A high surrogate takes the next unit with it, so "A" followed by an emoji gives two
        // entries. One at the very end has no partner and goes out alone.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size()) {
            out << text.mid(i, 2);
            ++i;
        } else {
            out << text.mid(i, 1);
        }
    }
    return out;
}

} // namespace

TkrInplaceEditor::TkrInplaceEditor(TkrStringGrid *grid)
    : QLineEdit(grid->viewport())
    , m_grid(grid)
{
    setObjectName(QStringLiteral("InplaceEditor"));
    setFrame(false);
    hide();
    // Never shown: a scratch field in which ImeCompositionResult assembles its text.
    m_nihongoTxt = new QLineEdit(this);
    m_nihongoTxt->hide();
    m_button = new QToolButton(this);
    m_button->setCursor(Qt::ArrowCursor);
    // Without this a click on the button would take the focus away from the text being edited.
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->hide();
    connect(m_button, &QToolButton::clicked, this, [this] {
        try {
            if (m_editStyle == esEllipsis)
                DoEditButtonClick();
            else if (ListVisible())
                CloseUp(false);
            else
                DropDown();
        } catch (const EAbort &) {
        }
    });
    m_pickList = new QListWidget(this);
    // The popup flag makes the list a window of its own, not clipped to the cell, while the editor
    // still owns it.
    m_pickList->setWindowFlags(Qt::Popup);
    m_pickList->hide();
    m_pickList->installEventFilter(this);
    // Keys arrive at the list but mouse events at its viewport, so both need the filter.
    m_pickList->viewport()->installEventFilter(this);
    // textChanged also fires for setText, so loading a cell or taking a list item notifies the
    // grid just as typing does.
    connect(this, &QLineEdit::textChanged, this, [this] { m_grid->EditorTextChanged(); });
}

TkrInplaceEditor::~TkrInplaceEditor() = default;

void TkrInplaceEditor::SetEditStyle(TEditStyle style)
{
    m_editStyle = style;
    if (style == esSimple) {
        m_button->hide();
    } else {
        m_button->setArrowType(style == esPickList ? Qt::DownArrow : Qt::NoArrow);
        m_button->setText(style == esEllipsis ? QStringLiteral("...") : QString());
        m_button->show();
    }
    // Must follow the show or hide above, because the layout depends on whether the button is
    // visible.
    LayoutButton();
}

void TkrInplaceEditor::SetMaxLength(int value)
{
    // Keeps the requested value; the limit in force can be higher. A value of 10 on a 14-character
    // text gives 14, so the cell's text must be loaded before this is called.
    m_maxLength = value;
    // -1 (drop-list columns) lifts the limit, as it did for the original edit.
    // The limit is for typing: a longer text already in the cell is shown
    // whole, never cut and then written back cut.
    setMaxLength(value > 0 ? std::max(value, int(text().size())) : 32767);
}

void TkrInplaceEditor::SetCharCase(TEditCharCase value)
{
    if (value == m_charCase)
        return;
    m_charCase = value;
    // setValidator takes no ownership, so without the delete each change of case would leave an
    // old validator as a child of the editor. Deleting null is harmless.
    delete validator();
    setValidator(value == ecNormal ? nullptr : new CharCaseValidator(value, this));
}

void TkrInplaceEditor::LayoutButton()
{
    // isVisibleTo ignores that the editor itself may still be hidden, so the layout is right
    // before the first show. The button is square up to 20 pixels: a height of 17 gives a width of
    // 17, a height of 30 gives 20.
    const int w = m_button->isVisibleTo(this) ? std::min(height(), 20) : 0;
    m_button->setGeometry(width() - w, 0, w, height());
    // Keeps the text from running under the button.
    setTextMargins(0, 0, w, 0);
}

void TkrInplaceEditor::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    LayoutButton();
}

void TkrInplaceEditor::UpdateContents()
{
    const int c = m_grid->Col();
    const int r = m_grid->Row();
    if (ListVisible())
        CloseUp(false);
    // The last cell's length and letter case must not touch this cell's text.
    SetCharCase(ecNormal);
    SetMaxLength(0);
    setText(m_grid->Cells(c, r));
    SetEditStyle(m_grid->GetEditStyle(c, r));
    // Set after the text, since the limit is measured against the text now in the editor.
    SetMaxLength(m_grid->GetEditLimit());
    // Runs last, so the handler can override the style, limit and letter case just set. Only the
    // limit of a drop-list column is lifted again afterwards.
    if (m_grid->OnShowEditor) {
        m_grid->OnShowEditor(m_grid, c, r, this);
        if (m_grid->GetEditStyles(c) == geDropList)
            SetMaxLength(-1);
    }
}

void TkrInplaceEditor::InputComplite()
{
    const int c = m_grid->Col();
    const int r = m_grid->Row();
    // An unchanged text is not stored, so merely passing through a cell raises no edit events.
    if (m_grid->Cells(c, r) != text())
        m_grid->SetEditText(c, r, text());
}

// --- pick list ---------------------------------------------------------------

QStringList TkrInplaceEditor::FillPickList()
{
    QStringList items;
    if (m_grid->OnGetPickListitems)
        m_grid->OnGetPickListitems(m_grid->Col(), m_grid->Row(), items);
    // Clearing also drops the list's current row; DropDown sets it again. Without a handler the
    // list ends up empty.
    m_pickList->clear();
    m_pickList->addItems(items);
    return items;
}

bool TkrInplaceEditor::ListVisible() const
{
    return m_pickList->isVisible();
}

void TkrInplaceEditor::DropDown()
{
    if (m_editStyle != esPickList || ListVisible())
        return;
    const QStringList items = FillPickList();
    // A text not in the list gives -1, so no row is current and accepting then changes nothing.
    m_pickList->setCurrentRow(items.indexOf(text()));
    // Every row as tall as the tallest (an empty first item, "no domain", is
    // lower than a row of text), and the list as wide as its widest item, so
    // no item shows cut.
    int rowH = m_pickList->fontMetrics().height();
    for (int i = 0; i < m_pickList->count(); ++i)
        rowH = std::max(rowH, m_pickList->sizeHintForRow(i));
    // An empty list still gets one row. With m_dropDownRows at 8, 3 items give 3 rows and 20 items
    // give 8; the limit must be at least 1 for clamp to be valid.
    const int rows = std::clamp(int(items.size()), 1, m_dropDownRows);
    const int frame = 2 * m_pickList->frameWidth();
    const int scroll = int(items.size()) > rows ? m_pickList->verticalScrollBar()->sizeHint().width() : 0;
    m_pickList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pickList->resize(std::max(width(), m_pickList->sizeHintForColumn(0) + frame + scroll), rows * rowH + frame);
    m_pickList->move(mapToGlobal(QPoint(0, height())));
    m_pickList->show();
    // The list needs the focus so that its keys reach eventFilter.
    m_pickList->setFocus();
}

void TkrInplaceEditor::CloseUp(bool accept)
{
    if (!ListVisible())
        return;
    const int index = m_pickList->currentRow();
    m_pickList->hide();
    // The focus returns to the editor on cancel as well, before the early return.
    setFocus();
    if (!accept || index < 0 || index >= m_pickList->count())
        return;
    setText(m_pickList->item(index)->text());
    selectAll();
    // Called after the text has been replaced, so the handler finds the chosen item in the editor.
    if (m_grid->OnSelectListItems)
        m_grid->OnSelectListItems(m_grid, m_grid->Col(), m_grid->Row(), index);
}

bool TkrInplaceEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_pickList && watched != m_pickList->viewport())
        return QLineEdit::eventFilter(watched, event);
    try {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                CloseUp(true);
                return true;
            case Qt::Key_Escape:
                CloseUp(false);
                return true;
            case Qt::Key_Up:
                // Alt+Up closes the list and takes the item; a plain Up goes on to the list and
                // moves its current row.
                if (key->modifiers() & Qt::AltModifier) {
                    CloseUp(true);
                    return true;
                }
                break;
            default:
                break;
            }
        } else if (event->type() == QEvent::MouseButtonRelease && watched == m_pickList->viewport()) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            // A release below the last item hits nothing and leaves the list open.
            if (m_pickList->itemAt(mouse->position().toPoint())) {
                m_pickList->setCurrentItem(m_pickList->itemAt(mouse->position().toPoint()));
                CloseUp(true);
                return true;
            }
        }
    } catch (const EAbort &) {
        return true;
    }
    return QLineEdit::eventFilter(watched, event);
}

void TkrInplaceEditor::DoEditButtonClick()
{
    if (m_grid->OnEditButtonClick)
        m_grid->OnEditButtonClick(m_grid);
}

void TkrInplaceEditor::mouseDoubleClickEvent(QMouseEvent *event)
{
    try {
        if (m_editStyle == esPickList) {
            const QStringList items = FillPickList();
            if (items.size() < 2)
                return;
            // Steps to the next value of the list.
            int next = items.indexOf(text()) + 1;
            // Wraps from the last item to the first. A text not in the list has index -1, so next
            // is 0 and stepping starts at the first item.
            if (next >= items.size())
                next = 0;
            setText(items.at(next));
            selectAll();
            return;
        }
        if (m_editStyle == esEllipsis) {
            DoEditButtonClick();
            return;
        }
    } catch (const EAbort &) {
        return;
    }
    QLineEdit::mouseDoubleClickEvent(event);
}

// --- keys --------------------------------------------------------------------

bool TkrInplaceEditor::event(QEvent *e)
{
    // Tab moves between cells, never to the next control.
    if (e->type() == QEvent::KeyPress) {
        // QWidget::event would use Tab to change the focus before keyPressEvent ran, so both keys
        // are sent there directly.
        auto *key = static_cast<QKeyEvent *>(e);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QLineEdit::event(e);
}

// Returns true when the key is dealt with and false when keyPressEvent should go on to treat it as
// text. The order matters: mode-specific storing comes first, then the drop-down key, then
// navigation.
bool TkrInplaceEditor::KeyDown(int key, Qt::KeyboardModifiers mods)
{
    const TkrGridEditorMode mode = m_grid->GridMode();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Passes a copy of the key and reports it as handled whether or not the grid consumed it.
    auto toGrid = [&] {
        int k = key;
        m_grid->KeyDown(k, mods);
        return true;
    };

    if (mode == geAccess) {
        switch (key) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Escape:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_End:
        case Qt::Key_Home:
        case Qt::Key_Up:
        case Qt::Key_Down:
            // Stored here because the key may move the current cell further down, and the text
            // would then go to the wrong cell.
            InputComplite();
            break;
        case Qt::Key_Left:
        case Qt::Key_Right: {
            // True when all of the text is selected, or when it is empty. With "abc" fully
            // selected the arrow leaves the cell; with the cursor after "b" it stays in the text.
            const bool whole = hasSelectedText()
                                   ? selectionStart() == 0 && selectedText().size() == text().size()
                                   : text().isEmpty();
            if (whole) {
                InputComplite();
                return toGrid();
            }
            break;
        }
        default:
            break;
        }
    }
    if (enter) {
        if (mode == geAccess) {
            InputComplite();
            return toGrid();
        }
        // In other cases Enter is not navigation: unless the form's handler takes it, it reaches
        // the grid's KeyPress as a carriage return.
        if (mode == geExcel && m_editStyle == esSimple)
            return toGrid();
    }
    // Must precede the switch below, which would give Down to the grid. In geAccess mode a plain
    // Down still changes cells, so Alt is needed to open the list.
    if (key == Qt::Key_Down && m_editStyle == esPickList && (mode != geAccess || (mods & Qt::AltModifier))) {
        DropDown();
        return true;
    }

    // The platform's editor hands navigation to the grid.
    const bool ctrl = mods & Qt::ControlModifier;
    const int len = int(text().size());
    // Without a selection both ends equal the cursor, so one test below serves both situations.
    const int selStart = hasSelectedText() ? selectionStart() : cursorPosition();
    const int selEnd = hasSelectedText() ? selectionEnd() : cursorPosition();
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return toGrid();
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (!(mods & Qt::AltModifier))
            return toGrid();
        break;
    case Qt::Key_Escape: {
        int k = key;
        m_grid->KeyDown(k, mods);
        // A zero key means the grid consumed Escape, and the edited text is then left as it is.
        if (k != 0) {
            // Cancel: the cell's text comes back.
            setText(m_grid->Cells(m_grid->Col(), m_grid->Row()));
            if (!(m_grid->Options() & goAlwaysShowEditor))
                m_grid->HideEditor();
            else
                selectAll();
        }
        return true;
    }
    case Qt::Key_Left:
    case Qt::Key_Home:
        // In "abc", Left goes to the grid with the cursor at 0 or all three characters selected;
        // with the cursor at 2 or only "ab" selected it stays in the text. Right and End mirror
        // this at the other end.
        if (ctrl || (selStart == 0 && (selEnd == 0 || selEnd == len)))
            return toGrid();
        break;
    case Qt::Key_Right:
    case Qt::Key_End:
        if (ctrl || (selEnd == len && (selStart == len || selStart == 0)))
            return toGrid();
        break;
    default:
        break;
    }
    // Every other key is offered to the form's key handler first.
    if (m_grid->OnKeyDown) {
        int k = key;
        m_grid->OnKeyDown(m_grid, k, mods);
        if (k == 0)
            return true;
    }
    return false;
}

void TkrInplaceEditor::keyPressEvent(QKeyEvent *event)
{
    event->accept();
    try {
        if (KeyDown(event->key(), event->modifiers()))
            return;
        const QString text = event->text();
        const bool typed = text.size() == 1 || (text.size() == 2 && text.at(0).isHighSurrogate());
        // The carriage return passes although it is below 32, so that the grid's KeyPress sees
        // Enter; TypeChar inserts no control characters.
        if (typed && (text.at(0).unicode() >= 32 || text.at(0) == QLatin1Char('\r')) &&
            text.at(0).unicode() != 127 && !(event->modifiers() & Qt::ControlModifier)) {
            TypeChar(text, true);
            return;
        }
        // A Tab that KeyDown declined, such as one with Alt, must not end up as a character in the
        // cell.
        if (typed && (text.at(0) == QLatin1Char('\t') || text.at(0).unicode() == 27))
            return;
        if (event == QKeySequence::Paste) {
            Paste();
            return;
        }
        if (event->key() == Qt::Key_Backspace) {
            // Backspace is offered to the grid as a character, but the base class does the
            // deleting.
            QChar ch = QLatin1Char('\b');
            m_grid->KeyPress(ch);
            if (ch.isNull())
                return;
        }
        QLineEdit::keyPressEvent(event);
    } catch (const EAbort &) {
    }
}

void TkrInplaceEditor::TypeChar(const QString &s, bool throughGrid)
{
    if (s.isEmpty())
        return;
    QChar ch = s.at(0);
    if (throughGrid) {
        m_grid->KeyPress(ch);
        if (ch.isNull())
            return;
    }
    if (ch == QLatin1Char('\b')) {
        backspace();
        return;
    }
    if (ch.unicode() < 32 || ch.unicode() == 127)
        return;
    // A surrogate pair skips completion, which works on a single QChar, and is inserted as it is.
    if (m_editStyle == esPickList && s.size() == 1 && CompleteTyped(ch))
        return;
    insert(s);
}

bool TkrInplaceEditor::CompleteTyped(QChar ch)
{
    if (ch == QLatin1Char('\b') || ch == QLatin1Char('\t') || ch.unicode() == 27 || IsLeadByteChar(ch))
        return false;
    // The selected tail is what the last completion added, so it does not count as typed. With
    // "Tokyo" showing and "kyo" selected, typing k gives "Tok".
    const QString typed = (hasSelectedText() ? text().left(selectionStart()) : text()) + ch;
    const QStringList items = FillPickList();
    for (const QString &item : items) {
        if (StartsWithAsciiNoCase(item, typed)) {
            setText(item);
            end(false);
            // Selects the part not typed yet, so the next character replaces it: for "Tok" and
            // "Tokyo" the last 2 characters. The first match in list order wins, and its spelling
            // replaces the typed letters.
            cursorBackward(true, int(item.size() - typed.size()));
            return true;
        }
    }
    return false;
}

void TkrInplaceEditor::Paste()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return;
    const QString clip = QGuiApplication::clipboard()->text();
    // A lone line feed does not count as a block. Without a key handler even a block is inserted
    // here as plain text.
    if ((clip.contains(QLatin1Char('\t')) || clip.contains(QLatin1String("\r\n"))) && m_grid->OnKeyDown) {
        // A block of cells: the form's own multi-cell paste takes it.
        int key = Qt::Key_V;
        m_grid->OnKeyDown(m_grid, key, Qt::ControlModifier);
        return;
    }
    insert(clip);
}

// --- input method ------------------------------------------------------------

void TkrInplaceEditor::inputMethodEvent(QInputMethodEvent *event)
{
    const QString commit = event->commitString();
    // Composition still in progress: the base class displays it and nothing is entered yet.
    if (commit.isEmpty()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    event->accept();
    {
        // An empty event ends the displayed composition first, so the characters entered below do
        // not stand beside it.
        QInputMethodEvent clearPreedit;
        QLineEdit::inputMethodEvent(&clearPreedit);
    }
    try {
        if (m_editStyle != esPickList) {
            // Each character takes the way of a typed one, through the grid.
            for (const QString &ch : Characters(commit))
                m_grid->GridChar(ch);
        } else {
            m_listDownFlg = ListVisible();
            if (m_listDownFlg) {
                // The open list's handling sees the characters; typing them
                // replaces the selection by itself.
                for (const QString &ch : Characters(commit))
                    m_grid->GridChar(ch);
            } else {
                // Removes the selection first, so the result is placed at a plain cursor position.
                if (hasSelectedText())
                    del();
                ImeCompositionResult(commit);
            }
        }
    } catch (const EAbort &) {
    }
    // One event can commit a text and start the next composition. The new one is passed on without
    // the commit string, which would otherwise be inserted twice.
    if (!event->preeditString().isEmpty()) {
        QInputMethodEvent preedit(event->preeditString(), event->attributes());
        QLineEdit::inputMethodEvent(&preedit);
    }
}

void TkrInplaceEditor::ImeCompositionResult(const QString &result)
{
    const int selStart = hasSelectedText() ? selectionStart() : cursorPosition();
    const int column = hasSelectedText() ? (hasFocus() ? cursorPosition() : 0) : selStart;
    const QString current = text();
    // Puts the result in at the cursor: "abef" with the cursor at 2 and result "cd" gives
    // "abcdef".
    m_nihongoTxt->setText(current.isEmpty() ? result : current.left(column) + result + current.mid(selStart));
    const QString assembled = m_nihongoTxt->text();
    const QStringList items = FillPickList();
    bool matched = false;
    if (!assembled.isEmpty()) {
        for (const QString &item : items) {
            if (StartsWithAsciiNoCase(item, assembled)) {
                setText(item);
                end(false);
                cursorBackward(true, int(item.size() - assembled.size()));
                matched = true;
                break;
            }
        }
    }
    // Without a matching item the committed text stays, also when the list
    // is empty: the input is never dropped.
    if (!matched) {
        setText(assembled);
        // Places the cursor right behind the committed text, at 2 + 2 = 4 in that example, since
        // setText moved it to the end.
        setCursorPosition(column + int(result.size()));
    }
    m_nihongoTxt->clear();
}
