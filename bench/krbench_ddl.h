#pragma once
// krbench ddl FILE.zev TYPE OUT.sql: the whole forward-engineering script of
// a model file for a target type, saved as the save command saves it.

#include <QString>

#include "common/krtypes.h"

// "oracle", "sqlserver", "azure", "postgresql", "mysql", "db2", "hirdb", "symfoware".
bool TypeFromName(const QString &name, TkrDatabaseType &type);

int RunDDLJob(const QString &file, const QString &type, const QString &out);
