#pragma once
// Target types by the names the jobs take on their command lines.

#include <QString>

#include "common/krtypes.h"

// "oracle", "sqlserver", "azure", "postgresql", "mysql", "db2", "hirdb", "symfoware".
bool TypeFromName(const QString &name, TkrDatabaseType &type);
