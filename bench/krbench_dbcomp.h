#pragma once
// krbench dbcomp TYPE CONNINFO MODEL.zev: the model's tables and views read
// back from the database and compared; prints the tables as items and the
// rows of the difference tree.

#include <QStringList>

int RunDbCompJob(const QStringList &args);
