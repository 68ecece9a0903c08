// The INSERT export as a user drives it: opened from the database menu,
// logged on to the live PostgreSQL database, a schema and two tables ticked,
// the output type, the method and the folder chosen, and the scripts run on
// an empty copy of the schema; a folder that cannot be written; Escape.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "app/apptestutil.h"
#include "common/krreg.h"
#include "common/logonlist.h"
#include "common/kroption.h"
#include "controls/krstdcombo.h"
#include "controls/krstdctl.h"
#include "db/catalogtest.h"
#include "common/ddbmanager.h"
#include "db/dbmodule.h"
#include "diagram/model.h"
#include "insertgui/finsertoutput.h"
#include "model/modelinstance.h"
#include "support/cjkcheck.h"
#include "support/testenv.h"

using namespace Qt::StringLiterals;

namespace {

// Looks a schema up by its exact text in the owner list, whose first row is the "all schemas"
// entry. Returns null when the schema is not listed, so callers that go on to tick it assert the
// pointer first.
QListWidgetItem *Owner(TfrmInsertOutPut *f, const QString &name)
{
    const auto found = f->chkUser->findItems(name, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

// Matches on column 0, the bare table name, so the schema plays no part: with the same name in two
// ticked schemas the first match is returned. Null when the table is not in the list at present,
// which depends on the owners ticked.
QTreeWidgetItem *Table(TfrmInsertOutPut *f, const QString &name)
{
    const auto found = f->lstObject->findItems(name, Qt::MatchExactly, 0);
    return found.isEmpty() ? nullptr : found.first();
}

// Builds "schema.table" from columns 1 and 0, for example "public.customer". The rows come in the
// order the window shows them, which the sort check in the first test relies on.
QStringList Listed(TfrmInsertOutPut *f)
{
    QStringList out;
    for (int i = 0; i < f->lstObject->topLevelItemCount(); ++i)
        out << f->lstObject->topLevelItem(i)->text(1) + u'.' + f->lstObject->topLevelItem(i)->text(0);
    return out;
}

// Clicks a row of the table list (selecting it alone) and presses Space.
void TickWithSpace(TfrmInsertOutPut *f, QTreeWidgetItem *row)
{
    QTreeWidget *list = f->lstObject;
    // visualItemRect answers in viewport coordinates, so the click below goes to the viewport and
    // not to the tree widget itself.
    const QRect r = list->visualItemRect(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(r.center().x() + 40, r.center().y()));
    // Space acts on the current row, so a click that missed would tick another table. A failure
    // here leaves only this helper; the calling step runs on and fails at its count of ticked
    // items.
    ASSERT_EQ(list->currentItem(), row);
    QTest::keyClick(list, Qt::Key_Space);
}

// Gives each test two PostgreSQL databases with the same shop schema: `name` holds rows and is
// what the window exports, `copy` takes no rows until a test runs the generated scripts on it. The
// window's hooks are static members, so what a test sets there outlives the window and has to be
// undone in TearDown.
class InsertWindow : public krtest::MainWindowFixture
{
protected:
    void SetUp() override
    {
        // Cleared before the base fixture starts, since the window stores its folder in the
        // settings and a value left by an earlier test would change what the next opening shows.
        krtest::clearSettingsStore();
        MainWindowFixture::SetUp();
        ASSERT_TRUE(dbs.Open("KR_TEST_PG", u"QPSQL"_s)) << dbs.Failure().toStdString();
        name = dbs.Create("insertgui");
        copy = dbs.Create("insertcopy");
        for (const QString &d : {name, copy}) {
            const QString err = dbs.LoadPgFixture(d, u"postgresql_shop.sql"_s);
            ASSERT_TRUE(err.isEmpty()) << err.toStdString();
        }
        ASSERT_TRUE(source.connect(dbs.ParamsFor(name))) << source.lastError().text.toStdString();
        // Only the source gets these rows. They hold what a literal can get wrong: a doubled
        // quote, a real line break, a backslash, an array, milliseconds, and NULL beside plain
        // values. The schema sales with its Japanese table name is added here too, so the copy
        // lacks it and scripts meant for the copy must come from public.
        for (const QString &sql :
             {u"INSERT INTO customer (code, name, email, note, tags, credit, created_at) VALUES "
              u"('C001', 'O''Neil 山田', NULL, '改行\nあり', '{1,2}', 12.5, '2024-01-02 03:04:05.125'), "
              u"('C002', '鈴木', 'a\\b@example.jp', NULL, NULL, 0, NULL)"_s,
              u"INSERT INTO tag (code, label) VALUES ('t1', 'ラベル'), ('t2', NULL)"_s,
              u"INSERT INTO category (category_id, parent_id, name) VALUES (0, 0, 'root')"_s,
              u"CREATE SCHEMA sales"_s, u"CREATE TABLE sales.\"売上\" (id INTEGER, amount NUMERIC(10,2))"_s,
              u"INSERT INTO sales.\"売上\" VALUES (1, 10.5)"_s})
            ASSERT_TRUE(source.execute(sql)) << sql.toStdString() << source.lastError().text.toStdString();
        // Kept so that TearDown can put the folder chooser back after a test has replaced it with
        // its own function.
        savedFolderDialog = TfrmInsertOutPut::FolderDialog;
    }
    // OnShown may still hold a lambda over a test's local variables, so it is emptied before
    // anything else. The connections are dropped before the base fixture takes the main window
    // down.
    void TearDown() override
    {
        TfrmInsertOutPut::OnShown = nullptr;
        TfrmInsertOutPut::FolderDialog = savedFolderDialog;
        DisconnectAll();
        MainWindowFixture::TearDown();
    }
    // Opens the window from the menu and runs the step in it.
    void OpenExport(const std::function<void(TfrmInsertOutPut *)> &step)
    {
        bool shown = false;
        // The hook runs while the window is open, inside the Trigger call below. It captures
        // `shown` and `step` by reference, which is why it is reset as soon as Trigger returns.
        TfrmInsertOutPut::OnShown = [&](TfrmInsertOutPut *f) {
            shown = true;
            step(f);
            // Closes the window if the step left it open. An ASSERT that fails in the step returns
            // from the step alone, so this click is reached then as well.
            if (f->isVisible())
                f->btnCancel->click();
        };
        Trigger("actInsertOutPut");
        TfrmInsertOutPut::OnShown = nullptr;
        // Without this a menu action that opened no window would pass, as none of the step's
        // checks would have run.
        EXPECT_TRUE(shown);
    }
    // Turns a result into one text per row, cells joined with a bar and NULL written as <null>, so
    // a NULL and an empty string compare as different: tag t2 gives "t2|<null>". A query that
    // fails records a failure and gives an empty list.
    QStringList Rows(TkrQtSqlSession &s, const QString &sql)
    {
        QStringList out;
        auto q = s.open(sql);
        EXPECT_TRUE(q) << s.lastError().text.toStdString();
        while (q && q->next()) {
            QStringList cells;
            for (int i = 0; i < q->fieldCount(); ++i)
                cells << (q->value(i).isNull() ? u"<null>"_s : q->value(i).toString());
            out << cells.join(u'|');
        }
        return out;
    }
    // Runs a script with psql and returns the client's error text, which callers expect to be
    // empty. ON_ERROR_STOP matters: by default psql carries on after a failed statement, and a
    // script with a bad INSERT would go on to the next one. The password goes in through the
    // environment so that psql does not prompt, and the client encoding is fixed to UTF-8 whatever
    // the machine's locale.
    QString RunPsql(const QString &database, const QString &file)
    {
        const auto &p = dbs.db;
        return cattest::RunClient(u"psql"_s,
                                  {u"-h"_s, p.host, u"-p"_s, QString::number(p.port), u"-U"_s, p.user, u"-d"_s,
                                   database, u"-q"_s, u"-v"_s, u"ON_ERROR_STOP=1"_s, u"-f"_s, file},
                                  {}, {u"PGPASSWORD="_s + p.password, u"PGCLIENTENCODING=UTF8"_s});
    }
    // Lets pending layout and paint events run, then saves a picture of the widget beside the test
    // program. The ink check turns down a blank picture: for one 800 pixels wide, the ink must
    // cover more than 200 columns.
    void SavePicture(QWidget *w, const QString &file)
    {
        QApplication::processEvents();
        const QImage img = w->grab().toImage();
        EXPECT_TRUE(img.save(QCoreApplication::applicationDirPath() + u'/' + file)) << file.toStdString();
        const krtest::Ink ink = krtest::inkIn(img, img.rect());
        EXPECT_GT(ink.columns, img.width() / 4) << file.toStdString() << " is blank";
    }

    cattest::TestDatabases dbs;
    TkrQtSqlSession source;
    // `name` is the database exported from, `copy` the one the scripts are loaded into.
    QString name, copy;
    std::function<QString(QWidget *, const QString &)> savedFolderDialog;
};

// The casts make the server itself write the array, the number and the timestamp as text, so the
// comparison does not hang on how the driver converts them and the milliseconds stay visible. The
// order is fixed because the rows are compared by position.
const QString kCustomerRows = u"SELECT customer_id, code, name, email, note, tags::text, credit::text, "
                              u"created_at::text FROM customer ORDER BY customer_id"_s;
const QString kTagRows = u"SELECT code, label FROM tag ORDER BY code"_s;

} // namespace

// Follows one export from the menu to the loaded rows. The step run by OpenExport works the window
// and keeps the file names; after it has closed, the scripts are loaded into `copy` and both
// databases are read with the same queries. A second opening then shows what was remembered.
TEST_F(InsertWindow, ANewUserExportsTwoTablesPerTableAndTheScriptsRun)
{
    const QString family = krtest::registerNotoSansCjk();
    ASSERT_FALSE(family.isEmpty());
    QApplication::setFont(QFont(family, 9));
    TfrmERD *w = main->NewModel();
    TkrModelInstance *m = w->Model()->Instance();
    // The model is set to a type and user that differ from the PostgreSQL logon. SourceType in the
    // window must follow the logon, and the checks after the export can tell if the logon was
    // written into the model.
    m->DBOption.DBType = dtOracle;
    m->DBOption.UserName = u"designer"_s;
    // Starts from an unmodified model, so that the check on Modified after the export shows the
    // export's own effect.
    w->Model()->SetModified(false);
    const QString out = dir.path() + u"/スクリプト"_s;
    QString chooserStart;
    // Stands in for the folder chooser: it notes the folder it was asked to start in, which the
    // second opening checks, and answers with a folder the test itself has not created.
    TfrmInsertOutPut::FolderDialog = [&](QWidget *, const QString &start) {
        chooserStart = start;
        return out;
    };
    krtest::MsgBoxScript answers;
    // Has to exist before the menu action is triggered, because the logon comes up before the
    // export window: the step already finds one logon counted.
    krtest::LogonAnswer logon(krtest::PgLogonStep(dbs.db, name));
    QStringList files;
    OpenExport([&](TfrmInsertOutPut *f) {
        EXPECT_EQ(logon.Logons, 1);
        EXPECT_EQ(f->windowTitle(), u"データ取込(Insert文生成)"_s);
        EXPECT_EQ(f->SourceType(), dtPostgreSQL);
        EXPECT_EQ(f->pagReverse->currentWidget(), f->tabSelect);
        EXPECT_FALSE(f->pnlCountBase->isVisible());
        // Every schema at first, but not the catalogue's own tables.
        ASSERT_GT(f->chkUser->count(), 2);
        // Row 0 is the entry for all schemas; the real ones follow. With public and sales in the
        // source the count is at least three, hence the assertion above.
        EXPECT_EQ(f->chkUser->item(0)->text(), u"全スキーマ"_s);
        EXPECT_EQ(f->chkUser->item(0)->checkState(), Qt::Checked);
        QStringList listed = Listed(f);
        EXPECT_TRUE(listed.contains(u"public.customer"_s)) << listed.join(u' ').toStdString();
        EXPECT_TRUE(listed.contains(u"sales.売上"_s));
        for (const QString &t : listed)
            EXPECT_FALSE(t.startsWith(u"pg_catalog."_s) || t.startsWith(u"information_schema."_s))
                << t.toStdString();
        EXPECT_EQ(Table(f, u"customer"_s)->text(2), u"TABLE"_s);
        // The text holds both a single and double quotes, so it shows that column 3 displays it
        // without escaping.
        EXPECT_EQ(Table(f, u"customer"_s)->text(3), u"顧客'の\"一覧\""_s);

        // Only the schema public.
        f->chkUser->item(0)->setCheckState(Qt::Unchecked);
        // The table list follows the ticks at once, with no button to press.
        EXPECT_EQ(f->lstObject->topLevelItemCount(), 0) << "no owner ticked, no table";
        QListWidgetItem *pub = Owner(f, u"public"_s);
        ASSERT_TRUE(pub);
        pub->setCheckState(Qt::Checked);
        listed = Listed(f);
        EXPECT_TRUE(listed.contains(u"public.tag"_s));
        EXPECT_FALSE(listed.contains(u"sales.売上"_s));
        // Only public is ticked, so each entry starts with the same "public." and sorting the full
        // texts is the same as sorting by table name.
        QStringList sorted = listed;
        sorted.sort();
        EXPECT_EQ(listed, sorted) << "sorted by table name";

        // Nothing ticked: refused.
        f->btnClearAll->click();
        // Emptied so that the next comparison covers the boxes of this one click. The refusal must
        // be the only box: the question whether to generate does not come up.
        answers.seen.clear();
        f->btnOk->click();
        EXPECT_EQ(answers.seen, QStringList{u"対象テーブルが選択されていません。"_s});

        // Two tables ticked with Space.
        TickWithSpace(f, Table(f, u"customer"_s));
        TickWithSpace(f, Table(f, u"tag"_s));
        EXPECT_EQ(f->CheckedItems().size(), 2);
        EXPECT_EQ(f->CheckedItems().at(0).ObjectType, 66);

        // Output type, method and folder.
        f->pagReverse->setCurrentWidget(f->tabOption);
        EXPECT_EQ(f->cmbDatabaseType->currentIndex(), int(dtPostgreSQL)) << "the source's type at first";
        EXPECT_TRUE(f->rdoOneFile->isChecked());
        f->cmbDatabaseType->setCurrentIndex(int(dtPostgreSQL));
        // A radio button reacts to clicks on its indicator and label only, and the widget may be
        // wider than both. Eight pixels from the left edge hits it where the centre could miss.
        QTest::mouseClick(f->rdoPerTable, Qt::LeftButton, {}, QPoint(8, f->rdoPerTable->height() / 2));
        EXPECT_TRUE(f->rdoPerTable->isChecked());
        f->btnERDFolder->click();
        EXPECT_EQ(f->txtOutPutFolder->text(), out);

        answers.seen.clear();
        // Answers the question that starts the run. The second box only reports the result.
        answers.answers = {IDYES};
        f->btnOk->click();
        EXPECT_EQ(answers.seen, (QStringList{u"Insert文を生成します。"_s, u"Insert文が生成されました。"_s}));
        EXPECT_FALSE(f->pnlCountBase->isVisible());
        EXPECT_TRUE(f->isVisible()) << "the window stays open after a run";
        // The run adds the closing slash to the folder text, and this is the form that is stored:
        // the chooser gave the path without it.
        EXPECT_EQ(f->txtOutPutFolder->text(), out + u'/');
        // The names sort by their number, so the list is also the order in which the scripts are
        // run on the copy further down. Finding files here also shows that the export made the
        // folder.
        files = QDir(out).entryList(QDir::Files, QDir::Name);
        // Numbered in load order.
        EXPECT_EQ(files, (QStringList{u"001_public.customer_insert.sql"_s, u"002_public.tag_insert.sql"_s}));

        SavePicture(f, u"krerano-insertoutput.png"_s);
        for (const QString &text : {u"出力データベースタイプ"_s, u"テーブルごとに出力"_s, u"開始"_s})
            EXPECT_TRUE(krtest::drawnInJapaneseFont(text, f->font())) << text.toStdString();
        // Back to the first page for its own picture, since a tab widget paints only the current
        // page.
        f->pagReverse->setCurrentWidget(f->tabSelect);
        SavePicture(f, u"krerano-insertoutput-select.png"_s);
    });

    // The export leaves the model as it was.
    EXPECT_EQ(m->DBOption.DBType, dtOracle);
    EXPECT_EQ(m->DBOption.UserName, u"designer"_s);
    EXPECT_FALSE(w->Model()->Modified());

    // The scripts run on an empty copy and give the same rows.
    ASSERT_EQ(files.size(), 2);
    // Runs the scripts in the order of their numbers, as a user would. The copy has the tables
    // from the fixture but no rows of these two.
    for (const QString &f : files) {
        const QString err = RunPsql(copy, out + u'/' + f);
        EXPECT_TRUE(err.isEmpty()) << f.toStdString() << ": " << err.toStdString();
    }
    TkrQtSqlSession target;
    ASSERT_TRUE(target.connect(dbs.ParamsFor(copy))) << target.lastError().text.toStdString();
    const QStringList customers = Rows(source, kCustomerRows);
    ASSERT_EQ(customers.size(), 2);
    // Checks the source's own text first: if the milliseconds were lost in reading, both sides
    // would lose them and the comparison below would still pass.
    EXPECT_TRUE(customers.at(0).contains(u"2024-01-02 03:04:05.125"_s)) << customers.at(0).toStdString();
    EXPECT_EQ(Rows(target, kCustomerRows), customers);
    EXPECT_EQ(Rows(target, kTagRows), Rows(source, kTagRows));
    // Pins the NULL label as a literal too, so that the equality above cannot hold merely because
    // both reads went wrong alike. value() gives an empty text when the row is absent, which fails
    // the comparison rather than stopping the program.
    EXPECT_EQ(Rows(target, kTagRows).value(1), u"t2|<null>"_s);

    // The next opening finds the folder again and the method back at one file.
    TkrRegistry reg;
    ASSERT_TRUE(reg.OpenKey(u"GUI\\REVERSESETUP"_s, false));
    EXPECT_EQ(reg.GetString(u"OutPutPass"_s, QString()), out + u'/');
    // The default of -1 makes a value that was not stored fail the check as well.
    EXPECT_GT(reg.GetInteger(u"COL0"_s, -1), 0);
    reg.CloseKey();
    OpenExport([&](TfrmInsertOutPut *f) {
        EXPECT_EQ(logon.Logons, 1) << "the open connection is used";
        EXPECT_EQ(f->txtOutPutFolder->text(), out + u'/');
        // Per table was chosen in the first opening; unlike the folder, the method is not carried
        // over.
        EXPECT_TRUE(f->rdoOneFile->isChecked());
        f->btnERDFolder->click();
        EXPECT_EQ(chooserStart, out + u'/');
    });
}

// Uses a plain file where the export needs a folder, so the failure does not depend on the rights
// of the user running the tests. Both output methods must report it, leave the directory's listing
// unchanged and leave the file's contents alone.
TEST_F(InsertWindow, AFolderThatCannotBeWrittenFailsAndLeavesNoFile)
{
    main->NewModel();
    const QString blocked = dir.path() + u"/blocked"_s;
    {
        QFile f(blocked);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    // Taken after the blocking file is closed, so it is part of the listing that must be unchanged
    // at the end.
    const QStringList before = QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    krtest::MsgBoxScript answers;
    krtest::LogonAnswer logon(krtest::PgLogonStep(dbs.db, name));
    OpenExport([&](TfrmInsertOutPut *f) {
        // An empty folder is refused before anything.
        f->txtOutPutFolder->clear();
        // No table needs ticking here: the window opens with tables ticked, so the empty folder is
        // what gets refused. The refusal also turns to the options page, where the folder is
        // typed.
        f->btnOk->click();
        EXPECT_EQ(answers.seen, QStringList{u"フォルダパスを入力してください。"_s});
        EXPECT_EQ(f->pagReverse->currentWidget(), f->tabOption);
        for (bool perTable : {false, true}) {
            SCOPED_TRACE(perTable ? "per table" : "one file");
            (perTable ? f->rdoPerTable : f->rdoOneFile)->setChecked(true);
            krtest::SetText(f, "txtOutPutFolder", blocked);
            answers.seen.clear();
            answers.answers = {IDYES};
            f->btnOk->click();
            // Three boxes: the question, the reason for the failure and the final notice. The
            // reason is only required not to be empty, and the count is asserted because the lines
            // below index into the list.
            ASSERT_EQ(answers.seen.size(), 3) << answers.seen.join(u'\n').toStdString();
            EXPECT_EQ(answers.seen.at(0), u"Insert文を生成します。"_s);
            EXPECT_FALSE(answers.seen.at(1).isEmpty());
            EXPECT_EQ(answers.seen.at(2), u"Insert文の生成に失敗しました。"_s);
            EXPECT_FALSE(f->pnlCountBase->isVisible());
        }
    });
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), before);
    // An unchanged listing says nothing about contents, so the file is read back: opening it for
    // output would have emptied it.
    QFile f(blocked);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("keep"));
}

// Stops the export right after its question, once for each output method. The test installs its
// own box handler, because the key press has to be posted at the moment the question is answered.
TEST_F(InsertWindow, EscapeStopsTheRunAndTheMessageCountsWhatWasNotWritten)
{
    main->NewModel();
    const QString out = dir.path() + u"/out"_s;
    QStringList seen;
    // Null until the step sets it and null again once the window is gone, so the handler can test
    // it for boxes that come at other times.
    QPointer<TfrmInsertOutPut> window;
    // The question is answered Yes with Escape already on its way, as a user
    // who changed their mind at once.
    const TkrMsgBoxHandler previous = krSetMsgBoxHandler([&](const TkrMsgRequest &r) {
        seen << r.text;
        // The event is posted, not sent: it waits in the queue and is delivered when the export
        // next processes events, after the question has returned Yes. The event queue owns the
        // event and deletes it.
        if (r.text == u"Insert文を生成します。" && window)
            QCoreApplication::postEvent(window->lstObject, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, {}));
        return r.text == u"Insert文を生成します。" ? IDYES : IDOK;
    });
    krtest::LogonAnswer logon(krtest::PgLogonStep(dbs.db, name));
    OpenExport([&](TfrmInsertOutPut *f) {
        window = f;
        krtest::SetText(f, "txtOutPutFolder", out);
        for (bool perTable : {false, true}) {
            SCOPED_TRACE(perTable ? "per table" : "one file");
            (perTable ? f->rdoPerTable : f->rdoOneFile)->setChecked(true);
            seen.clear();
            // Read before the run, as the message must count all the ticked tables: with 9 ticked
            // it says 9 were not written, so the stop has to take effect before the first one is
            // finished.
            const int tables = int(f->CheckedItems().size());
            ASSERT_GT(tables, 2);
            f->btnOk->click();
            ASSERT_EQ(seen.size(), 2);
            EXPECT_EQ(seen.at(1), u"Insert文の生成を中断しました。\r\n( %1件のテーブルを出力しませんでした。 )"_s.arg(tables));
            EXPECT_TRUE(f->isVisible()) << "Escape stops the run, not the window";
            // entryList is empty for a folder that does not exist too, so this holds whether or
            // not the run had already made it.
            EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
        }
    });
    // The handler refers to this test's local variables and must not stay installed after it. An
    // ASSERT failing in the step returns only from the step, so this line is still reached.
    krSetMsgBoxHandler(previous);
}

// The logon opens on the model's database, not on the type of whatever
// logon came last (a MariaDB one here), as the comparison's does.
TEST_F(InsertWindow, TheLogonOpensOnTheModelsDatabaseType)
{
    {
        TkrRegistry reg;
        ASSERT_TRUE(reg.OpenKey(QString::fromUtf16(kLogonListKey), true));
        // Three sources disagree on purpose: the stored logon says MySQL, gOption says Oracle and
        // the model says PostgreSQL. Whichever one the logon window follows can be told from the
        // type it shows.
        reg.WriteInteger(u"DatabaseType"_s, int(dtMySQL));
        reg.WriteString(u"UserName"_s, u"maria"_s);
        reg.WriteString(u"Database"_s, u"shop"_s);
        reg.CloseKey();
    }
    gOption.DatabaseType = dtOracle;
    TfrmERD *w = main->NewModel();
    TkrModelInstance *m = w->Model()->Instance();
    m->DBOption.DBType = dtPostgreSQL;
    w->Model()->SetModified(false);
    // Starts at a value no combo entry chosen by the model has, so a logon step that did not run
    // fails the check below.
    int shownType = -1;
    const auto pg = krtest::PgLogonStep(dbs.db, name);
    krtest::LogonAnswer logon([&](QWidget *d) {
        // Read before pg(d) fills in the form, since that step may set the type itself. The
        // combo's index equals the enum value, as the check below compares the two.
        shownType = krtest::Child<QComboBox>(d, "cmbDatabaseType")->currentIndex();
        pg(d);
    });
    OpenExport([&](TfrmInsertOutPut *f) { EXPECT_EQ(f->SourceType(), dtPostgreSQL); });
    EXPECT_EQ(logon.Logons, 1);
    EXPECT_EQ(shownType, int(dtPostgreSQL));
    EXPECT_FALSE(w->Model()->Modified());
}

namespace {

// A schema holding every value family of each server, exported in one file
// through the window and loaded with the servers' own clients.
class InsertWindowFamilies : public krtest::MainWindowFixture
{
protected:
    // Needs both servers: the last test exports from MariaDB and loads into PostgreSQL. The
    // databases themselves are made by each test.
    void SetUp() override
    {
        krtest::clearSettingsStore();
        MainWindowFixture::SetUp();
        ASSERT_TRUE(pg.Open("KR_TEST_PG", u"QPSQL"_s)) << pg.Failure().toStdString();
        ASSERT_TRUE(my.Open("KR_TEST_MYSQL", u"QMYSQL"_s)) << my.Failure().toStdString();
    }
    void TearDown() override
    {
        TfrmInsertOutPut::OnShown = nullptr;
        DisconnectAll();
        MainWindowFixture::TearDown();
    }
    // Stops at the first statement that fails and shows its SQL with the server's error. The
    // assertion leaves only this function, so the test goes on and its later checks fail as well.
    static void Exec(TkrQtSqlSession &s, const QStringList &sqls)
    {
        for (const QString &sql : sqls)
            ASSERT_TRUE(s.execute(sql)) << sql.toStdString() << "\n" << s.lastError().text.toStdString();
    }
    // The window opened on a model of the type, logged on to the database,
    // its tables alone ticked, one file of the output type written into out;
    // answers the boxes it showed and leaves its log in log.
    QStringList ExportOneFile(TkrDatabaseType source, const QString &database, TkrDatabaseType output,
                              const QString &out, QString &log)
    {
        TfrmERD *w = main->NewModel();
        w->Model()->Instance()->DBOption.DBType = source;
        w->Model()->SetModified(false);
        const krtest::DbParams &p = source == dtPostgreSQL ? pg.db : my.db;
        // PostgreSQL uses the shared logon step; for MariaDB the fields are filled in by their
        // control names. The lambda holds copies of the parameters and the database name, so it
        // does not lean on this function's references.
        krtest::LogonAnswer logon(source == dtPostgreSQL ? krtest::PgLogonStep(p, database)
                                                         : std::function<void(QWidget *)>([p, database](QWidget *d) {
                                                               krtest::Child<QComboBox>(d, "cmbDatabaseType")
                                                                   ->setCurrentIndex(dtMySQL);
                                                               krtest::SetText(d, "txtMySServer", p.host);
                                                               krtest::SetText(d, "txtMySDB", database);
                                                               krtest::SetText(d, "txtMySPort", QString::number(p.port));
                                                               krtest::SetText(d, "txtUserName", p.user);
                                                               krtest::SetText(d, "txtPassword", p.password);
                                                               krtest::Child<QAbstractButton>(d, "btnOk")->click();
                                                           }));
        krtest::MsgBoxScript answers;
        bool shown = false;
        TfrmInsertOutPut::OnShown = [&](TfrmInsertOutPut *f) {
            shown = true;
            EXPECT_EQ(f->SourceType(), source);
            // Clears the "all schemas" row before ticking the one owner, so that select-all below
            // takes only this test's tables. On MariaDB a schema is a database, hence the database
            // name serves as the owner there.
            f->chkUser->item(0)->setCheckState(Qt::Unchecked);
            QListWidgetItem *owner = Owner(f, source == dtPostgreSQL ? u"public"_s : database);
            ASSERT_TRUE(owner);
            owner->setCheckState(Qt::Checked);
            f->btnSelectAll->click();
            // The smallest family schema has three tables, so fewer would mean the owner's tables
            // were not all listed.
            ASSERT_GE(f->CheckedItems().size(), 3);
            f->pagReverse->setCurrentWidget(f->tabOption);
            f->cmbDatabaseType->setCurrentIndex(int(output));
            QTest::mouseClick(f->rdoOneFile, Qt::LeftButton, {}, QPoint(8, f->rdoOneFile->height() / 2));
            EXPECT_TRUE(f->rdoOneFile->isChecked());
            krtest::SetText(f, "txtOutPutFolder", out);
            answers.seen.clear();
            answers.answers = {IDYES};
            f->btnOk->click();
            // Copied out before Cancel closes the window that holds it.
            log = f->txtLog->toPlainText();
            f->btnCancel->click();
        };
        Trigger("actInsertOutPut");
        TfrmInsertOutPut::OnShown = nullptr;
        EXPECT_TRUE(shown);
        EXPECT_EQ(logon.Logons, 1);
        // Drops the window's connection, so that a later export has to log on again and does not
        // reuse this database.
        DisconnectAll();
        return answers.seen;
    }
    // Each row of each table as text: the same on both sides where the values are.
    static QStringList PgRows(TkrQtSqlSession &s, const QStringList &tables)
    {
        // Casting the whole row to text compares all columns at once without naming them. In that
        // form a NULL is an empty place and an empty string is "", so the two stay apart. The
        // table name in front tells rows of different tables with the same id apart.
        QStringList out;
        for (const QString &t : tables)
            for (const QString &row : cattest::QueryRows(s, u"SELECT '%1', x::text FROM %1 x ORDER BY id"_s.arg(t)))
                out << row;
        return out;
    }
    static QStringList MyRows(TkrQtSqlSession &s, const QString &database, const QStringList &tables)
    {
        // The server converts TIMESTAMP values to the session's time zone when it shows them, so
        // both sides are read in the same one.
        EXPECT_TRUE(s.execute(u"SET time_zone = '+00:00'"_s));
        QStringList out;
        for (const QString &t : tables) {
            QStringList cells;
            for (const QString &c : cattest::QueryRows(
                     s, u"SELECT column_name, data_type FROM information_schema.columns WHERE table_schema = '%1' "
                        u"AND table_name = '%2' ORDER BY ordinal_position"_s.arg(database, t))) {
                const QString name = c.section(u'|', 0, 0), type = c.section(u'|', 1);
                // Types that hold bytes, bits or shapes and no text. They are read as HEX, because
                // a cast to CHAR would run their bytes through a character set.
                static const QStringList raw = {u"binary"_s, u"varbinary"_s, u"blob"_s,       u"tinyblob"_s,
                                                u"mediumblob"_s, u"longblob"_s, u"geometry"_s, u"point"_s,
                                                u"linestring"_s, u"polygon"_s, u"bit"_s};
                // CONCAT_WS skips NULL arguments, so without the placeholder the cells a, NULL, b
                // and a, b, NULL would both read "a|b". It also keeps NULL apart from an empty
                // string. A char column c becomes IFNULL(CAST(`c` AS CHAR), '<null>').
                cells << (raw.contains(type) ? u"IFNULL(HEX(`%1`), '<null>')"_s : u"IFNULL(CAST(`%1` AS CHAR), '<null>')"_s)
                             .arg(name);
            }
            // Both values go into one arg call, which replaces the markers in a single pass, so
            // nothing in the column list is taken for a marker. A row comes out as "texts|2|..."
            // with its id second, which the MariaDB test uses to pick one out.
            for (const QString &row : cattest::QueryRows(
                     s, u"SELECT '%1', CONCAT_WS('|', %2) FROM `%1` ORDER BY id"_s.arg(t, cells.join(u", "_s))))
                out << row;
        }
        return out;
    }

    cattest::TestDatabases pg, my;
};

// Run on the source and on the copy. The enum type comes first because the table texts uses it,
// and each table has an id that PgRows orders by.
const QStringList kPgFamilySchema = {
    u"CREATE TYPE mood AS ENUM ('sad', 'ok')"_s,
    u"CREATE TABLE nums (id int PRIMARY KEY, s smallint, i integer, b bigint, n numeric(30,10), nf numeric, "
    u"r real, d double precision, m money)"_s,
    u"CREATE TABLE texts (id int PRIMARY KEY, c char(5), v varchar(20), t text, by bytea, j json, jb jsonb, "
    u"x xml, mo mood, arr text[], u uuid)"_s,
    u"CREATE TABLE times (id int PRIMARY KEY, d date, t time(6), tz timetz, ts timestamp(6), tstz timestamptz, "
    u"iv interval)"_s,
    u"CREATE TABLE other (id int PRIMARY KEY, bo boolean, bi bit(5), vb varbit(8), ip inet, ci cidr, mac macaddr, "
    u"pt point, bx box, poly polygon, rg int4range, tsr tstzrange, tv tsvector)"_s,
};
// Values at the ends of their types, and ones that a detour through another type would change:
// 9007199254740993 is 2^53 + 1, which a double rounds to ...992, and 16777217 is 2^24 + 1, the
// same case for a single float. NaN, the infinities, a date BC and 24:00:00 need their own
// spelling in a script. Each table ends with a row of NULLs. The rows number 4 + 3 + 4 + 3 = 14,
// which the test counts.
const QStringList kPgFamilyRows = {
    u"INSERT INTO nums VALUES (1, 32767, 2147483647, 9223372036854775807, 99999999999999999999.9999999999, "
    u"'NaN', 3.4028235e38, 1.7976931348623157e308, 92233720368547758.07), "
    u"(2, -32768, -2147483648, -9223372036854775808, -0.0000000001, 123456789012345678901234567890.123, "
    u"'-Infinity', '5e-324', -92233720368547758.08), "
    u"(3, 0, 16777217, 9007199254740993, 0, 0, 1.4e-45, 'NaN', 1.005), (4, NULL, NULL, NULL, NULL, NULL, NULL, "
    u"NULL, NULL)"_s,
    u"INSERT INTO texts VALUES (1, 'ab', 'O''Neil', E'back\\\\slash\\ttab\\nline\\r\\ncr', '\\x00ff275c'::bytea, "
    u"'{\"a\": 1, \"a\": 2}', '{\"k\": [1, \"two\", null]}', '<a>&amp;</a>', 'ok', '{\"x,y\", \"NULL\", null}', "
    u"'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'), "
    u"(2, '', '日本語😀', '', '\\x'::bytea, '[]', '{}', '', 'sad', '{}', NULL), "
    u"(3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)"_s,
    u"INSERT INTO times VALUES (1, '4713-01-01 BC', '24:00:00', '23:59:59.999999+14', "
    u"'294276-12-31 23:59:59.999999', '2024-03-10 02:30:00+00', '178000000 years'), "
    u"(2, 'infinity', '00:00:00', '00:00:00-12', '-infinity', '2024-11-03 01:30:00-04', "
    u"'-1 mon +2 days -03:04:05.000006'), "
    u"(3, '2024-02-29', '12:34:56.789', NULL, '2000-01-01 00:00:00', 'infinity', '838:59:59'), "
    u"(4, NULL, NULL, NULL, NULL, NULL, NULL)"_s,
    u"INSERT INTO other VALUES (1, true, B'10101', B'', '::1', '10.0.0.0/8', '08:00:2b:01:02:03', '(1.5,-2)', "
    u"'((0,0),(1,1))', '((0,0),(1,0),(1,1))', '[1,10)', '[2024-01-01 00:00+00,2024-02-01 00:00+00)', "
    u"'a fat:2 cat'), "
    u"(2, false, B'00000', B'11111111', '192.168.0.1/24', '::/0', NULL, NULL, NULL, NULL, 'empty', NULL, ''), "
    u"(3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)"_s,
};

// The MariaDB tables, and the same values' columns on PostgreSQL.
const QStringList kMyFamilySchema = {
    u"CREATE TABLE nums (id INT PRIMARY KEY, ti TINYINT, tu TINYINT UNSIGNED, si SMALLINT, mi MEDIUMINT UNSIGNED, "
    u"i INT, iu INT UNSIGNED, b BIGINT, bu BIGINT UNSIGNED, d DECIMAL(65,30), f FLOAT, db DOUBLE, bt BIT(64), "
    u"y YEAR, bo BOOLEAN)"_s,
    u"CREATE TABLE texts (id INT PRIMARY KEY, c CHAR(5), v VARCHAR(20), t TEXT, bn BINARY(4), vb VARBINARY(8), "
    u"bl BLOB, e ENUM('a','b'), s SET('x','y'), j JSON, u UUID, i6 INET6)"_s,
    u"CREATE TABLE times (id INT PRIMARY KEY, d DATE, t TIME(6), dt DATETIME(6), ts TIMESTAMP(6) NULL, y YEAR)"_s,
};
// Kept apart from the other tables since kMyFamilyOnPg has no counterpart for it. The first entry
// creates the table and the second fills it, so taking the first alone gives the copy an empty
// table.
const QStringList kMyFamilyShapes = {
    u"CREATE TABLE shapes (id INT PRIMARY KEY, g GEOMETRY, p POINT, ls LINESTRING)"_s,
    u"INSERT INTO shapes VALUES (1, ST_GeomFromText('POLYGON((0 0,1 0,1 1,0 0))'), "
    u"ST_GeomFromText('POINT(1 2)', 4326), ST_GeomFromText('LINESTRING(0 0,1.2345678901234567 1)')), "
    u"(2, NULL, NULL, NULL)"_s,
};
// The empty sql_mode lets the source store what a strict session refuses: 'c' in ENUM('a','b')
// turns into the error value, and zero or partly zero dates are kept as they are. The UTC time
// zone fixes which instants the TIMESTAMP literals mean. Both settings last for this session only,
// so this entry has to run before the inserts.
const QStringList kMyFamilyRows = {
    u"SET SESSION sql_mode = '', time_zone = '+00:00'"_s,
    u"INSERT INTO nums VALUES (1, -128, 255, -32768, 16777215, -2147483648, 4294967295, -9223372036854775808, "
    u"18446744073709551615, 99999999999999999999999999999999999.999999999999999999999999999999, 3.40282e38, "
    u"-1.7976931348623157e308, b'1111111111111111111111111111111111111111111111111111111111111111', 2155, 1), "
    u"(2, 127, 0, 32767, 0, 16777217, 0, 9007199254740993, 0, -0.000000000000000000000000000001, -1.17549e-38, "
    u"2.2250738585072014e-308, b'0', 1901, 0), "
    u"(3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)"_s,
    u"INSERT INTO texts VALUES (1, 'ab', 'O''Neil\\\\', 'tab\\tline\\ncr\\r\\nend', X'00FF275C', X'', X'5C27', "
    u"'b', 'x,y', '{\"a\": [1, \"two\"]}', 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', '::1'), "
    u"(2, '', '日本語😀', '', X'41', X'00', X'', 'c', '', '[]', NULL, '2001:db8::1'), "
    u"(3, 'nul', 'x', 'nul\\0end', NULL, NULL, NULL, 'a', 'y', NULL, NULL, NULL), "
    u"(4, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)"_s,
    u"INSERT INTO times VALUES (1, '1000-01-01', '00:00:00', '1000-01-01 00:00:00', '1970-01-01 00:00:01', 1901), "
    u"(2, '9999-12-31', '23:59:59.999999', '9999-12-31 23:59:59.999999', '2038-01-19 03:14:07.999999', 2155), "
    u"(3, '0000-00-00', NULL, '0000-00-00 00:00:00', NULL, 0), "
    u"(4, '2024-02-00', NULL, '2024-00-10 10:00:00.5', NULL, NULL), "
    u"(5, NULL, '-838:59:59', NULL, NULL, NULL), (6, NULL, '838:59:59', NULL, NULL, NULL), "
    u"(7, NULL, '24:00:00', NULL, '2024-03-10 02:30:00', NULL), (8, NULL, NULL, NULL, NULL, NULL)"_s,
};
// Each column is wide enough for its MariaDB range: PostgreSQL has no unsigned integers, so INT
// UNSIGNED needs bigint, and 18446744073709551615 is past bigint's 9223372036854775807 and needs
// numeric(20,0). The SET column takes three characters for 'x,y'.
const QStringList kMyFamilyOnPg = {
    u"CREATE TABLE nums (id int PRIMARY KEY, ti smallint, tu smallint, si smallint, mi integer, i integer, "
    u"iu bigint, b bigint, bu numeric(20,0), d numeric(65,30), f real, db double precision, bt bit(64), "
    u"y smallint, bo smallint)"_s,
    u"CREATE TABLE texts (id int PRIMARY KEY, c char(5), v varchar(20), t text, bn bytea, vb bytea, bl bytea, "
    u"e varchar(1), s varchar(3), j json, u uuid, i6 inet)"_s,
    u"CREATE TABLE times (id int PRIMARY KEY, d date, t time(6), dt timestamp(6), ts timestamptz(6), y smallint)"_s,
};

} // namespace

// PostgreSQL tables of every value family, one file for PostgreSQL: the
// script loads whole with psql and every row arrives as it was.
TEST_F(InsertWindowFamilies, OneFileOfEveryPostgreSqlValueFamilyLoadsWholeWithPsql)
{
    const QString source = pg.Create("iwfam"), copy = pg.Create("iwfamcopy");
    TkrQtSqlSession s, t;
    ASSERT_TRUE(s.connect(pg.ParamsFor(source)));
    ASSERT_TRUE(t.connect(pg.ParamsFor(copy)));
    Exec(s, kPgFamilySchema + kPgFamilyRows);
    // The copy gets the tables alone, so any row found in it later came from the script.
    Exec(t, kPgFamilySchema);
    const QString out = dir.path() + u"/pg"_s;
    QString log;
    const QStringList seen = ExportOneFile(dtPostgreSQL, source, dtPostgreSQL, out, log);
    EXPECT_EQ(seen, (QStringList{u"Insert文を生成します。"_s, u"Insert文が生成されました。"_s})) << log.toStdString();
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{u"insert.sql"_s});
    EXPECT_EQ(pg.RunPgFile(copy, out + u"/insert.sql"_s), QString());
    const QStringList tables = {u"nums"_s, u"texts"_s, u"times"_s, u"other"_s};
    const QStringList rows = PgRows(s, tables);
    // Counted on its own, because two empty lists would also compare as equal.
    EXPECT_EQ(rows.size(), 14);
    EXPECT_EQ(PgRows(t, tables), rows);
}

// MariaDB tables of every value family, one file for MySQL, loaded with
// the mariadb client: every row arrives as it was, but the one holding an
// ENUM's error value, which the script's strict session would refuse: it is
// left out at export, named, and the final box counts it.
TEST_F(InsertWindowFamilies, OneFileOfEveryMariaDbValueFamilyLoadsWithTheMariaDbClient)
{
    const QString source = my.Create("iwfam", u" CHARACTER SET utf8mb4"_s);
    const QString copy = my.Create("iwfamcopy", u" CHARACTER SET utf8mb4"_s);
    TkrQtSqlSession s, t;
    ASSERT_TRUE(s.connect(my.ParamsFor(source)));
    ASSERT_TRUE(t.connect(my.ParamsFor(copy)));
    Exec(s, kMyFamilySchema + kMyFamilyShapes + kMyFamilyRows);
    // mid(0, 1) takes only the CREATE TABLE of shapes and leaves its rows out of the copy.
    Exec(t, kMyFamilySchema + kMyFamilyShapes.mid(0, 1));
    const QString out = dir.path() + u"/my"_s;
    QString log;
    const QStringList seen = ExportOneFile(dtMySQL, source, dtMySQL, out, log);
    EXPECT_EQ(seen, (QStringList{u"Insert文を生成します。"_s,
                                 u"Insert文が生成されました。\r\n( 1件のテーブルや値を出力しませんでした。"
                                 u"ログを確認してください )"_s}))
        << log.toStdString();
    // The log must name the table, the column, its type and the row, so the user can find what is
    // absent from the file.
    EXPECT_TRUE(log.contains(u"texts: e (enum) 2行目の値を出力できません。"_s)) << log.toStdString();
    EXPECT_EQ(my.RunMyFile(copy, out + u"/insert.sql"_s), QString());
    const QStringList tables = {u"nums"_s, u"texts"_s, u"times"_s, u"shapes"_s};
    QStringList expected = MyRows(s, source, tables);
    // 3 rows of nums, 4 of texts, 8 of times and 2 of shapes. Counted before the one row is taken
    // out below.
    ASSERT_EQ(expected.size(), 17);
    // Takes out the whole row with id 2 and not just its enum cell, since one value that cannot be
    // written leaves out the entire row.
    expected.removeIf([](const QString &r) { return r.startsWith(u"texts|2|"_s); });
    EXPECT_EQ(MyRows(t, copy, tables), expected);
}

// The same MariaDB values in one file for PostgreSQL, loaded with psql:
// the rows a PostgreSQL column cannot hold (a NUL in a text, zero and
// partial zero dates, a time past 24 hours) are left out at export and
// named; every other row arrives.
TEST_F(InsertWindowFamilies, OneFileOfMariaDbValuesForPostgreSqlLoadsOrNamesWhatItLeftOut)
{
    const QString source = my.Create("iwfamp", u" CHARACTER SET utf8mb4"_s);
    const QString copy = pg.Create("iwfampcopy");
    TkrQtSqlSession s, t;
    ASSERT_TRUE(s.connect(my.ParamsFor(source)));
    ASSERT_TRUE(t.connect(pg.ParamsFor(copy)));
    // The shapes are left out on both sides here, as the PostgreSQL tables have no place for them.
    Exec(s, kMyFamilySchema + kMyFamilyRows);
    Exec(t, kMyFamilyOnPg);
    const QString out = dir.path() + u"/mypg"_s;
    QString log;
    const QStringList seen = ExportOneFile(dtMySQL, source, dtPostgreSQL, out, log);
    // One row of texts and four of times make the five. Rows 3 and 4 of times each hold two dates
    // PostgreSQL refuses, in d and dt, yet count once each: the count goes by row.
    EXPECT_EQ(seen, (QStringList{u"Insert文を生成します。"_s,
                                 u"Insert文が生成されました。\r\n( 5件のテーブルや値を出力しませんでした。"
                                 u"ログを確認してください )"_s}))
        << log.toStdString();
    EXPECT_EQ(pg.RunPgFile(copy, out + u"/insert.sql"_s), QString());
    // Lists the ids that arrived. Row 2 of texts, left out for MySQL, arrives here because its
    // enum value goes into a plain varchar. Row 7 of times stays too: PostgreSQL's time type
    // reaches up to and including 24:00:00, while 838:59:59 in row 6 does not fit.
    EXPECT_EQ(cattest::QueryRows(t, u"SELECT 'nums', string_agg(id::text, ',' ORDER BY id) FROM nums UNION ALL "
                                    u"SELECT 'texts', string_agg(id::text, ',' ORDER BY id) FROM texts UNION ALL "
                                    u"SELECT 'times', string_agg(id::text, ',' ORDER BY id) FROM times"_s),
              (QStringList{u"nums|1,2,3"_s, u"texts|1,2,4"_s, u"times|1,2,7,8"_s}))
        << log.toStdString();
    // The log counts rows from 1 in export order, which matches the ids here. For rows 3 and 4 of
    // times it is the column d that is looked for, the first of their two bad dates.
    for (const QString &named : {u"texts: t (text) 3行目"_s, u"times: d (date) 3行目"_s, u"times: d (date) 4行目"_s,
                                 u"times: t (time) 5行目"_s, u"times: t (time) 6行目"_s})
        EXPECT_TRUE(log.contains(named)) << named.toStdString() << "\n" << log.toStdString();
    // The values that arrived are the source's.
    EXPECT_EQ(cattest::QueryRows(t, u"SELECT nums.bu::text, nums.d::text, nums.bt::text, encode(texts.bn, 'hex'), "
                                    u"texts.v, times.t::text, (times.ts AT TIME ZONE 'UTC')::text FROM nums, texts, "
                                    u"times WHERE nums.id = 1 AND texts.id = 1 AND times.id = 7"_s),
              QStringList{u"18446744073709551615|99999999999999999999999999999999999.999999999999999999999999999999|"
                          u"1111111111111111111111111111111111111111111111111111111111111111|00ff275c|O'Neil\\|"
                          u"24:00:00|2024-03-10 02:30:00"_s});
}
