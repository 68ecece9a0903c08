#pragma once
// krbench convert FILE.zev TYPE: the model's data types and date defaults
// converted to TYPE through its own maps, as the model properties do.
// krbench dictfiles FILE.zev DIR: the model's five conversion tables, the
// name dictionary grown to 20,000 rows from the model's names, each written
// and read back as .xml, .txt and .csv in DIR.

#include <QString>

int RunConvertJob(const QString &file, const QString &typeName);
int RunDictFilesJob(const QString &file, const QString &dir);
