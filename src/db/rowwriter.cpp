#include "db/rowwriter.h"

#include <QHash>
#include <QLocale>

#include <cmath>
#include <algorithm>
#include <condition_variable>
#include <list>
#include <map>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>

#include "common/sqltext.h"
#include "platform/mystream.h"
#include "platform/pgcopy.h"

using namespace Qt::StringLiterals;

namespace {

// Rows per execution of the INSERT (within the servers' limits on parameters).
constexpr int kMaxRowsPerExecute = 100;

// Errors after which the connection is gone.
bool RowWriterLostCode(const TkrDbError &e)
{
    static const QStringList codes = {u"2006"_s, u"2013"_s, u"2055"_s, u"57P01"_s, u"57P02"_s, u"57P03"_s};
    return codes.contains(e.nativeCode) || e.nativeCode.startsWith(u"08"_s);
}

// What a value is, for its text in a statement.
enum class TValueClass { Null, Bytes, Integer, Bool, Float, Text };

TValueClass ClassOf(const QVariant &v)
{
    if (v.isNull())
        return TValueClass::Null;
    switch (v.typeId()) {
    case QMetaType::QByteArray:
        return TValueClass::Bytes;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return TValueClass::Integer;
    case QMetaType::Bool:
        return TValueClass::Bool;
    case QMetaType::Double:
    case QMetaType::Float:
        return std::isfinite(v.toDouble()) ? TValueClass::Float : TValueClass::Text;
    default:
        return TValueClass::Text;
    }
}

QString TextOf(const QVariant &v)
{
    return v.typeId() == QMetaType::QString ? *static_cast<const QString *>(v.constData()) : v.toString();
}

// What a MariaDB/MySQL column's text in LOAD DATA may carry, by its type:
// a number's digits only where the column reads them as the number.
enum class TLoadKind : quint8 {
    Text,   // text only (a number would be read as a name, a year or a string)
    Number, // integers and text
    Float,  // numbers and text
    Bytes,  // bytes or text, in hexadecimal
    Bits,   // unsigned integers, as a number
};

TLoadKind LoadKindOf(const QString &dataType)
{
    static const QStringList numbers = {u"tinyint"_s, u"smallint"_s, u"mediumint"_s, u"int"_s,
                                        u"integer"_s, u"bigint"_s,   u"decimal"_s,   u"numeric"_s};
    static const QStringList bytes = {u"binary"_s, u"varbinary"_s, u"tinyblob"_s,
                                      u"blob"_s,   u"mediumblob"_s, u"longblob"_s};
    if (numbers.contains(dataType))
        return TLoadKind::Number;
    if (dataType == u"float"_s || dataType == u"double"_s || dataType == u"real"_s)
        return TLoadKind::Float;
    if (bytes.contains(dataType))
        return TLoadKind::Bytes;
    if (dataType == u"bit"_s)
        return TLoadKind::Bits;
    return TLoadKind::Text;
}

// The name the rows of a LOAD DATA LOCAL go by: no file of that name is read.
constexpr char kLoadName[] = "krerano-rows";

} // namespace

bool krSessionLost(TkrDbSession &s, const TkrDbError &e)
{
    if (RowWriterLostCode(e))
        return true;
    if (!s.connected())
        return true;
    if (s.execute(u"SELECT 1"_s))
        return false;
    const TkrDbError probe = s.lastError();
    return probe.nativeCode != u"25P02"_s; // an aborted transaction still answers
}

QString krRowValueText(const QVariant &v)
{
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::QByteArray)
        return u"<binary>"_s;
    if (!v.canConvert<QString>())
        return u"<取得できない値>"_s;
    return v.toString();
}

qint64 krValueBytes(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QByteArray:
        return v.toByteArray().size();
    case QMetaType::QString:
        return qint64(static_cast<const QString *>(v.constData())->size()) * 3;
    default:
        return 16;
    }
}

bool krMyMembersOf(const QString &columnType, TkrMyMembers &out)
{
    out = {};
    const QString t = columnType.trimmed();
    if (t.startsWith(u"enum("_s, Qt::CaseInsensitive))
        out.Set = false;
    else if (t.startsWith(u"set("_s, Qt::CaseInsensitive))
        out.Set = true;
    else
        return false;
    // The members as the server reads its own literals: a quote doubled,
    // backslash escapes.
    for (const TkrSqlPiece &p : SplitSQLPieces(t.mid(t.indexOf(u'(') + 1), dtMySQL)) {
        if (p.kind != TkrSqlPiece::Literal)
            continue;
        if (!p.closed)
            return false; // no closing quote: not a type text this reads
        out.Index.insert(p.value, int(out.Members.size()));
        out.Members << p.value;
    }
    return !out.Members.isEmpty();
}

QString krMyMemberChange(const TkrMyMembers &m, const QString &text)
{
    if (!m.Set)
        return m.Index.contains(text) ? QString() : u"ENUM の要素ではありません"_s;
    if (text.isEmpty())
        return {}; // the empty set
    // Members in the column's order, each once: the server writes a SET so.
    int last = -1;
    for (const QStringView part : QStringView(text).split(u',')) {
        const auto it = m.Index.constFind(part.toString());
        if (it == m.Index.cend())
            return u"SET の要素ではない値を含みます"_s;
        if (*it <= last)
            return u"SET の要素が定義の順に重複なく並んでいません"_s;
        last = *it;
    }
    return {};
}

QHash<QString, TkrMyMembers> krMyMemberColumns(TkrDbSession &s, const QString &database, const QString &table)
{
    QHash<QString, TkrMyMembers> out;
    auto q = s.open(u"SELECT COLUMN_NAME, COLUMN_TYPE FROM information_schema.COLUMNS "
                    u"WHERE TABLE_SCHEMA = COALESCE(NULLIF(?, ''), DATABASE()) AND TABLE_NAME = ? "
                    u"AND DATA_TYPE IN ('enum', 'set')"_s,
                    {database, table});
    while (q && q->next()) {
        TkrMyMembers m;
        if (krMyMembersOf(q->value(1).toString(), m))
            out.insert(q->value(0).toString().toLower(), std::move(m));
    }
    return out;
}

TkrRowWriter::TkrRowWriter(TkrDbSession &s, TkrDatabaseType to, QString head, QString copy, int columns,
                           int commitCount, QList<bool> binary)
    : m_s(s)
    , m_to(to)
    , m_head(std::move(head))
    , m_copySql(std::move(copy))
    , m_columns(columns)
    , m_copy(to == dtPostgreSQL && krPgCanCopy(s))
    , m_binary(std::move(binary))
{
    // Rows per execution: a divisor of the commit count, at most 100, and
    // within the servers' limits on parameters.
    const int limit = std::max(1, std::min(kMaxRowsPerExecute, 30000 / std::max(1, columns)));
    for (int k = std::min(limit, commitCount); k >= 1; --k)
        if (commitCount % k == 0) {
            m_chunk = k;
            break;
        }
}

// One launched batch and what became of it: the worker's until Done, the
// caller's after.
struct TkrRowWriter::TBatch
{
    QList<QVariantList> Rows;
    bool Commit = false;
    bool Done = false;
    bool Skipped = false; // not sent: one before it did not go in whole
    qsizetype Sent = 0;   // rows the server took, from the first
    bool Committed = false;
    TkrDbError CommitError;
    QStringList Warnings;
    std::exception_ptr Failure;
    bool Whole() const { return !Failure && Sent == Rows.size() && CommitError.text.isEmpty(); }
};

// The worker and the batches launched, oldest first.
struct TkrRowWriter::TFlight
{
    std::thread Thread;
    std::mutex Mutex;
    std::condition_variable Wake, Done;
    std::list<TBatch> Batches;
    bool Quit = false;
    bool Broken = false; // a batch did not go in whole: those after it wait
    QByteArray Copy;     // the COPY statement on PostgreSQL
    pg_conn *Pg = nullptr;
    st_mysql *My = nullptr;
    // MariaDB/MySQL: the INSERT prepared per number of rows, the worker's own.
    std::map<qsizetype, std::unique_ptr<TkrMyTextStatement>> Prepared;
    bool NoPrepare = false; // the server refused to prepare one
    bool Loose = false;     // no transaction open: each INSERT commits itself
};

TkrRowWriter::~TkrRowWriter()
{
    if (m_flight) {
        {
            std::unique_lock lock(m_flight->Mutex);
            m_flight->Done.wait(lock, [this] {
                return std::all_of(m_flight->Batches.cbegin(), m_flight->Batches.cend(),
                                   [](const TBatch &b) { return b.Done; });
            });
            m_flight->Quit = true;
        }
        m_flight->Wake.notify_one();
        m_flight->Thread.join();
    }
    if (m_readTimeout > 0 && m_s.connected())
        m_s.execute(u"SET SESSION net_read_timeout = "_s + QString::number(m_readTimeout));
}

void TkrRowWriter::SetRowPieces(QStringList pieces)
{
    Q_ASSERT(pieces.size() == m_columns + 1);
    m_pieces = std::move(pieces);
    m_copy = false;
}

// The VALUES row with ? for each value.
QString TkrRowWriter::RowTemplate() const
{
    if (m_pieces.isEmpty()) {
        QStringList one;
        for (int i = 0; i < m_columns; ++i)
            one << u"?"_s;
        return u"("_s + one.join(u", "_s) + u")"_s;
    }
    return m_pieces.join(u"?"_s);
}

// Prepares the statements; false with the error.
bool TkrRowWriter::Prepare(QString &error)
{
    const QString row = RowTemplate();
    if (m_to == dtMySQL) {
        // A statement longer than the server's packet limit breaks the connection.
        auto q = m_s.open(u"SELECT @@max_allowed_packet, @@sql_mode, @@autocommit"_s);
        if (q && q->next()) {
            m_packet = q->value(0).toLongLong();
            m_backslash = !q->value(1).toString().contains(u"NO_BACKSLASH_ESCAPES"_s, Qt::CaseInsensitive);
            m_autocommit = q->value(2).toInt() == 1;
        }
        m_chain = true;
        if (m_text && m_pieces.isEmpty() && !m_loadTable.isEmpty())
            PrepareLoad();
        if (m_text)
            return true; // the rows go as literals: nothing to prepare
    } else {
        m_text = false;
        if (m_to == dtPostgreSQL) {
            auto q = m_s.open(u"SHOW server_version_num"_s);
            m_chain = q && q->next() && q->value(0).toInt() >= 120000;
        }
    }
    if (m_copy) {
        // A view the server writes through takes INSERT but no COPY: asked
        // once with no row, and the rows then go by INSERT.
        const bool inside = m_s.inTransaction();
        if (inside && !m_s.execute(u"SAVEPOINT kr_copy"_s)) {
            error = m_s.lastError().text;
            return false;
        }
        QString refused;
        m_copy = krPgCopyIn(m_s, m_copySql, {}, refused);
        if (inside &&
            !m_s.execute(m_copy ? u"RELEASE SAVEPOINT kr_copy"_s : u"ROLLBACK TO SAVEPOINT kr_copy"_s)) {
            error = m_s.lastError().text;
            return false;
        }
    }
    m_one = m_s.prepare(m_head + row);
    if (!m_one) {
        error = m_s.lastError().text;
        return false;
    }
    if (m_chunk > 1) {
        QStringList rows;
        for (int k = 0; k < m_chunk; ++k)
            rows << row;
        m_many = m_s.prepare(m_head + rows.join(u", "_s));
        if (!m_many) {
            error = m_s.lastError().text;
            return false;
        }
    }
    return true;
}

// Sends full chunks (all rows when flush is set). The refused rows go to
// refused(row, message); false when the connection is lost or the run
// cannot go on (error set).
bool TkrRowWriter::Send(bool flush, const Refused &refused, TkrDbError &error, qsizetype limit)
{
    Q_ASSERT(m_flights == 0);
    if (limit >= 0 && limit < m_queue.size()) {
        QList<QVariantList> rest = m_queue.mid(limit);
        m_queue.resize(limit);
        const bool sent = Send(flush, refused, error);
        if (m_stop)
            m_dropped += rest.size();
        else
            m_queue += std::move(rest);
        return sent;
    }
    m_stop = false;
    if (m_text) {
        if (flush && !m_queue.isEmpty()) {
            bool done = false;
            if (!SendLoad({}, done, error))
                return false;
            if (done)
                return true;
        }
        return SendText(flush, refused, error);
    }
    if (m_copy) {
        if (!flush || m_queue.isEmpty())
            return true;
        QString text;
        if (krPgCopyIn(m_s, m_copySql, m_queue, text, m_binary)) {
            m_sent += m_queue;
        } else {
            error = {text, {}};
            if (krSessionLost(m_s, error) || !OneByOne(0, m_queue.size(), true, refused, error))
                return false;
        }
        m_queue.clear();
        return true;
    }
    qsizetype at = 0;
    while (m_chunk > 1 && m_queue.size() - at >= m_chunk) {
        if (m_packet > 0) {
            qint64 bytes = 0;
            for (int k = 0; k < m_chunk; ++k)
                bytes += RowBytes(m_queue.at(at + k));
            if (bytes > PacketRoom()) {
                // Too long for one statement: the rows go one at a time.
                if (!OneByOne(at, at + m_chunk, false, refused, error))
                    return false;
                at += m_chunk;
                if (m_stop) {
                    DropFrom(at);
                    return true;
                }
                continue;
            }
        }
        for (int k = 0; k < m_chunk; ++k)
            for (int c = 0; c < m_columns; ++c)
                m_many->bind(k * m_columns + c, m_queue.at(at + k).at(c));
        if (m_many->execute()) {
            ReadWarnings(m_queue.at(at));
            for (int k = 0; k < m_chunk; ++k)
                m_sent.append(m_queue.at(at + k));
        } else {
            error = m_many->lastError();
            if (krSessionLost(m_s, error))
                return false;
            if (!OneByOne(at, at + m_chunk, true, refused, error))
                return false;
        }
        at += m_chunk;
        if (m_stop) {
            DropFrom(at);
            return true;
        }
    }
    if (flush && at < m_queue.size()) {
        if (!OneByOne(at, m_queue.size(), false, refused, error))
            return false;
        at = m_queue.size();
    }
    m_queue.remove(0, at);
    return true;
}

void TkrRowWriter::DropFrom(qsizetype from)
{
    m_dropped += m_queue.size() - from;
    m_queue.clear();
}

// MariaDB/MySQL rows of text as literals, as many a statement as its bytes
// allow: a statement prepared for a fixed number of rows would go row by row
// whenever fewer are left.
bool TkrRowWriter::SendText(bool flush, const Refused &refused, TkrDbError &error)
{
    Q_ASSERT(m_flights == 0);
    const qint64 room = TextRoom();
    qsizetype at = 0;
    QString sql, next;
    while (at < m_queue.size()) {
        sql = m_head;
        qsizetype end = at;
        if (!next.isEmpty()) {
            sql += next;
            next.clear();
            ++end;
        }
        for (; end < m_queue.size(); ++end) {
            next.clear();
            AppendLiterals(next, m_queue.at(end));
            if (end > at && sql.size() + 2 + next.size() > room)
                break;
            if (end > at)
                sql += u", "_s;
            sql += next;
            next.clear();
        }
        if (!flush && end == m_queue.size())
            break; // the last statement waits for more rows
        if (end == at + 1 && sql.size() > room) {
            // One row longer than a statement may be: sent alone, or refused by its size.
            if (!OneByOne(at, end, false, refused, error))
                return false;
        } else if (m_s.execute(sql)) {
            ReadWarnings(m_queue.at(at));
            if (!m_noted.isEmpty()) {
                // A value went in otherwise than sent: the statement is undone
                // and its rows go again one at a time, the changed ones refused.
                m_noted.clear();
                if (!Restart(error) || !OneByOne(at, end, false, refused, error))
                    return false;
            } else {
                for (qsizetype k = at; k < end; ++k)
                    m_sent.append(m_queue.at(k));
            }
        } else {
            error = m_s.lastError();
            if (krSessionLost(m_s, error))
                return false;
            // The statement went in whole or not at all: its rows again, one at a time.
            if (!OneByOne(at, end, true, refused, error))
                return false;
        }
        at = end;
        if (m_stop) {
            DropFrom(at);
            return true;
        }
    }
    m_queue.remove(0, at);
    return true;
}

// One row of literals: text quoted as the session's sql_mode reads it,
// bytes in hexadecimal, NULL bare.
void TkrRowWriter::AppendLiterals(QString &sql, const QVariantList &row) const
{
    for (int c = 0; c < m_columns; ++c) {
        sql += m_pieces.isEmpty() ? (c == 0 ? u"("_s : u", "_s) : m_pieces.at(c);
        const QVariant &v = row.at(c);
        // Numbers bare, as a bound number goes (a BIT column takes the
        // number, not its digits); a float as a float literal, its sign of
        // zero kept.
        switch (ClassOf(v)) {
        case TValueClass::Null:
            sql += u"NULL"_s;
            continue;
        case TValueClass::Bytes:
            sql += u"X'"_s + QString::fromLatin1(v.toByteArray().toHex()) + u'\'';
            continue;
        case TValueClass::Integer:
            sql += v.toString();
            continue;
        case TValueClass::Bool:
            sql += v.toBool() ? u"1"_s : u"0"_s;
            continue;
        case TValueClass::Float: {
            const QString n = QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
            sql += n.contains(u'e') ? n : n + u"e0"_s;
            continue;
        }
        case TValueClass::Text:
            break;
        }
        const QString text = TextOf(v);
        sql += u'\'';
        qsizetype from = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t u = text.at(i).unicode();
            if (u != u'\'' && (!m_backslash || (u != u'\\' && u != 0)))
                continue;
            sql += QStringView(text).mid(from, i - from);
            sql += u == u'\'' ? u"''"_s : u == 0 ? u"\\0"_s : u"\\\\"_s;
            from = i + 1;
        }
        sql += QStringView(text).mid(from);
        sql += u'\'';
    }
    sql += m_pieces.isEmpty() ? u")"_s : m_pieces.last();
}

void TkrRowWriter::SetLoadData(QString database, QString table, QStringList columns)
{
    Q_ASSERT(columns.size() == m_columns);
    m_loadDb = std::move(database);
    m_loadTable = std::move(table);
    m_loadColumns = std::move(columns);
}

// LOAD DATA LOCAL turns what the server refuses into warnings and skips
// duplicate keys, so it goes only where a batch that drew any of them can be
// undone and sent again by INSERT: a table of a transactional engine with no
// triggers, on a server and client that take it. Each column's own type says
// which values its text carries as the INSERT's literal would.
void TkrRowWriter::PrepareLoad()
{
    m_load = false;
    const TkrDbParams where{m_loadDb, m_loadTable};
    QString charset;
    {
        auto q = m_s.open(
            u"SELECT t.TABLE_TYPE, e.TRANSACTIONS, (SELECT COUNT(*) FROM information_schema.TRIGGERS g "
            u"WHERE g.EVENT_OBJECT_SCHEMA = t.TABLE_SCHEMA AND g.EVENT_OBJECT_TABLE = t.TABLE_NAME), "
            u"@@local_infile, @@character_set_client FROM information_schema.TABLES t "
            u"LEFT JOIN information_schema.ENGINES e ON e.ENGINE = t.ENGINE "
            u"WHERE t.TABLE_SCHEMA = COALESCE(NULLIF(?, ''), DATABASE()) AND t.TABLE_NAME = ?"_s,
            where);
        if (!q || !q->next() || q->value(0).toString() != u"BASE TABLE"_s ||
            q->value(1).toString() != u"YES"_s || q->value(2).toLongLong() != 0 || q->value(3).toInt() != 1)
            return;
        charset = q->value(4).toString().toLower();
        if (charset != u"utf8mb4"_s && charset != u"utf8mb3"_s && charset != u"utf8"_s)
            return;
    }
    QHash<QString, QString> types;
    {
        auto q = m_s.open(u"SELECT COLUMN_NAME, DATA_TYPE FROM information_schema.COLUMNS "
                          u"WHERE TABLE_SCHEMA = COALESCE(NULLIF(?, ''), DATABASE()) AND TABLE_NAME = ?"_s,
                          where);
        while (q && q->next())
            types.insert(q->value(0).toString().toLower(), q->value(1).toString().toLower());
    }
    auto quote = [](QString name) -> QString { return u'`' + name.replace(u'`', u"``"_s) + u'`'; };
    QStringList fields, sets;
    m_loadKinds.clear();
    for (const QString &name : std::as_const(m_loadColumns)) {
        const auto it = types.constFind(name.toLower());
        if (it == types.cend())
            return;
        const TLoadKind kind = LoadKindOf(*it);
        m_loadKinds << quint8(kind);
        if (kind == TLoadKind::Bytes || kind == TLoadKind::Bits) {
            const QString var = u"@kr"_s + QString::number(fields.size());
            fields << var;
            sets << quote(name) + u" = "_s +
                        (kind == TLoadKind::Bytes ? u"UNHEX("_s : u"CAST("_s) + var +
                        (kind == TLoadKind::Bytes ? u")"_s : u" AS UNSIGNED)"_s);
        } else {
            fields << quote(name);
        }
    }
    // The separators in hexadecimal: NO_BACKSLASH_ESCAPES changes what '\t' reads as.
    m_loadSql = u"LOAD DATA LOCAL INFILE '"_s + QLatin1StringView(kLoadName) + u"' INTO TABLE "_s +
                (m_loadDb.isEmpty() ? QString() : quote(m_loadDb) + u'.') + quote(m_loadTable) +
                u" CHARACTER SET "_s + charset +
                u" FIELDS TERMINATED BY X'09' ESCAPED BY X'5C' LINES TERMINATED BY X'0A' ("_s +
                fields.join(u", "_s) + u')' + (sets.isEmpty() ? QString() : u" SET "_s + sets.join(u", "_s));
    // Asked once with no row: a server or client that does not take it says so here.
    TkrMyLoad out;
    TkrDbError e;
    const std::function<qsizetype(char *, qsizetype)> none = [](char *, qsizetype) { return qsizetype(0); };
    m_load = krMyLoadLocal(m_s, m_loadSql, kLoadName, none, out, e) && out.Records == 0 && out.Affected == 0;
    if (!m_load)
        return;
    // The rows of a batch are fed as they are read: a source that keeps them
    // waiting would have the server give the statement up after this many seconds.
    auto q = m_s.open(u"SELECT @@SESSION.net_read_timeout"_s);
    if (q && q->next() && m_s.execute(u"SET SESSION net_read_timeout = 31536000"_s))
        m_readTimeout = q->value(0).toLongLong();
}

// One row of LOAD DATA text: false where a value's text would not be read
// as the INSERT's literal is (a number for a text, date or enumeration
// column, bytes for a text column): the batch then goes by INSERT.
bool TkrRowWriter::AppendLoadRow(const QVariantList &row)
{
    for (int c = 0; c < m_columns; ++c) {
        if (c > 0)
            m_loadData += '\t';
        const QVariant &v = row.at(c);
        const auto kind = TLoadKind(m_loadKinds.at(c));
        switch (ClassOf(v)) {
        case TValueClass::Null:
            m_loadData += "\\N";
            continue;
        case TValueClass::Bytes:
            if (kind != TLoadKind::Bytes)
                return false;
            m_loadData += v.toByteArray().toHex();
            continue;
        case TValueClass::Integer:
        case TValueClass::Bool: {
            if (kind == TLoadKind::Text || kind == TLoadKind::Bytes)
                return false;
            const QMetaType::Type t = QMetaType::Type(v.typeId());
            const bool wide = t == QMetaType::ULongLong || t == QMetaType::ULong || t == QMetaType::UInt;
            if (t == QMetaType::Bool)
                m_loadData += v.toBool() ? '1' : '0';
            else if (wide)
                m_loadData += QByteArray::number(v.toULongLong());
            else if (kind == TLoadKind::Bits && v.toLongLong() < 0)
                return false;
            else
                m_loadData += QByteArray::number(v.toLongLong());
            continue;
        }
        case TValueClass::Float:
            if (kind != TLoadKind::Float)
                return false;
            m_loadData += QByteArray::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
            continue;
        case TValueClass::Text:
            break;
        }
        if (kind == TLoadKind::Bits)
            return false;
        const QByteArray text = TextOf(v).toUtf8();
        if (kind == TLoadKind::Bytes) {
            m_loadData += text.toHex();
            continue;
        }
        qsizetype from = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char b = text.at(i);
            if (b != '\\' && b != '\t' && b != '\n' && b != 0)
                continue;
            m_loadData.append(text.constData() + from, i - from);
            m_loadData += b == '\\' ? "\\\\" : b == '\t' ? "\\t" : b == '\n' ? "\\n" : "\\0";
            from = i + 1;
        }
        m_loadData.append(text.constData() + from, text.size() - from);
    }
    m_loadData += '\n';
    return true;
}

// Rows by one LOAD DATA LOCAL, fed as the server takes them in: the queue,
// then the rows each call of next() queues, until it returns false. Done
// where every row went in and the server had nothing to say. Else the
// transaction is rolled back and the rows sent before it go in again; the
// caller then sends the queue by INSERT, which names what the server refuses
// or changes. False when the connection is lost (error set).
bool TkrRowWriter::SendLoad(const std::function<bool()> &next, bool &done, TkrDbError &error)
{
    done = false;
    bool more = bool(next);
    auto drain = [&] {
        while (more)
            more = next();
    };
    if (!m_load || !m_s.inTransaction() || m_packet <= 0) {
        drain();
        return true;
    }
    bool feeding = true;
    qsizetype fed = 0, at = 0;
    m_loadData.resize(0);
    std::exception_ptr failure;
    // The text of the rows queued since: none after a row that has none.
    auto feedQueued = [&] {
        for (; feeding && fed < m_queue.size(); ++fed) {
            const qsizetype start = m_loadData.size();
            if (RowBytes(m_queue.at(fed)) > PacketRoom() || !AppendLoadRow(m_queue.at(fed))) {
                m_loadData.truncate(start);
                feeding = false;
            }
        }
    };
    const std::function<qsizetype(char *, qsizetype)> read = [&](char *buffer, qsizetype size) -> qsizetype {
        try {
            feedQueued();
            while (feeding && more && m_loadData.size() - at < size) {
                more = next();
                feedQueued();
            }
        } catch (...) {
            // Not through the client library: thrown again once it is done.
            failure = std::current_exception();
            feeding = more = false;
        }
        if (!feeding)
            return 0; // the batch goes by INSERT
        const qsizetype n = std::min(size, m_loadData.size() - at);
        memcpy(buffer, m_loadData.constData() + at, size_t(n));
        at += n;
        if (at == m_loadData.size()) {
            m_loadData.resize(0);
            at = 0;
        }
        return n;
    };
    TkrMyLoad out;
    TkrDbError e;
    const bool ran = krMyLoadLocal(m_s, m_loadSql, kLoadName, read, out, e);
    if (failure) {
        Restart(error);
        std::rethrow_exception(failure);
    }
    drain();
    const qint64 rows = m_queue.size();
    if (ran && feeding && out.Warnings == 0 && out.Affected == rows && out.Records == rows) {
        m_sent += m_queue;
        m_queue.clear();
        done = true;
        return true;
    }
    if (!e.text.isEmpty() && krSessionLost(m_s, e)) {
        error = e;
        return false;
    }
    return Restart(error);
}

bool TkrRowWriter::SendStreaming(const std::function<bool()> &next, const Refused &refused, TkrDbError &error)
{
    Q_ASSERT(m_queue.isEmpty());
    m_stop = false;
    bool done = false;
    if (!SendLoad(next, done, error))
        return false;
    return done || (m_text ? SendText(true, refused, error) : Send(true, refused, error));
}

// Commits what was sent; false with the error.
bool TkrRowWriter::Commit(TkrDbError &error, qint64 &committed)
{
    Q_ASSERT(m_flights == 0);
    if (m_chain && m_s.inTransaction()) {
        // The next transaction begins with the commit: one round trip instead of two.
        if (!m_s.execute(u"COMMIT AND CHAIN"_s)) {
            error = m_s.lastError();
            return false;
        }
        committed += m_sent.size();
        m_sent.clear();
        return true;
    }
    if (!m_s.commit()) {
        error = m_s.lastError();
        return false;
    }
    committed += m_sent.size();
    m_sent.clear();
    if (!m_s.beginTransaction()) {
        error = m_s.lastError();
        return false;
    }
    return true;
}

// Rows [from, to) of the queue one at a time: the rest of a flush, or a
// chunk that failed. On PostgreSQL a failure aborts the transaction: it
// is begun again with the rows sent before, and from then on each row
// gets a savepoint of its own.
bool TkrRowWriter::OneByOne(qsizetype from, qsizetype to, bool aborted, const Refused &refused,
                            TkrDbError &error)
{
    const bool pg = m_to == dtPostgreSQL;
    // A row the server notes anything on is undone alone, by its savepoint.
    bool careful = m_refuseNoted && m_to == dtMySQL;
    if (pg && aborted) {
        if (!Restart(error))
            return false;
        careful = true;
    }
    for (qsizetype i = from; i < to; ++i) {
        const QVariantList &row = m_queue.at(i);
        if (careful && !m_s.execute(u"SAVEPOINT kr_row"_s)) {
            error = m_s.lastError();
            return false;
        }
        TkrDbError e;
        const bool went = SendRows({row}, e);
        if (went && !m_noted.isEmpty()) {
            e = {m_noted.join(u" / "_s), {}};
            m_noted.clear();
            if (!m_s.execute(u"ROLLBACK TO SAVEPOINT kr_row"_s)) {
                error = m_s.lastError();
                return false;
            }
            refused(row, e.text);
            if (m_stop) {
                m_dropped += to - i - 1;
                break;
            }
            continue;
        }
        if (went) {
            if (careful && !m_s.execute(u"RELEASE SAVEPOINT kr_row"_s)) {
                error = m_s.lastError();
                return false;
            }
            m_sent.append(row);
            continue;
        }
        if (krSessionLost(m_s, e)) {
            error = e;
            return false;
        }
        if (careful) {
            if (!m_s.execute(u"ROLLBACK TO SAVEPOINT kr_row"_s)) {
                error = m_s.lastError();
                return false;
            }
        } else if (pg) {
            if (!Restart(error))
                return false;
            careful = true;
        }
        refused(row, e.text);
        if (m_stop) {
            m_dropped += to - i - 1;
            break;
        }
    }
    return true;
}

// Rolls the aborted transaction back and sends its rows again.
bool TkrRowWriter::Restart(TkrDbError &error)
{
    m_s.rollback();
    if (!m_s.beginTransaction()) {
        error = m_s.lastError();
        return false;
    }
    const bool sent = m_sent.isEmpty() || SendRows(m_sent, error);
    m_noted.clear(); // these rows went in clean before
    return sent;
}

// Rows again after a refusal, each as the batch sent it: by COPY where
// the batch went by COPY (a value's text there is not what a bound
// parameter of the INSERT gives, as a number for a boolean), else by
// the one-row INSERT.
bool TkrRowWriter::SendRows(const QList<QVariantList> &rows, TkrDbError &error)
{
    if (m_copy) {
        QString text;
        if (krPgCopyIn(m_s, m_copySql, rows, text))
            return true;
        error = {text, {}};
        return false;
    }
    for (const QVariantList &row : rows) {
        if (TooLong(row, error))
            return false;
        if (m_text) {
            QString sql = m_head;
            AppendLiterals(sql, row);
            if (!m_s.execute(sql)) {
                error = m_s.lastError();
                return false;
            }
            ReadWarnings(row);
            continue;
        }
        for (int c = 0; c < m_columns; ++c)
            m_one->bind(c, row.at(c));
        if (!m_one->execute()) {
            error = m_one->lastError();
            return false;
        }
        ReadWarnings(row);
    }
    return true;
}

// A row longer than the MariaDB/MySQL server takes in one statement.
bool TkrRowWriter::TooLong(const QVariantList &row, TkrDbError &error) const
{
    if (m_packet <= 0 || RowBytes(row) <= PacketRoom())
        return false;
    qint64 exact = 0;
    for (const QVariant &v : row)
        exact += v.typeId() == QMetaType::QString ? v.toString().toUtf8().size() : krValueBytes(v);
    if (exact <= PacketRoom())
        return false;
    error = {
        u"行の大きさ %1 バイトがサーバーの max_allowed_packet (%2 バイト) を超えるため、書き込めません。"_s
            .arg(exact)
            .arg(m_packet),
        {}};
    return true;
}

qint64 TkrRowWriter::RowBytes(const QVariantList &row)
{
    qint64 n = 0;
    for (const QVariant &v : row)
        n += krValueBytes(v);
    return n;
}

// The server's warnings on the statement just run: a value it changed
// on the way. Named with the first row of the statement.
void TkrRowWriter::ReadWarnings(const QVariantList &first)
{
    if (m_to != dtMySQL || !m_warn)
        return;
    const QStringList w = krMyWarnings(m_s);
    if (m_refuseNoted && m_text) {
        m_noted += w;
        return;
    }
    for (const QString &line : w)
        m_warnings << WarningLine(first, line);
}

QString TkrRowWriter::WarningLine(const QVariantList &first, const QString &line) const
{
    return u"[警告] "_s + (first.isEmpty() ? QString() : krRowValueText(first.first()) + u": "_s) + line;
}

bool TkrRowWriter::Launch(qsizetype count, bool commit)
{
    if (count <= 0 || count > m_queue.size() || m_load || !m_s.inTransaction() || m_flights >= 2 ||
        (m_flights > 0 && !m_lastCommits))
        return false;
    pg_conn *pg = nullptr;
    st_mysql *my = nullptr;
    if (m_flights == 0) {
        // The worker is idle: the connection is taken anew.
        pg = m_copy ? krPgConnection(m_s) : nullptr;
        my = m_text && m_to == dtMySQL ? krMyConnection(m_s) : nullptr;
        if (!pg && !my)
            return false;
    }
    if (!m_flight) {
        m_flight = std::make_unique<TFlight>();
        m_flight->Thread = std::thread([this] { Fly(); });
    }
    TFlight &f = *m_flight;
    {
        std::lock_guard lock(f.Mutex);
        if (m_flights == 0) {
            f.Copy = pg ? m_copySql.toUtf8() : QByteArray();
            f.Pg = pg;
            if (f.My != my)
                f.Prepared.clear(); // statements of a connection gone
            f.My = my;
            f.Broken = false;
        }
        TBatch &b = f.Batches.emplace_back();
        b.Rows = m_queue.first(count);
        b.Commit = commit;
    }
    m_queue.remove(0, count);
    ++m_flights;
    m_lastCommits = commit;
    f.Wake.notify_one();
    return true;
}

void TkrRowWriter::Fly()
{
    TFlight &f = *m_flight;
    std::unique_lock lock(f.Mutex);
    for (;;) {
        TBatch *next = nullptr;
        f.Wake.wait(lock, [&] {
            for (TBatch &b : f.Batches)
                if (!b.Done) {
                    next = &b;
                    return true;
                }
            return f.Quit;
        });
        if (!next)
            return;
        if (f.Broken) {
            next->Skipped = true;
        } else {
            lock.unlock();
            try {
                Carry(f, *next);
            } catch (...) {
                next->Failure = std::current_exception();
            }
            lock.lock();
            f.Broken = !next->Whole();
        }
        next->Done = true;
        f.Done.notify_all();
    }
}

// On the worker: the rows by one COPY, one prepared INSERT or statements of
// literals, then the commit. It stops at the first refusal; Land sends what
// is left again.
void TkrRowWriter::Carry(TFlight &f, TBatch &b) const
{
    if (f.My) {
        CarryMy(f, b);
        return;
    }
    QString error;
    if (!krPgCopyIn(f.Pg, f.Copy, b.Rows, error, m_binary))
        return;
    b.Sent = b.Rows.size();
    if (!b.Commit)
        return;
    b.Committed = krPgExecute(f.Pg, m_chain ? "COMMIT AND CHAIN" : "COMMIT", error);
    if (b.Committed && !m_chain)
        krPgExecute(f.Pg, "BEGIN", error);
    b.CommitError.text = error;
}

// MariaDB/MySQL. With autocommit on, a run of batches that each commit goes
// with no transaction open, each INSERT committing itself: one round trip a
// batch instead of two. The transaction is open again before any other
// statement, and whenever no batch follows at once, so that the caller
// never finds the session without one.
void TkrRowWriter::CarryMy(TFlight &f, TBatch &b) const
{
    const bool bindable = Bindable(f, b);
    if (f.Loose && (!b.Commit || !bindable) && !Reopen(f))
        return;
    if (f.Loose) {
        if (SendBound(f, b)) {
            b.Committed = b.Sent == b.Rows.size();
            if (!b.Committed || !Follows(f))
                Reopen(f);
            return;
        }
        if (!Reopen(f))
            return;
    }
    if (!bindable || !SendBound(f, b)) {
        const qint64 room = TextRoom();
        QString sql;
        while (b.Sent < b.Rows.size()) {
            sql = m_head;
            qsizetype end = b.Sent;
            for (; end < b.Rows.size(); ++end) {
                const qsizetype mark = sql.size();
                if (end > b.Sent)
                    sql += u", "_s;
                AppendLiterals(sql, b.Rows.at(end));
                if (end > b.Sent && sql.size() > room) {
                    sql.truncate(mark);
                    break;
                }
            }
            TkrDbError error;
            if (sql.size() > room || !krMyExecute(f.My, sql.toUtf8(), error))
                return;
            if (m_warn)
                for (const QString &line : krMyWarnings(f.My))
                    b.Warnings << WarningLine(b.Rows.at(b.Sent), line);
            b.Sent = end;
        }
    }
    if (b.Sent < b.Rows.size() || !b.Commit)
        return;
    // NO CHAIN whatever completion_type says: the next batch then commits itself.
    const bool loose = m_autocommit && Follows(f);
    b.Committed = krMyExecute(f.My, loose ? "COMMIT AND NO CHAIN" : "COMMIT AND CHAIN", b.CommitError);
    f.Loose = loose && b.Committed;
}

bool TkrRowWriter::Reopen(TFlight &f) const
{
    TkrDbError error;
    f.Loose = false;
    return krMyExecute(f.My, "START TRANSACTION", error);
}

bool TkrRowWriter::Follows(TFlight &f) const
{
    std::lock_guard lock(f.Mutex);
    return std::count_if(f.Batches.cbegin(), f.Batches.cend(), [](const TBatch &x) { return !x.Done; }) > 1;
}

// Every value of the batch is text or NULL and they fit in one statement:
// it may go as a prepared INSERT of text parameters, which the server parses
// once for all batches of that size instead of once a batch.
bool TkrRowWriter::Bindable(const TFlight &f, const TBatch &b) const
{
    if (f.NoPrepare || m_packet <= 0 || b.Rows.size() * qsizetype(m_columns) > 65535)
        return false;
    qint64 bytes = 0;
    for (const QVariantList &row : std::as_const(b.Rows)) {
        for (const QVariant &v : row)
            if (const TValueClass c = ClassOf(v); c != TValueClass::Null && c != TValueClass::Text)
                return false;
        bytes += RowBytes(row);
    }
    return bytes <= PacketRoom();
}

// The bindable batch by its prepared INSERT. False, with nothing sent, where
// the server does not prepare it: the rows go as literals then.
bool TkrRowWriter::SendBound(TFlight &f, TBatch &b) const
{
    std::unique_ptr<TkrMyTextStatement> &st = f.Prepared[b.Rows.size()];
    if (!st) {
        QString sql = m_head;
        const QString row = RowTemplate();
        for (qsizetype k = 0; k < b.Rows.size(); ++k)
            sql += (k > 0 ? u", "_s : QString()) + row;
        st = std::make_unique<TkrMyTextStatement>();
        TkrDbError error;
        if (!st->Prepare(f.My, sql.toUtf8(), error)) {
            st.reset();
            f.NoPrepare = true;
            return false;
        }
    }
    QList<QByteArray> values;
    values.reserve(b.Rows.size() * m_columns);
    for (const QVariantList &row : std::as_const(b.Rows))
        for (const QVariant &v : row) {
            if (v.isNull()) {
                values.append(QByteArray());
                continue;
            }
            QByteArray text = TextOf(v).toUtf8();
            values.append(text.isNull() ? QByteArray("", 0) : std::move(text));
        }
    TkrDbError error;
    if (!st->Execute(values, error))
        return true; // Land sends the rows again, each refused one named
    if (m_warn)
        for (const QString &line : krMyWarnings(f.My))
            b.Warnings << WarningLine(b.Rows.first(), line);
    b.Sent = b.Rows.size();
    return true;
}

bool TkrRowWriter::Land(const Refused &refused, TkrDbError &error, TkrRowLanding &landing)
{
    landing = {};
    if (m_flights == 0)
        return true;
    TFlight &f = *m_flight;
    TBatch b;
    // The batches after one that did not go in whole were not sent: their
    // rows come before those queued since.
    QList<QVariantList> back;
    {
        std::unique_lock lock(f.Mutex);
        f.Done.wait(lock, [&] { return f.Batches.front().Done; });
        b = std::move(f.Batches.front());
        f.Batches.pop_front();
        --m_flights;
        if (!b.Whole()) {
            f.Done.wait(lock, [&] {
                return std::all_of(f.Batches.cbegin(), f.Batches.cend(), [](const TBatch &x) { return x.Done; });
            });
            for (TBatch &x : f.Batches) {
                Q_ASSERT(x.Skipped);
                back += std::move(x.Rows);
            }
            f.Batches.clear();
            m_flights = 0;
        }
    }
    if (!back.isEmpty())
        m_queue = back + m_queue;
    if (b.Failure)
        std::rethrow_exception(b.Failure);
    m_warnings += b.Warnings;
    m_sent += b.Rows.first(b.Sent);
    if (b.Sent == b.Rows.size()) {
        if (b.Committed) {
            landing.Committed = m_sent.size();
            m_sent.clear();
        }
        if (b.CommitError.text.isEmpty())
            return true;
        error = b.CommitError;
        landing.CommitFailed = true;
        return false;
    }
    // A refusal or a lost connection: the rest goes as Send sends it, which tells the two apart.
    QList<QVariantList> ahead = std::exchange(m_queue, b.Rows.sliced(b.Sent));
    const bool sent = Send(true, refused, error);
    if (m_stop)
        m_dropped += ahead.size();
    else
        m_queue = std::move(ahead);
    return sent;
}
