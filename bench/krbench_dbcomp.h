#pragma once
// krbench dbcomp TYPE CONNINFO MODEL.zev: the model's tables and views read
// back from the database and compared, set up as the comparison window sets
// it up; prints the tables as items and the rows of the difference tree.
// With --script OUT.sql also the script that brings the database in line
// with the model, written with the window's options to OUT.sql and timed as
// a second job line; with --run as well, the script run as the run window
// runs it (stop groups, stopping at the first error) and its outcome as the
// window's final box gives it: 完了, 警告 or 失敗, the statements run, the
// errors, the texts passed over.

#include <QStringList>

int RunDbCompJob(const QStringList &args);
