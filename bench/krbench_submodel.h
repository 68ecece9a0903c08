#pragma once
// krbench submodel FILE.zev: a new page made from the first entity with every
// entity linked to it, figures copied from the main page.
// krbench properties FILE.zev TYPE: the model's target type changed as the
// model-properties dialog does with both conversions ticked, the view texts
// rewritten when SQL Server is involved.

#include <QString>

int RunSubModelJob(const QString &file);
int RunPropertiesJob(const QString &file, const QString &typeName);
