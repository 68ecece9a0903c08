#pragma once
// The forward-engineering run on a catalogue module: the executor that
// carries the runner's statements to the connected module, and a logon hook
// that connects from a connection string (tests, the benchmark).

#include <QString>

#include <functional>
#include <memory>

#include "common/krtypes.h"
#include "forward/forwardconnect.h"
#include "forward/scriptrunner.h"

class TkrDbModule;

// Executes through a catalogue module, which must be connected; the DB2
// module also reorganises. Its warnings leave out the notes of a clause
// IF [NOT] EXISTS that found nothing to do (MySqlSkipNote).
std::unique_ptr<TkrStatementExecutor> ModuleExecutor(TkrDbModule &module);
// A MariaDB/MySQL note ("Note 1061 Duplicate key name ...") that says only
// that the statement's IF [NOT] EXISTS passed it over.
bool MySqlSkipNote(const QString &warning, const QString &statement);

// A hook that connects the module of the wanted type from a connection string
// ("host=... port=... user=... password=... dbname=...", ParseConnInfo); an
// error of the connect is passed to onError and answers false.
TkrForwardLogonHook ForwardConnInfoHook(const QString &connInfo,
                                        std::function<void(const QString &)> onError = {});
// The QtSql driver a connectable type is reached with; empty for the others.
QString ForwardDriverFor(TkrDatabaseType type);
