#pragma once
// krbench import FILE TYPE [OUT.zev]: a DDL script read into a new model with
// the inferences on; the model is saved when OUT.zev is given.

#include <QStringList>

int RunImportJob(const QStringList &args);
