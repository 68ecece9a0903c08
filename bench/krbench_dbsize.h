#pragma once
// The size estimate of every entity of a model, and its workbook.

#include <QStringList>

// dbsize FILE.zev [OUT.xlsx]
int RunDBSizeJob(const QStringList &args);
