/*
 * Puts relationships into a model for the import tests and reads a model's relationships back as
 * text lines to compare, mapping the tests' own kinds to the model's relation types.
 */
#include "reversegui/relationtestutil.h"

#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/relationship.h"

using namespace Qt::StringLiterals;

namespace importtest {

void Relate(TkrModelInstance *m, TkrEntityInstance *parent, TkrEntityInstance *child, TRelationKind kind,
            const QString &name)
{
    auto *r = new TkrRelationInstance(m, m->MaxID(), parent, child);
    r->SetRelationType(kind == TRelationKind::Identifying      ? rtIdentifying
                       : kind == TRelationKind::NonIdentifying ? rtNonIdentifying
                                                               : rtMoreToMore);
    r->SetPhysicalName(name);
}

QStringList Relationships(const TkrModelInstance *m)
{
    // Indexed by the relation type's numeric value, so the order here must follow that enum.
    static const char *kinds[] = {"identifying", "non-identifying", "many-to-many", "view"};
    QStringList out;
    for (const TkrRelationInstance *r : m->Relations())
        out << u"%1 %2 %3→%4"_s.arg(r->PhysicalName(), QLatin1String(kinds[r->RelationType()]),
                                   r->ParentEntity()->PhysicalName(), r->ChildEntity()->PhysicalName());
    // Sorting lets a test compare with a fixed list whatever order the model holds them in.
    out.sort();
    return out;
}

} // namespace importtest
