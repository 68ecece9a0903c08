#include "common/oracleenv.h"

#include "common/krreg.h"
#include "platform/msgbox.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

TEST(ParseOracleVersion, FiveTwoDigitFields)
{
    const struct
    {
        const char *text;
        qint64 expected;
    } cases[] = {
        {"23.4.0.24.5", 2304002405},
        {"8.0.5.0.0", 800050000},
        {"8.1.7.0.0", 801070000},
        {"19.3.0.0.0", 1903000000},
        {"11.2.0.1", 1102000100}, // missing trailing field
        {"19.1", 1901000000},
        {" 12 . 1 ", 1201000000}, // parts are trimmed
        {"x.1", 1000000},         // not a number counts 0
        {"", 0},
        {"99.99.99.99.99", 9999999999LL}, // beyond 32 bits
    };
    for (const auto &c : cases)
        EXPECT_EQ(ParseOracleVersion(QString::fromLatin1(c.text)), c.expected) << c.text;
}

TEST(ParseTnsNames, TopLevelNamesOnly)
{
    const struct
    {
        const char *text;
        QStringList names;
        bool ok;
    } cases[] = {
        {"ORCL.WORLD = (DESCRIPTION = (ADDRESS = (PROTOCOL = TCP)(HOST = h)(PORT = 1521)))",
         {"ORCL.WORLD"},
         true},
        // An entry continued over several lines, then the next one.
        {"PROD =\n  (DESCRIPTION =\n    (ADDRESS_LIST =\n      (ADDRESS = (HOST = db1))\n    )\n"
         "    (CONNECT_DATA = (SERVICE_NAME = prod))\n  )\nTEST = (DESCRIPTION = (x))\n",
         {"PROD", "TEST"},
         true},
        {"A, B = (DESCRIPTION = (x))", {"A", "B"}, true},
        {"#OLD = (x)\nNEW = (y)", {"NEW"}, true},
        {"# a comment with ( in it\nA = (B)", {"A"}, true},
        {"A = (X = 'a#b')\nB = (Y)", {"A", "B"}, true}, // "#" inside quotes is no comment
        {"A = (X = 'x)')\nB = (Y)", {"A", "B"}, true},  // ")" inside quotes does not count
        {"my_db-1$x#y.z = (a)", {"my_db-1$x#y.z"}, true},
        {"_A = (x)", {"A"}, true},                                            // "_" cannot start a name
        {"\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF = (x)\r\nB=(y)", {"B"}, true}, // bytes >= 128 skipped
        {"A = (x) # trailing comment\r\nB = (y)", {"A", "B"}, true},
        {"X = (A))", {"X"}, false},
        {"X = (A))\nY = (B)", {"X"}, false}, // the scan stops at the error
        {"", {}, true},
    };
    for (const auto &c : cases) {
        QStringList names{"kept"};
        EXPECT_EQ(ParseTnsNames(QByteArray(c.text), names), c.ok) << c.text;
        QStringList expected{"kept"};
        expected += c.names;
        EXPECT_EQ(names, expected) << c.text;
    }
}

// A fake client installation in a temporary folder, with PATH and friends pointed at it.
class OracleEnvTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (const char *name : {"PATH", "TNS_ADMIN", "ORACLE_HOME", "LD_LIBRARY_PATH"})
            saved.append({name, qgetenv(name)});
        qunsetenv("TNS_ADMIN");
        qunsetenv("ORACLE_HOME");
        qunsetenv("LD_LIBRARY_PATH");
        resetState();
        TkrRegistry reg;
        reg.DeleteKey(QStringLiteral("Oracle"));
        previousHandler = krSetMsgBoxHandler([this](const TkrMsgRequest &request) {
            messages.append(request.text);
            icons.append(request.style.icon);
            return IDOK;
        });
    }
    void TearDown() override
    {
        krSetMsgBoxHandler(previousHandler);
        for (const auto &[name, value] : saved)
            value.isNull() ? qunsetenv(name) : qputenv(name, value);
        TkrRegistry reg;
        reg.DeleteKey(QStringLiteral("Oracle"));
        resetState();
    }
    static void resetState()
    {
        OraHomeKey.clear();
        OraHome.clear();
        OraOciPath.clear();
        OraLocalDB = false;
        OraOciVersion = 0;
        OraTnsNamesPath.clear();
    }
    QString path(const QString &relative) const { return dir.path() + QLatin1Char('/') + relative; }
    void makeFile(const QString &relative, const QByteArray &content = {})
    {
        const QString full = path(relative);
        QDir().mkpath(QFileInfo(full).path());
        QFile file(full);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // lib/libclntsh.so -> libclntsh.so.<version>, as a client installs it.
    void makeClient(const QString &home, const QString &version)
    {
        makeFile(home + QStringLiteral("/lib/libclntsh.so.") + version);
        QDir().mkpath(path(home + QStringLiteral("/bin")));
        QFile::link(QStringLiteral("libclntsh.so.") + version,
                    path(home + QStringLiteral("/lib/libclntsh.so")));
    }
    void setPath(const QStringList &relativeFolders)
    {
        QStringList folders;
        for (const QString &f : relativeFolders)
            folders.append(f.startsWith(QLatin1Char('/')) ? f : path(f));
        qputenv("PATH", folders.join(QLatin1Char(':')).toLocal8Bit());
    }
    void writeKey(const QString &key, const QList<std::pair<QString, QString>> &values)
    {
        TkrRegistry reg;
        ASSERT_TRUE(reg.OpenKey(key, true));
        for (const auto &[name, value] : values)
            reg.WriteString(name, value);
        reg.CloseKey();
    }

    QTemporaryDir dir;
    QList<std::pair<const char *, QByteArray>> saved;
    TkrMsgBoxHandler previousHandler;
    QStringList messages;
    QList<TkrMsgIcon> icons;
};

TEST_F(OracleEnvTest, FirstClientOnPathWins)
{
    makeClient(QStringLiteral("app/client"), QStringLiteral("19.1"));
    makeClient(QStringLiteral("oracle"), QStringLiteral("12.1"));
    // Client folders spell the names file differently; it is found regardless of case.
    makeFile(QStringLiteral("app/client/Network/Admin/TNSNames.ora"),
             "ORCL = (DESCRIPTION = (x))\nDEV, QA = (y)\n");
    setPath({QStringLiteral("app/client/bin/"), QStringLiteral("oracle/bin"), QStringLiteral("/usr/bin")});

    QStringList list{"old"};
    ASSERT_TRUE(LoadTnsNames(list));
    EXPECT_EQ(OraHome, path(QStringLiteral("app/client")));
    EXPECT_EQ(OraOciPath, path(QStringLiteral("app/client/lib/libclntsh.so")));
    EXPECT_EQ(OraOciVersion, 1901000000);
    EXPECT_TRUE(OraHomeKey.isEmpty());
    EXPECT_EQ(OraTnsNamesPath, path(QStringLiteral("app/client/Network/Admin/TNSNames.ora")));
    EXPECT_EQ(list, QStringList({"ORCL", "DEV", "QA"}));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(OracleEnvTest, InstantClientFolderAndTnsAdmin)
{
    makeFile(QStringLiteral("instantclient_21_9/libclntsh.so.21.1"));
    makeFile(QStringLiteral("tns/tnsnames.ora"), "A = (x)\n");
    setPath({QStringLiteral("/usr/bin"), QStringLiteral("instantclient_21_9")});
    qputenv("TNS_ADMIN", path(QStringLiteral("tns/")).toLocal8Bit());

    QStringList list;
    ASSERT_TRUE(LoadTnsNames(list));
    EXPECT_EQ(OraHome, path(QStringLiteral("instantclient_21_9")));
    EXPECT_EQ(OraOciVersion, 2101000000);
    EXPECT_EQ(OraTnsNamesPath, path(QStringLiteral("tns/tnsnames.ora")));
    EXPECT_EQ(list, QStringList({"A"}));
}

TEST_F(OracleEnvTest, OldClientReadsNet80Folder)
{
    makeClient(QStringLiteral("ora8"), QStringLiteral("8.0.5"));
    makeFile(QStringLiteral("ora8/net80/admin/tnsnames.ora"), "OLD8 = (x)\n");
    makeFile(QStringLiteral("ora8/network/admin/tnsnames.ora"), "WRONG = (x)\n");
    setPath({QStringLiteral("ora8/bin")});

    QStringList list;
    ASSERT_TRUE(LoadTnsNames(list));
    EXPECT_EQ(OraOciVersion, 800050000);
    EXPECT_EQ(list, QStringList({"OLD8"}));
}

TEST_F(OracleEnvTest, NoClientLeavesTheListAlone)
{
    makeFile(QStringLiteral("tns/tnsnames.ora"), "A = (x)\n");
    qputenv("TNS_ADMIN", path(QStringLiteral("tns")).toLocal8Bit());
    setPath({QStringLiteral("nothing/bin")});

    QStringList list{"untouched"};
    EXPECT_FALSE(LoadTnsNames(list));
    EXPECT_EQ(list, QStringList({"untouched"}));
    EXPECT_EQ(OraOciVersion, 0);
}

TEST_F(OracleEnvTest, MissingNamesFileGivesEmptyList)
{
    makeClient(QStringLiteral("client"), QStringLiteral("19.1"));
    setPath({QStringLiteral("client/bin")});
    QStringList list{"old"};
    EXPECT_TRUE(LoadTnsNames(list));
    EXPECT_TRUE(list.isEmpty());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(OracleEnvTest, UnbalancedParenthesisShowsErrorAndKeepsEarlierNames)
{
    makeClient(QStringLiteral("client"), QStringLiteral("19.1"));
    makeFile(QStringLiteral("client/network/admin/tnsnames.ora"), "X = (A))\nY = (B)\n");
    setPath({QStringLiteral("client/bin")});

    QStringList list;
    EXPECT_FALSE(LoadTnsNames(list));
    EXPECT_EQ(list, QStringList({"X"}));
    EXPECT_EQ(messages, QStringList({QStringLiteral("内部エラー($156)")}));
    EXPECT_EQ(icons, QList<TkrMsgIcon>({TkrMsgIcon::Error}));
}

TEST_F(OracleEnvTest, HomeFromSettingsWhoseBinComesFirstOnPath)
{
    // Neither home has its library below it; the settings name it.
    QDir().mkpath(path(QStringLiteral("h0/bin")));
    QDir().mkpath(path(QStringLiteral("h1/bin")));
    makeFile(QStringLiteral("shared/libclntsh.so.11.2"));
    makeFile(QStringLiteral("tns1/tnsnames.ora"), "H1 = (x)\n");
    writeKey(QStringLiteral("Oracle\\All_Homes"), {{QStringLiteral("HOME_COUNTER"), QStringLiteral("2")}});
    writeKey(QStringLiteral("Oracle\\Home0"), {{QStringLiteral("ORACLE_HOME"), path(QStringLiteral("h0"))}});
    writeKey(QStringLiteral("Oracle\\Home1"),
             {{QStringLiteral("ORACLE_HOME"), path(QStringLiteral("h1/"))},
              {QStringLiteral("ORAOCI"), path(QStringLiteral("shared/libclntsh.so.11.2"))},
              {QStringLiteral("PO8"), QStringLiteral("yes")},
              {QStringLiteral("TNS_ADMIN"), path(QStringLiteral("tns1/"))}});
    setPath({QStringLiteral("/usr/bin"), QStringLiteral("h1/bin"), QStringLiteral("h0/bin")});

    QStringList list;
    ASSERT_TRUE(LoadTnsNames(list));
    EXPECT_EQ(OraHomeKey, QStringLiteral("Oracle\\Home1"));
    EXPECT_EQ(OraHome, path(QStringLiteral("h1")));
    EXPECT_TRUE(OraLocalDB);
    EXPECT_EQ(OraOciVersion, 1102000000);
    EXPECT_EQ(list, QStringList({"<LOCAL>", "H1"}));

    // A second call keeps the home found before and lists again from the start.
    ASSERT_TRUE(LoadTnsNames(list));
    EXPECT_EQ(list, QStringList({"<LOCAL>", "H1"}));
}

TEST_F(OracleEnvTest, SubKeyHomeAndTnsNamesValueWinsOverFolders)
{
    // No All_Homes key: the sub-keys of "Oracle" are tried.
    QDir().mkpath(path(QStringLiteral("h/bin")));
    makeFile(QStringLiteral("names/libclntsh.so.19.1"));
    makeFile(QStringLiteral("names/custom.ora"), "CUSTOM = (x)\n");
    makeFile(QStringLiteral("tns/tnsnames.ora"), "NOT_THIS = (x)\n");
    writeKey(QStringLiteral("Oracle\\KEY_client"),
             {{QStringLiteral("ORACLE_HOME"), path(QStringLiteral("h"))},
              {QStringLiteral("ORAOCI"), path(QStringLiteral("names/libclntsh.so.19.1"))},
              {QStringLiteral("TNS_NAMES"), path(QStringLiteral("names/custom.ora"))},
              {QStringLiteral("TNS_ADMIN"), path(QStringLiteral("tns"))}});
    setPath({QStringLiteral("h/bin")});

    QStringList list;
    ASSERT_TRUE(LoadTnsNames(list));
    EXPECT_EQ(OraHomeKey, QStringLiteral("Oracle\\KEY_client"));
    EXPECT_FALSE(OraLocalDB);
    EXPECT_EQ(list, QStringList({"CUSTOM"}));
}

TEST_F(OracleEnvTest, OracleHomeVariableIsTheLastResort)
{
    makeClient(QStringLiteral("envhome"), QStringLiteral("18.3"));
    makeFile(QStringLiteral("envhome/network/admin/tnsnames.ora"), "ENVDB = (x)\n");
    setPath({QStringLiteral("/usr/bin")});
    qputenv("ORACLE_HOME", path(QStringLiteral("envhome/")).toLocal8Bit());

    QStringList list;
    ASSERT_TRUE(LoadTnsNames(list));
    EXPECT_EQ(OraHome, path(QStringLiteral("envhome")));
    EXPECT_EQ(OraOciVersion, 1803000000);
    EXPECT_EQ(list, QStringList({"ENVDB"}));
}

} // namespace
