/*
 * Tests the name dictionary editor, whose rows pair a physical with a logical word and a match
 * kind. One test goes through the main window and follows a conversion into the model and the
 * object tree; the others build the form directly on a local dictionary, without a model window.
 * Data moves from the dictionary into the grid with ShowTable and back with StoreTable or the
 * buttons, so most checks compare grid, Changed() and dictionary around such a step. Row 0 of the
 * grid is the header and the last row an empty one for new input, which is why row counts are two
 * above the number of entries.
 */
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>

#include "app/apptestutil.h"
#include "appcore/objecttree.h"
#include "controls/krgrid.h"
#include "controls/krgridedit.h"
#include "diagram/modelview.h"
#include "dictionary/fnametbl.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/nametable.h"
#include "platform/abort.h"
#include "support/cjkcheck.h"

using namespace Qt::StringLiterals;

namespace {

// Adds two helpers to the main window fixture: one collects the texts of a tree, the other types
// into a cell and insists that the text is taken.
class NameTableEditor : public krtest::MainWindowFixture
{
protected:
    // Every text the object tree shows.
    static QStringList TreeTexts(const QAbstractItemModel &m, const QModelIndex &parent = {})
    {
        // Walks the first column depth first: each item's text is followed by the texts of
        // everything below it.
        QStringList texts;
        for (int r = 0; r < m.rowCount(parent); ++r) {
            const QModelIndex i = m.index(r, 0, parent);
            texts << m.data(i).toString() << TreeTexts(m, i);
        }
        return texts;
    }

    // Opens the cell editor with F2, clears it, types and confirms with Return. Unlike EnterCell
    // it expects success, so it suits cells that accept free text. Its ASSERTs leave only this
    // helper; the calling test goes on after a failure.
    static void Type(TkrStringGrid *grid, int col, int row, const QString &text)
    {
        grid->setFocus();
        grid->FocusCell(col, row);
        QTest::keyClick(grid, Qt::Key_F2);
        ASSERT_TRUE(grid->InplaceEditor());
        grid->InplaceEditor()->setText(QString());
        // Typed key by key; Japanese arrives as committed text, as from an input method.
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, grid->InplaceEditor(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::keyClick(grid->InplaceEditor(), Qt::Key_Return);
        ASSERT_EQ(grid->Cells(col, row), text);
    }
};

} // namespace

// Seed from the entities, put a part-match row first, convert the entity
// names logical to physical: the model, the tree and the page follow.
TEST_F(NameTableEditor, SeedTypeAndApplyToEntityNames)
{
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"dict.zev"_s));
    ASSERT_TRUE(w);
    TkrModelInstance &m = *w->Model()->Instance();
    w->ActivePage()->SetModelType(mtPhysical);
    // Looked up before the conversion and kept as a pointer, because the entity no longer has the
    // physical name PERSON afterwards.
    TkrEntityInstance *person = m.Entities().FindPName(u"PERSON"_s, false);
    ASSERT_TRUE(person);
    const QString customerId = m.Entities().FindPName(u"CUSTOMER"_s, false)->Attributes()[0]->ColumnName();

    krtest::MsgBoxScript answers;
    bool attributesOffered = false;
    // Takes the place of scripted answers, since the check dialog needs more than a button: its
    // second item, the attribute names, has to be unticked. Whether it was offered and ticked is
    // noted before the value is overwritten. Other boxes get OK, and all texts are collected in
    // answers.seen.
    krSetMsgBoxHandler([&](const TkrMsgRequest &r) {
        answers.seen << r.text;
        if (r.checkDialog) {
            attributesOffered = r.items.size() == 2 && *r.items[1].value;
            *r.items[1].value = false; // entity names only
            return IDYES;
        }
        return IDOK;
    });
    // The direction is static and outlives the form, so it is set to a known value here and put
    // back at the end to keep it from reaching other tests.
    TfrmNameTable::ReNameCmbIndex = 0;
    bool ran = false;
    krtest::ModalSteps steps({[&](QWidget *d) {
        auto *form = qobject_cast<TfrmNameTable *>(d);
        ASSERT_TRUE(form);
        auto *grid = form->findChild<TkrStringGrid *>(u"grdName"_s);
        ASSERT_TRUE(grid);
        EXPECT_EQ(grid->RowCount(), 2) << "a new model's dictionary is empty";
        QTest::mouseClick(form->findChild<QPushButton *>(u"btnPName"_s), Qt::LeftButton);
        // Leaves out the header and the empty last row.
        const int seeded = grid->RowCount() - 2;
        // More rows than entities are required, so one row for each entity would not be enough.
        EXPECT_GT(seeded, m.Entities().Count());
        EXPECT_EQ(grid->Cells(3, 1), u"完全一致"_s);
        // A new first row typed by hand, its match kind left empty: 部分一致.
        grid->FocusCell(1, 1);
        // The new row goes in at the focused row 1, ahead of the seeded ones. Its place matters,
        // since this part match has to be applied before the seeded exact matches.
        QTest::mouseClick(form->findChild<QPushButton *>(u"actAdd"_s), Qt::LeftButton);
        Type(grid, 1, 1, u"KOKYAKU"_s);
        Type(grid, 2, 1, u"顧客"_s);
        // Row numbers are padded with blanks to five characters.
        EXPECT_EQ(grid->Cells(0, 1), u"    1"_s);
        EXPECT_TRUE(form->Changed());

        const QImage img = form->grab().toImage();
        EXPECT_TRUE(img.save(QCoreApplication::applicationDirPath() + u"/krerano-nametable.png"_s));
        EXPECT_TRUE(krtest::drawnInJapaneseFont(u"物理名論理名変換方法"_s, grid->font()));

        // Index 1 is the direction from logical to physical names.
        form->findChild<QComboBox *>(u"cmbKindChange"_s)->setCurrentIndex(1);
        // Applied without a click on actOk first; the dictionary checked below must hold the typed
        // row all the same.
        QTest::mouseClick(form->findChild<QPushButton *>(u"actReflect"_s), Qt::LeftButton);
        ran = true;
        QTest::mouseClick(form->findChild<QPushButton *>(u"actExit"_s), Qt::LeftButton);
    }});
    Trigger("actNameTable");
    ASSERT_TRUE(ran);
    EXPECT_TRUE(attributesOffered);
    EXPECT_TRUE(answers.seen.contains(u"変換が終了しました。"_s)) << qPrintable(answers.seen.join(u'\n'));
    // Only 顧客 inside the logical name is replaced, so 個人 stays in front of KOKYAKU. The part match
    // in the first row decided this, not a seeded row for the whole name.
    EXPECT_EQ(person->PhysicalName(), u"個人KOKYAKU"_s);
    // Found by its logical name, which the conversion leaves alone while it rewrites the physical
    // one.
    EXPECT_EQ(m.Entities().FindLName(u"顧客"_s, true)->PhysicalName(), u"KOKYAKU"_s);
    // attribute names were left alone
    EXPECT_EQ(m.Entities().FindLName(u"顧客"_s, true)->Attributes()[0]->ColumnName(), customerId);
    EXPECT_TRUE(TreeTexts(*w->Tree()).contains(u"個人KOKYAKU"_s));
    // the stored dictionary: the typed row first, no blank rows
    TkrNameTable &dict = m.NameTable();
    ASSERT_GT(dict.Count(), 1);
    EXPECT_EQ(dict.GetPhysicalName(0), u"KOKYAKU"_s);
    EXPECT_EQ(dict.GetConvertType(0), ctPart);
    // The empty last row of the grid must not arrive as an entry, so both words have to be filled
    // throughout.
    for (int i = 0; i < dict.Count(); ++i)
        EXPECT_FALSE(dict.GetPhysicalName(i).isEmpty() || dict.GetLogicalName(i).isEmpty()) << i;
    EXPECT_EQ(TfrmNameTable::ReNameCmbIndex, 1) << "the direction is kept for the next opening";
    TfrmNameTable::ReNameCmbIndex = 0;
}

// StoreTable checks the rows before it replaces the dictionary: a half-filled row gives one
// message, puts the focus on the missing word and throws EAbort.
TEST_F(NameTableEditor, StoreTableNamesTheMissingWordAndKeepsTheDictionary)
{
    TkrNameTable dict;
    // An entry that is there beforehand makes it visible if a refused store had emptied or
    // extended the dictionary.
    dict.Add(u"A"_s, u"エー"_s, ctAll);
    TfrmNameTable form(&dict, nullptr);
    auto *grid = form.findChild<TkrStringGrid *>(u"grdName"_s);
    struct Case
    {
        // The contents of columns 1 to 3 of the tested row, then the expected message and the
        // column that gets the focus.
        QString p, l, kind;
        QString message;
        int col;
    };
    // A row with nothing but a match kind is not blank, so its physical word is asked for first.
    // In the last case a single space counts as a missing logical word.
    const Case cases[] = {
        {QString(), u"論理"_s, QString(), u"物理名を入力して下さい。"_s, 1},
        {QString(), QString(), u"前方一致"_s, u"物理名を入力して下さい。"_s, 1},
        {u"P"_s, u" "_s, QString(), u"論理名を入力して下さい。"_s, 2},
    };
    for (const Case &c : cases) {
        form.ShowTable();
        // With one entry the grid has three rows; a fourth makes row 2 an ordinary row in front of
        // the trailing one.
        grid->SetRowCount(4);
        grid->SetCells(1, 2, c.p);
        grid->SetCells(2, 2, c.l);
        grid->SetCells(3, 2, c.kind);
        krtest::MsgBoxRecorder boxes;
        EXPECT_THROW(form.StoreTable(), EAbort);
        ASSERT_EQ(boxes.seen.size(), 1);
        EXPECT_EQ(boxes.seen[0].text, c.message);
        EXPECT_EQ(grid->Row(), 2);
        EXPECT_EQ(grid->Col(), c.col);
        EXPECT_EQ(dict.Count(), 1);
    }
    // Blank rows pass and are not stored; an empty kind is 部分一致.
    form.ShowTable();
    // Row 1 holds A, row 2 stays blank, row 3 takes B and row 4 is the trailing row. Two entries
    // are stored, so B moves up to index 1.
    grid->SetRowCount(5);
    grid->SetCells(1, 3, u" B "_s);
    grid->SetCells(2, 3, u"ビー"_s);
    form.StoreTable();
    ASSERT_EQ(dict.Count(), 2);
    // The word is stored with its blanks; they are not trimmed away.
    EXPECT_EQ(dict.GetPhysicalName(1), u" B "_s);
    EXPECT_EQ(dict.GetConvertType(1), ctPart);
}

// Closing with edits asks; Cancel keeps the editor, No drops the edits.
TEST_F(NameTableEditor, ClosingAsksAboutEdits)
{
    TkrNameTable dict;
    TfrmNameTable form(&dict, nullptr);
    auto *grid = form.findChild<TkrStringGrid *>(u"grdName"_s);
    form.show();
    // The dictionary is empty, so row 1 is the trailing row, and typing into it is what creates
    // the entry.
    Type(grid, 1, 1, u"X"_s);
    Type(grid, 2, 1, u"エックス"_s);
    ASSERT_TRUE(form.Changed());
    krtest::MsgBoxScript script;
    // The first reject() is answered with Cancel and leaves the form open; the second is answered
    // with Yes.
    script.answers = {IDCANCEL, IDYES};
    form.reject();
    EXPECT_TRUE(form.isVisible());
    form.reject();
    EXPECT_FALSE(form.isVisible());
    // Yes stores the row and ends the dialog as accepted, although it was closed through reject().
    EXPECT_EQ(form.result(), QDialog::Accepted);
    ASSERT_EQ(dict.Count(), 1);
    EXPECT_EQ(script.seen.value(0), u"情報が変更されています。保存しますか？"_s);
}

// Carries one entry from one dictionary to another through a CSV file. The comma and the quotes in
// its words would break the columns if they were not escaped on writing and restored on reading.
TEST_F(NameTableEditor, ExportThenImportIntoAnotherDictionary)
{
    TkrNameTable dict;
    dict.Add(u"CUST,NO"_s, u"顧客\"番号\""_s, ctLast);
    TfrmNameTable form(&dict, nullptr);
    krtest::MsgBoxRecorder boxes;
    const QString file = dir.filePath(u"names.csv"_s);
    form.Export(file);
    TkrNameTable other;
    TfrmNameTable second(&other, nullptr);
    second.Import(file);
    ASSERT_EQ(other.Count(), 1);
    EXPECT_EQ(other.GetPhysicalName(0), u"CUST,NO"_s);
    EXPECT_EQ(other.GetLogicalName(0), u"顧客\"番号\""_s);
    EXPECT_EQ(other.GetConvertType(0), ctLast);
    // The header, the imported row and the trailing row: the grid is refilled along with the
    // dictionary.
    EXPECT_EQ(second.findChild<TkrStringGrid *>(u"grdName"_s)->RowCount(), 3);
    // Index 0 is the box shown by the export, as both forms report to the same recorder.
    EXPECT_EQ(boxes.seen.value(1).text, u"インポート操作が完了しました。"_s);
    // A broken file is refused with its message and changes nothing.
    QFile bad(dir.filePath(u"bad.xml"_s));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The elements are opened but not closed, so the file is not well-formed XML.
    bad.write("<ERD><NAMETABLE>");
    bad.close();
    EXPECT_THROW(second.Import(bad.fileName()), EAbort);
    EXPECT_EQ(boxes.seen.last().text, u"指定されたファイルの形式を認識できません。"_s);
    EXPECT_EQ(other.Count(), 1);
}

// A block copied from a spreadsheet, pasted with Ctrl+V in the open cell
// editor: the words spread over the cells and rows, never into one cell; the
// match kind is not pasted over; the rows are numbered and one trailing row
// stays. Ctrl+C gives the block back.
TEST_F(NameTableEditor, CtrlVPastesABlockIntoCellsAndCtrlCCopiesIt)
{
    TkrNameTable dict;
    dict.Add(u"CUST"_s, u"顧客"_s, ctAll);
    TfrmNameTable form(&dict, nullptr);
    auto *grid = form.findChild<TkrStringGrid *>(u"grdName"_s);
    form.show();
    // Key events and the open cell editor depend on keyboard focus, so the test waits until the
    // window is really active.
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // Tabs separate cells and line ends separate rows. The QTY line has a third column, to show
    // that a kind is not taken over, and the final line end must not produce a fourth row.
    QGuiApplication::clipboard()->setText(u"ORD\t注文\r\nQTY\t数量\t完全一致\r\nAMT\t金額\r\n"_s);
    grid->setFocus();
    // Row 2 is the trailing row. Three pasted lines fill rows 2 to 4 and a new trailing row 5
    // follows, which makes six rows with the header.
    grid->FocusCell(1, 2);
    QTest::keyClick(grid, Qt::Key_F2);
    ASSERT_TRUE(grid->InplaceEditor() && grid->InplaceEditor()->isVisible());
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(grid->RowCount(), 6) << "three rows from the trailing one on, and a new trailing row";
    const QStringList words[] = {{u"CUST"_s, u"顧客"_s, u"完全一致"_s},
                                 {u"ORD"_s, u"注文"_s, QString()},
                                 {u"QTY"_s, u"数量"_s, QString()},
                                 {u"AMT"_s, u"金額"_s, QString()},
                                 {QString(), QString(), QString()}};
    // Checks each row below the header, including the untouched CUST row and the new trailing one.
    for (int r = 1; r < 6; ++r) {
        EXPECT_EQ(grid->Cells(0, r), u"%1"_s.arg(r, 5)) << r;
        EXPECT_EQ((QStringList{grid->Cells(1, r), grid->Cells(2, r), grid->Cells(3, r)}), words[r - 1]) << r;
    }
    EXPECT_TRUE(form.Changed());
    // Columns 1 to 2 and rows 2 to 4: the match kind column is outside the block.
    EXPECT_EQ(grid->Selection(), (TGridRect{1, 2, 2, 4})) << "the pasted block stays selected";

    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    // Only the two word columns are copied, so the QTY line comes back without the kind that was
    // on the clipboard at first.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"ORD\t注文\r\nQTY\t数量\r\nAMT\t金額\r\n"_s);

    // Plain text is the cell editor's own paste.
    QGuiApplication::clipboard()->setText(u"NOTE"_s);
    grid->FocusCell(1, 5);
    QTest::keyClick(grid, Qt::Key_F2);
    ASSERT_TRUE(grid->InplaceEditor()->isVisible());
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Return);
    EXPECT_EQ(grid->Cells(1, 5), u"NOTE"_s);
    // NOTE needs its logical word as well, because registering refuses a row with only one of the
    // two.
    Type(grid, 2, 5, u"備考"_s);

    QTest::mouseClick(form.findChild<QPushButton *>(u"actOk"_s), Qt::LeftButton);
    // CUST, the three pasted rows and NOTE; the trailing row is left out.
    ASSERT_EQ(dict.Count(), 5);
    EXPECT_EQ(dict.GetLogicalName(2), u"数量"_s);
    // QTY was pasted with 完全一致, but its kind cell stayed empty and an empty kind is stored as a
    // part match.
    EXPECT_EQ(dict.GetConvertType(2), ctPart);
    EXPECT_EQ(dict.GetPhysicalName(4), u"NOTE"_s);
}

// The row buttons 上移動 and 下移動: a row goes up and down with its words
// and kind, the numbers stay in order, the buttons are off where the row
// cannot move, and the dictionary takes the new order.
TEST_F(NameTableEditor, RowsMoveUpAndDown)
{
    // Each entry has a different match kind, so a kind left behind by a moving row would show.
    TkrNameTable dict;
    dict.Add(u"A"_s, u"エー"_s, ctAll);
    dict.Add(u"B"_s, u"ビー"_s, ctFirst);
    dict.Add(u"C"_s, u"シー"_s, ctLast);
    TfrmNameTable form(&dict, nullptr);
    auto *grid = form.findChild<TkrStringGrid *>(u"grdName"_s);
    auto *up = form.findChild<QPushButton *>(u"actUp"_s);
    auto *down = form.findChild<QPushButton *>(u"actDown"_s);
    ASSERT_TRUE(up && down);
    EXPECT_EQ(up->toolTip(), u"上移動"_s);
    EXPECT_EQ(up->statusTip(), u"選択中の行を一つ上に移動します。"_s);
    EXPECT_EQ(down->toolTip(), u"下移動"_s);
    EXPECT_EQ(down->statusTip(), u"選択中の行を一つ下に移動します。"_s);
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // Reads one column below the header, trailing row included. Trimming takes off the padding of
    // the row numbers, so they compare as plain digits.
    auto column = [&](int c) {
        QStringList texts;
        for (int r = 1; r < grid->RowCount(); ++r)
            texts << grid->Cells(c, r).trimmed();
        return texts;
    };
    struct Step
    {
        // The row to focus and the button to click; upOn and downOn are the button states before
        // the click, words and rowAfter the result after it.
        int row;
        QPushButton *button;
        bool upOn, downOn;
        QStringList words;
        int rowAfter;
    };
    // The steps build on each other. The first three click a disabled button and change nothing:
    // the first row cannot go up, the last word row cannot go below the trailing row, and the
    // trailing row cannot move. Then B goes up to give B, A, C, and A goes down from row 2 to give
    // B, C, A.
    const Step steps[] = {
        {1, up, false, true, {u"A"_s, u"B"_s, u"C"_s, QString()}, 1},
        {3, down, true, false, {u"A"_s, u"B"_s, u"C"_s, QString()}, 3},
        {4, up, false, false, {u"A"_s, u"B"_s, u"C"_s, QString()}, 4},
        {2, up, true, true, {u"B"_s, u"A"_s, u"C"_s, QString()}, 1},
        {2, down, true, true, {u"B"_s, u"C"_s, u"A"_s, QString()}, 3},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.row);
        grid->FocusCell(2, s.row);
        EXPECT_EQ(up->isEnabled(), s.upOn);
        EXPECT_EQ(down->isEnabled(), s.downOn);
        QTest::mouseClick(s.button, Qt::LeftButton);
        EXPECT_EQ(column(1), s.words);
        // The focus goes along with the moved row, so repeated clicks keep moving the same one.
        EXPECT_EQ(grid->Row(), s.rowAfter);
        EXPECT_EQ(column(0), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
    }
    // A has ended in row 3 and must still have its own logical word and kind beside it.
    EXPECT_EQ(grid->Cells(2, 3), u"エー"_s) << "the row moves whole";
    EXPECT_EQ(grid->Cells(3, 3), u"完全一致"_s);
    ASSERT_TRUE(form.Changed());
    QTest::mouseClick(form.findChild<QPushButton *>(u"actOk"_s), Qt::LeftButton);
    ASSERT_EQ(dict.Count(), 3);
    EXPECT_EQ((QStringList{dict.GetPhysicalName(0), dict.GetPhysicalName(1), dict.GetPhysicalName(2)}),
              (QStringList{u"B"_s, u"C"_s, u"A"_s}));
    // Index 2 is A again, so the kind was stored together with the new order.
    EXPECT_EQ(dict.GetConvertType(2), ctAll);
}
