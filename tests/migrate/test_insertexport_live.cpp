// INSERT scripts from the live servers: every kind of value exported from
// PostgreSQL and from MariaDB for its own type and for the other, run by the
// output's own client on an empty copy of the table, and compared row by row.

#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "common/kroption.h"
#include "db/catalogtest.h"
#include "migrate/insertexport.h"
#include "migrate/rowreader.h"
#include "platform/textcodec.h"

namespace {

using namespace Qt::StringLiterals;

// A MariaDB table's columns as the export asks for them.
QList<TkrInsertColumn> MyColumns(TkrDbSession &session, const QString &schema, const QString &table)
{
    QList<TkrInsertColumn> columns;
    auto q = session.open(InsertColumnsSql(dtMySQL), {schema, table});
    EXPECT_TRUE(q) << session.lastError().text.toStdString();
    while (q && q->next())
        columns << TkrInsertColumn{q->value(0).toString(), q->value(1).toString()};
    return columns;
}

struct Side
{
    const char *envName;
    const char *driver;
    TkrDatabaseType type;
};

const Side kPg{"KR_TEST_PG", "QPSQL", dtPostgreSQL};
const Side kMy{"KR_TEST_MYSQL", "QMYSQL", dtMySQL};

struct Pair
{
    Side source, output;
};

QString TableDdl(TkrDatabaseType t, const QString &name)
{
    if (t == dtPostgreSQL)
        return u"CREATE TABLE "_s + name +
               u" (id INTEGER PRIMARY KEY, s VARCHAR(60), t TEXT, n NUMERIC(20,6), f DOUBLE PRECISION, "
               u"b BOOLEAN, d DATE, tm TIME, ts TIMESTAMP(6), tz TIMESTAMP(6) WITH TIME ZONE, bin BYTEA, i BIGINT)"_s;
    return u"CREATE TABLE "_s + name +
           u" (id INTEGER PRIMARY KEY, s VARCHAR(60), t TEXT, n DECIMAL(20,6), f DOUBLE, b BOOLEAN, d DATE, "
           u"tm TIME, ts DATETIME(6), tz TIMESTAMP(6) NULL, bin BLOB, i BIGINT)"_s;
}

// The rows, as literals both servers read the same way once their session is in UTC.
const QStringList kRows = {
    u"1, 'it''s', 'a \\ back slash', 123.450000, 0.1, TRUE, '2024-01-02', '03:04:05', "
    u"'2024-01-02 03:04:05.123456', '2024-01-02 03:04:05.5', X'00FF27', 9007199254740993"_s,
    u"2, '日本語の値', '改行\r\nあり\nここ', -0.000001, 1.0000000000000002, FALSE, '1999-12-31', '23:59:59', "
    u"'1999-12-31 23:59:59', '1970-01-01 00:00:01', X'', -1"_s,
    u"3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL"_s,
    u"4, '', '', 0, -1.5e300, TRUE, '2000-02-29', '00:00:00', '2000-02-29 00:00:00', '2038-01-19 03:14:07', "
    u"X'5C27', 0"_s,
};

// One row as text both servers agree on: numbers as doubles, the time's fraction without trailing zeros.
QString RowText(const TkrDbQuery &q)
{
    QStringList cells;
    for (int i = 0; i < q.fieldCount(); ++i) {
        const QVariant v = q.value(i);
        if (v.isNull()) {
            cells << u"<null>"_s;
            continue;
        }
        QString t;
        if (i == 4)
            t = QString::number(v.toDouble(), 'g', 17);
        else if (i == 5)
            t = QString::number(v.toInt() != 0 || v.toString() == u"true");
        else if (i == 10)
            t = QString::fromLatin1(v.toByteArray().toHex());
        else
            t = v.toString();
        static const QRegularExpression zeros(u"(\\.\\d*?)0+$"_s);
        if (i >= 7 && i <= 9) {
            t.remove(u"+00"_s);
            t.replace(zeros, u"\\1"_s);
            if (t.endsWith(u'.'))
                t.chop(1);
        }
        cells << t;
    }
    return cells.join(u" | "_s);
}

QString SelectAll(TkrDatabaseType t, const QString &table)
{
    // Decimals, dates and times in the server's text; the rest as the driver reads them.
    if (t == dtPostgreSQL)
        return u"SELECT id, s, t, n::text, f, b, d::text, tm::text, ts::text, tz::text, bin, i FROM "_s + table +
               u" ORDER BY id"_s;
    return u"SELECT id, s, t, CAST(n AS CHAR), f, b, CAST(d AS CHAR), CAST(tm AS CHAR), CAST(ts AS CHAR), "
           u"CAST(tz AS CHAR), bin, i FROM "_s +
           table + u" ORDER BY id"_s;
}

// The file encoding of the options, back as it was when the test ends.
struct EncodingGuard
{
    int was = gOption.Encoding;
    ~EncodingGuard() { gOption.Encoding = was; }
};

// The text of the script a run writes into folder in the encoding of that
// option value (0 Shift-JIS, 2 UTF-8, 3 UTF-16 LE), with the run's result.
QString ExportText(TkrDbSession &session, const QList<TkrInsertTable> &tables, TkrInsertExportOptions o,
                   int encoding, const QString &folder, TkrInsertExportResult &r)
{
    EncodingGuard guard;
    gOption.Encoding = encoding;
    o.Folder = folder;
    r = TkrInsertExport::Run(session, tables, o);
    QFile f(QDir(folder).filePath(u"insert.sql"_s));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return krDecodeText(f.readAll(), krTextEncodingFromOption(encoding));
}

// The INSERT statements of a script (its head and foot name the character set).
QStringList Inserts(const QString &script)
{
    QStringList statements;
    for (QString s : script.split(u"\r\n;\r\n"_s)) {
        // The comment lines a table's statements may follow.
        while (s.startsWith(u"--"_s) && s.contains(u"\r\n"_s))
            s = s.mid(s.indexOf(u"\r\n"_s) + 2);
        if (s.startsWith(u"INSERT"_s))
            statements << s;
    }
    return statements;
}

// Those of a script in that encoding: a UTF-8 file's lines are made in its
// bytes, the others' in UTF-16, and both ways make the same statements.
QStringList ScriptInserts(TkrDbSession &session, const QList<TkrInsertTable> &tables, const TkrInsertExportOptions &o,
                          int encoding)
{
    QTemporaryDir tmp;
    TkrInsertExportResult r;
    const QString text = ExportText(session, tables, o, encoding, tmp.path(), r);
    EXPECT_FALSE(r.Failed) << r.Error.toStdString();
    return Inserts(text);
}

class LiveInsertExport : public ::testing::TestWithParam<Pair>
{
protected:
    struct Db
    {
        cattest::TestDatabases dbs;
        QString name;
        TkrQtSqlSession session;
    };

    void Connect(Db &db, const Side &side, const char *tag)
    {
        ASSERT_TRUE(db.dbs.Open(side.envName, QString::fromLatin1(side.driver))) << db.dbs.Failure().toStdString();
        db.name = db.dbs.Create(tag, side.type == dtMySQL ? u" CHARACTER SET utf8mb4"_s : QString());
        ASSERT_TRUE(db.session.connect(db.dbs.ParamsFor(db.name))) << db.session.lastError().text.toStdString();
        Exec(db, side.type == dtPostgreSQL ? u"SET TIME ZONE 'UTC'"_s : u"SET time_zone = '+00:00'"_s);
    }
    void Exec(Db &db, const QString &sql)
    {
        ASSERT_TRUE(db.session.execute(sql)) << sql.toStdString() << ": " << db.session.lastError().text.toStdString();
    }
    QStringList Rows(Db &db, TkrDatabaseType t, const QString &table)
    {
        QStringList out;
        auto q = db.session.open(SelectAll(t, table));
        EXPECT_TRUE(q) << db.session.lastError().text.toStdString();
        while (q && q->next())
            out << RowText(*q);
        return out;
    }
    // Runs the file through the output's own client in a UTC session.
    QString RunFile(Db &db, TkrDatabaseType t, const QString &file)
    {
        const auto &p = db.dbs.db;
        if (t == dtPostgreSQL)
            return cattest::RunClient(u"psql"_s,
                                      {u"-h"_s, p.host, u"-p"_s, QString::number(p.port), u"-U"_s, p.user, u"-d"_s,
                                       db.name, u"-q"_s, u"-v"_s, u"ON_ERROR_STOP=1"_s, u"-f"_s, file},
                                      {}, {u"PGPASSWORD="_s + p.password, u"PGTZ=UTC"_s, u"PGCLIENTENCODING=UTF8"_s});
        return cattest::RunClient(u"mysql"_s,
                                  {u"-h"_s, p.host, u"-P"_s, QString::number(p.port), u"-u"_s, p.user,
                                   u"--default-character-set=utf8mb4"_s, u"--init-command=SET time_zone='+00:00'"_s,
                                   db.name},
                                  file, {u"MYSQL_PWD="_s + p.password});
    }
};

TEST_P(LiveInsertExport, ScriptReproducesEveryRow)
{
    const Pair pair = GetParam();
    const TkrDatabaseType in = pair.source.type, out = pair.output.type;
    Db src, dst;
    Connect(src, pair.source, "ies");
    Connect(dst, pair.output, "ied");
    if (HasFatalFailure())
        return;
    // The script names no source schema: it loads into the database its reader
    // is connected to, here one of another name.
    const QString schema = cattest::LiveSchema(in, src.name);
    Db &target = dst;
    // A table name with a quote goes to the catalogue as a bound value.
    const QString table = u"k'inds"_s;
    auto inSource = [&](const QString &name) -> QString {
        return TkrRowReader::QuoteName(in, schema) + u'.' + TkrRowReader::QuoteName(in, name);
    };
    auto inTarget = [&](const QString &name) -> QString { return TkrRowReader::QuoteName(out, name); };
    Exec(src, TableDdl(in, inSource(table)));
    Exec(src, TableDdl(in, inSource(u"other"_s)));
    for (const QString &r : kRows) {
        QString values = r;
        if (in == dtPostgreSQL) // PostgreSQL spells binary literals its own way
            values.replace(QRegularExpression(u"X'([0-9A-F]*)'"_s), u"decode('\\1', 'hex')"_s);
        else
            values.replace(u"\\"_s, u"\\\\"_s);
        Exec(src, u"INSERT INTO "_s + inSource(table) + u" VALUES ("_s + values + u")"_s);
    }
    Exec(src, u"INSERT INTO "_s + inSource(u"other"_s) + u" (id, s) VALUES (1, 'o')"_s);
    const QStringList expected = Rows(src, in, inSource(table));
    ASSERT_EQ(expected.size(), kRows.size());
    Exec(target, TableDdl(out, inTarget(table)));
    Exec(target, TableDdl(out, inTarget(u"other"_s)));

    for (bool perTable : {false, true}) {
        SCOPED_TRACE(perTable ? "per table" : "one file");
        Exec(target, u"DELETE FROM "_s + inTarget(table));
        Exec(target, u"DELETE FROM "_s + inTarget(u"other"_s));
        QTemporaryDir tmp;
        TkrInsertExportOptions o;
        o.Source = in;
        o.Output = out;
        o.FilePerTable = perTable;
        o.Folder = tmp.path();
        QStringList progress;
        o.Progress = [&](int t, int count, qint64 row, qint64 rows) {
            progress << u"%1/%2 %3/%4"_s.arg(t).arg(count).arg(row).arg(rows);
        };
        const auto r = TkrInsertExport::Run(src.session, {{schema, table}, {schema, u"other"_s}}, o);
        // Each table shows before its first row and with its last, which
        // has the total; a total asked beside the rows may come after the
        // first figures (-1 until then).
        const QString n = QString::number(kRows.size());
        QStringList shown;
        for (QString p : progress) {
            p.replace(QRegularExpression(u"/-1$"_s), p.startsWith(u"1/2"_s) ? u'/' + n : u"/1"_s);
            if (shown.isEmpty() || shown.last() != p)
                shown << p;
        }
        EXPECT_EQ(shown, (QStringList{u"1/2 0/"_s + n, u"1/2 1/"_s + n, u"1/2 "_s + n + u'/' + n, u"2/2 0/1"_s,
                                      u"2/2 1/1"_s}))
            << progress.join(u", "_s).toStdString();
        const qsizetype second =
            std::find_if(progress.cbegin(), progress.cend(), [](const QString &p) { return p.startsWith(u"2/2"_s); }) -
            progress.cbegin();
        ASSERT_TRUE(second > 0 && second < progress.size());
        EXPECT_EQ(progress.at(second - 1), u"1/2 "_s + n + u'/' + n);
        EXPECT_EQ(progress.last(), u"2/2 1/1"_s);
        ASSERT_FALSE(r.Failed) << r.Error.toStdString();
        EXPECT_EQ(r.PassedOver, 0) << r.Log.join(u'\n').toStdString();
        EXPECT_EQ(TkrInsertExport::FinalMessage(r), u"Insert文が生成されました。"_s);
        EXPECT_EQ(r.Rows, kRows.size() + 1);
        const QStringList files = QDir(tmp.path()).entryList(QDir::Files, QDir::Name);
        if (perTable)
            EXPECT_EQ(files, QStringList({u"001_"_s + schema + u".k'inds_insert.sql"_s,
                                          u"002_"_s + schema + u".other_insert.sql"_s}));
        else
            EXPECT_EQ(files, QStringList{u"insert.sql"_s});
        for (const QString &f : files) {
            const QString err = RunFile(target, out, tmp.filePath(f));
            EXPECT_TRUE(err.isEmpty()) << f.toStdString() << ": " << err.toStdString();
        }
        EXPECT_EQ(Rows(target, out, inTarget(table)), expected);
        EXPECT_EQ(Rows(target, out, inTarget(u"other"_s)).size(), 1);
    }
}

// Numbered columns: the script writes the numbers an identity always
// generated would refuse (OVERRIDING SYSTEM VALUE), leaves generated columns
// to the server, and moves the sequences past the rows it loads, so the next
// ordinary insert after the load gets a number of its own.
TEST_P(LiveInsertExport, TheNextInsertAfterTheLoadGetsAFreshNumber)
{
    const Pair pair = GetParam();
    const TkrDatabaseType in = pair.source.type, out = pair.output.type;
    if (in != out)
        GTEST_SKIP() << "the numbered kinds differ between the servers";
    Db src, dst;
    Connect(src, pair.source, "ien");
    if (out == dtPostgreSQL)
        Connect(dst, pair.output, "ienl");
    if (HasFatalFailure())
        return;
    Db &target = out == dtPostgreSQL ? dst : src;
    QStringList ddl;
    if (in == dtPostgreSQL)
        ddl = {u"CREATE TABLE a (id INTEGER GENERATED ALWAYS AS IDENTITY PRIMARY KEY, label VARCHAR(10), "
               u"twice INTEGER GENERATED ALWAYS AS (length(label) * 2) STORED)"_s,
               u"CREATE TABLE b (id SERIAL PRIMARY KEY, label VARCHAR(10))"_s};
    else
        ddl = {u"CREATE TABLE a (id INTEGER AUTO_INCREMENT PRIMARY KEY, label VARCHAR(10), "
               u"twice INTEGER AS (CHAR_LENGTH(label) * 2) VIRTUAL)"_s,
               u"CREATE SEQUENCE sq"_s,
               u"CREATE TABLE b (id INTEGER NOT NULL DEFAULT nextval(sq) PRIMARY KEY, label VARCHAR(10))"_s};
    for (const QString &sql : ddl)
        Exec(src, sql);
    Exec(src, in == dtPostgreSQL ? u"INSERT INTO a (id, label) OVERRIDING SYSTEM VALUE VALUES (1, 'x'), (7, 'yy')"_s
                                 : u"INSERT INTO a (id, label) VALUES (1, 'x'), (7, 'yy')"_s);
    Exec(src, u"INSERT INTO b (id, label) VALUES (3, 'p'), (9, 'q')"_s);
    const QString schema = cattest::LiveSchema(in, src.name);
    QTemporaryDir tmp;
    TkrInsertExportOptions o;
    o.Source = in;
    o.Output = out;
    o.Folder = tmp.path();
    const auto r = TkrInsertExport::Run(src.session, {{schema, u"a"_s}, {schema, u"b"_s}}, o);
    ASSERT_FALSE(r.Failed) << r.Error.toStdString();
    EXPECT_EQ(TkrInsertExport::FinalMessage(r), u"Insert文が生成されました。"_s) << r.Log.join(u'\n').toStdString();
    if (out == dtPostgreSQL) {
        for (const QString &sql : ddl)
            Exec(target, sql);
    } else {
        // The script names its source database: the load goes back into it, emptied.
        Exec(src, u"DELETE FROM a"_s);
        Exec(src, u"DELETE FROM b"_s);
    }
    const QString err = RunFile(target, out, tmp.filePath(u"insert.sql"_s));
    ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    const QStringList rows = cattest::QueryRows(target.session, u"SELECT id, label, twice FROM a ORDER BY id"_s);
    EXPECT_EQ(rows, (QStringList{u"1|x|2"_s, u"7|yy|4"_s}));
    Exec(target, u"INSERT INTO a (label) VALUES ('next')"_s);
    Exec(target, u"INSERT INTO b (label) VALUES ('next')"_s);
    EXPECT_EQ(cattest::QueryRows(target.session, u"SELECT id FROM a WHERE label = 'next'"_s), QStringList{u"8"_s});
    EXPECT_EQ(cattest::QueryRows(target.session, u"SELECT id FROM b WHERE label = 'next'"_s), QStringList{u"10"_s});
}

// The statements themselves for values whose text the server escapes on its
// way out (tabs, line ends, back slashes, a byte order mark, characters past
// the basic plane) and values of their own kinds: each as the script must
// hold it, for PostgreSQL and for MariaDB.
TEST(LiveInsertExportText, ValuesTheServerEscapesComeOutAsTheyAre)
{
    cattest::TestDatabases dbs;
    if (!dbs.Open("KR_TEST_PG", u"QPSQL"_s))
        GTEST_SKIP() << dbs.Failure().toStdString();
    const QString name = dbs.Create("iet");
    TkrQtSqlSession session;
    ASSERT_TRUE(session.connect(dbs.ParamsFor(name))) << session.lastError().text.toStdString();
    const QString schema = cattest::LiveSchema(dtPostgreSQL, name);
    const QString hostile = u"line\r\nnext\bx\fy\vz\\end\ttab"_s;
    const QStringList ddl = {
        u"CREATE TABLE esc (id INTEGER PRIMARY KEY, t TEXT, b BOOLEAN, y BYTEA, n NUMERIC, f FLOAT8, d DATE, "
        u"v INTERVAL, j JSON)"_s,
        u"INSERT INTO esc VALUES (1, E'line\\r\\nnext\\bx\\fy\\x0bz\\\\end\\ttab', TRUE, '\\x5c27', 1.50, 0.25, "
        u"'2024-01-02', NULL, '{\"a\": \"b\\\\c\"}')"_s,
        u"INSERT INTO esc VALUES (2, E'\\ufeffbom 名前 \\U0001F600 ''q''', FALSE, '', -2, -1e-300, '1999-12-31', "
        u"NULL, 'null')"_s,
        u"INSERT INTO esc VALUES (3, '', NULL, NULL, 'NaN', '-0', 'infinity', '-01:00:00', NULL)"_s,
        u"INSERT INTO esc (id) VALUES (4)"_s,
    };
    for (const QString &sql : ddl)
        ASSERT_TRUE(session.execute(sql)) << sql.toStdString() << ": " << session.lastError().text.toStdString();
    const QString head = u"INSERT INTO \"esc\" (\"id\",\"t\",\"b\",\"y\",\"n\",\"f\",\"d\",\"v\",\"j\") VALUES("_s;
    const QString myHead = u"INSERT INTO `esc` (`id`,`t`,`b`,`y`,`n`,`f`,`d`,`v`,`j`) VALUES("_s;
    const QString bom = QString(QChar(0xFEFF)) + u"bom 名前 "_s + QString::fromUcs4(U"\U0001F600", 1) + u" ''q''"_s;
    struct Case
    {
        TkrDatabaseType output;
        QStringList statements;
        int passedOver;
    };
    const Case cases[] = {
        {dtPostgreSQL,
         {head + u"1,'"_s + hostile + u"',TRUE,'\\x5C27',1.50,0.25,'2024-01-02',NULL,'{\"a\": \"b\\\\c\"}')"_s,
          head + u"2,'"_s + bom + u"',FALSE,'\\x',-2,-1e-300,'1999-12-31',NULL,'null')"_s,
          head + u"3,'',NULL,NULL,'NaN','-0','infinity','-01:00:00',NULL)"_s,
          head + u"4,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL)"_s},
         0},
        // MariaDB reads a back slash or a carriage return as an escape: hex. It has no
        // NaN, negative zero, infinity nor interval: that row is named and left out.
        {dtMySQL,
         {myHead + u"1,_utf8mb4 X'"_s + QString::fromLatin1(hostile.toUtf8().toHex().toUpper()) +
              u"',1,X'5C27',1.50,0.25,'2024-01-02',NULL,_utf8mb4 X'"_s +
              QString::fromLatin1(QByteArray("{\"a\": \"b\\\\c\"}").toHex().toUpper()) + u"')"_s,
          myHead + u"2,'"_s + bom + u"',0,X'',-2,-1e-300,'1999-12-31',NULL,'null')"_s,
          myHead + u"4,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL)"_s},
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.output));
        QTemporaryDir tmp;
        TkrInsertExportOptions o;
        o.Source = dtPostgreSQL;
        o.Output = c.output;
        o.Folder = tmp.path();
        const auto r = TkrInsertExport::Run(session, {{schema, u"esc"_s}}, o);
        ASSERT_FALSE(r.Failed) << r.Error.toStdString();
        EXPECT_EQ(r.PassedOver, c.passedOver) << r.Log.join(u'\n').toStdString();
        QFile f(tmp.filePath(u"insert.sql"_s));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QStringList statements = Inserts(QString::fromUtf8(f.readAll()));
        EXPECT_EQ(statements.join(u"\n;\n"_s).toStdString(), c.statements.join(u"\n;\n"_s).toStdString());
        EXPECT_EQ(ScriptInserts(session, {{schema, u"esc"_s}}, o, 3), statements);
    }
}

// A PostgreSQL enum's labels go as quoted text to every output: into a
// MariaDB ENUM a bare number would be taken for a member's index. Loaded by
// each output's client, the labels arrive as they were.
TEST(LiveInsertExportText, EnumLabelsGoAsText)
{
    cattest::TestDatabases pg, my;
    if (!pg.Open("KR_TEST_PG", u"QPSQL"_s))
        GTEST_SKIP() << pg.Failure().toStdString();
    const QString name = pg.Create("ieen");
    TkrQtSqlSession session;
    ASSERT_TRUE(session.connect(pg.ParamsFor(name))) << session.lastError().text.toStdString();
    const QString schema = cattest::LiveSchema(dtPostgreSQL, name);
    for (const QString &sql : {u"CREATE TYPE mood AS ENUM ('1', 'sad', '2', 'it''s')"_s,
                               u"CREATE TABLE en (id INTEGER PRIMARY KEY, m mood)"_s,
                               u"INSERT INTO en VALUES (1, '2'), (2, 'sad'), (3, '1'), (4, 'it''s'), (5, NULL)"_s})
        ASSERT_TRUE(session.execute(sql)) << sql.toStdString() << ": " << session.lastError().text.toStdString();
    const QStringList expected = {u"1|2"_s, u"2|sad"_s, u"3|1"_s, u"4|it's"_s, u"5|<null>"_s};
    for (const TkrDatabaseType output : {dtPostgreSQL, dtMySQL}) {
        SCOPED_TRACE(int(output));
        QTemporaryDir tmp;
        TkrInsertExportOptions o;
        o.Source = dtPostgreSQL;
        o.Output = output;
        o.Folder = tmp.path();
        const auto r = TkrInsertExport::Run(session, {{schema, u"en"_s}}, o);
        ASSERT_FALSE(r.Failed) << r.Error.toStdString();
        EXPECT_EQ(r.PassedOver, 0) << r.Log.join(u'\n').toStdString();
        EXPECT_EQ(r.Rows, 5);
        TkrQtSqlSession t;
        QString err;
        if (output == dtPostgreSQL) {
            const QString target = pg.Create("ieent");
            ASSERT_TRUE(t.connect(pg.ParamsFor(target)));
            ASSERT_TRUE(t.execute(u"CREATE TYPE mood AS ENUM ('1', 'sad', '2', 'it''s')"_s));
            ASSERT_TRUE(t.execute(u"CREATE TABLE en (id INTEGER PRIMARY KEY, m mood)"_s));
            err = pg.RunPgFile(target, tmp.filePath(u"insert.sql"_s));
        } else {
            if (!my.Open("KR_TEST_MYSQL", u"QMYSQL"_s))
                continue;
            const QString target = my.Create("ieent", u" CHARACTER SET utf8mb4"_s);
            ASSERT_TRUE(t.connect(my.ParamsFor(target)));
            ASSERT_TRUE(t.execute(u"CREATE TABLE en (id INTEGER PRIMARY KEY, m ENUM('1','sad','2','it''s'))"_s));
            err = my.RunMyFile(target, tmp.filePath(u"insert.sql"_s));
        }
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();
        EXPECT_EQ(cattest::QueryRows(t, u"SELECT id, m FROM en ORDER BY id"_s), expected);
    }
}

// A script in Shift-JIS: a row holding a character Shift-JIS cannot hold is
// left out and named with the character, not written with "?" in its place;
// a name it cannot hold is named once per file; the run never ends with the
// plain message. The rows written load through each output's client as they were.
TEST(LiveInsertExportText, ShiftJisNamesWhatItCannotHold)
{
    cattest::TestDatabases pg, my;
    if (!pg.Open("KR_TEST_PG", u"QPSQL"_s))
        GTEST_SKIP() << pg.Failure().toStdString();
    const QString name = pg.Create("iesj");
    TkrQtSqlSession session;
    ASSERT_TRUE(session.connect(pg.ParamsFor(name))) << session.lastError().text.toStdString();
    const QString schema = cattest::LiveSchema(dtPostgreSQL, name);
    for (const QString &sql :
         {u"CREATE TABLE sj (id INTEGER PRIMARY KEY, t TEXT)"_s,
          u"INSERT INTO sj VALUES (1, '日本語①ー'), (2, '絵😀文字'), (3, '한글'), (4, 'plain'), (5, NULL)"_s,
          u"CREATE TABLE \"t한\" (id INTEGER PRIMARY KEY)"_s, u"INSERT INTO \"t한\" VALUES (1)"_s})
        ASSERT_TRUE(session.execute(sql)) << sql.toStdString() << ": " << session.lastError().text.toStdString();
    EncodingGuard guard;
    gOption.Encoding = 0;
    for (const TkrDatabaseType output : {dtPostgreSQL, dtMySQL}) {
        SCOPED_TRACE(int(output));
        QTemporaryDir tmp;
        TkrInsertExportOptions o;
        o.Source = dtPostgreSQL;
        o.Output = output;
        o.Folder = tmp.path();
        const auto r = TkrInsertExport::Run(session, {{schema, u"sj"_s}, {schema, u"t한"_s}}, o);
        ASSERT_FALSE(r.Failed) << r.Error.toStdString();
        const QString log = r.Log.join(u'\n');
        EXPECT_EQ(r.PassedOver, 3) << log.toStdString();
        EXPECT_EQ(r.Rows, 4) << log.toStdString();
        EXPECT_TRUE(log.contains(u"2行目の値にファイルの形式 (SHIFT-JIS) で表せない文字 😀 (U+1F600)"_s))
            << log.toStdString();
        EXPECT_TRUE(log.contains(u"3行目の値にファイルの形式 (SHIFT-JIS) で表せない文字 한 (U+D55C)、글 (U+AE00)"_s))
            << log.toStdString();
        EXPECT_TRUE(log.contains(u"insert.sql: 次の文字はファイルの形式 (SHIFT-JIS) で表せないため"_s))
            << log.toStdString();
        EXPECT_NE(TkrInsertExport::FinalMessage(r), u"Insert文が生成されました。"_s);
        EXPECT_TRUE(TkrInsertExport::FinalMessage(r).contains(u"3件のテーブルや値を出力しませんでした"_s));

        // The rows written load as they were read.
        QString target;
        QString err;
        if (output == dtPostgreSQL) {
            target = pg.Create("iesjt");
            TkrQtSqlSession t;
            ASSERT_TRUE(t.connect(pg.ParamsFor(target)));
            ASSERT_TRUE(t.execute(u"CREATE TABLE sj (id INTEGER PRIMARY KEY, t TEXT)"_s));
            ASSERT_TRUE(t.execute(u"CREATE TABLE \"t?\" (id INTEGER PRIMARY KEY)"_s));
            err = pg.RunPgFile(target, tmp.filePath(u"insert.sql"_s));
            EXPECT_TRUE(err.isEmpty()) << err.toStdString();
            EXPECT_EQ(cattest::QueryRows(t, u"SELECT id, t FROM sj ORDER BY id"_s),
                      (QStringList{u"1|日本語①ー"_s, u"4|plain"_s, u"5|<null>"_s}));
        } else {
            if (!my.Open("KR_TEST_MYSQL", u"QMYSQL"_s))
                continue;
            target = my.Create("iesjt", u" CHARACTER SET utf8mb4"_s);
            TkrQtSqlSession t;
            ASSERT_TRUE(t.connect(my.ParamsFor(target)));
            ASSERT_TRUE(t.execute(u"CREATE TABLE sj (id INTEGER PRIMARY KEY, t TEXT)"_s));
            ASSERT_TRUE(t.execute(u"CREATE TABLE `t?` (id INTEGER PRIMARY KEY)"_s));
            err = my.RunMyFile(target, tmp.filePath(u"insert.sql"_s));
            EXPECT_TRUE(err.isEmpty()) << err.toStdString();
            EXPECT_EQ(cattest::QueryRows(t, u"SELECT id, t FROM sj ORDER BY id"_s),
                      (QStringList{u"1|日本語①ー"_s, u"4|plain"_s, u"5|<null>"_s}));
        }
    }
}

// A MariaDB table of every kind the server holds, read as a stream: the
// statements are those made one value at a time from what the reader's
// Value() gives, for each output.
TEST(LiveInsertExportText, MariaDbStatementsAreThoseOfTheReadValues)
{
    cattest::TestDatabases dbs;
    if (!dbs.Open("KR_TEST_MYSQL", u"QMYSQL"_s))
        GTEST_SKIP() << dbs.Failure().toStdString();
    const QString name = dbs.Create("iemy", u" CHARACTER SET utf8mb4"_s);
    TkrQtSqlSession session;
    ASSERT_TRUE(session.connect(dbs.ParamsFor(name))) << session.lastError().text.toStdString();
    const QString schema = cattest::LiveSchema(dtMySQL, name);
    const QStringList setup = {
        u"SET sql_mode = ''"_s, // zero dates
        u"SET time_zone = '+00:00'"_s,
        u"CREATE TABLE kinds (id BIGINT PRIMARY KEY, ti TINYINT, si SMALLINT, mi MEDIUMINT, i32 INTEGER, "
        u"i64 BIGINT, iu INT UNSIGNED, bu BIGINT UNSIGNED, zf INT(5) ZEROFILL, yr YEAR, num DECIMAL(38,10), "
        u"f8 DOUBLE, f4 FLOAT, flag BOOLEAN, ch CHAR(10), vc VARCHAR(200), tx LONGTEXT, "
        u"vb VARCHAR(40) COLLATE utf8mb4_bin, bin LONGBLOB, bn BINARY(4), vbn VARBINARY(20), bt BIT(10), "
        u"d DATE, tm TIME(6), ts DATETIME(6), tz TIMESTAMP(6) NULL, en ENUM('a','b''c'), st SET('x','y'), "
        u"js JSON) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4"_s,
        u"INSERT INTO kinds VALUES (1, 1, 2, 3, 4, 5, 6, 7, 8, 2024, 123.45, 0.1, 1.5, TRUE, 'ab', 'it''s', "
        u"'a \\\\ back slash', 'Bin''s', X'00FF27', X'01', X'5C27', b'101', '2024-01-02', '03:04:05.5', "
        u"'2024-01-02 03:04:05.123456', '2024-01-02 03:04:05', 'b''c', 'x,y', '{\"a\": \"b\\\\\\\\c\"}')"_s,
        u"INSERT INTO kinds VALUES (2, -128, -32768, -8388608, -2147483648, -9223372036854775808, 4294967295, "
        u"18446744073709551615, 0, 0, -0.0000000001, -1.5e300, -0.25, 2, '', CONCAT('a', CHAR(0), 'b'), "
        u"CONCAT('line 1', CHAR(13), CHAR(10), 'line 2', CHAR(10), 'end'), '', X'', X'00000000', X'', "
        u"b'1111111111', '0000-00-00', '838:59:59.999999', '0000-00-00 00:00:00', '1970-01-01 00:00:01', "
        u"'a', '', 'null')"_s,
        u"INSERT INTO kinds VALUES (3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
        u"NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)"_s,
        u"INSERT INTO kinds VALUES (4, 127, 0, 0, 0, 9223372036854775807, 0, 0, 123456, 1999, 0, 0, 0, -1, "
        u"'日本語', CONVERT(X'EFBBBF626F6D' USING utf8mb4), CONVERT(X'EFBBBFEFBBBF78' USING utf8mb4), "
        u"'\\\\''', X'EFBBBF', X'5C0D0A00', X'0D0A', b'0', '2000-02-29', '-25:00:00', '2000-02-29 00:00:00', "
        u"'2038-01-19 03:14:07', NULL, 'y', '[]')"_s,
        u"INSERT INTO kinds VALUES (5, 0, 1, -1, 10, -10, 100, 1000, 1, 1901, 99999999.9999999999, 1e-300, "
        u"3.4e38, 0, ' x ', '\\\\', '😀 名前 \\'', 'x', X'80', X'FFFFFFFF', X'FF', b'1000000000', '9999-12-31', "
        u"'-838:59:59', '9999-12-31 23:59:59.999999', NULL, 'a', 'x', '\"\\\\u00e9\"')"_s,
    };
    for (const QString &sql : setup)
        ASSERT_TRUE(session.execute(sql)) << sql.toStdString() << ": " << session.lastError().text.toStdString();

    const QList<TkrInsertColumn> columns = MyColumns(session, schema, u"kinds"_s);
    ASSERT_EQ(columns.size(), 29);
    for (const TkrDatabaseType out : {dtMySQL, dtPostgreSQL, dtOracle, dtSQLServer}) {
        SCOPED_TRACE(int(out));
        // The values as the reader gives them, each made into its literal on its own.
        QList<QStringList> expected;
        int refused = 0;
        {
            TkrRowReader::Options ro;
            ro.Stream = true;
            auto reader = TkrRowReader::ForTable(session, dtMySQL, schema, u"kinds"_s,
                                                 InsertSelectList(dtMySQL, columns, out), ro);
            ASSERT_TRUE(reader->Open()) << reader->Error().toStdString();
            while (reader->Next()) {
                QStringList values;
                bool good = true;
                for (int j = 0; j < columns.size(); ++j) {
                    bool ok = true;
                    values << InsertValue(dtMySQL, out, columns.at(j), reader->Value(j), &ok);
                    good = good && ok;
                }
                if (good)
                    expected << values;
                else
                    ++refused;
            }
            ASSERT_TRUE(reader->Error().isEmpty()) << reader->Error().toStdString();
        }
        ASSERT_EQ(expected.size() + refused, 5);

        QTemporaryDir tmp;
        TkrInsertExportOptions o;
        o.Source = dtMySQL;
        o.Output = out;
        o.Folder = tmp.path();
        const auto r = TkrInsertExport::Run(session, {{schema, u"kinds"_s}}, o);
        ASSERT_FALSE(r.Failed) << r.Error.toStdString();
        EXPECT_EQ(r.Rows, expected.size()) << r.Log.join(u'\n').toStdString();
        QFile f(tmp.filePath(u"insert.sql"_s));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString script = QString::fromUtf8(f.readAll());
        EXPECT_EQ(ScriptInserts(session, {{schema, u"kinds"_s}}, o, 3), Inserts(script));
        // Every statement starts alike up to its values.
        const qsizetype first = script.indexOf(u"INSERT INTO "_s);
        ASSERT_GE(first, 0);
        const QString head = script.mid(first, script.indexOf(u" VALUES("_s, first) + 8 - first);
        EXPECT_EQ(script.count(head), expected.size());
        qsizetype at = first;
        for (const QStringList &values : expected) {
            const QString statement = head + values.join(u',') + u")\r\n"_s;
            EXPECT_EQ(script.mid(at, statement.size()).toStdString(), statement.toStdString());
            at = script.indexOf(head, at + 1);
            if (at < 0)
                break;
        }
    }
}

// MariaDB texts that start with U+FEFF, once or more, keep every mark: each
// script holds them, in UTF-8 and in UTF-16, and loads them as they were into
// either server.
TEST(LiveInsertExportText, LeadingByteOrderMarksStayInTheValues)
{
    cattest::TestDatabases my, pg;
    if (!my.Open("KR_TEST_MYSQL", u"QMYSQL"_s))
        GTEST_SKIP() << my.Failure().toStdString();
    const QString name = my.Create("iebom", u" CHARACTER SET utf8mb4"_s);
    TkrQtSqlSession session;
    ASSERT_TRUE(session.connect(my.ParamsFor(name))) << session.lastError().text.toStdString();
    const QString schema = cattest::LiveSchema(dtMySQL, name);
    const QString ddl = u"CREATE TABLE bom (id INTEGER PRIMARY KEY, v VARCHAR(20), b VARCHAR(20) COLLATE utf8mb4_bin, "
                        u"t TEXT) DEFAULT CHARSET=utf8mb4"_s;
    // Row 3 holds a back slash and a line end, which go to MariaDB as hex.
    for (const QString &sql :
         {ddl, u"INSERT INTO bom VALUES (1, X'EFBBBF78', X'EFBBBF78', X'EFBBBF78'), "
               u"(2, X'EFBBBFEFBBBF78', X'EFBBBFEFBBBF', X'EFBBBFEFBBBFEFBBBF27'), "
               u"(3, X'78EFBBBF', X'EFBBBFEFBBBF5C', X'EFBBBFEFBBBF0D0A')"_s})
        ASSERT_TRUE(session.execute(sql)) << sql.toStdString() << ": " << session.lastError().text.toStdString();
    const QString hexRows = u"SELECT id, HEX(v), HEX(b), HEX(t) FROM bom ORDER BY id"_s;
    const QStringList expected = cattest::QueryRows(session, hexRows);
    ASSERT_EQ(expected.size(), 3);
    const QString feff(QChar(0xFEFF));
    const QString row2 =
        u"VALUES(2,'"_s + feff + feff + u"x','"_s + feff + feff + u"','"_s + feff + feff + feff + u"''')"_s;
    for (const TkrDatabaseType output : {dtMySQL, dtPostgreSQL}) {
        for (const int encoding : {2, 3}) { // UTF-8, UTF-16 LE
            SCOPED_TRACE(std::to_string(int(output)) + " encoding " + std::to_string(encoding));
            QTemporaryDir tmp;
            TkrInsertExportOptions o;
            o.Source = dtMySQL;
            o.Output = output;
            TkrInsertExportResult r;
            const QString script = ExportText(session, {{schema, u"bom"_s}}, o, encoding, tmp.path(), r);
            ASSERT_FALSE(r.Failed) << r.Error.toStdString();
            EXPECT_EQ(r.PassedOver, 0) << r.Log.join(u'\n').toStdString();
            EXPECT_EQ(r.Rows, 3);
            EXPECT_TRUE(script.contains(row2)) << script.toStdString();
            const QString path = tmp.filePath(u"insert.sql"_s);
            if (encoding != 2)
                continue; // no client reads a UTF-16 script
            TkrQtSqlSession t;
            QString err;
            QStringList loaded;
            if (output == dtMySQL) {
                const QString target = my.Create("iebomt", u" CHARACTER SET utf8mb4"_s);
                ASSERT_TRUE(t.connect(my.ParamsFor(target)));
                ASSERT_TRUE(t.execute(ddl));
                err = my.RunMyFile(target, path);
                loaded = cattest::QueryRows(t, hexRows);
            } else {
                if (!pg.Open("KR_TEST_PG", u"QPSQL"_s))
                    continue;
                const QString target = pg.Create("iebomt");
                ASSERT_TRUE(t.connect(pg.ParamsFor(target)));
                ASSERT_TRUE(
                    t.execute(u"CREATE TABLE bom (id INTEGER PRIMARY KEY, v VARCHAR(20), b VARCHAR(20), t TEXT)"_s));
                err = pg.RunPgFile(target, path);
                loaded = cattest::QueryRows(t, u"SELECT id, upper(encode(convert_to(v, 'UTF8'), 'hex')), "
                                               u"upper(encode(convert_to(b, 'UTF8'), 'hex')), "
                                               u"upper(encode(convert_to(t, 'UTF8'), 'hex')) FROM bom ORDER BY id"_s);
            }
            EXPECT_TRUE(err.isEmpty()) << err.toStdString();
            EXPECT_EQ(loaded, expected);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pairs, LiveInsertExport,
                         ::testing::Values(Pair{kPg, kPg}, Pair{kPg, kMy}, Pair{kMy, kMy}, Pair{kMy, kPg}),
                         [](const auto &info) {
                             return std::string(info.param.source.type == dtPostgreSQL ? "Pg" : "My") + "To" +
                                    (info.param.output.type == dtPostgreSQL ? "Pg" : "My");
                         });

} // namespace

// Doubles are read as the server writes them, not cast one by one: the text
// must be the cast's (shortest and whole, a column's digits and zero fill
// kept), and the loaded script must give the same doubles back.
TEST(LiveInsertExportText, MariaDbDoublesComeAsTheServerWritesThem)
{
    cattest::TestDatabases my;
    if (!my.Open("KR_TEST_MYSQL", u"QMYSQL"_s))
        GTEST_SKIP() << my.Failure().toStdString();
    const QString name = my.Create("iedbl", u" CHARACTER SET utf8mb4"_s);
    TkrQtSqlSession session;
    ASSERT_TRUE(session.connect(my.ParamsFor(name))) << session.lastError().text.toStdString();
    const QString schema = cattest::LiveSchema(dtMySQL, name);
    const QString ddl = u"CREATE TABLE dbl (id INTEGER PRIMARY KEY, d DOUBLE, z DOUBLE ZEROFILL, "
                        u"f DOUBLE(20,10) UNSIGNED, w DOUBLE(8,0), r REAL, p DOUBLE PRECISION)"_s;
    ASSERT_TRUE(session.execute(ddl)) << session.lastError().text.toStdString();
    const QStringList values = {u"-0e0"_s,
                                u"0.1e0 + 0.2e0"_s,
                                u"1e-7"_s,
                                u"1e21"_s,
                                u"2e0 / 3e0"_s,
                                u"4.35e0"_s,
                                u"5e-324"_s,
                                u"1.7976931348623157e308"_s,
                                u"-2.2250738585072014e-308"_s,
                                u"9007199254740993e0"_s,
                                u"NULL"_s};
    for (int i = 0; i < values.size(); ++i) {
        const QString v = values.at(i);
        // The unsigned and the narrow column take what fits them.
        const QString sql =
            u"INSERT INTO dbl VALUES (%1, %2, ABS(%2), LEAST(ABS(%2), 1e9), LEAST(%2, 1e7), %2, %2)"_s.arg(i)
                .arg(v);
        ASSERT_TRUE(session.execute(sql))
            << sql.toStdString() << ": " << session.lastError().text.toStdString();
    }
    const QList<TkrInsertColumn> columns = MyColumns(session, schema, u"dbl"_s);
    ASSERT_EQ(columns.size(), 7);
    auto read = [&](bool serverText) {
        QList<QStringList> rows;
        TkrRowReader::Options ro;
        ro.Stream = true;
        auto reader = TkrRowReader::ForTable(session, dtMySQL, schema, u"dbl"_s,
                                             InsertSelectList(dtMySQL, columns, dtMySQL, serverText), ro);
        EXPECT_TRUE(reader->Open()) << reader->Error().toStdString();
        while (reader->Next()) {
            QStringList row;
            for (int j = 0; j < columns.size(); ++j)
                row << (reader->Value(j).isNull() ? u"NULL"_s : reader->Value(j).toString());
            rows << row;
        }
        EXPECT_TRUE(reader->Error().isEmpty()) << reader->Error().toStdString();
        return rows;
    };
    const QList<QStringList> cast = read(false);
    ASSERT_EQ(cast.size(), values.size());
    EXPECT_EQ(read(true), cast);

    QTemporaryDir tmp;
    TkrInsertExportOptions o;
    o.Source = dtMySQL;
    o.Output = dtMySQL;
    TkrInsertExportResult r;
    ExportText(session, {{schema, u"dbl"_s}}, o, 2, tmp.path(), r);
    ASSERT_FALSE(r.Failed) << r.Error.toStdString();
    EXPECT_EQ(r.PassedOver, 0) << r.Log.join(u'\n').toStdString();
    const QString target = my.Create("iedblt", u" CHARACTER SET utf8mb4"_s);
    TkrQtSqlSession t;
    ASSERT_TRUE(t.connect(my.ParamsFor(target)));
    ASSERT_TRUE(t.execute(ddl));
    const QString err = my.RunMyFile(target, tmp.filePath(u"insert.sql"_s));
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    // Equal doubles compare equal whatever their text; the text shows which differs.
    const QString rows = u"SELECT id, CAST(d AS CHAR), CAST(z AS CHAR), CAST(f AS CHAR), CAST(w AS CHAR), "
                         u"CAST(r AS CHAR), CAST(p AS CHAR) FROM dbl ORDER BY id"_s;
    const QStringList before = cattest::QueryRows(session, rows);
    ASSERT_EQ(before.size(), values.size());
    EXPECT_EQ(cattest::QueryRows(t, rows), before);
    const QString same =
        u"SELECT COUNT(*) FROM `%1`.dbl a JOIN `%2`.dbl b ON b.id = a.id WHERE "
        u"a.d <=> b.d AND a.z <=> b.z AND a.f <=> b.f AND a.w <=> b.w AND a.r <=> b.r AND a.p <=> b.p"_s.arg(
            schema, cattest::LiveSchema(dtMySQL, target));
    EXPECT_EQ(cattest::QueryRows(session, same), QStringList{QString::number(values.size())});
}

// The tables c and p (c referring to p) of a schema whose name holds a
// quote and ends in a back slash: they are listed, and the export reads the
// load order and the triggers from the keys, with nothing passed over.
static void ExpectSchemaReadWhole(TkrQtSqlSession &session, TkrDatabaseType type, const QString &schema)
{
    QList<TkrInsertListRow> listed;
    QString error;
    EXPECT_TRUE(ListInsertTables(session, type, false, {schema}, 0, {}, listed, error))
        << error.toStdString();
    QStringList names;
    for (const TkrInsertListRow &row : std::as_const(listed))
        names << row.Table;
    EXPECT_EQ(names, (QStringList{u"c"_s, u"p"_s}));

    QTemporaryDir tmp;
    TkrInsertExportOptions o;
    o.Source = type;
    o.Output = type;
    TkrInsertExportResult r;
    const QString script = ExportText(session, {{schema, u"c"_s}, {schema, u"p"_s}}, o, 2, tmp.path(), r);
    ASSERT_FALSE(r.Failed) << r.Error.toStdString();
    EXPECT_EQ(r.PassedOver, 0) << r.Log.join(u'\n').toStdString();
    EXPECT_FALSE(r.Log.join(u'\n').contains(u"読めない"_s)) << r.Log.join(u'\n').toStdString();
    const QChar q = type == dtMySQL ? u'`' : u'"';
    const qsizetype parent = script.indexOf(u"INSERT INTO "_s + q + u'p' + q),
                    child = script.indexOf(u"INSERT INTO "_s + q + u'c' + q);
    EXPECT_TRUE(parent >= 0 && child > parent) << script.toStdString();
}

// MariaDB reads a back slash in a quoted literal as an escape: a name given
// as one broke the catalogue questions, and the order fell back to the given one.
TEST(LiveInsertExportText, MariaDbSchemaNamesWithABackSlashAreAsked)
{
    cattest::TestDatabases my;
    if (!my.Open("KR_TEST_MYSQL", u"QMYSQL"_s))
        GTEST_SKIP() << my.Failure().toStdString();
    const QString base = my.Create("iebs", u" CHARACTER SET utf8mb4"_s);
    TkrQtSqlSession session;
    ASSERT_TRUE(session.connect(my.ParamsFor(base))) << session.lastError().text.toStdString();
    const QString schema = base.left(40) + u"o'k\\"_s;
    const QString q = u"`"_s + schema + u"`"_s;
    for (const QString &sql : QStringList{
             u"DROP DATABASE IF EXISTS "_s + q, u"CREATE DATABASE "_s + q + u" CHARACTER SET utf8mb4"_s,
             u"CREATE TABLE "_s + q + u".p (id INT PRIMARY KEY)"_s,
             u"CREATE TABLE "_s + q + u".c (id INT PRIMARY KEY, p INT, FOREIGN KEY (p) REFERENCES "_s + q +
                 u".p (id))"_s,
             u"INSERT INTO "_s + q + u".p VALUES (1)"_s, u"INSERT INTO "_s + q + u".c VALUES (1, 1)"_s})
        ASSERT_TRUE(session.execute(sql))
            << sql.toStdString() << ": " << session.lastError().text.toStdString();
    ExpectSchemaReadWhole(session, dtMySQL, schema);
    session.execute(u"DROP DATABASE "_s + q);
}

// The same on PostgreSQL where the database reads a back slash in a quoted
// literal as an escape (standard_conforming_strings off by its setting): the
// name broke the question and the table list was refused.
TEST(LiveInsertExportText, PostgreSqlSchemaNamesWithABackSlashAreAsked)
{
    cattest::TestDatabases pg;
    if (!pg.Open("KR_TEST_PG", u"QPSQL"_s))
        GTEST_SKIP() << pg.Failure().toStdString();
    const QString base = pg.Create("iebs");
    TkrQtSqlSession session;
    ASSERT_TRUE(session.connect(pg.ParamsFor(base))) << session.lastError().text.toStdString();
    const QString schema = u"o'k\\"_s;
    const QString q = u"\"o'k\\\""_s;
    for (const QString &sql : QStringList{
             u"CREATE SCHEMA "_s + q, u"CREATE TABLE "_s + q + u".p (id INT PRIMARY KEY)"_s,
             u"CREATE TABLE "_s + q + u".c (id INT PRIMARY KEY, p INT REFERENCES "_s + q + u".p (id))"_s,
             u"INSERT INTO "_s + q + u".p VALUES (1)"_s, u"INSERT INTO "_s + q + u".c VALUES (1, 1)"_s,
             u"ALTER DATABASE "_s + base + u" SET standard_conforming_strings = off"_s,
             u"ALTER DATABASE "_s + base + u" SET escape_string_warning = off"_s})
        ASSERT_TRUE(session.execute(sql))
            << sql.toStdString() << ": " << session.lastError().text.toStdString();
    session.disconnect();
    ASSERT_TRUE(session.connect(pg.ParamsFor(base))) << session.lastError().text.toStdString();
    // The program's sessions turn the setting on; the questions read the same
    // on a session that keeps the database's off.
    ASSERT_TRUE(session.execute(u"SET standard_conforming_strings = off"_s)) << session.lastError().text.toStdString();
    ASSERT_EQ(cattest::QueryRows(session, u"SHOW standard_conforming_strings"_s), QStringList{u"off"_s});
    ExpectSchemaReadWhole(session, dtPostgreSQL, schema);
}

namespace {

// The one-file script of a MariaDB schema for PostgreSQL and for MariaDB,
// loaded with the output's client stopping at the first error: values its
// own output refuses (an ENUM's error value '', zero and partial zero dates)
// are left out and named at export, and the tables after them load whole.
TEST(LiveInsertExportText, ValuesTheOutputRefusesAreLeftOutAndTheRestLoads)
{
    cattest::TestDatabases my, pg;
    if (!my.Open("KR_TEST_MYSQL", u"QMYSQL"_s) || !pg.Open("KR_TEST_PG", u"QPSQL"_s))
        GTEST_SKIP() << my.Failure().toStdString() << pg.Failure().toStdString();
    const QString source = my.Create("ierf", u" CHARACTER SET utf8mb4"_s);
    TkrQtSqlSession session;
    ASSERT_TRUE(session.connect(my.ParamsFor(source))) << session.lastError().text.toStdString();
    const QString enumTable = u"CREATE TABLE en (id INT PRIMARY KEY, e ENUM('a','b'), f ENUM('', 'x'))"_s;
    const QString dateTable = u"CREATE TABLE zd (id INT PRIMARY KEY, d DATE, dt DATETIME)"_s;
    const QString lastTable = u"CREATE TABLE zz (id INT PRIMARY KEY, n DECIMAL(10,2))"_s;
    for (const QString &sql : {u"SET sql_mode = ''"_s, enumTable, dateTable, lastTable,
                               u"INSERT INTO en VALUES (1, 'a', ''), (2, 'nothing', 'x'), (3, 'b', 'x'), (4, '', '')"_s,
                               u"INSERT INTO zd VALUES (1, '2024-01-02', '2024-01-02 03:04:05'), "
                               u"(2, '0000-00-00', '2024-01-02 00:00:00'), (3, '2024-00-10', NULL), "
                               u"(4, '2025-05-05', '0000-00-00 00:00:00'), (5, NULL, '2024-05-00 10:00:00')"_s,
                               u"INSERT INTO zz VALUES (1, 150.50)"_s})
        ASSERT_TRUE(session.execute(sql)) << sql.toStdString() << ": " << session.lastError().text.toStdString();
    const QList<TkrInsertTable> tables = {{source, u"en"_s}, {source, u"zd"_s}, {source, u"zz"_s}};
    for (const TkrDatabaseType out : {dtMySQL, dtPostgreSQL}) {
        SCOPED_TRACE(int(out));
        QTemporaryDir tmp;
        TkrInsertExportOptions o;
        o.Source = dtMySQL;
        o.Output = out;
        o.Folder = tmp.path();
        const auto r = TkrInsertExport::Run(session, tables, o);
        ASSERT_FALSE(r.Failed) << r.Error.toStdString();
        const QString log = r.Log.join(u'\n');
        // MariaDB: the ENUM's error value twice; PostgreSQL: the four rows with a zero in a date.
        EXPECT_EQ(r.PassedOver, out == dtMySQL ? 2 : 4) << log.toStdString();
        EXPECT_TRUE(log.contains(out == dtMySQL ? u"en: e (enum) 2行目"_s : u"zd: d (date) 2行目"_s)) << log.toStdString();
        EXPECT_NE(TkrInsertExport::FinalMessage(r), u"Insert文が生成されました。"_s);
        // A column a narrower one would round without an error is named in the log and the file.
        EXPECT_TRUE(log.contains(u"zz: 列 n の値は"_s)) << log.toStdString();
        QFile f(tmp.filePath(u"insert.sql"_s));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString script = QString::fromUtf8(f.readAll());
        EXPECT_TRUE(script.contains(u"-- 列 n の値は"_s));
        cattest::TestDatabases &into = out == dtMySQL ? my : pg;
        const QString target = into.Create("ierl", out == dtMySQL ? u" CHARACTER SET utf8mb4"_s : QString());
        TkrQtSqlSession t;
        ASSERT_TRUE(t.connect(into.ParamsFor(target)));
        const QString enumOut = out == dtMySQL ? enumTable : u"CREATE TABLE en (id INT PRIMARY KEY, e TEXT, f TEXT)"_s;
        for (const QString &sql : {enumOut, dateTable, lastTable})
            ASSERT_TRUE(t.execute(out == dtPostgreSQL ? QString(sql).replace(u"DATETIME"_s, u"TIMESTAMP"_s) : sql))
                << t.lastError().text.toStdString();
        const QString loaded = out == dtMySQL ? into.RunMyFile(target, f.fileName()) : into.RunPgFile(target, f.fileName());
        ASSERT_EQ(loaded, QString());
        EXPECT_EQ(cattest::QueryRows(t, u"SELECT id FROM en ORDER BY id"_s),
                  out == dtMySQL ? QStringList({u"1"_s, u"3"_s}) : QStringList({u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
        EXPECT_EQ(cattest::QueryRows(t, u"SELECT id FROM zd ORDER BY id"_s),
                  out == dtMySQL ? QStringList({u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s}) : QStringList({u"1"_s}));
        EXPECT_EQ(cattest::QueryRows(t, u"SELECT COUNT(*) FROM zz"_s), QStringList{u"1"_s});
    }
}

// A statement longer than the MariaDB server's and client's usual packet
// stops the load unless both are told: named at export.
TEST(LiveInsertExportText, AStatementLongerThanTheUsualPacketIsNamed)
{
    cattest::TestDatabases pg;
    if (!pg.Open("KR_TEST_PG", u"QPSQL"_s))
        GTEST_SKIP() << pg.Failure().toStdString();
    const QString source = pg.Create("iebig");
    TkrQtSqlSession session;
    ASSERT_TRUE(session.connect(pg.ParamsFor(source))) << session.lastError().text.toStdString();
    for (const QString &sql : {u"CREATE TABLE big (id INT PRIMARY KEY, t TEXT)"_s,
                               u"INSERT INTO big VALUES (1, 'small'), (2, repeat('x', 17 * 1024 * 1024))"_s})
        ASSERT_TRUE(session.execute(sql)) << session.lastError().text.toStdString();
    for (const TkrDatabaseType out : {dtMySQL, dtPostgreSQL}) {
        QTemporaryDir tmp;
        TkrInsertExportOptions o;
        o.Source = dtPostgreSQL;
        o.Output = out;
        o.Folder = tmp.path();
        const auto r = TkrInsertExport::Run(session, {{u"public"_s, u"big"_s}}, o);
        ASSERT_FALSE(r.Failed) << r.Error.toStdString();
        EXPECT_EQ(r.Rows, 2);
        const QString log = r.Log.join(u'\n');
        EXPECT_EQ(log.contains(u"big: 2行目の INSERT 文は 16 MB を超えます"_s), out == dtMySQL) << log.toStdString();
        EXPECT_FALSE(log.contains(u"1行目"_s)) << log.toStdString();
    }
}

// The packet holds bytes: a statement is measured in the bytes the file
// holds in its encoding, not in characters.
TEST(LiveInsertExportText, AStatementIsMeasuredInTheBytesOfTheFilesEncoding)
{
    cattest::TestDatabases pg;
    if (!pg.Open("KR_TEST_PG", u"QPSQL"_s))
        GTEST_SKIP() << pg.Failure().toStdString();
    const QString source = pg.Create("iebytes");
    TkrQtSqlSession session;
    ASSERT_TRUE(session.connect(pg.ParamsFor(source))) << session.lastError().text.toStdString();
    ASSERT_TRUE(session.execute(u"CREATE TABLE wide (id INT PRIMARY KEY, t TEXT)"_s))
        << session.lastError().text.toStdString();
    struct Case
    {
        int encoding; // as the option holds it
        const char16_t *character;
        bool named;
    };
    // 9 Mi characters: 18 MB in two-byte forms, 9 MB in one-byte ones.
    for (const Case &c : {Case{0, u"あ", true}, Case{0, u"x", false}, Case{0, u"ｱ", false}, Case{3, u"x", true},
                          Case{2, u"x", false}}) {
        const QString ch = QString::fromUtf16(c.character);
        SCOPED_TRACE(std::to_string(c.encoding) + " " + ch.toStdString());
        ASSERT_TRUE(session.execute(u"TRUNCATE wide"_s));
        ASSERT_TRUE(session.execute(u"INSERT INTO wide VALUES (1, repeat('%1', 9 * 1024 * 1024))"_s.arg(ch)))
            << session.lastError().text.toStdString();
        QTemporaryDir tmp;
        TkrInsertExportOptions o;
        o.Source = dtPostgreSQL;
        o.Output = dtMySQL;
        TkrInsertExportResult r;
        ExportText(session, {{u"public"_s, u"wide"_s}}, o, c.encoding, tmp.path(), r);
        ASSERT_FALSE(r.Failed) << r.Error.toStdString();
        EXPECT_EQ(r.Rows, 1);
        const QString log = r.Log.join(u'\n');
        EXPECT_EQ(log.contains(u"wide: 1行目の INSERT 文は 16 MB を超えます"_s), c.named) << log.toStdString();
    }
}

// A PostgreSQL script reads a date-time without a zone as UTC into a column
// with one, whatever zone its reader's session is in.
TEST(LiveInsertExportText, APostgreSqlScriptReadsDateTimesWithoutAZoneAsUtc)
{
    cattest::TestDatabases my, pg;
    if (!my.Open("KR_TEST_MYSQL", u"QMYSQL"_s) || !pg.Open("KR_TEST_PG", u"QPSQL"_s))
        GTEST_SKIP() << my.Failure().toStdString() << pg.Failure().toStdString();
    const QString source = my.Create("ieutc", u" CHARACTER SET utf8mb4"_s);
    TkrQtSqlSession session;
    ASSERT_TRUE(session.connect(my.ParamsFor(source))) << session.lastError().text.toStdString();
    for (const QString &sql : {u"CREATE TABLE z (id INT PRIMARY KEY, ts DATETIME(6))"_s,
                               u"INSERT INTO z VALUES (1, '2024-03-10 02:30:00')"_s})
        ASSERT_TRUE(session.execute(sql)) << session.lastError().text.toStdString();
    QTemporaryDir tmp;
    TkrInsertExportOptions o;
    o.Source = dtMySQL;
    o.Output = dtPostgreSQL;
    o.Folder = tmp.path();
    const auto r = TkrInsertExport::Run(session, {{source, u"z"_s}}, o);
    ASSERT_FALSE(r.Failed) << r.Error.toStdString();
    EXPECT_TRUE(r.Log.join(u'\n').contains(u"z: 列 ts の時差のない日時は"_s)) << r.Log.join(u'\n').toStdString();
    const QString target = pg.Create("ieutcp");
    ASSERT_TRUE(pg.admin.execute(u"ALTER DATABASE %1 SET timezone = 'Asia/Tokyo'"_s.arg(target)));
    TkrQtSqlSession t;
    ASSERT_TRUE(t.connect(pg.ParamsFor(target)));
    ASSERT_TRUE(t.execute(u"CREATE TABLE z (id INT PRIMARY KEY, ts TIMESTAMPTZ)"_s));
    ASSERT_EQ(pg.RunPgFile(target, tmp.filePath(u"insert.sql"_s)), QString());
    EXPECT_EQ(cattest::QueryRows(t, u"SELECT count(*) FROM z WHERE ts = '2024-03-10 02:30:00+00'"_s),
              QStringList{u"1"_s});
}

} // namespace
