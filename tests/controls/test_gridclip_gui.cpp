#include <gtest/gtest.h>

#include "controls/commitinput.h"
#include "controls/gridclip_gui.h"
#include "gridtestutil.h"

#include <QClipboard>
#include <QLayout>
#include <QLineEdit>

namespace {

QString Clip()
{
    return QGuiApplication::clipboard()->text();
}

void SetClip(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

} // namespace

TEST(GridClipGui, CopiesRangesAsTabbedRows)
{
    GridWindow w;
    w.grid->SetOptions(goRangeSelect);
    w.grid->SetCells(0, 1, u"a"_qs);
    w.grid->SetCells(1, 1, u"b"_qs);
    w.grid->SetCells(0, 2, u"c"_qs);
    w.grid->SetCells(1, 2, u"d"_qs);
    w.grid->SetSelection({0, 1, 1, 2});
    CopyGridCells(w.grid);
    EXPECT_EQ(Clip(), u"a\tb\r\nc\td\r\n"_qs);

    w.grid->SetCells(1, 1, u"two\r\nlines"_qs);
    w.grid->SetCells(0, 2, u"\"quoted\""_qs);
    CopyGridCells(w.grid);
    EXPECT_EQ(Clip(), u"a\t\"two\nlines\"\r\n\"\"\"quoted\"\"\"\td\r\n"_qs);
}

TEST(GridClipGui, CopiesASingleCellOrTheEditorsSelection)
{
    GridWindow w;
    w.fill();
    w.grid->FocusCell(1, 2);
    CopyGridCells(w.grid);
    EXPECT_EQ(Clip(), u"b2"_qs);
    w.grid->SetOptions(goEditing);
    w.grid->SetEditorMode(true);
    w.editor()->setText(u"hello"_qs);
    w.editor()->setSelection(1, 3);
    CopyGridCells(w.grid);
    EXPECT_EQ(Clip(), u"ell"_qs);
}

TEST(GridClipGui, CopyAndPasteRoundTrip)
{
    GridWindow source(3, 3);
    source.grid->SetOptions(goRangeSelect);
    const QStringList cells = {u"tab\there"_qs, u"\"q"_qs, u""_qs, u"line\nfeed"_qs, u"plain"_qs, u"x\"y"_qs};
    for (int i = 0; i < cells.size(); ++i)
        source.grid->SetCells(i % 3, 1 + i / 3, cells[i]);
    source.grid->SetSelection({0, 1, 2, 2});
    CopyGridCells(source.grid);

    GridWindow target(3, 2);
    target.grid->FocusCell(0, 1);
    PasteGridCells(target.grid, 2, true, false);
    for (int i = 0; i < cells.size(); ++i)
        EXPECT_EQ(target.grid->Cells(i % 3, 1 + i / 3), cells[i]) << i;
}

TEST(GridClipGui, TextWithoutCellsGoesToTheFocusedControl)
{
    GridWindow w;
    w.fill();
    auto *edit = new QLineEdit(w.window.get());
    w.window->layout()->addWidget(edit);
    edit->show();
    edit->setFocus();
    SetClip(u"x"_qs);
    PasteGridCells(w.grid, 2, true, false);
    EXPECT_EQ(edit->text(), u""_qs);
    EXPECT_EQ(w.grid->Cells(0, 1), u"a1"_qs);
    PasteGridCells(w.grid, 2, true, true);
    EXPECT_EQ(edit->text(), u"x"_qs);
    EXPECT_EQ(w.grid->Cells(0, 1), u"a1"_qs);
}

TEST(GridClipGui, PasteStopsAtTheLastColumnAndRow)
{
    struct Case
    {
        const char *name;
        QString clip;
        int left, top, lastCol;
        bool canAdd;
        int rowsAfter;
        QList<QStringList> rows; // rows 1.. of the grid afterwards
        TGridRect selection;
    };
    const QList<Case> cases = {
        {"last column",
         u"x\ty\r\n"_qs,
         2,
         1,
         2,
         false,
         4,
         {{u"a1"_qs, u"b1"_qs, u"x"_qs}, {u"a2"_qs, u"b2"_qs, u"c2"_qs}, {u"a3"_qs, u"b3"_qs, u"c3"_qs}},
         {2, 1, 2, 1}},
        {"rows appended",
         u"p\r\nq\r\nr\r\n"_qs,
         0,
         3,
         2,
         true,
         6,
         {{u"a1"_qs, u"b1"_qs, u"c1"_qs},
          {u"a2"_qs, u"b2"_qs, u"c2"_qs},
          {u"p"_qs, u"b3"_qs, u"c3"_qs},
          {u"q"_qs, u""_qs, u""_qs},
          {u"r"_qs, u""_qs, u""_qs}},
         {0, 3, 0, 5}},
        {"rows not appended",
         u"p\r\nq\r\nr\r\n"_qs,
         0,
         3,
         2,
         false,
         4,
         {{u"a1"_qs, u"b1"_qs, u"c1"_qs}, {u"a2"_qs, u"b2"_qs, u"c2"_qs}, {u"p"_qs, u"b3"_qs, u"c3"_qs}},
         {0, 3, 0, 3}},
        {"short line padded",
         u"1\t2\r\n3\t4\t5\r\n"_qs,
         0,
         1,
         2,
         false,
         4,
         {{u"1"_qs, u"2"_qs, u""_qs}, {u"3"_qs, u"4"_qs, u"5"_qs}, {u"a3"_qs, u"b3"_qs, u"c3"_qs}},
         {0, 1, 2, 2}},
        {"empty last line clears",
         u"1\t2\r\n\r\n"_qs,
         1,
         1,
         2,
         false,
         4,
         {{u"a1"_qs, u"1"_qs, u"2"_qs}, {u"a2"_qs, u""_qs, u""_qs}, {u"a3"_qs, u"b3"_qs, u"c3"_qs}},
         {1, 1, 2, 2}},
        {"last column beyond the grid",
         u"1\t2\t3\r\n"_qs,
         1,
         2,
         9,
         false,
         4,
         {{u"a1"_qs, u"b1"_qs, u"c1"_qs}, {u"a2"_qs, u"1"_qs, u"2"_qs}, {u"a3"_qs, u"b3"_qs, u"c3"_qs}},
         {1, 2, 2, 2}},
    };
    for (const Case &c : cases) {
        GridWindow w;
        w.fill();
        w.grid->SetOptions(goEditing | goRangeSelect);
        w.grid->FocusCell(c.left, c.top);
        SetClip(c.clip);
        PasteGridCells(w.grid, c.lastCol, c.canAdd, false);
        EXPECT_EQ(w.grid->RowCount(), c.rowsAfter) << c.name;
        for (int r = 0; r < c.rows.size(); ++r)
            EXPECT_EQ(w.grid->Rows(r + 1), c.rows[r]) << c.name << " row " << r + 1;
        EXPECT_EQ(w.grid->Selection(), c.selection) << c.name;
        EXPECT_EQ(w.grid->Col(), c.left) << c.name;
        EXPECT_EQ(w.grid->Row(), c.top) << c.name;
        EXPECT_FALSE(w.grid->Options() & goEditing) << c.name;
    }
}

TEST(GridClipGui, PasteStoresTypedTextFirst)
{
    GridWindow w;
    w.fill();
    w.grid->SetOptions(goEditing);
    w.grid->SetGridMode(geAccess);
    w.grid->FocusCell(0, 1);
    w.editor()->setText(u"typed"_qs);
    QStringList stored;
    w.grid->OnSetEditText = [&](QObject *, int c, int r, const QString &v) {
        stored << QStringLiteral("%1,%2=%3").arg(c).arg(r).arg(v);
    };
    SetClip(u"p\tq\r\n"_qs);
    PasteGridCells(w.grid, 2, false, false);
    EXPECT_EQ(stored, QStringList{u"0,1=typed"_qs});
    EXPECT_EQ(w.grid->Rows(1), (QStringList{u"p"_qs, u"q"_qs, u"c1"_qs}));
    EXPECT_FALSE(w.editing());
}

TEST(CommitActiveInput, StoresTheEditedCell)
{
    GridWindow w;
    w.fill();
    w.grid->SetOptions(goEditing);
    w.grid->FocusCell(1, 2);
    QTest::keyClick(w.grid, Qt::Key_Z);
    ASSERT_TRUE(w.editing());
    ASSERT_EQ(QApplication::focusWidget(), w.editor());
    int exits = 0;
    w.grid->OnExit = [&](QObject *) { ++exits; };
    int stores = 0;
    w.grid->OnSetEditText = [&](QObject *, int, int, const QString &) { ++stores; };
    CommitActiveInput();
    EXPECT_EQ(w.grid->Cells(1, 2), u"z"_qs);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(stores, 1); // the second commit finds nothing new
    EXPECT_TRUE(w.editing());
}

TEST(CommitActiveInput, RunsTheExitHandlingOfAnEdit)
{
    GridWindow w;
    auto *edit = new QLineEdit(w.window.get());
    w.window->layout()->addWidget(edit);
    edit->show();
    edit->setFocus();
    QTest::keyClicks(edit, u"abc"_qs);
    QString validated;
    QObject::connect(edit, &QLineEdit::editingFinished, [&] { validated = edit->text(); });
    CommitActiveInput();
    EXPECT_EQ(validated, u"abc"_qs);
    EXPECT_EQ(QApplication::focusWidget(), edit);
}

TEST(CommitActiveInput, NothingFocusedChangesNothing)
{
    GridWindow w;
    w.fill();
    w.grid->SetOptions(goEditing);
    w.grid->SetEditorMode(true);
    w.editor()->setText(u"pending"_qs);
    w.window->hide();
    QApplication::setActiveWindow(nullptr);
    if (QApplication::focusWidget())
        GTEST_SKIP() << "the platform keeps a focus widget";
    CommitActiveInput();
    EXPECT_EQ(w.grid->Cells(0, 1), u"a1"_qs);
}
