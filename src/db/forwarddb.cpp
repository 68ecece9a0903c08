/*
 * Carries the statements of a forward run to a catalogue module and connects that module from a
 * connection string. The logon hook chooses driver and module by database type, connects if needed
 * and fills in the logon record. The executor then sends its statements to the module it was given
 * and asks that module's session for transaction state and warnings. It holds the module by
 * reference, so the module must outlive it.
 */
#include "db/forwarddb.h"

#include <QRegularExpression>

#include "db/dbmodule.h"
#include "db/ddb2.h"
#include "platform/abort.h"
#include "platform/mystream.h"

using namespace Qt::StringLiterals;

namespace {

class TkrModuleExecutor final : public TkrStatementExecutor
{
public:
    explicit TkrModuleExecutor(TkrDbModule &module)
        : m_module(module)
    {
    }
    void Exec(const QString &sql) override
    {
        // Stored before the call, so Warnings has the right statement even when ExecSQL throws.
        m_last = sql;
        m_module.ExecSQL(sql);
    }
    void Reorg(const QString &table) override
    {
        // For a module of another database the cast gives null and the request does nothing.
        if (auto *db2 = dynamic_cast<Tdmdb2 *>(&m_module))
            db2->ExecReorgCmd(table);
    }
    bool InTransaction() const override
    {
        return m_module.Session() != nullptr && m_module.Session()->inTransaction();
    }
    QStringList Warnings() override
    {
        QStringList said = m_module.Session() != nullptr ? krMyWarnings(*m_module.Session()) : QStringList();
        // Notes are judged against the latest statement alone, so warnings must be fetched before
        // the next Exec.
        said.removeIf([&](const QString &w) { return MySqlSkipNote(w, m_last); });
        return said;
    }
    void Commit() override
    {
        if (m_module.Session() != nullptr && !m_module.Session()->commit())
            throw EkrError(m_module.Session()->lastError().text);
    }

private:
    TkrDbModule &m_module;
    QString m_last;
};

} // namespace

bool MySqlSkipNote(const QString &warning, const QString &statement)
{
    // Table or index there already, or not there to drop: what the
    // statement's IF [NOT] EXISTS is written for.
    static const QRegularExpression note(u"^Note (1050|1051|1060|1061|1091|1305|1360|4091|4092) "_s);
    static const QRegularExpression guarded(u"\\bIF\\s+(NOT\\s+)?EXISTS\\b"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    // Both tests must hold: "Note 1061 ..." after CREATE INDEX IF NOT EXISTS is dropped, but after
    // a plain CREATE INDEX it is kept.
    return note.match(warning).hasMatch() && guarded.match(statement).hasMatch();
}

std::unique_ptr<TkrStatementExecutor> ModuleExecutor(TkrDbModule &module)
{
    return std::make_unique<TkrModuleExecutor>(module);
}

QString ForwardDriverFor(TkrDatabaseType type)
{
    switch (type) {
    case dtPostgreSQL:
        return QStringLiteral("QPSQL");
    case dtMySQL:
        return QStringLiteral("QMYSQL");
    case dtOracle:
    case dtSQLServer:
    case dtSQLAzure:
    case dtDB2:
        return QStringLiteral("QODBC");
    default:
        return {};
    }
}

TkrForwardLogonHook ForwardConnInfoHook(const QString &connInfo, std::function<void(const QString &)> onError)
{
    return [connInfo, onError](TkrForwardLogon &logon) {
        const QString driver = ForwardDriverFor(logon.DBType);
        TkrDbModule *module = CatalogueModuleFor(logon.DBType);
        // A type without a driver is refused here without a call to onError.
        if (driver.isEmpty() || module == nullptr)
            return false;
        const TkrDbConnectParams params = ParseConnInfo(connInfo, driver);
        try {
            if (!module->Connected())
                module->Connect(params);
        } catch (const EkrError &e) {
            // The default handler is an empty function, and calling that would throw.
            if (onError)
                onError(e.message());
            return false;
        }
        logon.UserName = params.user;
        logon.ServerName = params.host;
        logon.Database = params.database;
        logon.Port = params.port;
        return true;
    };
}
