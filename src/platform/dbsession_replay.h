#pragma once
// Session that answers from recorded catalogue replies, for tests without a server.
//
// Fixture (JSON): either a list of replies or {"server_version": "...", "replies": [...]}.
// A reply: {"sql": "...", "params": [...] or {"name": value}, "columns": [...],
//           "rows": [[...], ...], "error": {"text": "...", "code": "..."}}.
// Statements are matched with runs of white space collapsed; "params" must equal
// the bound values (absent means none). The first matching reply answers.
// A cell {"unmappable": "type"} stands for a value of a type the driver
// cannot map: it has no value and is not NULL.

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
    std::unique_ptr<TkrDbQuery> callProcedure(const QString &name, const QVariantList &args) override;

    bool beginTransaction() override;
    bool commit() override;
    bool rollback() override;
    bool inTransaction() const override { return m_inTransaction; }

    TkrDbError lastError() const override { return m_error; }
    QString serverVersion() const override { return m_connected ? m_serverVersion : QString(); }

    static QString normaliseSql(const QString &sql);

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
    QString m_serverVersion;
    TkrDbError m_error;
    bool m_connected = false;
    bool m_inTransaction = false;
};
