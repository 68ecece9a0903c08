#include "db/rowwriter.h"

#include <QLocale>

#include <cmath>

#include "platform/mystream.h"
#include "platform/pgcopy.h"

using namespace Qt::StringLiterals;

namespace {

// Rows per execution of the INSERT (within the servers' limits on parameters).
constexpr int kMaxRowsPerExecute = 100;
// Longest statement of literal rows: longer ones gain nothing and hold more memory.
constexpr qint64 kTextStatementBytes = 1 << 20;

// Errors after which the connection is gone.
bool RowWriterLostCode(const TkrDbError &e)
{
    static const QStringList codes = {u"2006"_s, u"2013"_s, u"2055"_s, u"57P01"_s, u"57P02"_s, u"57P03"_s};
    return codes.contains(e.nativeCode) || e.nativeCode.startsWith(u"08"_s);
}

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

TkrRowWriter::~TkrRowWriter() = default;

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
        auto q = m_s.open(u"SELECT @@max_allowed_packet, @@sql_mode"_s);
        if (q && q->next()) {
            m_packet = q->value(0).toLongLong();
            m_backslash = !q->value(1).toString().contains(u"NO_BACKSLASH_ESCAPES"_s, Qt::CaseInsensitive);
        }
        m_chain = true;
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
    if (m_text)
        return SendText(flush, refused, error);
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
    // Characters a statement may take: a character is at most three bytes.
    const qint64 room =
        (m_packet > 0 ? std::min(kTextStatementBytes, m_packet - 4096) : kTextStatementBytes) / 3;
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
            for (qsizetype k = at; k < end; ++k)
                m_sent.append(m_queue.at(k));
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
        if (v.isNull()) {
            sql += u"NULL"_s;
            continue;
        }
        if (v.typeId() == QMetaType::QByteArray) {
            sql += u"X'"_s + QString::fromLatin1(v.toByteArray().toHex()) + u'\'';
            continue;
        }
        // Numbers bare, as a bound number goes (a BIT column takes the
        // number, not its digits); a float as a float literal, its sign of
        // zero kept.
        switch (v.typeId()) {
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
            sql += v.toString();
            continue;
        case QMetaType::Bool:
            sql += v.toBool() ? u"1"_s : u"0"_s;
            continue;
        case QMetaType::Double:
        case QMetaType::Float:
            if (std::isfinite(v.toDouble())) {
                const QString n = QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
                sql += n.contains(u'e') ? n : n + u"e0"_s;
                continue;
            }
            break;
        default:
            break;
        }
        const QString text =
            v.typeId() == QMetaType::QString ? *static_cast<const QString *>(v.constData()) : v.toString();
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

// Commits what was sent; false with the error.
bool TkrRowWriter::Commit(TkrDbError &error, qint64 &committed)
{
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
    bool careful = false;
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
        if (SendRows({row}, e)) {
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
    return m_sent.isEmpty() || SendRows(m_sent, error);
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
    for (const QString &line : w)
        m_warnings << u"[警告] "_s + (first.isEmpty() ? QString() : krRowValueText(first.first()) + u": "_s) +
                          line;
}
