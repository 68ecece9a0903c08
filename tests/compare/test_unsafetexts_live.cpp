// A comparison with a database whose texts hold a character a model file
// cannot hold (NUL, other C0 controls): the model read from it lost the
// character, so the server's text as read differs from the model's; the
// synchronisation writes the model's text, never the character raw, and a
// second comparison finds nothing; the model update names what it dropped.

#include <gtest/gtest.h>

#include "common/krutils.h"
#include "compare/livecompare.h"

using namespace Qt::StringLiterals;
using namespace cmptest;

namespace {

struct TUnsafeCompareCase
{
    const char *what;
    const LiveServer *server;
    const char *sql; // \x01 stands for the raw character; MariaDB's NUL is its own escape \0
    const char *lost;
    QStringList rows; // below the table's row
};

const TUnsafeCompareCase kCases[] = {
    {"PostgreSQL table comment", &kLivePg, "CREATE TABLE t (id int)\nCOMMENT ON TABLE t IS 'a\\x01b'", "U+0001",
     {u"    定義: ab | a「U+0001」b"_s}},
    {"PostgreSQL column comment", &kLivePg, "CREATE TABLE t (id int)\nCOMMENT ON COLUMN t.id IS 'c\\x01d'",
     "U+0001", {u"    属性"_s, u"      id"_s, u"        定義: cd | c「U+0001」d"_s}},
    {"PostgreSQL default", &kLivePg, "CREATE TABLE t (s text DEFAULT 'x\\x01y')", "U+0001",
     {u"    属性"_s, u"      s"_s, u"        デフォルト: 'xy'::text | 'x「U+0001」y'::text"_s}},
    // The server keeps 'a\0b' as a and two NULs.
    {"MariaDB table comment", &kLiveMy, "CREATE TABLE t (id int) COMMENT 'a\\0b'", "U+0000",
     {u"    定義: a | a「U+0000」「U+0000」"_s}},
    {"MariaDB column comment", &kLiveMy, "CREATE TABLE t (id int COMMENT 'c\\0d')", "U+0000",
     {u"    属性"_s, u"      id"_s, u"        定義: cd | c「U+0000」d"_s}},
    {"MariaDB column comment, C0", &kLiveMy, "CREATE TABLE t (id int COMMENT 'c\\x01d')", "U+0001",
     {u"    属性"_s, u"      id"_s, u"        定義: cd | c「U+0001」d"_s}},
};

QStringList Statements(const char *sql)
{
    return QString::fromUtf8(sql).replace(u"\\x01"_s, QString(QChar(1))).split(u'\n');
}

// The case's database made and the model read from it; false after a
// failure the test has been told of.
bool ReadCase(LiveCompare &live, const TUnsafeCompareCase &c)
{
    if (!live.Load(*c.server, QString()))
        return false;
    const QStringList failed = live.Exec(Statements(c.sql));
    EXPECT_EQ(failed, QStringList());
    live.ReadModel();
    return failed.isEmpty();
}

bool AnyUnsafe(const QStringList &lines)
{
    for (const QString &l : lines)
        if (XmlUnsafePos(l) != 0)
            return true;
    return false;
}

} // namespace

TEST(UnsafeTextsCompare, TheServersTextAsReadDiffersAndTheSyncLeavesNothingToDo)
{
    for (const TUnsafeCompareCase &c : kCases) {
        SCOPED_TRACE(c.what);
        LiveCompare live;
        ASSERT_TRUE(ReadCase(live, c));
        const QStringList rows = live.Compare(false, ddDatabase);
        EXPECT_EQ(rows, QStringList({u"エンティティ"_s, u"  "_s + live.Schema() + u".t"_s}) + c.rows)
            << "the character the model lost is a difference";
        EXPECT_EQ(live.passedOver, 0) << live.log.join(u'\n').toStdString();

        const TkrSyncScript script = SyncScriptOf(live);
        EXPECT_FALSE(AnyUnsafe(script.Lines)) << script.Lines.join(u'\n').toStdString();
        ExpectRanClean(RunSyncScript(live, script), script.Lines.join(u'\n').toStdString());
        const QStringList after = live.Compare(false, ddDatabase);
        EXPECT_EQ(after, QStringList()) << rows.join(u'\n').toStdString() << "\n--\n"
                                        << script.Lines.join(u'\n').toStdString();
    }
}

TEST(UnsafeTextsCompare, TheModelUpdateNamesWhatTheModelCannotHold)
{
    for (const TUnsafeCompareCase &c : kCases) {
        SCOPED_TRACE(c.what);
        LiveCompare live;
        ASSERT_TRUE(ReadCase(live, c));
        const QStringList rows = live.Compare(false, ddModel);
        ASSERT_FALSE(rows.isEmpty());
        const QStringList passed = UpdateModelAsUser(live);
        EXPECT_EQ(passed.size(), 1) << passed.join(u'\n').toStdString();
        EXPECT_TRUE(passed.join(u'\n').contains(QString::fromLatin1(c.lost))) << passed.join(u'\n').toStdString();
    }
}
