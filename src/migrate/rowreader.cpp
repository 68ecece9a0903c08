#include "migrate/rowreader.h"

#include <QSqlDatabase>

#include "platform/abort.h"
#include "platform/dbsession.h"
#include "platform/dbsession_qtsql.h"
#include "platform/mystream.h"
#include "platform/pgcopy.h"

using namespace Qt::StringLiterals;

namespace {

int gCursors = 0;

// The driver's connection behind a live session; invalid for any other.
QSqlDatabase LiveDatabase(TkrDbSession &session)
{
    auto *qt = dynamic_cast<TkrQtSqlSession *>(&session);
    if (!qt || !QSqlDatabase::contains(qt->connectionName()))
        return {};
    return QSqlDatabase::database(qt->connectionName(), false);
}

// Decimals as text: a double would round NUMERIC(20,6) on the way.
void SetExactNumbers(TkrDbSession &session, bool on)
{
    QSqlDatabase db = LiveDatabase(session);
    if (db.isValid())
        db.setNumericalPrecisionPolicy(on ? QSql::HighPrecision : QSql::LowPrecisionDouble);
}

} // namespace

QString TkrRowReader::QuoteName(TkrDatabaseType type, const QString &name)
{
    switch (type) {
    case dtMySQL: {
        QString n = name;
        return u'`' + n.replace(u'`', u"``"_s) + u'`';
    }
    case dtSQLServer:
    case dtSQLAzure: {
        QString n = name;
        return u'[' + n.replace(u']', u"]]"_s) + u']';
    }
    default: {
        QString n = name;
        return u'"' + n.replace(u'"', u"\"\""_s) + u'"';
    }
    }
}

TkrRowReader::TkrRowReader(TkrDbSession &session, TkrDatabaseType type, Options options)
    : m_session(session)
    , m_type(type)
    , m_options(std::move(options))
{
    if (m_options.Chunk < 1)
        m_options.Chunk = 1;
}

TkrRowReader::~TkrRowReader()
{
    Close();
}

std::unique_ptr<TkrRowReader> TkrRowReader::ForTable(TkrDbSession &session, TkrDatabaseType type,
                                                     const QString &schema, const QString &table,
                                                     const QString &selectList, Options options)
{
    std::unique_ptr<TkrRowReader> r(new TkrRowReader(session, type, std::move(options)));
    r->m_from = (schema.isEmpty() ? QString() : QuoteName(type, schema) + u'.') + QuoteName(type, table);
    r->m_selectList = selectList.isEmpty() ? u"*"_s : selectList;
    r->m_tableSchema = schema;
    r->m_tableName = table;
    return r;
}

std::unique_ptr<TkrRowReader> TkrRowReader::ForQuery(TkrDbSession &session, TkrDatabaseType type,
                                                     const QString &sql, Options options)
{
    std::unique_ptr<TkrRowReader> r(new TkrRowReader(session, type, std::move(options)));
    r->m_from = u"("_s + sql + u") kr_q"_s;
    r->m_selectList = u"*"_s;
    return r;
}

bool TkrRowReader::Fail(const QString &text)
{
    m_error = text.isEmpty() ? u"Unknown database error"_s : text;
    m_done = true;
    return false;
}

bool TkrRowReader::Open()
{
    Close();
    m_error.clear();
    m_done = m_stopped = false;
    m_offset = 0;
    m_lastKey.clear();
    m_keys.clear();
    m_names.clear();
    m_streamCount = -1;
    m_askedAside = m_askTried = false;
    m_readClock.start();
    m_countSql = u"SELECT COUNT(*) FROM "_s + m_from;
    if (m_options.ExactNumbers)
        SetExactNumbers(m_session, true);
    m_open = true;
    if (m_type == dtPostgreSQL || m_type == dtMySQL) {
        // One snapshot for the count and every chunk.
        if (!m_session.inTransaction()) {
            if (!m_session.beginTransaction())
                return Fail(m_session.lastError().text);
            m_ownTransaction = true;
            const QString iso = m_type == dtPostgreSQL ? u"SET TRANSACTION ISOLATION LEVEL REPEATABLE READ"_s
                                                       : QString(); // InnoDB's default is repeatable read
            if (!iso.isEmpty() && !m_session.execute(iso))
                return Fail(m_session.lastError().text);
        }
    }
    if (m_type == dtPostgreSQL && !m_tableName.isEmpty() && !m_from.startsWith(u"ONLY "_s)) {
        // An inheritance parent's own rows: its children are tables of their
        // own. A partitioned table has none but its partitions'.
        auto q =
            m_session.open(u"SELECT c.relkind FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                           u"WHERE n.nspname = ? AND c.relname = ?"_s,
                           {m_tableSchema.isEmpty() ? u"public"_s : m_tableSchema, m_tableName});
        if (q && q->next() && q->value(0).toString() == u"r"_s) {
            m_from.prepend(u"ONLY "_s);
            m_countSql = u"SELECT COUNT(*) FROM "_s + m_from;
        }
    }
    if (m_type == dtPostgreSQL && m_options.Copy) {
        // The count first: the session answers nothing else while the rows
        // come. Or on a further connection in the same snapshot, meanwhile.
        if (m_options.CountAhead && m_ownTransaction) {
            m_countAhead = std::make_unique<TkrPgCountAhead>();
            if (!m_countAhead->Start(m_session, m_countSql))
                m_countAhead.reset();
        }
        if (!m_countAhead) {
            m_streamCount = AskCount();
            if (m_streamCount < 0)
                return Fail(m_error);
        }
        m_copy = std::make_unique<TkrPgCopyOut>();
        QString error;
        if (m_copy->Start(m_session, u"SELECT "_s + m_selectList + u" FROM "_s + m_from, error)) {
            m_way = Way::Copy;
            m_names = m_copy->Names();
            return true;
        }
        m_copy.reset();
        if (!error.isEmpty())
            return Fail(error);
        m_streamCount = -1;
        m_countAhead.reset();
    }
    if (m_type == dtPostgreSQL) {
        m_way = Way::Cursor;
        m_cursorName = u"kr_rows_"_s + QString::number(++gCursors);
        if (!m_session.execute(u"DECLARE "_s + m_cursorName + u" NO SCROLL CURSOR FOR SELECT "_s +
                               m_selectList + u" FROM "_s + m_from))
            return Fail(m_session.lastError().text);
        m_cursor = true;
    } else if (m_type == dtMySQL) {
        m_way = Way::Offset;
        // Only the MariaDB/MySQL driver's own connection streams.
        const bool streamable = LiveDatabase(m_session).driverName() == u"QMYSQL"_s;
        if (!m_tableName.isEmpty()) {
            // Two questions, each on the one table: the server answers a
            // catalogue view filtered by schema and table from that table's
            // definition, while a join of two such views has it read every
            // table's (tens of milliseconds on a small server, more on a large one).
            auto q =
                m_session.open(u"SELECT COLUMN_NAME FROM information_schema.KEY_COLUMN_USAGE "
                               u"WHERE CONSTRAINT_NAME = 'PRIMARY' AND TABLE_SCHEMA = ? AND TABLE_NAME = ? "
                               u"ORDER BY ORDINAL_POSITION"_s,
                               {m_tableSchema, m_tableName});
            if (!q)
                return Fail(m_session.lastError().text);
            QStringList keys;
            while (q->next())
                keys << q->value(0).toString();
            q.reset();
            bool ownOrder = false;
            // Only a reading in pages asks: a stream is in the server's order anyway.
            if (!keys.isEmpty() && !(m_options.Stream && streamable)) {
                q = m_session.open(u"SELECT COLUMN_NAME, DATA_TYPE FROM information_schema.COLUMNS "
                                   u"WHERE TABLE_SCHEMA = ? AND TABLE_NAME = ?"_s,
                                   {m_tableSchema, m_tableName});
                if (!q)
                    return Fail(m_session.lastError().text);
                while (q->next()) {
                    // ENUM and SET sort by their index, while "> ?" compares the text:
                    // pages would skip rows. Such a table is read in one stream.
                    const QString type = q->value(1).toString().toLower();
                    ownOrder = ownOrder || ((type == u"enum"_s || type == u"set"_s) &&
                                            keys.contains(q->value(0).toString()));
                }
                q.reset();
            }
            if (ownOrder && streamable)
                m_options.Stream = true;
            if (!keys.isEmpty()) {
                m_way = Way::Keyset;
                m_keys = keys;
            }
        }
        if (m_options.Stream && streamable) {
            // The count first: the session answers nothing else while the rows
            // come. Or, for a total to show only, aside once the table is seen to be large.
            if (!m_options.CountAside) {
                m_streamCount = Count();
                if (m_streamCount < 0)
                    return Fail(m_error);
            }
            // The server gives up on a reader that takes no row for
            // net_write_timeout seconds, as one whose writing waits on a lock
            // may: for the stream it waits as long as it is let.
            auto q = m_session.open(u"SELECT @@SESSION.net_write_timeout"_s);
            if (q && q->next()) {
                m_writeTimeout = q->value(0).toString();
                q.reset();
                if (!m_session.execute(u"SET SESSION net_write_timeout = 31536000"_s))
                    m_writeTimeout.clear();
            }
            m_way = Way::Stream;
        }
    } else {
        m_way = Way::Plain;
    }
    if (!Fetch())
        return false;
    if (m_way == Way::Keyset) {
        m_keyIndex.clear();
        for (const QString &k : std::as_const(m_keys)) {
            int at = -1;
            for (int i = 0; i < m_names.size(); ++i)
                if (m_names.at(i).compare(k, Qt::CaseInsensitive) == 0) {
                    at = i;
                    break;
                }
            if (at < 0) // the select list leaves a key column out: pages by offset instead
                break;
            m_keyIndex << at;
        }
        if (m_keyIndex.size() != m_keys.size()) {
            m_way = Way::Offset;
            m_keys.clear();
            m_keyIndex.clear();
        }
    }
    return true;
}

bool TkrRowReader::Fetch()
{
    m_chunk.reset();
    m_raw = nullptr;
    m_inChunk = 0;
    const QString n = QString::number(m_options.Chunk);
    QString sql;
    TkrDbParams params;
    QStringList order; // the key columns, quoted
    for (const QString &k : std::as_const(m_keys))
        order << QuoteName(m_type, k);
    // ORDER BY takes a select item of the same name (a cast to text) before
    // the column: qualified, it is the column, in the order "> ?" compares.
    QStringList orderBy;
    for (const QString &k : std::as_const(order))
        orderBy << m_from + u'.' + k;
    switch (m_way) {
    case Way::Cursor:
        sql = u"FETCH FORWARD "_s + n + u" FROM "_s + m_cursorName;
        break;
    case Way::Keyset: {
        sql = u"SELECT "_s + m_selectList + u" FROM "_s + m_from;
        if (!m_lastKey.isEmpty()) {
            // (k1 > ?) OR (k1 = ? AND k2 > ?) ...: a range the index serves.
            QStringList ors;
            for (int i = 0; i < order.size(); ++i) {
                QStringList ands;
                for (int j = 0; j < i; ++j) {
                    ands << order.at(j) + u" = ?"_s;
                    params.add(m_lastKey.at(j));
                }
                ands << order.at(i) + u" > ?"_s;
                params.add(m_lastKey.at(i));
                ors << u"("_s + ands.join(u" AND "_s) + u")"_s;
            }
            sql += u" WHERE "_s + ors.join(u" OR "_s);
        }
        sql += u" ORDER BY "_s + orderBy.join(u", "_s) + u" LIMIT "_s + n;
        break;
    }
    case Way::Offset:
        sql = u"SELECT "_s + m_selectList + u" FROM "_s + m_from + u" LIMIT "_s + n + u" OFFSET "_s +
              QString::number(m_offset);
        break;
    case Way::Plain:
        sql = u"SELECT "_s + m_selectList + u" FROM "_s + m_from;
        break;
    case Way::Stream: {
        // In key order, as the pages gave them; InnoDB reads its rows in that order anyway.
        sql = u"SELECT "_s + m_selectList + u" FROM "_s + m_from;
        if (!orderBy.isEmpty())
            sql += u" ORDER BY "_s + orderBy.join(u", "_s);
        TkrDbError error;
        m_chunk = krMyOpenStream(LiveDatabase(m_session), sql, error);
        if (!m_chunk)
            return Fail(error.text);
        m_raw = dynamic_cast<const TkrMyRawRow *>(m_chunk.get());
        for (int i = 0; i < m_chunk->fieldCount(); ++i)
            m_names << m_chunk->fieldName(i);
        return true;
    }
    }
    m_chunk = m_way == Way::Plain ? m_session.open(sql, params) : m_session.openWhole(sql, params);
    if (!m_chunk)
        return Fail(m_session.lastError().text);
    if (m_names.isEmpty())
        for (int i = 0; i < m_chunk->fieldCount(); ++i)
            m_names << m_chunk->fieldName(i);
    return true;
}

qint64 TkrRowReader::Count()
{
    if (!m_open)
        return -1;
    if (m_countAhead) {
        m_streamCount = m_countAhead->Take();
        m_countAhead.reset();
    }
    if (m_askedAside) {
        m_streamCount = m_options.CountAside->Take();
        m_askedAside = false;
    } else if (m_options.CountAside && m_way == Way::Stream && m_streamCount < 0 && m_done && !m_stopped &&
               m_error.isEmpty()) {
        m_streamCount = m_offset; // read whole before a count was asked
    }
    // A count not had ahead is asked on the session once the rows are read,
    // in the same snapshot; until then there is none, and the reading goes on.
    if (m_streamCount < 0 && m_way == Way::Copy && m_done)
        m_streamCount = AskCount();
    if (m_way == Way::Stream || m_way == Way::Copy)
        return m_streamCount;
    return AskCount();
}

bool TkrRowReader::Counting() const
{
    return (m_countAhead && m_countAhead->Running()) || (m_askedAside && m_options.CountAside->Running());
}

qint64 TkrRowReader::AskCount()
{
    auto q = m_session.open(m_countSql);
    if (!q) {
        m_error = m_session.lastError().text;
        return -1;
    }
    try {
        if (!q->next())
            return 0;
    } catch (const EkrError &e) {
        m_error = e.message();
        return -1;
    }
    return q->value(0).toLongLong();
}

bool TkrRowReader::Next()
{
    if (m_done || (!m_chunk && !m_copy))
        return false;
    if (m_options.Stop && m_options.Stop()) {
        m_stopped = true;
        m_done = true;
        return false;
    }
    if (m_way == Way::Copy) {
        QString error;
        if (m_copy->Next(m_line, m_lineSize, error)) {
            krPgCopySplit(m_line, m_lineSize, m_fields);
            ++m_offset;
            return true;
        }
        m_line = nullptr;
        m_fields.clear();
        m_done = true;
        return error.isEmpty() ? false : Fail(error);
    }
    try {
        for (;;) {
            if (m_chunk->next()) {
                ++m_inChunk;
                ++m_offset;
                // A count costs a small table more than its rows; a large one's comes while they do.
                if (m_way == Way::Stream && m_options.CountAside && !m_askTried &&
                    (m_offset == kCountAsideAfter ||
                     (m_offset > kCountAsideAfter && (m_offset & 1023) == 0)) &&
                    m_readClock.elapsed() >= m_options.CountAsideAfterMs) {
                    m_askTried = true;
                    m_askedAside = m_options.CountAside->Ask(m_session, m_countSql);
                }
                // The key matters only where the next page starts: after the last row of a full one.
                if (m_way == Way::Keyset && m_inChunk == m_options.Chunk) {
                    m_lastKey.clear();
                    for (int i : std::as_const(m_keyIndex))
                        m_lastKey << m_chunk->value(i);
                }
                return true;
            }
            // A chunk shorter than asked was the last one.
            if (m_way == Way::Plain || m_way == Way::Stream || m_inChunk < m_options.Chunk) {
                m_done = true;
                m_chunk.reset();
                m_raw = nullptr;
                return false;
            }
            if (!Fetch())
                return false;
        }
    } catch (const EkrError &e) {
        return Fail(e.message());
    }
}

QVariant TkrRowReader::Value(int index) const
{
    if (m_way == Way::Copy) {
        if (!m_line || index < 0 || index >= m_fields.size())
            return QVariant();
        const char *field = nullptr;
        int size = 0;
        CopyField(index, field, size);
        return krPgCopyFieldValue(m_copy->Types().value(index), field, size, m_options.ExactNumbers);
    }
    return m_chunk ? m_chunk->value(index) : QVariant();
}

void TkrRowReader::CopyField(int index, const char *&text, int &size) const
{
    text = nullptr;
    size = 0;
    if (m_way != Way::Copy || !m_line || index < 0 || index >= m_fields.size() ||
        m_fields.at(index).first < 0)
        return;
    text = m_line + m_fields.at(index).first;
    size = m_fields.at(index).second - m_fields.at(index).first;
}

void TkrRowReader::CopyLine(const char *&text, int &size) const
{
    text = m_way == Way::Copy ? m_line : nullptr;
    size = text ? m_lineSize : 0;
}

const QList<unsigned> &TkrRowReader::CopyTypes() const
{
    static const QList<unsigned> none;
    return m_copy ? m_copy->Types() : none;
}

bool TkrRowReader::StreamsRows(TkrDbSession &session)
{
    return LiveDatabase(session).driverName() == u"QMYSQL"_s;
}

void TkrRowReader::Close()
{
    m_countAhead.reset(); // before the snapshot it shares ends
    if (m_askedAside)
        m_options.CountAside->Cancel(); // a count nobody took stops holding up the next
    m_askedAside = false;
    m_chunk.reset();
    m_raw = nullptr;
    if (m_copy) {
        // Rows left unread: cancelled where the transaction is the reader's own.
        m_copy->Cancel(m_ownTransaction);
        m_copy.reset();
        m_line = nullptr;
        m_fields.clear();
    }
    if (m_cursor) {
        m_session.execute(u"CLOSE "_s + m_cursorName);
        m_cursor = false;
    }
    if (!m_writeTimeout.isEmpty()) {
        m_session.execute(u"SET SESSION net_write_timeout = "_s +
                          QString::number(m_writeTimeout.toLongLong()));
        m_writeTimeout.clear();
    }
    if (m_ownTransaction) {
        // Nothing was written: ending the snapshot either way is the same.
        if (m_session.inTransaction())
            m_session.rollback();
        m_ownTransaction = false;
    }
    if (m_open && m_options.ExactNumbers)
        SetExactNumbers(m_session, false);
    m_open = false;
}

QStringList TkrRowReader::ColumnNames(TkrDbSession &session, TkrDatabaseType type, const QString &fromSql,
                                      QString &error)
{
    Q_UNUSED(type);
    auto q = session.open(u"SELECT * FROM "_s + fromSql + u" WHERE 1 = 0"_s);
    if (!q) {
        error = session.lastError().text;
        return {};
    }
    QStringList names;
    for (int i = 0; i < q->fieldCount(); ++i)
        names << q->fieldName(i);
    return names;
}
