#pragma once
// One small database session interface for the catalogue readers, with a
// QtSql implementation for live servers and a replay implementation that
// answers from recorded replies in tests.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <initializer_list>
#include <memory>
#include <utility>

struct TkrDbConnectParams
{
    QString driver; // QtSql driver name: "QPSQL", "QMYSQL", "QODBC"
    QString host;
    int port = 0; // 0: the driver's default
    QString user;
    QString password;
    QString database; // database name, or the ODBC data source / connection string
    QString options;  // driver connect options ("key=value;key=value")
};

// Parameters bound to a statement: either positional ("?") or named (":name").
class TkrDbParams
{
public:
    TkrDbParams() = default;
    TkrDbParams(std::initializer_list<QVariant> positional);

    TkrDbParams &add(const QVariant &value);
    TkrDbParams &bind(const QString &name, const QVariant &value);

    bool isEmpty() const { return m_positional.isEmpty() && m_named.isEmpty(); }
    bool isNamed() const { return !m_named.isEmpty(); }
    const QVariantList &positional() const { return m_positional; }
    const QList<std::pair<QString, QVariant>> &named() const { return m_named; }

private:
    QVariantList m_positional;
    QList<std::pair<QString, QVariant>> m_named; // in binding order
};

struct TkrDbError
{
    QString text;       // empty: no error
    QString nativeCode; // the server's own code (MySQL error number, PostgreSQL SQLSTATE, ...)
    bool isError() const { return !text.isEmpty(); }
};

// A forward-only cursor over the rows of one result. Must not outlive its session.
class TkrDbQuery
{
public:
    virtual ~TkrDbQuery() = default;

    // Moves to the next row; false after the last one.
    virtual bool next() = 0;
    virtual int fieldCount() const = 0;
    virtual QString fieldName(int index) const = 0;
    // Case-insensitive; -1 when the result has no such column.
    virtual int fieldIndex(const QString &name) const = 0;
    virtual QVariant value(int index) const = 0;
    virtual bool isNull(int index) const = 0;

    QVariant value(const QString &name) const;
    // An unknown column counts as null.
    bool isNull(const QString &name) const;
};

// A whole result held as the driver handed it over and read in any order: a
// value is made only when it is read, so a catalogue reader that keeps
// thousands of rows keeps the driver's compact copy, not one object per value.
// Values are those TkrDbQuery::value gives for the same row and column.
class TkrDbTable
{
public:
    virtual ~TkrDbTable() = default;

    virtual int rowCount() const = 0;
    virtual int fieldCount() const = 0;
    virtual bool isNull(int row, int column) const = 0;
    virtual QVariant value(int row, int column) const = 0;
    // value(row, column).toString() and .toLongLong(), without the QVariant where the table can.
    virtual QString text(int row, int column) const { return value(row, column).toString(); }
    virtual qint64 number(int row, int column) const { return value(row, column).toLongLong(); }
    // A Boolean column in any of the forms drivers hand over ("t", "true", 1).
    virtual bool flag(int row, int column) const;
};

// Rows already made, for sessions that hand over one row at a time.
class TkrDbValueTable final : public TkrDbTable
{
public:
    void append(QVariantList row) { m_rows.append(std::move(row)); }
    int rowCount() const override { return int(m_rows.size()); }
    int fieldCount() const override { return m_rows.isEmpty() ? 0 : int(m_rows.first().size()); }
    bool isNull(int row, int column) const override;
    QVariant value(int row, int column) const override;

private:
    QList<QVariantList> m_rows;
};

// A statement prepared once and run many times with new values. Values are
// bound by position (0-based, in the order of the placeholders) or by name
// (":COL0"), never both on one statement; a bound value stays bound for the
// next run until it is bound again. Must not outlive its session.
class TkrDbStatement
{
public:
    virtual ~TkrDbStatement() = default;

    virtual void bind(int position, const QVariant &value) = 0;
    // The name with or without its leading colon.
    virtual void bind(const QString &name, const QVariant &value) = 0;
    // Runs the statement with the values bound now; false with lastError set.
    virtual bool execute() = 0;
    virtual TkrDbError lastError() const = 0;
    const QString &sql() const { return m_sql; }

protected:
    explicit TkrDbStatement(QString sql)
        : m_sql(std::move(sql))
    {
    }

private:
    QString m_sql;
};

class TkrDbSession
{
public:
    virtual ~TkrDbSession() = default;

    virtual bool connect(const TkrDbConnectParams &params) = 0;
    virtual void disconnect() = 0;
    virtual bool connected() const = 0;

    // Runs a statement that returns no rows.
    virtual bool execute(const QString &sql, const TkrDbParams &params = {}) = 0;
    // Runs a statement that returns rows; nullptr on error (see lastError).
    virtual std::unique_ptr<TkrDbQuery> open(const QString &sql, const TkrDbParams &params = {}) = 0;
    // The same, for a result read to its end at once (catalogue questions):
    // where the driver can, the rows come in one reply instead of one by one.
    virtual std::unique_ptr<TkrDbQuery> openWhole(const QString &sql, const TkrDbParams &params = {})
    {
        return open(sql, params);
    }
    // The same, kept whole (see TkrDbTable). Sessions that cannot keep a
    // result as their driver hands it over say so here; the caller then
    // reads openWhole row by row.
    virtual bool keepsTables() const { return false; }
    virtual std::unique_ptr<TkrDbTable> openTable(const QString &sql, const TkrDbParams &params = {})
    {
        (void)sql;
        (void)params;
        return nullptr;
    }
    // Questions the caller will soon open with openTable: a session that can
    // asks them ahead, in order, on a connection of its own (each call on
    // another), so that the server works on them while the caller works on
    // earlier answers. The answers are the same as when asked in turn;
    // dropAhead forgets those not yet taken.
    virtual void askAhead(const QList<std::pair<QString, TkrDbParams>> &questions) { (void)questions; }
    virtual void dropAhead() {}
    // Prepares a statement for many runs; nullptr on error (see lastError).
    virtual std::unique_ptr<TkrDbStatement> prepare(const QString &sql) = 0;
    // Calls a stored procedure with positional arguments; the result may have no columns.
    virtual std::unique_ptr<TkrDbQuery> callProcedure(const QString &name, const QVariantList &args) = 0;

    virtual bool beginTransaction() = 0;
    virtual bool commit() = 0;
    virtual bool rollback() = 0;
    virtual bool inTransaction() const = 0;

    virtual TkrDbError lastError() const = 0;
    virtual QString serverVersion() const = 0;

protected:
    // "CALL name(?, ?)"; ODBC wants it in escape braces.
    static QString procedureCallText(const QString &name, qsizetype argCount, bool odbcEscape);
};
