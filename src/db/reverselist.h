#pragma once
// The objects the reverse-engineering setup offers: those of the chosen
// owners and kinds, in the order the catalogue module lists them.

#include <QList>
#include <QStringList>

#include "db/dbmodule.h"
#include "db/reverserun.h"

struct TkrListKinds
{
    bool tables = true;
    bool views = false;
    bool procedures = false;
    bool functions = false;
};

// The owner list of a setup: entry 0 is the all-owners entry ("全ユーザー",
// or "全スキーマ" where owners are schemas), then the owners as the module
// lists them. Checked is the entry to tick at first: the logon user's (the
// logon database's on MySQL) where owners are users and it is listed, else 0.
struct TkrOwnerChoice
{
    QStringList Owners;
    int Checked = 0;
};
TkrOwnerChoice ListOwnerChoice(TkrDbModule &module, TkrDatabaseType type, const QString &user,
                               const QString &database);
// PostgreSQL's catalogue schemas, which a first run leaves out.
bool IsPgSystemSchema(const QString &schema);

QList<TkrDbObjectRef> ListReverseObjects(TkrDbModule &module, const QStringList &owners, const TkrListKinds &kinds);

// The storage objects of the database the setup adds when "表領域" is ticked:
// Oracle tablespaces, SQL Server file groups (none on Azure SQL Database), DB2
// buffer pools and then tablespaces; in the server's order, without schema.
TReverseItems ListStorageItems(TkrDbModule &module, TkrDatabaseType type, bool azure);
