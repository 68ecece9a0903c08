#pragma once
// How the script runner gets its connection. The logon dialog installs its
// own hook; without one nothing connects and a run ends before it starts.
// Tests and the benchmark install a hook that connects from a "key=value"
// connection string.

#include <QString>

#include <functional>

#include "common/krtypes.h"

// What a logon is asked for and what it answers: the wanted target type and
// the model's stored connection data in, the connected ones out (the user
// may pick a connection of another type).
struct TkrForwardLogon
{
    TkrDatabaseType DBType = dtOracle;
    QString UserName;
    QString ServerName;
    QString Database;
    int Port = 0;
};

// True when the catalogue module of logon.DBType (as answered) is connected;
// false when the logon was refused or cancelled.
using TkrForwardLogonHook = std::function<bool(TkrForwardLogon &logon)>;

void SetForwardLogonHook(TkrForwardLogonHook hook);
// Calls the installed hook; false without one.
bool ForwardLogon(TkrForwardLogon &logon);

// A hook that connects the module of the wanted type from a connection string
// ("host=... port=... user=... password=... dbname=...", ParseConnInfo); an
// error of the connect is passed to onError and answers false.
TkrForwardLogonHook ForwardConnInfoHook(const QString &connInfo,
                                        std::function<void(const QString &)> onError = {});
// The QtSql driver a connectable type is reached with; empty for the others.
QString ForwardDriverFor(TkrDatabaseType type);
