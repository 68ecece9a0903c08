#pragma once
// The arrangement jobs of krbench.

#include <QString>

// krbench arrange FILE.zev [OUT.zev]: the automatic arrangement of every
// entity and view box of the main page; with OUT, every page is arranged and
// the document saved there.
int RunArrangeJob(const QString &file, const QString &out = QString());
// krbench showtype FILE.zev: every relationship loses its constraint name,
// then one pass names them all and marks the logical-only ones.
int RunShowTypeJob(const QString &file);
// krbench links FILE.zev: a second page shows every entity, then one pass
// gives every page the relationship and subtype links it lacks.
int RunLinksJob(const QString &file);
