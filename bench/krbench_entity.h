#pragma once
// krbench entity FILE.zev NAME: opens the entity editor on the entity NAME and
// registers a type change of its first key column, the propagation to the
// child tables answered Yes.

#include <QString>

int RunEntityJob(const QString &file, const QString &name);
