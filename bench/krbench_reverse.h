#pragma once
// krbench reverse TYPE CONNINFO [OUT.zev]: a whole database read into a model
// by the catalogue module of the target type (postgresql, mysql).

#include <QString>
#include <QStringList>

int RunReverseJob(const QStringList &args);
// krbench reverse-run TYPE CONNINFO [OUT.zev]: the chosen-object run over
// every table, view and routine of the schema, with the boxes placed.
int RunReverseRunJob(const QStringList &args);
