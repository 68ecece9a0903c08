#pragma once
// The SQL text editor of the dialogs: QScintilla with the SQL lexer, coloured
// like the other input controls, with SQL word selection, case conversion of
// the selection, keyboard macros shared through one TkrMacroList, redo on the
// program's redo command and one-line wheel steps.

#include "common/krmacro.h"
#include "common/kroption.h"
#include "common/krtypes.h"
#include "controls/kreditcmd.h"
#include "controls/krqsci.h"

#include <QMenu>
#include <QPointer>
#include <QStatusBar>

class TkrMemoLexer;

// The shared editor settings: the stored record plus the target type whose
// reserved words are highlighted. Assigning it to a memo copies everything.
class TkrMemoProp
{
public:
    TkrMemoProp() = default;
    // Implicit on purpose: the option record's editor settings are a property set.
    TkrMemoProp(const TkrMemoPropData &data, TkrDatabaseType reserveWordType = dtOracle)
        : Data(data)
        , ReserveWordType(reserveWordType)
    {
    }

    TkrMemoPropData Data;
    // Highlighted words come from gReserveWords[ReserveWordType].
    TkrDatabaseType ReserveWordType = dtOracle;
};

class TkrMemo : public QsciScintilla, public TkrEditCommandTarget
{
    Q_OBJECT
    Q_PROPERTY(bool Required READ Required WRITE SetRequired)

public:
    explicit TkrMemo(QWidget *parent = nullptr);
    // Ends a recording or cancels a replay of the macro list; never frees it.
    ~TkrMemo() override;

    // --- Settings ---
    void AssignProp(const TkrMemoProp &prop);
    const TkrMemoProp &Prop() const { return FProp; }
    // Highlights the reserved words of gReserveWords[dbType] (as they are now).
    void SetDatabaseType(TkrDatabaseType dbType);
    // Highlights exactly these words, letter case ignored.
    void SetReserveWords(const QStringList &words);
    QStringList ReserveWords() const { return FReserveWords; }

    // --- Colour rule ---
    bool Required() const { return FRequired; }
    void SetRequired(bool v);
    void setReadOnly(bool ro) override;
    // The background the colour rule chose last.
    QColor Color() const { return FColor; }
    // Stored with form definitions only; no part in the colour rule.
    TColor RequiredColor() const { return FRequiredColor; }
    void SetRequiredColor(TColor v) { FRequiredColor = v; }
    TColor RequiredErrorColor() const { return FRequiredErrorColor; }
    void SetRequiredErrorColor(TColor v) { FRequiredErrorColor = v; }

    // Where a form shows the caret position; the memo itself does not use them.
    QWidget *CaretPosPanel() const { return FCaretPosPanel; }
    void SetCaretPosPanel(QWidget *w) { FCaretPosPanel = w; }
    QStatusBar *CaretPosBar() const { return FCaretPosBar; }
    void SetCaretPosBar(QStatusBar *bar) { FCaretPosBar = bar; }

    // Shown on right click instead of the editor's own menu when set (not owned).
    QMenu *PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(QMenu *menu) { FPopupMenu = menu; }

    // --- Keyboard macros (no list: all of them do nothing) ---
    TkrMacroList *MacroList() const { return FMacroList; }
    void SetMacroList(TkrMacroList *list) { FMacroList = list; } // not owned
    virtual void BeginRec();
    virtual void EndRec();
    virtual void CancelRec();
    // Replays the recording into this memo; afterwards it can be replayed again.
    virtual void Execute();
    // Stops a replay after the event in progress.
    virtual void CancelExec();

    // --- Editing ---
    // Undoable edits that mark the memo modified; nothing in a read-only memo.
    void SelUpperCase();
    void SelLowerCase();
    // Selects rows SP through EP (0-based) whole, line ends included.
    void MultiLineSelect(int SP, int EP);
    // Puts the caret SelIndex characters after the start of row StartRow,
    // counting on into the following rows with two characters per line end.
    void SetSelIndex(int StartRow, int SelIndex);
    // Replaces the whole text by these lines joined with line feeds, without
    // an undo step; for long generated texts (no intermediate copy).
    void SetLines(const QStringList &lines);
    // Bracket bulk changes: painting waits for the outermost EndUpdate.
    void BeginUpdate();
    void EndUpdate();

    // Word selection bounded by SQL delimiters, at a point of the viewport or
    // at the caret. False (nothing selected) at a delimiter or an empty row.
    bool SelectWordAt(const QPoint &pos);
    bool SelectWordFromCaret();

    bool EditCommand(TkrEditCommand command) override;

    // The 20 delimiters of the word selection.
    static bool IsWordDelimiter(QChar c);
    // The word around character position p of row (p characters left of the
    // point, counting from 0): its start column and length. False when p is 0,
    // the row is empty or the character left of p is a delimiter.
    static bool WordAt(const QString &row, int p, int *start, int *length);

Q_SIGNALS:
    // After a double click has selected the word at the caret.
    void OnDblClick();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void changeEvent(QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    void PaintLineEndMarks();
    void UpdateStateColor();
    void ApplyColors();
    void ConvertSelCase(bool upper);
    bool SelectWordInRow(int row, int p);
    // Row text without its line end.
    QString RowText(int row) const;
    // Byte position of character column col (UTF-16 units) of row.
    long RowPos(int row, int col) const;

    TkrMemoLexer *FLexer = nullptr; // child of the memo
    TkrMemoProp FProp;
    QStringList FReserveWords;
    QPointer<QWidget> FCaretPosPanel;
    QPointer<QStatusBar> FCaretPosBar;
    QPointer<QMenu> FPopupMenu;
    TkrMacroList *FMacroList = nullptr; // not owned
    bool FRequired = false;
    TColor FRequiredColor = 0;
    TColor FRequiredErrorColor = 0;
    bool FShowingChanged = false;
    QColor FColor;
    int FUpdateCount = 0;
    int FWheelDelta = 0; // remainder of high-resolution wheel turns
};
