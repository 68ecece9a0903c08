#pragma once
// The INSERT export of one live table into a script file.

#include <QStringList>

// insert-export TYPE CONNINFO SCHEMA TABLE OUT.sql [--out TYPE]
int RunInsertExportJob(const QStringList &args);
