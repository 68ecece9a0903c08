#pragma once
// Session over a QtSql connection (QPSQL, QMYSQL, QODBC).

#include "platform/dbsession.h"

#include <QSqlDatabase>
#include <vector>

class TkrPgAhead;

// The client library's own connection behind an open QtSql connection of
// driver, as the driver's handle() gives it; its type is named after the
// library's typedef or its struct, depending on the driver's build. Null for
// another driver, another type or a closed connection.
void *krDriverHandle(const QSqlDatabase &db, QLatin1StringView driver, const char *typeName,
                     const char *structName);

class TkrQtSqlSession final : public TkrDbSession
{
public:
    TkrQtSqlSession();
    // Closes the connection and removes its QtSql connection name.
    // Queries opened from this session must be destroyed before it.
    ~TkrQtSqlSession() override;

    TkrQtSqlSession(const TkrQtSqlSession &) = delete;
    TkrQtSqlSession &operator=(const TkrQtSqlSession &) = delete;

    bool connect(const TkrDbConnectParams &params) override;
    void disconnect() override;
    bool connected() const override;

    bool execute(const QString &sql, const TkrDbParams &params = {}) override;
    std::unique_ptr<TkrDbQuery> open(const QString &sql, const TkrDbParams &params = {}) override;
    std::unique_ptr<TkrDbQuery> openWhole(const QString &sql, const TkrDbParams &params = {}) override;
    bool keepsTables() const override;
    std::unique_ptr<TkrDbTable> openTable(const QString &sql, const TkrDbParams &params = {}) override;
    void askAhead(const QList<std::pair<QString, TkrDbParams>> &questions) override;
    void dropAhead() override;
    std::unique_ptr<TkrDbStatement> prepare(const QString &sql) override;
    std::unique_ptr<TkrDbQuery> callProcedure(const QString &name, const QVariantList &args) override;

    bool beginTransaction() override;
    bool commit() override;
    bool rollback() override;
    bool inTransaction() const override;

    TkrDbError lastError() const override { return m_error; }
    QString serverVersion() const override;

    QString connectionName() const { return m_connectionName; }

private:
    // Runs sql; on success returns the active query, else records the error.
    std::unique_ptr<QSqlQuery> run(const QString &sql, const TkrDbParams &params, bool forwardOnly = true);
    void setError(const QSqlError &error);
    void setError(const QString &text);
    bool finishTransaction(bool doCommit);

    QString m_connectionName; // unique per instance
    QSqlDatabase m_db;
    TkrDbError m_error;
    bool m_inTransaction = false;
    std::vector<std::unique_ptr<TkrPgAhead>> m_ahead;
};
