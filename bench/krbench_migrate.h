#pragma once
// The data migration between two live databases: every table of the model.

#include <QStringList>

// migrate MODEL.zev FROMTYPE FROMCONNINFO TOCONNINFO [--commit N] [--delete-first] [--no-fk]:
// the window's options and its checks before the run.
int RunMigrateJob(const QStringList &args);
