#pragma once
#include <QElapsedTimer>
#include <QString>

// Start-up with a model, as the program does it, against a plain load of
// the same file. started: when the program began.
int RunStartupJob(const QString &file, const QElapsedTimer &started);
// Resident memory of the program with its main window alone, with a model
// window open, and after that window has closed.
int RunCloseJob(const QString &file, const QElapsedTimer &started);
