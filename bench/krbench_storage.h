#pragma once
// The storage jobs of krbench.

#include <QList>
#include <QString>

class TkrModelInstance;
class TkrEntityInstance;

// gen --tablespaces T --partitions P: T tablespaces that every table and
// index storage names one of; entity 0 range-list partitioned into P
// partitions of four sub-partitions each.
void GenerateStorage(TkrModelInstance &m, const QList<TkrEntityInstance *> &entities, int tablespaces,
                     int partitions);

// krbench storage FILE.zev: the storage frame's Init for a table and for an
// index, and GetValues plus SetValues of entity 0's storage.
int RunStorageJob(const QString &file);
