#pragma once
// What every fuzz target that reads into a model checks after each input.

#include <QSet>
#include <QString>

#include <cstdio>
#include <cstdlib>

#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/relationship.h"

namespace krfuzz {

[[noreturn]] inline void Fail(const char *what, const QString &detail = QString())
{
    std::fprintf(stderr, "%s %s\n", what, qPrintable(detail));
    std::abort();
}

// Every index holds columns of its own table and every relationship joins
// tables of the model. Returns the model's tables for the target's own checks.
inline QSet<const TkrEntityInstance *> CheckModelHolds(const TkrModelInstance &m)
{
    QSet<const TkrEntityInstance *> entities;
    for (TkrEntityInstance *e : m.Entities())
        entities.insert(e);
    for (TkrEntityInstance *e : m.Entities()) {
        QSet<const TkrAttribute *> own;
        for (TkrAttribute *a : e->Attributes())
            own.insert(a);
        for (TkrIndex *x : e->Indexes())
            for (TkrAttribute *a : x->Columns())
                if (!own.contains(a))
                    Fail("an index holds a column of another table:", x->PhysicalName());
    }
    for (TkrRelationInstance *r : m.Relations())
        if (!entities.contains(r->ParentEntity()) || !entities.contains(r->ChildEntity()))
            Fail("a relationship joins a table that is gone:", r->PhysicalName());
    return entities;
}

} // namespace krfuzz
