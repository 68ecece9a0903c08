#pragma once
// What the logon dialogs do without their windows: which values fill the
// form, whether an open connection already answers a request, the refusals
// of the connect command and the connect itself, on the main connection of
// a catalogue module or on one of its data-migration connections.

#include <QString>

#include <optional>

#include "common/krtypes.h"
#include "common/logonlist.h"
#include "db/dbmodule.h"

// The by-reference arguments of the logon dialogs' ShowWindow.
struct TkrLogonRequest
{
    TkrDatabaseType DBType = dtOracle;
    QString UserID;
    QString Server;
    QString Database;
    int Port = 0;
    // The dialog opens on DBType even when the last logon was of another type.
    bool KeepType = false;
    // The dialog shows even when the open connection answers the request
    // (a connect command: the user came to choose).
    bool Ask = false;
};

// Which connection of the modules a dialog works on.
enum class TkrLogonSide { General, MigFrom, MigTo };

// The module's connection of that side is open.
bool LogonSideConnected(TkrDbModule &module, TkrLogonSide side);
// What the logon gave that connection.
TkrDbLogonInfo LogonSideInfo(TkrDbModule &module, TkrLogonSide side);

// The caller's values in the fields of its type (the box, the mode and the
// comments stay as they are).
void PrefillFromRequest(const TkrLogonRequest &req, TkrLogonFields &fields);
// Azure SQL Database: "user@server" shows as the plain user name.
void StripAzureServer(TkrLogonFields &fields);
// Whether the form takes the caller's values rather than the last logon:
// a user name given, or the module of the type connected (MySQL does not count).
bool PrefillFromCaller(const TkrLogonRequest &req, TkrLogonSide side, int flgFromTo);

// When the open connection of the side answers the fields: the values to
// return; none when the dialog must show.
std::optional<TkrLogonRequest> AlreadyConnected(const TkrLogonFields &fields, TkrLogonSide side,
                                                const TkrLogonRequest &req);
// The values an OK close returns.
TkrLogonRequest LogonResult(const TkrLogonFields &fields, const TkrLogonRequest &req);

// A refusal of the connect command: the message and the field to focus.
struct TkrLogonRefusal
{
    QString text;
    QString focus; // objectName of the field
};
// Trims user and Oracle database in the fields (the password is used as
// typed), then tests them in the dialog's order.
std::optional<TkrLogonRefusal> CheckLogonFields(TkrLogonFields &fields, bool migration);

// The session parameters of the fields' type, as every connection of that
// type is opened (an ODBC connection string where the type needs one).
TkrDbConnectParams LogonSessionParams(const TkrLogonFields &fields);
TkrDbLogonInfo LogonInfoOf(const TkrLogonFields &fields);

// Closes every main connection, opens the one of the fields' type and lets
// its module prepare its questions. On failure every main connection is
// closed again and the error passes on.
void OpenLogonConnection(const TkrLogonFields &fields);
// The same on one migration side: only that side's connections are closed
// and opened; no status, no flags, no questions (but DB2's as target).
void OpenMigConnection(const TkrLogonFields &fields, TkrMigSide side);
