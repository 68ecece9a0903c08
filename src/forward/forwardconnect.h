#pragma once
// How the script runner gets its connection. The logon dialog installs its
// own hook; without one nothing connects and a run ends before it starts.
// Tests and the benchmark install one that connects from a connection
// string (db/forwarddb.h).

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
