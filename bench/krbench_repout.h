#pragma once
// krbench report FILE.zev REPORTNAME OUTDIR [--type 0|1]: the definition
// document of a shipped report definition for every object of its kind,
// one workbook or a file per object; items are the objects written.

#include <QStringList>

int RunReportOutputJob(const QStringList &args);
