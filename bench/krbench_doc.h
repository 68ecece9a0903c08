#pragma once
// The document jobs of krbench: opening a model with its figures, placing
// boxes for objects without one, moving a selection and pasting.

#include <QStringList>

// krbench open FILE.zev: TkrModel opens the file as the program does (lock,
// pages, figures); the plain model load is timed in the same run.
// krbench place FILE.zev: boxes for every entity and view, as after an import.
// krbench move FILE.zev N: a selection of N boxes moved once.
// krbench paste FILE.zev N: N entities with the relationships among them
// copied and pasted into the same page.
int RunDocJob(const QString &job, const QStringList &args);
