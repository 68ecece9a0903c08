#pragma once
// Reads the rows of a table or a query in chunks, so that memory stays flat
// however many rows there are. The QtSql drivers hold a whole MySQL result
// in client memory and read a forward-only PostgreSQL result one reply per
// row; this reader asks for a chunk at a time instead:
//   PostgreSQL  a server-side cursor (DECLARE ... FETCH n) in a repeatable-read
//               transaction of its own;
//   MySQL       keyset pages over the primary key (LIMIT n, then "> last key"),
//               or LIMIT/OFFSET pages for a table without one, all in one
//               consistent snapshot; or, asked for, the rows of one question
//               read as the server sends them;
//   others      the driver's own forward-only cursor (ODBC fetches row by row).
// The row count asked through Count() sees the same snapshot as the rows.

#include <QElapsedTimer>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

#include "common/krtypes.h"

class TkrDbSession;
class TkrDbQuery;
class TkrPgCopyOut;
class TkrPgCountAhead;
class TkrMyCountAside;
class TkrMyRawRow;

struct TkrRowReaderOptions
{
    int Chunk = 5000;
    // Asked before every row; true ends the reading (Stopped() then says so).
    std::function<bool()> Stop;
    // Decimals and floats as their exact text instead of doubles.
    bool ExactNumbers = true;
    // MySQL: one question whose rows are read as the server sends them
    // (on a live connection), instead of pages. The session then takes no
    // other question until the reading ends.
    bool Stream = false;
    // PostgreSQL: the rows by COPY ... TO STDOUT on a live connection, so
    // the server sends them without a round trip per chunk; values as the
    // driver gives them. Columns of a date or time type, which the driver
    // reads into values of its own, keep the cursor. The session takes no
    // other question until the reading ends.
    bool Copy = false;
    // With Copy, in a transaction of the reader's own: the count is asked on
    // a further connection sharing its snapshot while the rows come
    // (Counting() until it is there).
    bool CountAhead = false;
    // With Stream (MySQL): no count before the rows. A table read whole
    // within its first kCountAsideAfter rows (or CountAsideAfterMs) counts
    // the rows it gave; past them the count is asked on this further connection while the rest
    // come (Counting() until it is there; -1 where it could not be had),
    // not in their snapshot: a total to show progress against, nothing
    // more. The caller's, for readers one after another.
    TkrMyCountAside *CountAside = nullptr;
    // With CountAside: asked only once the table has also been read this
    // long, so that a table read in a moment costs the server no second
    // reading for a total nobody would see.
    int CountAsideAfterMs = 0;
};

class TkrRowReader
{
public:
    using Options = TkrRowReaderOptions;
    // A table of this many rows is counted aside (Options::CountAside).
    static constexpr qint64 kCountAsideAfter = 50000;

    // Every row of schema.table. selectList is the text between SELECT and
    // FROM ("*" when empty); names in it are the caller's to quote.
    static std::unique_ptr<TkrRowReader> ForTable(TkrDbSession &session, TkrDatabaseType type,
                                                  const QString &schema, const QString &table,
                                                  const QString &selectList = {}, Options options = {});
    // Every row of a query (no ORDER BY of its own needed).
    static std::unique_ptr<TkrRowReader> ForQuery(TkrDbSession &session, TkrDatabaseType type,
                                                  const QString &sql, Options options = {});
    ~TkrRowReader();

    // Starts reading; false with Error() set.
    bool Open();
    // The number of rows the reading will give (the same snapshot); -1 with
    // Error() on failure. Waits for a count asked ahead. Counted aside: see
    // Options::CountAside.
    qint64 Count();
    // The count is still being asked ahead.
    bool Counting() const;
    // The next row; false at the end, when stopped, or on an error (Error() not empty).
    bool Next();
    int FieldCount() const { return m_names.size(); }
    const QStringList &FieldNames() const { return m_names; }
    QVariant Value(int index) const;
    // Read by COPY: the field's COPY text as the server sent it (escapes
    // kept; nullptr for NULL) and the columns' type oids.
    bool ByCopy() const { return m_way == Way::Copy; }
    void CopyField(int index, const char *&text, int &size) const;
    // The whole line of the row read by COPY, without its newline.
    void CopyLine(const char *&text, int &size) const;
    const QList<unsigned> &CopyTypes() const;
    // Read as a MySQL stream: its current row as the server sent it; nullptr otherwise.
    const TkrMyRawRow *StreamRow() const { return m_way == Way::Stream && m_chunk ? m_raw : nullptr; }
    bool Stopped() const { return m_stopped; }
    const QString &Error() const { return m_error; }
    // Ends the reading and its transaction; also done by the destructor.
    void Close();

    // The names of a table's or a query's columns without reading a row.
    static QStringList ColumnNames(TkrDbSession &session, TkrDatabaseType type, const QString &fromSql,
                                   QString &error);
    // A MySQL session whose rows a Stream reading gives as the server sent them.
    static bool StreamsRows(TkrDbSession &session);
    // An identifier quoted for the type whatever its spelling.
    static QString QuoteName(TkrDatabaseType type, const QString &name);

private:
    enum class Way { Cursor, Keyset, Offset, Plain, Stream, Copy };
    TkrRowReader(TkrDbSession &session, TkrDatabaseType type, Options options);
    bool Fetch();
    bool Fail(const QString &text);
    qint64 AskCount();

    TkrDbSession &m_session;
    TkrDatabaseType m_type;
    Options m_options;
    Way m_way = Way::Plain;
    QString m_from;       // "schema.table" or "(query) q"
    QString m_selectList; // "*" or the caller's
    QString m_countSql;
    QStringList m_keys;     // the key columns of a keyset read (quoted)
    QList<int> m_keyIndex;  // their positions in the row
    QVariantList m_lastKey; // the key of the last row read
    qint64 m_offset = 0;
    qint64 m_streamCount = -1; // counted before a stream starts
    QString m_writeTimeout;    // the session's net_write_timeout before a stream, given back at Close
    std::unique_ptr<TkrDbQuery> m_chunk;
    const TkrMyRawRow *m_raw = nullptr; // m_chunk as a stream's rows
    std::unique_ptr<TkrPgCopyOut> m_copy;
    std::unique_ptr<TkrPgCountAhead> m_countAhead;
    bool m_askedAside = false; // the count is asked on Options::CountAside
    bool m_askTried = false;   // ... or was, once
    QElapsedTimer m_readClock; // since the rows were asked for
    const char *m_line = nullptr; // the row read by COPY
    int m_lineSize = 0;
    QList<std::pair<int, int>> m_fields; // its fields' offsets
    qint64 m_inChunk = 0;
    bool m_chunkFull = false; // the last chunk came back full: there may be more
    bool m_open = false;
    bool m_ownTransaction = false;
    bool m_cursor = false;
    QString m_cursorName; // one per reader, so that two readers share a session
    bool m_done = false;
    bool m_stopped = false;
    QString m_error;
    QStringList m_names;
    QString m_tableSchema, m_tableName;
};
