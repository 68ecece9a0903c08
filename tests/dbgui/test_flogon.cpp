// The logon dialog as a user meets it: from the main window's command, on the
// throw-away servers, with the stored connection list and the import of the
// lists of older versions.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include "../db/catalogtest.h"
#include "dbgui/fconnection.h"
#include "dbgui/flogon.h"
#include "forward/forwardconnect.h"
#include "app/fmaindb.h"
#include "common/krreg.h"
#include "common/scramble.h"
#include "controls/krcomctrls.h"
#include "controls/krstdcombo.h"
#include "controls/krstdctl.h"
#include "controls/krstsbar.h"
#include "db/dmysql.h"
#include "db/dpgs.h"
#include "diagram/model.h"
#include "model/modelinstance.h"
#include "support/cjkcheck.h"
#include "support/testenv.h"
#include "app/apptestutil.h"

using namespace Qt::StringLiterals;

namespace {

using krtest::Child;
using krtest::SetText;

// Works the logon windows by object name, either through the main window's commands or through
// their static ShowWindow calls. A ModalSteps list must exist before the call that opens a window,
// because that call does not return until the window closes; the steps run inside it, and Taken
// tells afterwards how many did. Connections, the settings store and the recorded message boxes
// are shared between the dialog and the checks, so the fixture clears the store before a test and
// closes connections after it. Renaming a widget in a dialog breaks the lookups here.
void Click(QWidget *d, const char *name)
{
    Child<QAbstractButton>(d, name)->click();
}

struct Server
{
    const char *env;
    const char *driver;
    TkrDatabaseType type;
    // Server, database and port have their own widgets for each type, while user name and password
    // are shared, so just these three names differ per server.
    const char *serverField, *dbField, *portField;
};
const Server kPg{"KR_TEST_PG", "QPSQL", dtPostgreSQL, "txtPGSServer", "txtPGSDB", "txtPGSPort"};
const Server kMy{"KR_TEST_MYSQL", "QMYSQL", dtMySQL, "txtMySServer", "txtMySDB", "txtMySPort"};

class LogonDialog : public krtest::MainWindowFixture
{
protected:
    void SetUp() override
    {
        // Cleared before the base fixture starts, so that nothing it sets up reads connections
        // stored by an earlier test.
        krtest::clearSettingsStore();
        MainWindowFixture::SetUp();
    }
    void TearDown() override
    {
        // Done here so that a test left early by a failed ASSERT also disconnects. Migration
        // connections do not count as a normal logon, so both sides are closed separately for the
        // two types.
        DisconnectAll();
        for (TkrDatabaseType t : {dtPostgreSQL, dtMySQL}) {
            CatalogueModuleFor(t)->DisconnectMig(TkrMigSide::From);
            CatalogueModuleFor(t)->DisconnectMig(TkrMigSide::To);
        }
        MainWindowFixture::TearDown();
    }
    // Types the connection of the server into the open dialog.
    static void Fill(QWidget *d, const Server &s, const krtest::DbParams &db, const QString &database,
                     const QString &password)
    {
        // The enum value is used directly as the list index, so the order of the combo box must
        // match TkrDatabaseType.
        Child<TkrComboBox>(d, "cmbDatabaseType")->setCurrentIndex(s.type);
        SetText(d, s.serverField, db.host);
        SetText(d, s.dbField, database);
        SetText(d, s.portField, QString::number(db.port));
        SetText(d, "txtUserName", db.user);
        SetText(d, "txtPassword", password);
    }
    QString Panel0() const { return MainStatusBar(main.get())->PanelText(0); }
    bool LogoffEnabled()
    {
        // Refreshed by hand, since the state is read right after a command and could otherwise
        // still be that of an earlier update.
        main->UpdateActions();
        return main->Action(u"actDBLogoff"_s)->isEnabled();
    }
    QList<TkrMsgRequest> Errors() const
    {
        QList<TkrMsgRequest> out;
        // The icon is compared under the mask, not tested as a bit: with the Win32 values, the
        // warning icon 0x30 contains the error icon 0x10 and would be counted as an error.
        for (const TkrMsgRequest &r : boxes.seen)
            if ((r.flags & MB_ICONMASK) == MB_ICONERROR)
                out << r;
        return out;
    }
    void Scenario(const Server &s);
};

// Logs on twice and off once: the first visit stores the connection, the second must read it back.
// A failed ASSERT leaves just this function, so callers should not add steps that rely on its
// result.
void LogonDialog::Scenario(const Server &s)
{
    cattest::TestDatabases dbs;
    ASSERT_TRUE(dbs.Open(s.env, QString::fromLatin1(s.driver))) << dbs.Failure().toStdString();
    const QString database = dbs.Create("logonui");
    const QString connected = u"%1 @ %2 に接続"_s.arg(dbs.db.user, dbs.db.host);
    EXPECT_EQ(Panel0(), u"データベース未接続");
    EXPECT_FALSE(LogoffEnabled());

    krtest::ModalSteps first({[&](QWidget *d) {
        Fill(d, s, dbs.db, database, dbs.db.password);
        // Saving is ticked so that the second visit finds an entry in the list.
        Click(d, "chkSave");
        Click(d, "btnOk");
    }});
    Trigger("actDBLogon");
    EXPECT_EQ(first.Taken, 1);
    EXPECT_TRUE(CatalogueModuleFor(s.type)->Connected());
    EXPECT_EQ(Panel0(), connected);
    EXPECT_TRUE(LogoffEnabled());
    EXPECT_TRUE(Errors().isEmpty());

    // Opened again, the entry is listed and fills the fields.
    int listed = 0;
    QString password, server;
    krtest::ModalSteps second({[&](QWidget *d) {
        auto *list = Child<TkrListView>(d, "lstLogon");
        listed = list->topLevelItemCount();
        // The password is emptied and the type moved to Oracle first, so that the values read
        // after the selection can have come from nowhere but the stored entry.
        SetText(d, "txtPassword", u""_s);
        Child<TkrComboBox>(d, "cmbDatabaseType")->setCurrentIndex(dtOracle);
        // topLevelItem(0) is null for an empty list. Skipping the selection lets the count check
        // below report that case instead of a crash.
        if (listed > 0) {
            list->setCurrentItem(list->topLevelItem(0));
            list->topLevelItem(0)->setSelected(true);
        }
        password = Child<QLineEdit>(d, "txtPassword")->text();
        server = Child<QLineEdit>(d, s.serverField)->text();
        EXPECT_EQ(Child<TkrComboBox>(d, "cmbDatabaseType")->currentIndex(), int(s.type));
        // OK is pressed while the first connection is still open; the panel must show the same
        // connection afterwards.
        Click(d, "btnOk");
    }});
    Trigger("actDBLogon");
    EXPECT_EQ(second.Taken, 1);
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(password, dbs.db.password);
    EXPECT_EQ(server, dbs.db.host);
    EXPECT_EQ(Panel0(), connected);

    Trigger("actDBLogoff");
    EXPECT_FALSE(IsAnyConnected());
    EXPECT_EQ(Panel0(), u"データベース未接続");
    EXPECT_FALSE(LogoffEnabled());
    EXPECT_TRUE(Errors().isEmpty());
}

TEST_F(LogonDialog, ANewUserConnectsToPostgreSQLRegistersAndLogsOff)
{
    Scenario(kPg);
}

TEST_F(LogonDialog, ANewUserConnectsToMariaDBRegistersAndLogsOff)
{
    Scenario(kMy);
}

// From a model window the dialog starts from the model's connection and the
// connection it opens goes back into the model, with the server's version.
TEST_F(LogonDialog, ALogonFromAModelWindowWritesTheConnectionBack)
{
    cattest::TestDatabases pg;
    ASSERT_TRUE(pg.Open("KR_TEST_PG", u"QPSQL"_s)) << pg.Failure().toStdString();
    const QString database = pg.Create("logonmodel");
    TfrmERD *w = main->NewModel();
    ASSERT_TRUE(w);
    // A reference, so the checks after the logon see what was written back into the model.
    TkrDBOption &o = w->Model()->Instance()->DBOption;
    // Type and user are set to values the logon will not use. That shows both directions: the
    // dialog must first offer them and then replace them.
    o.DBType = dtMySQL;
    o.UserName = u"someone"_s;
    // Reset after these edits, so that a set flag at the end can come from the logon alone.
    w->Model()->SetModified(false);
    QString shownUser;
    krtest::ModalSteps steps({[&](QWidget *d) {
        shownUser = Child<QLineEdit>(d, "txtUserName")->text();
        EXPECT_EQ(Child<TkrComboBox>(d, "cmbDatabaseType")->currentIndex(), int(dtMySQL));
        Fill(d, kPg, pg.db, database, pg.db.password);
        Click(d, "btnOk");
    }});
    Trigger("actDBLogon");
    EXPECT_EQ(shownUser, u"someone");
    EXPECT_EQ(o.DBType, dtPostgreSQL);
    EXPECT_EQ(o.UserName, pg.db.user);
    EXPECT_EQ(o.ServerName, pg.db.host);
    EXPECT_EQ(o.Database, database);
    EXPECT_EQ(o.Port, pg.db.port);
    // The expected version is asked of the connection just opened, so the test does not depend on
    // which server release is running.
    EXPECT_EQ(o.DBVersion, dmPostgreSQL().GetDBVersion(0));
    // Another target type is a change of the model.
    EXPECT_TRUE(w->Model()->Modified());
}

// データベース接続 chosen while connected, with and without a model window,
// and the dialog left by キャンセル, straight away or after a logon the server
// refused: the open connection stays as it was, and so do the model's values.
TEST_F(LogonDialog, ALogonLeftByCancelKeepsTheOpenConnection)
{
    cattest::TestDatabases pg;
    ASSERT_TRUE(pg.Open("KR_TEST_PG", u"QPSQL"_s)) << pg.Failure().toStdString();
    const QString database = pg.Create("logoncancel");
    // The cases without a model window come first, because a window made by NewModel is not closed
    // inside the loop and would still be there for them.
    const struct
    {
        bool model;
        bool refused;
    } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.model ? "model window" : "no model window") +
                     (c.refused ? ", refused" : ""));
        TfrmERD *w = c.model ? main->NewModel() : nullptr;
        {
            // The inner block ends the life of this step list before the one for the second visit
            // is made.
            krtest::ModalSteps first({[&](QWidget *d) {
                Fill(d, kPg, pg.db, database, pg.db.password);
                Click(d, "btnOk");
            }});
            Trigger("actDBLogon");
            ASSERT_EQ(first.Taken, 1);
        }
        ASSERT_TRUE(dmPostgreSQL().Connected());
        const QString panel = Panel0();
        // A copy, so that it keeps the values from before the second visit. Without a window it
        // stays at the defaults and is not compared.
        const TkrDBOption before = w ? w->Model()->Instance()->DBOption : TkrDBOption();
        // Emptied so that the error count below covers the second visit alone: 1 when refused,
        // otherwise 0.
        boxes.seen.clear();
        krtest::ModalSteps again({[&](QWidget *d) {
            if (c.refused) {
                // Just the port is changed, so the attempt fails on a dialog otherwise filled for
                // a working connection. The dialog must stay open, or there would be nothing left
                // to cancel.
                SetText(d, kPg.portField, u"1"_s);
                Click(d, "btnOk");
                EXPECT_TRUE(d->isVisible());
            }
            Click(d, "btnCancel");
        }});
        Trigger("actDBLogon");
        EXPECT_EQ(again.Taken, 1);
        EXPECT_EQ(Errors().size(), c.refused ? 1 : 0);
        ASSERT_TRUE(dmPostgreSQL().Connected());
        EXPECT_EQ(dmPostgreSQL().LogonInfo().database, database);
        EXPECT_EQ(Panel0(), panel);
        EXPECT_TRUE(LogoffEnabled());
        // A query to the server shows that the session still works and is on the same database,
        // which Connected() by itself would not prove.
        EXPECT_EQ(cattest::QueryRows(*dmPostgreSQL().Session(), u"SELECT current_database()"_s),
                  QStringList{database});
        if (w) {
            const TkrDBOption &o = w->Model()->Instance()->DBOption;
            // In the refused case port 1 was typed into the dialog, so this fails if a failed
            // attempt writes its values into the model.
            EXPECT_EQ(o.Port, before.Port);
            EXPECT_EQ(o.Database, before.Database);
        }
        // Logs off so that the next case starts from no connection.
        Trigger("actDBLogoff");
    }
}

// A wrong password and a port nobody listens on: the server's error, the
// dialog open with its values, nothing new connected, the connection open
// before still open, nothing stored.
TEST_F(LogonDialog, AFailedConnectKeepsTheDialogAndTheConnectionOpenBefore)
{
    cattest::TestDatabases pg, my;
    ASSERT_TRUE(pg.Open("KR_TEST_PG", u"QPSQL"_s)) << pg.Failure().toStdString();
    ASSERT_TRUE(my.Open("KR_TEST_MYSQL", u"QMYSQL"_s)) << my.Failure().toStdString();
    const QString database = my.Create("logonfail");
    // Connected directly on the module, without the dialog, to have a connection of another type
    // that the failures must leave alone.
    dmPostgreSQL().Connect(pg.ParamsFor(pg.db.database));
    ASSERT_TRUE(dmPostgreSQL().Connected());

    QStringList seen;
    krtest::ModalSteps steps({[&](QWidget *d) {
        // The blanks around the wrong password also show, in the check below, that the field is
        // left exactly as typed.
        Fill(d, kMy, my.db, database, u" wrong "_s);
        Click(d, "chkSave");
        Click(d, "btnOk");
        // An empty string stands for a missing box, so that there is one entry per attempt and the
        // indexes used later are valid.
        seen << (Errors().isEmpty() ? QString() : Errors().last().text);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(Child<QLineEdit>(d, "txtPassword")->text(), u" wrong ");
        EXPECT_EQ(Child<QLineEdit>(d, "txtMySDB")->text(), database);
        EXPECT_FALSE(dmMySQL().Connected());
        EXPECT_TRUE(dmPostgreSQL().Connected());

        // The password is put right before the port is spoiled, so the second failure has the port
        // as its single cause.
        SetText(d, "txtPassword", my.db.password);
        SetText(d, "txtMySPort", u"1"_s);
        Click(d, "btnOk");
        // Fewer than two errors means the second attempt raised none. Without this test last()
        // would return the first message again.
        seen << (Errors().size() < 2 ? QString() : Errors().last().text);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(Child<QLineEdit>(d, "txtMySPort")->text(), u"1");
        EXPECT_FALSE(dmMySQL().Connected());
        EXPECT_TRUE(dmPostgreSQL().Connected());
        Click(d, "btnCancel");
    }});
    TkrDatabaseType type = dtMySQL;
    QString user, server, db;
    int port = 3306;
    EXPECT_FALSE(TfrmLogon::ShowWindow(type, user, server, db, port));
    EXPECT_EQ(steps.Taken, 1);
    ASSERT_EQ(seen.size(), 2);
    // This is the MySQL server's own wording for bad credentials, so it shows that the server's
    // message reaches the user. The text for the dead port is merely required not to be empty.
    EXPECT_TRUE(seen[0].contains(u"Access denied"_s)) << seen[0].toStdString();
    EXPECT_FALSE(seen[1].isEmpty());
    // The connection open before stays.
    EXPECT_FALSE(dmMySQL().Connected());
    EXPECT_TRUE(dmPostgreSQL().Connected());
    auto store = krtest::rawSettingsStore();
    // Saving was ticked, yet no group exists: an entry is written after a successful connect, not
    // on pressing OK.
    EXPECT_FALSE(store->childGroups().contains(u"DATABASE"_s));
}

// Presses OK in five states that are refused before any connect and compares message and focus for
// each. The expected list is in the order of the presses.
TEST_F(LogonDialog, RefusalsNameTheFieldAndConnectNothing)
{
    struct Seen
    {
        QString text, focus;
    };
    QList<Seen> seen;
    krtest::ModalSteps steps({[&](QWidget *d) {
        auto *type = Child<TkrComboBox>(d, "cmbDatabaseType");
        auto press = [&] {
            // The count from before the click tells a new box from an older one. If none came, the
            // text stays empty and the comparison fails.
            const qsizetype before = boxes.seen.size();
            Click(d, "btnOk");
            const QWidget *f = d->focusWidget();
            seen << Seen{boxes.seen.size() > before ? boxes.seen.last().text : QString(),
                         f ? f->objectName() : QString()};
        };
        type->setCurrentIndex(dtHiRDB);
        press();
        type->setCurrentIndex(dtSymfoware);
        press();
        type->setCurrentIndex(dtSQLServer);
        // Both fields are empty here, and the server is the one reported. Once it holds srv, the
        // next press must name the database, which fixes the order of the checks.
        SetText(d, "txtSQLServer", u""_s);
        SetText(d, "txtSQLDatabase", u""_s);
        press();
        SetText(d, "txtSQLServer", u"srv"_s);
        press();
        // Index -1 leaves no type selected, the last of the refused states.
        type->setCurrentIndex(-1);
        press();
        EXPECT_TRUE(d->isVisible());
        Click(d, "btnCancel");
    }});
    TkrDatabaseType type = dtPostgreSQL;
    QString user, server, db;
    int port = 5432;
    EXPECT_FALSE(TfrmLogon::ShowWindow(type, user, server, db, port));
    const QList<std::pair<QString, QString>> expected = {
        {u"HiRDBは64bit版では接続できません。"_s, u"cmbDatabaseType"_s},
        {u"Symfowareは64bit版では接続できません。"_s, u"cmbDatabaseType"_s},
        {u"サーバーを入力して下さい。"_s, u"txtSQLServer"_s},
        {u"データベースを入力して下さい。"_s, u"txtSQLDatabase"_s},
        {u"データベースタイプが選択されていません。"_s, u"cmbDatabaseType"_s},
    };
    ASSERT_EQ(seen.size(), expected.size());
    for (qsizetype i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].text, expected[i].first);
        EXPECT_EQ(seen[i].focus, expected[i].second) << expected[i].first.toStdString();
    }
    // Refusals carry the warning icon, unlike failed connects, which raise an error box.
    for (const TkrMsgRequest &r : boxes.seen)
        EXPECT_EQ(r.flags & MB_ICONMASK, MB_ICONEXCLAMATION);
    EXPECT_FALSE(IsAnyConnected());
}

TEST_F(LogonDialog, MigrationLogonOpensTheSourceAndAnswersFalseForNoSide)
{
    cattest::TestDatabases pg;
    ASSERT_TRUE(pg.Open("KR_TEST_PG", u"QPSQL"_s)) << pg.Failure().toStdString();
    const QString database = pg.Create("logonmig");
    // Of the values used here, 1 stands for the source side; 0 and 3 name no side and must answer
    // false without opening a window.
    for (int flg : {0, 3}) {
        // Should a window open after all, this step rejects it, so the test fails on the count
        // instead of hanging.
        krtest::ModalSteps none({[](QWidget *d) { static_cast<QDialog *>(d)->reject(); }});
        TkrDatabaseType type = dtPostgreSQL;
        QString user = pg.db.user, server, db;
        int port = 0;
        EXPECT_FALSE(TfrmLogonMig::ShowWindow(type, user, server, db, port, flg));
        // Gives the step time to run before its count is checked.
        QTest::qWait(60);
        EXPECT_EQ(none.Taken, 0);
    }
    krtest::ModalSteps steps({[&](QWidget *d) {
        Fill(d, kPg, pg.db, database, pg.db.password);
        Click(d, "btnOk");
    }});
    TkrDatabaseType type = dtPostgreSQL;
    QString user, server, db;
    int port = 0;
    ASSERT_TRUE(TfrmLogonMig::ShowWindow(type, user, server, db, port, 1));
    EXPECT_EQ(db, database);
    EXPECT_EQ(port, pg.db.port);
    EXPECT_TRUE(dmPostgreSQL().MigConnected(TkrMigSide::From));
    // A migration connection is kept apart from the normal logon, so neither the connected state
    // nor the status bar changes.
    EXPECT_FALSE(IsAnyConnected());
    EXPECT_EQ(Panel0(), u"データベース未接続");
    // Asked again for the same side, the open connection answers at once.
    QString user2 = pg.db.user, server2 = pg.db.host, db2 = database;
    int port2 = pg.db.port;
    // This step would cancel a window and so make the call answer false. True together with a
    // count of 0 shows that no window was opened.
    krtest::ModalSteps again({[](QWidget *d) { static_cast<QDialog *>(d)->reject(); }});
    EXPECT_TRUE(TfrmLogonMig::ShowWindow(type, user2, server2, db2, port2, 1));
    EXPECT_EQ(again.Taken, 0);
}

// The import of older lists from the logon dialog's command.
TEST_F(LogonDialog, OlderListsAreImportedIntoTheList)
{
    // The older list lives in a settings store of its own. Its file name is kept so that the file
    // can be removed at the end.
    auto old = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, u"Zentavo"_s,
                                           u"KRER9"_s);
    const QString oldFile = old->fileName();
    {
        // The first import runs before anything is written to the old store, so it must report
        // that nothing was found.
        krtest::ModalSteps steps({[&](QWidget *d) {
                                      Child<QAction>(d, "actImport")->trigger();
                                      Click(d, "btnCancel");
                                  }});
        TkrDatabaseType type = dtPostgreSQL;
        QString user, server, db;
        int port = 5432;
        TfrmLogon::ShowWindow(type, user, server, db, port);
        ASSERT_FALSE(boxes.seen.isEmpty());
        EXPECT_EQ(boxes.seen.last().text, u"取込可能な接続情報が見つかりません。");
    }
    // No port is written for this entry, yet it is expected as oldhost:5432, so the missing port
    // has to be filled in on the way.
    old->setValue(u"DATABASE/DB0/DatabaseType"_s, 2);
    old->setValue(u"DATABASE/DB0/UserName"_s, u"olduser"_s);
    old->setValue(u"DATABASE/DB0/Server"_s, u"oldhost"_s);
    old->setValue(u"DATABASE/DB0/Database"_s, u"olddb"_s);
    // Stored scrambled, as the import expects it; the check at the end wants the plain oldpw back.
    old->setValue(u"DATABASE/DB0/Password"_s, ScramblePassword(u"oldpw"_s));
    old->sync();
    int listed = -1;
    QString picture;
    // A step that opens a window itself does so from the event loop, so the
    // next step can act on that window.
    krtest::ModalSteps steps({[&](QWidget *d) {
                                  QTimer::singleShot(0, Child<QAction>(d, "actImport"), &QAction::trigger);
                              },
                              [&](QWidget *d) {
                                  auto *list = Child<TkrListView>(d, "lstUserID");
                                  EXPECT_EQ(list->topLevelItemCount(), 1);
                                  // Ctrl+A selects the entries, so that the import command of this
                                  // second window has something to take.
                                  QTest::keyClick(d, Qt::Key_A, Qt::ControlModifier);
                                  QApplication::processEvents();
                                  const QImage image = d->grab().toImage();
                                  picture = QCoreApplication::applicationDirPath() + u"/krerano-import.png"_s;
                                  EXPECT_TRUE(image.save(picture, "PNG"));
                                  // A minimum of drawn pixels tells a painted window from a blank
                                  // picture.
                                  EXPECT_GT(krtest::inkIn(image, image.rect()).pixels, 500);
                                  Child<QAction>(d, "actImport")->trigger();
                              },
                              [&](QWidget *d) {
                                  listed = Child<TkrListView>(d, "lstLogon")->topLevelItemCount();
                                  Click(d, "btnCancel");
                              }});
    TkrDatabaseType type = dtPostgreSQL;
    QString user, server, db;
    int port = 5432;
    // The logon dialog is cancelled and answers false, but the imported entry must stay in the
    // store, as the next checks read it from there.
    EXPECT_FALSE(TfrmLogon::ShowWindow(type, user, server, db, port));
    EXPECT_EQ(steps.Taken, 3);
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(boxes.seen.last().text, u"接続情報を取り込みました。");
    const QList<TkrLogonItem> items = LoadLogonItems(*gRegistry);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].caption, u"olduser");
    EXPECT_EQ(items[0].Sub(0), u"oldhost:5432");
    EXPECT_EQ(items[0].Sub(4), u"oldpw");
    // Removes the old store's file, so that a later run starts again with nothing to import.
    QFile::remove(oldFile);
}

// Moves stay in the view until a logon saves them; a deletion reaches the
// store at once and a cancel does not bring it back.
TEST_F(LogonDialog, ListCommandsMoveInTheViewAndDeleteAtOnce)
{
    {
        // The entries are written straight into the store before the dialog opens, and the block
        // ends this store object first. Sort holds the group names in display order, each followed
        // by CR LF.
        auto s = krtest::rawSettingsStore();
        for (const char *name : {"DB0", "DB1", "DB2"}) {
            s->setValue(u"DATABASE/"_s + QLatin1String(name) + u"/UserName"_s, QString::fromLatin1(name).toLower());
            s->setValue(u"DATABASE/"_s + QLatin1String(name) + u"/Database"_s, u"ORCL"_s);
        }
        s->setValue(u"DATABASE/Sort"_s, u"DB0\r\nDB1\r\nDB2\r\n"_s);
        s->sync();
    }
    QStringList order;
    krtest::ModalSteps steps({[&](QWidget *d) {
        auto *list = Child<TkrListView>(d, "lstLogon");
        auto *up = Child<QAction>(d, "actUp");
        auto *down = Child<QAction>(d, "actDown");
        // Sets both the current row and the selection, so that the commands and the fields follow
        // the row.
        auto select = [&](int row) {
            list->setCurrentItem(list->topLevelItem(row));
            list->topLevelItem(row)->setSelected(true);
        };
        // The first row cannot move up, and the last one, checked further down, cannot move down.
        select(0);
        EXPECT_FALSE(up->isEnabled());
        EXPECT_TRUE(down->isEnabled());
        // The selected entry fills the fields.
        EXPECT_EQ(Child<QLineEdit>(d, "txtUserName")->text(), u"db0");
        // db0 moves below db1, giving db1, db0, db2. Row 2 is then db2, and deleting it leaves
        // db1, db0.
        down->trigger();
        select(2);
        EXPECT_FALSE(down->isEnabled());
        EXPECT_TRUE(up->isEnabled());
        Child<QAction>(d, "actDel")->trigger();
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            order << list->topLevelItem(i)->text(0);
        Click(d, "btnCancel");
    }});
    TkrDatabaseType type = dtOracle;
    QString user, server, db;
    int port = 0;
    EXPECT_FALSE(TfrmLogon::ShowWindow(type, user, server, db, port));
    EXPECT_EQ(order, (QStringList{u"db1"_s, u"db0"_s}));
    auto s = krtest::rawSettingsStore();
    s->beginGroup(u"DATABASE"_s);
    EXPECT_EQ(s->childGroups(), (QStringList{u"DB0"_s, u"DB1"_s}));
    // After the cancel, Sort still has the old order and still names DB2, although that group is
    // gone. Code that reads Sort can therefore meet names without a group.
    EXPECT_EQ(s->value(u"Sort"_s).toString(), u"DB0\r\nDB1\r\nDB2\r\n");
}

// Pictures of the dialog on every type page, drawn in a Japanese font.
TEST_F(LogonDialog, PicturesOfEveryTypePage)
{
    const QString family = krtest::registerNotoSansCjk();
    ASSERT_FALSE(family.isEmpty());
    // Set for the whole application before the dialog is made, so that its widgets are drawn in
    // this font.
    QApplication::setFont(QFont(family, 9));
    QStringList saved;
    krtest::ModalSteps steps({[&](QWidget *d) {
        auto *type = Child<TkrComboBox>(d, "cmbDatabaseType");
        for (int t = 0; t < 8; ++t) {
            type->setCurrentIndex(t);
            // Lets the page change take effect before the picture is taken; otherwise it could
            // show the page before.
            QApplication::processEvents();
            const QImage image = d->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QString path = QCoreApplication::applicationDirPath() + u"/krerano-logon-%1.png"_s.arg(t);
            EXPECT_TRUE(image.save(path, "PNG"));
            EXPECT_GT(krtest::inkIn(image, image.rect()).pixels, 1000) << t;
            saved << path;
        }
        Click(d, "btnCancel");
    }});
    TkrDatabaseType type = dtOracle;
    QString user, server, db;
    int port = 0;
    TfrmLogon::ShowWindow(type, user, server, db, port);
    // Counted outside the step, so the test also fails if the dialog never opened and no picture
    // was made.
    EXPECT_EQ(saved.size(), 8);
    for (const QString &text : {u"接続先リスト"_s, u"接続先リストに登録する"_s, u"データベース"_s})
        EXPECT_TRUE(krtest::drawnInJapaneseFont(text, QApplication::font())) << text.toStdString();
}

// A store that cannot be written after a good connect: reported, and the
// connection is still answered.
TEST(LogonStore, AnUnwritableStoreIsReportedAndTheLogonStillSucceeds)
{
    cattest::TestDatabases pg;
    ASSERT_TRUE(pg.Open("KR_TEST_PG", u"QPSQL"_s)) << pg.Failure().toStdString();
    const QString database = pg.Create("logonstore");
    // The store is blocked before the services start, so they meet it in that state from the
    // beginning. This test does without the fixture and therefore starts them itself.
    krtest::UnwritableSettingsStore blocked;
    InitCommonServices();
    krtest::MsgBoxRecorder boxes;
    {
        krtest::ModalSteps steps({[&](QWidget *d) {
            Child<TkrComboBox>(d, "cmbDatabaseType")->setCurrentIndex(dtPostgreSQL);
            SetText(d, "txtPGSServer", pg.db.host);
            SetText(d, "txtPGSDB", database);
            SetText(d, "txtPGSPort", QString::number(pg.db.port));
            SetText(d, "txtUserName", pg.db.user);
            SetText(d, "txtPassword", pg.db.password);
            // Ticked to force a write to the store, which is what must fail here.
            Click(d, "chkSave");
            Click(d, "btnOk");
        }});
        TkrDatabaseType type = dtPostgreSQL;
        QString user, server, db;
        int port = 0;
        EXPECT_TRUE(TfrmLogon::ShowWindow(type, user, server, db, port));
        EXPECT_EQ(db, database);
        EXPECT_TRUE(dmPostgreSQL().Connected());
    }
    ASSERT_FALSE(boxes.seen.isEmpty());
    EXPECT_TRUE(boxes.seen.last().text.startsWith(u"設定を保存できませんでした。"_s));
    // No fixture cleans up after this test, so the connection is closed and the services are ended
    // here, in that order.
    DisconnectAll();
    DoneCommonServices();
}

} // namespace

// The script runner's logon offers the type the script was written for, not
// the type of the last logon: a MySQL model's script after a PostgreSQL logon.
TEST_F(LogonDialog, TheScriptRunnersLogonOffersTheModelsType)
{
    cattest::TestDatabases pg;
    ASSERT_TRUE(pg.Open("KR_TEST_PG", u"QPSQL"_s)) << pg.Failure().toStdString();
    const QString database = pg.Create("logontype");
    // This logon makes PostgreSQL the type used last, the value that must not be offered
    // afterwards.
    krtest::ModalSteps first({[&](QWidget *d) {
        Fill(d, kPg, pg.db, database, pg.db.password);
        Click(d, "btnOk");
    }});
    Trigger("actDBLogon");
    ASSERT_EQ(first.Taken, 1);
    Trigger("actDBLogoff");

    // Starts at -1, which is no type, so a step that never ran cannot pass for a match.
    int shownType = -1;
    krtest::ModalSteps steps({[&](QWidget *d) {
        shownType = Child<TkrComboBox>(d, "cmbDatabaseType")->currentIndex();
        Click(d, "btnCancel");
    }});
    // Just the type is given and the other values are empty, so the type shown must come from
    // here.
    TkrForwardLogon logon{dtMySQL, {}, {}, {}, 0};
    EXPECT_FALSE(ForwardLogon(logon));
    EXPECT_EQ(steps.Taken, 1);
    EXPECT_EQ(shownType, int(dtMySQL));
    // Cancelling must also leave the caller's type as it was.
    EXPECT_EQ(logon.DBType, dtMySQL);
}
