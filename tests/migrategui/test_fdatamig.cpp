// The data migration as a new user drives it: "データ移行" opens the guide,
// its last link the migration window; source and target are connected
// through the migration logon against the live PostgreSQL and MariaDB
// servers, the tables paired, two of them ticked, a column masked in the
// detail dialog, and the run moves the rows, which are checked value by
// value in the target. The checks' exact texts, Escape after the first
// batch, a commit count of 0, and the pairing kept in the model.
#include <gtest/gtest.h>

#include <QLabel>
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "app/apptestutil.h"
#include "app/migratecommands.h"
#include "common/ddbmanager.h"
#include "common/krenv.h"
#include "common/kroption.h"
#include "controls/krcomctrls.h"
#include "controls/krgrid.h"
#include "controls/krmemo.h"
#include "controls/krstdcombo.h"
#include "controls/krstdctl.h"
#include "controls/krstsbar.h"
#include "db/catalogtest.h"
#include "db/dmysql.h"
#include "db/dpgs.h"
#include "db/schemareader.h"
#include "diagram/model.h"
#include "migrate/migsettings.h"
#include "migrategui/fdatamig.h"
#include "migrategui/fdatamigdetail.h"
#include "migrategui/fdatamignavi.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "support/cjkcheck.h"
#include "support/testenv.h"

using namespace Qt::StringLiterals;
using krtest::Child;
using krtest::SetText;

namespace {

// Types a connection into the migration logon and connects.
std::function<void(QWidget *)> MigLogon(TkrDatabaseType type, const krtest::DbParams &db, const QString &database)
{
    // The three values are captured by copy because the step runs later, when the logon is open,
    // by which time MigLogon has returned.
    return [type, db, database](QWidget *d) {
        EXPECT_EQ(d->objectName(), u"frmLogonMig"_s);
        // The flag picks one of two sets of edit names. A type other than dtPostgreSQL goes to the
        // txtMySServer, txtMySDB and txtMySPort fields, so a third database type would need its
        // own branch here.
        const bool pg = type == dtPostgreSQL;
        // The enum value itself serves as the combo's index, so the order of the logon's type list
        // has to match TkrDatabaseType.
        Child<TkrComboBox>(d, "cmbDatabaseType")->setCurrentIndex(type);
        SetText(d, pg ? "txtPGSServer" : "txtMySServer", db.host);
        SetText(d, pg ? "txtPGSDB" : "txtMySDB", database);
        SetText(d, pg ? "txtPGSPort" : "txtMySPort", QString::number(db.port));
        SetText(d, "txtUserName", db.user);
        SetText(d, "txtPassword", db.password);
        Child<QAbstractButton>(d, "btnOk")->click();
    };
}

// Clicks a cell of the table list as the mouse does.
void ClickCell(TkrStringGrid *g, int col, int row)
{
    // CellRect gives the cell's place within the viewport, which is also the widget the click is
    // sent to. The assertion ends just this helper when the cell has no rectangle; the calling
    // test goes on, so its own checks on the cell must catch the lost click.
    const QRect r = g->CellRect(col, row);
    ASSERT_TRUE(r.isValid()) << col << "," << row;
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
}

// Saves a picture of the widget beside the test executable and checks that something was drawn on
// it: the columns with ink must be more than a quarter of the width, so an image 800 pixels wide
// needs at least 201 of them.
void SavePicture(QWidget *w, const QString &file)
{
    // Pending layout and paint events are handled first, so the picture shows the state after the
    // last change.
    QApplication::processEvents();
    const QImage img = w->grab().toImage();
    EXPECT_TRUE(img.save(QCoreApplication::applicationDirPath() + u'/' + file)) << file.toStdString();
    const krtest::Ink ink = krtest::inkIn(img, img.rect());
    EXPECT_GT(ink.columns, img.width() / 4) << file.toStdString() << " is blank";
}

// Each test gets a fresh PostgreSQL database as source and a fresh MariaDB database as target. The
// fixture's two sessions are the tests' own: Source and Target prepare tables through them and
// Rows reads results back, while the window opens its separate connections through the migration
// logon. What Rows sees has therefore been committed by the window.
class MigrationWindow : public krtest::MainWindowFixture
{
protected:
    void SetUp() override
    {
        // The stored settings are cleared before the base fixture sets up, so values kept by an
        // earlier test are not there to be read.
        krtest::clearSettingsStore();
        MainWindowFixture::SetUp();
        // A fatal failure here leaves SetUp, and GoogleTest then skips the test body but still
        // calls TearDown. TearDown must therefore cope with databases that were not opened or
        // created.
        ASSERT_TRUE(pg.Open("KR_TEST_PG", u"QPSQL"_s)) << pg.Failure().toStdString();
        ASSERT_TRUE(my.Open("KR_TEST_MYSQL", u"QMYSQL"_s)) << my.Failure().toStdString();
        fromDb = pg.Create("miguif");
        toDb = my.Create("miguit", u" CHARACTER SET utf8mb4"_s);
        ASSERT_TRUE(from.connect(pg.ParamsFor(fromDb))) << from.lastError().text.toStdString();
        ASSERT_TRUE(to.connect(my.ParamsFor(toDb))) << to.lastError().text.toStdString();
        // The run writes its result logs under Logs in this folder, and the tests look for them
        // there. Pointing it into the fixture's own directory keeps the logs of different tests
        // apart.
        gOption.TempFolder = dir.path() + u"/temp/"_s;
    }
    void TearDown() override
    {
        // The hooks are static and hold lambdas that refer to locals of the test body. A test left
        // early by an assertion may not have reset them itself, and a hook left set would reach
        // into variables that no longer exist.
        TfrmDataMigration::OnShown = nullptr;
        TfrmDataMigration::BeforeCommit = nullptr;
        TfrmDataMigDetail::OnShown = nullptr;
        DisconnectAll();
        MainWindowFixture::TearDown();
    }
    void Source(const QString &sql) { ASSERT_TRUE(from.execute(sql)) << sql.toStdString() << "\n" << from.lastError().text.toStdString(); }
    // Takes its text by value because the engine and character set are appended to a CREATE TABLE.
    // InnoDB is needed for foreign keys to be enforced, and utf8mb4 for the Japanese values. The
    // prefix test is case-sensitive, so a statement written in lower case would get neither.
    void Target(QString sql)
    {
        if (sql.startsWith(u"CREATE TABLE"_s))
            sql += u" ENGINE=InnoDB DEFAULT CHARSET=utf8mb4"_s;
        ASSERT_TRUE(to.execute(sql)) << sql.toStdString() << "\n" << to.lastError().text.toStdString();
    }
    // As the expectations show, a row comes back as one string, its cells joined by "|" and a null
    // written as <null>, which keeps a null apart from an empty string.
    QStringList Rows(const QString &sql) { return cattest::QueryRows(to, sql); }
    // The model of the target database's tables, of type MySQL.
    TfrmERD *TargetModel()
    {
        TfrmERD *w = main->NewModel();
        TkrModelInstance *m = w->Model()->Instance();
        // The run compares this type with that of the connected target and refuses to start when
        // they differ, so a model meant for the MariaDB target has to carry dtMySQL.
        m->DBOption.DBType = dtMySQL;
        TdmMySQL reader;
        reader.Connect(my.ParamsFor(toDb));
        ReadSchema(reader, *m, toDb);
        reader.Disconnect();
        // Reading the tables in is preparation and not a user's edit, so the model is handed over
        // as unmodified.
        w->Model()->SetModified(false);
        return w;
    }
    // The guide from the menu, then its last link: the window, with the step run in it.
    void OpenFromGuide(const std::function<void(TfrmDataMigration *)> &step)
    {
        Trigger("actDataMigrate");
        TfrmDataMigNavigation *guide = MigrationGuide(main.get());
        ASSERT_TRUE(guide && guide->isVisible());
        EXPECT_EQ(guide->pagNavi->currentIndex(), 0);
        // The pages count from 0, so 5 is the sixth. It has to be the current page before the link
        // is looked at, since a label on a hidden page is not visible and could not be clicked.
        guide->pagNavi->setCurrentIndex(5);
        QLabel *link = guide->Link(u"lblDataMigration"_s);
        ASSERT_TRUE(link && link->isVisible() && link->isEnabled());
        bool shown = false;
        // The step runs from this hook because the click on the link returns only after the
        // migration window has closed. That is also why the lambda may refer to the locals here:
        // they are alive for as long as the window is.
        TfrmDataMigration::OnShown = [&](TfrmDataMigration *f) {
            shown = true;
            // The guide's links wait while the window is open.
            EXPECT_FALSE(link->isEnabled());
            step(f);
            // An ASSERT inside the step returns from the step alone and arrives here, so the
            // window is closed even after a failed check and the test doesn't hang on it. A step
            // that closed the window itself is left alone.
            if (f->isVisible())
                f->btnCancel->click();
        };
        QTest::mouseClick(link, Qt::LeftButton);
        // The hook refers to locals of this function and so must be gone before it returns.
        TfrmDataMigration::OnShown = nullptr;
        EXPECT_TRUE(shown);
        EXPECT_TRUE(link->isEnabled());
    }
    // The target, then the source, the tables paired by name.
    void ConnectBoth(TfrmDataMigration *f, krtest::MsgBoxScript &answers)
    {
        {
            // The step is queued before the click, as the click opens a modal dialog and does not
            // return until that is closed. The braces end this script before the one for the
            // source is set up.
            krtest::ModalSteps steps({MigLogon(dtMySQL, my.db, toDb)});
            f->btnDBOpenTo->click();
        }
        // Connecting the source asks whether to pair the tables by name, and this answers yes. The
        // pairing needs the list to be filled from the model, which happened when the window
        // opened.
        answers.answers = {IDYES};
        {
            krtest::ModalSteps steps({MigLogon(dtPostgreSQL, pg.db, fromDb)});
            f->btnDBOpenFrom->click();
        }
    }
    // The staff tables: the source in PostgreSQL, the target in MariaDB
    // with its columns in another order, and a third table nobody ticks.
    void StaffTables()
    {
        // dept is created and filled before emp, because emp.dept_id refers to it.
        Source(u"CREATE TABLE dept (dept_id INTEGER PRIMARY KEY, name VARCHAR(40) NOT NULL)"_s);
        Source(u"CREATE TABLE emp (emp_id BIGINT PRIMARY KEY, dept_id INTEGER REFERENCES dept(dept_id), "
               "name VARCHAR(20), salary NUMERIC(12,2), born DATE, starts TIME(0), updated TIMESTAMP(6), "
               "photo BYTEA, note TEXT)"_s);
        Source(u"CREATE TABLE memo (memo_id INTEGER PRIMARY KEY, body TEXT)"_s);
        Source(u"INSERT INTO dept VALUES (10, '営業部'), (20, 'R&D')"_s);
        // This row holds values that are easily damaged on the way: Japanese text, a leap day,
        // microseconds, and binary data that starts with a zero byte, which would cut the value
        // short if it were handled as a C string.
        Source(u"INSERT INTO emp VALUES (1, 10, '山田太郎', 12345.67, '2024-02-29', '12:34:56', "
               "'2024-03-10 02:30:00.123456', '\\x00ff10'::bytea, '備考：日本語')"_s);
        // Null in every column that allows it here, apart from the foreign key, to show that nulls
        // arrive as nulls for each type.
        Source(u"INSERT INTO emp VALUES (2, 20, NULL, NULL, NULL, NULL, NULL, NULL, NULL)"_s);
        // The edge values: a quote inside the name, a negative amount below one, midnight, and an
        // empty note, which must not turn into a null.
        Source(u"INSERT INTO emp VALUES (3, 10, 'O''Brien', -0.01, '1999-12-31', '00:00:00', "
               "'2000-01-01 00:00:00', '\\x41'::bytea, '')"_s);
        Source(u"INSERT INTO memo VALUES (1, 'まだ移さない')"_s);
        // The columns are in the opposite order to the source's, so a copy that went by position
        // and not by name would put the number into name.
        Target(u"CREATE TABLE dept (name VARCHAR(40) NOT NULL, dept_id INTEGER PRIMARY KEY)"_s);
        // The foreign key makes the order of loading matter: with checking on, an emp row can't go
        // in before its dept row. The test looks later both for checking being on again and for
        // the constraint still being there.
        Target(u"CREATE TABLE emp (note TEXT, emp_id BIGINT PRIMARY KEY, name VARCHAR(20), dept_id INTEGER, "
               "salary DECIMAL(12,2), born DATE, starts TIME, updated DATETIME(6), photo BLOB, "
               "CONSTRAINT fk_emp_dept FOREIGN KEY (dept_id) REFERENCES dept(dept_id))"_s);
        Target(u"CREATE TABLE memo (body TEXT, memo_id INTEGER PRIMARY KEY)"_s);
    }

    // These create the databases and supply the connection parameters, both for the fixture's
    // sessions and for what MigLogon types in.
    cattest::TestDatabases pg, my;
    QString fromDb, toDb;
    TkrQtSqlSession from, to;
};

} // namespace

// The step goes through the refusals in the order the window checks for them, setting right one
// cause at a time: target type, source connection, ticked tables. Then it masks a column, runs and
// saves. The values in the target are read after OpenFromGuide has returned, when the window's
// connections are closed.
TEST_F(MigrationWindow, ANewUserMigratesTwoTablesWithAMaskedColumnFromPostgreSQLToMariaDB)
{
    // The font is set before the migration windows are made, so they take it over, and the saved
    // pictures and the drawnInJapaneseFont checks have a font with Japanese glyphs to rely on.
    const QString family = krtest::registerNotoSansCjk();
    ASSERT_FALSE(family.isEmpty());
    QApplication::setFont(QFont(family, 9));
    StaffTables();
    TfrmERD *w = TargetModel();
    TkrModelInstance *m = w->Model()->Instance();
    // The entities are looked up before the window opens and read again later, to see what the
    // detail dialog, the run and 保存 wrote back into the model.
    TkrEntityInstance *dept = m->Entities().FindPName(u"dept"_s, false);
    TkrEntityInstance *emp = m->Entities().FindPName(u"emp"_s, false);
    ASSERT_TRUE(dept && emp);
    krtest::MsgBoxScript answers;
    bool detailShown = false;
    OpenFromGuide([&](TfrmDataMigration *f) {
        EXPECT_EQ(f->windowTitle(), u"データ移行"_s);
        TkrStringGrid *g = f->grdTableList;
        EXPECT_EQ(g->Header().mid(0, 9),
                  (QStringList{u"対象"_s, u"移行元スキーマ"_s, u"移行元テーブル"_s, u"エンティティ名"_s, u"移行先スキーマ"_s,
                               u"移行先テーブル"_s, u"ステータス"_s, u"カラム設定"_s, u"移行状況"_s}));
        // Rows are found by table name, as the test does not rely on the list's order. Row 0 is
        // the header and RowOf gives -1 for a name it doesn't find, so a usable row is greater
        // than 0.
        const int rDept = f->RowOf(u"dept"_s), rEmp = f->RowOf(u"emp"_s), rMemo = f->RowOf(u"memo"_s);
        ASSERT_TRUE(rDept > 0 && rEmp > 0 && rMemo > 0);
        // The table is ticked when the window opens. This is why the test presses btnClearAll
        // before it chooses its own two tables.
        EXPECT_EQ(g->Cells(mgTick, rDept), u"1"_s);
        EXPECT_EQ(g->Cells(mgColumns, rEmp), u"通常"_s);
        EXPECT_EQ(f->lblDBNameFrom->text(), u"未接続"_s);
        EXPECT_EQ(f->txtCommit->text(), u"1000"_s);
        EXPECT_TRUE(f->chkDelData->isChecked());
        EXPECT_TRUE(f->chkDelFK->isChecked());

        // Nothing connected: the target's type (none yet) is not the model's.
        answers.seen.clear();
        f->btnOk->click();
        EXPECT_EQ(answers.seen, QStringList{u"モデルDBと異なる移行先DBが選択されています。"_s});

        // The target first: then the missing source is said.
        {
            krtest::ModalSteps steps({MigLogon(dtMySQL, my.db, toDb)});
            f->btnDBOpenTo->click();
        }
        EXPECT_EQ(f->lblDBNameTo->text(), u"MySQL/Aurora"_s);
        EXPECT_EQ(f->lblDBConInfoTo->text(),
                  TfrmDataMigration::ConnectionText(my.db.user, my.db.host, toDb, my.db.port));
        answers.seen.clear();
        f->btnOk->click();
        EXPECT_EQ(answers.seen, QStringList{u"移行元DBに接続されていません。"_s});

        // The source, its schema chosen, the tables paired by name.
        answers.seen.clear();
        // The answer has to be in place before the click, since the question comes up while the
        // click is still being handled.
        answers.answers = {IDYES};
        {
            krtest::ModalSteps steps({MigLogon(dtPostgreSQL, pg.db, fromDb)});
            f->btnDBOpenFrom->click();
        }
        EXPECT_EQ(f->lblDBNameFrom->text(), u"PostgreSQL"_s);
        EXPECT_EQ(f->cmbFromSchema->currentText(), u"public"_s);
        ASSERT_EQ(answers.seen.size(), 1);
        EXPECT_EQ(answers.seen.first(),
                  u"移行元・移行先テーブル名を自動で関連付けしますか？\r\n(設定済みの値はいったんクリアされます。)"_s);
        for (int r : {rDept, rEmp, rMemo})
            EXPECT_EQ(g->Cells(mgStatus, r), u"テーブル名一致"_s);
        EXPECT_EQ(g->Cells(mgFromTable, rEmp), u"emp"_s);

        // Nothing ticked.
        f->btnClearAll->click();
        answers.seen.clear();
        f->btnOk->click();
        EXPECT_EQ(answers.seen, QStringList{u"移行対象をひとつ以上選択してください。"_s});

        // Two tables ticked; a column of one masked in the detail dialog.
        ClickCell(g, mgTick, rDept);
        // A click turns the tick over. btnClearAll left the cells empty, so one click on each
        // gives "1"; on a list as first opened the same click would have taken the tick away.
        ClickCell(g, mgTick, rEmp);
        EXPECT_EQ(g->Cells(mgTick, rDept), u"1"_s);
        EXPECT_EQ(g->Cells(mgTick, rEmp), u"1"_s);
        EXPECT_EQ(g->Cells(mgTick, rMemo), QString());
        // This selects the row whose table btnDetail will open. The cell is outside the tick
        // column, so the tick just set stays.
        ClickCell(g, mgToTable, rEmp);
        // The checks are in a lambda of their own so that a failed ASSERT returns to the OnShown
        // hook below, which can still close the dialog.
        auto inDetail = [&](TfrmDataMigDetail *d) {
            detailShown = true;
            EXPECT_EQ(d->windowTitle(), u"データ移行詳細"_s);
            EXPECT_EQ(d->lblTableName->text(), u"テーブル名：emp"_s);
            // The kind of value can't be chosen until a column is selected in the list, which the
            // click below does.
            EXPECT_FALSE(d->cmbSetType->isEnabled());
            // value(0) on an empty result gives a null pointer instead of reading past the end,
            // and the assertion then stops the step.
            QTreeWidgetItem *item = d->lstColumn->findItems(u"name"_s, Qt::MatchExactly).value(0);
            ASSERT_TRUE(item);
            QTest::mouseClick(d->lstColumn->viewport(), Qt::LeftButton, {},
                              d->lstColumn->visualItemRect(item).center());
            ASSERT_TRUE(d->cmbSetType->isEnabled());
            QStringList offered;
            for (int i = 0; i < d->cmbSetType->count(); ++i)
                offered << d->cmbSetType->itemText(i);
            EXPECT_EQ(offered, (QStringList{u"移行元の値"_s, u"NULL"_s, u"固定値"_s, u"マスキング"_s, u"セットしない"_s}));
            d->cmbSetType->setCurrentIndex(d->cmbSetType->findText(u"マスキング"_s));
            EXPECT_EQ(d->pagSetType->currentWidget(), d->tabMask);
            // Registration refuses an empty mask.
            answers.seen.clear();
            // The refused registration leaves the dialog open with its settings, so the mask can
            // be typed in and the same button pressed again.
            QTest::mouseClick(d->btnOk, Qt::LeftButton);
            EXPECT_EQ(answers.seen, QStringList{u"マスキング文字を設定してください。"_s});
            QTest::keyClicks(d->txtMask, u"*"_s);
            QTest::mouseClick(d->btnOk, Qt::LeftButton);
            // The list was cleared before the first press, so entry 0 is the refusal and entry 1
            // the confirmation. value(1) gives an empty string if the second message did not come,
            // where at(1) would abort the test.
            EXPECT_EQ(answers.seen.value(1), u"設定の保存が完了しました。"_s);
            EXPECT_EQ(item->text(3), u"マスキング"_s);
            EXPECT_EQ(item->text(4), u"*"_s);
            // With the setting stored there is nothing left to register, so the action is disabled
            // until something changes.
            EXPECT_FALSE(d->actOk->isEnabled());
            SavePicture(d, u"krerano-datamigdetail.png"_s);
            EXPECT_TRUE(krtest::drawnInJapaneseFont(u"マスキング文字"_s, d->font()));
            QTest::mouseClick(d->btnExit, Qt::LeftButton);
        };
        TfrmDataMigDetail::OnShown = [&](TfrmDataMigDetail *d) {
            inDetail(d);
            // A failed check leaves no dialog waiting.
            if (d->isVisible())
                d->done(QDialog::Rejected);
        };
        f->btnDetail->click();
        TfrmDataMigDetail::OnShown = nullptr;
        const TkrAttribute *name = nullptr;
        for (const TkrAttribute *a : emp->Attributes())
            if (a->ColumnName() == u"name")
                name = a;
        ASSERT_TRUE(name);
        // The stored number is the place of the choice in the offered list, counted from 0: 移行元の値
        // is 0, NULL 1, 固定値 2 and マスキング 3. Putting a new choice in the middle would change the
        // meaning of the numbers held in models.
        EXPECT_EQ(name->MigSetType(), 3);
        EXPECT_EQ(name->MigSetParam(), u"*"_s);
        EXPECT_EQ(g->Cells(mgColumns, rEmp), u"変更"_s);

        // The run.
        answers.seen.clear();
        // One answer is enough here: the model's database and the connected one are the same, so
        // the run asks just its start question.
        answers.answers = {IDYES};
        f->btnOk->click();
        ASSERT_GE(answers.seen.size(), 1);
        EXPECT_EQ(answers.seen.first(), u"データ移行を開始します。よろしいですか？"_s);
        const TkrMigResult &r = f->LastResult();
        EXPECT_TRUE(r.Clean()) << f->txtLog->text().toStdString();
        EXPECT_EQ(r.TablesTicked, 2);
        // Two rows of dept and three of emp. The source's memo row is not counted, since that
        // table was not ticked.
        EXPECT_EQ(r.RowsWritten, 5);
        QStringList log = f->txtLog->text().split(u'\n');
        ASSERT_GE(log.size(), 2);
        // The success line comes second to last, followed by the line naming the log folder. The
        // size check above keeps log.size() - 2 from going below zero.
        EXPECT_EQ(log.at(log.size() - 2), u"すべてのデータ移行が終了しました。"_s);
        EXPECT_EQ(log.last(), gOption.TempFolder + u"Logs　に結果ログを出力しました。"_s);
        EXPECT_TRUE(log.contains(u"データ移行開始"_s));
        EXPECT_TRUE(log.contains(u"外部キーの有効化開始"_s));
        EXPECT_EQ(g->Cells(mgResult, rEmp), u"3/3件成功"_s);
        EXPECT_EQ(g->Cells(mgResult, rDept), u"2/2件成功"_s);
        EXPECT_EQ(g->Cells(mgResult, rMemo), QString());
        EXPECT_TRUE(f->stsMain->PanelText(0).endsWith(u"件終了"_s)) << f->stsMain->PanelText(0).toStdString();
        // The status shows whole.
        for (QLabel *panel : f->stsMain->findChildren<QLabel *>())
            if (panel->text() == f->stsMain->PanelText(0))
                EXPECT_GE(panel->contentsRect().width(), panel->fontMetrics().horizontalAdvance(panel->text()))
                    << panel->text().toStdString();
        // The source's and the target's pairing went into the model.
        EXPECT_EQ(emp->MigTableName(), u"emp"_s);
        EXPECT_EQ(emp->MigSchema(), u"public"_s);
        // The target connection checks its foreign keys again.
        TkrDbSession *target = CatalogueModuleFor(dtMySQL)->MigSession(TkrMigSide::To);
        ASSERT_TRUE(target);
        auto q = target->open(u"SELECT @@FOREIGN_KEY_CHECKS"_s);
        ASSERT_TRUE(q && q->next());
        EXPECT_EQ(q->value(0).toInt(), 1);
        SavePicture(f, u"krerano-datamig-afterrun.png"_s);
        EXPECT_TRUE(krtest::drawnInJapaneseFont(u"すべてのデータ移行が終了しました。"_s, f->txtLog->font()));

        // A row's own source schema stays its own when the pairing is saved.
        g->SetCells(mgFromSchema, rDept, u"archive"_s);
        // dept alone now names the schema "archive", which the source doesn't have. Saving writes
        // the text of each row into its own entity, so emp must keep "public" and not take over a
        // schema common to the list.
        answers.seen.clear();
        answers.answers = {IDYES};
        f->btnSave->click();
        EXPECT_EQ(answers.seen, QStringList{u"設定を保存しますか？"_s});
        EXPECT_EQ(dept->MigSchema(), u"archive"_s);
        EXPECT_EQ(emp->MigSchema(), u"public"_s);
        // 保存 stores the pairing but not the run's options. DelData is still false in the model
        // here although the box was ticked from the start; it becomes true when the window is
        // left, as checked after OpenFromGuide.
        EXPECT_EQ(m->DataMig.DelData, false);
        f->chkOpenFolder->setChecked(false);
    });
    // The checks in the detail dialog run from a hook, so without this flag they could be skipped
    // and the test would still pass.
    EXPECT_TRUE(detailShown);
    // キャンセル kept the options in the model and closed both connections.
    EXPECT_TRUE(m->DataMig.DelData);
    EXPECT_TRUE(m->DataMig.DelFK);
    EXPECT_FALSE(CatalogueModuleFor(dtMySQL)->MigConnected(TkrMigSide::To));
    EXPECT_FALSE(CatalogueModuleFor(dtPostgreSQL)->MigConnected(TkrMigSide::From));

    // Every value in its column, the masked column masked, the third table untouched.
    EXPECT_EQ(Rows(u"SELECT dept_id, name FROM dept ORDER BY dept_id"_s),
              (QStringList{u"10|営業部"_s, u"20|R&D"_s}));
    // The casts let the server write the values as text, so the comparison doesn't depend on how
    // the driver converts them. The single "*" fills the 20 characters of VARCHAR(20), whatever
    // the length of the source's value, and a null name is masked as well. DATETIME(6) shows
    // midnight with six decimals, and the empty note of row 3 stays an empty string.
    EXPECT_EQ(Rows(u"SELECT emp_id, dept_id, name, CAST(salary AS CHAR), CAST(born AS CHAR), CAST(starts AS CHAR), "
                   "CAST(updated AS CHAR), LOWER(HEX(photo)), note FROM emp ORDER BY emp_id"_s),
              (QStringList{u"1|10|********************|12345.67|2024-02-29|12:34:56|2024-03-10 02:30:00.123456|00ff10|備考：日本語"_s,
                           u"2|20|********************|<null>|<null>|<null>|<null>|<null>|<null>"_s,
                           u"3|10|********************|-0.01|1999-12-31|00:00:00|2000-01-01 00:00:00.000000|41|"_s}));
    // The memo table was paired but not ticked, so its row stays behind in the source.
    EXPECT_EQ(Rows(u"SELECT COUNT(*) FROM memo"_s), QStringList{u"0"_s});
    // The foreign key is still in the catalogue.
    EXPECT_EQ(Rows(u"SELECT CONSTRAINT_NAME FROM information_schema.REFERENTIAL_CONSTRAINTS "
                   "WHERE CONSTRAINT_SCHEMA = '"_s + toDb + u"'"_s),
              QStringList{u"fk_emp_dept"_s});
    // The log files of each table, under a folder of its name.
    const QDir logs(gOption.TempFolder + u"Logs/"_s + toDb + u".emp"_s);
    const QStringList files = logs.entryList({u"log*.txt"_s}, QDir::Files);
    // The run writes one file for the table, and this test runs once. A second file would mean
    // that the table was loaded twice.
    ASSERT_EQ(files.size(), 1) << logs.path().toStdString();
    EXPECT_TRUE(files.first().startsWith(u"log"_s + QString::number(QDate::currentDate().year())));
    QFile lf(logs.filePath(files.first()));
    ASSERT_TRUE(lf.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(lf.readAll());
    EXPECT_TRUE(text.contains(u"移行終了 3/3件の成功\r\n"_s)) << text.toStdString();
}

TEST_F(MigrationWindow, EscapeAfterTheFirstBatchCountsWhatArrivedAndACommitCountOfZeroIsRefused)
{
    Source(u"CREATE TABLE big (id INTEGER PRIMARY KEY, label VARCHAR(30))"_s);
    // With a commit count of 1000 these rows make three batches of 1000, 1000 and 500, so there is
    // work left when the run is interrupted after the first.
    Source(u"INSERT INTO big SELECT g, '行' || g FROM generate_series(1, 2500) g"_s);
    Target(u"CREATE TABLE big (label VARCHAR(30), id INTEGER PRIMARY KEY)"_s);
    TfrmERD *w = TargetModel();
    (void)w;
    krtest::MsgBoxScript answers;
    int commits = 0;
    OpenFromGuide([&](TfrmDataMigration *f) {
        ConnectBoth(f, answers);
        const int row = f->RowOf(u"big"_s);
        ASSERT_GT(row, 0);
        EXPECT_EQ(f->grdTableList->Cells(mgFromTable, row), u"big"_s);
        // An empty commit count is no count.
        f->txtCommit->clear();
        QTest::keyClicks(f->txtCommit, u"0"_s);
        answers.seen.clear();
        f->btnOk->click();
        // The count is checked before anything is started: the sole message is the refusal, the
        // focus goes to the field to be corrected, and the log stays empty.
        EXPECT_EQ(answers.seen, QStringList{u"コミット件数には1以上を入力してください。"_s});
        EXPECT_EQ(f->focusWidget(), f->txtCommit);
        EXPECT_TRUE(f->txtLog->text().isEmpty());

        f->txtCommit->clear();
        QTest::keyClicks(f->txtCommit, u"1000"_s);
        // Escape as the first batch is committed.
        TfrmDataMigration::BeforeCommit = [&](TfrmDataMigration *form, int, qint64) {
            // Escape is sent once, on the first call. The batch being committed at that moment
            // still goes through, and the run stops before a second one arrives, which gives the
            // 1000 rows expected below.
            if (++commits == 1)
                QTest::keyClick(form->grdTableList, Qt::Key_Escape);
        };
        answers.seen.clear();
        answers.answers = {IDYES};
        f->btnOk->click();
        TfrmDataMigration::BeforeCommit = nullptr;
        const TkrMigResult &r = f->LastResult();
        // A stopped run is neither clean nor undone: what was committed stays in the target and is
        // counted, and the log ends with the interruption in place of the success line.
        EXPECT_TRUE(r.Stopped);
        EXPECT_FALSE(r.Clean());
        EXPECT_EQ(r.RowsWritten, 1000);
        const QStringList log = f->txtLog->text().split(u'\n');
        EXPECT_TRUE(log.contains(u"処理が中断されました。"_s)) << f->txtLog->text().toStdString();
        EXPECT_FALSE(log.contains(u"すべてのデータ移行が終了しました。"_s));
        EXPECT_TRUE(log.contains(r.FinalText));
        // The first number is what arrived and the second what the source holds, both with a
        // thousands separator.
        EXPECT_EQ(f->grdTableList->Cells(mgResult, row), u"1,000/2,500件成功"_s);
        // The window stays open after a run.
        EXPECT_TRUE(f->isVisible());
    });
    EXPECT_GE(commits, 1);
    // Since id is the primary key, 1000 rows between 1 and 1000 can only be the numbers 1 to 1000
    // without a gap, which is the first batch as a whole.
    EXPECT_EQ(Rows(u"SELECT COUNT(*), MIN(id), MAX(id) FROM big"_s), QStringList{u"1000|1|1000"_s});
}

// Tables deleted in the model while the window is open, one of them while
// its detail dialog shows it: their rows leave the list, the detail's save
// passes over the gone columns, and the run copies what is left.
TEST_F(MigrationWindow, TablesDeletedWhileTheWindowIsOpenLeaveTheList)
{
    StaffTables();
    TfrmERD *w = TargetModel();
    TkrModelInstance *m = w->Model()->Instance();
    krtest::MsgBoxScript answers;
    bool detailShown = false;
    OpenFromGuide([&](TfrmDataMigration *f) {
        ConnectBoth(f, answers);
        TkrStringGrid *g = f->grdTableList;
        const int rEmp = f->RowOf(u"emp"_s);
        ASSERT_GT(rEmp, 0);
        ClickCell(g, mgToTable, rEmp);
        TfrmDataMigDetail::OnShown = [&](TfrmDataMigDetail *d) {
            detailShown = true;
            QTreeWidgetItem *item = d->lstColumn->findItems(u"name"_s, Qt::MatchExactly).value(0);
            ASSERT_TRUE(item);
            QTest::mouseClick(d->lstColumn->viewport(), Qt::LeftButton, {},
                              d->lstColumn->visualItemRect(item).center());
            // This leaves a change in the dialog that has not been registered, so that closing it
            // asks whether to save while the table it belongs to is gone.
            d->cmbSetType->setCurrentIndex(d->cmbSetType->findText(u"NULL"_s));
            // Elsewhere in the program both tables go.
            delete m->Entities().FindPName(u"memo"_s, false);
            // The dialog is showing emp when its entity is deleted. Answering yes to the question
            // below makes the dialog save for columns that no longer exist.
            delete m->Entities().FindPName(u"emp"_s, false);
            answers.seen.clear();
            answers.answers = {IDYES};
            QTest::mouseClick(d->btnExit, Qt::LeftButton);
            EXPECT_EQ(answers.seen, QStringList{u"情報が変更されています。保存しますか？"_s});
            if (d->isVisible())
                d->done(QDialog::Rejected);
        };
        f->btnDetail->click();
        TfrmDataMigDetail::OnShown = nullptr;
        // Pending events are handled before the list is examined, so an update that was posted and
        // not done at once has also taken place.
        QCoreApplication::processEvents();
        EXPECT_EQ(f->RowOf(u"emp"_s), -1);
        EXPECT_EQ(f->RowOf(u"memo"_s), -1);
        const int rDept = f->RowOf(u"dept"_s);
        ASSERT_GT(rDept, 0);
        // The header and dept.
        EXPECT_EQ(g->RowCount(), 2);
        EXPECT_EQ(g->Cells(mgEntity, rDept), u"dept"_s);

        answers.seen.clear();
        answers.answers = {IDYES};
        f->btnOk->click();
        const TkrMigResult &r = f->LastResult();
        EXPECT_TRUE(r.Clean()) << f->txtLog->text().toStdString();
        // The deleted tables were ticked when the window opened, but their ticks went with their
        // rows. The run counts dept alone, with its two rows.
        EXPECT_EQ(r.TablesTicked, 1);
        EXPECT_EQ(r.RowsWritten, 2);
        EXPECT_EQ(g->Cells(mgResult, rDept), u"2/2件成功"_s);
    });
    EXPECT_TRUE(detailShown);
    EXPECT_EQ(Rows(u"SELECT dept_id, name FROM dept ORDER BY dept_id"_s),
              (QStringList{u"10|営業部"_s, u"20|R&D"_s}));
    // Deleting an entity changes the model and not the database: the table is still there in the
    // target, and nothing was copied into it.
    EXPECT_EQ(Rows(u"SELECT COUNT(*) FROM emp"_s), QStringList{u"0"_s});
}

// A model reversed from one MariaDB database, the target connected to
// another on the same server: the target's logon opens with the model's
// type though the source was logged on with another, and the run asks which
// database the rows go into; "はい" writes them into the connected one, as the
// list then shows, and the model's own stays as it was.
TEST_F(MigrationWindow, TheTargetLogonTakesTheModelsTypeAndTheRunAsksWhichDatabaseTheRowsGoInto)
{
    Source(u"CREATE TABLE t (id INTEGER PRIMARY KEY, label VARCHAR(10))"_s);
    Source(u"INSERT INTO t VALUES (1, 'a'), (2, 'b')"_s);
    // A third database, on the same server as the target. The model is read from this one while
    // the window connects to toDb, so the schema names in the model and the connected database
    // differ.
    const QString modelDb = my.Create("miguiya", u" CHARACTER SET utf8mb4"_s);
    TkrQtSqlSession ya;
    ASSERT_TRUE(ya.connect(my.ParamsFor(modelDb)));
    ASSERT_TRUE(ya.execute(u"CREATE TABLE t (id INTEGER PRIMARY KEY, label VARCHAR(10))"_s));
    Target(u"CREATE TABLE t (id INTEGER PRIMARY KEY, label VARCHAR(10))"_s);
    TfrmERD *w = main->NewModel();
    TkrModelInstance *m = w->Model()->Instance();
    m->DBOption.DBType = dtMySQL;
    {
        TdmMySQL reader;
        reader.Connect(my.ParamsFor(modelDb));
        ReadSchema(reader, *m, modelDb);
        reader.Disconnect();
    }
    TkrEntityInstance *t = m->Entities().FindPName(u"t"_s, false);
    ASSERT_TRUE(t);
    // The run's question depends on this name: it is the model's database, which is compared with
    // the connected one.
    ASSERT_EQ(t->Schema(), modelDb);
    krtest::MsgBoxScript answers;
    OpenFromGuide([&](TfrmDataMigration *f) {
        // The source first: the last logon is then of PostgreSQL.
        answers.answers = {IDYES};
        {
            krtest::ModalSteps steps({MigLogon(dtPostgreSQL, pg.db, fromDb)});
            f->btnDBOpenFrom->click();
        }
        // -1 is no entry of the list, so the check below also fails if the step did not run.
        int shownType = -1;
        {
            krtest::ModalSteps steps({[&](QWidget *d) {
                                          // The type is read before MigLogon sets it, as
                                          // afterwards it would be the test's own choice and not
                                          // what the dialog opened with.
                                          shownType = Child<TkrComboBox>(d, "cmbDatabaseType")->currentIndex();
                                          MigLogon(dtMySQL, my.db, toDb)(d);
                                      }});
            f->btnDBOpenTo->click();
        }
        EXPECT_EQ(shownType, int(dtMySQL));
        const int row = f->RowOf(u"t"_s);
        ASSERT_GT(row, 0);
        // Connecting to another database does not change the list by itself. The row goes on
        // naming the model's database until the question is answered.
        EXPECT_EQ(f->grdTableList->Cells(mgToSchema, row), modelDb);
        // Cancel runs nothing.
        answers.seen.clear();
        answers.answers = {IDCANCEL};
        f->btnOk->click();
        ASSERT_EQ(answers.seen.size(), 1);
        // arg fills both places of each marker at once: %1 is the model's database and %2 the
        // connected one.
        EXPECT_EQ(answers.seen.first(),
                  u"モデルのデータベース「%1」と、接続しているデータベース「%2」が異なります。\n\n"
                  u"接続しているデータベース「%2」に移行しますか？\n"
                  u"（「いいえ」を選ぶと、モデルのデータベース「%1」に移行します）"_s.arg(modelDb, toDb));
        EXPECT_TRUE(f->txtLog->text().isEmpty());
        answers.seen.clear();
        // The question about the database came first in the cancelled attempt, so the first yes
        // chooses the connected one and the second starts the run.
        answers.answers = {IDYES, IDYES};
        f->btnOk->click();
        EXPECT_EQ(answers.seen.size(), 2);
        EXPECT_TRUE(f->LastResult().Clean()) << f->txtLog->text().toStdString();
        EXPECT_EQ(f->grdTableList->Cells(mgToSchema, row), toDb);
    });
    EXPECT_EQ(Rows(u"SELECT id, label FROM t ORDER BY id"_s), (QStringList{u"1|a"_s, u"2|b"_s}));
    // The table in the model's own database has the same name and columns, so rows sent to the
    // wrong place would have gone in without an error. Its count of 0 shows that they did not.
    EXPECT_EQ(cattest::QueryRows(ya, u"SELECT COUNT(*) FROM t"_s), QStringList{u"0"_s});
}

namespace {
// The window's run of its ticked tables, started with "はい".
void RunOnce(TfrmDataMigration *f, krtest::MsgBoxScript &answers)
{
    // The messages are cleared first, so a caller sees those of this run alone, and the one yes is
    // for the start question. Both sides must be connected and at least one table ticked.
    answers.seen.clear();
    answers.answers = {IDYES};
    f->btnOk->click();
    EXPECT_TRUE(f->LastResult().Clean()) << f->txtLog->text().toStdString();
}
} // namespace

// The results of a run belong to the connections it ran between: once a side
// is connected again, or closed, the list no longer shows them, as the log
// and the status bar no longer do; the pairing's status goes with the source.
TEST_F(MigrationWindow, ARunsResultsGoWhenASideIsConnectedAgainOrClosed)
{
    Source(u"CREATE TABLE t (id INTEGER PRIMARY KEY, label VARCHAR(10))"_s);
    Source(u"INSERT INTO t VALUES (1, 'a'), (2, 'b')"_s);
    Target(u"CREATE TABLE t (id INTEGER PRIMARY KEY, label VARCHAR(10))"_s);
    TargetModel();
    krtest::MsgBoxScript answers;
    OpenFromGuide([&](TfrmDataMigration *f) {
        ConnectBoth(f, answers);
        const int row = f->RowOf(u"t"_s);
        ASSERT_GT(row, 0);
        // Connecting the target asks nothing about pairing, so no answer is set up here, unlike
        // for the source below.
        auto connectTo = [&] {
            krtest::ModalSteps steps({MigLogon(dtMySQL, my.db, toDb)});
            f->btnDBOpenTo->click();
        };
        auto connectFrom = [&] {
            // The pairing made stays.
            answers.answers = {IDNO};
            krtest::ModalSteps steps({MigLogon(dtPostgreSQL, pg.db, fromDb)});
            f->btnDBOpenFrom->click();
        };
        // The pairing's status says what the source it was made with held:
        // it goes with that source.
        const struct
        {
            // The change is what the case does after a run. The follow-up connects the side again
            // where the change closed it, so the next case can run. The last member says whether
            // the change touches the source, in which case the pairing's status is expected to go
            // too.
            const char *what;
            std::function<void()> change, after;
            bool source;
        } cases[] = {
            {"target connected again", connectTo, {}, false},
            {"source connected again", connectFrom, {}, true},
            {"target closed", [&] { f->btnDBCloseTo->click(); }, connectTo, false},
            {"source closed", [&] { f->btnDBCloseFrom->click(); }, connectFrom, true},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.what);
            RunOnce(f, answers);
            ASSERT_FALSE(f->grdTableList->Cells(mgResult, row).isEmpty());
            ASSERT_FALSE(f->stsMain->PanelText(0).isEmpty());
            // The status is remembered from before the change, because a change on the target's
            // side must leave it exactly as it was.
            const QString status = f->grdTableList->Cells(mgStatus, row);
            ASSERT_FALSE(status.isEmpty());
            c.change();
            EXPECT_EQ(f->grdTableList->Cells(mgStatus, row), c.source ? QString() : status);
            EXPECT_EQ(f->grdTableList->Cells(mgResult, row), QString());
            EXPECT_EQ(f->stsMain->PanelText(0), QString());
            EXPECT_TRUE(f->txtLog->text().isEmpty()) << f->txtLog->text().toStdString();
            // What the user set stays.
            EXPECT_EQ(f->grdTableList->Cells(mgFromTable, row), u"t"_s);
            EXPECT_EQ(f->grdTableList->Cells(mgTick, row), u"1"_s);
            // A case that merely connects again has an empty function here, and calling that would
            // throw.
            if (c.after)
                c.after();
            // After a case on the source's side the status is empty, as connectFrom answers no to
            // the pairing. The next case starts by requiring a status, so the source is connected
            // once more with yes.
            if (f->grdTableList->Cells(mgStatus, row).isEmpty()) {
                // Paired again by name.
                answers.answers = {IDYES};
                krtest::ModalSteps steps({MigLogon(dtPostgreSQL, pg.db, fromDb)});
                f->btnDBOpenFrom->click();
                ASSERT_EQ(f->grdTableList->Cells(mgStatus, row), u"テーブル名一致"_s);
            }
        }
    });
    // Four runs have copied the same two rows. There are still two because the target is emptied
    // before each load; otherwise the primary key would have refused the second run's rows.
    EXPECT_EQ(Rows(u"SELECT id, label FROM t ORDER BY id"_s), (QStringList{u"1|a"_s, u"2|b"_s}));
}

// 接続 pressed on a side that is connected, and the logon then left by
// キャンセル, straight away or after a logon the server refused, leaves the
// side connected as it was: the panel still names the connection, the source
// keeps its schemas, and the run goes through both.
// PostgreSQL into MariaDB, values the target's columns would hold as
// others: a whole number past 2^53 into DOUBLE, past 2^24 into FLOAT, a
// time of day into DATETIME, a DATETIME into TIME. Each row is refused and
// named, the final line counts them; a timestamptz arrives as its UTC wall
// clock, named.
TEST_F(MigrationWindow, ValuesTheTargetWouldChangeAreRefusedAndCountedInTheFinalLine)
{
    Source(u"CREATE TABLE kinds (id INTEGER PRIMARY KEY, big NUMERIC(30,0), i INTEGER, tm TIME, ts TIMESTAMP, "
           "tz TIMESTAMPTZ)"_s);
    // Rows 1 to 4 each hold one value that can't arrive unchanged: a number past 2^53 =
    // 9007199254740992, then 16777217 = 2^24 + 1, a time for a DATETIME, and a date-time for a
    // TIME. Row 5 holds the two limits themselves, which the columns can represent exactly, so it
    // must be accepted.
    Source(u"INSERT INTO kinds VALUES (1, 12345678901234567890, 5, NULL, NULL, NULL), "
           "(2, 3, 16777217, NULL, NULL, NULL), (3, 4, 6, '11:11:11', NULL, NULL), "
           "(4, 5, 7, NULL, '2024-03-10 02:30:00', NULL), "
           "(5, 9007199254740992, 16777216, NULL, NULL, '2024-03-10 02:30:00+09')"_s);
    Target(u"CREATE TABLE kinds (id INTEGER PRIMARY KEY, big DOUBLE, i FLOAT, tm DATETIME, ts TIME, "
           "tz DATETIME)"_s);
    TargetModel();
    krtest::MsgBoxScript answers;
    OpenFromGuide([&](TfrmDataMigration *f) {
        ConnectBoth(f, answers);
        const int row = f->RowOf(u"kinds"_s);
        ASSERT_GT(row, 0);
        answers.seen.clear();
        answers.answers = {IDYES};
        f->btnOk->click();
        const TkrMigResult &r = f->LastResult();
        const QString log = f->txtLog->text();
        EXPECT_FALSE(r.Clean()) << log.toStdString();
        // Four rows refused out of five, which is also where the "1/5" in the list comes from. A
        // refused row does not stop the others.
        EXPECT_EQ(r.RowsRefused, 4) << log.toStdString();
        EXPECT_FALSE(log.contains(u"すべてのデータ移行が終了しました。"_s)) << log.toStdString();
        const QStringList lines = log.split(u'\n');
        const auto final = std::find_if(lines.cbegin(), lines.cend(),
                                        [](const QString &l) { return l.startsWith(u"データ移行を終了しました。"_s); });
        // The iterator is read just below, so its being the end has to stop the step first.
        ASSERT_NE(final, lines.cend()) << log.toStdString();
        EXPECT_TRUE(final->trimmed().endsWith(u"拒否 4 件"_s)) << log.toStdString();
        EXPECT_TRUE(log.contains(u"kinds.tz: 時差付きの日時 (timestamp with time zone) は UTC の日時で移行します。"_s))
            << log.toStdString();
        EXPECT_EQ(f->grdTableList->Cells(mgResult, row), u"1/5件成功"_s);
    });
    // The numbers are compared inside the server, so the result doesn't depend on how a DOUBLE or
    // FLOAT is printed. 02:30 at +09 is 17:30 UTC on the day before, hence 2024-03-09.
    EXPECT_EQ(Rows(u"SELECT id, big = 9007199254740992, i = 16777216, CAST(tz AS CHAR) FROM kinds"_s),
              QStringList{u"5|1|1|2024-03-09 17:30:00"_s});
    QStringList text;
    // The log files lie in a folder for each table, so the search goes through the subfolders. The
    // values are looked for in the files' joined text.
    for (QDirIterator it(gOption.TempFolder + u"Logs"_s, {u"log*.txt"_s}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
        QFile lf(it.next());
        ASSERT_TRUE(lf.open(QIODevice::ReadOnly));
        text << QString::fromUtf8(lf.readAll());
    }
    for (const QString &named : {u"12345678901234567890"_s, u"16777217"_s, u"11:11:11"_s, u"2024-03-10 02:30:00"_s})
        EXPECT_TRUE(text.join(u'\n').contains(named)) << named.toStdString() << "\n"
                                                         << text.join(u'\n').toStdString();
}

TEST_F(MigrationWindow, ALogonLeftByCancelKeepsTheSidesConnection)
{
    Source(u"CREATE TABLE t (id INTEGER PRIMARY KEY, label VARCHAR(10))"_s);
    Source(u"INSERT INTO t VALUES (1, 'a')"_s);
    Target(u"CREATE TABLE t (id INTEGER PRIMARY KEY, label VARCHAR(10))"_s);
    TargetModel();
    krtest::MsgBoxScript answers;
    OpenFromGuide([&](TfrmDataMigration *f) {
        ConnectBoth(f, answers);
        // The panel's texts and the list of schemas are noted while both sides are connected.
        // After each case they must be the same again.
        const QString fromName = f->lblDBNameFrom->text(), fromInfo = f->lblDBConInfoFrom->text();
        const QString toName = f->lblDBNameTo->text(), toInfo = f->lblDBConInfoTo->text();
        ASSERT_EQ(fromName, u"PostgreSQL"_s);
        ASSERT_EQ(toName, u"MySQL/Aurora"_s);
        const QStringList schemas = [&] {
            QStringList l;
            for (int i = 0; i < f->cmbFromSchema->count(); ++i)
                l << f->cmbFromSchema->itemText(i);
            return l;
        }();
        const struct
        {
            bool from;
            bool refused;
        } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
        // The four cases follow one another in the same window without reconnecting, so a
        // connection lost in one would also show in those after it.
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.from ? "source" : "target") + (c.refused ? ", refused first" : ""));
            answers.seen.clear();
            bool seen = false;
            krtest::ModalSteps steps({[&](QWidget *d) {
                seen = true;
                EXPECT_EQ(d->objectName(), u"frmLogonMig"_s);
                if (c.refused) {
                    // A port no server listens on.
                    SetText(d, c.from ? "txtPGSPort" : "txtMySPort", u"1"_s);
                    // The refused logon leaves the dialog open, which is why the next line can
                    // press btnCancel on the same one.
                    Child<QAbstractButton>(d, "btnOk")->click();
                }
                Child<QAbstractButton>(d, "btnCancel")->click();
            }});
            (c.from ? f->btnDBOpenFrom : f->btnDBOpenTo)->click();
            EXPECT_TRUE(seen);
            // The refusal shows one message. Leaving by キャンセル shows none, and in particular does
            // not ask about pairing the tables again.
            EXPECT_EQ(answers.seen.size(), c.refused ? 1 : 0) << answers.seen.join(u'\n').toStdString();
            EXPECT_EQ(f->lblDBNameFrom->text(), fromName);
            EXPECT_EQ(f->lblDBConInfoFrom->text(), fromInfo);
            EXPECT_EQ(f->lblDBNameTo->text(), toName);
            EXPECT_EQ(f->lblDBConInfoTo->text(), toInfo);
            EXPECT_TRUE(dmPostgreSQL().MigConnected(TkrMigSide::From));
            EXPECT_TRUE(dmMySQL().MigConnected(TkrMigSide::To));
            QStringList now;
            for (int i = 0; i < f->cmbFromSchema->count(); ++i)
                now << f->cmbFromSchema->itemText(i);
            EXPECT_EQ(now, schemas);
            EXPECT_EQ(f->cmbFromSchema->currentText(), u"public"_s);
        }
        // The run proves that both connections still work, which the panel's texts and
        // MigConnected alone would not.
        RunOnce(f, answers);
        EXPECT_EQ(f->LastResult().RowsWritten, 1);
    });
    EXPECT_EQ(Rows(u"SELECT id, label FROM t ORDER BY id"_s), QStringList{u"1|a"_s});
}

// The other way: MariaDB into PostgreSQL, with the target's columns in
// another order and a trigger that must not run during the load.
class MigrationWindowToPg : public krtest::MainWindowFixture
{
protected:
    // As in MigrationWindow but with the sides exchanged: the source database is made in MariaDB
    // and the target in PostgreSQL. The logs again go into the fixture's own directory.
    void SetUp() override
    {
        krtest::clearSettingsStore();
        MainWindowFixture::SetUp();
        ASSERT_TRUE(pg.Open("KR_TEST_PG", u"QPSQL"_s)) << pg.Failure().toStdString();
        ASSERT_TRUE(my.Open("KR_TEST_MYSQL", u"QMYSQL"_s)) << my.Failure().toStdString();
        fromDb = my.Create("miguimf", u" CHARACTER SET utf8mb4"_s);
        toDb = pg.Create("miguipt");
        ASSERT_TRUE(from.connect(my.ParamsFor(fromDb))) << from.lastError().text.toStdString();
        ASSERT_TRUE(to.connect(pg.ParamsFor(toDb))) << to.lastError().text.toStdString();
        gOption.TempFolder = dir.path() + u"/temp/"_s;
    }
    void TearDown() override
    {
        // This hook refers to locals of the test, as in the other fixture, and is cleared here for
        // a test that an assertion ended early.
        TfrmDataMigration::OnShown = nullptr;
        DisconnectAll();
        MainWindowFixture::TearDown();
    }
    cattest::TestDatabases pg, my;
    QString fromDb, toDb;
    TkrQtSqlSession from, to;
};

TEST_F(MigrationWindowToPg, ANewUserMigratesFromMariaDBIntoPostgreSQLWithTheTriggersOff)
{
    for (const QString &sql :
         {u"CREATE TABLE item (item_id INTEGER PRIMARY KEY, title VARCHAR(30) NOT NULL, price DECIMAL(10,2), "
          "made DATE, stamp DATETIME(3), raw BLOB) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4"_s,
          u"INSERT INTO item VALUES (1, '日本語の品名', 99.90, '2025-01-31', '2025-01-31 23:59:59.500', X'CAFE'), "
          "(2, 'plain', NULL, NULL, NULL, NULL)"_s})
        ASSERT_TRUE(from.execute(sql)) << from.lastError().text.toStdString();
    // The statements run in the order listed: the table and the function have to exist before the
    // trigger that uses them. The trigger overwrites title on insert, so if it fired during the
    // load, "spoilt" would stand in place of the source's titles.
    for (const QString &sql :
         {u"CREATE TABLE item (raw BYTEA, stamp TIMESTAMP(3), made DATE, price NUMERIC(10,2), "
          "title VARCHAR(30) NOT NULL, item_id INTEGER PRIMARY KEY)"_s,
          u"CREATE FUNCTION spoil() RETURNS trigger AS $$ BEGIN NEW.title := 'spoilt'; RETURN NEW; END $$ "
          "LANGUAGE plpgsql"_s,
          u"CREATE TRIGGER trg_spoil BEFORE INSERT ON item FOR EACH ROW EXECUTE FUNCTION spoil()"_s})
        ASSERT_TRUE(to.execute(sql)) << to.lastError().text.toStdString();
    TfrmERD *w = krtest::PgSchemaModel(main.get(), pg.ParamsFor(toDb));
    ASSERT_TRUE(w->Model()->Instance()->Entities().FindPName(u"item"_s, false));
    krtest::MsgBoxScript answers;
    Trigger("actDataMigrate");
    TfrmDataMigNavigation *guide = MigrationGuide(main.get());
    ASSERT_TRUE(guide);
    guide->pagNavi->setCurrentIndex(5);
    bool shown = false;
    // The window's work is done in this hook because the click on the link further down returns
    // only when the window is closed, which the hook's last line does.
    TfrmDataMigration::OnShown = [&](TfrmDataMigration *f) {
        shown = true;
        {
            krtest::ModalSteps steps({MigLogon(dtPostgreSQL, pg.db, toDb)});
            f->btnDBOpenTo->click();
        }
        answers.answers = {IDYES};
        {
            krtest::ModalSteps steps({MigLogon(dtMySQL, my.db, fromDb)});
            f->btnDBOpenFrom->click();
        }
        // A MariaDB source has no schemas below the database, so the list offers the database's
        // own name.
        EXPECT_EQ(f->cmbFromSchema->currentText(), fromDb);
        const int row = f->RowOf(u"item"_s);
        ASSERT_GT(row, 0);
        EXPECT_EQ(f->grdTableList->Cells(mgStatus, row), u"テーブル名一致"_s);
        answers.seen.clear();
        answers.answers = {IDYES};
        f->btnOk->click();
        EXPECT_TRUE(f->LastResult().Clean()) << f->txtLog->text().toStdString();
        EXPECT_EQ(f->grdTableList->Cells(mgResult, row), u"2/2件成功"_s);
        f->btnCancel->click();
    };
    QTest::mouseClick(guide->Link(u"lblDataMigration"_s), Qt::LeftButton);
    TfrmDataMigration::OnShown = nullptr;
    ASSERT_TRUE(shown);
    QStringList rows;
    // The server turns the values into text, and the binary column into hex, so the comparison
    // doesn't depend on the driver's conversions.
    auto q = to.open(u"SELECT item_id, title, price::text, made::text, stamp::text, encode(raw, 'hex') FROM item "
                     "ORDER BY item_id"_s);
    ASSERT_TRUE(q);
    while (q->next()) {
        QStringList cells;
        // The null test comes first, because a null turned into a string would look the same as an
        // empty one.
        for (int i = 0; i < q->fieldCount(); ++i)
            cells << (q->isNull(i) ? u"<null>"_s : q->value(i).toString());
        rows << cells.join(u'|');
    }
    // PostgreSQL leaves out trailing zeros of the seconds, so the source's 23:59:59.500 is shown
    // as 23:59:59.5.
    EXPECT_EQ(rows, (QStringList{u"1|日本語の品名|99.90|2025-01-31|2025-01-31 23:59:59.5|cafe"_s,
                                 u"2|plain|<null>|<null>|<null>|<null>"_s}));
    // The trigger is on again.
    auto t = to.open(u"SELECT tgenabled FROM pg_trigger WHERE tgname = 'trg_spoil'"_s);
    ASSERT_TRUE(t && t->next());
    // "O" is PostgreSQL's mark for a trigger in its normal enabled state; a disabled one has "D".
    EXPECT_EQ(t->value(0).toString(), u"O"_s);
}

// Values the target's columns would hold as others: a whole number past
// 2^53 into double precision, past 2^24 into real, a time of day into a
// date-time. Each row is refused and named, the run ends without its success
// line; a date-time without a zone arrives as the same instant in a database
// whose zone is Asia/Tokyo.
TEST_F(MigrationWindowToPg, ValuesTheTargetWouldChangeAreRefusedAndTheZoneRuleHolds)
{
    // Rows 1 to 3 each hold one value that the target would change: 2^53 + 1, 2^24 + 1, and a time
    // of day for a TIMESTAMP. Row 4 holds 2^53 and 2^24 themselves, which double precision and
    // real represent exactly.
    for (const QString &sql :
         {u"CREATE TABLE kinds (id INTEGER PRIMARY KEY, big BIGINT, i INTEGER, tm TIME, ts DATETIME) "
          "ENGINE=InnoDB"_s,
          u"INSERT INTO kinds VALUES (1, 9007199254740993, 5, NULL, NULL), (2, 3, 16777217, NULL, NULL), "
          "(3, 4, 6, '11:11:11', NULL), (4, 9007199254740992, 16777216, NULL, '2024-03-10 02:30:00')"_s})
        ASSERT_TRUE(from.execute(sql)) << from.lastError().text.toStdString();
    // A setting on the database applies to sessions opened afterwards. The window's connection,
    // made later, works in Asia/Tokyo, while the fixture's session was already open and keeps its
    // own zone.
    ASSERT_TRUE(pg.admin.execute(u"ALTER DATABASE %1 SET timezone = 'Asia/Tokyo'"_s.arg(toDb)));
    ASSERT_TRUE(to.execute(u"CREATE TABLE kinds (id INTEGER PRIMARY KEY, big DOUBLE PRECISION, i REAL, "
                           "tm TIMESTAMP, ts TIMESTAMPTZ)"_s))
        << to.lastError().text.toStdString();
    TfrmERD *w = krtest::PgSchemaModel(main.get(), pg.ParamsFor(toDb));
    ASSERT_TRUE(w->Model()->Instance()->Entities().FindPName(u"kinds"_s, false));
    krtest::MsgBoxScript answers;
    Trigger("actDataMigrate");
    TfrmDataMigNavigation *guide = MigrationGuide(main.get());
    ASSERT_TRUE(guide);
    guide->pagNavi->setCurrentIndex(5);
    bool shown = false;
    TfrmDataMigration::OnShown = [&](TfrmDataMigration *f) {
        shown = true;
        {
            krtest::ModalSteps steps({MigLogon(dtPostgreSQL, pg.db, toDb)});
            f->btnDBOpenTo->click();
        }
        answers.answers = {IDYES};
        {
            krtest::ModalSteps steps({MigLogon(dtMySQL, my.db, fromDb)});
            f->btnDBOpenFrom->click();
        }
        const int row = f->RowOf(u"kinds"_s);
        ASSERT_GT(row, 0);
        answers.seen.clear();
        answers.answers = {IDYES};
        f->btnOk->click();
        const TkrMigResult &r = f->LastResult();
        const QString log = f->txtLog->text();
        EXPECT_FALSE(r.Clean()) << log.toStdString();
        // Three of the four rows are refused, which agrees with the "1/4" in the list.
        EXPECT_EQ(r.RowsRefused, 3) << log.toStdString();
        EXPECT_FALSE(log.contains(u"すべてのデータ移行が終了しました。"_s)) << log.toStdString();
        EXPECT_TRUE(log.contains(u"拒否 3 件"_s)) << log.toStdString();
        EXPECT_TRUE(log.contains(u"kinds.ts: 時差のない日時 (datetime) は UTC の日時として移行します。"_s))
            << log.toStdString();
        EXPECT_EQ(f->grdTableList->Cells(mgResult, row), u"1/4件成功"_s);
        f->btnCancel->click();
    };
    QTest::mouseClick(guide->Link(u"lblDataMigration"_s), Qt::LeftButton);
    TfrmDataMigration::OnShown = nullptr;
    ASSERT_TRUE(shown);
    // The expected instant is written with +00, so the comparison holds in whatever zone this
    // session has. Had 02:30 been taken as Tokyo time, it would be 17:30 UTC on the day before and
    // the last column would be false.
    EXPECT_EQ(cattest::QueryRows(to, u"SELECT id, big = 9007199254740992, i = 16777216, ts = '2024-03-10 02:30:00+00' "
                                     "FROM kinds ORDER BY id"_s),
              QStringList{u"4|true|true|true"_s});
    // The log file of the table names each refused value.
    const QDir logs(gOption.TempFolder + u"Logs/public.kinds"_s);
    // For a PostgreSQL target the folder is named by schema and table, where a MariaDB target
    // gives database and table.
    const QStringList files = logs.entryList({u"log*.txt"_s}, QDir::Files);
    ASSERT_EQ(files.size(), 1) << logs.path().toStdString();
    QFile lf(logs.filePath(files.first()));
    ASSERT_TRUE(lf.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(lf.readAll());
    for (const QString &named : {u"9007199254740993"_s, u"16777217"_s, u"11:11:11"_s})
        EXPECT_TRUE(text.contains(named)) << named.toStdString() << "\n" << text.toStdString();
}

// A user who picks the same database on both sides keeps the rows: the run
// is refused before the target is emptied, and the table is named.
TEST_F(MigrationWindowToPg, TheSameDatabaseOnBothSidesIsRefusedAndTheRowsStay)
{
    // The table is created and filled through the target's session alone, as this test uses that
    // database for both sides.
    for (const QString &sql : {u"CREATE TABLE price (id INTEGER PRIMARY KEY, amount NUMERIC(10,2))"_s,
                               u"INSERT INTO price VALUES (1, 150.50), (2, 9.99)"_s})
        ASSERT_TRUE(to.execute(sql)) << to.lastError().text.toStdString();
    TfrmERD *w = krtest::PgSchemaModel(main.get(), pg.ParamsFor(toDb));
    ASSERT_TRUE(w->Model()->Instance()->Entities().FindPName(u"price"_s, false));
    krtest::MsgBoxScript answers;
    Trigger("actDataMigrate");
    TfrmDataMigNavigation *guide = MigrationGuide(main.get());
    ASSERT_TRUE(guide);
    guide->pagNavi->setCurrentIndex(5);
    bool shown = false;
    TfrmDataMigration::OnShown = [&](TfrmDataMigration *f) {
        shown = true;
        {
            krtest::ModalSteps steps({MigLogon(dtPostgreSQL, pg.db, toDb)});
            f->btnDBOpenTo->click();
        }
        answers.answers = {IDYES};
        {
            // The same parameters as for the target just above, so source and target are one and
            // the same table.
            krtest::ModalSteps steps({MigLogon(dtPostgreSQL, pg.db, toDb)});
            f->btnDBOpenFrom->click();
        }
        const int row = f->RowOf(u"price"_s);
        ASSERT_GT(row, 0);
        EXPECT_TRUE(f->chkDelData->isChecked());
        answers.seen.clear();
        // The yes starts the run and the OK closes the message that refuses it. The refusal thus
        // comes after the user's consent, but before any row is touched.
        answers.answers = {IDYES, IDOK};
        f->btnOk->click();
        ASSERT_EQ(answers.seen.size(), 2) << answers.seen.join(u'\n').toStdString();
        EXPECT_TRUE(answers.seen.at(1).startsWith(u"移行元と移行先が同じテーブルのため、移行できません"_s))
            << answers.seen.at(1).toStdString();
        EXPECT_TRUE(answers.seen.at(1).contains(u"public.price"_s)) << answers.seen.at(1).toStdString();
        EXPECT_FALSE(f->LastResult().Clean());
        // Emptying the target is ticked here, so a line with 削除中 would show that the deletion had
        // begun on the table that is also the source.
        EXPECT_FALSE(f->txtLog->text().contains(u"削除中"_s)) << f->txtLog->text().toStdString();
        f->btnCancel->click();
    };
    QTest::mouseClick(guide->Link(u"lblDataMigration"_s), Qt::LeftButton);
    TfrmDataMigration::OnShown = nullptr;
    ASSERT_TRUE(shown);
    EXPECT_EQ(cattest::QueryRows(to, u"SELECT id, amount FROM price ORDER BY id"_s),
              (QStringList{u"1|150.5"_s, u"2|9.99"_s}));
}
