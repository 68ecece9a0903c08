#pragma once
// The arrangement jobs of krbench.

#include <QString>

// krbench arrange FILE.zev: the automatic arrangement of every entity and
// view box of the main page.
int RunArrangeJob(const QString &file);
// krbench showtype FILE.zev: every relationship loses its constraint name,
// then one pass names them all and marks the logical-only ones.
int RunShowTypeJob(const QString &file);
