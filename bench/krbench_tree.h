#pragma once
// krbench tree FILE.zev [TEXT]: opens the model as the program does and builds
// its object tree with attributes and indexes shown and every page branch;
// with TEXT also the rebuild that filters by it.

#include <QString>

int RunTreeJob(const QString &file, const QString &text);
