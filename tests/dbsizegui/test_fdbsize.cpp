// The size estimate as a user drives it: opened from the tools menu on a
// model read from the live PostgreSQL database, counts typed and a growth
// ratio chosen, the estimate, the counts read from the database, the
// workbook, the entity editor from a row, and the figures found again after
// saving and reopening the model.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QPointer>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "app/apptestutil.h"
#include "common/ddbmanager.h"
#include "common/krenv.h"
#include "common/kroption.h"
#include "controls/krgrid.h"
#include "controls/krmemo.h"
#include "controls/krstdcombo.h"
#include "controls/krstdctl.h"
#include "db/catalogtest.h"
#include "dbsizegui/fdbsize.h"
#include "diagram/model.h"
#include "editors/fentity.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "platform/xlsxtestutil.h"
#include "support/cjkcheck.h"
#include "support/testenv.h"

using namespace Qt::StringLiterals;

namespace {

// Looks for an exact, case-sensitive match from the first table row on, so neither the heading nor
// the total can be returned. A name that is not listed gives -1, which must be ruled out before
// the result is used as a row.
int RowOf(TkrStringGrid *g, const QString &pname)
{
    for (int r = kDBSizeFirstRow; r < g->RowCount(); ++r)
        if (g->Cells(dsTabPName, r) == pname)
            return r;
    return -1;
}

// Types a number into a cell as the user does: the cell chosen, the digits
// typed, Enter.
void TypeInto(TkrStringGrid *g, int col, int row, const QString &text)
{
    g->setFocus();
    g->FocusCell(col, row);
    // If an editor is already open over the cell, it gets the digits; otherwise the grid itself
    // does.
    QTest::keyClicks(g->InplaceEditor() && g->InplaceEditor()->isVisible() ? static_cast<QWidget *>(g->InplaceEditor())
                                                                            : static_cast<QWidget *>(g),
                     text);
    // The editor is looked up a second time because the typing may have opened it. Enter must go
    // to the widget that now holds the text, not to the one that got the first key.
    QWidget *target = g->InplaceEditor() && g->InplaceEditor()->isVisible() ? static_cast<QWidget *>(g->InplaceEditor())
                                                                             : static_cast<QWidget *>(g);
    QTest::keyClick(target, Qt::Key_Return);
}

// Runs the estimate window inside the real main window, against a PostgreSQL database created for
// each test. The database holds known row counts, so the counts the window reads can be checked
// exactly.
class DBSizeWindow : public krtest::MainWindowFixture
{
protected:
    void SetUp() override
    {
        // Cleared before the base fixture starts, so nothing it reads at start comes from an
        // earlier test's settings.
        krtest::clearSettingsStore();
        MainWindowFixture::SetUp();
        ASSERT_TRUE(dbs.Open("KR_TEST_PG", u"QPSQL"_s)) << dbs.Failure().toStdString();
        name = dbs.Create("dbsizegui");
        const QString err = dbs.LoadPgFixture(name, u"postgresql_shop.sql"_s);
        ASSERT_TRUE(err.isEmpty()) << err.toStdString();
        // The test's own connection, apart from the one the program opens through its logon. It
        // only puts rows into the tables.
        ASSERT_TRUE(check.connect(dbs.ParamsFor(name))) << check.lastError().text.toStdString();
        // The series 1 to 250 gives one row per number, t1 to t250. The count read later must
        // therefore be 250, which differs from the 5000 the test enters first.
        ASSERT_TRUE(check.execute(u"INSERT INTO audit_log (table_name, action) "
                                  u"SELECT 't' || g, 'I' FROM generate_series(1, 250) g"_s));
        ASSERT_TRUE(check.execute(u"INSERT INTO tag (code) SELECT 'c' || g FROM generate_series(1, 30) g"_s));
        // The proposed workbook path starts with this folder, so it has to point into the test's
        // temporary directory.
        gOption.ERDFolder = dir.path() + u"/erd/"_s;
        savedDialog = TfrmDBSize::ExcelDialog;
    }
    void TearDown() override
    {
        // The hooks are static and outlive the test, while the functions put into them refer to
        // its local variables. They are cleared here as well because a failed ASSERT inside a step
        // skips the lines that would reset them.
        TfrmDBSize::OnShown = nullptr;
        TfrmDBSize::ExcelDialog = savedDialog;
        TfrmEntity::OnShown = nullptr;
        DisconnectAll();
        MainWindowFixture::TearDown();
    }
    void SavePicture(QWidget *w, const QString &file)
    {
        // Pending layout and paint events are handled first, so the picture shows the window's
        // latest state.
        QApplication::processEvents();
        const QImage img = w->grab().toImage();
        EXPECT_TRUE(img.save(QCoreApplication::applicationDirPath() + u'/' + file)) << file.toStdString();
        const krtest::Ink ink = krtest::inkIn(img, img.rect());
        // Drawn pixels must occur in more than a quarter of the columns: a picture 800 wide needs
        // over 200 of them. A window that came up empty fails here although its file was saved.
        EXPECT_GT(ink.columns, img.width() / 4) << file.toStdString() << " is blank";
    }
    // Opens the window from the tools menu and runs the step in it.
    void OpenEstimate(const std::function<void(TfrmDBSize *)> &step)
    {
        bool shown = false;
        // The step runs inside this hook, while the menu action is still being handled. An ASSERT
        // that fails in the step leaves only the step, so the window is still closed below and the
        // test goes on after the call.
        TfrmDBSize::OnShown = [&](TfrmDBSize *f) {
            shown = true;
            step(f);
            // A step may have closed the window itself, as the first test does; then Cancel is not
            // clicked again.
            if (f->isVisible())
                f->btnCancel->click();
        };
        Trigger("actToolDBSize");
        TfrmDBSize::OnShown = nullptr;
        // Without this check, a menu action that opened nothing would pass, since none of the
        // step's expectations would have run.
        EXPECT_TRUE(shown);
    }

    // Declared before check and so destroyed after it: the test's connection is gone by the time
    // dbs is destroyed.
    cattest::TestDatabases dbs;
    TkrQtSqlSession check;
    QString name;
    std::function<QString(QWidget *, const QString &)> savedDialog;
};

} // namespace

// The stages build on each other: typed figures are estimated, then replaced by counts from the
// database, and those counts are what the workbook and the reopened model must show. Changing the
// order changes the expected numbers.
TEST_F(DBSizeWindow, ANewUserEstimatesCountsWritesTheWorkbookAndFindsTheFiguresAgain)
{
    // Set before the window is built, so its lists take this font; the check for Japanese glyphs
    // further down depends on it.
    const QString family = krtest::registerNotoSansCjk();
    ASSERT_FALSE(family.isEmpty());
    QApplication::setFont(QFont(family, 9));
    TfrmERD *w = krtest::PgSchemaModel(main.get(), dbs.ParamsFor(name));
    TkrModelInstance *m = w->Model()->Instance();
    TkrEntityInstance *customer = m->Entities().FindPName(u"customer"_s, false);
    TkrEntityInstance *tag = m->Entities().FindPName(u"tag"_s, false);
    TkrEntityInstance *audit = m->Entities().FindPName(u"audit_log"_s, false);
    ASSERT_TRUE(customer && tag && audit);
    // Two tables of one logical name; a table the database lacks, with a figure.
    customer->SetName(u"顧客"_s);
    tag->SetName(u"顧客"_s);
    auto *missing = new TkrEntityInstance(m, m->MaxID());
    missing->SetName(u"計画中"_s);
    missing->SetPhysicalName(u"planned_table"_s);
    missing->SetEstInit(777);
    // The edits above would leave the model marked as modified. Clearing the mark gives the later
    // check, that an estimate does not set it, a known start.
    w->Model()->SetModified(false);
    krtest::MsgBoxScript answers;
    krtest::LogonAnswer logon(krtest::PgLogonStep(dbs.db, name));
    const QString xlsx = dir.path() + u"/out/見積結果.xlsx"_s;
    QString proposed;
    // Takes the place of the file dialog: it records the path the window proposes and answers with
    // another folder, so a change of the remembered folder can be seen.
    TfrmDBSize::ExcelDialog = [&](QWidget *, const QString &p) {
        proposed = p;
        return xlsx;
    };
    TkrEntityInstance *edited = nullptr;
    QString pythonOut;
    OpenEstimate([&](TfrmDBSize *f) {
        EXPECT_EQ(f->windowTitle(), u"データサイズの見積"_s);
        // A PostgreSQL model: no block size, no index page, no tablespace filter.
        EXPECT_FALSE(f->cmbBlockSize->isVisible());
        EXPECT_FALSE(f->pagDBSize->isTabVisible(f->pagDBSize->indexOf(f->tabIndex)));
        EXPECT_FALSE(f->cmbTBS->isVisible());
        TkrStringGrid *g = f->grdTables;
        // One row per entity, plus the heading and the total.
        EXPECT_EQ(g->RowCount(), int(m->Entities().Count()) + 2);
        EXPECT_EQ(g->Cells(dsTabPName, 1), u"【 合計 】"_s);
        const int rc = RowOf(g, u"customer"_s), rt = RowOf(g, u"tag"_s), ra = RowOf(g, u"audit_log"_s),
                  rp = RowOf(g, u"planned_table"_s);
        // Rules out the -1 of a missing name before the values serve as grid rows.
        ASSERT_TRUE(rc > 0 && rt > 0 && ra > 0 && rp > 0);
        EXPECT_EQ(g->Cells(dsTabInit, rp), u"777"_s);
        // Counts and a growth of 10 percent a year.
        f->rdoRatio->click();
        EXPECT_EQ(g->Cells(dsTabInc, 0), u"増加率(%)"_s);
        TypeInto(g, dsTabInit, rc, u"1000"_s);
        EXPECT_EQ(g->Cells(dsTabInit, rc), u"1000"_s) << "typed into the cell";
        TypeInto(g, dsTabInc, rc, u"10"_s);
        g->SetEditText(dsTabInit, ra, u"5000"_s);
        // OK estimates and leaves the window open. It also writes the grid's figures back to the
        // entities, which the loop below reads.
        f->btnOk->click();
        EXPECT_EQ(customer->EstInit(), 1000);
        EXPECT_EQ(customer->EstInc(), 10);
        EXPECT_EQ(audit->EstInit(), 5000);
        // The totals are the sums of the rules' sizes.
        TkrDBSizeInputs in;
        // Mode 1 reads the yearly figure as a percentage, matching the ratio button chosen above.
        // PostgreSQL tables compound, so customer's 1000 rows at 10 percent are 1210 after two
        // years.
        in.Mode = 1;
        TkrDBSizeYears total{};
        for (TkrEntityInstance *e : m->Entities()) {
            const qint64 L = DBSizeRowLength(*e, dtPostgreSQL, 40);
            const TkrDBSizeYears s = DBSizeTableSizes(*e, dtPostgreSQL, L, e->EstInit(), e->EstInc(), 10, 1, in);
            for (int k = 0; k <= 5; ++k)
                total[size_t(k)] += s[size_t(k)];
        }
        // Bytes are added first and turned into text once. Three tables of 8192 bytes each show
        // 0.01 MB, yet together they are 24576 bytes and show 0.02, so adding up the shown texts
        // would not match.
        for (int k = 0; k <= 5; ++k)
            EXPECT_EQ(g->Cells(dsTabSize0 + k, 1), DBSizeMBText(total[size_t(k)])) << k;
        EXPECT_FALSE(w->Model()->Modified()) << "the estimate keeps the model unmodified";

        // Counts from the database: the tables get their rows, the planned
        // one keeps its figure, is drawn red and is named in the message.
        answers.seen.clear();
        f->btnGetFirstCnt->click();
        // A single logon serves the counts of all the tables.
        EXPECT_EQ(logon.Logons, 1);
        EXPECT_EQ(g->Cells(dsTabInit, ra), u"250"_s);
        EXPECT_EQ(g->Cells(dsTabInit, rt), u"30"_s);
        // An empty table is a successful count, so 0 replaces the typed 1000. Only a count that
        // fails, as for planned_table, leaves the figure alone.
        EXPECT_EQ(g->Cells(dsTabInit, rc), u"0"_s);
        EXPECT_EQ(g->Cells(dsTabInit, rp), u"777"_s);
        EXPECT_EQ(g->Cells(dsTabMark, rp), u"9"_s);
        // The counts reach the entities without another click on OK.
        EXPECT_EQ(audit->EstInit(), 250);
        EXPECT_EQ(missing->EstInit(), 777);
        EXPECT_EQ(answers.seen.value(0),
                  u"1 件のテーブルは件数を取得できませんでした（赤表示）。これらの初期件数は変更していません。"_s)
            << answers.seen.join(u'\n').toStdString();
        EXPECT_EQ(f->RulesType(), dtPostgreSQL);
        f->txtMemo->setText(u"見積の前提\n年10%増"_s);
        SavePicture(f, u"krerano-dbsize.png"_s);
        for (const QString &text : {u"DBから初期件数を取得する"_s, u"初期件数"_s, u"【 合計 】"_s})
            EXPECT_TRUE(krtest::drawnInJapaneseFont(text, g->font())) << text.toStdString();

        // The workbook.
        answers.seen.clear();
        // Built before the click, because exporting moves ERDFolder to the folder of the chosen
        // file.
        const QString expected = gOption.ERDFolder + u"DB見積"_s + gExcelExt;
        f->btnExcel->click();
        EXPECT_EQ(proposed, expected);
        EXPECT_EQ(answers.seen.value(0), u"ファイルに出力しました。"_s);
        EXPECT_EQ(gOption.ERDFolder, dir.path() + u"/out/"_s);
        const char *script = R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print("|".join(wb.sheetnames))
ws = wb["テーブル情報"]
for row in ws.iter_rows(min_row=1, max_row=ws.max_row, max_col=11, values_only=True):
    print("\t".join("" if v is None else str(v) for v in row))
print(wb["メモ情報"]["A2"].value)
)";
        const xlsxtest::Run run = xlsxtest::RunPython(QString::fromUtf8(script), {xlsx});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        pythonOut = QString::fromUtf8(run.out);
        const QStringList lines = pythonOut.split(u'\n');
        EXPECT_EQ(lines.value(0), u"テーブル情報|メモ情報"_s);
        EXPECT_EQ(lines.value(1).split(u'\t').mid(0, 4),
                  (QStringList{u"エンティティ名"_s, u"テーブル名"_s, u"実データ長"_s, u"初期件数"_s}));
        // Figures are numbers in the sheet, the values the grid shows.
        const auto figure = [](const QString &text) { return QLocale::c().toDouble(text.trimmed()); };
        EXPECT_DOUBLE_EQ(figure(lines.value(2).split(u'\t').value(5)), figure(g->Cells(dsTabSize0, 1)))
            << "the total shown";
        const QStringList auditLine = lines.value(1 + ra).split(u'\t');
        EXPECT_EQ(auditLine.value(1), u"audit_log"_s);
        EXPECT_EQ(auditLine.value(3), u"250"_s);
        EXPECT_DOUBLE_EQ(figure(auditLine.value(10)), figure(g->Cells(dsTabSize0 + 5, ra)));
        EXPECT_TRUE(pythonOut.contains(u"年10%増"_s)) << pythonOut.toStdString();

        // A double click on the second "顧客" opens that table, not the first.
        TfrmEntity::OnShown = [&](TfrmEntity *e) {
            // The entity is noted for the check after the window has closed, and the editor is
            // rejected so that it changes nothing.
            edited = e->Instance();
            e->reject();
        };
        g->FocusCell(dsTabLName, rt);
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(dsTabLName, rt).center());
        TfrmEntity::OnShown = nullptr;
        f->btnCancel->click();
    });
    EXPECT_EQ(edited, tag);
    // The growth mode and the memo are kept in the model even though the window was left with
    // Cancel.
    EXPECT_EQ(m->DBSize.AnincValue, 1);
    EXPECT_EQ(m->DBSize.DBSMemo, u"見積の前提\n年10%増"_s);

    // Saved and opened again, the figures come back.
    saveName = dir.path() + u"/shop.zev"_s;
    Trigger("actFileSaveAs");
    EXPECT_FALSE(w->Model()->Modified());
    Trigger("actWindowClose");
    // The model's window must be gone, so that what is read next comes from the file. From here on
    // w, m and the entity pointers must not be used.
    ASSERT_TRUE(main->ModelWindows().isEmpty());
    openName = saveName;
    Trigger("actFileOpen");
    ASSERT_TRUE(main->GetActiveWindow());
    OpenEstimate([&](TfrmDBSize *f) {
        TkrStringGrid *g = f->grdTables;
        EXPECT_TRUE(f->rdoRatio->isChecked());
        EXPECT_EQ(g->Cells(dsTabInit, RowOf(g, u"audit_log"_s)), u"250"_s);
        EXPECT_EQ(g->Cells(dsTabInit, RowOf(g, u"planned_table"_s)), u"777"_s);
        EXPECT_EQ(g->Cells(dsTabInc, RowOf(g, u"customer"_s)), u"10"_s);
        EXPECT_EQ(f->txtMemo->text(), u"見積の前提\n年10%増"_s);
    });
}

// An Oracle model: the index page with its own rows, the tablespace filter,
// and the ratio refused outside 0 to 100.
TEST_F(DBSizeWindow, AnOracleModelShowsIndexesFiltersAndRefusesABadRatio)
{
    TfrmERD *w = main->NewModel();
    TkrModelInstance *m = w->Model()->Instance();
    m->DBOption.DBType = dtOracle;
    auto *a = new TkrEntityInstance(m, m->MaxID());
    a->SetName(u"受注"_s);
    a->SetPhysicalName(u"PLANNED_ORDERS"_s);
    a->Storage().SetTableSpace(u"USERS"_s);
    auto *id = new TkrAttribute(a, m->MaxID());
    id->SetColumnName(u"ID"_s);
    id->SetDataType(u"NUMBER"_s);
    id->SetDataLength(10);
    a->PrimaryKey()->Columns().Add(id);
    a->PrimaryKey()->SetName(u"PK"_s);
    a->SetEstInit(1000);
    auto *b = new TkrEntityInstance(m, m->MaxID());
    b->SetName(u"顧客"_s);
    b->SetPhysicalName(u"CUSTOMER"_s);
    w->Model()->SetModified(false);
    krtest::MsgBoxScript answers;
    OpenEstimate([&](TfrmDBSize *f) {
        EXPECT_TRUE(f->cmbBlockSize->isVisible());
        EXPECT_TRUE(f->cmbTBS->isVisible());
        EXPECT_EQ(f->grdTables->RowCount(), 4);
        f->pagDBSize->setCurrentWidget(f->tabIndex);
        // Heading, total and the key of PLANNED_ORDERS. CUSTOMER has no columns in its key and
        // gets no row.
        ASSERT_EQ(f->grdIndexes->RowCount(), 3);
        EXPECT_EQ(f->grdIndexes->Cells(dsIdxPName, 2), u"PLANNED_ORDERS."_s + a->PrimaryKey()->PhysicalName());
        EXPECT_EQ(f->grdIndexes->Cells(dsIdxInit, 2), u"1000"_s);
        // NUMBER(10) takes 6 bytes in the index and in the table alike. The two differ where
        // rounding matters, as with NUMBER(5): 3 in an index, 4 in a table.
        EXPECT_EQ(f->grdIndexes->Cells(dsIdxLength, 2), u"6"_s);
        // The filter on USERS leaves the one table.
        const int users = f->cmbTBS->findText(u"USERS"_s);
        // findText gives -1 for a text that is not in the list, and the first entry is not
        // accepted either.
        ASSERT_GT(users, 0);
        f->cmbTBS->setCurrentIndex(users);
        // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so the
        // test sends it by hand to make the filter run.
        Q_EMIT f->cmbTBS->activated(users);
        EXPECT_EQ(f->grdTables->RowCount(), 3);
        EXPECT_EQ(f->grdTables->Cells(dsTabPName, 2), u"PLANNED_ORDERS"_s);
        // Counts from a PostgreSQL database: the rules stay Oracle's; the
        // tables are not there, so they keep their figures.
        krtest::LogonAnswer logon(krtest::PgLogonStep(dbs.db, name));
        answers.seen.clear();
        f->btnGetFirstCnt->click();
        EXPECT_EQ(logon.Logons, 1);
        EXPECT_EQ(f->RulesType(), dtOracle);
        EXPECT_EQ(f->grdTables->Cells(dsTabInit, 2), u"1000"_s);
        EXPECT_EQ(f->grdTables->Cells(dsTabMark, 2), u"9"_s);
        EXPECT_EQ(f->grdTables->Cells(dsTabLength, 2), u"6"_s) << "NUMBER(10) by the Oracle rules";
        EXPECT_EQ(a->EstInit(), 1000);
        EXPECT_TRUE(answers.seen.value(0).startsWith(u"1 件のテーブル"_s)) << answers.seen.join(u'\n').toStdString();
        answers.seen.clear();
        // Just an upper-bound case: 120 lies above 100, and OK must answer with the message.
        f->txtVarSize->setText(u"120"_s);
        f->btnOk->click();
        EXPECT_EQ(answers.seen.value(0), u"可変長データ比率の値が無効です。"_s);
        f->pagDBSize->setCurrentWidget(f->tabTable);
        SavePicture(f, u"krerano-dbsize-oracle.png"_s);
    });
    // The filter is kept as a position in the list, not as a name; USERS is at 1.
    EXPECT_EQ(m->DBSize.TableSpace, 1);
}

// Every heading of both lists and every table's name stand whole in their
// columns, in the font the lists are drawn with.
TEST_F(DBSizeWindow, TheListsShowTheirHeadingsAndNamesWhole)
{
    TfrmERD *w = main->NewModel();
    TkrModelInstance *m = w->Model()->Instance();
    m->DBOption.DBType = dtOracle;
    auto *e = new TkrEntityInstance(m, m->MaxID());
    e->SetName(u"会員ポイント履歴明細"_s);
    e->SetPhysicalName(u"MEMBER_POINT_HISTORY_DETAIL"_s);
    auto *id = new TkrAttribute(e, m->MaxID());
    id->SetColumnName(u"MEMBER_POINT_HISTORY_DETAIL_ID"_s);
    id->SetDataType(u"NUMBER"_s);
    id->SetDataLength(10);
    // With a column in its key the entity also gets a row in the index list, so a long name is
    // measured there too.
    e->PrimaryKey()->Columns().Add(id);
    w->Model()->SetModified(false);
    OpenEstimate([&](TfrmDBSize *f) {
        for (TkrStringGrid *g : {f->grdTables, f->grdIndexes}) {
            const QFontMetrics metrics(g->font());
            for (int c = 0; c < g->ColCount(); ++c) {
                // Hidden columns have no width and would fail for any text.
                if (g->ColWidths(c) <= 0)
                    continue;
                for (int r = 0; r < g->RowCount(); ++r) {
                    const QString text = g->Cells(c, r);
                    // Headings are checked in every column, the rows below only up to the physical
                    // name. The total's label is among them, while lengths, counts and sizes are
                    // not measured.
                    const bool name = r == 0 || (g == f->grdTables ? c <= dsTabPName : c <= dsIdxPName);
                    if (name && !text.isEmpty())
                        EXPECT_LE(metrics.horizontalAdvance(text) + 4, g->ColWidths(c))
                            << "column " << c << " row " << r << ": " << text.toStdString() << " is cut";
                }
            }
        }
    });
    w->Model()->SetModified(false);
}
