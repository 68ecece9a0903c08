#pragma once
// The printing job of krbench.

#include <QString>

// krbench print FILE.zev [ZOOM]: records the main page's paper pages at 25,
// 100 and 200 per cent, then writes them to PDF once re-using a recording (as
// after the print dialog) and once recording again. With ZOOM: one print at
// that scale, recorded and written once, as a user prints; with OUT.pdf too,
// that PDF is kept (to compare the printed pages of two builds).
int RunPrintJob(const QString &file, int onlyZoom = 0, const QString &keep = QString());
