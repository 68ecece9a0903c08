#pragma once
// krbench excel-import TYPE ENTITIES.xlsx [INDEXES.xlsx [VIEWS.xlsx]]: definition
// workbooks read into a new model with the completion steps on, through the
// shipped templates.

#include <QStringList>

int RunExcelImportJob(const QStringList &args);
