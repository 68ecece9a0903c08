#pragma once
// The object-list jobs of krbench.

#include <QString>

// krbench lists FILE.zev: the entity and attribute lists built, the
// attribute list sorted by its type column, filtered by a substring and by
// similar names, and the enable state of its domain creation with every
// row selected.
int RunListsJob(const QString &file);
