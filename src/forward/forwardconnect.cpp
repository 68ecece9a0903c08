#include "forward/forwardconnect.h"

#include "db/dbmodule.h"
#include "platform/abort.h"

namespace {

TkrForwardLogonHook &Hook()
{
    static TkrForwardLogonHook hook;
    return hook;
}

} // namespace

void SetForwardLogonHook(TkrForwardLogonHook hook)
{
    Hook() = std::move(hook);
}

bool ForwardLogon(TkrForwardLogon &logon)
{
    return Hook() ? Hook()(logon) : false;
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
        if (driver.isEmpty() || module == nullptr)
            return false;
        const TkrDbConnectParams params = ParseConnInfo(connInfo, driver);
        try {
            if (!module->Connected())
                module->Connect(params);
        } catch (const EkrError &e) {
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
