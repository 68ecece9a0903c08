#pragma once
// Relationships for the workbook import's window tests, kept out of their
// file: the report item kinds there share enumerator names with the
// relationship types.

#include <QString>
#include <QStringList>

class TkrEntityInstance;
class TkrModelInstance;

namespace importtest {

enum class TRelationKind { Identifying, NonIdentifying, ManyToMany };

// A relationship of the kind between parent and child, with its physical name.
void Relate(TkrModelInstance *m, TkrEntityInstance *parent, TkrEntityInstance *child, TRelationKind kind,
            const QString &name);
// The model's relationships, "name kind parent→child" each, sorted.
QStringList Relationships(const TkrModelInstance *m);

} // namespace importtest
