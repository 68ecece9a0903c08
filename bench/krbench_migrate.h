#pragma once
// The data migration between two live databases: every table of the model.

#include <QStringList>

// migrate MODEL.zev FROMTYPE FROMCONNINFO TOCONNINFO [--commit N]
int RunMigrateJob(const QStringList &args);
