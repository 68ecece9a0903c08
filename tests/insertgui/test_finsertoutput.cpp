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

QListWidgetItem *Owner(TfrmInsertOutPut *f, const QString &name)
{
    const auto found = f->chkUser->findItems(name, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

QTreeWidgetItem *Table(TfrmInsertOutPut *f, const QString &name)
{
    const auto found = f->lstObject->findItems(name, Qt::MatchExactly, 0);
    return found.isEmpty() ? nullptr : found.first();
}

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
    const QRect r = list->visualItemRect(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(r.center().x() + 40, r.center().y()));
    ASSERT_EQ(list->currentItem(), row);
    QTest::keyClick(list, Qt::Key_Space);
}

class InsertWindow : public krtest::MainWindowFixture
{
protected:
    void SetUp() override
    {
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
        for (const QString &sql :
             {u"INSERT INTO customer (code, name, email, note, tags, credit, created_at) VALUES "
              u"('C001', 'O''Neil 山田', NULL, '改行\nあり', '{1,2}', 12.5, '2024-01-02 03:04:05.125'), "
              u"('C002', '鈴木', 'a\\b@example.jp', NULL, NULL, 0, NULL)"_s,
              u"INSERT INTO tag (code, label) VALUES ('t1', 'ラベル'), ('t2', NULL)"_s,
              u"INSERT INTO category (category_id, parent_id, name) VALUES (0, 0, 'root')"_s,
              u"CREATE SCHEMA sales"_s, u"CREATE TABLE sales.\"売上\" (id INTEGER, amount NUMERIC(10,2))"_s,
              u"INSERT INTO sales.\"売上\" VALUES (1, 10.5)"_s})
            ASSERT_TRUE(source.execute(sql)) << sql.toStdString() << source.lastError().text.toStdString();
        savedFolderDialog = TfrmInsertOutPut::FolderDialog;
    }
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
        TfrmInsertOutPut::OnShown = [&](TfrmInsertOutPut *f) {
            shown = true;
            step(f);
            if (f->isVisible())
                f->btnCancel->click();
        };
        Trigger("actInsertOutPut");
        TfrmInsertOutPut::OnShown = nullptr;
        EXPECT_TRUE(shown);
    }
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
    QString RunPsql(const QString &database, const QString &file)
    {
        const auto &p = dbs.db;
        return cattest::RunClient(u"psql"_s,
                                  {u"-h"_s, p.host, u"-p"_s, QString::number(p.port), u"-U"_s, p.user, u"-d"_s,
                                   database, u"-q"_s, u"-v"_s, u"ON_ERROR_STOP=1"_s, u"-f"_s, file},
                                  {}, {u"PGPASSWORD="_s + p.password, u"PGCLIENTENCODING=UTF8"_s});
    }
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
    QString name, copy;
    std::function<QString(QWidget *, const QString &)> savedFolderDialog;
};

const QString kCustomerRows = u"SELECT customer_id, code, name, email, note, tags::text, credit::text, "
                              u"created_at::text FROM customer ORDER BY customer_id"_s;
const QString kTagRows = u"SELECT code, label FROM tag ORDER BY code"_s;

} // namespace

TEST_F(InsertWindow, ANewUserExportsTwoTablesPerTableAndTheScriptsRun)
{
    const QString family = krtest::registerNotoSansCjk();
    ASSERT_FALSE(family.isEmpty());
    QApplication::setFont(QFont(family, 9));
    TfrmERD *w = main->NewModel();
    TkrModelInstance *m = w->Model()->Instance();
    m->DBOption.DBType = dtOracle;
    m->DBOption.UserName = u"designer"_s;
    w->Model()->SetModified(false);
    const QString out = dir.path() + u"/スクリプト"_s;
    QString chooserStart;
    TfrmInsertOutPut::FolderDialog = [&](QWidget *, const QString &start) {
        chooserStart = start;
        return out;
    };
    krtest::MsgBoxScript answers;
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
        EXPECT_EQ(f->chkUser->item(0)->text(), u"全スキーマ"_s);
        EXPECT_EQ(f->chkUser->item(0)->checkState(), Qt::Checked);
        QStringList listed = Listed(f);
        EXPECT_TRUE(listed.contains(u"public.customer"_s)) << listed.join(u' ').toStdString();
        EXPECT_TRUE(listed.contains(u"sales.売上"_s));
        for (const QString &t : listed)
            EXPECT_FALSE(t.startsWith(u"pg_catalog."_s) || t.startsWith(u"information_schema."_s))
                << t.toStdString();
        EXPECT_EQ(Table(f, u"customer"_s)->text(2), u"TABLE"_s);
        EXPECT_EQ(Table(f, u"customer"_s)->text(3), u"顧客'の\"一覧\""_s);

        // Only the schema public.
        f->chkUser->item(0)->setCheckState(Qt::Unchecked);
        EXPECT_EQ(f->lstObject->topLevelItemCount(), 0) << "no owner ticked, no table";
        QListWidgetItem *pub = Owner(f, u"public"_s);
        ASSERT_TRUE(pub);
        pub->setCheckState(Qt::Checked);
        listed = Listed(f);
        EXPECT_TRUE(listed.contains(u"public.tag"_s));
        EXPECT_FALSE(listed.contains(u"sales.売上"_s));
        QStringList sorted = listed;
        sorted.sort();
        EXPECT_EQ(listed, sorted) << "sorted by table name";

        // Nothing ticked: refused.
        f->btnClearAll->click();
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
        QTest::mouseClick(f->rdoPerTable, Qt::LeftButton, {}, QPoint(8, f->rdoPerTable->height() / 2));
        EXPECT_TRUE(f->rdoPerTable->isChecked());
        f->btnERDFolder->click();
        EXPECT_EQ(f->txtOutPutFolder->text(), out);

        answers.seen.clear();
        answers.answers = {IDYES};
        f->btnOk->click();
        EXPECT_EQ(answers.seen, (QStringList{u"Insert文を生成します。"_s, u"Insert文が生成されました。"_s}));
        EXPECT_FALSE(f->pnlCountBase->isVisible());
        EXPECT_TRUE(f->isVisible()) << "the window stays open after a run";
        EXPECT_EQ(f->txtOutPutFolder->text(), out + u'/');
        files = QDir(out).entryList(QDir::Files, QDir::Name);
        // Numbered in load order.
        EXPECT_EQ(files, (QStringList{u"001_public.customer_insert.sql"_s, u"002_public.tag_insert.sql"_s}));

        SavePicture(f, u"krerano-insertoutput.png"_s);
        for (const QString &text : {u"出力データベースタイプ"_s, u"テーブルごとに出力"_s, u"開始"_s})
            EXPECT_TRUE(krtest::drawnInJapaneseFont(text, f->font())) << text.toStdString();
        f->pagReverse->setCurrentWidget(f->tabSelect);
        SavePicture(f, u"krerano-insertoutput-select.png"_s);
    });

    // The export leaves the model as it was.
    EXPECT_EQ(m->DBOption.DBType, dtOracle);
    EXPECT_EQ(m->DBOption.UserName, u"designer"_s);
    EXPECT_FALSE(w->Model()->Modified());

    // The scripts run on an empty copy and give the same rows.
    ASSERT_EQ(files.size(), 2);
    for (const QString &f : files) {
        const QString err = RunPsql(copy, out + u'/' + f);
        EXPECT_TRUE(err.isEmpty()) << f.toStdString() << ": " << err.toStdString();
    }
    TkrQtSqlSession target;
    ASSERT_TRUE(target.connect(dbs.ParamsFor(copy))) << target.lastError().text.toStdString();
    const QStringList customers = Rows(source, kCustomerRows);
    ASSERT_EQ(customers.size(), 2);
    EXPECT_TRUE(customers.at(0).contains(u"2024-01-02 03:04:05.125"_s)) << customers.at(0).toStdString();
    EXPECT_EQ(Rows(target, kCustomerRows), customers);
    EXPECT_EQ(Rows(target, kTagRows), Rows(source, kTagRows));
    EXPECT_EQ(Rows(target, kTagRows).value(1), u"t2|<null>"_s);

    // The next opening finds the folder again and the method back at one file.
    TkrRegistry reg;
    ASSERT_TRUE(reg.OpenKey(u"GUI\\REVERSESETUP"_s, false));
    EXPECT_EQ(reg.GetString(u"OutPutPass"_s, QString()), out + u'/');
    EXPECT_GT(reg.GetInteger(u"COL0"_s, -1), 0);
    reg.CloseKey();
    OpenExport([&](TfrmInsertOutPut *f) {
        EXPECT_EQ(logon.Logons, 1) << "the open connection is used";
        EXPECT_EQ(f->txtOutPutFolder->text(), out + u'/');
        EXPECT_TRUE(f->rdoOneFile->isChecked());
        f->btnERDFolder->click();
        EXPECT_EQ(chooserStart, out + u'/');
    });
}

TEST_F(InsertWindow, AFolderThatCannotBeWrittenFailsAndLeavesNoFile)
{
    main->NewModel();
    const QString blocked = dir.path() + u"/blocked"_s;
    {
        QFile f(blocked);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    const QStringList before = QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    krtest::MsgBoxScript answers;
    krtest::LogonAnswer logon(krtest::PgLogonStep(dbs.db, name));
    OpenExport([&](TfrmInsertOutPut *f) {
        // An empty folder is refused before anything.
        f->txtOutPutFolder->clear();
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
            ASSERT_EQ(answers.seen.size(), 3) << answers.seen.join(u'\n').toStdString();
            EXPECT_EQ(answers.seen.at(0), u"Insert文を生成します。"_s);
            EXPECT_FALSE(answers.seen.at(1).isEmpty());
            EXPECT_EQ(answers.seen.at(2), u"Insert文の生成に失敗しました。"_s);
            EXPECT_FALSE(f->pnlCountBase->isVisible());
        }
    });
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), before);
    QFile f(blocked);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("keep"));
}

TEST_F(InsertWindow, EscapeStopsTheRunAndTheMessageCountsWhatWasNotWritten)
{
    main->NewModel();
    const QString out = dir.path() + u"/out"_s;
    QStringList seen;
    QPointer<TfrmInsertOutPut> window;
    // The question is answered Yes with Escape already on its way, as a user
    // who changed their mind at once.
    const TkrMsgBoxHandler previous = krSetMsgBoxHandler([&](const TkrMsgRequest &r) {
        seen << r.text;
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
            const int tables = int(f->CheckedItems().size());
            ASSERT_GT(tables, 2);
            f->btnOk->click();
            ASSERT_EQ(seen.size(), 2);
            EXPECT_EQ(seen.at(1), u"Insert文の生成を中断しました。\r\n( %1件のテーブルを出力しませんでした。 )"_s.arg(tables));
            EXPECT_TRUE(f->isVisible()) << "Escape stops the run, not the window";
            EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
        }
    });
    krSetMsgBoxHandler(previous);
}

// The logon opens on the model's database, not on the type of whatever
// logon came last (a MariaDB one here), as the comparison's does.
TEST_F(InsertWindow, TheLogonOpensOnTheModelsDatabaseType)
{
    {
        TkrRegistry reg;
        ASSERT_TRUE(reg.OpenKey(QString::fromUtf16(kLogonListKey), true));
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
    int shownType = -1;
    const auto pg = krtest::PgLogonStep(dbs.db, name);
    krtest::LogonAnswer logon([&](QWidget *d) {
        shownType = krtest::Child<QComboBox>(d, "cmbDatabaseType")->currentIndex();
        pg(d);
    });
    OpenExport([&](TfrmInsertOutPut *f) { EXPECT_EQ(f->SourceType(), dtPostgreSQL); });
    EXPECT_EQ(logon.Logons, 1);
    EXPECT_EQ(shownType, int(dtPostgreSQL));
    EXPECT_FALSE(w->Model()->Modified());
}
