#pragma once
// krbench convert FILE.zev TYPE [OUT.zev]: the model's data types and date defaults
// converted to TYPE through its own maps, as the model properties do, and
// written to OUT.zev when given; what changed goes to stderr.
// krbench dictfiles FILE.zev DIR: the model's five conversion tables, the
// name dictionary grown to 20,000 rows from the model's names, each written
// and read back as .xml, .txt and .csv in DIR.

#include <QString>

// Converts the model to TYPE as the model-properties dialog does; OUT, when
// given, takes the converted model.
int RunConvertJob(const QString &file, const QString &typeName, const QString &out = QString());
int RunDictFilesJob(const QString &file, const QString &dir);
