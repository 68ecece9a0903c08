#pragma once
// krbench zevcomp A.zev B.zev: both files loaded into documents of their own
// and compared into the difference tree; entities of both files as items.
// krbench zevmerge A.zev B.zev OUT.zev: the same, every row set to file 2,
// merged and saved to OUT.zev. Each prints the whole job and its parts.

#include <QStringList>

int RunZevCompJob(const QStringList &args);
int RunZevMergeJob(const QStringList &args);
