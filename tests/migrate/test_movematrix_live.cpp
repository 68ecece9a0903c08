// Every common type moved between the live servers, value by value: a
// table with one column per type, rows of extreme, special and seeded
// random values and a NULL in every column, carried by the migration in
// each direction (with a row the target refuses in the middle of a batch)
// and by the INSERT export into an empty copy of the schema with its
// foreign keys on. Each column is compared by a checksum of a canonical
// text of its values.
//
// KR_MOVE_MATRIX_ROWS sets the number of random rows (default 120) and
// KR_MOVE_MATRIX_SEED the seed (default: from the clock, printed). A failing
// case prints its seed, then shrinks to fewer rows and columns that still
// fail the same way (for at most KR_MOVE_MATRIX_SHRINK_SECONDS, default 60)
// and prints that case with the variables that replay it:
// KR_MOVE_MATRIX_COLUMNS (the columns kept besides id), KR_MOVE_MATRIX_IDS
// (the rows kept) and KR_MOVE_MATRIX_EXTRAS=0 (the export without its
// child tables).

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include "db/catalogtest.h"
#include "forward/ddltestmodel.h"
#include "migrate/insertexport.h"
#include "migrate/migrun.h"
#include "migrate/rowreader.h"
#include "support/qstringprint.h"
#include "support/shrinkcase.h"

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

// Where the columns the cases rely on sit in kColumns.
constexpr int kI32 = 2;
constexpr int kTx = 10;
// The first id of the random rows; ids 1 to 4 are the fixed rows.
constexpr qint64 kFirstRandomId = 10;

// What one run moves: the seed's rows, cut to some of them and some of the
// columns.
struct Case
{
    quint32 seed = 0;
    int randomRows = 0;
    QList<int> cols;    // indexes into kColumns, id first
    QList<qint64> ids;  // the rows kept, ascending
    bool extras = true; // the export's child and self-referring tables
};

QString Type(TkrDatabaseType t, const Column &c)
{
    return QString::fromLatin1(t == dtPostgreSQL ? c.pg : c.my);
}

QString TableDdl(TkrDatabaseType t, const QString &table, const QList<int> &cols, bool refuse)
{
    QStringList items;
    for (int i : cols) {
        const Column &c = kColumns[i];
        items << QString::fromLatin1(c.name) + u' ' + Type(t, c) + (i == 0 ? u" PRIMARY KEY"_s : QString());
    }
    if (refuse && cols.contains(kI32))
        items << u"CONSTRAINT ck_refuse CHECK (i32 <> %1)"_s.arg(kRefused);
    return u"CREATE TABLE "_s + table + u" ("_s + items.join(u", "_s) + u")"_s +
           (t == dtMySQL ? u" ENGINE=InnoDB DEFAULT CHARSET=utf8mb4"_s : QString());
}

QString SelectList(TkrDatabaseType t, const QList<int> &cols)
{
    QStringList items;
    for (int i : cols) {
        const Column &c = kColumns[i];
        const QString n = QString::fromLatin1(c.name);
        const bool asText = c.kind == Kind::Dec || c.kind == Kind::Date || c.kind == Kind::Time ||
                            c.kind == Kind::Ts || c.kind == Kind::Tstz || c.kind == Kind::Char;
        // A MariaDB FLOAT as text has six digits; as a double it is whole.
        if (c.kind == Kind::F4 && t == dtMySQL)
            items << u"("_s + n + u" + 0e0)"_s;
        // An instant as its UTC time: a date-time without a zone is read as one.
        else if (c.kind == Kind::Tstz && t == dtPostgreSQL)
            items << u"("_s + n + u" AT TIME ZONE 'UTC')::text"_s;
        else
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

// The canonical texts of a table's rows by id, one per column of the case.
using Table = QMap<qint64, QStringList>;

Table ReadTable(TkrDbSession &s, TkrDatabaseType t, const QString &table, const QList<int> &cols,
                QString *error)
{
    Table out;
    auto q = s.open(u"SELECT "_s + SelectList(t, cols) + u" FROM "_s + table + u" ORDER BY id"_s);
    if (!q) {
        *error = s.lastError().text;
        return out;
    }
    while (q->next()) {
        QStringList row;
        for (int p = 0; p < cols.size(); ++p)
            row << Canonical(kColumns[cols[p]].kind, q->value(p));
        out.insert(q->value(0).toLongLong(), row);
    }
    return out;
}

QByteArray ColumnSum(const Table &t, int position)
{
    QCryptographicHash h(QCryptographicHash::Sha1);
    for (auto it = t.cbegin(); it != t.cend(); ++it)
        h.addData(QString(QString::number(it.key()) + u':' + it.value().at(position) + u'\n').toUtf8());
    return h.result().toHex();
}

// What a failed run found: the step (shrinking keeps a case only while it
// fails at the same one) and what it saw. Empty: the run passed.
struct Finding
{
    QString step, detail;
    explicit operator bool() const { return !step.isEmpty(); }
};

QString IdList(const QList<qint64> &ids)
{
    QStringList out;
    for (qint64 id : ids)
        out << QString::number(id);
    return out.join(u',');
}

// Every column's checksum agrees. The step names the first column that
// differs; the detail shows the first differing row of each.
Finding CompareTables(const Table &expected, const Table &actual, const QList<int> &cols)
{
    if (actual.keys() != expected.keys())
        return {u"rows"_s,
                u"expected ids "_s + IdList(expected.keys()) + u", got "_s + IdList(actual.keys())};
    Finding f;
    for (int p = 0; p < cols.size(); ++p) {
        if (ColumnSum(expected, p) == ColumnSum(actual, p))
            continue;
        const QString name = QString::fromLatin1(kColumns[cols[p]].name);
        if (!f)
            f.step = u"column "_s + name;
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const QString a = actual.value(it.key()).at(p);
            if (a != it.value().at(p)) {
                f.detail += u"column %1, id %2: expected %3, got %4\n"_s.arg(name).arg(it.key()).arg(
                    it.value().at(p).left(120), a.left(120));
                break;
            }
        }
    }
    return f;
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
        // Up to eleven significant digits: more than a MariaDB FLOAT shows as text.
        row << maybeNull(QString::number(double(int(g.bounded(2000000)) - 1000000) / 64.0, 'g', 17));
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

// The rows and columns of a case; the refused row only where it is kept
// with the column the target checks.
Rows Cut(const Rows &all, const Case &c)
{
    Rows out;
    for (const QVariantList &row : all.rows) {
        if (!c.ids.contains(row.at(0).toLongLong()))
            continue;
        QVariantList kept;
        for (int i : c.cols)
            kept << row.at(i);
        out.rows << kept;
    }
    if (c.ids.contains(all.refusedId) && c.cols.contains(kI32))
        out.refusedId = all.refusedId;
    return out;
}

// A value as a short, readable text.
QString Shown(const QVariant &v)
{
    if (v.isNull())
        return u"NULL"_s;
    if (v.typeId() == QMetaType::QByteArray)
        return u"x'"_s + QString::fromLatin1(v.toByteArray().toHex()) + u'\'';
    const QString s = v.toString();
    QString out;
    for (QChar ch : s.left(40)) {
        if (ch == u'\r')
            out += u"\\r"_s;
        else if (ch == u'\n')
            out += u"\\n"_s;
        else if (ch == u'\t')
            out += u"\\t"_s;
        else if (ch == u'\\' || ch == u'\'')
            out += QString(u'\\') + ch;
        else
            out += ch;
    }
    return u'\'' + out + u'\'' + (s.size() > 40 ? u"... (%1 characters)"_s.arg(s.size()) : QString());
}

// The case as text: what replays it, its columns and its source rows.
QString CaseText(const Case &c, TkrDatabaseType source)
{
    QStringList names, types;
    for (int i : c.cols) {
        names << QString::fromLatin1(kColumns[i].name);
        types << names.last() + u' ' + Type(source, kColumns[i]);
    }
    QStringList out;
    out << u"seed %1, %2 random rows, %3 rows and %4 columns kept"_s.arg(c.seed)
               .arg(c.randomRows)
               .arg(c.ids.size())
               .arg(c.cols.size());
    out << u"replay: KR_MOVE_MATRIX_SEED=%1 KR_MOVE_MATRIX_ROWS=%2 KR_MOVE_MATRIX_COLUMNS=%3 "
           u"KR_MOVE_MATRIX_IDS=%4%5"_s.arg(c.seed)
               .arg(c.randomRows)
               .arg(names.mid(1).join(u','), IdList(c.ids),
                    c.extras ? QString() : u" KR_MOVE_MATRIX_EXTRAS=0"_s);
    out << u"columns: "_s + types.join(u", "_s);
    const Rows rows = Cut(MakeRows(source, c.seed, c.randomRows), c);
    for (const QVariantList &row : rows.rows) {
        QStringList cells;
        for (const QVariant &v : row)
            cells << Shown(v);
        out << u"  ("_s + cells.join(u", "_s) + u')' +
                   (row.at(0).toLongLong() == rows.refusedId ? u"  -- refused by the target"_s : QString());
    }
    return out.join(u'\n');
}

// The whole case of a seed, cut where the environment says (a shrunk case
// replayed).
Case CaseFromEnvironment()
{
    Case c;
    c.seed = qEnvironmentVariableIsSet("KR_MOVE_MATRIX_SEED")
                 ? quint32(qEnvironmentVariable("KR_MOVE_MATRIX_SEED").toUInt())
                 : quint32(QDateTime::currentMSecsSinceEpoch());
    c.randomRows = qEnvironmentVariableIsSet("KR_MOVE_MATRIX_ROWS")
                       ? qEnvironmentVariableIntValue("KR_MOVE_MATRIX_ROWS")
                       : 120;
    c.extras = qEnvironmentVariable("KR_MOVE_MATRIX_EXTRAS") != u"0"_s;
    c.cols = {0};
    const QStringList names = qEnvironmentVariable("KR_MOVE_MATRIX_COLUMNS").split(u',', Qt::SkipEmptyParts);
    for (int i = 1; i < kColumnCount; ++i)
        if (names.isEmpty() || names.contains(QString::fromLatin1(kColumns[i].name)))
            c.cols << i;
    const QStringList ids = qEnvironmentVariable("KR_MOVE_MATRIX_IDS").split(u',', Qt::SkipEmptyParts);
    for (qint64 id = 1; id < kFirstRandomId + c.randomRows; ++id)
        if ((id <= 4 || id >= kFirstRandomId) && (ids.isEmpty() || ids.contains(QString::number(id))))
            c.ids << id;
    return c;
}

// The sizes of the runs to leave out of n entries: half, a quarter, ...
// down to one, as delta debugging tries them.
QList<qsizetype> RunSizes(qsizetype n)
{
    QList<qsizetype> sizes;
    for (qsizetype size = n / 2; size >= 1; size /= 2)
        sizes << size;
    return sizes;
}

// Smaller cases of one: the column the finding names alone, then runs of
// rows and of columns fewer (id stays), the export's child tables left out.
QList<Case> Smaller(const Case &c, const Finding &f)
{
    QList<Case> out;
    if (const qsizetype at = f.step.indexOf(u"column "_s); at >= 0 && c.cols.size() > 2) {
        const QString name = f.step.mid(at + 7);
        for (int i : c.cols)
            if (i > 0 && name == QLatin1StringView(kColumns[i].name)) {
                Case s = c;
                s.cols = {0, i};
                out << s;
            }
    }
    const qsizetype rows = c.ids.size(), cols = c.cols.size() - 1;
    const QList<qsizetype> rowSizes = RunSizes(rows), colSizes = RunSizes(cols);
    for (qsizetype level = 0; level < std::max(rowSizes.size(), colSizes.size()); ++level) {
        if (level < rowSizes.size())
            for (qsizetype at = 0, size = rowSizes[level]; at < rows; at += size) {
                Case s = c;
                s.ids.remove(at, std::min(size, rows - at));
                out << s;
            }
        if (level < colSizes.size())
            for (qsizetype at = 0, size = colSizes[level]; at < cols; at += size) {
                Case s = c;
                s.cols.remove(1 + at, std::min(size, cols - at));
                out << s;
            }
    }
    if (c.extras) {
        Case s = c;
        s.extras = false;
        out << s;
    }
    return out;
}

using Round = std::function<Finding(const Case &)>;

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

// Each answers the server's error, empty when it went through.
QString Connect(Db &db, const Server &s, const char *tag)
{
    db.type = s.type;
    if (!db.dbs.Open(s.env, QString::fromLatin1(s.driver)))
        return db.dbs.Failure();
    db.name = db.dbs.Create(tag, s.type == dtMySQL ? u" CHARACTER SET utf8mb4"_s : QString());
    if (!db.session.connect(db.dbs.ParamsFor(db.name)))
        return db.session.lastError().text;
    db.schema = cattest::LiveSchema(s.type, db.name);
    // A zone away from UTC: values with a zone must arrive as the same local time.
    if (s.type == dtPostgreSQL && !db.session.execute(u"SET TIME ZONE 'Asia/Tokyo'"_s))
        return db.session.lastError().text;
    return {};
}

QString Exec(Db &db, const QString &sql)
{
    return db.session.execute(sql) ? QString() : sql.left(300) + u": "_s + db.session.lastError().text;
}

// Runs a script with the server's client, stopping at the first error;
// answers the client's error output. A hostile reader is neither strict nor
// in UTC and reads no backslash escapes.
QString LoadStopping(Db &db, const QString &file, bool hostile = true)
{
    const auto &p = db.dbs.db;
    if (db.type == dtPostgreSQL) {
        QStringList env = {u"PGPASSWORD="_s + p.password, u"PGCLIENTENCODING=UTF8"_s};
        if (hostile)
            env << u"PGTZ=Asia/Tokyo"_s;
        return cattest::RunClient(u"psql"_s,
                                  {u"-h"_s, p.host, u"-p"_s, QString::number(p.port), u"-U"_s, p.user, u"-d"_s,
                                   db.name, u"-q"_s, u"-v"_s, u"ON_ERROR_STOP=1"_s, u"-f"_s, file},
                                  {}, env);
    }
    QStringList args = {u"-h"_s, p.host, u"-P"_s, QString::number(p.port), u"-u"_s, p.user,
                        u"--default-character-set=utf8mb4"_s};
    if (hostile)
        args << u"--init-command=SET SESSION sql_mode = 'NO_BACKSLASH_ESCAPES', time_zone = '+05:00'"_s;
    return cattest::RunClient(u"mysql"_s, args << db.name, file, {u"MYSQL_PWD="_s + p.password});
}

QString Fill(Db &db, const QString &table, const Rows &rows)
{
    if (rows.rows.isEmpty())
        return {};
    QStringList marks;
    for (int i = 0; i < rows.rows.first().size(); ++i)
        marks << u"?"_s;
    auto st = db.session.prepare(u"INSERT INTO "_s + table + u" VALUES ("_s + marks.join(u", "_s) + u")"_s);
    if (!st)
        return db.session.lastError().text;
    for (const QVariantList &row : rows.rows) {
        for (int c = 0; c < row.size(); ++c)
            st->bind(c, row.at(c));
        if (!st->execute())
            return u"id "_s + row.at(0).toString() + u": "_s + st->lastError().text;
    }
    return {};
}

Finding Setup(const QString &error)
{
    return {u"setup"_s, error};
}

// The source table of a case, filled; its canonical rows in `expected`.
Finding MakeSource(Db &db, const Case &c, bool refuse, Rows &rows, Table &expected)
{
    if (const QString e = Exec(db, TableDdl(db.type, u"matrix"_s, c.cols, refuse)); !e.isEmpty())
        return Setup(e);
    rows = Cut(MakeRows(db.type, c.seed, c.randomRows), c);
    if (const QString e = Fill(db, u"matrix"_s, rows); !e.isEmpty())
        return Setup(e);
    QString error;
    expected = ReadTable(db.session, db.type, u"matrix"_s, c.cols, &error);
    if (!error.isEmpty() || expected.size() != rows.rows.size())
        return Setup(u"the source holds %1 rows: %2"_s.arg(expected.size()).arg(error));
    if (const qsizetype tx = c.cols.indexOf(kTx);
        tx > 0 && expected.contains(2) && expected[2].at(tx).size() != 100000)
        return Setup(u"the long value in the source has %1 characters"_s.arg(expected[2].at(tx).size()));
    return {};
}

// A migration job between the two databases into the model's tables.
TkrMigJob MakeJob(Db &from, Db &to, const TkrModelInstance &model, const QList<TkrMigTable> &tables,
                  const QString &logRoot)
{
    TkrMigJob job;
    job.Model = &model;
    job.FromType = from.type;
    job.ToType = to.type;
    job.From = &from.session;
    job.To = &to.session;
    job.UserTo = to.dbs.db.user;
    job.DBNameTo = to.name;
    job.Tables = tables;
    job.LogRoot = logRoot;
    return job;
}

// The migration: every row but the refused one arrives identical; the
// refused one alone is in the error file and counted.
Finding Migrate(const Pair &p, const Case &c)
{
    Db from, to;
    if (QString e = Connect(from, p.from, "mxf"); !e.isEmpty())
        return Setup(e);
    if (QString e = Connect(to, p.to, "mxt"); !e.isEmpty())
        return Setup(e);
    if (QString e = Exec(to, TableDdl(to.type, u"matrix"_s, c.cols, true)); !e.isEmpty())
        return Setup(e);
    Rows rows;
    Table expected;
    if (Finding f = MakeSource(from, c, false, rows, expected))
        return f;
    // As the INSERT script: an instant into a column without a zone arrives
    // as its UTC time, while the source session keeps its own zone.
    if (from.type == dtPostgreSQL && to.type != dtPostgreSQL) {
        if (QString e = Exec(from, u"SET TIME ZONE 'UTC'"_s); !e.isEmpty())
            return Setup(e);
        QString error;
        expected = ReadTable(from.session, from.type, u"matrix"_s, c.cols, &error);
        if (!error.isEmpty())
            return Setup(error);
        if (QString e = Exec(from, u"SET TIME ZONE 'Asia/Tokyo'"_s); !e.isEmpty())
            return Setup(e);
    }
    expected.remove(rows.refusedId);

    ddlt::TestModel m(to.type);
    auto e = m.Table(u"matrix"_s);
    for (int i : c.cols) {
        const Column &col = kColumns[i];
        e.Col(QString::fromLatin1(col.name),
              QString::fromLatin1(to.type == dtPostgreSQL ? col.modelPg : col.modelMy), col.length,
              col.scale);
        if (i == 0)
            e.Key();
    }
    QTemporaryDir logs;
    TkrMigJob job = MakeJob(from, to, m.Root(), {{e.Get(), from.schema, u"matrix"_s}}, logs.filePath(u"Logs"_s));
    job.CommitCount = 10; // batches of ten rows: the refused row sits in the middle of one
    QStringList memo;
    TkrMigHooks hooks;
    hooks.Log = [&memo](const QString &l) { memo << l; };
    const TkrMigResult r = RunMigration(job, hooks);
    const QString log = memo.join(u'\n').left(4000);
    const int refused = rows.refusedId ? 1 : 0;
    if (r.RowsRefused != refused || r.RowsWritten != rows.rows.size() - refused)
        return {u"counts"_s, u"%1 written and %2 refused, expected %3 and %4\n"_s.arg(r.RowsWritten)
                                     .arg(r.RowsRefused)
                                     .arg(rows.rows.size() - refused)
                                     .arg(refused) +
                                 log};
    if (r.Clean() == bool(refused) || (refused && !r.FinalText.contains(u"拒否 1 件"_s)))
        return {u"final message"_s, r.FinalText};

    QString error;
    const Table actual = ReadTable(to.session, to.type, u"matrix"_s, c.cols, &error);
    if (!error.isEmpty())
        return Setup(error);
    if (Finding f = CompareTables(expected, actual, c.cols))
        return f;

    const QDir dir(QDir(job.LogRoot).filePath(MigLogFolderName(to.schema, u"matrix"_s)));
    const QStringList files = dir.entryList({u"errRecs*.txt"_s}, QDir::Files);
    if (files.size() != refused)
        return {u"error file"_s, u"%1 error files\n"_s.arg(files.size()) + log};
    if (!refused)
        return {};
    QFile f(dir.filePath(files.first()));
    if (!f.open(QIODevice::ReadOnly))
        return {u"error file"_s, f.errorString()};
    const QString recs = QString::fromUtf8(f.readAll());
    if (!recs.startsWith(u"ERR1: %1,"_s.arg(rows.refusedId)) || recs.contains(u"ERR2"_s))
        return {u"error file"_s, recs.left(600)};
    return {};
}

QString LoadInCLocale(Db &db, const QString &file);

// The INSERT export of the matrix with a child that names sort before its
// parent and a table whose rows refer to later rows of its own: the script
// loads into an empty copy of the schema with the foreign keys on, on the
// same server or the other; the files per table by a client in the C locale.
Finding Export(const Pair &p, const Case &c)
{
    Db src, copy;
    if (QString e = Connect(src, p.from, "mxs"); !e.isEmpty())
        return Setup(e);
    // A fresh database of another name: the script names no source database.
    if (QString e = Connect(copy, p.to, "mxc"); !e.isEmpty())
        return Setup(e);
    const bool pg = copy.type == dtPostgreSQL;
    Db &target = copy;
    Rows rows;
    Table expected;
    if (Finding f = MakeSource(src, c, false, rows, expected))
        return f;
    // A script for the other server writes instants in UTC: a zoned value
    // arrives in a column without a zone as its UTC time.
    if (src.type == dtPostgreSQL && copy.type != dtPostgreSQL) {
        if (QString e = Exec(src, u"SET TIME ZONE 'UTC'"_s); !e.isEmpty())
            return Setup(e);
        QString error;
        expected = ReadTable(src.session, src.type, u"matrix"_s, c.cols, &error);
        if (!error.isEmpty())
            return Setup(error);
    }
    QStringList ddl = {TableDdl(src.type, u"matrix"_s, c.cols, false)};
    QStringList copyDdl = {TableDdl(copy.type, u"matrix"_s, c.cols, false)};
    QStringList tables = {u"matrix"_s};
    QStringList fill;
    if (c.extras) {
        ddl << u"CREATE TABLE a_child (id BIGINT PRIMARY KEY, m_id BIGINT NOT NULL, "
               u"CONSTRAINT fk_child FOREIGN KEY (m_id) REFERENCES matrix(id))"_s
            << u"CREATE TABLE node (id BIGINT PRIMARY KEY, up BIGINT, "
               u"CONSTRAINT fk_up FOREIGN KEY (up) REFERENCES node(id))"_s;
        copyDdl << ddl.mid(1);
        tables = QStringList{u"a_child"_s, u"matrix"_s, u"node"_s};
        const std::pair<int, int> childRows[] = {{1, 2}, {2, 3}, {3, 2}};
        for (const auto &[id, parent] : childRows)
            if (c.ids.contains(parent))
                fill << u"INSERT INTO a_child VALUES (%1, %2)"_s.arg(id).arg(parent);
        fill << u"INSERT INTO node VALUES (3, NULL)"_s << u"INSERT INTO node VALUES (2, 3)"_s
             << u"INSERT INTO node VALUES (1, 2)"_s;
    }
    for (const QString &d : ddl.mid(1) + fill)
        if (QString e = Exec(src, d); !e.isEmpty())
            return Setup(e);
    for (const QString &d : copyDdl)
        if (QString e = Exec(copy, d); !e.isEmpty())
            return Setup(e);
    const QStringList children =
        c.extras ? cattest::QueryRows(src.session, u"SELECT id, m_id FROM a_child ORDER BY id"_s)
                 : QStringList();
    const QStringList nodes =
        c.extras ? cattest::QueryRows(src.session, u"SELECT id, up FROM node ORDER BY id"_s) : QStringList();

    for (bool perTable : {false, true}) {
        const QString how = perTable ? u"per table: "_s : u"one file: "_s;
        QTemporaryDir tmp;
        TkrInsertExportOptions o;
        o.Source = src.type;
        o.Output = target.type;
        o.FilePerTable = perTable;
        o.Folder = tmp.path();
        // In name order, as the window lists them.
        QList<TkrInsertTable> list;
        for (const QString &t : tables)
            list.append({src.schema, t});
        const auto r = TkrInsertExport::Run(src.session, list, o);
        if (r.Failed)
            return {how + u"export"_s, r.Error};
        if (r.PassedOver != 0 || r.Rows != rows.rows.size() + children.size() + nodes.size())
            return {how + u"export counts"_s,
                    u"%1 rows, %2 passed over\n"_s.arg(r.Rows).arg(r.PassedOver) + r.Log.join(u'\n')};
        // Children first.
        for (const QString &t : c.extras ? QStringList{u"a_child"_s, u"node"_s, u"matrix"_s} : tables)
            if (QString e = Exec(target, u"DELETE FROM "_s + t); !e.isEmpty())
                return Setup(e);
        if (!pg)
            if (QString e = Exec(target, u"SET FOREIGN_KEY_CHECKS = 1"_s); !e.isEmpty())
                return Setup(e);
        // Loaded by name, as a user loads a folder of files.
        QStringList files = r.Files;
        files.sort();
        for (const QString &file : std::as_const(files)) {
            const QString err = perTable ? LoadInCLocale(target, file) : LoadStopping(target, file);
            if (!err.isEmpty())
                return {how + u"load"_s, QFileInfo(file).fileName() + u": "_s + err};
        }
        QString error;
        const Table actual = ReadTable(target.session, target.type, u"matrix"_s, c.cols, &error);
        if (!error.isEmpty())
            return Setup(error);
        if (Finding f = CompareTables(expected, actual, c.cols)) {
            f.step.prepend(how);
            return f;
        }
        if (!c.extras)
            continue;
        const QStringList childrenAfter =
            cattest::QueryRows(target.session, u"SELECT id, m_id FROM a_child ORDER BY id"_s);
        if (childrenAfter != children)
            return {how + u"a_child"_s, childrenAfter.join(u' ') + u" instead of "_s + children.join(u' ')};
        const QStringList nodesAfter =
            cattest::QueryRows(target.session, u"SELECT id, up FROM node ORDER BY id"_s);
        if (nodesAfter != nodes)
            return {how + u"node"_s, nodesAfter.join(u' ') + u" instead of "_s + nodes.join(u' ')};
    }
    return {};
}

class MoveMatrix : public ::testing::TestWithParam<Pair>
{
protected:
    void SetUp() override
    {
        c = CaseFromEnvironment();
        std::printf("move matrix seed %u, %d random rows (KR_MOVE_MATRIX_SEED replays it)\n", c.seed,
                    c.randomRows);
    }
    // A failing case fails the test with its seed, then shrinks and prints
    // the small case.
    void Check(const Round &run, TkrDatabaseType source)
    {
        const Finding f = run(c);
        if (!f)
            return;
        ADD_FAILURE() << f.step.toStdString() << "\n"
                      << CaseText(c, source).toStdString() << "\n"
                      << f.detail.toStdString();
        if (f.step == u"setup")
            return;
        bool ok = false;
        const int seconds = qEnvironmentVariableIntValue("KR_MOVE_MATRIX_SHRINK_SECONDS", &ok);
        const auto [small, g] = krtest::ShrinkCase(c, f, qint64(ok ? seconds : 60) * 1000, Smaller, run);
        ADD_FAILURE() << "shrunk: " << g.step.toStdString() << "\n"
                      << CaseText(small, source).toStdString() << "\n"
                      << g.detail.toStdString();
    }
    Case c;
};

TEST_P(MoveMatrix, MigrationCarriesEveryValueAndRefusesOnlyTheRefusedRow)
{
    const Pair p = GetParam();
    c.extras = false; // the export's alone
    Check([&p](const Case &k) { return Migrate(p, k); }, p.from.type);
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

TEST_P(ExportMatrix, ScriptLoadsIntoAnEmptyCopyWithKeysOn)
{
    const Pair p = GetParam();
    Check([&p](const Case &k) { return Export(p, k); }, p.from.type);
}

INSTANTIATE_TEST_SUITE_P(Directions, ExportMatrix,
                         ::testing::Values(Pair{kPg, kPg}, Pair{kMy, kMy}, Pair{kPg, kMy}, Pair{kMy, kPg}),
                         [](const auto &info) {
                             return std::string(info.param.from.type == dtPostgreSQL ? "Pg" : "My") + "To" +
                                    (info.param.to.type == dtPostgreSQL ? "Pg" : "My");
                         });

// Values beyond the common types, family by family: a column of a type one
// server holds, its values as the source's literals, the target's column,
// and how each side reads the column as comparable text. Every value arrives
// the same, or its row is refused and named; through the migration and
// through the INSERT script loaded with the server's client into a fresh
// database of another name, whose session is neither strict nor in UTC and
// reads no backslash escapes.
struct Family
{
    const char *name;
    Server from, to;
    const char *srcType, *dstType;
    const char *modelType;
    int length;
    std::vector<const char *> values; // the source's literals
    std::vector<int> refused;         // the values the target cannot hold
    const char *readFrom, *readTo;    // %1: the column
    const char *fromSession = "";     // run on the source session before the rows go in
    const char *toSession = "";       // run on the target session before the run
    bool noted = false;               // the run names the column: never the plain success
    std::vector<int> exportRefused = {}; // the script's own refusals, when they differ
    bool exportDiffers = false;
};

const Family kFamilies[] = {
    {"BinTextToPg", kMy, kPg, "VARCHAR(20) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin", "VARCHAR(20)", "VARCHAR", 20,
     {"'Hello'", "'日本語😀'", "''", "'a\\\\b'"}, {}, "%1", "%1"},
    {"BinJsonToPg", kMy, kPg, "JSON", "JSON", "JSON", 0, {"'{\"a\": \"Hello\"}'", "'[1, 2]'"}, {}, "%1", "%1::text"},
    {"BinTextToLatin1", kMy, kMy, "VARCHAR(20) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin",
     "VARCHAR(20) CHARACTER SET latin1 COLLATE latin1_bin", "VARCHAR", 20, {"'Hello'", "'café'"}, {}, "%1", "%1"},
    {"ZeroDates", kMy, kMy, "DATE", "DATE", "DATE", 0, {"'0000-00-00'", "'2024-02-00'", "'2024-02-29'", "'1000-01-01'"},
     {}, "CAST(%1 AS CHAR)", "CAST(%1 AS CHAR)"},
    {"ZeroDateTimes", kMy, kMy, "DATETIME(6)", "DATETIME(6)", "DATETIME", 0,
     {"'0000-00-00 00:00:00'", "'2024-00-10 10:00:00.5'", "'2024-01-10 10:00:00.000001'"}, {}, "CAST(%1 AS CHAR)",
     "CAST(%1 AS CHAR)"},
    {"ZeroDatesToPg", kMy, kPg, "DATE", "DATE", "DATE", 0, {"'0000-00-00'", "'2024-02-00'", "'2024-02-29'"}, {0, 1},
     "CAST(%1 AS CHAR)", "%1::text"},
    {"BcDates", kPg, kPg, "DATE", "DATE", "DATE", 0, {"'0044-03-15 BC'", "'2024-01-01'", "'infinity'", "'12345-01-01'"},
     {}, "%1::text", "%1::text"},
    {"BcTimestamps", kPg, kPg, "TIMESTAMP(6)", "TIMESTAMP(6)", "TIMESTAMP", 0,
     {"'0044-03-15 10:00:00.5 BC'", "'-infinity'", "'10000-01-01 00:00:00'"}, {}, "%1::text", "%1::text"},
    {"BcDatesToMy", kPg, kMy, "DATE", "DATE", "DATE", 0,
     {"'0044-03-15 BC'", "'2024-01-01'", "'infinity'", "'12345-01-01'"}, {0, 2, 3}, "%1::text", "CAST(%1 AS CHAR)"},
    {"TimestamptzToTimestamp", kPg, kMy, "TIMESTAMP(6) WITH TIME ZONE", "TIMESTAMP(6) NULL", "TIMESTAMP", 0,
     {"'2024-03-10 02:30:00.123456+00'", "'1999-12-31 15:00:00+00'", "'2024-07-01 12:00:00+09'"}, {},
     "to_char(%1 AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS.US')", "CAST(%1 AS CHAR)", "",
     "SET time_zone = '+05:00'"},
    {"TimestampToTimestamptz", kMy, kPg, "TIMESTAMP(6) NULL", "TIMESTAMP(6) WITH TIME ZONE", "TIMESTAMPTZ", 0,
     {"'2024-03-10 02:30:00.123456'", "'1999-12-31 15:00:00'"}, {}, "CAST(%1 AS CHAR)",
     "to_char(%1 AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS.US')", "SET time_zone = '+05:00'"},
    {"TimestampToTimestamp", kMy, kMy, "TIMESTAMP(6) NULL", "TIMESTAMP(6) NULL", "TIMESTAMP", 0,
     {"'2024-03-10 02:30:00.123456'", "'2038-01-01 00:00:00'"}, {}, "CAST(%1 AS CHAR)", "CAST(%1 AS CHAR)",
     "SET time_zone = '+05:00'", "SET time_zone = '-03:00'"},
    {"NonStrictDecimal", kMy, kMy, "DECIMAL(10,2)", "DECIMAL(5,2)", "DECIMAL", 5,
     {"12345.67", "999.99", "-5.5"}, {0}, "CAST(%1 AS CHAR)", "CAST(%1 AS CHAR)", "", "SET SESSION sql_mode = ''"},
    {"NonStrictInteger", kMy, kMy, "BIGINT", "INT", "INT", 0, {"3000000000", "2147483647", "-1"}, {0},
     "CAST(%1 AS CHAR)", "CAST(%1 AS CHAR)", "", "SET SESSION sql_mode = ''"},
    {"NonStrictFromPg", kPg, kMy, "NUMERIC(10,2)", "DECIMAL(5,2)", "DECIMAL", 5, {"12345.67", "1.50"}, {0},
     "%1::text", "CAST(%1 AS CHAR)", "", "SET SESSION sql_mode = ''"},
    {"NegativeZeroPg", kPg, kPg, "DOUBLE PRECISION", "DOUBLE PRECISION", "DOUBLE PRECISION", 0,
     {"'-0'", "'0'", "'-1.5'"}, {}, "%1::text", "%1::text"},
    // MariaDB keeps no negative zero: the row is refused.
    {"NegativeZeroPgToMy", kPg, kMy, "DOUBLE PRECISION", "DOUBLE", "DOUBLE", 0, {"'-0'", "'0'"}, {0}, "%1::text",
     "CAST(%1 AS CHAR)"},
    {"Inet", kPg, kPg, "INET", "INET", "INET", 0, {"'192.168.0.1/24'", "'::1'"}, {}, "%1::text", "%1::text"},
    {"Cidr", kPg, kPg, "CIDR", "CIDR", "CIDR", 0, {"'10.0.0.0/8'"}, {}, "%1::text", "%1::text"},
    {"BitString", kPg, kPg, "BIT(8)", "BIT(8)", "BIT", 8, {"B'00000101'", "B'11111111'"}, {}, "%1::text",
     "%1::text"},
    {"VarBit", kPg, kPg, "VARBIT(10)", "VARBIT(10)", "VARBIT", 10, {"B'101'", "B''"}, {}, "%1::text", "%1::text"},
    {"Bit", kMy, kMy, "BIT(8)", "BIT(8)", "BIT", 8, {"b'101'", "b'11111111'", "b'0'"}, {}, "BIN(%1)", "BIN(%1)"},
    {"BitPgToMy", kPg, kMy, "BIT(8)", "BIT(8)", "BIT", 8, {"B'00000101'"}, {}, "%1::text", "LPAD(BIN(%1), 8, '0')"},
    {"BitMyToPg", kMy, kPg, "BIT(8)", "BIT(8)", "BIT", 8, {"b'101'"}, {}, "LPAD(BIN(%1), 8, '0')", "%1::text"},
    {"WideBitMyToPg", kMy, kPg, "BIT(12)", "BIT(12)", "BIT", 12, {"b'101'", "b'111111111111'", "b'0'"}, {},
     "LPAD(BIN(%1), 12, '0')", "%1::text"},
    // A TINYINT(1) is a number: into a smallint every value arrives, into a
    // boolean 0 and 1 do and the row of 2 is refused.
    {"TinyintOneToPg", kMy, kPg, "TINYINT(1)", "SMALLINT", "SMALLINT", 0, {"0", "1", "2", "-1", "127"}, {},
     "CAST(%1 AS CHAR)", "%1::text"},
    {"TinyintOneToPgBool", kMy, kPg, "TINYINT(1)", "BOOLEAN", "BOOLEAN", 0, {"0", "1", "2"}, {2},
     "CASE WHEN %1 = 0 THEN 'false' WHEN %1 <> 0 THEN 'true' END", "%1::text"},
    {"Timetz", kPg, kPg, "TIME(6) WITH TIME ZONE", "TIME(6) WITH TIME ZONE", "TIMETZ", 0,
     {"'12:00:00+05'", "'23:59:59.5-03'"}, {}, "%1::text", "%1::text"},
    {"TimetzToMy", kPg, kMy, "TIME WITH TIME ZONE", "TIME", "TIME", 0, {"'12:00:00+05'"}, {},
     "(%1 AT TIME ZONE 'UTC')::time::text", "CAST(%1 AS CHAR)", "", "", true},
    {"LongTime", kMy, kMy, "TIME", "TIME", "TIME", 0, {"'838:59:59'", "'-838:59:59'", "'100:00:00'"}, {},
     "CAST(%1 AS CHAR)", "CAST(%1 AS CHAR)"},
    {"Year", kMy, kMy, "YEAR", "YEAR", "YEAR", 0, {"2024", "1901", "0"}, {}, "CAST(%1 AS CHAR)", "CAST(%1 AS CHAR)"},
    {"BackslashesAndBreaks", kMy, kMy, "TEXT", "TEXT", "TEXT", 0, {"'a\\\\b'", "'CR\\rLF\\n'", "'nul\\0end'"}, {},
     "HEX(%1)", "HEX(%1)"},
    // money's own text follows the server's lc_monetary ("$1,234.56"): its number arrives.
    {"MoneyToMy", kPg, kMy, "MONEY", "DECIMAL(12,2)", "DECIMAL", 12, {"1234.56", "-5.1", "0", "'$7.25'"}, {},
     "%1::numeric::text", "CAST(%1 AS CHAR)"},
    {"MoneyToNumeric", kPg, kPg, "MONEY", "NUMERIC(12,2)", "NUMERIC", 12, {"1234.56", "-5.1"}, {},
     "%1::numeric::text", "%1::text"},
    {"MoneyToMoney", kPg, kPg, "MONEY", "MONEY", "MONEY", 0, {"1234.56", "-0.01"}, {}, "%1::numeric::text",
     "%1::numeric::text"},
    // Spatial values: the server's own bytes into a spatial column, their WKT
    // (with the SRID in front where there is one) into text.
    {"PointToPoint", kMy, kMy, "POINT", "POINT", "POINT", 0,
     {"ST_GeomFromText('POINT(1 2)')", "ST_GeomFromText('POINT(-0.5 1.2345678901234567)', 4326)"}, {}, "HEX(%1)",
     "HEX(%1)"},
    {"GeometryToGeometry", kMy, kMy, "GEOMETRY", "GEOMETRY", "GEOMETRY", 0,
     {"ST_GeomFromText('POLYGON((0 0,1 0,1 1,0 0))')", "ST_GeomFromText('LINESTRING(0 0,1 1)', 3857)"}, {},
     "HEX(%1)", "HEX(%1)"},
    {"GeometryToPgText", kMy, kPg, "GEOMETRY", "TEXT", "TEXT", 0,
     {"ST_GeomFromText('POINT(1 2)')", "ST_GeomFromText('LINESTRING(0 0,1.2345678901234567 1)', 4326)"}, {},
     "CONCAT(IF(ST_SRID(%1) = 0, '', CONCAT('SRID=', ST_SRID(%1), ';')), ST_AsText(%1))", "%1"},
    // MariaDB's UUID and address types: their text, both ways.
    {"UuidMy", kMy, kMy, "UUID", "UUID", "UUID", 0, {"'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'"}, {}, "CAST(%1 AS CHAR)",
     "CAST(%1 AS CHAR)"},
    {"UuidMyToPg", kMy, kPg, "UUID", "UUID", "UUID", 0, {"'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'"}, {},
     "CAST(%1 AS CHAR)", "%1::text"},
    {"UuidPgToMy", kPg, kMy, "UUID", "UUID", "UUID", 0, {"'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'"}, {}, "%1::text",
     "CAST(%1 AS CHAR)"},
    {"Inet6My", kMy, kMy, "INET6", "INET6", "INET6", 0, {"'::1'", "'2001:db8::ff00:42:8329'", "'::ffff:1.2.3.4'"}, {},
     "CAST(%1 AS CHAR)", "CAST(%1 AS CHAR)"},
    {"Inet6MyToPgText", kMy, kPg, "INET6", "VARCHAR(45)", "VARCHAR", 45, {"'::1'", "'2001:db8::ff00:42:8329'"}, {},
     "CAST(%1 AS CHAR)", "%1"},
    {"Inet4My", kMy, kMy, "INET4", "INET4", "INET4", 0, {"'192.168.0.1'", "'0.0.0.0'"}, {}, "CAST(%1 AS CHAR)",
     "CAST(%1 AS CHAR)"},
    // Domains go by their base type, whatever their names say.
    {"DomainTextToMy", kPg, kMy, "updated_by", "VARCHAR(20)", "VARCHAR", 20, {"'12:00'", "'x'"}, {}, "%1::text",
     "%1", "CREATE DOMAIN updated_by AS text"},
    {"DomainVarcharToMy", kPg, kMy, "timeline", "VARCHAR(20)", "VARCHAR", 20, {"'2024-01-01'", "'12:00'"}, {},
     "%1::text", "%1", "CREATE DOMAIN timeline AS varchar(20)"},
    {"DomainIntToMy", kPg, kMy, "d_int", "INT", "INT", 0, {"5", "-7"}, {}, "%1::text", "CAST(%1 AS CHAR)",
     "CREATE DOMAIN d_int AS integer CHECK (VALUE > -100)"},
    {"DomainDateToMy", kPg, kMy, "d_day", "DATE", "DATE", 0, {"'2024-02-29'"}, {}, "%1::text", "CAST(%1 AS CHAR)",
     "CREATE DOMAIN d_day AS date"},
};

// The source table of a family, filled, and the target's empty table.
QString MakeFamily(const Family &f, Db &from, Db &to)
{
    if (QString e = Connect(from, f.from, "fmf"); !e.isEmpty())
        return e;
    if (QString e = Connect(to, f.to, "fmt"); !e.isEmpty())
        return e;
    if (*f.fromSession)
        if (QString e = Exec(from, QString::fromUtf8(f.fromSession)); !e.isEmpty())
            return e;
    const QString tail = from.type == dtMySQL ? u" ENGINE=InnoDB DEFAULT CHARSET=utf8mb4"_s : QString();
    if (QString e = Exec(from, u"CREATE TABLE fam (id INT PRIMARY KEY, v %1)%2"_s.arg(QString::fromUtf8(f.srcType), tail));
        !e.isEmpty())
        return e;
    for (size_t i = 0; i < f.values.size(); ++i)
        if (QString e = Exec(from, u"INSERT INTO fam VALUES (%1, %2)"_s.arg(i + 1).arg(QString::fromUtf8(f.values[i])));
            !e.isEmpty())
            return e;
    if (QString e = Exec(from, u"INSERT INTO fam VALUES (%1, NULL)"_s.arg(f.values.size() + 1)); !e.isEmpty())
        return e;
    const QString toTail = to.type == dtMySQL ? u" ENGINE=InnoDB DEFAULT CHARSET=utf8mb4"_s : QString();
    return Exec(to, u"CREATE TABLE fam (id INT PRIMARY KEY, v %1)%2"_s.arg(QString::fromUtf8(f.dstType), toTail));
}

// id -> the column's text, read in UTC.
QMap<int, QString> ReadFamily(Db &db, const char *read)
{
    if (db.type == dtMySQL)
        db.session.execute(u"SET time_zone = '+00:00'"_s);
    QMap<int, QString> out;
    auto q = db.session.open(u"SELECT id, "_s + QString::fromUtf8(read).arg(u"v"_s) + u" FROM fam ORDER BY id"_s);
    EXPECT_TRUE(q) << db.session.lastError().text.toStdString();
    while (q && q->next())
        out.insert(q->value(0).toInt(), q->isNull(1) ? u"<null>"_s : q->value(1).toString());
    return out;
}

// The target holds every source row but the refused ones, each the same.
QString CompareFamily(const Family &f, const QMap<int, QString> &source, const QMap<int, QString> &target,
                      const std::vector<int> &refused)
{
    QStringList out;
    for (auto it = source.cbegin(); it != source.cend(); ++it) {
        const bool refuse = std::find(refused.begin(), refused.end(), it.key() - 1) != refused.end();
        if (refuse && target.contains(it.key()))
            out << u"id %1: %2 arrived as %3, expected refused"_s.arg(it.key()).arg(it.value(), target.value(it.key()));
        else if (!refuse && target.value(it.key(), u"<missing>"_s) != it.value())
            out << u"id %1: %2 arrived as %3"_s.arg(it.key()).arg(it.value(), target.value(it.key(), u"<missing>"_s));
    }
    Q_UNUSED(f);
    return out.join(u'\n');
}

// Loads a script with the server's client, going on after an error, as a
// loader that is neither strict nor in UTC and reads no backslash escapes;
// answers what the client said on its error output.
QString LoadGoingOn(Db &db, const QString &file)
{
    const auto &p = db.dbs.db;
    QProcess c;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (db.type == dtPostgreSQL) {
        env.insert(u"PGPASSWORD"_s, p.password);
        env.insert(u"PGCLIENTENCODING"_s, u"UTF8"_s);
        env.insert(u"PGTZ"_s, u"Asia/Tokyo"_s);
        c.setProcessEnvironment(env);
        c.start(u"psql"_s, {u"-h"_s, p.host, u"-p"_s, QString::number(p.port), u"-U"_s, p.user, u"-d"_s, db.name,
                            u"-q"_s, u"-f"_s, file});
    } else {
        env.insert(u"MYSQL_PWD"_s, p.password);
        c.setProcessEnvironment(env);
        c.setStandardInputFile(file);
        c.start(u"mysql"_s, {u"-h"_s, p.host, u"-P"_s, QString::number(p.port), u"-u"_s, p.user,
                             u"--default-character-set=utf8mb4"_s, u"--force"_s,
                             u"--init-command=SET SESSION sql_mode = 'NO_BACKSLASH_ESCAPES', time_zone = '+05:00'"_s,
                             db.name});
    }
    if (!c.waitForFinished(120000))
        return u"the client did not finish"_s;
    return QString::fromLocal8Bit(c.readAllStandardError()).trimmed();
}

void PrintTo(const Family &f, std::ostream *os)
{
    *os << f.name;
}

class ValueFamilies : public ::testing::TestWithParam<Family>
{
};

TEST_P(ValueFamilies, MigrationCarriesTheValueOrRefusesAndNamesItsRow)
{
    const Family &f = GetParam();
    Db from, to;
    if (QString e = MakeFamily(f, from, to); !e.isEmpty())
        GTEST_SKIP() << e.toStdString();
    if (*f.toSession)
        ASSERT_EQ(Exec(to, QString::fromUtf8(f.toSession)), QString());
    const QString settings = u"SELECT @@SESSION.sql_mode, @@SESSION.time_zone"_s;
    const QStringList before = to.type == dtMySQL ? cattest::QueryRows(to.session, settings) : QStringList();
    ddlt::TestModel m(to.type);
    auto e = m.Table(u"fam"_s);
    e.Col(u"id"_s, u"INTEGER"_s).Key();
    e.Col(u"v"_s, QString::fromUtf8(f.modelType), f.length, f.length == 5 ? 2 : 0); // DECIMAL(5,2)
    QTemporaryDir logs;
    const TkrMigJob job = MakeJob(from, to, m.Root(), {{e.Get(), from.schema, u"fam"_s}}, logs.filePath(u"Logs"_s));
    QStringList memo;
    TkrMigHooks hooks;
    hooks.Log = [&memo](const QString &l) { memo << l; };
    const TkrMigResult r = RunMigration(job, hooks);
    const QString log = memo.join(u'\n');
    // The run puts the target session's own settings back.
    if (to.type == dtMySQL)
        EXPECT_EQ(cattest::QueryRows(to.session, settings), before);
    EXPECT_EQ(r.RowsRefused, qint64(f.refused.size())) << log.toStdString();
    EXPECT_EQ(r.Clean(), f.refused.empty() && !f.noted) << log.toStdString();
    EXPECT_EQ(r.FinalText == u"すべてのデータ移行が終了しました。"_s, r.Clean());
    const auto source = ReadFamily(from, f.readFrom);
    const auto target = ReadFamily(to, f.readTo);
    EXPECT_EQ(CompareFamily(f, source, target, f.refused), QString()) << log.toStdString();
    // Each refused row is named in the error file by its id.
    const QDir dir(QDir(job.LogRoot).filePath(MigLogFolderName(to.schema, u"fam"_s)));
    QString recs;
    for (const QString &file : dir.entryList({u"errRecs*.txt"_s}, QDir::Files)) {
        QFile rf(dir.filePath(file));
        if (rf.open(QIODevice::ReadOnly))
            recs += QString::fromUtf8(rf.readAll());
    }
    for (int i : f.refused)
        EXPECT_TRUE(recs.contains(u": %1,"_s.arg(i + 1))) << recs.toStdString();
}

TEST_P(ValueFamilies, InsertScriptCarriesTheValueOrRefusesAndNamesItsRow)
{
    const Family &f = GetParam();
    Db from, to;
    if (QString e = MakeFamily(f, from, to); !e.isEmpty())
        GTEST_SKIP() << e.toStdString();
    QTemporaryDir tmp;
    TkrInsertExportOptions o;
    o.Source = from.type;
    o.Output = to.type;
    o.FilePerTable = true;
    o.Folder = tmp.path();
    const auto r = TkrInsertExport::Run(from.session, {{from.schema, u"fam"_s}}, o);
    ASSERT_FALSE(r.Failed) << r.Error.toStdString();
    ASSERT_EQ(r.Files.size(), 1);
    const QString err = LoadGoingOn(to, r.Files.first());
    const std::vector<int> &refused = f.exportDiffers || !f.exportRefused.empty() ? f.exportRefused : f.refused;
    const QString script = [&] {
        QFile sf(r.Files.first());
        return sf.open(QIODevice::ReadOnly) ? QString::fromUtf8(sf.readAll()).left(3000) : QString();
    }();
    // Named: by the export's log or by the client.
    if (!refused.empty() || f.noted)
        EXPECT_TRUE(r.PassedOver > 0 || !err.isEmpty()) << script.toStdString();
    else
        EXPECT_EQ(err, QString()) << script.toStdString();
    if (f.noted)
        EXPECT_GT(r.PassedOver, 0) << r.Log.join(u'\n').toStdString();
    const auto source = ReadFamily(from, f.readFrom);
    const auto target = ReadFamily(to, f.readTo);
    EXPECT_EQ(CompareFamily(f, source, target, refused), QString())
        << script.toStdString() << "\n" << err.toStdString() << "\n" << r.Log.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Families, ValueFamilies, ::testing::ValuesIn(kFamilies),
                         [](const auto &info) { return std::string(info.param.name); });

// A migration of one table between two fresh databases; the target's table
// made by ddl, the model's columns as given (the first is the key).
TkrMigResult MigrateTable(Db &from, Db &to, const QList<std::pair<QString, QString>> &columns, int readChunk,
                          QString *log, const QString &logRoot = {})
{
    ddlt::TestModel m(to.type);
    auto e = m.Table(u"t"_s);
    for (const auto &[name, type] : columns) {
        e.Col(name, type);
        if (name == columns.first().first)
            e.Key();
    }
    QTemporaryDir logs;
    TkrMigJob job = MakeJob(from, to, m.Root(), {{e.Get(), from.schema, u"t"_s}},
                            logRoot.isEmpty() ? logs.filePath(u"Logs"_s) : logRoot);
    job.ReadChunk = readChunk;
    TkrMigHooks hooks;
    QStringList memo;
    hooks.Log = [&memo](const QString &l) { memo << l; };
    const TkrMigResult r = RunMigration(job, hooks);
    *log = memo.join(u'\n');
    return r;
}

// A spatial value into a column that holds neither it nor its text: the
// column is named and passed over, and the run never ends plain.
TEST(MoveRows, ASpatialValueIntoAColumnThatCannotHoldItIsNamed)
{
    Db from, to;
    if (QString e = Connect(from, kMy, "spf"); !e.isEmpty())
        GTEST_SKIP() << e.toStdString();
    ASSERT_EQ(Connect(to, kPg, "spt"), QString());
    ASSERT_EQ(Exec(from, u"CREATE TABLE t (id INT PRIMARY KEY, g GEOMETRY)"_s), QString());
    ASSERT_EQ(Exec(from, u"INSERT INTO t VALUES (1, ST_GeomFromText('POINT(1 2)'))"_s), QString());
    ASSERT_EQ(Exec(to, u"CREATE TABLE t (id INT PRIMARY KEY, g BYTEA)"_s), QString());
    QString log;
    const TkrMigResult r = MigrateTable(from, to, {{u"id"_s, u"INTEGER"_s}, {u"g"_s, u"BYTEA"_s}}, 5000, &log);
    EXPECT_FALSE(r.Clean()) << log.toStdString();
    EXPECT_EQ(r.PassedOver.size(), 1) << log.toStdString();
    EXPECT_TRUE(r.PassedOver.value(0).contains(u"t.g"_s) && r.PassedOver.value(0).contains(u"geometry"_s))
        << log.toStdString();
    EXPECT_EQ(cattest::QueryRows(to.session, u"SELECT id, g IS NULL FROM t"_s), QStringList{u"1|true"_s});
}

// Keys whose order is not their text's: an ENUM sorts by its index, a TIME
// selected as text (as the migration selects it) past 99 hours or below
// zero. Pages of a few rows must still read every row once.
TEST(MoveRows, KeysInTheServersOwnOrderLoseNoRowAcrossPages)
{
    for (const Server &target : {kMy, kPg}) {
        Db from, to;
        if (QString e = Connect(from, kMy, "kof"); !e.isEmpty())
            GTEST_SKIP() << e.toStdString();
        ASSERT_EQ(Connect(to, target, "kot"), QString());
        ASSERT_EQ(Exec(from, u"CREATE TABLE t (e ENUM('b','a','c') NOT NULL, n INT NOT NULL, "
                             u"PRIMARY KEY (e, n))"_s), QString());
        ASSERT_EQ(Exec(from, u"CREATE TABLE t2 (k TIME NOT NULL PRIMARY KEY)"_s), QString());
        QStringList rows, times;
        for (const char *e : {"b", "a", "c"})
            for (int n = 0; n < 40; ++n)
                rows << u"('%1', %2)"_s.arg(QLatin1String(e)).arg(n);
        for (int h : {-5, -1, 0, 1, 9, 10, 24, 99, 100, 101, 500, 838})
            for (int m = 0; m < 3; ++m)
                times << u"('%1:%2:00')"_s.arg(h).arg(m * 7, 2, 10, QChar(u'0'));
        ASSERT_EQ(Exec(from, u"INSERT INTO t VALUES "_s + rows.join(u", "_s)), QString());
        ASSERT_EQ(Exec(from, u"INSERT INTO t2 VALUES "_s + times.join(u", "_s)), QString());
        const QString enumType = target.type == dtPostgreSQL ? u"VARCHAR(1)"_s : u"ENUM('b','a','c')"_s;
        ASSERT_EQ(Exec(to, u"CREATE TABLE t (e %1 NOT NULL, n INT NOT NULL, PRIMARY KEY (e, n))"_s.arg(enumType)),
                  QString());
        QString log;
        const TkrMigResult r = MigrateTable(from, to, {{u"e"_s, u"VARCHAR"_s}, {u"n"_s, u"INTEGER"_s}}, 7, &log);
        EXPECT_EQ(r.RowsWritten, 120) << log.toStdString();
        EXPECT_TRUE(r.Clean()) << log.toStdString();
        EXPECT_EQ(cattest::QueryRows(to.session, u"SELECT COUNT(*), COUNT(DISTINCT e) FROM t"_s),
                  QStringList{u"120|3"_s});

        // The reader alone, with the key selected as text under its own name.
        TkrRowReader::Options o;
        o.Chunk = 5;
        auto reader = TkrRowReader::ForTable(from.session, dtMySQL, from.name, u"t2"_s,
                                             u"CAST(`k` AS CHAR) AS `k`"_s, o);
        ASSERT_TRUE(reader->Open()) << reader->Error().toStdString();
        QStringList read;
        while (reader->Next())
            read << reader->Value(0).toString();
        EXPECT_EQ(reader->Error(), QString());
        EXPECT_EQ(read.size(), times.size()) << read.join(u' ').toStdString();
        EXPECT_EQ(QSet<QString>(read.cbegin(), read.cend()).size(), times.size());
    }
}

// An inheritance parent's own rows, without its children's, in the
// migration and in the INSERT script.
TEST(MoveRows, AnInheritanceParentMovesItsOwnRowsOnly)
{
    Db from, to;
    if (QString e = Connect(from, kPg, "ihf"); !e.isEmpty())
        GTEST_SKIP() << e.toStdString();
    ASSERT_EQ(Connect(to, kPg, "iht"), QString());
    for (const QString &sql : {u"CREATE TABLE t (id INT PRIMARY KEY, v TEXT)"_s,
                               u"CREATE TABLE t_child (extra INT) INHERITS (t)"_s,
                               u"INSERT INTO t VALUES (1, 'parent'), (2, 'parent')"_s,
                               u"INSERT INTO t_child VALUES (3, 'child', 0), (4, 'child', 0)"_s})
        ASSERT_EQ(Exec(from, sql), QString());
    ASSERT_EQ(Exec(to, u"CREATE TABLE t (id INT PRIMARY KEY, v TEXT)"_s), QString());
    QString log;
    const TkrMigResult r = MigrateTable(from, to, {{u"id"_s, u"INTEGER"_s}, {u"v"_s, u"TEXT"_s}}, 5000, &log);
    EXPECT_EQ(r.RowsWritten, 2) << log.toStdString();
    EXPECT_TRUE(r.Clean()) << log.toStdString();
    EXPECT_EQ(cattest::QueryRows(to.session, u"SELECT id, v FROM t ORDER BY id"_s),
              (QStringList{u"1|parent"_s, u"2|parent"_s}));

    QTemporaryDir tmp;
    TkrInsertExportOptions o;
    o.Source = dtPostgreSQL;
    o.Output = dtPostgreSQL;
    o.Folder = tmp.path();
    const auto x = TkrInsertExport::Run(from.session, {{u"public"_s, u"t"_s}}, o);
    ASSERT_FALSE(x.Failed) << x.Error.toStdString();
    EXPECT_EQ(x.Rows, 2);

    // A partitioned table holds its partitions' rows: all of them move.
    Db pfrom, pto;
    ASSERT_EQ(Connect(pfrom, kPg, "ptf"), QString());
    ASSERT_EQ(Connect(pto, kPg, "ptt"), QString());
    for (const QString &sql : {u"CREATE TABLE t (id INT PRIMARY KEY, v TEXT) PARTITION BY RANGE (id)"_s,
                               u"CREATE TABLE t_low PARTITION OF t FOR VALUES FROM (0) TO (10)"_s,
                               u"CREATE TABLE t_high PARTITION OF t DEFAULT"_s,
                               u"INSERT INTO t VALUES (1, 'low'), (20, 'high'), (30, 'high')"_s})
        ASSERT_EQ(Exec(pfrom, sql), QString());
    ASSERT_EQ(Exec(pto, u"CREATE TABLE t (id INT PRIMARY KEY, v TEXT)"_s), QString());
    const TkrMigResult p = MigrateTable(pfrom, pto, {{u"id"_s, u"INTEGER"_s}, {u"v"_s, u"TEXT"_s}}, 5000, &log);
    EXPECT_EQ(p.RowsWritten, 3) << log.toStdString();
    EXPECT_TRUE(p.Clean()) << log.toStdString();
}

// Rows of 160 KB at the default commit count reach a MariaDB target whole;
// a row longer than the server's packet limit alone is refused and named,
// and the connection stays.
TEST(MoveRows, LargeRowsGoInStatementsUnderThePacketLimit)
{
    for (const Server &source : {kPg, kMy}) {
        Db from, to;
        if (QString e = Connect(from, source, "lrf"); !e.isEmpty())
            GTEST_SKIP() << e.toStdString();
        ASSERT_EQ(Connect(to, kMy, "lrt"), QString());
        const QString textType = source.type == dtPostgreSQL ? u"TEXT"_s : u"LONGTEXT"_s;
        const QString tail = source.type == dtMySQL ? u" DEFAULT CHARSET=utf8mb4"_s : QString();
        ASSERT_EQ(Exec(from, u"CREATE TABLE t (id INT PRIMARY KEY, v %1)%2"_s.arg(textType, tail)), QString());
        ASSERT_EQ(Exec(to, u"CREATE TABLE t (id INT PRIMARY KEY, v LONGTEXT) DEFAULT CHARSET=utf8mb4"_s), QString());
        const qint64 packet =
            cattest::QueryRows(to.session, u"SELECT @@max_allowed_packet"_s).value(0).toLongLong();
        ASSERT_GT(packet, 0);
        auto st = from.session.prepare(u"INSERT INTO t VALUES (?, ?)"_s);
        ASSERT_TRUE(st);
        // A MariaDB source cannot hold a row past its own limit: that row comes from PostgreSQL.
        const bool oversized = source.type == dtPostgreSQL;
        const QString big = QString(u"x"_s).repeated(160 * 1024);
        for (int id = 1; id <= 120; ++id) {
            st->bind(0, id);
            st->bind(1, id == 60 && oversized ? QString(u"y"_s).repeated(int(packet) + 1024) : big);
            ASSERT_TRUE(st->execute()) << st->lastError().text.toStdString();
        }
        QString log;
        QTemporaryDir logs;
        const TkrMigResult r =
            MigrateTable(from, to, {{u"id"_s, u"INTEGER"_s}, {u"v"_s, u"LONGTEXT"_s}}, 5000, &log, logs.path());
        const int arrived = oversized ? 119 : 120;
        EXPECT_EQ(r.RowsWritten, arrived) << log.left(3000).toStdString();
        EXPECT_EQ(r.RowsRefused, oversized ? 1 : 0);
        EXPECT_EQ(r.Clean(), !oversized);
        // The table's log names the row and why.
        QString files;
        const QDir dir(QDir(logs.path()).filePath(MigLogFolderName(to.schema, u"t"_s)));
        for (const QString &name : dir.entryList({u"log*.txt"_s}, QDir::Files)) {
            QFile f(dir.filePath(name));
            if (f.open(QIODevice::ReadOnly))
                files += QString::fromUtf8(f.readAll());
        }
        if (oversized)
            EXPECT_TRUE(files.contains(u"ERR1: 行の大きさ"_s) && files.contains(u"max_allowed_packet"_s))
                << files.left(3000).toStdString();
        EXPECT_EQ(cattest::QueryRows(to.session, u"SELECT COUNT(*), MIN(LENGTH(v)), MAX(LENGTH(v)) FROM t"_s),
                  QStringList{u"%1|163840|163840"_s.arg(arrived)});
    }
}

// The script names no source database: loaded into one of another name it
// fills that one, and the source stays as it was. Files per table load in
// the order of their names, parents first.
TEST(MoveRows, InsertScriptsLoadIntoAnotherDatabaseInTheOrderOfTheirNames)
{
    for (const Server &server : {kPg, kMy}) {
        Db src, copy;
        if (QString e = Connect(src, server, "qsf"); !e.isEmpty())
            GTEST_SKIP() << e.toStdString();
        ASSERT_EQ(Connect(copy, server, "qst"), QString());
        const QStringList ddl = {u"CREATE TABLE a_child (id INT PRIMARY KEY, p INT NOT NULL, "
                                 u"CONSTRAINT fk_p FOREIGN KEY (p) REFERENCES z_parent(id))"_s};
        for (Db *db : {&src, &copy}) {
            ASSERT_EQ(Exec(*db, u"CREATE TABLE z_parent (id INT PRIMARY KEY)"_s), QString());
            ASSERT_EQ(Exec(*db, ddl.first()), QString());
        }
        ASSERT_EQ(Exec(src, u"INSERT INTO z_parent VALUES (1), (2)"_s), QString());
        ASSERT_EQ(Exec(src, u"INSERT INTO a_child VALUES (10, 2)"_s), QString());
        QTemporaryDir tmp;
        TkrInsertExportOptions o;
        o.Source = server.type;
        o.Output = server.type;
        o.FilePerTable = true;
        o.Folder = tmp.path();
        const auto r = TkrInsertExport::Run(src.session, {{src.schema, u"a_child"_s}, {src.schema, u"z_parent"_s}}, o);
        ASSERT_FALSE(r.Failed) << r.Error.toStdString();
        QStringList names = QDir(tmp.path()).entryList({u"*.sql"_s}, QDir::Files, QDir::Name);
        ASSERT_EQ(names.size(), 2);
        EXPECT_TRUE(names.at(0).startsWith(u"001_"_s) && names.at(0).contains(u"z_parent"_s)) << names.join(u' ').toStdString();
        for (const QString &name : names) {
            const QString file = tmp.filePath(name);
            const QString text = [&] {
                QFile f(file);
                return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
            }();
            EXPECT_FALSE(text.contains(src.name)) << text.toStdString();
            EXPECT_FALSE(text.contains(u"public."_s)) << text.toStdString();
            EXPECT_EQ(LoadStopping(copy, file), QString()) << name.toStdString();
        }
        EXPECT_EQ(cattest::QueryRows(copy.session, u"SELECT COUNT(*) FROM z_parent"_s), QStringList{u"2"_s});
        EXPECT_EQ(cattest::QueryRows(copy.session, u"SELECT id, p FROM a_child"_s), QStringList{u"10|2"_s});
        EXPECT_EQ(cattest::QueryRows(src.session, u"SELECT COUNT(*) FROM z_parent"_s), QStringList{u"2"_s});
    }
}

// Tables a trigger of another table fills (a film and its text, a log
// numbered by the server): loaded by name, the filled ones would come first
// and collide with the trigger's rows. A PostgreSQL script switches the
// trigger off while the film's rows go in; a MariaDB one loads the filled
// tables after the film and takes the trigger's rows out first. Either way
// each table holds its own rows only, and the log's numbering goes on.
TEST(MoveRows, ATableFilledByATriggerLoadsWithoutCollision)
{
    for (const Server &server : {kMy, kPg}) {
        SCOPED_TRACE(server.env);
        Db src, copy;
        if (QString e = Connect(src, server, "tgf"); !e.isEmpty())
            GTEST_SKIP() << e.toStdString();
        ASSERT_EQ(Connect(copy, server, "tgt"), QString());
        const bool pg = server.type == dtPostgreSQL;
        for (Db *db : {&src, &copy}) {
            ASSERT_EQ(Exec(*db, u"CREATE TABLE b_film (id INT PRIMARY KEY, title VARCHAR(20))"_s), QString());
            ASSERT_EQ(Exec(*db, u"CREATE TABLE a_text (id INT PRIMARY KEY, title VARCHAR(20))"_s), QString());
            ASSERT_EQ(Exec(*db, pg ? u"CREATE TABLE a_log (id SERIAL PRIMARY KEY, film_id INT)"_s
                                   : u"CREATE TABLE a_log (id INT AUTO_INCREMENT PRIMARY KEY, film_id INT)"_s),
                      QString());
            if (pg) {
                ASSERT_EQ(Exec(*db, u"CREATE FUNCTION ins_film() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                    u"INSERT INTO a_text (id, title) VALUES (NEW.id, NEW.title); "
                                    u"INSERT INTO a_log (film_id) VALUES (NEW.id); RETURN NEW; END $$"_s),
                          QString());
                ASSERT_EQ(Exec(*db, u"CREATE TRIGGER ins_film AFTER INSERT ON b_film FOR EACH ROW "
                                    u"EXECUTE FUNCTION ins_film()"_s),
                          QString());
            } else {
                ASSERT_EQ(Exec(*db, u"CREATE TRIGGER ins_film AFTER INSERT ON b_film FOR EACH ROW BEGIN "
                                    u"INSERT INTO a_text (id, title) VALUES (new.id, new.title); "
                                    u"INSERT INTO a_log (film_id) VALUES (new.id); END"_s),
                          QString());
            }
        }
        ASSERT_EQ(Exec(src, u"INSERT INTO b_film VALUES (1, 'one'), (2, 'two')"_s), QString());
        ASSERT_EQ(Exec(src, u"UPDATE a_text SET title = 'own' WHERE id = 2"_s), QString());
        ASSERT_EQ(Exec(src, u"DELETE FROM a_log WHERE film_id = 1"_s), QString());
        for (bool perTable : {true, false}) {
            for (const char *t : {"a_text", "a_log", "b_film"})
                ASSERT_EQ(Exec(copy, u"DELETE FROM "_s + QLatin1String(t)), QString());
            QTemporaryDir tmp;
            TkrInsertExportOptions o;
            o.Source = o.Output = server.type;
            o.FilePerTable = perTable;
            o.Folder = tmp.path();
            const auto r = TkrInsertExport::Run(
                src.session, {{src.schema, u"a_log"_s}, {src.schema, u"a_text"_s}, {src.schema, u"b_film"_s}}, o);
            ASSERT_FALSE(r.Failed) << r.Error.toStdString();
            EXPECT_EQ(r.PassedOver, 0) << r.Log.join(u'\n').toStdString();
            for (const QString &name : QDir(tmp.path()).entryList({u"*.sql"_s}, QDir::Files, QDir::Name))
                EXPECT_EQ(LoadStopping(copy, tmp.filePath(name)), QString()) << name.toStdString();
            EXPECT_EQ(cattest::QueryRows(copy.session, u"SELECT id, title FROM a_text ORDER BY id"_s),
                      (QStringList{u"1|one"_s, u"2|own"_s}));
            EXPECT_EQ(cattest::QueryRows(copy.session, u"SELECT id, film_id FROM a_log ORDER BY id"_s),
                      QStringList{u"2|2"_s});
            EXPECT_EQ(cattest::QueryRows(copy.session, u"SELECT COUNT(*) FROM b_film"_s), QStringList{u"2"_s});
            // The trigger is on again: the next film fills both tables, the log numbered past its rows.
            ASSERT_EQ(Exec(copy, u"INSERT INTO b_film VALUES (3, 'three')"_s), QString());
            EXPECT_EQ(cattest::QueryRows(copy.session, u"SELECT COUNT(*) FROM a_text WHERE id = 3"_s),
                      QStringList{u"1"_s});
            EXPECT_EQ(cattest::QueryRows(copy.session, u"SELECT COUNT(*) FROM a_log WHERE film_id = 3 AND id > 2"_s),
                      QStringList{u"1"_s});
        }
    }
}

// Loads a script with the server's client in the C locale, stopping at the
// first error, with nothing said of the character set; a PostgreSQL server
// that reads backslashes in literals as escapes; neither strict nor in UTC.
// Answers the client's error output.
QString LoadInCLocale(Db &db, const QString &file)
{
    const auto &p = db.dbs.db;
    QProcess c;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *v : {"LANG", "LANGUAGE", "LC_CTYPE", "LC_ALL", "PGCLIENTENCODING", "PGOPTIONS"})
        env.remove(QString::fromLatin1(v));
    env.insert(u"LC_ALL"_s, u"C"_s);
    if (db.type == dtPostgreSQL) {
        env.insert(u"PGPASSWORD"_s, p.password);
        env.insert(u"PGOPTIONS"_s, u"-c standard_conforming_strings=off"_s);
        env.insert(u"PGTZ"_s, u"Asia/Tokyo"_s);
        c.setProcessEnvironment(env);
        c.start(u"psql"_s, {u"-X"_s, u"-h"_s, p.host, u"-p"_s, QString::number(p.port), u"-U"_s, p.user, u"-d"_s,
                            db.name, u"-q"_s, u"-v"_s, u"ON_ERROR_STOP=1"_s, u"-f"_s, file});
    } else {
        env.insert(u"MYSQL_PWD"_s, p.password);
        c.setProcessEnvironment(env);
        c.setStandardInputFile(file);
        c.start(u"mariadb"_s, {u"--no-defaults"_s, u"-h"_s, p.host, u"-P"_s, QString::number(p.port), u"-u"_s,
                               p.user,
                               u"--init-command=SET SESSION sql_mode = 'NO_BACKSLASH_ESCAPES', time_zone = '+05:00'"_s,
                               db.name});
    }
    if (!c.waitForFinished(120000))
        return u"the client did not finish"_s;
    const QString err = QString::fromLocal8Bit(c.readAllStandardError()).trimmed();
    if (c.exitStatus() != QProcess::NormalExit || c.exitCode() != 0)
        return err.isEmpty() ? u"exit code %1"_s.arg(c.exitCode()) : err;
    return err;
}

// A script says what it assumes: its character set, and on PostgreSQL that a
// backslash in a literal is the character. Loaded by a client in the C
// locale into a server that reads escapes, every text arrives the same. A
// NUL in a text, which PostgreSQL holds in no text, is refused and named at
// the export, and the rows after it still load.
TEST(MoveRows, ScriptsSayTheirCharacterSetAndLoadInTheCLocale)
{
    for (const Pair &p : {Pair{kPg, kPg}, Pair{kMy, kMy}, Pair{kPg, kMy}, Pair{kMy, kPg}}) {
        const bool fromPg = p.from.type == dtPostgreSQL;
        SCOPED_TRACE(std::string(fromPg ? "Pg" : "My") + "To" + (p.to.type == dtPostgreSQL ? "Pg" : "My"));
        Db src, copy;
        if (QString e = Connect(src, p.from, "csf"); !e.isEmpty())
            GTEST_SKIP() << e.toStdString();
        ASSERT_EQ(Connect(copy, p.to, "cst"), QString());
        const QString tail = u" ENGINE=InnoDB DEFAULT CHARSET=utf8mb4"_s;
        ASSERT_EQ(Exec(src, u"CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(40))"_s + (fromPg ? QString() : tail)),
                  QString());
        ASSERT_EQ(Exec(copy, u"CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(40))"_s +
                                 (p.to.type == dtPostgreSQL ? QString() : tail)),
                  QString());
        auto st = src.session.prepare(u"INSERT INTO t VALUES (?, ?)"_s);
        ASSERT_TRUE(st);
        const QStringList values = {u"café"_s, u"日本語😀ｶﾅ"_s, u"a\\b\\'c"_s, u"ソ表"_s};
        for (int i = 0; i < values.size(); ++i) {
            st->bind(0, i + 1);
            st->bind(1, values.at(i));
            ASSERT_TRUE(st->execute()) << st->lastError().text.toStdString();
        }
        // MariaDB holds a NUL in a text; the rows around it are kept.
        const bool nul = !fromPg;
        if (nul)
            ASSERT_EQ(Exec(src, u"INSERT INTO t VALUES (5, CONCAT('nul', CHAR(0), 'end')), (6, 'after')"_s),
                      QString());
        const QStringList before = cattest::QueryRows(src.session, u"SELECT id, v FROM t ORDER BY id"_s);
        QTemporaryDir tmp;
        TkrInsertExportOptions o;
        o.Source = p.from.type;
        o.Output = p.to.type;
        o.Folder = tmp.path();
        const auto r = TkrInsertExport::Run(src.session, {{src.schema, u"t"_s}}, o);
        ASSERT_FALSE(r.Failed) << r.Error.toStdString();
        const bool nulRefused = nul && p.to.type == dtPostgreSQL;
        EXPECT_EQ(r.PassedOver, nulRefused ? 1 : 0) << r.Log.join(u'\n').toStdString();
        if (nulRefused)
            EXPECT_TRUE(r.Log.join(u'\n').contains(u"5行目"_s))
                << r.Log.join(u'\n').toStdString();
        ASSERT_EQ(r.Files.size(), 1);
        EXPECT_EQ(LoadInCLocale(copy, r.Files.first()), QString());
        QStringList expected = before;
        if (nulRefused)
            expected.removeIf([](const QString &row) { return row.startsWith(u"5|"_s); });
        EXPECT_EQ(cattest::QueryRows(copy.session, u"SELECT id, v FROM t ORDER BY id"_s), expected);
    }
}

// A MariaDB/MySQL table whose BEFORE INSERT trigger sets a value: the
// trigger cannot be switched off for the load, so the export names the table
// and its trigger, says so in the script, and never ends plain.
TEST(MoveRows, ABeforeInsertTriggerOfTheTableIsNamedForAMySqlScript)
{
    for (const Server &source : {kMy, kPg}) {
        SCOPED_TRACE(source.env);
        Db src;
        if (QString e = Connect(src, source, "bif"); !e.isEmpty())
            GTEST_SKIP() << e.toStdString();
        ASSERT_EQ(Exec(src, u"CREATE TABLE made (id INT PRIMARY KEY, at DATE)"_s), QString());
        ASSERT_EQ(Exec(src, u"CREATE TABLE plain (id INT PRIMARY KEY)"_s), QString());
        if (source.type == dtMySQL) {
            ASSERT_EQ(Exec(src, u"CREATE TRIGGER made_at BEFORE INSERT ON made FOR EACH ROW SET NEW.at = NOW()"_s),
                      QString());
        } else {
            ASSERT_EQ(Exec(src, u"CREATE FUNCTION made_at() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                u"NEW.at := now(); RETURN NEW; END $$"_s),
                      QString());
            ASSERT_EQ(Exec(src, u"CREATE TRIGGER made_at BEFORE INSERT ON made FOR EACH ROW EXECUTE FUNCTION made_at()"_s),
                      QString());
        }
        ASSERT_EQ(Exec(src, u"INSERT INTO plain VALUES (1)"_s), QString());
        ASSERT_EQ(Exec(src, u"INSERT INTO made (id) VALUES (1)"_s), QString());
        ASSERT_EQ(Exec(src, u"UPDATE made SET at = '2001-02-03'"_s), QString());
        QTemporaryDir tmp;
        TkrInsertExportOptions o;
        o.Source = source.type;
        o.Output = dtMySQL;
        o.Folder = tmp.path();
        const auto r = TkrInsertExport::Run(src.session, {{src.schema, u"made"_s}, {src.schema, u"plain"_s}}, o);
        ASSERT_FALSE(r.Failed) << r.Error.toStdString();
        EXPECT_EQ(r.PassedOver, 1) << r.Log.join(u'\n').toStdString();
        EXPECT_TRUE(r.Log.join(u'\n').contains(u"made_at"_s)) << r.Log.join(u'\n').toStdString();
        EXPECT_NE(TkrInsertExport::FinalMessage(r), u"Insert文が生成されました。"_s);
        QFile f(r.Files.value(0));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(u"-- BEFORE INSERT トリガー (made_at)"_s));

        // The PostgreSQL script keeps the values: the table's triggers are off while its rows go in.
        if (source.type == dtPostgreSQL) {
            o.Output = dtPostgreSQL;
            QTemporaryDir pgTmp;
            o.Folder = pgTmp.path();
            const auto x = TkrInsertExport::Run(src.session, {{src.schema, u"made"_s}}, o);
            ASSERT_FALSE(x.Failed);
            EXPECT_EQ(x.PassedOver, 0) << x.Log.join(u'\n').toStdString();
        }
    }
}

// Column names with a blank at an end are the catalogue's: the export reads
// and writes them so, and the script loads into a copy of the table.
TEST(MoveRows, ColumnNamesWithBlanksAtTheirEndsAreWrittenAsSpelled)
{
    for (const Server &server : {kPg, kMy}) {
        SCOPED_TRACE(server.env);
        Db src, copy;
        if (QString e = Connect(src, server, "nbf"); !e.isEmpty())
            GTEST_SKIP() << e.toStdString();
        ASSERT_EQ(Connect(copy, server, "nbt"), QString());
        // MariaDB keeps no blank at the end of a name.
        const QString ddl = server.type == dtPostgreSQL
                                ? u"CREATE TABLE t (\"id\" INT PRIMARY KEY, \" k\" INT, \"v \" VARCHAR(5))"_s
                                : u"CREATE TABLE t (id INT PRIMARY KEY, ` k` INT, `v` VARCHAR(5))"_s;
        for (Db *db : {&src, &copy})
            ASSERT_EQ(Exec(*db, ddl), QString());
        ASSERT_EQ(Exec(src, u"INSERT INTO t VALUES (1, 2, 'x')"_s), QString());
        QTemporaryDir tmp;
        TkrInsertExportOptions o;
        o.Source = o.Output = server.type;
        o.Folder = tmp.path();
        const std::unique_ptr<TkrModelInstance> windowModel = cattest::NewModel(server.type);
        o.Model = windowModel.get();
        const auto r = TkrInsertExport::Run(src.session, {{src.schema, u"t"_s}}, o);
        ASSERT_FALSE(r.Failed) << r.Error.toStdString();
        EXPECT_EQ(r.PassedOver, 0) << r.Log.join(u'\n').toStdString();
        EXPECT_EQ(r.Rows, 1);
        ASSERT_EQ(r.Files.size(), 1);
        EXPECT_EQ(LoadStopping(copy, r.Files.first()), QString());
        EXPECT_EQ(cattest::QueryRows(copy.session, u"SELECT * FROM t"_s), QStringList{u"1|2|x"_s});
    }
}

// The server-feature schemas: their value tables, ENUM and SET keys and
// inheritance parent, moved into a database that holds the same schema with
// its rows deleted, by the migration and by the INSERT script loaded with
// the server's client. Every row arrives the same.
QString LoadServerFeatures(Db &db)
{
    const QString file = qEnvironmentVariable("KR_TEST_FIXTURES") + u"/serverfeatures/"_s +
                         (db.type == dtPostgreSQL ? u"postgresql.sql"_s : u"mariadb.sql"_s);
    return LoadStopping(db, file, false);
}

// A name quoted for the server.
QString Quoted(const Db &db, const QString &name)
{
    const QChar q = db.type == dtMySQL ? u'`' : u'"';
    return q + QString(name).replace(q, QString(2, q)) + q;
}

// Every row of a table as one text, sorted; instants in UTC.
QStringList RowTexts(Db &db, const QString &table)
{
    if (db.type == dtPostgreSQL)
        return cattest::QueryRows(db.session, u"SELECT x::text FROM ONLY %1 x ORDER BY 1"_s.arg(Quoted(db, table)));
    db.session.execute(u"SET time_zone = '+00:00'"_s);
    const QStringList names = cattest::QueryRows(
        db.session, u"SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND "
                    u"TABLE_NAME = '%1' ORDER BY ORDINAL_POSITION"_s.arg(QString(table).replace(u"'"_s, u"''"_s)));
    QStringList items;
    for (const QString &n : names)
        items << u"QUOTE(%1)"_s.arg(Quoted(db, n));
    return cattest::QueryRows(db.session, u"SELECT CONCAT_WS('|', %1) FROM %2 ORDER BY 1"_s.arg(items.join(u", "_s),
                                                                                              Quoted(db, table)));
}

// The table's columns as a model of the same server holds them.
void ModelColumns(Db &db, const QString &table, ddlt::EntityBuilder &e)
{
    const QString sql =
        db.type == dtPostgreSQL
            ? u"SELECT column_name, upper(udt_name), coalesce(character_maximum_length, 0) FROM "
              u"information_schema.columns WHERE table_schema = 'public' AND table_name = '%1' "
              u"ORDER BY ordinal_position"_s
            : u"SELECT COLUMN_NAME, UPPER(DATA_TYPE), IF(DATA_TYPE = 'bit', NUMERIC_PRECISION, 0) FROM "
              u"information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = '%1' "
              u"ORDER BY ORDINAL_POSITION"_s;
    auto q = db.session.open(sql.arg(table));
    ASSERT_TRUE(q) << db.session.lastError().text.toStdString();
    while (q->next()) {
        QString type = q->value(1).toString();
        if (type == u"INT4"_s)
            type = u"INTEGER"_s;
        e.Col(q->value(0).toString(), type, q->value(2).toInt());
    }
}

// An ordinary insert per table whose key the server numbers, or that a trigger fills.
const char *const kPgFeatureNextInserts[] = {
    "INSERT INTO sf_identity_always (name) VALUES ('next')",
    "INSERT INTO sf_identity_default (label) VALUES ('next')",
    "INSERT INTO sf_serial (code) VALUES ('next')",
    "INSERT INTO sf_trigger_log (serial_id) VALUES (NULL)",
};
const char *const kMyFeatureNextInserts[] = {
    "INSERT INTO sf_auto (name) VALUES ('next')",
    "INSERT INTO sf_trigger_log (auto_id) VALUES (NULL)",
};

// Every table of the database emptied, its numbering back at the start.
QString EmptyTables(Db &db, const QStringList &tables)
{
    if (db.type == dtPostgreSQL) {
        QStringList quoted;
        for (const QString &t : tables)
            quoted << Quoted(db, t);
        return Exec(db, u"TRUNCATE "_s + quoted.join(u", "_s) + u" RESTART IDENTITY CASCADE"_s);
    }
    QString error = Exec(db, u"SET FOREIGN_KEY_CHECKS = 0"_s);
    for (const QString &t : tables)
        if (error.isEmpty() && !db.session.execute(u"TRUNCATE TABLE "_s + Quoted(db, t)))
            error = Exec(db, u"DELETE FROM "_s + Quoted(db, t));
    const QString on = Exec(db, u"SET FOREIGN_KEY_CHECKS = 1"_s);
    return error.isEmpty() ? on : error;
}

TEST(MoveRows, ServerFeatureTablesArriveTheSameByMigrationAndByScript)
{
    for (const Server &server : {kPg, kMy}) {
        SCOPED_TRACE(server.env);
        Db src, dst, loaded;
        if (QString e = Connect(src, server, "sff"); !e.isEmpty())
            GTEST_SKIP() << e.toStdString();
        ASSERT_EQ(Connect(dst, server, "sft"), QString());
        ASSERT_EQ(Connect(loaded, server, "sfl"), QString());
        // The MariaDB schema makes <name>_other, whose key refers to it: dropped first.
        struct TOthers
        {
            QList<Db *> dbs;
            ~TOthers()
            {
                for (Db *d : dbs)
                    if (d->type == dtMySQL)
                        d->dbs.admin.execute(u"DROP DATABASE IF EXISTS `%1_other`"_s.arg(d->name));
            }
        } others{{&src, &dst, &loaded}};
        for (Db *d : {&src, &dst, &loaded})
            ASSERT_EQ(LoadServerFeatures(*d), QString()) << server.env;
        const QStringList tables = server.type == dtPostgreSQL ? QStringList{u"sf_values"_s, u"sf_city"_s}
                                                               : QStringList{u"sf_values"_s, u"sf_enum_key"_s};
        for (const QString &t : tables)
            ASSERT_EQ(Exec(dst, u"DELETE FROM "_s + t), QString());

        ddlt::TestModel m(server.type);
        QList<TkrMigTable> list;
        for (const QString &t : tables) {
            auto e = m.Table(t);
            ModelColumns(src, t, e);
            list.append({e.Get(), src.schema, t});
        }
        QTemporaryDir logs;
        TkrMigJob job = MakeJob(src, dst, m.Root(), list, logs.filePath(u"Logs"_s));
        job.ReadChunk = 7; // pages of a few rows
        QStringList memo;
        TkrMigHooks hooks;
        hooks.Log = [&memo](const QString &l) { memo << l; };
        const TkrMigResult r = RunMigration(job, hooks);
        EXPECT_TRUE(r.Clean()) << memo.join(u'\n').toStdString();
        for (const QString &t : tables)
            EXPECT_EQ(RowTexts(dst, t), RowTexts(src, t)) << "migration: " << t.toStdString();

        // The script: every table the export lists, into the same schema emptied,
        // with the triggers in place (one fills another table).
        QList<TkrInsertListRow> listed;
        QString error;
        ASSERT_TRUE(ListInsertTables(src.session, server.type, false, {src.schema}, 0, {}, listed, error))
            << error.toStdString();
        QList<TkrInsertTable> exported;
        QStringList all;
        for (const TkrInsertListRow &l : std::as_const(listed)) {
            exported.append({src.schema, l.Table});
            all << l.Table;
        }
        for (const char *t : {"sf_trigger_log", "1 A", "T 6", "sf_twin", "SF_TWIN"})
            EXPECT_TRUE(all.contains(QString::fromUtf8(t))) << t << " is not listed: " << all.join(u' ').toStdString();
        ASSERT_EQ(EmptyTables(loaded, all), QString());
        QTemporaryDir tmp;
        TkrInsertExportOptions o;
        o.Source = o.Output = server.type;
        o.FilePerTable = true;
        o.Folder = tmp.path();
        // As the window runs it: with its open model, which knows none of these names.
        const std::unique_ptr<TkrModelInstance> windowModel = cattest::NewModel(server.type);
        o.Model = windowModel.get();
        const auto x = TkrInsertExport::Run(src.session, exported, o);
        ASSERT_FALSE(x.Failed) << x.Error.toStdString();
        EXPECT_EQ(x.PassedOver, 0) << x.Log.join(u'\n').toStdString();
        // Loaded by name, going on after an error: the one row the source
        // holds against its own NOT VALID check is refused, and the client
        // names the check; every other row arrives.
        QStringList errors;
        for (const QString &name : QDir(tmp.path()).entryList({u"*.sql"_s}, QDir::Files, QDir::Name))
            if (const QString e = LoadGoingOn(loaded, tmp.filePath(name)); !e.isEmpty())
                errors << name + u": "_s + e;
        const bool pg = server.type == dtPostgreSQL;
        if (pg)
            EXPECT_TRUE(errors.size() == 1 && errors.first().contains(u"sf_checks_b_small"_s))
                << errors.join(u'\n').toStdString();
        else
            EXPECT_EQ(errors, QStringList());
        for (const QString &t : all) {
            QStringList expected = RowTexts(src, t);
            if (pg && t == u"sf_checks"_s)
                expected.removeAll(u"(100,60,70)"_s);
            EXPECT_EQ(RowTexts(loaded, t), expected) << "script: " << t.toStdString();
        }
        for (const QString &t : tables)
            EXPECT_FALSE(RowTexts(src, t).isEmpty()) << t.toStdString();
        // The numbering stands past the loaded rows.
        if (server.type == dtPostgreSQL)
            for (const char *sql : kPgFeatureNextInserts)
                EXPECT_EQ(Exec(loaded, QString::fromUtf8(sql)), QString());
        else
            for (const char *sql : kMyFeatureNextInserts)
                EXPECT_EQ(Exec(loaded, QString::fromUtf8(sql)), QString());
    }
}

} // namespace movematrix

// Values of one kind into a column of another between the live servers:
// whole numbers and decimals into floating point and money, times, dates and
// date-times into each other, date-times with and without a zone, each with
// the boundary values of its types. By the migration in four directions, and
// by the INSERT script loaded with the servers' clients: every value arrives
// as it was, or its row is refused (and counted) and never arrives changed.

// A namespace of its own: the unity build joins this file with others.
namespace valuekinds {

using namespace Qt::StringLiterals;

// How two texts of a value are the same value.
enum class Same { Number, Float, Double, Text, Instant };

struct Type
{
    const char *pg, *my;           // the column's type on each server; "" where it has none
    const char *modelPg, *modelMy; // the attribute's type in the model
    Same same;
};

const Type kInt{"INTEGER", "INT", "INTEGER", "INT", Same::Number};
const Type kSmall{"SMALLINT", "SMALLINT", "SMALLINT", "SMALLINT", Same::Number};
const Type kBig{"BIGINT", "BIGINT", "BIGINT", "BIGINT", Same::Number};
const Type kUBig{"", "BIGINT UNSIGNED", "", "BIGINT UNSIGNED", Same::Number};
const Type kDec30{"NUMERIC(30,0)", "DECIMAL(30,0)", "NUMERIC", "DECIMAL", Same::Number};
const Type kDec103{"NUMERIC(10,3)", "DECIMAL(10,3)", "NUMERIC", "DECIMAL", Same::Number};
const Type kDec2010{"NUMERIC(20,10)", "DECIMAL(20,10)", "NUMERIC", "DECIMAL", Same::Number};
const Type kMoney{"MONEY", "", "MONEY", "", Same::Number};
const Type kF8{"DOUBLE PRECISION", "DOUBLE", "DOUBLE PRECISION", "DOUBLE", Same::Double};
const Type kF4{"REAL", "FLOAT", "REAL", "FLOAT", Same::Float};
const Type kTime{"TIME(6)", "TIME(6)", "TIME", "TIME", Same::Text};
const Type kDate{"DATE", "DATE", "DATE", "DATE", Same::Text};
const Type kDateTime{"TIMESTAMP(6)", "DATETIME(6)", "TIMESTAMP", "DATETIME", Same::Text};
const Type kZoned{"TIMESTAMP(6) WITH TIME ZONE", "TIMESTAMP(6)", "TIMESTAMPTZ", "TIMESTAMP", Same::Instant};
const Type kInterval{"INTERVAL", "", "INTERVAL", "", Same::Text};

// Servers as bits: where a value is written from, where it arrives.
constexpr int kPg = 1, kMy = 2, kBoth = 3;

struct Value
{
    const char *text; // as the source's literal, read as UTC
    int from;         // the source servers that hold it
    int arrives;      // the target servers whose column takes it unchanged
    const char *as = nullptr; // what arrives, where another text than the literal's
};

struct Case
{
    const char *name;
    Type source, target;
    std::vector<Value> values;
    // Values past the range of the target's type, which its server refuses:
    // a script, which cannot see that type, stops there.
    bool pastRange = false;
};

const std::vector<Case> &Cases()
{
    static const std::vector<Case> cases = {
        // Whole numbers and decimals into floating point: a double holds
        // whole numbers up to 2^53, a float up to 2^24.
        {"dec_f8", kDec30, kF8,
         {{"12345678901234567890", kBoth, 0},
          {"9007199254740992", kBoth, kBoth},
          {"9007199254740993", kBoth, 0},
          {"99", kBoth, kBoth}}},
        {"big_f8", kBig, kF8,
         {{"9007199254740993", kBoth, 0},
          {"-9007199254740993", kBoth, 0},
          {"9223372036854775807", kBoth, 0},
          {"-9007199254740992", kBoth, kBoth}}},
        {"ubig_f8", kUBig, kF8, {{"18446744073709551615", kMy, 0}, {"4294967296", kMy, kBoth}}},
        {"int_f4", kInt, kF4,
         {{"16777217", kBoth, 0},
          {"-16777217", kBoth, 0},
          {"16777216", kBoth, kBoth},
          {"2147483647", kBoth, 0},
          {"-2147483648", kBoth, kBoth}}},
        {"small_f4", kSmall, kF4, {{"32767", kBoth, kBoth}, {"-32768", kBoth, kBoth}}},
        {"dec_f8_fraction", kDec2010, kF8, {{"0.1", kBoth, kBoth}, {"1234567890.0123456789", kBoth, 0}}},
        {"f8_f4", kF8, kF4, {{"0.1", kBoth, kBoth}, {"0.30000000000000004", kBoth, 0}, {"1e300", kBoth, 0}}},
        {"f4_f4", kF4, kF4, {{"3.4028235e38", kPg, kBoth}, {"16777216", kBoth, kBoth}, {"-0.5", kBoth, kBoth}}},
        {"dec_money", kDec103, kMoney, {{"1.005", kBoth, 0}, {"1.250", kBoth, kPg}, {"-9999999.990", kBoth, kPg}}},
        {"big_big", kBig, kBig,
         {{"9223372036854775807", kBoth, kBoth}, {"-9223372036854775808", kBoth, kBoth}}},
        {"dec_dec", kDec30, kDec30, {{"-999999999999999999999999999999", kBoth, kBoth}}},
        // A time has no date; a date-time into a time loses its date.
        {"time_dt", kTime, kDateTime, {{"11:11:11", kBoth, 0}, {"10:00:00", kBoth, 0}, {"00:00:00", kBoth, 0}}},
        {"time_date", kTime, kDate, {{"11:11:11", kBoth, 0}}},
        {"dt_time", kDateTime, kTime, {{"2024-01-02 11:11:11", kBoth, 0}, {"2024-01-02 00:00:00", kBoth, 0}}},
        {"time_time", kTime, kTime,
         {{"23:59:59.999999", kBoth, kBoth},
          {"24:00:00", kPg, kBoth},
          {"838:59:59", kMy, kMy},
          {"-838:59:59", kMy, kMy},
          {"00:00:00", kBoth, kBoth}}},
        {"date_dt", kDate, kDateTime,
         {{"2024-02-29", kBoth, kBoth, "2024-02-29 00:00:00"},
          {"0001-01-01", kBoth, kBoth, "0001-01-01 00:00:00"},
          {"0000-00-00", kMy, kMy, "0000-00-00 00:00:00"},
          {"2024-00-10", kMy, kMy, "2024-00-10 00:00:00"}}},
        {"dt_date", kDateTime, kDate,
         {{"2024-01-01 10:00:00", kBoth, 0}, {"2024-01-01 00:00:00", kBoth, kBoth, "2024-01-01"}}},
        {"date_date", kDate, kDate,
         {{"9999-12-31", kBoth, kBoth}, {"0000-00-00", kMy, kMy}, {"2024-00-00", kMy, kMy}}},
        // Without a zone into a column with one: read as UTC, also across a
        // change of summer time in the target database's zone.
        {"dt_zoned", kDateTime, kZoned,
         {{"2024-03-10 02:30:00", kBoth, kBoth}, {"2024-11-03 01:30:00", kBoth, kBoth},
          {"2024-03-31 02:30:00.5", kBoth, kBoth}}},
        {"zoned_dt", kZoned, kDateTime, {{"2024-03-10 02:30:00", kBoth, kBoth}, {"2038-01-19 03:14:07", kBoth, kBoth}}},
        {"zoned_zoned", kZoned, kZoned, {{"2024-03-10 02:30:00", kBoth, kBoth}, {"1970-01-01 00:00:01", kBoth, kBoth}}},
        {"interval", kInterval, kInterval, {{"1 day 02:00:00", kPg, kPg}, {"-838:59:59", kPg, kPg}}},
        // Whole numbers between ranges, unsigned and signed.
        {"int_int", kInt, kInt, {{"2147483647", kBoth, kBoth}, {"-2147483648", kBoth, kBoth}}},
        {"big_int", kBig, kInt,
         {{"2147483648", kBoth, 0}, {"-2147483649", kBoth, 0}, {"2147483647", kBoth, kBoth}}},
        {"ubig_big", kUBig, kBig, {{"18446744073709551615", kMy, 0}, {"9223372036854775807", kMy, kBoth}}},
        {"big_ubig", kBig, kUBig, {{"-1", kBoth, 0}, {"9223372036854775807", kBoth, kMy}}},
        {"ubig_ubig", kUBig, kUBig, {{"18446744073709551615", kMy, kMy}, {"0", kMy, kMy}}},
        {"ubig_dec", kUBig, kDec30, {{"18446744073709551615", kMy, kBoth}}},
        {"ubig_f4", kUBig, kF4, {{"16777217", kMy, 0}, {"16777216", kMy, kBoth}}},
        {"big_f4", kBig, kF4, {{"9007199254740993", kBoth, 0}, {"-16777216", kBoth, kBoth}}},
        // Decimals into whole numbers and fewer decimals: the fraction is kept or the row refused.
        {"dec_int", kDec103, kInt, {{"150.500", kBoth, 0}, {"150.000", kBoth, kBoth, "150"}, {"-7.000", kBoth, kBoth, "-7"}}},
        {"dec_big", kDec30, kBig,
         {{"9223372036854775808", kBoth, 0}, {"-9223372036854775808", kBoth, kBoth}}},
        {"dec_dec_scale", kDec2010, kDec103, {{"1.0005", kBoth, 0}, {"1.25", kBoth, kBoth}, {"12345678.5", kBoth, 0}}},
        // Floating point into whole numbers, decimals and the wider kind.
        {"f8_int", kF8, kInt, {{"1.5", kBoth, 0}, {"3", kBoth, kBoth}, {"1e10", kBoth, 0}}},
        {"f8_dec", kF8, kDec103, {{"0.125", kBoth, kBoth}, {"1.0005", kBoth, 0}, {"1e300", kBoth, 0}}},
        {"f8_f8", kF8, kF8,
         {{"1.7976931348623157e308", kBoth, kBoth},
          {"-2.2250738585072014e-308", kBoth, kBoth},
          {"0.30000000000000004", kBoth, kBoth}}},
        {"f4_f8", kF4, kF8, {{"0.5", kBoth, kBoth}, {"-16777216", kBoth, kBoth}}},
        {"f4_dec", kF4, kDec103, {{"0.5", kBoth, kBoth}, {"3.4028235e38", kPg, 0}}},
        {"f4_int", kF4, kInt, {{"16777216", kBoth, kBoth}, {"0.5", kBoth, 0}}},
        // money: two decimals, within its range.
        {"money_money", kMoney, kMoney, {{"92233720368547758.07", kPg, kPg}, {"-92233720368547758.08", kPg, kPg}}},
        {"money_int", kMoney, kInt, {{"12.00", kPg, kBoth, "12"}, {"12.34", kPg, 0}}},
        {"money_dec", kMoney, kDec103, {{"12.34", kPg, kBoth}, {"92233720368547758.07", kPg, 0}}},
        {"money_f8", kMoney, kF8, {{"92233720368547758.07", kPg, 0}, {"1.25", kPg, kBoth}}},
        {"int_money", kInt, kMoney, {{"2147483647", kBoth, kPg}, {"-5", kBoth, kPg}}},
        {"f8_money", kF8, kMoney, {{"0.1", kBoth, kPg}, {"0.125", kBoth, 0}}},
        // Times, dates and date-times: a value of one into another arrives
        // whole or its row is refused.
        {"date_time", kDate, kTime, {{"2024-01-02", kBoth, 0}}},
        {"time_zoned", kTime, kZoned, {{"11:11:11", kBoth, 0}}},
        {"zoned_time", kZoned, kTime, {{"2024-03-10 02:30:00", kBoth, 0}}},
        {"date_zoned", kDate, kZoned, {{"2024-03-10", kBoth, kBoth, "2024-03-10 00:00:00"}}},
        {"zoned_date", kZoned, kDate,
         {{"2024-03-10 00:00:00", kBoth, kBoth, "2024-03-10"}, {"2024-03-10 02:30:00", kBoth, 0}}},
        {"dt_dt", kDateTime, kDateTime,
         {{"9999-12-31 23:59:59.999999", kBoth, kBoth},
          {"1000-01-01 00:00:00", kBoth, kBoth},
          {"2024-03-10 02:30:00", kBoth, kBoth},
          {"0000-00-00 00:00:00", kMy, kMy}}},
        {"zoned_range", kZoned, kZoned, {{"2040-01-01 00:00:00", kPg, kPg}, {"2038-01-19 03:14:07.999999", kBoth, kBoth}}, true},
        {"interval_time", kInterval, kTime,
         {{"02:00:00", kPg, kBoth}, {"838:59:59", kPg, kMy}, {"-838:59:59", kPg, kMy}, {"1 mon", kPg, 0}}},
        {"time_interval", kTime, kInterval,
         {{"11:11:11", kBoth, kPg}, {"838:59:59", kMy, kPg}, {"-838:59:59", kMy, kPg}, {"24:00:00", kPg, kPg}}},
        {"dt_interval", kDateTime, kInterval, {{"2024-01-02 11:11:11", kBoth, 0}}},
        {"interval_dt", kInterval, kDateTime, {{"1 day", kPg, 0}}},
    };
    return cases;
}

QString TypeOn(TkrDatabaseType t, const Type &type)
{
    return QString::fromLatin1(t == dtPostgreSQL ? type.pg : type.my);
}

int Bit(TkrDatabaseType t)
{
    return t == dtPostgreSQL ? kPg : kMy;
}

// The value's digits and power of ten, for texts of one number in other shapes.
std::string NumberKey(const QString &text)
{
    QString t = text.trimmed();
    t.remove(u'$');
    t.remove(u',');
    bool negative = t.startsWith(u'-');
    if (negative || t.startsWith(u'+'))
        t.remove(0, 1);
    qsizetype e = t.indexOf(u'e', 0, Qt::CaseInsensitive);
    long long exponent = e < 0 ? 0 : t.mid(e + 1).toLongLong();
    if (e >= 0)
        t.truncate(e);
    const qsizetype point = t.indexOf(u'.');
    QString digits = t;
    digits.remove(u'.');
    exponent += point < 0 ? t.size() : point;
    while (digits.startsWith(u'0')) {
        digits.remove(0, 1);
        --exponent;
    }
    while (digits.endsWith(u'0'))
        digits.chop(1);
    if (digits.isEmpty())
        return "0";
    return (negative ? "-" : "") + digits.toStdString() + "e" + std::to_string(exponent);
}

// A time's fraction of a second without its zeros at the end.
QString PlainTime(QString t)
{
    const qsizetype colon = t.lastIndexOf(u':');
    const qsizetype dot = colon < 0 ? -1 : t.indexOf(u'.', colon);
    if (dot < 0)
        return t;
    while (t.endsWith(u'0'))
        t.chop(1);
    if (t.endsWith(u'.'))
        t.chop(1);
    return t;
}

bool SameValue(Same same, const QString &expected, const QString &got)
{
    switch (same) {
    case Same::Number:
        return NumberKey(expected) == NumberKey(got);
    case Same::Float:
        return float(expected.toDouble()) == float(got.toDouble());
    case Same::Double:
        return expected.toDouble() == got.toDouble();
    case Same::Text:
    case Same::Instant:
        return PlainTime(expected) == PlainTime(got);
    }
    return false;
}

// What the target's column holds, as text to compare: floats as doubles,
// date-times with a zone as UTC (the session is in UTC).
QString ReadBack(TkrDatabaseType t, const Type &type)
{
    if (t == dtPostgreSQL)
        return type.same == Same::Float || type.same == Same::Double ? u"v::float8::text"_s
               : TypeOn(t, type) == u"MONEY"_s                      ? u"v::numeric::text"_s
               : type.same == Same::Instant                         ? u"(v AT TIME ZONE 'UTC')::text"_s
                                                                     : u"v::text"_s;
    return type.same == Same::Float || type.same == Same::Double ? u"CAST(v + 0e0 AS CHAR)"_s : u"CAST(v AS CHAR)"_s;
}

struct Server
{
    const char *env, *driver;
    TkrDatabaseType type;
};
const Server kServers[] = {{"KR_TEST_PG", "QPSQL", dtPostgreSQL}, {"KR_TEST_MYSQL", "QMYSQL", dtMySQL}};

struct Direction
{
    const char *name;
    Server from, to;
};
const Direction kDirections[] = {
    {"PostgreSQLToPostgreSQL", kServers[0], kServers[0]},
    {"PostgreSQLToMariaDB", kServers[0], kServers[1]},
    {"MariaDBToPostgreSQL", kServers[1], kServers[0]},
    {"MariaDBToMariaDB", kServers[1], kServers[1]},
};

// A database of its own, its session in UTC; a PostgreSQL one set to a zone
// with summer time, so that reading a value in the database's zone shows.
struct Db
{
    cattest::TestDatabases dbs;
    QString name;
    TkrQtSqlSession session;
    TkrDatabaseType type = dtPostgreSQL;

    bool Open(const Server &s, const char *tag, const char *zone)
    {
        type = s.type;
        if (!dbs.Open(s.env, QString::fromLatin1(s.driver)))
            return false;
        name = dbs.Create(tag, type == dtMySQL ? u" CHARACTER SET utf8mb4"_s : QString());
        if (type == dtPostgreSQL)
            dbs.admin.execute(u"ALTER DATABASE %1 SET timezone = '%2'"_s.arg(name, QLatin1String(zone)));
        if (!session.connect(dbs.ParamsFor(name)))
            return false;
        // Zero dates go in as values of their own.
        return session.execute(type == dtPostgreSQL ? u"SET TimeZone = 'UTC'"_s
                                                    : u"SET time_zone = '+00:00', sql_mode = 'STRICT_ALL_TABLES'"_s);
    }
    QString Exec(const QString &sql)
    {
        return session.execute(sql) ? QString() : sql + u": "_s + session.lastError().text;
    }
};

// The source tables of the cases the direction has, one per case, with the
// values the source holds; answers the cases made.
std::vector<const Case *> MakeSources(Db &from, TkrDatabaseType to, bool sameTypeOnly)
{
    std::vector<const Case *> made;
    for (const Case &c : Cases()) {
        if (TypeOn(from.type, c.source).isEmpty() || TypeOn(to, c.target).isEmpty())
            continue;
        if (sameTypeOnly && (std::string_view(c.source.pg) != std::string_view(c.target.pg) || c.pastRange))
            continue;
        const QString table = QString::fromLatin1(c.name);
        EXPECT_EQ(from.Exec(u"CREATE TABLE %1 (id INTEGER PRIMARY KEY, v %2)%3"_s.arg(
                      table, TypeOn(from.type, c.source),
                      from.type == dtMySQL ? u" ENGINE=InnoDB"_s : QString())),
                  QString());
        for (size_t i = 0; i < c.values.size(); ++i)
            if (c.values[i].from & Bit(from.type))
                EXPECT_EQ(from.Exec(u"INSERT INTO %1 VALUES (%2, '%3')"_s.arg(table).arg(i + 1).arg(
                              QLatin1String(c.values[i].text))),
                          QString());
        made.push_back(&c);
    }
    return made;
}

// Each value of the case in the target's table as it was, or not at all;
// answers the number of rows that were not to arrive.
int CheckArrived(Db &to, TkrDatabaseType fromType, const Case &c, const std::string &how)
{
    SCOPED_TRACE(how + " " + c.name);
    QHash<int, QString> got;
    auto q = to.session.open(u"SELECT id, %1 FROM %2"_s.arg(ReadBack(to.type, c.target), QLatin1String(c.name)));
    EXPECT_TRUE(q) << to.session.lastError().text.toStdString();
    while (q && q->next())
        got.insert(q->value(0).toInt(), q->isNull(1) ? u"<null>"_s : q->value(1).toString());
    int refused = 0;
    for (size_t i = 0; i < c.values.size(); ++i) {
        const Value &v = c.values[i];
        if (!(v.from & Bit(fromType)))
            continue;
        const int id = int(i + 1);
        if (v.arrives & Bit(to.type)) {
            const QString expected = QLatin1String(v.as ? v.as : v.text);
            EXPECT_TRUE(got.contains(id)) << v.text << " did not arrive";
            if (got.contains(id))
                EXPECT_TRUE(SameValue(c.target.same, expected, got.value(id)))
                    << v.text << " arrived as " << got.value(id).toStdString();
        } else {
            ++refused;
            EXPECT_FALSE(got.contains(id)) << v.text << " arrived as " << got.value(id).toStdString();
        }
    }
    return refused;
}

class ValueKinds : public ::testing::TestWithParam<Direction>
{
protected:
    void SetUp() override
    {
        const Direction &d = GetParam();
        ASSERT_TRUE(from.Open(d.from, "vkf", "Asia/Tokyo")) << from.dbs.Failure().toStdString();
        ASSERT_TRUE(to.Open(d.to, "vkt", "America/New_York")) << to.dbs.Failure().toStdString();
        ASSERT_TRUE(dir.isValid());
    }
    Db from, to;
    QTemporaryDir dir;
};

TEST_P(ValueKinds, ByMigrationEachValueArrivesAsItWasOrItsRowIsRefused)
{
    const std::vector<const Case *> cases = MakeSources(from, to.type, false);
    ddlt::TestModel m(to.type);
    QList<TkrMigTable> tables;
    for (const Case *c : cases) {
        const QString table = QString::fromLatin1(c->name);
        ASSERT_EQ(to.Exec(u"CREATE TABLE %1 (id INTEGER PRIMARY KEY, v %2)"_s.arg(table, TypeOn(to.type, c->target))),
                  QString());
        TkrEntityInstance *e =
            m.Table(table)
                .Col(u"id"_s, u"INTEGER"_s)
                .Key()
                .Col(u"v"_s, QString::fromLatin1(to.type == dtPostgreSQL ? c->target.modelPg : c->target.modelMy))
                .Get();
        tables.append({e, cattest::LiveSchema(from.type, from.name), table});
    }
    // The sessions as a user's: in the databases' own zones.
    TkrQtSqlSession source, target;
    ASSERT_TRUE(source.connect(from.dbs.ParamsFor(from.name)));
    ASSERT_TRUE(target.connect(to.dbs.ParamsFor(to.name)));
    TkrMigJob job;
    job.Model = &m.Root();
    job.FromType = from.type;
    job.ToType = to.type;
    job.From = &source;
    job.To = &target;
    job.UserTo = to.dbs.db.user;
    job.DBNameTo = to.name;
    job.Tables = tables;
    job.LogRoot = dir.filePath(u"Logs"_s);
    QStringList memo;
    TkrMigHooks hooks;
    hooks.Log = [&memo](const QString &l) { memo << l; };
    const TkrMigResult r = RunMigration(job, hooks);
    int refused = 0;
    for (const Case *c : cases)
        refused += CheckArrived(to, from.type, *c, "migration");
    EXPECT_EQ(r.RowsRefused, refused) << memo.join(u'\n').toStdString();
    EXPECT_FALSE(r.Clean());
    EXPECT_TRUE(r.FinalText.contains(u"拒否 %1 件"_s.arg(refused))) << r.FinalText.toStdString();
    // The zone rule is said for the columns it reads.
    const QString log = memo.join(u'\n');
    EXPECT_TRUE(log.contains(u"dt_zoned.v: 時差のない日時"_s)) << log.toStdString();
}

// The INSERT script between columns of the same type: loaded with the
// target's own client, stopping at the first error, in a session of the
// database's zone. A value the script's output cannot hold is left out at
// export and counted there.
TEST_P(ValueKinds, ByScriptEachValueArrivesAsItWasOrIsLeftOutAtExport)
{
    const std::vector<const Case *> cases = MakeSources(from, to.type, true);
    for (const Case *c : cases)
        ASSERT_EQ(to.Exec(u"CREATE TABLE %1 (id INTEGER PRIMARY KEY, v %2)"_s.arg(QLatin1String(c->name),
                                                                                 TypeOn(to.type, c->target))),
                  QString());
    QList<TkrInsertTable> tables;
    for (const Case *c : cases)
        tables.append({cattest::LiveSchema(from.type, from.name), QString::fromLatin1(c->name)});
    TkrQtSqlSession source;
    ASSERT_TRUE(source.connect(from.dbs.ParamsFor(from.name)));
    TkrInsertExportOptions o;
    o.Source = from.type;
    o.Output = to.type;
    o.Folder = dir.path();
    const TkrInsertExportResult r = TkrInsertExport::Run(source, tables, o);
    ASSERT_FALSE(r.Failed) << r.Error.toStdString();
    const QString file = QDir(dir.path()).filePath(u"insert.sql"_s);
    ASSERT_TRUE(QFile::exists(file));
    const QString loaded =
        to.type == dtPostgreSQL ? to.dbs.RunPgFile(to.name, file) : to.dbs.RunMyFile(to.name, file);
    ASSERT_EQ(loaded, QString()) << r.Log.join(u'\n').toStdString();
    int refused = 0;
    for (const Case *c : cases)
        refused += CheckArrived(to, from.type, *c, "script");
    EXPECT_EQ(r.PassedOver, refused) << r.Log.join(u'\n').toStdString();
}

// The INSERT script of each pair of kinds, one file per table, each loaded
// with the target's own client, stopping at its first error. The export
// cannot see the column it is loaded into: every value arrives as it was,
// or the client refuses the file, or the export named the column as one a
// column of another kind changes without an error.
TEST_P(ValueKinds, ByScriptIntoAnotherKindEachValueArrivesOrIsRefusedOrItsColumnIsNamed)
{
    const std::vector<const Case *> cases = MakeSources(from, to.type, false);
    TkrQtSqlSession source;
    ASSERT_TRUE(source.connect(from.dbs.ParamsFor(from.name)));
    for (const Case *c : cases) {
        const QString table = QString::fromLatin1(c->name);
        SCOPED_TRACE(c->name);
        ASSERT_EQ(to.Exec(u"CREATE TABLE %1 (id INTEGER PRIMARY KEY, v %2)"_s.arg(table, TypeOn(to.type, c->target))),
                  QString());
        QTemporaryDir out;
        TkrInsertExportOptions o;
        o.Source = from.type;
        o.Output = to.type;
        o.Folder = out.path();
        const TkrInsertExportResult r =
            TkrInsertExport::Run(source, {{cattest::LiveSchema(from.type, from.name), table}}, o);
        ASSERT_FALSE(r.Failed) << r.Error.toStdString();
        const QString file = QDir(out.path()).filePath(u"insert.sql"_s);
        const QString loaded =
            to.type == dtPostgreSQL ? to.dbs.RunPgFile(to.name, file) : to.dbs.RunMyFile(to.name, file);
        if (!loaded.isEmpty())
            continue; // refused by the target's server, which the client names
        const QString log = r.Log.join(u'\n');
        const bool named = log.contains(QRegularExpression(u"列 ([^ ]+, )*v "_s));
        QHash<int, QString> got;
        auto q = to.session.open(u"SELECT id, %1 FROM %2"_s.arg(ReadBack(to.type, c->target), table));
        ASSERT_TRUE(q) << to.session.lastError().text.toStdString();
        while (q->next())
            got.insert(q->value(0).toInt(), q->isNull(1) ? u"<null>"_s : q->value(1).toString());
        for (size_t i = 0; i < c->values.size(); ++i) {
            const Value &v = c->values[i];
            if (!(v.from & Bit(from.type)))
                continue;
            const int id = int(i + 1);
            if (!got.contains(id)) {
                EXPECT_TRUE(r.PassedOver > 0) << v.text << " left out unnamed\n" << log.toStdString();
                continue;
            }
            // A whole number or decimal into floating point: the same digits, not the same float.
            const Same same = c->source.same == Same::Number &&
                                      (c->target.same == Same::Float || c->target.same == Same::Double)
                                  ? Same::Number
                                  : c->target.same;
            const QString expected = QLatin1String(v.as ? v.as : v.text);
            if (!SameValue(same, expected, got.value(id)))
                EXPECT_TRUE(named) << v.text << " arrived as " << got.value(id).toStdString()
                                   << " and the export did not name the column\n"
                                   << log.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, ValueKinds, ::testing::ValuesIn(kDirections),
                         [](const ::testing::TestParamInfo<Direction> &i) { return std::string(i.param.name); });

} // namespace valuekinds
