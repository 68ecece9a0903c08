#include <gtest/gtest.h>

#include "common/krenv.h"
#include "controls/krmisc_gui.h"
#include "common/reservedwords.h"
#include "controls/kreditcmd.h"
#include "controls/krmemo.h"
#include "controls/krstdctl.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <functional>
#include <memory>

namespace {

QColor sciToColor(long c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

QColor styleBack(const TkrMemo &m, int style)
{
    return sciToColor(m.SendScintilla(QsciScintillaBase::SCI_STYLEGETBACK, ulong(style)));
}

QColor styleFore(const TkrMemo &m, int style)
{
    return sciToColor(m.SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE, ulong(style)));
}

// The style the lexer gave the character at byte position pos.
int styleAt(TkrMemo &m, long pos)
{
    m.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0ul, -1l);
    return int(m.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, ulong(pos)));
}

// A shown, active window with one memo per call of add().
class Form : public QWidget
{
public:
    Form() { new QVBoxLayout(this); }
    TkrMemo *add()
    {
        auto *m = new TkrMemo(this);
        layout()->addWidget(m);
        return m;
    }
    void showActive()
    {
        resize(400, 400);
        show();
        QApplication::setActiveWindow(this);
        ASSERT_TRUE(QTest::qWaitForWindowActive(this));
    }
};

// Runs an action on the first key press it sees and swallows the key, the way
// a window closes itself on a key.
class Closer : public QObject
{
public:
    explicit Closer(std::function<void()> action)
        : FAction(std::move(action))
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress || !FAction)
            return false;
        auto action = std::move(FAction);
        FAction = nullptr;
        action();
        return true;
    }

private:
    std::function<void()> FAction;
};

class KrMemo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int t = 0; t < kDatabaseTypeCount; ++t)
            SetDefaultReserveWords(gReserveWords[t], TkrDatabaseType(t));
        gMacroList = TkrMacroList();
    }
    void TearDown() override
    {
        for (QStringList &l : gReserveWords)
            l.clear();
        gMacroList = TkrMacroList();
    }
};

} // namespace

// --- Colours and change tracking ---

TEST_F(KrMemo, ColourRuleFollowsStateAndText)
{
    Form form;
    TkrMemo *memo = form.add();
    form.showActive();
    EXPECT_EQ(memo->Color(), InputColor());
    EXPECT_EQ(styleBack(*memo, QsciLexerSQL::Default), InputColor());
    EXPECT_EQ(styleBack(*memo, QsciLexerSQL::Keyword), InputColor());

    memo->SetRequired(true);
    EXPECT_EQ(memo->Color(), RequiredColor());
    EXPECT_EQ(styleBack(*memo, QsciLexerSQL::Default), RequiredColor());
    EXPECT_EQ(styleBack(*memo, 32), RequiredColor()); // the area behind the text

    // Typing is tracked as a change and recolours at once.
    memo->setFocus();
    memo->setModified(false);
    QTest::keyClicks(memo, "x");
    EXPECT_EQ(memo->text(), "x");
    EXPECT_TRUE(memo->isModified());
    EXPECT_EQ(memo->Color(), InputColor());
    QTest::keyClick(memo, Qt::Key_Backspace);
    EXPECT_EQ(memo->Color(), RequiredColor());

    memo->setText("  "); // blanks count as text for the colour
    EXPECT_EQ(memo->Color(), InputColor());
    memo->clear();

    memo->setReadOnly(true);
    EXPECT_EQ(memo->Color(), ReadOnlyColor());
    EXPECT_EQ(styleBack(*memo, QsciLexerSQL::Comment), ReadOnlyColor());
    memo->setEnabled(false);
    EXPECT_EQ(memo->Color(), DisabledColor());
    memo->setEnabled(true);
    memo->setReadOnly(false);
    EXPECT_EQ(memo->Color(), RequiredColor());
}

TEST_F(KrMemo, RequiredMemoIsPinkOnFirstShowing)
{
    Form form;
    TkrMemo *memo = form.add();
    memo->SetRequired(true);
    form.showActive();
    EXPECT_EQ(memo->Color(), RequiredColor());
}

// --- Reserved words and syntax ---

TEST_F(KrMemo, ReservedWordsFollowTheDatabaseType)
{
    // One word of each list that the other list lacks.
    auto onlyIn = [](TkrDatabaseType in, TkrDatabaseType notIn) {
        for (const QString &w : gReserveWords[in])
            if (!IsReserveWord(w, notIn) && w.size() > 3)
                return w;
        return QString();
    };
    const QString ora = onlyIn(dtOracle, dtMySQL), my = onlyIn(dtMySQL, dtOracle);
    ASSERT_FALSE(ora.isEmpty());
    ASSERT_FALSE(my.isEmpty());

    TkrMemo memo;
    auto keywordSet = [&memo] { return QString::fromUtf8(memo.lexer()->keywords(1)).split(u' '); };
    // Oracle's words unless told otherwise, lower case for the lexer.
    EXPECT_EQ(memo.Prop().ReserveWordType, dtOracle);
    EXPECT_TRUE(keywordSet().contains(ora.toLower()));
    EXPECT_FALSE(keywordSet().contains(my.toLower()));

    // Mixed case in the text is still a reserved word.
    const QString text = "select " + ora + ", " + my.toLower() + " from t";
    const long oraPos = 7, myPos = 9 + ora.size();
    memo.setText(text);
    EXPECT_EQ(styleAt(memo, 0), QsciLexerSQL::Keyword);
    EXPECT_EQ(styleAt(memo, oraPos), QsciLexerSQL::Keyword);
    EXPECT_NE(styleAt(memo, myPos), QsciLexerSQL::Keyword);

    memo.SetDatabaseType(dtMySQL);
    EXPECT_FALSE(keywordSet().contains(ora.toLower()));
    EXPECT_TRUE(keywordSet().contains(my.toLower()));
    EXPECT_NE(styleAt(memo, oraPos), QsciLexerSQL::Keyword);
    EXPECT_EQ(styleAt(memo, myPos), QsciLexerSQL::Keyword);

    // A user-edited list is taken as it stands.
    gReserveWords[dtDB2] = QStringList{"Foo"};
    memo.SetDatabaseType(dtDB2);
    EXPECT_EQ(keywordSet(), QStringList{"foo"});
    EXPECT_NE(styleAt(memo, 0), QsciLexerSQL::Keyword);
}

TEST_F(KrMemo, FixedCommentAndStringSyntax)
{
    TkrMemo memo;
    memo.setText("-- select\n/* select */ 'select' # select \"select\"");
    struct Case
    {
        const char *what;
        long pos;
        int style;
    };
    const Case cases[] = {
        {"line comment", 3, QsciLexerSQL::CommentLine},
        {"block comment", 13, QsciLexerSQL::Comment},
        {"string", 25, QsciLexerSQL::SingleQuotedString},
        {"hash is no comment", 35, QsciLexerSQL::Keyword},
    };
    for (const Case &c : cases)
        EXPECT_EQ(styleAt(memo, c.pos), c.style) << c.what;
    // Double quotes are no string: drawn in the plain text colour.
    const TkrMemoPropData d;
    const QColor text = TColorToQColor(d.FontColor);
    EXPECT_EQ(styleFore(memo, QsciLexerSQL::DoubleQuotedString), text);
    EXPECT_EQ(styleFore(memo, QsciLexerSQL::Number), text);
}

// --- Settings ---

// Pixels near the line-end mark's colour after two short lines.
static int LineEndMarkPixels(TkrMemo &memo, TColor mark)
{
    memo.resize(320, 120);
    memo.setText(QStringLiteral("AB\nCD"));
    const QImage img = memo.grab().toImage();
    const QColor c = TColorToQColor(mark);
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor p = img.pixelColor(x, y);
            if (qAbs(p.red() - c.red()) < 24 && qAbs(p.green() - c.green()) < 24 && qAbs(p.blue() - c.blue()) < 24)
                ++n;
        }
    return n;
}

TEST_F(KrMemo, SettingsFromTheOptionRecord)
{
    TkrMemo memo;
    {
        // Defaults of the record.
        const TkrMemoPropData d;
        EXPECT_EQ(memo.tabWidth(), 8);
        EXPECT_FALSE(memo.autoIndent());
        EXPECT_TRUE(memo.indentationsUseTabs());
        EXPECT_GT(memo.marginWidth(0), 0);
        EXPECT_EQ(memo.marginWidth(1), 0);
        // The line-end mark has a colour by default; it is drawn in that colour,
        // not as the editor's own "LF" blob.
        EXPECT_FALSE(memo.eolVisibility());
        EXPECT_GT(LineEndMarkPixels(memo, d.CRColor), 0);
        EXPECT_EQ(styleFore(memo, QsciLexerSQL::Keyword), TColorToQColor(d.ReserveColor));
        EXPECT_EQ(styleFore(memo, QsciLexerSQL::Comment), TColorToQColor(d.CommentColor));
        EXPECT_EQ(styleFore(memo, QsciLexerSQL::SingleQuotedString), TColorToQColor(d.FontColor));
        EXPECT_EQ(memo.SendScintilla(QsciScintillaBase::SCI_GETMARGINLEFT), 2);
    }

    TkrMemoPropData d;
    d.FontName = "Noto Sans Mono";
    d.FontSize = 14;
    d.FontColor = 0x000080; // dark red in BGR
    d.AutoIndent = true;
    d.BackSpaceUnIndent = true;
    d.TabIndent = true;
    d.SoftTab = true;
    d.TabSize = 4;
    d.FreeCaret = true;
    d.ShowRecNo = false;
    d.CRColor = clNone;
    d.ULColor = 0x00FF00;
    d.CommentColor = 0x0000FF;
    d.CommentBkColor = 0xFFFF00;
    d.ConstColor = 0x00FFFF;
    d.ReserveColor = 0x800080;
    d.ReserveBkColor = 0x00C000;
    memo.AssignProp(TkrMemoProp(d, dtPostgreSQL));

    EXPECT_EQ(memo.Prop().ReserveWordType, dtPostgreSQL);
    EXPECT_TRUE(memo.autoIndent());
    EXPECT_TRUE(memo.backspaceUnindents());
    EXPECT_TRUE(memo.tabIndents());
    EXPECT_FALSE(memo.indentationsUseTabs());
    EXPECT_EQ(memo.tabWidth(), 4);
    EXPECT_NE(memo.SendScintilla(QsciScintillaBase::SCI_GETVIRTUALSPACEOPTIONS) &
                  QsciScintillaBase::SCVS_USERACCESSIBLE,
              0);
    EXPECT_EQ(memo.marginWidth(0), 0);
    EXPECT_FALSE(memo.eolVisibility());
    EXPECT_EQ(LineEndMarkPixels(memo, TkrMemoPropData().CRColor), 0);
    EXPECT_TRUE(memo.SendScintilla(QsciScintillaBase::SCI_GETCARETLINEVISIBLE));
    EXPECT_EQ(sciToColor(memo.SendScintilla(QsciScintillaBase::SCI_GETCARETLINEBACK)), QColor(0, 255, 0));
    EXPECT_EQ(memo.lexer()->font(QsciLexerSQL::Default).pointSize(), 14);
    EXPECT_EQ(memo.lexer()->font(QsciLexerSQL::Keyword).family(), "Noto Sans Mono");
    EXPECT_TRUE(memo.lexer()->font(QsciLexerSQL::Default).fixedPitch());

    EXPECT_EQ(styleFore(memo, QsciLexerSQL::Default), QColor(128, 0, 0));
    EXPECT_EQ(styleFore(memo, QsciLexerSQL::CommentLine), QColor(255, 0, 0));
    EXPECT_EQ(styleBack(memo, QsciLexerSQL::CommentLine), QColor(0, 255, 255));
    EXPECT_EQ(styleBack(memo, QsciLexerSQL::Comment), QColor(0, 255, 255));
    EXPECT_EQ(styleFore(memo, QsciLexerSQL::SingleQuotedString), QColor(255, 255, 0));
    EXPECT_EQ(styleBack(memo, QsciLexerSQL::SingleQuotedString), memo.Color()); // no colour: the input colour
    EXPECT_EQ(styleFore(memo, QsciLexerSQL::Keyword), QColor(128, 0, 128));
    EXPECT_EQ(styleBack(memo, QsciLexerSQL::Keyword), QColor(0, 192, 0));

    // The state colour replaces the plain background but keeps the set ones.
    memo.setReadOnly(true);
    EXPECT_EQ(styleBack(memo, QsciLexerSQL::Default), ReadOnlyColor());
    EXPECT_EQ(styleBack(memo, QsciLexerSQL::Keyword), QColor(0, 192, 0));
}

TEST_F(KrMemo, SetupMemoGivesSettingsMenuAndMacroList)
{
    TkrMemo memo;
    QMenu menu;
    gOption.Editor = TkrMemoPropData();
    gOption.Editor.TabSize = 3;
    SetupMemo(&memo, gOption.Editor, &menu);
    EXPECT_EQ(memo.tabWidth(), 3);
    EXPECT_EQ(memo.PopupMenu(), &menu);
    EXPECT_EQ(memo.MacroList(), &gMacroList);
    EXPECT_EQ(QString::fromUtf8(memo.lexer()->keywords(1)).split(u' ').size(),
              gReserveWords[dtOracle].size());

    TkrMemo other;
    SetupMemo(&other, TkrMemoProp(gOption.Editor, dtMySQL));
    EXPECT_EQ(other.PopupMenu(), nullptr);
    EXPECT_EQ(other.ReserveWords(), gReserveWords[dtMySQL]);
    SetupMemo(nullptr, gOption.Editor); // no memo: nothing happens
    gOption = TkrOption();
}

// --- Case conversion ---

TEST_F(KrMemo, CaseConversionOfTheSelection)
{
    struct Case
    {
        const char *what;
        int lf, if_, lt, it;
        bool upper;
        const char *expected;
    };
    const QString text = "select a,\nfrom Tab_1\nwhere x";
    const Case cases[] = {
        {"within one row", 1, 0, 1, 4, true, "select a,\nFROM Tab_1\nwhere x"},
        {"over rows", 0, 7, 2, 3, true, "select A,\nFROM TAB_1\nWHEre x"},
        {"lower", 1, 5, 1, 10, false, "select a,\nfrom tab_1\nwhere x"},
        {"selection ends at a row start", 0, 7, 1, 0, true, "select A,\nfrom Tab_1\nwhere x"},
    };
    for (const Case &c : cases) {
        TkrMemo memo;
        memo.setText(text);
        memo.setModified(false);
        QSignalSpy changed(&memo, &QsciScintilla::textChanged);
        memo.setSelection(c.lf, c.if_, c.lt, c.it);
        c.upper ? memo.SelUpperCase() : memo.SelLowerCase();
        EXPECT_EQ(memo.text(), c.expected) << c.what;
        // A real edit: marked, reported and undoable in one step.
        EXPECT_TRUE(memo.isModified()) << c.what;
        EXPECT_GE(changed.count(), 1) << c.what;
        int lf, if_, lt, it;
        memo.getSelection(&lf, &if_, &lt, &it);
        EXPECT_EQ(QList<int>({lf, if_, lt, it}), QList<int>({c.lf, c.if_, c.lt, c.it})) << c.what;
        EXPECT_TRUE(SendEditCommand(&memo, TkrEditCommand::Undo));
        EXPECT_EQ(memo.text(), text) << c.what;
        EXPECT_TRUE(SendEditCommand(&memo, TkrEditCommand::Redo));
        EXPECT_EQ(memo.text(), c.expected) << c.what;
    }
}

TEST_F(KrMemo, CaseConversionLeavesTextAlone)
{
    TkrMemo memo;
    memo.setText("select x");
    memo.setModified(false);
    memo.SelUpperCase(); // no selection
    EXPECT_EQ(memo.text(), "select x");

    memo.setSelection(0, 0, 0, 6);
    memo.setReadOnly(true);
    memo.SelUpperCase();
    EXPECT_EQ(memo.text(), "select x");
    memo.setReadOnly(false);

    memo.setText("SELECT x");
    memo.setModified(false);
    memo.setSelection(0, 0, 0, 6);
    memo.SelUpperCase(); // already upper: no edit, nothing to undo into
    EXPECT_FALSE(memo.isModified());

    TkrMemo empty;
    empty.SelLowerCase();
    EXPECT_TRUE(empty.text().isEmpty());
}

TEST_F(KrMemo, CaseConversionOfWideCharacters)
{
    TkrMemo memo;
    memo.setText(u"é列ｂ𝐀x ı"_qs);
    memo.selectAll(true);
    memo.SelUpperCase();
    EXPECT_EQ(memo.text(), u"É列Ｂ𝐀X I"_qs);
    // The whole text stays selected though "ı" became one byte shorter.
    EXPECT_EQ(memo.selectedText(), memo.text());
}

// --- Word selection ---

TEST_F(KrMemo, WordBoundsBySqlDelimiters)
{
    struct Case
    {
        const char *row;
        int p;
        bool found;
        int start, length;
    };
    const Case cases[] = {
        {"select col_1 from", 3, true, 0, 6},
        {"select col_1 from", 10, true, 7, 5},
        {"select col_1 from", 7, false, 0, 0}, // left of p is the blank
        {"a.b", 1, true, 0, 1},
        {"a.b", 3, true, 2, 1},
        {"sum(x)", 5, true, 4, 1},
        {"x", 0, false, 0, 0},
        {"", 1, false, 0, 0},
        {"ab", 9, true, 0, 2}, // beyond the row end
        {"表名_1+列", 2, true, 0, 4},
        {"a'b\"c", 5, true, 4, 1},
    };
    for (const Case &c : cases) {
        int start = -1, length = -1;
        const bool found = TkrMemo::WordAt(QString::fromUtf8(c.row), c.p, &start, &length);
        EXPECT_EQ(found, c.found) << c.row << " " << c.p;
        if (found && c.found)
            EXPECT_EQ(QList<int>({start, length}), QList<int>({c.start, c.length})) << c.row << " " << c.p;
    }
    int delimiters = 0;
    for (char16_t ch = 0; ch < 128; ++ch)
        delimiters += TkrMemo::IsWordDelimiter(QChar(ch));
    EXPECT_EQ(delimiters, 20);
}

TEST_F(KrMemo, DoubleClickSelectsTheSqlWord)
{
    Form form;
    TkrMemo *memo = form.add();
    memo->setText(u"select t.列_1, @v$1=x-y\nfrom t"_qs);
    form.showActive();
    QSignalSpy dbl(memo, &TkrMemo::OnDblClick);

    auto pointOf = [memo](int line, int index) {
        const long pos = memo->positionFromLineIndex(line, index);
        const int x = int(memo->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0ul, pos));
        const int y = int(memo->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0ul, pos));
        return QPoint(x + 1, y + 2); // just right of the character boundary
    };
    struct Case
    {
        int index; // characters left of the click
        QString word;
    };
    const Case cases[] = {
        {10, u"列_1"_qs}, // stops at "." and ","
        {16, "@v$1=x"},   // "@", "$" and "=" are no delimiters, unlike the editor's own words
        {21, ""},         // right of "-": nothing
        {15, "@v$1=x"},
    };
    for (const Case &c : cases) {
        QTest::mouseDClick(memo->viewport(), Qt::LeftButton, {}, pointOf(0, c.index));
        EXPECT_EQ(memo->selectedText(), c.word) << c.index;
    }
    EXPECT_EQ(dbl.count(), 4);

    // Through the caret, on the second row.
    memo->setCursorPosition(1, 3);
    EXPECT_TRUE(memo->SelectWordFromCaret());
    EXPECT_EQ(memo->selectedText(), "from");
    memo->setCursorPosition(1, 5);
    memo->SelectWordFromCaret();
    EXPECT_EQ(memo->selectedText(), ""); // left of the caret is a blank
}

TEST_F(KrMemo, RowSelectionAndCaretPlacement)
{
    TkrMemo memo;
    memo.setText("ab\ncde\nf");
    memo.MultiLineSelect(0, 1);
    EXPECT_EQ(memo.selectedText(), "ab\ncde\n");
    memo.MultiLineSelect(1, 9); // clamped to the last row
    EXPECT_EQ(memo.selectedText(), "cde\nf");

    struct Case
    {
        int row, index, line, col;
    };
    // Line ends count as two characters, as in CR LF text.
    const Case cases[] = {{0, 1, 0, 1}, {0, 4, 1, 0},  {0, 6, 1, 2},
                          {1, 5, 2, 0}, {0, 99, 2, 1}, {2, -3, 2, 0}};
    for (const Case &c : cases) {
        memo.SetSelIndex(c.row, c.index);
        int line, col;
        memo.getCursorPosition(&line, &col);
        EXPECT_EQ(QList<int>({line, col}), QList<int>({c.line, c.col})) << c.row << " " << c.index;
        EXPECT_FALSE(memo.hasSelectedText());
    }

    memo.BeginUpdate();
    memo.BeginUpdate();
    memo.EndUpdate();
    EXPECT_FALSE(memo.viewport()->updatesEnabled());
    memo.EndUpdate();
    EXPECT_TRUE(memo.viewport()->updatesEnabled());
    memo.EndUpdate(); // unbalanced: ignored
    EXPECT_TRUE(memo.viewport()->updatesEnabled());
}

// --- Commands of the main menu ---

TEST_F(KrMemo, UndoRedoAndSelectAllCommands)
{
    Form form;
    TkrMemo *memo = form.add();
    form.showActive();
    memo->setFocus();
    QTest::keyClicks(memo, "ab");
    ASSERT_EQ(memo->text(), "ab");

    EXPECT_TRUE(SendEditCommand(memo, TkrEditCommand::Undo));
    EXPECT_EQ(memo->text(), "");
    EXPECT_TRUE(SendEditCommand(memo, TkrEditCommand::Redo));
    EXPECT_EQ(memo->text(), "ab");

    memo->setReadOnly(true);
    EXPECT_FALSE(SendEditCommand(memo, TkrEditCommand::Undo));
    EXPECT_EQ(memo->text(), "ab");
    EXPECT_TRUE(SendEditCommand(memo, TkrEditCommand::SelectAll));
    EXPECT_EQ(memo->selectedText(), "ab");
    // A read-only memo lets nothing be cut, pasted or deleted.
    for (TkrEditCommand c : {TkrEditCommand::Cut, TkrEditCommand::Paste, TkrEditCommand::Clear})
        EXPECT_FALSE(SendEditCommand(memo, c));
    EXPECT_EQ(memo->text(), "ab");
}

TEST_F(KrMemo, CutPasteAndDeleteCommands)
{
    Form form;
    TkrMemo *memo = form.add();
    form.showActive();
    memo->setFocus();
    QTest::keyClicks(memo, "abc");
    memo->setSelection(0, 0, 0, 1);
    EXPECT_TRUE(SendEditCommand(memo, TkrEditCommand::Cut));
    EXPECT_EQ(memo->text(), "bc");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "a");
    memo->setCursorPosition(0, 2);
    EXPECT_TRUE(SendEditCommand(memo, TkrEditCommand::Paste));
    EXPECT_EQ(memo->text(), "bca");
    memo->setSelection(0, 0, 0, 1);
    EXPECT_TRUE(SendEditCommand(memo, TkrEditCommand::Clear));
    EXPECT_EQ(memo->text(), "ca");
    EXPECT_FALSE(SendEditCommand(memo, TkrEditCommand::Restore));
}

TEST_F(KrMemo, WheelMovesOneRowPerNotch)
{
    Form form;
    TkrMemo *memo = form.add();
    QStringList rows;
    for (int i = 0; i < 200; ++i)
        rows << QString::number(i);
    memo->setText(rows.join(u'\n'));
    form.showActive();
    ASSERT_EQ(memo->firstVisibleLine(), 0);

    auto wheel = [memo](int dy) {
        const QPointF at(10, 10);
        QWheelEvent ev(at, memo->viewport()->mapToGlobal(at), QPoint(), QPoint(0, dy), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(memo->viewport(), &ev);
    };
    wheel(-120); // towards the user
    EXPECT_EQ(memo->firstVisibleLine(), 1);
    wheel(-240);
    EXPECT_EQ(memo->firstVisibleLine(), 3);
    wheel(120);
    EXPECT_EQ(memo->firstVisibleLine(), 2);
    wheel(-60); // half a notch waits for the other half
    EXPECT_EQ(memo->firstVisibleLine(), 2);
    wheel(-60);
    EXPECT_EQ(memo->firstVisibleLine(), 3);
}

// --- Keyboard macros ---

TEST_F(KrMemo, MacroStatusTransitions)
{
    TkrMemo memo;
    memo.SetMacroList(&gMacroList);
    EXPECT_EQ(gMacroList.Status(), msNone);
    memo.EndRec();
    memo.CancelExec();
    memo.Execute();
    EXPECT_EQ(gMacroList.Status(), msNone);

    memo.BeginRec();
    EXPECT_EQ(gMacroList.Status(), msRecording);
    memo.BeginRec(); // already recording: unchanged
    memo.Execute();
    EXPECT_EQ(gMacroList.Status(), msRecording);
    memo.CancelRec();
    EXPECT_EQ(gMacroList.Status(), msNone);

    memo.BeginRec();
    memo.EndRec();
    EXPECT_EQ(gMacroList.Status(), msWaiting);
    memo.Execute(); // empty recording: nothing to replay
    EXPECT_EQ(gMacroList.Status(), msWaiting);
    memo.CancelRec();
    EXPECT_EQ(gMacroList.Status(), msWaiting);

    // Without a list everything is a no-op.
    TkrMemo bare;
    bare.BeginRec();
    bare.Execute();
    EXPECT_EQ(bare.MacroList(), nullptr);
    EXPECT_EQ(gMacroList.Status(), msWaiting);
}

TEST_F(KrMemo, RecordedKeysReplayInAnotherMemo)
{
    Form form;
    TkrMemo *a = form.add();
    TkrMemo *b = form.add();
    a->SetMacroList(&gMacroList);
    b->SetMacroList(&gMacroList);
    form.showActive();
    a->setFocus();

    QTest::keyClicks(a, "zz"); // before the recording: not recorded
    a->BeginRec();
    QTest::keyClicks(a, "selx");
    QTest::keyClick(a, Qt::Key_Backspace);
    QTest::keyClick(a, Qt::Key_Return);
    QTest::keyClick(a, Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClicks(a, "Q");
    QInputMethodEvent im;
    im.setCommitString(u"表"_qs);
    QApplication::sendEvent(a, &im);
    a->EndRec();
    EXPECT_EQ(a->text(), u"zzsel\nQ表"_qs);
    // Shift itself is a recorded key press, as are the keys it modifies.
    ASSERT_EQ(gMacroList.Count(), 10);
    EXPECT_EQ(gMacroList.Items().at(6).Key, Qt::Key_Shift);
    EXPECT_EQ(gMacroList.Items().at(7).Key, Qt::Key_Home);
    EXPECT_EQ(gMacroList.Items().at(7).Modifiers, int(Qt::ShiftModifier));
    EXPECT_EQ(gMacroList.Items().at(9).kind, TKeyMacroData::InputMethod);

    b->setText("x");
    b->setCursorPosition(0, 1);
    b->Execute();
    EXPECT_EQ(b->text(), u"xsel\nQ表"_qs);
    EXPECT_EQ(gMacroList.Status(), msWaiting);
    EXPECT_EQ(gMacroList.Count(), 10); // replaying records nothing
    b->Execute();                      // the same recording again
    EXPECT_EQ(b->text(), u"xsel\nQ表sel\nQ表"_qs);

    // A new recording replaces the old one.
    b->BeginRec();
    EXPECT_EQ(gMacroList.Count(), 0);
    QTest::keyClicks(b, "k");
    b->CancelRec();
    EXPECT_EQ(gMacroList.Count(), 0);
    EXPECT_EQ(gMacroList.Status(), msNone);
}

TEST_F(KrMemo, CancelExecStopsAfterTheCurrentKey)
{
    TkrMemo memo;
    memo.SetMacroList(&gMacroList);
    memo.BeginRec();
    QTest::keyClicks(&memo, "abcd");
    memo.EndRec();
    memo.clear();

    auto conn = QObject::connect(&memo, &QsciScintilla::textChanged, &memo, [&memo] {
        if (memo.text().size() == 2)
            memo.CancelExec();
    });
    memo.Execute();
    QObject::disconnect(conn);
    EXPECT_EQ(memo.text(), "ab");
    EXPECT_EQ(gMacroList.Status(), msWaiting);
    memo.Execute();
    EXPECT_EQ(memo.text(), "ababcd");
}

TEST_F(KrMemo, DestroyingTheMemoSettlesTheSharedList)
{
    {
        TkrMemo memo;
        memo.SetMacroList(&gMacroList);
        memo.BeginRec();
        QTest::keyClicks(&memo, "ab");
    }
    EXPECT_EQ(gMacroList.Status(), msWaiting); // the recording is kept
    EXPECT_EQ(gMacroList.Count(), 2);

    // A replayed key that closes the memo's window ends the replay safely.
    auto form = std::make_unique<Form>();
    TkrMemo *memo = form->add();
    memo->SetMacroList(&gMacroList);
    Closer closer([&form] { form.reset(); });
    memo->installEventFilter(&closer);
    memo->Execute();
    EXPECT_EQ(form, nullptr);
    EXPECT_EQ(gMacroList.Status(), msWaiting);
}

// Long generated texts go in whole: the same text as a join, no undo step,
// the read-only state kept.
TEST_F(KrMemo, SetLinesReplacesTheWholeText)
{
    using namespace Qt::StringLiterals;
    const struct
    {
        QStringList lines;
        QString text;
        bool readOnly;
    } cases[] = {
        {{u"CREATE TABLE 顧客 ("_s, u"  ID NUMBER"_s, u");"_s}, u"CREATE TABLE 顧客 (\n  ID NUMBER\n);"_s, true},
        {{u""_s, u"x"_s, u""_s}, u"\nx\n"_s, false},
        {{}, QString(), true},
    };
    for (const auto &c : cases) {
        TkrMemo memo;
        memo.setText(u"OLD"_s);
        memo.setReadOnly(c.readOnly);
        memo.SetLines(c.lines);
        EXPECT_EQ(memo.text(), c.text);
        EXPECT_EQ(memo.isReadOnly(), c.readOnly);
        EXPECT_FALSE(memo.isUndoAvailable());
    }
}
