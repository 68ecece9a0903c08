// Every common type moved between the live servers, value by value: a
// table with one column per type, rows of extreme, special and seeded
// random values and a NULL in every column, carried by the migration in
// each direction (with a row the target refuses in the middle of a batch)
// and by the INSERT export into an empty copy of the schema with its
// foreign keys on. Each column is compared by a checksum of a canonical
// text of its values.
//
// KR_MOVE_MATRIX_ROWS sets the number of random rows (default 120) and
// KR_MOVE_MATRIX_SEED the seed (default: from the clock, printed).

#include <QCryptographicHash>
#include <QDir>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "db/catalogtest.h"
#include "forward/ddltestmodel.h"
#include "migrate/insertexport.h"
#include "migrate/migrun.h"
#include "migrate/rowreader.h"

// A namespace of its own: the unity build joins this file with others.
namespace movematrix {

using namespace Qt::StringLiterals;

enum class Kind { Int, Dec, F8, F4, Bool, Char, Text, Bin, Date, Time, Ts, Tstz };

struct Column
{
    const char *name;
    const char *pg, *my;           // the column's type on each server
    const char *modelPg, *modelMy; // the attribute's type in the model
    int length, scale;
    Kind kind;
};

const Column kColumns[] = {
    {"id", "BIGINT", "BIGINT", "BIGINT", "BIGINT", 0, 0, Kind::Int},
    {"i16", "SMALLINT", "SMALLINT", "SMALLINT", "SMALLINT", 0, 0, Kind::Int},
    {"i32", "INTEGER", "INTEGER", "INTEGER", "INTEGER", 0, 0, Kind::Int},
    {"i64", "BIGINT", "BIGINT", "BIGINT", "BIGINT", 0, 0, Kind::Int},
    {"num", "NUMERIC(38,10)", "DECIMAL(38,10)", "NUMERIC", "DECIMAL", 38, 10, Kind::Dec},
    {"f8", "DOUBLE PRECISION", "DOUBLE", "DOUBLE PRECISION", "DOUBLE", 0, 0, Kind::F8},
    {"f4", "REAL", "FLOAT", "REAL", "FLOAT", 0, 0, Kind::F4},
    {"flag", "BOOLEAN", "BOOLEAN", "BOOLEAN", "BOOLEAN", 0, 0, Kind::Bool},
    {"ch", "CHAR(10)", "CHAR(10)", "CHAR", "CHAR", 10, 0, Kind::Char},
    {"vc", "VARCHAR(200)", "VARCHAR(200)", "VARCHAR", "VARCHAR", 200, 0, Kind::Text},
    {"tx", "TEXT", "LONGTEXT", "TEXT", "LONGTEXT", 0, 0, Kind::Text},
    {"bin", "BYTEA", "LONGBLOB", "BYTEA", "LONGBLOB", 0, 0, Kind::Bin},
    {"d", "DATE", "DATE", "DATE", "DATE", 0, 0, Kind::Date},
    {"tm", "TIME(6)", "TIME(6)", "TIME", "TIME", 0, 0, Kind::Time},
    {"ts", "TIMESTAMP(6)", "DATETIME(6)", "TIMESTAMP", "DATETIME", 0, 0, Kind::Ts},
    {"tz", "TIMESTAMP(6) WITH TIME ZONE", "DATETIME(6)", "TIMESTAMPTZ", "DATETIME", 0, 0, Kind::Tstz},
};
constexpr int kColumnCount = int(std::size(kColumns));
// The value of i32 that every migration target refuses.
constexpr int kRefused = 13;

QString Type(TkrDatabaseType t, const Column &c)
{
    return QString::fromLatin1(t == dtPostgreSQL ? c.pg : c.my);
}

QString TableDdl(TkrDatabaseType t, const QString &table, bool refuse)
{
    QStringList cols;
    for (const Column &c : kColumns)
        cols << QString::fromLatin1(c.name) + u' ' + Type(t, c) +
                    (QLatin1StringView(c.name) == "id" ? u" PRIMARY KEY"_s : QString());
    if (refuse)
        cols << u"CONSTRAINT ck_refuse CHECK (i32 <> %1)"_s.arg(kRefused);
    return u"CREATE TABLE "_s + table + u" ("_s + cols.join(u", "_s) + u")"_s +
           (t == dtMySQL ? u" ENGINE=InnoDB DEFAULT CHARSET=utf8mb4"_s : QString());
}

QString SelectList(TkrDatabaseType t)
{
    QStringList items;
    for (const Column &c : kColumns) {
        const QString n = QString::fromLatin1(c.name);
        const bool asText = c.kind == Kind::Dec || c.kind == Kind::Date || c.kind == Kind::Time ||
                            c.kind == Kind::Ts || c.kind == Kind::Tstz || c.kind == Kind::Char;
        items << (!asText             ? n
                  : t == dtPostgreSQL ? QString(n + u"::text"_s)
                                      : QString(u"CAST("_s + n + u" AS CHAR)"_s));
    }
    return items.join(u", "_s);
}

QString Empty()
{
    QString s(1, u'x');
    s.truncate(0); // empty, not null
    return s;
}

// The seconds' fraction to six places; the zone's offset goes (both sides
// read it in the same zone).
QString CanonicalTime(QString t, bool zoned)
{
    if (zoned)
        t.remove(QRegularExpression(u"[+-]\\d\\d(:\\d\\d)?$"_s));
    const qsizetype colon = t.lastIndexOf(u':');
    const qsizetype dot = t.indexOf(u'.', colon);
    QString fraction = dot < 0 ? QString() : t.mid(dot + 1);
    if (dot >= 0)
        t.truncate(dot);
    fraction = QString(fraction + u"000000"_s).left(6);
    return t + u'.' + fraction;
}

QString Canonical(Kind k, const QVariant &v)
{
    if (v.isNull())
        return u"\x01NULL"_s;
    switch (k) {
    case Kind::Int:
        return QString::number(v.toLongLong());
    case Kind::F8:
        return QString::number(v.toDouble(), 'g', 17);
    case Kind::F4:
        return QString::number(double(float(v.toDouble())), 'g', 9);
    case Kind::Bool:
        return v.typeId() == QMetaType::Bool ? (v.toBool() ? u"t"_s : u"f"_s)
                                             : (v.toString() == u"0"_s ? u"f"_s : u"t"_s);
    case Kind::Char: {
        QString s = v.toString();
        while (s.endsWith(u' '))
            s.chop(1);
        return s;
    }
    case Kind::Bin:
        return QString::fromLatin1(v.toByteArray().toHex());
    case Kind::Time:
    case Kind::Ts:
        return CanonicalTime(v.toString(), false);
    case Kind::Tstz:
        return CanonicalTime(v.toString(), true);
    case Kind::Dec:
    case Kind::Text:
    case Kind::Date:
        break;
    }
    return v.toString();
}

// The canonical texts of a table's rows by id.
using Table = QMap<qint64, QStringList>;

Table ReadTable(TkrDbSession &s, TkrDatabaseType t, const QString &table)
{
    Table out;
    auto q = s.open(u"SELECT "_s + SelectList(t) + u" FROM "_s + table + u" ORDER BY id"_s);
    EXPECT_TRUE(q) << s.lastError().text.toStdString();
    while (q && q->next()) {
        QStringList row;
        for (int i = 0; i < kColumnCount; ++i)
            row << Canonical(kColumns[i].kind, q->value(i));
        out.insert(q->value(0).toLongLong(), row);
    }
    return out;
}

QByteArray ColumnSum(const Table &t, int column)
{
    QCryptographicHash h(QCryptographicHash::Sha1);
    for (auto it = t.cbegin(); it != t.cend(); ++it)
        h.addData(QString(QString::number(it.key()) + u':' + it.value().at(column) + u'\n').toUtf8());
    return h.result().toHex();
}

// Every column's checksum agrees; the first row that differs is shown.
void ExpectSameTables(const Table &expected, const Table &actual)
{
    EXPECT_EQ(actual.keys(), expected.keys());
    for (int c = 0; c < kColumnCount; ++c) {
        if (ColumnSum(expected, c) == ColumnSum(actual, c))
            continue;
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const QString a = actual.value(it.key()).value(c, u"<no row>"_s);
            if (a != it.value().at(c)) {
                ADD_FAILURE() << "column " << kColumns[c].name << ", id " << it.key() << ": expected "
                              << it.value().at(c).left(120).toStdString() << ", got "
                              << a.left(120).toStdString();
                break;
            }
        }
    }
}

// The source rows: extremes, specials, a row of NULLs, then seeded random
// rows, one of which the migration target refuses. Values go as text (binary
// as bytes), which both servers read into the column's type.
struct Rows
{
    QList<QVariantList> rows;
    qint64 refusedId = 0;
};

Rows MakeRows(TkrDatabaseType source, quint32 seed, int randomRows)
{
    Rows r;
    const QVariant null;
    const QString longText = QString(u"長い値😀'\\\r\n"_s).repeated(12500).left(100000);
    const bool pg = source == dtPostgreSQL;
    r.rows << QVariantList{u"1"_s, null, null, null, null, null, null, null,
                           null,   null, null, null, null, null, null, null};
    r.rows << QVariantList{u"2"_s,
                           u"32767"_s,
                           u"2147483647"_s,
                           u"9223372036854775807"_s,
                           u"9999999999999999999999999999.9999999999"_s,
                           u"1.7976931348623157e308"_s,
                           u"3.40282e38"_s,
                           pg ? u"true"_s : u"1"_s,
                           u"日本語😀"_s,
                           u"it's a \\ \"quote\" and 'two''s'"_s,
                           longText,
                           QByteArray::fromHex("00ff5c27"),
                           u"9999-12-31"_s,
                           u"23:59:59.999999"_s,
                           u"9999-12-31 23:59:59.999999"_s,
                           pg ? u"1999-12-31 15:37:00.123456+00"_s : u"2000-01-01 00:37:00.123456"_s};
    r.rows << QVariantList{u"3"_s,
                           u"-32768"_s,
                           u"-2147483648"_s,
                           u"-9223372036854775808"_s,
                           u"-9999999999999999999999999999.9999999999"_s,
                           u"2.2250738585072014e-308"_s,
                           u"-1.17549e-38"_s,
                           pg ? u"false"_s : u"0"_s,
                           Empty(),
                           Empty(),
                           u"CR\rLF\nCRLF\r\ntab\t;end\\"_s,
                           QByteArray(""),
                           u"1000-01-01"_s,
                           u"00:00:00"_s,
                           u"1000-01-01 00:00:00"_s,
                           pg ? u"2024-03-10 02:30:00+00"_s : u"2024-03-10 11:30:00"_s};
    r.rows << QVariantList{u"4"_s,
                           u"0"_s,
                           u"0"_s,
                           u"0"_s,
                           u"0.0000000001"_s,
                           u"0.1"_s,
                           u"0.5"_s,
                           pg ? u"true"_s : u"1"_s,
                           u"  lead"_s,
                           u"\t"_s,
                           Empty(),
                           QByteArray::fromHex("27275c5c0000"),
                           u"2000-02-29"_s,
                           u"12:00:00.000001"_s,
                           u"1970-01-01 00:00:00.5"_s,
                           pg ? u"1970-01-01 00:00:00+00"_s : u"1970-01-01 09:00:00"_s};

    QRandomGenerator g(seed);
    const QString pool = u"abcXYZ019 '\"\\\r\n\t;日本語ｶﾅ😀🎉€"_s;
    const QList<uint> chars = pool.toUcs4();
    auto text = [&](int maxChars) {
        QList<char32_t> out;
        const int n = int(g.bounded(maxChars + 1));
        for (int i = 0; i < n; ++i)
            out << char32_t(chars.at(g.bounded(int(chars.size()))));
        return n == 0 ? Empty() : QString::fromUcs4(out.constData(), out.size());
    };
    auto maybeNull = [&](const QVariant &v) { return g.bounded(10) == 0 ? QVariant() : v; };
    const int first = 10;
    const int refusedAt = first + randomRows / 2;
    for (int i = 0; i < randomRows; ++i) {
        const qint64 id = first + i;
        QVariantList row;
        row << QString::number(id);
        row << maybeNull(QString::number(int(g.bounded(65536)) - 32768));
        qint32 i32 = qint32(g.generate());
        if (i32 == kRefused)
            ++i32;
        if (id == refusedAt)
            i32 = kRefused;
        row << (id == refusedAt ? QVariant(QString::number(i32)) : maybeNull(QString::number(i32)));
        row << maybeNull(QString::number(qint64(g.generate64())));
        // Up to 28 digits before the point and 10 after.
        QString digits;
        const int whole = int(g.bounded(29));
        for (int k = 0; k < whole; ++k)
            digits += QChar(u'0' + g.bounded(10));
        if (digits.isEmpty() || digits.startsWith(u'0'))
            digits.prepend(u'1');
        digits = digits.left(28);
        QString fraction;
        for (int k = 0; k < 10; ++k)
            fraction += QChar(u'0' + g.bounded(10));
        row << maybeNull(QString((g.bounded(2) ? u"-"_s : QString()) + digits + u'.' + fraction));
        const double mantissa = g.generateDouble() * (g.bounded(2) ? 1 : -1);
        row << maybeNull(QString::number(mantissa * std::pow(10.0, int(g.bounded(600)) - 300), 'g', 17));
        // Six significant digits at most: what a MariaDB FLOAT gives back as text.
        row << maybeNull(QString::number(double(int(g.bounded(2000000)) - 1000000) / 64.0, 'g', 6));
        row << maybeNull(g.bounded(2) ? (pg ? u"true"_s : u"1"_s) : (pg ? u"false"_s : u"0"_s));
        row << maybeNull(text(10));
        row << maybeNull(text(60));
        row << maybeNull(text(g.bounded(20) == 0 ? 3000 : 80));
        QByteArray bytes;
        const int nb = int(g.bounded(33));
        for (int k = 0; k < nb; ++k)
            bytes += char(QByteArrayView("\x00\xff\x5c\x27", 4).at(g.bounded(4)) ^
                          (g.bounded(3) == 0 ? g.bounded(256) : 0));
        row << maybeNull(bytes.isEmpty() ? QByteArray("") : bytes);
        const QDate day = QDate(1000, 1, 1).addDays(g.bounded(3287181));
        row << maybeNull(day.toString(u"yyyy-MM-dd"_s));
        const QString clock = u"%1:%2:%3.%4"_s.arg(g.bounded(24), 2, 10, QChar(u'0'))
                                  .arg(g.bounded(60), 2, 10, QChar(u'0'))
                                  .arg(g.bounded(60), 2, 10, QChar(u'0'))
                                  .arg(g.bounded(1000000), 6, 10, QChar(u'0'));
        row << maybeNull(clock);
        row << maybeNull(QString(day.toString(u"yyyy-MM-dd"_s) + u' ' + clock));
        // An instant between 1971 and 2037, in UTC on PostgreSQL and as Tokyo's local time on MariaDB.
        const QDateTime instant = QDateTime(QDate(1971, 1, 1), QTime(0, 0), QTimeZone::utc())
                                      .addSecs(qint64(g.bounded(2082758400)));
        const QString micros = u".%1"_s.arg(g.bounded(1000000), 6, 10, QChar(u'0'));
        row << maybeNull(pg ? QString(instant.toString(u"yyyy-MM-dd HH:mm:ss"_s) + micros + u"+00"_s)
                            : QString(instant.addSecs(9 * 3600).toString(u"yyyy-MM-dd HH:mm:ss"_s) + micros));
        r.rows << row;
    }
    r.refusedId = randomRows > 0 ? refusedAt : 0;
    return r;
}

struct Server
{
    const char *env, *driver;
    TkrDatabaseType type;
};
const Server kPg{"KR_TEST_PG", "QPSQL", dtPostgreSQL};
const Server kMy{"KR_TEST_MYSQL", "QMYSQL", dtMySQL};

struct Db
{
    cattest::TestDatabases dbs;
    QString name, schema;
    TkrQtSqlSession session;
    TkrDatabaseType type = dtPostgreSQL;
};

struct Pair
{
    Server from, to;
};

class MoveMatrix : public ::testing::TestWithParam<Pair>
{
protected:
    void SetUp() override
    {
        seed = qEnvironmentVariableIsSet("KR_MOVE_MATRIX_SEED")
                   ? quint32(qEnvironmentVariableIntValue("KR_MOVE_MATRIX_SEED"))
                   : quint32(QDateTime::currentMSecsSinceEpoch());
        randomRows = qEnvironmentVariableIsSet("KR_MOVE_MATRIX_ROWS")
                         ? qEnvironmentVariableIntValue("KR_MOVE_MATRIX_ROWS")
                         : 120;
        std::printf("move matrix seed %u, %d random rows (KR_MOVE_MATRIX_SEED replays it)\n", seed,
                    randomRows);
    }
    void Connect(Db &db, const Server &s, const char *tag)
    {
        db.type = s.type;
        ASSERT_TRUE(db.dbs.Open(s.env, QString::fromLatin1(s.driver))) << db.dbs.Failure().toStdString();
        db.name = db.dbs.Create(tag, s.type == dtMySQL ? u" CHARACTER SET utf8mb4"_s : QString());
        ASSERT_TRUE(db.session.connect(db.dbs.ParamsFor(db.name)))
            << db.session.lastError().text.toStdString();
        db.schema = cattest::LiveSchema(s.type, db.name);
        // A zone away from UTC: values with a zone must arrive as the same local time.
        if (s.type == dtPostgreSQL)
            Exec(db, u"SET TIME ZONE 'Asia/Tokyo'"_s);
    }
    void Exec(Db &db, const QString &sql)
    {
        ASSERT_TRUE(db.session.execute(sql))
            << sql.left(300).toStdString() << ": " << db.session.lastError().text.toStdString();
    }
    void Fill(Db &db, const QString &table, const Rows &rows)
    {
        QStringList marks;
        for (int i = 0; i < kColumnCount; ++i)
            marks << u"?"_s;
        auto st =
            db.session.prepare(u"INSERT INTO "_s + table + u" VALUES ("_s + marks.join(u", "_s) + u")"_s);
        ASSERT_TRUE(st) << db.session.lastError().text.toStdString();
        for (const QVariantList &row : rows.rows) {
            for (int c = 0; c < kColumnCount; ++c)
                st->bind(c, row.at(c));
            ASSERT_TRUE(st->execute())
                << "id " << row.at(0).toString().toStdString() << ": " << st->lastError().text.toStdString();
        }
    }
    quint32 seed = 0;
    int randomRows = 0;
};

// The migration: every row but the refused one arrives identical; the
// refused one alone is in the error file and counted.
TEST_P(MoveMatrix, MigrationCarriesEveryValueAndRefusesOnlyTheRefusedRow)
{
    const Pair p = GetParam();
    SCOPED_TRACE("seed " + std::to_string(seed));
    Db from, to;
    Connect(from, p.from, "mxf");
    Connect(to, p.to, "mxt");
    if (HasFatalFailure())
        return;
    Exec(from, TableDdl(from.type, u"matrix"_s, false));
    Exec(to, TableDdl(to.type, u"matrix"_s, true));
    const Rows rows = MakeRows(from.type, seed, randomRows);
    Fill(from, u"matrix"_s, rows);
    if (HasFatalFailure())
        return;
    Table expected = ReadTable(from.session, from.type, u"matrix"_s);
    ASSERT_EQ(expected.size(), rows.rows.size());
    EXPECT_EQ(expected.value(2).at(10).size(), 100000) << "the long value in the source";
    expected.remove(rows.refusedId);

    ddlt::TestModel m(to.type);
    auto e = m.Table(u"matrix"_s);
    for (const Column &c : kColumns) {
        e.Col(QString::fromLatin1(c.name),
              QString::fromLatin1(to.type == dtPostgreSQL ? c.modelPg : c.modelMy), c.length, c.scale);
        if (QLatin1StringView(c.name) == "id")
            e.Key();
    }
    QTemporaryDir logs;
    TkrMigJob job;
    job.Model = &m.Root();
    job.FromType = from.type;
    job.ToType = to.type;
    job.From = &from.session;
    job.To = &to.session;
    job.UserTo = to.dbs.db.user;
    job.DBNameTo = to.name;
    job.Tables = {{e.Get(), from.schema, u"matrix"_s}};
    job.LogRoot = logs.filePath(u"Logs"_s);
    job.CommitCount = 10; // batches of ten rows: the refused row sits in the middle of one
    QStringList memo;
    TkrMigHooks hooks;
    hooks.Log = [&memo](const QString &l) { memo << l; };
    const TkrMigResult r = RunMigration(job, hooks);
    const std::string log = memo.join(u'\n').left(4000).toStdString();
    EXPECT_EQ(r.RowsRefused, 1) << log;
    EXPECT_EQ(r.RowsWritten, rows.rows.size() - 1) << log;
    EXPECT_FALSE(r.Clean());
    EXPECT_TRUE(r.FinalText.contains(u"拒否 1 件"_s)) << r.FinalText.toStdString();

    ExpectSameTables(expected, ReadTable(to.session, to.type, u"matrix"_s));

    const QDir dir(QDir(job.LogRoot).filePath(MigLogFolderName(to.schema, u"matrix"_s)));
    const QStringList files = dir.entryList({u"errRecs*.txt"_s}, QDir::Files);
    ASSERT_EQ(files.size(), 1) << log;
    QFile f(dir.filePath(files.first()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString recs = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(recs.startsWith(u"ERR1: %1,"_s.arg(rows.refusedId))) << recs.left(300).toStdString();
    EXPECT_FALSE(recs.contains(u"ERR2"_s)) << recs.left(600).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Directions, MoveMatrix,
                         ::testing::Values(Pair{kPg, kMy}, Pair{kMy, kPg}, Pair{kPg, kPg}, Pair{kMy, kMy}),
                         [](const auto &info) {
                             return std::string(info.param.from.type == dtPostgreSQL ? "Pg" : "My") + "To" +
                                    (info.param.to.type == dtPostgreSQL ? "Pg" : "My");
                         });

class ExportMatrix : public MoveMatrix
{
};

// The INSERT export of the matrix with a child that names sort before its
// parent and a table whose rows refer to later rows of its own: the script
// loads into an empty copy of the schema with the foreign keys on.
TEST_P(ExportMatrix, ScriptLoadsIntoAnEmptyCopyWithKeysOn)
{
    const Pair p = GetParam();
    SCOPED_TRACE("seed " + std::to_string(seed));
    Db src, copy;
    Connect(src, p.from, "mxs");
    const bool pg = src.type == dtPostgreSQL;
    if (pg)
        Connect(copy, p.to, "mxc");
    if (HasFatalFailure())
        return;
    Db &target = pg ? copy : src;
    const QStringList ddl = {
        TableDdl(src.type, u"matrix"_s, false),
        u"CREATE TABLE a_child (id BIGINT PRIMARY KEY, m_id BIGINT NOT NULL, "
        u"CONSTRAINT fk_child FOREIGN KEY (m_id) REFERENCES matrix(id))"_s,
        u"CREATE TABLE node (id BIGINT PRIMARY KEY, up BIGINT, CONSTRAINT fk_up FOREIGN KEY (up) REFERENCES node(id))"_s,
    };
    for (const QString &d : ddl)
        Exec(src, d);
    if (pg)
        for (const QString &d : ddl)
            Exec(copy, d);
    const Rows rows = MakeRows(src.type, seed, randomRows);
    Fill(src, u"matrix"_s, rows);
    Exec(src, u"INSERT INTO a_child VALUES (1, 2), (2, 3), (3, 2)"_s);
    Exec(src, u"INSERT INTO node VALUES (3, NULL)"_s);
    Exec(src, u"INSERT INTO node VALUES (2, 3)"_s);
    Exec(src, u"INSERT INTO node VALUES (1, 2)"_s);
    if (HasFatalFailure())
        return;
    const Table expected = ReadTable(src.session, src.type, u"matrix"_s);
    const QStringList children =
        cattest::QueryRows(src.session, u"SELECT id, m_id FROM a_child ORDER BY id"_s);
    const QStringList nodes = cattest::QueryRows(src.session, u"SELECT id, up FROM node ORDER BY id"_s);

    for (bool perTable : {false, true}) {
        SCOPED_TRACE(perTable ? "per table" : "one file");
        QTemporaryDir tmp;
        TkrInsertExportOptions o;
        o.Source = src.type;
        o.Output = target.type;
        o.FilePerTable = perTable;
        o.Folder = tmp.path();
        // In name order, as the window lists them.
        const auto r = TkrInsertExport::Run(
            src.session, {{src.schema, u"a_child"_s}, {src.schema, u"matrix"_s}, {src.schema, u"node"_s}}, o);
        ASSERT_FALSE(r.Failed) << r.Error.toStdString();
        EXPECT_EQ(r.PassedOver, 0) << r.Log.join(u'\n').toStdString();
        EXPECT_EQ(r.Rows, rows.rows.size() + 3 + 3);
        // The MariaDB copy is the source itself, emptied.
        for (const QString &t : {u"a_child"_s, u"node"_s, u"matrix"_s})
            Exec(target, u"DELETE FROM "_s + t);
        if (!pg)
            Exec(target, u"SET FOREIGN_KEY_CHECKS = 1"_s);
        for (const QString &file : r.Files) {
            const auto &db = target.dbs.db;
            const QString err =
                pg ? cattest::RunClient(u"psql"_s,
                                        {u"-h"_s, db.host, u"-p"_s, QString::number(db.port), u"-U"_s,
                                         db.user, u"-d"_s, target.name, u"-q"_s, u"-v"_s,
                                         u"ON_ERROR_STOP=1"_s, u"-f"_s, file},
                                        {}, {u"PGPASSWORD="_s + db.password, u"PGCLIENTENCODING=UTF8"_s})
                   : cattest::RunClient(u"mysql"_s,
                                        {u"-h"_s, db.host, u"-P"_s, QString::number(db.port), u"-u"_s,
                                         db.user, u"--default-character-set=utf8mb4"_s, target.name},
                                        file, {u"MYSQL_PWD="_s + db.password});
            ASSERT_TRUE(err.isEmpty())
                << QFileInfo(file).fileName().toStdString() << ": " << err.toStdString();
        }
        ExpectSameTables(expected, ReadTable(target.session, target.type, u"matrix"_s));
        EXPECT_EQ(cattest::QueryRows(target.session, u"SELECT id, m_id FROM a_child ORDER BY id"_s),
                  children);
        EXPECT_EQ(cattest::QueryRows(target.session, u"SELECT id, up FROM node ORDER BY id"_s), nodes);
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, ExportMatrix, ::testing::Values(Pair{kPg, kPg}, Pair{kMy, kMy}),
                         [](const auto &info) {
                             return std::string(info.param.from.type == dtPostgreSQL ? "Pg" : "My");
                         });

} // namespace movematrix
