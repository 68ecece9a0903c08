#include "db/rowwriter.h"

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
        return qint64(v.toString().size()) * 3;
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

// Prepares the statements; false with the error.
bool TkrRowWriter::Prepare(QString &error)
{
    QStringList one;
    for (int i = 0; i < m_columns; ++i)
        one << u"?"_s;
    const QString row = u"("_s + one.join(u", "_s) + u")"_s;
    if (m_to == dtMySQL) {
        // A statement longer than the server's packet limit breaks the connection.
        auto q = m_s.open(u"SELECT @@max_allowed_packet"_s);
        if (q && q->next())
            m_packet = q->value(0).toLongLong();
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
bool TkrRowWriter::Send(bool flush, const Refused &refused, TkrDbError &error)
{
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
    }
    if (flush && at < m_queue.size()) {
        if (!OneByOne(at, m_queue.size(), false, refused, error))
            return false;
        at = m_queue.size();
    }
    m_queue.remove(0, at);
    return true;
}

// Commits what was sent; false with the error.
bool TkrRowWriter::Commit(TkrDbError &error, qint64 &committed)
{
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
        if (m_packet > 0 && RowBytes(row) > PacketRoom()) {
            qint64 exact = 0;
            for (const QVariant &v : row)
                exact += v.typeId() == QMetaType::QString ? v.toString().toUtf8().size() : krValueBytes(v);
            if (exact > PacketRoom()) {
                error = {
                    u"行の大きさ %1 バイトが移行先の max_allowed_packet (%2 バイト) を超えるため、書き込めません。"_s
                        .arg(exact)
                        .arg(m_packet),
                    {}};
                return false;
            }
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
    if (m_to != dtMySQL)
        return;
    const QStringList w = krMyWarnings(m_s);
    for (const QString &line : w)
        m_warnings << u"[警告] "_s + (first.isEmpty() ? QString() : krRowValueText(first.first()) + u": "_s) +
                          line;
}
