#include <gtest/gtest.h>

#include "gridtestutil.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QListWidget>

namespace {

// A grid whose column 1 is a pick list with the given items, editor open on (1, 1).
struct PickGrid : GridWindow
{
    QStringList items;
    explicit PickGrid(QStringList list, TkrGridEditStyle style = gePickList)
        : items(std::move(list))
    {
        grid->SetOptions(goEditing);
        grid->SetEditStyles(1, style);
        grid->OnGetPickListitems = [this](int, int, QStringList &out) { out = items; };
        grid->FocusCell(1, 1);
        grid->SetEditorMode(true);
        editor()->clear();
    }
    void commit(const QString &text)
    {
        QInputMethodEvent e;
        e.setCommitString(text);
        QApplication::sendEvent(editor(), &e);
    }
};

} // namespace

TEST(KrGridEdit, TypingCompletesFromThePickList)
{
    PickGrid p({u"ABC"_qs, u"ABD"_qs});
    QTest::keyClick(p.editor(), Qt::Key_A);
    EXPECT_EQ(p.editor()->text(), u"ABC"_qs);
    EXPECT_EQ(p.editor()->selectedText(), u"BC"_qs);
    QTest::keyClick(p.editor(), Qt::Key_B);
    EXPECT_EQ(p.editor()->text(), u"ABC"_qs);
    EXPECT_EQ(p.editor()->selectedText(), u"C"_qs);
    EXPECT_EQ(p.editor()->cursorPosition(), 2);
    QTest::keyClick(p.editor(), Qt::Key_D); // replaces the selection
    EXPECT_EQ(p.editor()->text(), u"ABD"_qs);
    EXPECT_FALSE(p.editor()->hasSelectedText());
}

TEST(KrGridEdit, UnmatchedAndControlKeysAreTypedNormally)
{
    PickGrid p({u"ABC"_qs});
    QTest::keyClick(p.editor(), Qt::Key_A);
    QTest::keyClick(p.editor(), Qt::Key_X);
    EXPECT_EQ(p.editor()->text(), u"Ax"_qs);
    QTest::keyClick(p.editor(), Qt::Key_Backspace);
    EXPECT_EQ(p.editor()->text(), u"A"_qs); // no completion on Backspace
    EXPECT_FALSE(p.editor()->hasSelectedText());
    // Only the letters A to Z ignore case.
    p.items = {u"Ä1"_qs};
    p.editor()->clear();
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, u"ä"_qs);
    QApplication::sendEvent(p.editor(), &press);
    EXPECT_EQ(p.editor()->text(), u"ä"_qs);
}

TEST(KrGridEdit, InputMethodTextCompletesInPickLists)
{
    PickGrid p({u"いちご"_qs, u"さくらんぼ"_qs});
    p.commit(u"さくら"_qs);
    EXPECT_EQ(p.editor()->text(), u"さくらんぼ"_qs);
    EXPECT_EQ(p.editor()->selectedText(), u"んぼ"_qs);

    // A completion's selection is replaced by the next committed text.
    p.items = {u"さくら餅"_qs, u"さくらんぼ"_qs};
    p.commit(u"餅"_qs);
    EXPECT_EQ(p.editor()->text(), u"さくら餅"_qs);

    // Inserted at the caret when nothing matches.
    p.editor()->setText(u"ab"_qs);
    p.editor()->setCursorPosition(1);
    p.commit(u"日本"_qs);
    EXPECT_EQ(p.editor()->text(), u"a日本b"_qs);
    EXPECT_EQ(p.editor()->cursorPosition(), 3);
}

TEST(KrGridEdit, InputMethodTextIsKeptWithAnEmptyPickList)
{
    PickGrid p({});
    p.commit(u"漢字"_qs);
    EXPECT_EQ(p.editor()->text(), u"漢字"_qs);
    EXPECT_EQ(p.editor()->cursorPosition(), 2);
}

TEST(KrGridEdit, InputMethodCharactersGoThroughTheGridWhileTheListIsOpen)
{
    PickGrid p({u"XYZ"_qs});
    QString reached;
    p.grid->OnKeyPress = [&](QObject *, QChar &c) { reached += c; };
    p.editor()->DropDown();
    ASSERT_TRUE(p.editor()->ListVisible());
    p.commit(u"あい"_qs);
    EXPECT_TRUE(p.editor()->ListDownFlg());
    EXPECT_EQ(reached, u"あい"_qs); // one by one, in order
    EXPECT_EQ(p.editor()->text(), u"あい"_qs);
    p.editor()->CloseUp(false);
    EXPECT_FALSE(p.editor()->ListVisible());
    p.commit(u"う"_qs);
    EXPECT_FALSE(p.editor()->ListDownFlg());
    EXPECT_EQ(reached, u"あい"_qs); // composition handling, not the grid
    EXPECT_EQ(p.editor()->text(), u"あいう"_qs);
}

TEST(KrGridEdit, InputMethodTextInPlainColumnsIsTypedOnceInOrder)
{
    GridWindow w;
    w.fill();
    w.grid->SetOptions(goEditing);
    QString reached;
    w.grid->OnKeyPress = [&](QObject *, QChar &c) { reached += c; };
    w.grid->FocusCell(0, 1);
    // Committed to the grid itself: editing starts, the cell text is replaced.
    QInputMethodEvent first;
    first.setCommitString(u"日本"_qs);
    QApplication::sendEvent(w.grid, &first);
    ASSERT_TRUE(w.editing());
    EXPECT_EQ(w.editor()->text(), u"日本"_qs);
    // Committed to the open editor, with a preedit following.
    QInputMethodEvent second(u"ご"_qs, {});
    second.setCommitString(u"語😀"_qs);
    QApplication::sendEvent(w.editor(), &second);
    EXPECT_EQ(w.editor()->text(), u"日本語😀"_qs);
    EXPECT_EQ(reached.size(), 2 + 1 + 1); // the surrogate pair counts once
}

TEST(KrGridEdit, PickListChoiceAndDoubleClick)
{
    PickGrid p({u"one"_qs, u"two"_qs, u"three"_qs});
    QList<int> chosen;
    p.grid->OnSelectListItems = [&](TkrStringGrid *, int c, int r, int index) {
        EXPECT_EQ(c, 1);
        EXPECT_EQ(r, 1);
        chosen << index;
    };
    QTest::keyClick(p.editor(), Qt::Key_Down); // normal mode: Down opens the list
    ASSERT_TRUE(p.editor()->ListVisible());
    EXPECT_EQ(p.editor()->PickList()->count(), 3);
    p.editor()->PickList()->setCurrentRow(1);
    QTest::keyClick(p.editor()->PickList(), Qt::Key_Return);
    EXPECT_FALSE(p.editor()->ListVisible());
    EXPECT_EQ(p.editor()->text(), u"two"_qs);
    EXPECT_EQ(chosen, QList<int>{1});

    QTest::mouseDClick(p.editor(), Qt::LeftButton);
    EXPECT_EQ(p.editor()->text(), u"three"_qs);
    QTest::mouseDClick(p.editor(), Qt::LeftButton);
    EXPECT_EQ(p.editor()->text(), u"one"_qs);
    p.items = {u"only"_qs}; // fewer than two items: nothing happens
    QTest::mouseDClick(p.editor(), Qt::LeftButton);
    EXPECT_EQ(p.editor()->text(), u"one"_qs);
}

TEST(KrGridEdit, DownOpensTheListOnlyWithAltInAccessMode)
{
    PickGrid p({u"one"_qs, u"two"_qs});
    p.grid->SetGridMode(geAccess);
    p.grid->FocusCell(1, 1);
    QTest::keyClick(p.editor(), Qt::Key_Down);
    EXPECT_FALSE(p.editor()->ListVisible());
    EXPECT_EQ(p.grid->Row(), 2);
    QTest::keyClick(p.editor(), Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(p.editor()->ListVisible());
    QTest::keyClick(p.editor()->PickList(), Qt::Key_Escape);
    EXPECT_FALSE(p.editor()->ListVisible());
}

// An editor opened while its form is not yet on screen follows the cells the
// form fills afterwards, and never writes its stale text back.
TEST(KrGridEdit, EditorShownBeforeTheFormFollowsFilledCells)
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *grid = new TkrStringGrid(&form);
    layout->addWidget(grid);
    grid->SetColCount(3);
    grid->SetRowCount(3);
    grid->SetOptions(goEditing | goAlwaysShowEditor);
    grid->FocusCell(1, 1);
    grid->ShowEditor();
    grid->SetCells(1, 1, QStringLiteral("1"));
    grid->SetCells(2, 2, QStringLiteral("x"));
    form.show();
    QApplication::setActiveWindow(&form);
    grid->FocusCell(2, 2); // leaving the cell stores the editor's text
    EXPECT_EQ(grid->Cells(1, 1), QStringLiteral("1"));
    EXPECT_EQ(grid->Cells(2, 2), QStringLiteral("x"));
}

// A name column with a length and a letter case beside a free column: the
// editor moving on takes each cell's own rules, and no cell's text is cut
// or re-cased by merely being entered and left.
TEST(KrGridEdit, EachCellsLimitAndCaseLeaveOtherTextsAlone)
{
    GridWindow w(2, 4);
    w.grid->SetOptions(goEditing | goTabs);
    w.grid->OnShowEditor = [](TkrStringGrid *, int ACol, int, TkrInplaceEditor *Editor) {
        Editor->SetMaxLength(ACol == 0 ? 5 : 0);
        Editor->SetCharCase(ACol == 0 ? ecUpperCase : ecNormal);
    };
    const QString free = u"a long lowercase text"_qs;
    const QString stored = u"stored_longer_name"_qs;
    w.grid->SetCells(1, 1, free);
    w.grid->SetCells(0, 2, stored);
    w.grid->FocusCell(0, 1);
    QTest::keyClicks(w.grid, "abcdefg");
    ASSERT_TRUE(w.editing());
    EXPECT_EQ(w.editor()->text(), u"ABCDE"_qs);
    // Tab moves on to the free cell, whose editor opens on its whole text.
    QTest::keyClick(w.editor(), Qt::Key_Tab);
    w.grid->ShowEditor();
    ASSERT_EQ(w.grid->Col(), 1);
    EXPECT_EQ(w.editor()->text(), free);
    w.grid->HideEditor();
    w.grid->FocusCell(0, 2);
    w.grid->ShowEditor();
    EXPECT_EQ(w.editor()->text(), stored) << "shown whole";
    w.grid->HideEditor();
    EXPECT_EQ(w.grid->Cells(0, 1), u"ABCDE"_qs);
    EXPECT_EQ(w.grid->Cells(1, 1), free);
    EXPECT_EQ(w.grid->Cells(0, 2), stored);
}

// The ドメイン list of the attribute grid: an empty first item ("no domain")
// and names wider than the column. Every item shows whole, as tall as a line
// of text, whatever the first item is.
TEST(KrGridEdit, TheDropDownShowsEveryItemWhole)
{
    const QStringList cases[] = {
        {QString(), u"金額ドメイン（税込・小数点以下二桁）"_qs},
        {QString(), u"A"_qs, u"B"_qs},
        {u"短い"_qs},
    };
    for (const QStringList &items : cases) {
        SCOPED_TRACE(items.join(u'|').toStdString());
        PickGrid p(items);
        p.editor()->DropDown();
        QListWidget *list = p.editor()->PickList();
        ASSERT_TRUE(list->isVisible());
        const QRect shown = list->viewport()->rect();
        for (int i = 0; i < list->count(); ++i) {
            const QRect r = list->visualItemRect(list->item(i));
            EXPECT_TRUE(shown.contains(r)) << i << ": the item is cut";
            EXPECT_GE(r.height(), list->fontMetrics().height()) << i;
            EXPECT_GE(r.width(), list->fontMetrics().horizontalAdvance(list->item(i)->text())) << i;
        }
        p.editor()->CloseUp(false);
    }
}
