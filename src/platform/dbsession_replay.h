#pragma once
// Session that answers from recorded catalogue replies, for tests without a server.
//
// Fixture (JSON): either a list of replies or {"server_version": "...", "replies": [...]}.
// A reply: {"sql": "...", "params": [...] or {"name": value}, "columns": [...],
//           "rows": [[...], ...], "error": {"text": "...", "code": "..."}}.
// Statements are matched with runs of white space collapsed; "params" must equal
// the bound values (absent means none). The first matching reply answers.
// A cell {"unmappable": "type name"} stands for a value of a type the driver
// cannot map: it reads as no valid value, yet not as NULL.

#include "platform/dbsession.h"

#include <QJsonValue>

class TkrReplaySession final : public TkrDbSession
{
public:
    TkrReplaySession() = default;

    // Reads the fixture; false with lastError set when it cannot be read or parsed.
    bool loadFixture(const QString &fileName);
    bool loadFixtureJson(const QByteArray &json);

    bool connect(const TkrDbConnectParams &params) override;
    void disconnect() override;
    bool connected() const override { return m_connected; }

    bool execute(const QString &sql, const TkrDbParams &params = {}) override;
    std::unique_ptr<TkrDbQuery> open(const QString &sql, const TkrDbParams &params = {}) override;
    // Each run of the statement answers as execute() with the values bound then.
    std::unique_ptr<TkrDbStatement> prepare(const QString &sql) override;
    std::unique_ptr<TkrDbQuery> callProcedure(const QString &name, const QVariantList &args) override;

    bool beginTransaction() override;
    bool commit() override;
    bool rollback() override;
    bool inTransaction() const override { return m_inTransaction; }

    TkrDbError lastError() const override { return m_error; }
    QString serverVersion() const override { return m_connected ? m_serverVersion : QString(); }

    static QString normaliseSql(const QString &sql);

    // Every statement run through execute() or a prepared statement, with its
    // values: "SQL" or "SQL | [values]" (JSON), in the order run.
    const QStringList &executed() const { return m_executed; }
    void clearExecuted() { m_executed.clear(); }

private:
    struct Reply
    {
        QString sql; // normalised
        QJsonValue params;
        QStringList columns;
        QList<QVariantList> rows;
        TkrDbError error;
    };

    const Reply *answer(const QString &sql, const TkrDbParams &params);

    QList<Reply> m_replies;
    QStringList m_executed;
    QString m_serverVersion;
    TkrDbError m_error;
    bool m_connected = false;
    bool m_inTransaction = false;
};
