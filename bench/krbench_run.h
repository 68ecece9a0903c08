#pragma once
// Forward-engineering jobs: a script run (split and logged without a server,
// or executed on one), model validation, bulk rename and the preview window.

#include <QStringList>

// run FILE.sql TYPE [CONNINFO]
int RunScriptJob(const QStringList &args);
// validate FILE.zev
int RunValidateJob(const QString &file);
// rename FILE.zev: the upper-case preview of every kind and property, then the apply
int RunRenameJob(const QString &file);
// preview FILE.zev TYPE: the assembly and the preview window (needs a QApplication)
int RunPreviewJob(const QString &file, const QString &type);
