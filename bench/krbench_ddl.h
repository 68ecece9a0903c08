#pragma once
// krbench ddl FILE.zev TYPE OUT.sql: the whole forward-engineering script of
// a model file for a target type, saved as the save command saves it.

#include <QString>

#include "krbench_types.h"

struct TkrModelDocumentData;
// Loads a model file and retargets it to the named type as a type change
// does (statements follow the type, data types stay). False, with a message
// naming job, for an unknown type.
bool LoadModelForType(const char *job, const QString &file, const QString &typeName, TkrModelDocumentData &doc);

int RunDDLJob(const QString &file, const QString &type, const QString &out);
