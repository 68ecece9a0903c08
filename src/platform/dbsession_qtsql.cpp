/*
 * Runs SQL over one named QtSql connection and hands results back as cursors, whole tables or
 * prepared statements. Plain statements, cursors and procedure calls pass through run(), which
 * checks the connection, binds the values and leaves a failure in m_error. openTable looks among
 * the questions asked ahead, then tries the PostgreSQL table reader, and at last copies rows from
 * a cursor. connect must succeed before a statement can run. A refused statement is reported
 * through lastError, while a row that fails to arrive is thrown by the cursor.
 */
#include "platform/dbsession_qtsql.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <atomic>

#include "platform/abort.h"
#include "platform/dberrorfilter.h"
#include "platform/mystream.h"
#include "platform/pgtable.h"

namespace {

// Gives each session its own connection name, "krdb-1", then "krdb-2"; atomic, so sessions made at
// once on several threads do not share one.
std::atomic<int> gSessionCounter{0};

class TkrQtSqlQuery final : public TkrDbQuery
{
public:
    TkrQtSqlQuery(std::unique_ptr<QSqlQuery> query, QString driver)
        : m_query(std::move(query))
        , m_record(m_query->record())
        , m_driver(std::move(driver))
    {
    }

    // A row that fails to arrive is an error, not the end of the rows, but
    // for the PostgreSQL errors the access layer drops while fetching.
    bool next() override
    {
        if (!m_query->isSelect())
            return false;
        if (m_query->next())
            return true;
        // QtSql returns false both at the end of the rows and on failure; only a valid lastError
        // tells the two apart.
        const QSqlError e = m_query->lastError();
        if (!e.isValid())
            return false;
        // libpq writes two blanks after the severity.
        QString text = e.databaseText().trimmed();
        // The known fragments have one blank, so the text must lose its second one before
        // DropDbError can recognise it.
        text.replace(QStringLiteral("ERROR:  "), QStringLiteral("ERROR: "));
        if (DropDbError(m_driver, TkrDbErrorPhase::Fetch, text))
            return false;
        throw EkrError(e.text().trimmed());
    }
    int fieldCount() const override { return m_record.count(); }
    QString fieldName(int index) const override { return m_record.fieldName(index); }
    int fieldIndex(const QString &name) const override { return m_record.indexOf(name); }
    QVariant value(int index) const override { return m_query->value(index); }
    bool isNull(int index) const override { return m_query->isNull(index); }

private:
    // Must stay declared before m_record, whose initialiser reads the record through it after the
    // constructor's argument was moved from.
    std::unique_ptr<QSqlQuery> m_query;
    QSqlRecord m_record; // the column names do not change while walking
    QString m_driver;
};

// A prepared QSqlQuery: the server parses the text once, every run sends values only.
class TkrQtSqlStatement final : public TkrDbStatement
{
public:
    TkrQtSqlStatement(const QString &sql, std::unique_ptr<QSqlQuery> query)
        : TkrDbStatement(sql)
        , m_query(std::move(query))
    {
    }

    void bind(int position, const QVariant &value) override { m_query->bindValue(position, value); }
    void bind(const QString &name, const QVariant &value) override
    {
        m_query->bindValue(name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name, value);
    }
    bool execute() override
    {
        m_error = {};
        if (m_query->exec())
            return true;
        const QSqlError e = m_query->lastError();
        QString text = e.text().trimmed();
        // TkrDbError counts as an error only while its text is not empty, so a failure without a
        // message gets one here.
        if (text.isEmpty())
            text = QStringLiteral("Unknown database error");
        m_error = {text, e.nativeErrorCode()};
        return false;
    }
    TkrDbError lastError() const override { return m_error; }

private:
    std::unique_ptr<QSqlQuery> m_query;
    TkrDbError m_error;
};

} // namespace

void *krDriverHandle(const QSqlDatabase &db, QLatin1StringView driver, const char *typeName,
                     const char *structName)
{
    if (!db.isValid() || !db.isOpen() || db.driverName() != driver || !db.driver())
        return nullptr;
    const QVariant h = db.driver()->handle();
    // The type name must match before the cast below: the variant's bytes are read as a plain
    // pointer, which holds only for a variant of that pointer type.
    if (!h.isValid() || (qstrcmp(h.typeName(), typeName) != 0 && qstrcmp(h.typeName(), structName) != 0))
        return nullptr;
    // constData() is the address of the stored pointer, hence the extra dereference; the
    // connection it leads to still belongs to the driver.
    return *static_cast<void *const *>(h.constData());
}

TkrQtSqlSession::TkrQtSqlSession()
    : m_connectionName(QStringLiteral("krdb-%1").arg(++gSessionCounter))
{
}

TkrQtSqlSession::~TkrQtSqlSession()
{
    disconnect();
    m_db = QSqlDatabase(); // the last handle must go before the name is removed
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
}

bool TkrQtSqlSession::connect(const TkrDbConnectParams &params)
{
    disconnect();
    m_error = {};
    // A reconnect may name another driver, and QtSql fixes the driver when a connection is added,
    // so the old connection is removed instead of reused.
    m_db = QSqlDatabase();
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
    m_db = QSqlDatabase::addDatabase(params.driver, m_connectionName);
    if (!m_db.isValid()) {
        setError(QStringLiteral("Database driver not available: %1").arg(params.driver));
        return false;
    }
    m_db.setHostName(params.host);
    if (params.port > 0)
        m_db.setPort(params.port);
    m_db.setUserName(params.user);
    m_db.setPassword(params.password);
    m_db.setDatabaseName(params.database);
    m_db.setConnectOptions(params.options);
    if (!m_db.open()) {
        setError(m_db.lastError());
        return false;
    }
    // The driver opens MariaDB connections for several statements per call,
    // whose later errors it never reads: every text goes alone.
    // A PostgreSQL database may keep standard_conforming_strings off: the
    // texts this session sends are read as the program's lexer reads them.
    if (params.driver == QLatin1String("QPSQL")) {
        QSqlQuery q(m_db);
        if (!q.exec(QStringLiteral("SET standard_conforming_strings = on"))) {
            setError(q.lastError());
            m_db.close();
            return false;
        }
    }
    if (params.driver == QLatin1String("QMYSQL")) {
        TkrDbError error;
        // A connection that cannot be switched over is closed again, so a failed connect never
        // leaves connected() true.
        if (!krMySingleStatements(m_db, error)) {
            m_error = error;
            m_db.close();
            return false;
        }
    }
    return true;
}

void TkrQtSqlSession::disconnect()
{
    // Questions asked ahead go first, before the connection they were started from is closed.
    m_ahead.clear();
    if (m_db.isValid() && m_db.isOpen()) {
        if (m_inTransaction)
            m_db.rollback();
        m_db.close();
    }
    m_inTransaction = false;
}

bool TkrQtSqlSession::connected() const
{
    return m_db.isValid() && m_db.isOpen();
}

std::unique_ptr<QSqlQuery> TkrQtSqlSession::run(const QString &sql, const TkrDbParams &params, bool forwardOnly)
{
    m_error = {};
    if (!connected()) {
        setError(QStringLiteral("Not connected"));
        return nullptr;
    }
    auto query = std::make_unique<QSqlQuery>(m_db);
    // Has to be set before the statement is prepared or executed, since the driver may choose by
    // it how to fetch the result.
    query->setForwardOnly(forwardOnly);
    bool ok;
    if (params.isEmpty()) {
        // Unprepared, so that statements the server cannot prepare (DDL on PostgreSQL) run too.
        ok = query->exec(sql);
    } else {
        ok = query->prepare(sql);
        if (ok) {
            // Named values win: when params holds both kinds, the positional ones are not bound.
            // Positional values go in order, so add(7).add("x") fills the first "?" with 7 and the
            // second with "x".
            if (params.isNamed()) {
                for (const auto &[name, value] : params.named())
                    query->bindValue(name, value);
            } else {
                for (const QVariant &value : params.positional())
                    query->addBindValue(value);
            }
            ok = query->exec();
        }
    }
    if (!ok) {
        setError(query->lastError());
        return nullptr;
    }
    return query;
}

std::unique_ptr<TkrDbQuery> TkrQtSqlSession::openWhole(const QString &sql, const TkrDbParams &params)
{
    // The PostgreSQL driver reads a forward-only result row by row, each row
    // a reply of its own that is copied once more; a whole result is one
    // reply read in place. Other drivers read alike either way.
    if (!m_db.isValid() || m_db.driverName() != QLatin1String("QPSQL"))
        return open(sql, params);
    auto query = run(sql, params, false);
    if (!query)
        return nullptr;
    return std::make_unique<TkrQtSqlQuery>(std::move(query), m_db.driverName());
}

bool TkrQtSqlSession::keepsTables() const
{
    return connected() && m_db.driverName() == QLatin1String("QPSQL");
}

std::unique_ptr<TkrDbTable> TkrQtSqlSession::openTable(const QString &sql, const TkrDbParams &params)
{
    m_error = {};
    if (!connected()) {
        setError(QStringLiteral("Not connected"));
        return nullptr;
    }
    // Only the first batch that holds this question is tried. When krPgAnswers says no or the
    // batch yields no table, the loop ends and the question is asked afresh below.
    for (const auto &ahead : m_ahead) {
        if (ahead->has(sql, params)) {
            if (!krPgAnswers(m_db))
                break;
            if (auto table = ahead->take(sql, params))
                return table;
            break;
        }
    }
    // Null has two meanings, told apart by m_error, which was cleared above: if it is set now, the
    // statement failed and is not run again; if not, the cursor path follows.
    if (auto table = krPgOpenTable(m_db, sql, params, m_error))
        return table;
    if (m_error.isError())
        return nullptr;
    // The driver's own way, its values copied as they come.
    auto query = openWhole(sql, params);
    if (!query)
        return nullptr;
    // With no rows this table reports fieldCount 0, even if the result had columns.
    auto table = std::make_unique<TkrDbValueTable>();
    // next() can throw EkrError, and the rows copied so far are lost with it; an error the filter
    // drops ends the loop instead, and the table keeps them.
    while (query->next()) {
        QVariantList row;
        row.reserve(query->fieldCount());
        for (int i = 0; i < query->fieldCount(); ++i)
            row << (query->isNull(i) ? QVariant() : query->value(i));
        table->append(std::move(row));
    }
    return table;
}

void TkrQtSqlSession::askAhead(const QList<std::pair<QString, TkrDbParams>> &questions)
{
    if (!connected())
        return;
    // When no batch could be started nothing is reported: openTable finds none and asks in turn.
    if (auto ahead = TkrPgAhead::start(m_db, questions))
        m_ahead.push_back(std::move(ahead));
}

void TkrQtSqlSession::dropAhead()
{
    m_ahead.clear();
}

bool TkrQtSqlSession::execute(const QString &sql, const TkrDbParams &params)
{
    return run(sql, params) != nullptr;
}

std::unique_ptr<TkrDbQuery> TkrQtSqlSession::open(const QString &sql, const TkrDbParams &params)
{
    auto query = run(sql, params);
    if (!query)
        return nullptr;
    return std::make_unique<TkrQtSqlQuery>(std::move(query), m_db.driverName());
}

std::unique_ptr<TkrDbStatement> TkrQtSqlSession::prepare(const QString &sql)
{
    m_error = {};
    if (!connected()) {
        setError(QStringLiteral("Not connected"));
        return nullptr;
    }
    auto query = std::make_unique<QSqlQuery>(m_db);
    query->setForwardOnly(true);
    if (!query->prepare(sql)) {
        setError(query->lastError());
        return nullptr;
    }
    return std::make_unique<TkrQtSqlStatement>(sql, std::move(query));
}

std::unique_ptr<TkrDbQuery> TkrQtSqlSession::callProcedure(const QString &name, const QVariantList &args)
{
    TkrDbParams params;
    for (const QVariant &arg : args)
        params.add(arg);
    // Read before run() checks the connection, so an invalid m_db must yield an empty driver name;
    // the call then takes the general branch and fails there as not connected.
    const QString driver = m_db.isValid() ? m_db.driverName() : QString();
    std::unique_ptr<QSqlQuery> query;
    // Without arguments even PostgreSQL takes the other branch: run() sends a text with no
    // parameters unprepared, so the CALL is accepted.
    if (driver == QLatin1String("QPSQL") && !args.isEmpty()) {
        // The PostgreSQL driver prepares with SQL PREPARE, which refuses CALL: the
        // arguments go in as literals escaped by the driver itself.
        QStringList literals;
        for (const QVariant &arg : args) {
            // The field carries the argument's type, by which the driver picks the literal form:
            // the number 5 stays 5, and the text it's becomes 'it''s'.
            QSqlField field(QString(), arg.metaType());
            field.setValue(arg);
            literals.append(m_db.driver()->formatValue(field));
        }
        // Both markers are filled in one pass, so a literal that itself contains "%1" or "%2" is
        // left as it is.
        query = run(QStringLiteral("CALL %1(%2)").arg(name, literals.join(QStringLiteral(", "))), {});
    } else {
        query = run(procedureCallText(name, args.size(), driver == QLatin1String("QODBC")), params);
    }
    if (!query)
        return nullptr;
    return std::make_unique<TkrQtSqlQuery>(std::move(query), driver);
}

bool TkrQtSqlSession::beginTransaction()
{
    m_error = {};
    if (!connected()) {
        setError(QStringLiteral("Not connected"));
        return false;
    }
    if (m_inTransaction) {
        setError(QStringLiteral("A transaction is already open"));
        return false;
    }
    if (!m_db.transaction()) {
        setError(m_db.lastError());
        return false;
    }
    m_inTransaction = true;
    return true;
}

bool TkrQtSqlSession::finishTransaction(bool doCommit)
{
    m_error = {};
    if (!m_inTransaction) {
        setError(QStringLiteral("No transaction is open"));
        return false;
    }
    const bool ok = doCommit ? m_db.commit() : m_db.rollback();
    // On failure the flag stays set, so inTransaction() remains true, the caller can still try
    // rollback, and disconnect will attempt one too.
    if (!ok) {
        setError(m_db.lastError());
        return false;
    }
    m_inTransaction = false;
    return true;
}

bool TkrQtSqlSession::commit()
{
    return finishTransaction(true);
}

bool TkrQtSqlSession::rollback()
{
    return finishTransaction(false);
}

bool TkrQtSqlSession::inTransaction() const
{
    return m_inTransaction;
}

QString TkrQtSqlSession::serverVersion() const
{
    // This method leaves m_error alone: no connection, an unlisted driver and a failed query all
    // give an empty string.
    if (!connected())
        return {};
    QString sql;
    const QString driver = m_db.driverName();
    if (driver == QLatin1String("QPSQL"))
        sql = QStringLiteral("SHOW server_version");
    else if (driver == QLatin1String("QMYSQL"))
        sql = QStringLiteral("SELECT VERSION()");
    else
        return {}; // ODBC servers differ; the catalogue modules ask their own way
    QSqlQuery query(m_db);
    if (query.exec(sql) && query.next())
        return query.value(0).toString();
    return {};
}

void TkrQtSqlSession::setError(const QSqlError &error)
{
    QString text = error.text().trimmed();
    if (text.isEmpty())
        text = QStringLiteral("Unknown database error");
    m_error = {text, error.nativeErrorCode()};
}

void TkrQtSqlSession::setError(const QString &text)
{
    m_error = {text, QString()};
}
