#pragma once
// The connection lists of older versions of the program: found by their own
// settings stores (same organisation, application "KRER" + n), read only,
// and copied into the current list.

#include <QList>
#include <QString>
#include <QStringList>

#include "common/logonlist.h"

class TkrRegistry;

// The older versions whose lists can be read, in ascending order.
const QList<int> &OldLogonVersions();
// Whether that version's settings store exists (the version counts as installed).
bool OldVersionInstalled(int version);

// One connection of an older version: caption the version code ("KRER9"),
// sub-items 0 type name, 1 user, 2 database, 3 comment, 4 server, 5 port,
// 6 authentication mark, 7 password in clear, 8 mode, 9 stored type number,
// 10 the Windows flag.
struct TkrOldConnection
{
    QString code;
    int version = 0;
    QStringList sub;
};

// Every connection of the installed older versions, grouped by version.
QList<TkrOldConnection> ScanOldConnections();
// The type a stored number stands for: 1 to 7 as they are, anything else Oracle.
int OldConnectionType(int stored);

// Copies the connections into the current list unless a list item (or one
// copied before them) is the same connection; each copy is appended to items
// as the list shows it. Writes the order with the new names after the
// existing ones. False when the store could not be written.
bool ImportOldConnections(TkrRegistry &reg, const QList<TkrOldConnection> &rows, QList<TkrLogonItem> &items);
