#pragma once
// krbench dbcomp TYPE CONNINFO MODEL.zev: the model's tables and views read
// back from the database and compared; prints the tables as items and the
// rows of the difference tree. With --script OUT.sql also the script that
// brings the database in line with the model, written to OUT.sql and timed
// as a second job line.

#include <QStringList>

int RunDbCompJob(const QStringList &args);
