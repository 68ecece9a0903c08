#pragma once
// The printing job of krbench.

#include <QString>

// krbench print FILE.zev: records the main page's paper pages at 25, 100 and
// 200 per cent, then writes them to PDF once re-using a recording (as after
// the print dialog) and once recording again.
int RunPrintJob(const QString &file);
