/*
 * Runs the logon dialog on a model's connection options, writes the answers back after a
 * successful logon and then reads the server version from the connected module.
 */
#include "dbgui/modellogon.h"

#include "common/kroption.h"
#include "db/dbmodule.h"
#include "db/doracle.h"
#include "db/dpgs.h"
#include "dbgui/flogon.h"
#include "model/modelinstance.h"

void ReadServerVersion(TkrDBOption &o)
{
    TkrDbModule *m = CatalogueModuleFor(o.DBType);
    // Without a connection the version already in the options stays.
    if (!m || !m->Connected())
        return;
    o.DBVersion = m->GetDBVersion(0);
    if (o.DBType == dtOracle)
        o.DBVersionEx = dmOracle().GetDBVersionEx(0);
    if (o.DBType == dtPostgreSQL)
        o.PostgresPlus = dmPostgreSQL().bPostgresPlus();
}

bool LogonModel(TkrDBOption &o, bool &typeChanged, bool ask)
{
    TkrDatabaseType type = o.DBType;
    // Worked on as copies, because ShowWindow may change the type even when it answers false.
    QString user = o.UserName, server = o.ServerName, database = o.Database;
    int port = o.Port;
    if (!TfrmLogon::ShowWindow(type, user, server, database, port, false, ask))
        return false;
    // Compared before the old type is overwritten below.
    typeChanged = o.DBType != type;
    o.DBType = type;
    o.UserName = user;
    o.ServerName = server;
    o.Database = database;
    o.Port = port;
    ReadServerVersion(o);
    return true;
}
