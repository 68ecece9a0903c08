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

QList<TkrDbObjectRef> ListReverseObjects(TkrDbModule &module, const QStringList &owners, const TkrListKinds &kinds);

// The storage objects of the database the setup adds when "表領域" is ticked:
// Oracle tablespaces, SQL Server file groups (none on Azure SQL Database), DB2
// buffer pools and then tablespaces; in the server's order, without schema.
TReverseItems ListStorageItems(TkrDbModule &module, TkrDatabaseType type, bool azure);
