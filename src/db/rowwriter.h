#pragma once
// Rows into one live table in batches, inside the session's transaction: COPY
// on PostgreSQL, multi-row INSERT statements elsewhere (values as literals in
// the text where every value is text). A batch the server refuses is sent
// again one row at a time, so that each refused row is named and the others
// still go in. Used by the migration and the test data.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

#include "common/krtypes.h"
#include "platform/dbsession.h"

// The error came from a connection that no longer answers.
bool krSessionLost(TkrDbSession &s, const TkrDbError &e);
// The value as a log line or the refused-row file writes it.
QString krRowValueText(const QVariant &v);
// The bytes a value takes in a statement (an estimate from above).
qint64 krValueBytes(const QVariant &v);

// The members of a MariaDB/MySQL ENUM or SET column. The server takes a
// number, or a text that names no member but reads as a number, as a
// member's index (a SET's bits), and stores a member spelled in another
// case or with trailing blanks as the member: only a member's own text
// arrives as sent.
struct TkrMyMembers
{
    bool Set = false;
    QStringList Members;
    QHash<QString, int> Index; // member, its position
};
// From the catalogue's COLUMN_TYPE ("enum('a','it''s')"); false for any other type.
bool krMyMembersOf(const QString &columnType, TkrMyMembers &out);
// Why the column would store the text as another value; empty when it stores it as it is.
QString krMyMemberChange(const TkrMyMembers &m, const QString &text);
// The ENUM and SET columns of a table (of the database; empty for the
// session's) by their names in lower case.
QHash<QString, TkrMyMembers> krMyMemberColumns(TkrDbSession &s, const QString &database, const QString &table);

// What became of a launched batch besides its rows.
struct TkrRowLanding
{
    qint64 Committed = 0;      // rows the commit after it made lasting
    bool CommitFailed = false; // the error is the commit's
};

// The rows sent since the last commit and those still to send, with the
// INSERT prepared for one row and for a chunk of rows.
class TkrRowWriter
{
public:
    using Refused = std::function<void(const QVariantList &row, const QString &message)>;

    // head: "INSERT INTO t (columns) VALUES "; copy: "COPY t (columns) FROM STDIN",
    // which a PostgreSQL target takes at every commit instead.
    // binary: per column, whether the target takes bytes (else a byte array goes as text).
    TkrRowWriter(TkrDbSession &s, TkrDatabaseType to, QString head, QString copy, int columns,
                 int commitCount, QList<bool> binary);
    ~TkrRowWriter();

    // A row of the INSERT that holds expressions of its own besides the
    // values: pieces.size() == columns + 1, the values go between them.
    // COPY is then not used.
    void SetRowPieces(QStringList pieces);
    // Every value is text or NULL: on MariaDB/MySQL the rows then go as
    // literals in statements sized in bytes, any number of rows each.
    void SetTextValues() { m_text = true; }
    // The caller does not take the server's warnings: they are not asked for.
    void SetNoWarnings() { m_warn = false; }
    // MariaDB/MySQL, text values: a row on which the server has a warning or a
    // note (a value it rounded, cut or converted) is refused with them instead
    // of kept, the other rows of its statement kept.
    void SetRefuseNoted() { m_refuseNoted = true; }
    // MariaDB/MySQL, text values: the rows of a flush may go by one LOAD DATA
    // LOCAL into the table (of the database; empty for the session's) with
    // its columns as named, where Prepare finds that safe.
    void SetLoadData(QString database, QString table, QStringList columns);

    // Prepares the statements; false with the error.
    bool Prepare(QString &error);

    void Add(QVariantList row) { m_queue.append(std::move(row)); }
    qsizetype Queued() const { return m_queue.size(); }
    qsizetype Sent() const { return m_sent.size(); }
    // The rows go by COPY (after Prepare: the target takes it).
    bool ByCopy() const { return m_copy; }
    // The rows of a flush go by LOAD DATA LOCAL (after Prepare).
    bool ByLoad() const { return m_load; }

    // Sends full chunks (all rows when flush is set; of the first `limit`
    // rows only, when given). The refused rows go to refused(row, message);
    // false when the connection is lost or the run cannot go on (error set).
    bool Send(bool flush, const Refused &refused, TkrDbError &error, qsizetype limit = -1);
    // With an empty queue: the rows next() queues with Add, a call a row
    // until it returns false, then sent as Send(true) sends them; by LOAD
    // DATA LOCAL (ByLoad()) they go to the server as they are made.
    bool SendStreaming(const std::function<bool()> &next, const Refused &refused, TkrDbError &error);

    // Called from refused(): the rows after the refused one are not sent
    // and leave the queue (counted in Dropped()).
    void Stop() { m_stop = true; }
    qint64 Dropped() const { return m_dropped; }

    // Sends the first `count` queued rows on a thread of the writer's own,
    // with the commit after them where `commit` is set and the server took
    // every row, while the caller makes the next rows (Add queues them
    // behind). A second batch may follow one that commits; it goes only
    // if that one went in whole. Until every batch landed the caller asks
    // the session nothing. False, with nothing started, where the rows go
    // neither by COPY nor as literals (Send them then), or no further batch
    // may follow.
    bool Launch(qsizetype count, bool commit);
    // Batches launched and not landed.
    int InFlight() const { return m_flights; }
    // Waits for the oldest batch launched. A batch the server refused goes
    // again as Send(true) sends it, each refused row to refused(), and the
    // batches after it land with it, unsent, back at the head of the queue.
    // False as Send, or when the commit failed (landing.CommitFailed).
    bool Land(const Refused &refused, TkrDbError &error, TkrRowLanding &landing);

    // Commits what was sent and begins the next transaction; false with the error.
    bool Commit(TkrDbError &error, qint64 &committed);

    // The server's warnings read since the last call.
    QStringList TakeWarnings() { return std::exchange(m_warnings, {}); }

private:
    struct TBatch;
    struct TFlight;
    void Fly();
    void Carry(TFlight &f, TBatch &b) const;
    void CarryMy(TFlight &f, TBatch &b) const;
    bool Bindable(const TFlight &f, const TBatch &b) const;
    bool SendBound(TFlight &f, TBatch &b) const;
    // A transaction again on the worker's connection; false when it failed.
    bool Reopen(TFlight &f) const;
    // A batch waits behind the one the worker sends.
    bool Follows(TFlight &f) const;
    QString WarningLine(const QVariantList &first, const QString &line) const;
    bool OneByOne(qsizetype from, qsizetype to, bool aborted, const Refused &refused, TkrDbError &error);
    bool Restart(TkrDbError &error);
    bool SendRows(const QList<QVariantList> &rows, TkrDbError &error);
    bool SendText(bool flush, const Refused &refused, TkrDbError &error);
    bool TooLong(const QVariantList &row, TkrDbError &error) const;
    void AppendLiterals(QString &sql, const QVariantList &row) const;
    void PrepareLoad();
    bool SendLoad(const std::function<bool()> &next, bool &done, TkrDbError &error);
    bool AppendLoadRow(const QVariantList &row);
    QString RowTemplate() const;
    // After a refused row that stopped the run: the queue from `from` on is dropped.
    void DropFrom(qsizetype from);
    static qint64 RowBytes(const QVariantList &row);
    // Characters a statement of literals may take: a character is at most three bytes.
    qint64 TextRoom() const
    {
        constexpr qint64 most = 1 << 20; // longer ones gain nothing and hold more memory
        return (m_packet > 0 ? std::min(most, m_packet - 4096) : most) / 3;
    }
    // What the values of one statement may take, leaving room for the statement's own text.
    qint64 PacketRoom() const { return m_packet - 4096 - 16 * qint64(m_columns) * m_chunk; }
    void ReadWarnings(const QVariantList &first);

    TkrDbSession &m_s;
    TkrDatabaseType m_to;
    QString m_head;
    QString m_copySql;
    int m_columns;
    bool m_copy;
    QList<bool> m_binary;
    QStringList m_pieces;
    bool m_text = false;
    bool m_backslash = true; // MariaDB/MySQL: a backslash in a literal escapes
    bool m_stop = false;
    bool m_warn = true;
    bool m_refuseNoted = false;
    QStringList m_noted; // SetRefuseNoted: what the server said on the statement just run
    bool m_chain = false; // the server takes COMMIT AND CHAIN
    bool m_autocommit = false; // MariaDB/MySQL: a statement outside a transaction commits itself
    bool m_load = false;  // a flush goes by LOAD DATA LOCAL
    QString m_loadDb, m_loadTable, m_loadSql;
    QStringList m_loadColumns;
    QList<quint8> m_loadKinds; // per column, what its text may carry
    QByteArray m_loadData;
    qint64 m_readTimeout = 0; // the session's net_read_timeout, given back at the end
    qint64 m_dropped = 0;
    int m_chunk = 1;
    qint64 m_packet = 0; // the MariaDB/MySQL target's max_allowed_packet
    std::unique_ptr<TkrDbStatement> m_one, m_many;
    QList<QVariantList> m_queue, m_sent;
    QStringList m_warnings;
    std::unique_ptr<TFlight> m_flight;
    int m_flights = 0;          // batches launched and not landed
    bool m_lastCommits = false; // the newest of them commits
};
