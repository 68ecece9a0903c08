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
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include "db/catalogtest.h"
#include "forward/ddltestmodel.h"
#include "migrate/insertexport.h"
#include "migrate/migrun.h"
#include "migrate/rowreader.h"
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

// The INSERT export of the matrix with a child that names sort before its
// parent and a table whose rows refer to later rows of its own: the script
// loads into an empty copy of the schema with the foreign keys on.
Finding Export(const Server &server, const Case &c)
{
    Db src, copy;
    if (QString e = Connect(src, server, "mxs"); !e.isEmpty())
        return Setup(e);
    const bool pg = src.type == dtPostgreSQL;
    if (pg)
        if (QString e = Connect(copy, server, "mxc"); !e.isEmpty())
            return Setup(e);
    // The MariaDB copy is the source itself, emptied.
    Db &target = pg ? copy : src;
    Rows rows;
    Table expected;
    if (Finding f = MakeSource(src, c, false, rows, expected))
        return f;
    QStringList ddl = {TableDdl(src.type, u"matrix"_s, c.cols, false)};
    QStringList tables = {u"matrix"_s};
    QStringList fill;
    if (c.extras) {
        ddl << u"CREATE TABLE a_child (id BIGINT PRIMARY KEY, m_id BIGINT NOT NULL, "
               u"CONSTRAINT fk_child FOREIGN KEY (m_id) REFERENCES matrix(id))"_s
            << u"CREATE TABLE node (id BIGINT PRIMARY KEY, up BIGINT, "
               u"CONSTRAINT fk_up FOREIGN KEY (up) REFERENCES node(id))"_s;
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
    if (pg)
        for (const QString &d : ddl)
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
    const Server s = GetParam().from;
    Check([&s](const Case &k) { return Export(s, k); }, s.type);
}

INSTANTIATE_TEST_SUITE_P(Servers, ExportMatrix, ::testing::Values(Pair{kPg, kPg}, Pair{kMy, kMy}),
                         [](const auto &info) {
                             return std::string(info.param.from.type == dtPostgreSQL ? "Pg" : "My");
                         });

} // namespace movematrix
