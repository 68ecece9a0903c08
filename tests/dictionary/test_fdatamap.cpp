/*
 * Drives the data-type map editor through the main window as a user would, then checks what
 * reached the model rather than only what the grid shows. The first test edits one Oracle row,
 * registers it, converts the model and exports the map, all from a step that runs while the editor
 * is modal; it then imports the file into a second model. The order matters, because the import
 * can only prove something if the edited row was registered before the export. The second test
 * runs the data-type and the date-default editor through one table of refusals, using their common
 * base class.
 */
#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTest>

#include "app/apptestutil.h"
#include "dicttestutil.h"
#include "controls/commitinput.h"
#include "controls/krgrid.h"
#include "controls/krgridedit.h"
#include "dictionary/fdatamap.h"
#include "dictionary/fdatemap.h"
#include "model/attribute.h"
#include "model/datamap.h"
#include "model/datemap.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "platform/abort.h"
#include "support/cjkcheck.h"

using namespace Qt::StringLiterals;

namespace {

using DataMapEditor = krtest::MainWindowFixture;

} // namespace

// Pick a type, register, convert the model to PostgreSQL, export the map and
// read it into a new model.
TEST_F(DataMapEditor, PickRegisterConvertAndCarryTheMapOver)
{
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"map.zev"_s));
    ASSERT_TRUE(w);
    TkrModelInstance &m = *w->Model()->Instance();
    TkrAttribute *name = m.Entities().FindPName(u"CUSTOMER"_s, false)->Attributes()[1];
    ASSERT_EQ(name->DataType(), u"VARCHAR2"_s);
    const int length = name->DataLength();
    const QString csv = dir.filePath(u"map.csv"_s);

    krtest::MsgBoxScript answers;
    // Answers are used up in order: Yes to the conversion question, then OK to the message that it
    // has finished. The texts checked through answers.seen below follow the same order.
    answers.answers = {IDYES, IDOK, IDOK};
    // An ASSERT inside the step returns from the lambda alone, not from the test. This flag, set
    // near the end of the step, tells the test body whether the step got that far.
    bool ran = false;
    krtest::ModalSteps steps({[&](QWidget *d) {
        auto *form = qobject_cast<TfrmDataMapping *>(d);
        ASSERT_TRUE(form);
        auto *grid = form->findChild<TkrStringGrid *>(u"grdDataMap"_s);
        auto *target = form->findChild<QComboBox *>(u"cmbAheDbType"_s);
        EXPECT_EQ(form->findChild<QComboBox *>(u"cmbOriDbType"_s)->currentText(), u"ORACLE"_s);
        EXPECT_EQ(target->currentText(), u"SQL Server"_s);
        // The database constants serve both as combo box indexes and as grid columns, so
        // dtPostgreSQL selects the target here and addresses its cells below.
        target->setCurrentIndex(dtPostgreSQL);
        // RowOf answers -1 when the text is not found and starts its search below the header, so a
        // usable row is above 0.
        const int row = krtest::RowOf(grid, dtOracle, u"VARCHAR2"_s);
        ASSERT_GT(row, 0);
        const QString before = grid->Cells(dtPostgreSQL, row);
        EXPECT_EQ(krtest::EnterCell(grid, dtPostgreSQL, row, u"NOSUCHTYPE"_s), before) << "a type not listed is not taken";
        EXPECT_FALSE(form->Changed());
        // The model's own type table lists only "integer" for PostgreSQL.
        EXPECT_EQ(krtest::EnterCell(grid, dtPostgreSQL, row, u"TEXT"_s), before);
        // The one listed name is taken, and only now does the editor count as changed; the two
        // refused entries before it left the old cell text in place.
        EXPECT_EQ(krtest::EnterCell(grid, dtPostgreSQL, row, u"integer"_s), u"integer"_s);
        EXPECT_TRUE(form->Changed());
        EXPECT_FALSE(form->findChild<QComboBox *>(u"cmbOriDbType"_s)->isEnabled());

        const QImage img = form->grab().toImage();
        EXPECT_TRUE(img.save(QCoreApplication::applicationDirPath() + u"/krerano-datamap.png"_s));
        EXPECT_TRUE(krtest::drawnInJapaneseFont(u"変換元DB変換先DB"_s, form->font()));

        // Registering clears the changed state, so the conversion that follows starts from a
        // stored map and not from pending edits.
        QTest::mouseClick(form->findChild<QPushButton *>(u"actOk"_s), Qt::LeftButton);
        EXPECT_FALSE(form->Changed());
        QTest::mouseClick(form->findChild<QPushButton *>(u"actConvExec"_s), Qt::LeftButton);
        // Exported while the editor is still open, after registering, so that the file carries the
        // VARCHAR2 to integer row for the import below.
        form->Export(csv);
        ran = true;
        QTest::mouseClick(form->findChild<QPushButton *>(u"actExit"_s), Qt::LeftButton);
    }});
    // The step above runs inside this call, since the editor is modal; the call is over once the
    // step has clicked actExit.
    Trigger("actDataMap");
    ASSERT_TRUE(ran);
    EXPECT_EQ(answers.seen.value(0), u"データ型変換を実行します。よろしいですか？"_s);
    EXPECT_TRUE(answers.seen.value(1).startsWith(u"データ型変換が終了しました。"_s)) << qPrintable(answers.seen.join(u'\n'));
    EXPECT_EQ(m.DBOption.DBType, dtPostgreSQL);
    EXPECT_EQ(name->DataType(), u"integer"_s);
    EXPECT_EQ(name->DataLength(), 0) << "integer takes no length";
    // Shows that the zero length comes from the conversion and was not there from the start.
    EXPECT_NE(length, 0);
    EXPECT_EQ(m.DataMap().ConvDataType(u"VARCHAR2"_s, dtOracle, dtPostgreSQL), u"integer"_s);

    // Into a new model: its Oracle rows become the exported ones.
    TfrmERD *fresh = main->NewModel();
    TkrDataMap &map = fresh->Model()->Instance()->DataMap();
    // A new model must not map VARCHAR2 to integer already, or the same check after the import
    // would pass without anything having been read.
    ASSERT_NE(map.ConvDataType(u"VARCHAR2"_s, dtOracle, dtPostgreSQL), u"integer"_s);
    TfrmDataMapping second(&map, dtOracle, fresh);
    krtest::MsgBoxRecorder boxes;
    second.Import(csv);
    EXPECT_EQ(map.ConvDataType(u"VARCHAR2"_s, dtOracle, dtPostgreSQL), u"integer"_s);
    // Only the shown source type's rows are taken; the others are counted.
    EXPECT_TRUE(boxes.seen.value(0).text.startsWith(u"インポート操作が完了しました。"_s));
    // The second editor was opened for Oracle as source, so the message must also mention rows of
    // the file that were not read.
    EXPECT_TRUE(boxes.seen.value(0).text.contains(u"読み込みませんでした"_s));
}

// Either map editor refuses a row without a target and a repeated source
// row, focused on the cell, and leaves the map as it was; the same source
// and target type is no conversion.
TEST_F(DataMapEditor, RegisterRefusesMissingAndRepeatedRows)
{
    // One row of the table describes one editor: how to open it, how to count its stored rows,
    // which cells to empty and which messages to expect. The two functions hide the different map
    // types, so the loop below needs only TfrmColumnMapping.
    struct Case
    {
        const char *name;
        std::function<std::unique_ptr<TfrmColumnMapping>(TfrmERD *)> open;
        std::function<int(TkrModelInstance &)> rows;
        QString grid;
        QList<int> blanked; // target columns of row 2 emptied
        QString blank, missing, repeated;
        int focusedCol; // -1: not checked
    };
    const Case cases[] = {
        {"data-type map",
         [](TfrmERD *w) {
             return std::make_unique<TfrmDataMapping>(&w->Model()->Instance()->DataMap(), dtOracle, w);
         },
         [](TkrModelInstance &m) { return m.DataMap().Count(); },
         u"grdDataMap"_s, {dtSQLServer, dtPostgreSQL}, QString(), u"データ型が設定されていません。"_s,
         u"データ型が重複しています。"_s, dtSQLServer},
        {"date-default map",
         [](TfrmERD *w) {
             return std::make_unique<TfrmDefaultDateMapping>(&w->Model()->Instance()->DefaultDateMap(), dtOracle, w);
         },
         [](TkrModelInstance &m) { return m.DefaultDateMap().Count(); },
         u"grdDefaultDateMap"_s, {dtSQLServer}, u" "_s, u"日付型関数が設定されていません。"_s,
         u"日付型関数が重複しています。"_s, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TfrmERD *w = main->NewModel();
        TkrModelInstance &m = *w->Model()->Instance();
        const int rows = c.rows(m);
        const std::unique_ptr<TfrmColumnMapping> form = c.open(w);
        auto *grid = form->findChild<TkrStringGrid *>(c.grid);
        ASSERT_TRUE(grid);
        // Rows 1, 2 and 3 are all used below, and with the header as row 0 that takes at least
        // four rows.
        ASSERT_GT(grid->RowCount(), 3);
        krtest::MsgBoxRecorder boxes;
        // The data-type case empties its cells with a null string and the date case with a single
        // space, so a space has to count as missing too.
        for (int col : c.blanked)
            grid->SetCells(col, 2, c.blank);
        EXPECT_THROW(form->StoreTable(), EAbort);
        EXPECT_EQ(boxes.seen.value(0).text, c.missing);
        EXPECT_EQ(grid->Row(), 2);
        if (c.focusedCol >= 0)
            EXPECT_EQ(grid->Col(), c.focusedCol);
        // Fills the grid from the map again. Without it the emptied cells of row 2 would still be
        // there and the next StoreTable would stop at them instead of at the repeated source.
        form->ShowTable();
        // Row 3 gets the source type of row 1. The later of the two equal rows is the one
        // reported, so the focus is expected on row 3.
        grid->SetCells(dtOracle, 3, grid->Cells(dtOracle, 1));
        EXPECT_THROW(form->StoreTable(), EAbort);
        EXPECT_EQ(boxes.seen.value(1).text, c.repeated);
        EXPECT_EQ(grid->Row(), 3);
        // Both refusals came before anything was stored: the map still has the number of rows
        // counted at the start.
        EXPECT_EQ(c.rows(m), rows);
        // The form was opened with Oracle as source, so choosing Oracle as target makes both sides
        // equal. This is reported by a message alone, the third one recorded, and not by EAbort.
        form->findChild<QComboBox *>(u"cmbAheDbType"_s)->setCurrentIndex(dtOracle);
        form->actConvExecute();
        EXPECT_EQ(boxes.seen.value(2).text, u"変換元と変換先のDBが同一です。"_s);
    }
}
