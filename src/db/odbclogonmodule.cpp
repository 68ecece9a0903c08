/*
 * Folds a logon into one ODBC connection string for the base module's Connect, with the names set
 * beforehand and withdrawn if it throws. The copy back of rows is passed on to the free
 * CreateInsertScript.
 */
#include "db/odbclogonmodule.h"

#include "db/ddb2.h"
#include "db/rebuildscript.h"

using namespace Qt::StringLiterals;

void TkrOdbcLogonModule::ConnectODBC(const TkrDbConnectParams &params)
{
    // Closing an open session clears both names, so this has to come before they are set below.
    Disconnect();
    TkrDbConnectParams p = params;
    p.driver = u"QODBC"_s;
    p.database = Db2OdbcConnectString(params.database, params.user.trimmed(), params.password.trimmed());
    // The driver manager would put these in again without quoting.
    p.user.clear();
    p.password.clear();
    // Set before connecting: the status text names them.
    UserName = params.user.trimmed();
    DataBaseName = params.database.trimmed();
    try {
        Connect(p);
    } catch (...) {
        UserName.clear();
        DataBaseName.clear();
        throw;
    }
}

void TkrOdbcLogonModule::Disconnect()
{
    // Asked before the base class closes the session; without one, names already set for a coming
    // connection stay.
    const bool wasOpen = Session() != nullptr;
    TkrDbModule::Disconnect();
    if (wasOpen) {
        UserName.clear();
        DataBaseName.clear();
    }
}

void TkrOdbcLogonModule::CreateInsertScript(TkrModelInstance *AModel, TkrEntityInstance *ModelEntity,
                                            TkrEntityInstance *DBEntity, QStringList &ASQL,
                                            const QString &AOwner, const QString &AName,
                                            const QString &BKName)
{
    ::CreateInsertScript(*AModel, ModelEntity, DBEntity, ASQL, AOwner, AName, BKName);
}
