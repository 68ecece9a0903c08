/*
 * Checks the date-function map editor from picking a function to the converted default values in
 * the model, and how the editors are opened. The main test prepares two column defaults, edits and
 * registers the map in the modal editor, converts, and afterwards reads the defaults back from the
 * same attributes. The exported map is then imported into a new model through a second editor that
 * is not shown. The remaining tests cover opening without a model and the step from the data-type
 * map to the type table, where two modal windows are open one above the other.
 */
#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/apptestutil.h"
#include "dicttestutil.h"
#include "controls/krgrid.h"
#include "dictionary/fdatamap.h"
#include "dictionary/fdatemap.h"
#include "dictionary/ftypetbl.h"
#include "model/attribute.h"
#include "model/datemap.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "platform/abort.h"
#include "support/cjkcheck.h"

using namespace Qt::StringLiterals;

namespace {

using DateMapEditor = krtest::MainWindowFixture;

} // namespace

// Pick a function (one the model's date-function table does not list is not
// taken), register, convert the model to PostgreSQL, carry the map over.
TEST_F(DateMapEditor, PickRegisterConvertAndCarryTheMapOver)
{
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"datemap.zev"_s));
    ASSERT_TRUE(w);
    TkrModelInstance &m = *w->Model()->Instance();
    ASSERT_EQ(m.DBOption.DBType, dtOracle);
    TkrAttribute *a = m.Entities().FindPName(u"CUSTOMER"_s, false)->Attributes()[1];
    TkrAttribute *b = m.Entities().FindPName(u"CUSTOMER"_s, false)->Attributes()[0];
    // Two shapes of default value: a call in lower case wrapped in parentheses, and a text literal
    // that contains the function's name next to a real call. Only the calls may be converted.
    a->SetDefaultValue(u"(sysdate)"_s);
    b->SetDefaultValue(u"'sysdate' || sysdate"_s);
    const QString csv = dir.filePath(u"datemap.csv"_s);

    krtest::MsgBoxScript answers;
    // Yes goes to the conversion question and OK to the message that it has finished, in the order
    // in which the boxes appear.
    answers.answers = {IDYES, IDOK, IDOK};
    bool ran = false;
    krtest::ModalSteps steps({[&](QWidget *d) {
        auto *form = qobject_cast<TfrmDefaultDateMapping *>(d);
        ASSERT_TRUE(form);
        auto *grid = form->findChild<TkrStringGrid *>(u"grdDefaultDateMap"_s);
        auto *target = form->findChild<QComboBox *>(u"cmbAheDbType"_s);
        EXPECT_EQ(form->findChild<QComboBox *>(u"cmbOriDbType"_s)->currentText(), u"ORACLE"_s);
        target->setCurrentIndex(dtPostgreSQL);
        // The map holds the name in capitals while the defaults above are in lower case, so the
        // conversion has to match without regard to case.
        const int row = krtest::RowOf(grid, dtOracle, u"SYSDATE"_s);
        ASSERT_GT(row, 0);
        const QString before = grid->Cells(dtSQLServer, row);
        // The model lists GETDATE() alone for SQL Server, and nothing for PostgreSQL.
        EXPECT_EQ(krtest::EnterCell(grid, dtSQLServer, row, u"getdate()"_s), before) << "exact names only";
        const QString pg = grid->Cells(dtPostgreSQL, row);
        // NOW() is refused when typed, because the model lists no PostgreSQL function. The cell
        // keeps its text and the editor still counts as unchanged.
        EXPECT_EQ(krtest::EnterCell(grid, dtPostgreSQL, row, u"NOW()"_s), pg);
        EXPECT_FALSE(form->Changed());
        grid->SetCells(dtPostgreSQL, row, u"NOW()"_s); // as the pick list of a fuller table would give it
        grid->SetEditText(dtSQLServer, row, u"GETDATE()"_s);
        EXPECT_TRUE(form->Changed());

        const QImage img = form->grab().toImage();
        EXPECT_TRUE(img.save(QCoreApplication::applicationDirPath() + u"/krerano-datemap.png"_s));
        EXPECT_TRUE(krtest::drawnInJapaneseFont(u"日付型関数テーブル変換元DB"_s, form->font()));

        // Registers first, so that the conversion and the export below work with a map that
        // already holds NOW().
        QTest::mouseClick(form->findChild<QPushButton *>(u"actOk"_s), Qt::LeftButton);
        EXPECT_FALSE(form->Changed());
        QTest::mouseClick(form->findChild<QPushButton *>(u"actConvExec"_s), Qt::LeftButton);
        form->Export(csv);
        ran = true;
        QTest::mouseClick(form->findChild<QPushButton *>(u"actExit"_s), Qt::LeftButton);
    }});
    // Returns after the step has closed the editor; the checks from here on look at the model and
    // not at the form.
    Trigger("actDefaultDateMap");
    ASSERT_TRUE(ran);
    EXPECT_EQ(answers.seen.value(0), u"日付型関数変換を実行します。よろしいですか？"_s);
    EXPECT_EQ(answers.seen.value(1), u"日付型デフォルト関数変換が終了しました。"_s) << qPrintable(answers.seen.join(u'\n'));
    EXPECT_EQ(m.DBOption.DBType, dtPostgreSQL);
    // (sysdate) becomes NOW(): the surrounding parentheses go together with the old call.
    EXPECT_EQ(a->DefaultValue(), u"NOW()"_s);
    // The first sysdate stands between quotes and stays, while the second, after the ||, is
    // replaced.
    EXPECT_EQ(b->DefaultValue(), u"'sysdate' || NOW()"_s) << "quoted text is kept";
    EXPECT_EQ(m.DefaultDateMap().ConvDateFunc(u"SYSDATE"_s, dtOracle, dtPostgreSQL), u"NOW()"_s);

    TfrmERD *fresh = main->NewModel();
    TkrDefaultDateMap &map = fresh->Model()->Instance()->DefaultDateMap();
    TfrmDefaultDateMapping second(&map, dtOracle, fresh);
    // Makes sure the new model's own map gives something else, so that the NOW() found after the
    // import must come from the file.
    ASSERT_NE(map.ConvDateFunc(u"SYSDATE"_s, dtOracle, dtPostgreSQL), u"NOW()"_s);
    krtest::MsgBoxRecorder seen;
    second.Import(csv);
    EXPECT_EQ(map.ConvDateFunc(u"SYSDATE"_s, dtOracle, dtPostgreSQL), u"NOW()"_s);
    EXPECT_TRUE(seen.seen.value(0).text.startsWith(u"インポート操作が完了しました。"_s));
}

// Without a model window the editor does not open.
TEST_F(DateMapEditor, NeedsAModelWindow)
{
    // No file has been loaded and no model created in this test, so refreshing the actions has to
    // leave this one disabled.
    main->UpdateActions();
    EXPECT_FALSE(main->Action(u"actDefaultDateMap"_s)->isEnabled());
    // Calls the editor directly, past the disabled action: with neither a map nor a model window
    // it must give up with EAbort instead of opening.
    EXPECT_THROW(TfrmDefaultDateMapping::ShowWindow(nullptr, dtOracle, nullptr, main.get()), EAbort);
}

// The data-type map editor's button opens the type table of its source type.
TEST_F(DateMapEditor, DataMapOpensTheTypeTableOfItsSource)
{
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"button.zev"_s));
    ASSERT_TRUE(w);
    // Stays at -1 if the second step is not reached or stops at its assertion, so the final check
    // fails in that case as well.
    int shown = -1;
    krtest::ModalSteps steps({[&](QWidget *d) {
                                  auto *combo = d->findChild<QComboBox *>(u"cmbOriDbType"_s);
                                  ASSERT_TRUE(combo);
                                  // Moves the source away from Oracle, the type of this sample
                                  // model, so the type table must follow the combo box and not the
                                  // model.
                                  combo->setCurrentIndex(dtSQLServer);
                                  // The type table is modal too: opened outside this step so
                                  // that the next step sees it.
                                  QTimer::singleShot(0, d, [d] {
                                      // This click returns only once the type table is closed,
                                      // which the second step does. The actExit click after it
                                      // then closes the data-type map editor, and Trigger can
                                      // return.
                                      QTest::mouseClick(d->findChild<QPushButton *>(u"actTypeTable"_s),
                                                        Qt::LeftButton);
                                      QTest::mouseClick(d->findChild<QPushButton *>(u"actExit"_s), Qt::LeftButton);
                                  });
                              },
                              [&](QWidget *d) {
                                  auto *form = qobject_cast<TfrmTypeTable *>(d);
                                  ASSERT_TRUE(form);
                                  // Only the index is taken here, because the form is gone by the
                                  // time the test body compares it.
                                  shown = form->findChild<QComboBox *>(u"cmbDatabaseType"_s)->currentIndex();
                                  QTest::mouseClick(form->findChild<QPushButton *>(u"actExit"_s), Qt::LeftButton);
                              }});
    Trigger("actDataMap");
    EXPECT_EQ(shown, dtSQLServer);
}
