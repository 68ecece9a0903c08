/*
 * Drives the string grid inside a test window and checks its cells, current position, options and
 * in-place editor after direct calls, key presses and clicks. Coordinates are given as column,
 * then row, and row 0 is the header in the filled grids. The tests go from the saved snapshot
 * through row and column changes and check boxes to the keyboard modes, the editor and the edit
 * commands. Text typed in the editor reaches a cell only when it is stored, so many tests compare
 * the editor's text with the cell's. Each test makes a new window, while clipboard and keyboard
 * focus belong to the whole application.
 */
#include <gtest/gtest.h>

#include "gridtestutil.h"
#include "platform/abort.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QPainter>
#include <QPixmap>
#include <QLineEdit>
#include <QToolButton>
#include <QLayout>

namespace {

// The text a checked cell stores; an unchecked one is stored as an empty string.
const QString k1 = QStringLiteral("1");

} // namespace

// --- snapshot and change queries

TEST(KrGrid, SnapshotTracksCellsRowsAndColumns)
{
    GridWindow w;
    // The filled grid has the header A, B, C in row 0 and a1 to c3 in rows 1 to 3, so a cell's
    // text tells where it came from after rows or columns move.
    w.fill();
    TkrStringGrid *g = w.grid;
    EXPECT_TRUE(g->IsChanged()); // no snapshot yet
    g->Save();
    EXPECT_EQ(g->SaveRowCount(), 4);
    EXPECT_FALSE(g->IsChanged());
    EXPECT_FALSE(g->GetIsChangedCol(1));
    EXPECT_FALSE(g->GetIsChangedRow(2));

    g->SetCells(1, 2, QStringLiteral("B2")); // case counts
    EXPECT_TRUE(g->IsChanged());
    EXPECT_TRUE(g->GetIsChangedRow(2));
    EXPECT_FALSE(g->GetIsChangedRow(1));
    EXPECT_TRUE(g->GetIsChangedCol(1));
    EXPECT_FALSE(g->GetIsChangedCol(0));
    EXPECT_TRUE(g->GetIsChangedCell(1, 2));
    EXPECT_FALSE(g->GetIsChangedCell(0, 2));
    EXPECT_EQ(g->GetSaveCells(1, 2), QStringLiteral("b2"));
    EXPECT_EQ(g->GetSaveRows(2), (QStringList{u"a2"_qs, u"b2"_qs, u"c2"_qs}));
    EXPECT_EQ(g->GetSaveCols(0), (QStringList{u"A"_qs, u"a1"_qs, u"a2"_qs, u"a3"_qs}));
    // Outside the grid and the snapshot cells read as empty.
    EXPECT_FALSE(g->GetIsChangedCell(7, 2));
    EXPECT_FALSE(g->GetIsChangedCell(0, 99));
    // A column outside the grid is reported as changed, whereas a row or cell outside it is
    // reported as unchanged. Callers cannot treat the three queries alike for bad indexes.
    EXPECT_TRUE(g->GetIsChangedCol(7));
    EXPECT_FALSE(g->GetIsChangedRow(99));

    // Change is found by comparing with the snapshot and not by a flag, so putting the old text
    // back makes the grid unchanged again.
    g->SetCells(1, 2, QStringLiteral("b2"));
    EXPECT_FALSE(g->IsChanged());
}

TEST(KrGrid, RowCountChangeMarksEveryColumn)
{
    GridWindow w;
    w.fill();
    w.grid->Save();
    // Inserting at the row count appends. Five rows against four saved ones mark every column as
    // changed, though no text differs.
    w.grid->InsertRow(w.grid->RowCount()); // an empty last row
    EXPECT_TRUE(w.grid->IsChanged());
    for (int c = 0; c < 3; ++c)
        EXPECT_TRUE(w.grid->GetIsChangedCol(c)) << c;
    EXPECT_TRUE(w.grid->GetIsChangedRow(4)); // a new row, even an empty one
    w.grid->DeleteRow(4);
    EXPECT_FALSE(w.grid->IsChanged());
}

TEST(KrGrid, LineBreaksInCellsDoNotHideChanges)
{
    GridWindow w(2, 2);
    w.grid->SetCells(0, 1, u"x\r\ny"_qs);
    w.grid->SetCells(1, 1, u""_qs);
    w.grid->Save();
    w.grid->SetCells(0, 1, u"x"_qs);
    // Joined with CR LF, the saved pair "x\r\ny" and "" gives the same string as the new pair "x"
    // and "y\r\n". Only a cell by cell comparison sees the change.
    w.grid->SetCells(1, 1, u"y\r\n"_qs);
    EXPECT_TRUE(w.grid->IsChanged());
    EXPECT_TRUE(w.grid->GetIsChangedRow(1));
}

TEST(KrGrid, IsNullIgnoresBlanksAndControls)
{
    GridWindow w;
    w.grid->SetCells(0, 1, u" \t\r\n "_qs);
    w.grid->SetCells(1, 1, u" x "_qs);
    EXPECT_TRUE(w.grid->GetIsNull(0, 1));
    EXPECT_FALSE(w.grid->GetIsNull(1, 1));
    EXPECT_TRUE(w.grid->GetIsNull(2, 1));
    EXPECT_TRUE(w.grid->GetIsNull(9, 9));
}

// --- rows and columns

TEST(KrGrid, ClearLeavesOneEmptyRowAndKeepsSettings)
{
    GridWindow w;
    w.fill();
    w.grid->SetColWidths(1, 90);
    w.grid->SetEditStyles(2, geCheckBox);
    w.grid->Save();
    // Row 3 is gone after the clear, so the current cell has to move back to the first data cell.
    w.grid->FocusCell(2, 3);
    w.grid->Clear();
    EXPECT_EQ(w.grid->RowCount(), 2);
    EXPECT_EQ(w.grid->Col(), 0);
    EXPECT_EQ(w.grid->Row(), 1);
    EXPECT_EQ(w.grid->Rows(1), (QStringList{u""_qs, u""_qs, u""_qs}));
    EXPECT_EQ(w.grid->Header(), (QStringList{u"A"_qs, u"B"_qs, u"C"_qs}));
    EXPECT_EQ(w.grid->ColWidths(1), 90);
    EXPECT_EQ(w.grid->GetEditStyles(2), geCheckBox);
    // The snapshot outlives the clear: four saved rows against two in the grid, so the emptied
    // grid can still be compared with its old content.
    EXPECT_EQ(w.grid->SaveRowCount(), 4);
}

TEST(KrGrid, InsertDeleteAndMoveRows)
{
    GridWindow w;
    w.fill();
    TkrStringGrid *g = w.grid;
    // An object attached to a1's cell shows whether attached data travels with the row as the
    // texts do.
    g->SetObjects(0, 1, QVariant(7));
    g->FocusCell(1, 2);
    g->InsertRow(1);
    EXPECT_EQ(g->RowCount(), 5);
    EXPECT_EQ(g->Rows(1), (QStringList{u""_qs, u""_qs, u""_qs}));
    EXPECT_FALSE(g->Objects(0, 1).isValid());
    EXPECT_EQ(g->Cells(0, 2), u"a1"_qs);
    EXPECT_EQ(g->Objects(0, 2), QVariant(7));
    EXPECT_EQ(g->Row(), 3); // the current row follows its row
    EXPECT_EQ(g->Cells(g->Col(), g->Row()), u"b2"_qs);

    // The rows now read empty, a1, a2, a3. Moving row 4 to 1 gives a3, empty, a1, a2, which pushes
    // the current a2 row from 3 to 4.
    g->MoveRow(4, 1); // a3 to the top
    EXPECT_EQ(g->Cells(0, 1), u"a3"_qs);
    EXPECT_EQ(g->Cells(0, 2), u""_qs);
    EXPECT_EQ(g->Row(), 4);
    EXPECT_EQ(g->Cells(g->Col(), g->Row()), u"b2"_qs);

    // Unlike inserting and moving, deleting does not keep the current row on its content. Row 4
    // was current and a2 now sits in row 3, yet the deleted index 2 becomes current.
    g->DeleteRow(2);
    EXPECT_EQ(g->RowCount(), 4);
    EXPECT_EQ(g->Cells(0, 2), u"a1"_qs);
    EXPECT_EQ(g->Row(), 2); // a row remains at the index: it becomes current

    g->FocusCell(0, 3);
    // Nothing moves up into index 3, so the current row falls back to the new last row, 2.
    g->DeleteRow(3); // the last row
    EXPECT_EQ(g->RowCount(), 3);
    EXPECT_EQ(g->Row(), 2);
}

TEST(KrGrid, DeletingTheOnlyDataRowEmptiesIt)
{
    GridWindow w(3, 2);
    w.grid->SetCells(0, 1, u"x"_qs);
    // The grid keeps at least one data row below the fixed header, so here the texts are emptied
    // and the row stays.
    w.grid->DeleteRow(1);
    EXPECT_EQ(w.grid->RowCount(), 2);
    EXPECT_EQ(w.grid->FixedRows(), 1);
    EXPECT_EQ(w.grid->Cells(0, 1), u""_qs);
    EXPECT_EQ(w.grid->Header(), (QStringList{u"A"_qs, u"B"_qs, u"C"_qs}));
}

TEST(KrGrid, InsertColMakesItCurrentAndKeepsStylesByPosition)
{
    GridWindow w;
    w.fill();
    w.grid->SetEditStyles(0, geEllipsis);
    w.grid->SetEditStyles(2, gePickList);
    w.grid->FocusCell(2, 2);
    // Column C moves to index 3, but the pick list set for it stays at index 2, which now holds B.
    // Code that wants styles to follow their columns has to set them again after an insert.
    w.grid->InsertCol(1);
    EXPECT_EQ(w.grid->ColCount(), 4);
    EXPECT_EQ(w.grid->Rows(2), (QStringList{u"a2"_qs, u""_qs, u"b2"_qs, u"c2"_qs}));
    EXPECT_EQ(w.grid->Header(), (QStringList{u"A"_qs, u""_qs, u"B"_qs, u"C"_qs}));
    EXPECT_EQ(w.grid->Col(), 1);
    EXPECT_EQ(w.grid->Row(), 2);
    // The style array grows but is not shifted.
    EXPECT_EQ(w.grid->GetEditStyles(0), geEllipsis);
    EXPECT_EQ(w.grid->GetEditStyles(2), gePickList);
    EXPECT_EQ(w.grid->GetEditStyles(3), geSimple);
}

TEST(KrGrid, EditStylesFollowColumnCount)
{
    GridWindow w;
    w.grid->SetEditStyles(2, geDropList);
    w.grid->SetEditStyles(5, geEllipsis); // beyond the array: ignored
    EXPECT_EQ(w.grid->GetEditStyles(5), geSimple);
    EXPECT_EQ(w.grid->GetEditStyles(-1), geSimple);
    w.grid->SetColCount(6);
    EXPECT_EQ(w.grid->GetEditStyles(2), geDropList);
    EXPECT_EQ(w.grid->GetEditStyles(5), geSimple);
    // Shrinking to two columns drops the style of column 2, so growing again brings back geSimple
    // and not the earlier geDropList.
    w.grid->SetColCount(2);
    w.grid->SetColCount(3);
    EXPECT_EQ(w.grid->GetEditStyles(2), geSimple);

    // Both list styles use the same editor kind, and the check box styles report the simple one
    // although no text editor opens over them.
    const struct
    {
        TkrGridEditStyle style;
        TEditStyle editor;
    } map[] = {{geSimple, esSimple},     {geEllipsis, esEllipsis}, {gePickList, esPickList},
               {geDropList, esPickList}, {geCheckBox, esSimple},   {geViewCheckBox, esSimple}};
    for (const auto &m : map) {
        w.grid->SetEditStyles(1, m.style);
        EXPECT_EQ(w.grid->GetEditStyle(1, 1), m.editor) << int(m.style);
    }
}

// --- check boxes

TEST(KrGrid, CheckedOnlyForOneInCheckColumns)
{
    GridWindow w;
    w.grid->SetEditStyles(1, geCheckBox);
    w.grid->SetEditStyles(2, geViewCheckBox);
    const struct
    {
        const char *text;
        // Only the exact text "1" counts as checked; " 1" is not trimmed and "2" is not taken as
        // true.
        bool checked;
    } cases[] = {{"1", true}, {"2", false}, {"0", false}, {"", false}, {"x", false}, {" 1", false}};
    for (const auto &c : cases) {
        w.grid->SetCells(1, 1, QString::fromLatin1(c.text));
        w.grid->SetCells(2, 1, QString::fromLatin1(c.text));
        w.grid->SetCells(0, 1, QString::fromLatin1(c.text));
        EXPECT_EQ(w.grid->GetChecked(1, 1), c.checked) << c.text;
        EXPECT_EQ(w.grid->GetChecked(2, 1), c.checked) << c.text;
        EXPECT_FALSE(w.grid->GetChecked(0, 1)) << c.text; // not a check column
    }
}

TEST(KrGrid, SetCheckedGoesTheWayOfEditedText)
{
    GridWindow w;
    w.grid->SetEditStyles(1, geCheckBox);
    QStringList events;
    w.grid->OnBeforeSetEditText = [&](QObject *, int c, int r, const QString &v) {
        events << QStringLiteral("before %1,%2=%3").arg(c).arg(r).arg(v);
    };
    w.grid->OnSetEditText = [&](QObject *, int c, int r, const QString &v) {
        events << QStringLiteral("set %1,%2=%3").arg(c).arg(r).arg(v);
    };
    w.grid->SetChecked(1, 2, true);
    EXPECT_EQ(w.grid->Cells(1, 2), k1);
    w.grid->SetChecked(1, 2, false);
    EXPECT_EQ(w.grid->Cells(1, 2), u""_qs);
    w.grid->SetChecked(0, 2, true); // not a check column
    EXPECT_EQ(w.grid->Cells(0, 2), u""_qs);
    // Exactly four entries: every change in the check column fires the before event and then the
    // set event, while the call on plain column 0 fires none.
    EXPECT_EQ(events, (QStringList{u"before 1,2=1"_qs, u"set 1,2=1"_qs, u"before 1,2="_qs, u"set 1,2="_qs}));
}

TEST(KrGrid, TypingPrintableCharactersTogglesCheckColumns)
{
    GridWindow w;
    w.grid->SetEditStyles(1, geCheckBox);
    w.grid->SetEditStyles(2, geViewCheckBox);
    QString reached;
    w.grid->OnKeyPress = [&](QObject *, QChar &key) { reached += key; };
    w.grid->FocusCell(1, 1);
    QTest::keyClick(w.grid, Qt::Key_Space);
    EXPECT_EQ(w.grid->Cells(1, 1), k1);
    QTest::keyClick(w.grid, Qt::Key_A);
    EXPECT_EQ(w.grid->Cells(1, 1), u""_qs);
    EXPECT_EQ(reached, u" a"_qs); // the character goes on after toggling
    // Backspace is no printable character, so it leaves the box as it is.
    QTest::keyClick(w.grid, Qt::Key_Backspace);
    EXPECT_EQ(w.grid->Cells(1, 1), u""_qs);

    w.grid->SetCells(1, 1, u"2"_qs); // three-state look toggles to checked
    QTest::keyClick(w.grid, Qt::Key_Space);
    EXPECT_EQ(w.grid->Cells(1, 1), k1);

    // A geViewCheckBox column only displays its state; neither keys nor clicks change it.
    w.grid->FocusCell(2, 1);
    QTest::keyClick(w.grid, Qt::Key_Space);
    EXPECT_EQ(w.grid->Cells(2, 1), u""_qs);
}

TEST(KrGrid, MousePressTogglesTheClickedCheckCell)
{
    GridWindow w;
    w.grid->SetEditStyles(1, geCheckBox);
    w.grid->SetEditStyles(2, geViewCheckBox);
    const QPoint p = w.grid->CellRect(1, 2).center();
    QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, {}, p);
    EXPECT_EQ(w.grid->Row(), 2);
    EXPECT_EQ(w.grid->Cells(1, 2), k1);
    // The right button toggles too, which takes the cell from "1" back to empty.
    QTest::mouseClick(w.grid->viewport(), Qt::RightButton, {}, p);
    EXPECT_EQ(w.grid->Cells(1, 2), u""_qs);
    QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, {}, w.grid->CellRect(2, 2).center());
    EXPECT_EQ(w.grid->Cells(2, 2), u""_qs);
}

TEST(KrGrid, CheckCellsAreDrawnAndHandedToTheForm)
{
    GridWindow w;
    w.grid->SetEditStyles(1, geCheckBox);
    w.grid->SetCells(1, 1, k1);
    QList<QPoint> drawn;
    // The form's handler runs for check cells as well as for plain ones, so it can draw over
    // either. The point holds column and row.
    w.grid->OnDrawCell = [&](TkrStringGrid *, int c, int r, const QRect &, TGridDrawState, QPainter *) {
        drawn << QPoint(c, r);
    };
    QPixmap pm(w.grid->size());
    w.grid->render(&pm);
    EXPECT_TRUE(drawn.contains(QPoint(1, 1)));
    EXPECT_TRUE(drawn.contains(QPoint(0, 3)));
    w.grid->SetFlatCheckBox(true);
    w.grid->render(&pm);
    // The painter is opened only after both renders, because a pixmap accepts one active painter
    // at a time. Being declared after the pixmap, it is also destroyed before it.
    QPainter painter(&pm);
    w.grid->DrawCheck(&painter, 1, 1, QRect(0, 0, 20, 20), false);
}

// --- keyboard conventions

TEST(KrGrid, GridModeSetsAlwaysShowEditor)
{
    GridWindow w;
    w.grid->SetOptions(goEditing);
    EXPECT_EQ(w.grid->GridMode(), geNormal);
    // Access mode sets goAlwaysShowEditor and opens the editor at once; the other two modes take
    // the option away again.
    w.grid->SetGridMode(geAccess);
    EXPECT_TRUE(w.grid->Options() & goAlwaysShowEditor);
    EXPECT_TRUE(w.editing());
    w.grid->SetGridMode(geExcel);
    EXPECT_FALSE(w.grid->Options() & goAlwaysShowEditor);
    w.grid->SetGridMode(geNormal);
    EXPECT_FALSE(w.grid->Options() & goAlwaysShowEditor);
}

TEST(KrGrid, EnterInAccessModeMovesRightAndStopsAtTheLastColumn)
{
    GridWindow w;
    w.fill();
    w.grid->SetOptions(goEditing);
    w.grid->SetGridMode(geAccess);
    w.grid->FocusCell(0, 1);
    ASSERT_TRUE(w.editing());
    w.editor()->setText(u"new"_qs);
    QTest::keyClick(w.editor(), Qt::Key_Return);
    EXPECT_EQ(w.grid->Cells(0, 1), u"new"_qs);
    EXPECT_EQ(w.grid->Col(), 1);
    EXPECT_EQ(w.editor()->text(), u"b1"_qs);
    // Enter moves from column 1 to 2, and the second press finds no column to the right. It
    // neither wraps nor changes the row.
    QTest::keyClick(w.editor(), Qt::Key_Return);
    QTest::keyClick(w.editor(), Qt::Key_Return);
    EXPECT_EQ(w.grid->Col(), 2);
    EXPECT_EQ(w.grid->Row(), 1);
    int seen = 0;
    w.grid->OnKeyDown = [&](QObject *, int &, Qt::KeyboardModifiers) { ++seen; };
    QTest::keyClick(w.grid, Qt::Key_Return); // the grid consumes Enter
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(w.grid->Col(), 2);
}

TEST(KrGrid, EnterInExcelModeMovesRowsInPlainColumns)
{
    GridWindow w;
    w.fill();
    w.grid->SetOptions(goEditing);
    w.grid->SetGridMode(geExcel);
    w.grid->FocusCell(0, 1);
    QTest::keyClick(w.grid, Qt::Key_X); // typing starts editing
    ASSERT_TRUE(w.editing());
    // The first typed character replaces the content: the editor holds "x" and not "a1x".
    EXPECT_EQ(w.editor()->text(), u"x"_qs);
    // Enter closes the editor, stores the text and moves down in one step; Shift+Enter goes up.
    QTest::keyClick(w.editor(), Qt::Key_Return);
    EXPECT_FALSE(w.editing());
    EXPECT_EQ(w.grid->Cells(0, 1), u"x"_qs);
    EXPECT_EQ(w.grid->Row(), 2);
    QTest::keyClick(w.grid, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(w.grid->Row(), 1);
    QTest::keyClick(w.grid, Qt::Key_Return, Qt::ShiftModifier); // row 1 stays
    EXPECT_EQ(w.grid->Row(), 1);
    w.grid->FocusCell(0, 3);
    QTest::keyClick(w.grid, Qt::Key_Return); // last row stays
    EXPECT_EQ(w.grid->Row(), 3);

    w.grid->SetEditStyles(1, gePickList); // not a plain column: Enter does not move
    w.grid->FocusCell(1, 1);
    QTest::keyClick(w.grid, Qt::Key_Return);
    EXPECT_EQ(w.grid->Row(), 1);
}

TEST(KrGrid, EnterInNormalModeShowsAndHidesTheEditor)
{
    GridWindow w;
    w.fill();
    w.grid->SetOptions(goEditing);
    w.grid->FocusCell(1, 2);
    // Here Enter works as a switch on the same cell: the first press opens the editor with the
    // stored text, the second stores and closes it without moving.
    QTest::keyClick(w.grid, Qt::Key_Return);
    ASSERT_TRUE(w.editing());
    EXPECT_EQ(w.editor()->text(), u"b2"_qs);
    w.editor()->setText(u"typed"_qs);
    QTest::keyClick(w.editor(), Qt::Key_Return);
    EXPECT_FALSE(w.editing());
    EXPECT_EQ(w.grid->Cells(1, 2), u"typed"_qs);
    EXPECT_EQ(w.grid->Row(), 2);
}

TEST(KrGrid, AccessModeStoresTextOnNavigationKeys)
{
    const Qt::Key keys[] = {Qt::Key_Escape, Qt::Key_Down, Qt::Key_Up, Qt::Key_Tab, Qt::Key_Home, Qt::Key_End};
    for (Qt::Key key : keys) {
        GridWindow w;
        w.fill();
        w.grid->SetOptions(goEditing | goTabs);
        w.grid->SetGridMode(geAccess);
        w.grid->FocusCell(1, 2);
        w.editor()->setText(u"kept"_qs);
        // The caret stands inside "kept", so Home and End have room to move it. Whether a key
        // moves the caret or leaves the cell, the text must be stored, and in this mode that
        // includes Escape.
        w.editor()->setCursorPosition(2);
        QTest::keyClick(w.editor(), key);
        EXPECT_EQ(w.grid->Cells(1, 2), u"kept"_qs) << key;
    }
}

TEST(KrGrid, AccessModeArrowsLeaveTheCellWhenAllIsSelected)
{
    GridWindow w;
    w.fill();
    w.grid->SetOptions(goEditing);
    w.grid->SetGridMode(geAccess);
    w.grid->FocusCell(1, 1);
    w.editor()->setText(u"abc"_qs);
    w.editor()->setCursorPosition(1);
    QTest::keyClick(w.editor(), Qt::Key_Right); // inside the text: the caret moves
    EXPECT_EQ(w.grid->Col(), 1);
    EXPECT_EQ(w.editor()->cursorPosition(), 2);
    w.editor()->selectAll();
    QTest::keyClick(w.editor(), Qt::Key_Right);
    EXPECT_EQ(w.grid->Col(), 2);
    EXPECT_EQ(w.grid->Cells(1, 1), u"abc"_qs);
    w.editor()->clear(); // an empty editor counts as all selected
    QTest::keyClick(w.editor(), Qt::Key_Left);
    EXPECT_EQ(w.grid->Col(), 1);
    // Leaving stores the editor's text even when it is empty, so c1 is now erased.
    EXPECT_EQ(w.grid->Cells(2, 1), u""_qs);
}

TEST(KrGrid, EscapeOutsideAccessModeRestoresTheCell)
{
    GridWindow w;
    w.fill();
    w.grid->SetOptions(goEditing);
    w.grid->FocusCell(0, 1);
    QTest::keyClick(w.grid, Qt::Key_F2);
    ASSERT_TRUE(w.editing());
    QTest::keyClicks(w.editor(), u"zz"_qs);
    // F2 opens the editor with the caret after the existing text, so typing appends.
    EXPECT_EQ(w.editor()->text(), u"a1zz"_qs);
    QTest::keyClick(w.editor(), Qt::Key_Escape);
    EXPECT_FALSE(w.editing());
    EXPECT_EQ(w.grid->Cells(0, 1), u"a1"_qs);
}

TEST(KrGrid, RefusingHandlerKeepsTheCellAndTheText)
{
    GridWindow w;
    w.fill();
    w.grid->SetOptions(goEditing);
    w.grid->SetGridMode(geAccess);
    // The handler runs before the cell is written. Aborting there stops the store and the move
    // that caused it: the row stays 1, the cell keeps a1 and the editor still holds "bad" for the
    // user to correct.
    w.grid->OnBeforeSetEditText = [](QObject *, int, int, const QString &v) {
        if (v == u"bad"_qs)
            Abort();
    };
    w.grid->FocusCell(0, 1);
    w.editor()->setText(u"bad"_qs);
    QTest::keyClick(w.editor(), Qt::Key_Down);
    EXPECT_EQ(w.grid->Row(), 1);
    EXPECT_EQ(w.grid->Cells(0, 1), u"a1"_qs);
    EXPECT_EQ(w.editor()->text(), u"bad"_qs);
    w.editor()->setText(u"good"_qs);
    QTest::keyClick(w.editor(), Qt::Key_Down);
    EXPECT_EQ(w.grid->Row(), 2);
    EXPECT_EQ(w.grid->Cells(0, 1), u"good"_qs);
}

TEST(KrGrid, TabMovesBetweenCellsAndStaysInTheGrid)
{
    GridWindow w;
    w.fill();
    w.grid->SetOptions(goEditing | goTabs);
    // From the last column Tab wraps to the first column of the next row, and Shift+Tab takes the
    // same way back.
    w.grid->FocusCell(2, 1);
    QTest::keyClick(w.grid, Qt::Key_Tab);
    EXPECT_EQ(w.grid->Col(), 0);
    EXPECT_EQ(w.grid->Row(), 2);
    QTest::keyClick(w.grid, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(w.grid->Col(), 2);
    EXPECT_EQ(w.grid->Row(), 1);
    EXPECT_TRUE(w.grid->hasFocus());
}

// A column given a negative width is hidden, says so, and the keys pass it
// by; a width of 0 or more shows it again.
TEST(KrGrid, NegativeWidthHidesTheColumnAndTheKeysPassItBy)
{
    GridWindow w(4, 4);
    w.fill();
    w.grid->SetOptions(goEditing | goTabs);
    w.grid->SetColWidths(2, -1);
    // The negative value is kept and returned as it was set, while the column's rectangle has
    // width 0.
    EXPECT_EQ(w.grid->ColWidths(2), -1);
    EXPECT_EQ(w.grid->CellRect(2, 1).width(), 0);
    w.grid->FocusCell(1, 1);
    QTest::keyClick(w.grid, Qt::Key_Right);
    EXPECT_EQ(w.grid->Col(), 3);
    QTest::keyClick(w.grid, Qt::Key_Left);
    EXPECT_EQ(w.grid->Col(), 1);
    QTest::keyClick(w.grid, Qt::Key_Tab);
    EXPECT_EQ(w.grid->Col(), 3);

    // The last column hidden: End stops before it and Tab wraps past it.
    w.grid->SetColWidths(3, -1);
    w.grid->FocusCell(0, 1);
    QTest::keyClick(w.grid, Qt::Key_End);
    EXPECT_EQ(w.grid->Col(), 1);
    QTest::keyClick(w.grid, Qt::Key_Tab);
    EXPECT_EQ(w.grid->Col(), 0);
    EXPECT_EQ(w.grid->Row(), 2);
    QTest::keyClick(w.grid, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(w.grid->Col(), 1);
    EXPECT_EQ(w.grid->Row(), 1);

    // Column 2 is visible again and column 3 stays hidden, so Right from column 1 now stops at 2.
    w.grid->SetColWidths(2, 50);
    EXPECT_EQ(w.grid->ColWidths(2), 50);
    QTest::keyClick(w.grid, Qt::Key_Right);
    EXPECT_EQ(w.grid->Col(), 2);
}

// --- in-place editor

TEST(KrGrid, EditorIsPreparedPerCell)
{
    GridWindow w;
    w.fill();
    w.grid->SetOptions(goEditing);
    w.grid->SetEditStyles(1, geDropList);
    w.grid->SetEditStyles(2, geEllipsis);
    QList<QPoint> shown;
    // The hook runs when the editor is shown for a cell, so a form can set limits and letter case
    // there cell by cell.
    w.grid->OnShowEditor = [&](TkrStringGrid *, int c, int r, TkrInplaceEditor *e) {
        shown << QPoint(c, r);
        e->SetMaxLength(5);
        e->SetCharCase(ecUpperCase);
    };
    w.grid->FocusCell(0, 1);
    w.grid->SetEditorMode(true);
    EXPECT_EQ(shown, QList<QPoint>{QPoint(0, 1)});
    EXPECT_EQ(w.editor()->MaxLength(), 5);
    EXPECT_EQ(w.editor()->EditStyle(), esSimple);
    QTest::keyClicks(w.editor(), u"xyzzyq"_qs);
    // The limit of 5 counts the existing text: "a1" in upper case leaves room for x, y and z, and
    // the last three characters are dropped.
    EXPECT_EQ(w.editor()->text(), u"A1XYZ"_qs);
    w.grid->SetEditorMode(false);

    w.grid->FocusCell(1, 1);
    w.grid->SetEditorMode(true);
    EXPECT_EQ(w.editor()->EditStyle(), esPickList);
    // The hook asked for 5 here as well, but over a drop list the limit stays -1.
    EXPECT_EQ(w.editor()->MaxLength(), -1); // drop lists keep no limit
    EXPECT_EQ(w.grid->GetEditLimit(), -1);
    w.grid->SetEditorMode(false);

    w.grid->FocusCell(2, 1);
    int clicks = 0;
    w.grid->OnEditButtonClick = [&](QObject *sender) {
        // The event names the grid as sender, not the editor or its button.
        EXPECT_EQ(sender, w.grid);
        ++clicks;
    };
    w.grid->SetEditorMode(true);
    EXPECT_EQ(w.editor()->EditStyle(), esEllipsis);
    ASSERT_TRUE(w.editor()->EditButton()->isVisible());
    QTest::mouseClick(w.editor()->EditButton(), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

TEST(KrGrid, DataChangedFollowsEditorText)
{
    GridWindow w;
    w.grid->SetOptions(goEditing);
    int changes = 0;
    w.grid->OnDataChanged = [&](QObject *) { ++changes; };
    QTest::keyClick(w.grid, Qt::Key_Q);
    QTest::keyClick(w.editor(), Qt::Key_W);
    EXPECT_EQ(w.editor()->text(), u"qw"_qs);
    // The character that opens the editor counts as a change too, so two keys give at least two
    // events.
    EXPECT_GE(changes, 2);
}

TEST(KrGrid, PasteOfCellBlocksGoesToTheFormsKeyHandler)
{
    GridWindow w;
    w.fill();
    w.grid->SetOptions(goEditing);
    w.grid->FocusCell(0, 1);
    w.grid->SetEditorMode(true);
    w.editor()->clear();
    QList<int> keys;
    w.grid->OnKeyDown = [&](QObject *sender, int &key, Qt::KeyboardModifiers mods) {
        EXPECT_EQ(sender, w.grid);
        if (mods == Qt::ControlModifier)
            keys << key;
    };
    QGuiApplication::clipboard()->setText(u"a\tb"_qs);
    // A tab in the clipboard text marks a block of cells. The editor inserts nothing and passes
    // Ctrl+V to the form's key handler, which can spread the block over the grid.
    w.editor()->Paste();
    EXPECT_EQ(keys, QList<int>{Qt::Key_V});
    EXPECT_EQ(w.editor()->text(), u""_qs);
    QGuiApplication::clipboard()->setText(u"a\r\nb"_qs);
    w.editor()->Paste();
    EXPECT_EQ(keys.size(), 2);

    // A lone LF does not count as a row break, so this goes into the editor as text and the
    // handler is not called. Only both ends are compared, which leaves open how the break itself
    // is kept.
    QGuiApplication::clipboard()->setText(u"a\nb"_qs);
    w.editor()->Paste();
    EXPECT_EQ(keys.size(), 2);
    EXPECT_TRUE(w.editor()->text().startsWith(u"a"_qs));
    EXPECT_TRUE(w.editor()->text().endsWith(u"b"_qs));

    w.grid->OnKeyDown = nullptr; // without a handler the text is inserted
    w.editor()->clear();
    QGuiApplication::clipboard()->setText(u"x\ty"_qs);
    w.editor()->Paste();
    EXPECT_EQ(w.editor()->text(), u"x\ty"_qs);
}

TEST(KrGrid, DeleteRowReloadsAShownEditor)
{
    GridWindow w;
    w.fill();
    w.grid->SetOptions(goEditing);
    w.grid->SetGridMode(geAccess);
    w.grid->FocusCell(0, 2);
    ASSERT_TRUE(w.editing());
    // Row a3 moves up under the open editor. Without a reload the editor would still hold a2's
    // text and store it over a3 at the next move.
    w.grid->DeleteRow(2);
    ASSERT_TRUE(w.editing());
    EXPECT_EQ(w.editor()->text(), u"a3"_qs);
    EXPECT_EQ(w.grid->Row(), 2);
}

TEST(KrGrid, EnteringTheGridAsksForTheCurrentCell)
{
    GridWindow w;
    auto *other = new QLineEdit(w.window.get());
    w.window->layout()->addWidget(other);
    other->show();
    w.grid->SetOptions(goEditing);
    QStringList seen;
    w.grid->OnSelectCell = [&](QObject *, int c, int r, bool &) {
        seen << QStringLiteral("select %1,%2").arg(c).arg(r);
    };
    w.grid->OnEnter = [&](QObject *) { seen << u"enter"_qs; };
    w.grid->OnExit = [&](QObject *) { seen << u"exit"_qs; };
    other->setFocus();
    // Drops the events that setting up the focus has caused, so the list starts with the grid
    // being entered.
    seen.clear();
    w.grid->setFocus();
    // OnSelectCell is asked for the current cell on entry although the position does not change,
    // and it comes after OnEnter.
    EXPECT_EQ(seen, (QStringList{u"enter"_qs, u"select 0,1"_qs}));
    QTest::keyClick(w.grid, Qt::Key_K);
    ASSERT_TRUE(w.editing());
    other->setFocus();
    EXPECT_EQ(seen.last(), u"exit"_qs);
    EXPECT_EQ(w.grid->Cells(0, 1), u"k"_qs); // leaving stores the text
}

TEST(KrGrid, SelectionAndInputMethodPosition)
{
    GridWindow w;
    w.grid->SetOptions(goRangeSelect);
    // The corners are given in reverse. The selection is put in order as left, top, right, bottom,
    // while the second corner, 0,1, becomes the current cell.
    w.grid->SelectRange(2, 3, 0, 1);
    EXPECT_EQ(w.grid->Selection(), (TGridRect{0, 1, 2, 3}));
    EXPECT_EQ(w.grid->Col(), 0);
    EXPECT_EQ(w.grid->Row(), 1);
    w.grid->FocusCell(1, 2);
    QTest::keyClick(w.grid, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(w.grid->Selection(), (TGridRect{1, 2, 1, 3}));

    QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, {}, w.grid->CellRect(2, 1).center());
    const QRect cell = w.grid->CellRect(2, 1);
    const QRect ime = w.grid->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // The cell rectangle is relative to the viewport but the query answers in grid coordinates,
    // hence the mapping. The input position lies 2 pixels inside the cell's corner.
    EXPECT_EQ(ime.topLeft(), w.grid->viewport()->mapTo(w.grid, cell.topLeft()) + QPoint(2, 2));
}

// The fixed top-left cell sits in the view's corner; its text must show.
TEST(KrGrid, CornerCellShowsItsText)
{
    TkrStringGrid grid;
    grid.SetColCount(3);
    grid.SetRowCount(3);
    grid.SetFixedCols(1);
    grid.SetFixedRows(1);
    grid.resize(300, 200);
    grid.show();
    // The corner of a Qt table view is a button and not an item, so it is looked up as a child
    // widget.
    auto *corner = grid.findChild<QAbstractButton *>();
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(grid.ColWidths(0), 64);
    ASSERT_GT(corner->width(), 40);
    // The corner is grabbed before and after setting the text; a difference in the image is the
    // proof that the text is painted.
    const QImage empty = corner->grab().toImage();
    grid.SetCells(0, 0, QStringLiteral("論理名"));
    corner->update();
    const QImage withText = corner->grab().toImage();
    EXPECT_NE(empty, withText);
}

TEST(KrGrid, MenuCommandsSelectCopyAndPasteCells)
{
    GridWindow w;
    w.fill();
    TkrStringGrid *g = w.grid;
    // Select all needs range selection; the header row stays out.
    g->SetOptions({});
    EXPECT_FALSE(SendEditCommand(g, TkrEditCommand::SelectAll));
    g->SetOptions(goRangeSelect);
    ASSERT_TRUE(SendEditCommand(g, TkrEditCommand::SelectAll));
    EXPECT_EQ(g->Selection(), (TGridRect{0, 1, 2, 3}));
    ASSERT_TRUE(SendEditCommand(g, TkrEditCommand::Copy));
    // Cells in a row are separated by tabs. Only the first row is compared, so the row separator
    // is left open.
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(u"a1\tb1\tc1"_qs));
    // Pasting needs editing; it writes from the current cell on.
    QGuiApplication::clipboard()->setText(u"x\ty"_qs);
    g->FocusCell(1, 2);
    EXPECT_FALSE(SendEditCommand(g, TkrEditCommand::Paste));
    EXPECT_EQ(g->Cells(1, 2), u"b2"_qs);
    g->SetOptions(goEditing | goRangeSelect);
    // The current cell is set again before pasting because it is where writing starts: x goes to
    // column 1 and y to column 2 of the same row.
    g->FocusCell(1, 2);
    ASSERT_TRUE(SendEditCommand(g, TkrEditCommand::Paste));
    EXPECT_EQ(g->Cells(1, 2), u"x"_qs);
    EXPECT_EQ(g->Cells(2, 2), u"y"_qs);
    EXPECT_FALSE(SendEditCommand(g, TkrEditCommand::Clear)) << "deleting belongs to the form's own command";
}

// A check box is toggled, never edited as text: no in-place editor opens over
// it (it would show the stored "1"), however the cell is reached.
TEST(KrGrid, NoTextEditorOverCheckBoxes)
{
    // Runs once without and once with the always-shown editor, since that option opens an editor
    // on a mere move to a cell.
    for (TGridOptions extra : {TGridOptions(), TGridOptions(goAlwaysShowEditor)}) {
        GridWindow w;
        w.grid->SetOptions(w.grid->Options() | goEditing | extra);
        w.grid->SetEditStyles(1, geCheckBox);
        w.grid->SetEditStyles(2, geViewCheckBox);
        w.grid->FocusCell(0, 1);
        QTest::keyClick(w.grid, Qt::Key_Return);
        // Confirms that editing works at all with these options; otherwise the checks for no
        // editor below would pass for the wrong reason.
        EXPECT_TRUE(w.editing()) << "a text cell still edits";
        for (int col : {1, 2}) {
            w.grid->FocusCell(col, 1);
            EXPECT_FALSE(w.editing()) << col;
            const QRect r = w.grid->CellRect(col, 1);
            // Click, double click, Enter and F2 are tried in turn on the same cell, and none may
            // open the editor.
            QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
            QTest::mouseDClick(w.grid->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
            QTest::keyClick(w.grid, Qt::Key_Return);
            QTest::keyClick(w.grid, Qt::Key_F2);
            EXPECT_FALSE(w.editing()) << col;
        }
        w.grid->SetCells(1, 2, QString());
        w.grid->FocusCell(1, 2);
        QTest::keyClick(w.grid, Qt::Key_Space);
        EXPECT_TRUE(w.grid->GetChecked(1, 2)) << "the key still toggles";
    }
}

// Without cell tabbing, Tab leaves the grid for the next control and keeps
// what was typed; with it, Tab moves between cells.
TEST(KrGrid, TabLeavesTheGridUnlessItTabsBetweenCells)
{
    for (bool tabs : {false, true}) {
        GridWindow w;
        auto *next = new QLineEdit(w.window.get());
        w.window->layout()->addWidget(next);
        next->show();
        // Clears goTabs whatever the window starts with, so the two passes differ in this option
        // alone.
        w.grid->SetOptions((w.grid->Options() | goEditing) & ~TGridOptions(goTabs));
        if (tabs)
            w.grid->SetOptions(w.grid->Options() | goTabs);
        w.grid->setFocus();
        w.grid->FocusCell(0, 1);
        QTest::keyClicks(w.grid, u"xy"_qs);
        ASSERT_TRUE(w.editing());
        // Typing may have moved the focus from the grid into its editor, so the key goes to
        // whichever widget holds it now.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(w.grid->Cells(0, 1), u"xy"_qs) << tabs;
        if (tabs) {
            EXPECT_EQ(w.grid->Col(), 1);
            // After the move the focus may be on the grid or on an editor inside it; both count as
            // having stayed.
            EXPECT_TRUE(QApplication::focusWidget() == w.grid || w.grid->isAncestorOf(QApplication::focusWidget()));
        } else {
            EXPECT_EQ(QApplication::focusWidget(), next);
        }
    }
}
