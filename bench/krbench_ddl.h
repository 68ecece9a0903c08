#pragma once
// krbench ddl FILE.zev TYPE OUT.sql: the whole forward-engineering script of
// a model file for a target type, saved as the save command saves it.

#include <QString>

int RunDDLJob(const QString &file, const QString &type, const QString &out);
