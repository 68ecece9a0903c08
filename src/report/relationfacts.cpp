/*
 * Flattens one relationship into a TkrRelationFacts value, with Parent and Child left as pointers
 * to entities the result does not own.
 */
#include "report/relationfacts.h"

#include "model/entity.h"
#include "model/relationship.h"

TkrRelationFacts RelationFacts(const TkrModelObject *relation)
{
    // The downcast is unchecked, so another kind of object or a null pointer is undefined
    // behaviour here.
    const auto *r = static_cast<const TkrRelationInstance *>(relation);
    TkrRelationFacts f;
    f.Parent = r->ParentEntity();
    f.Child = r->ChildEntity();
    f.PhysicalName = r->PhysicalName();
    f.Definition = r->Definition();
    f.VerbPtoC = r->VerbPtoC();
    f.VerbCtoP = r->VerbCtoP();
    f.RelationType = r->RelationType();
    f.Cardinality = r->Cardinality();
    f.CardinalityConst = r->CardinalityConst();
    f.NotNulls = r->NotNulls();
    f.ShowType = r->ShowType();
    // Same order as Actions: index 2 is the parent's delete, 5 the child's.
    const TkrRIAction actions[6] = {r->ParentInsert(), r->ParentUpdate(), r->ParentDelete(),
                                    r->ChildInsert(),  r->ChildUpdate(),  r->ChildDelete()};
    for (int i = 0; i < 6; ++i)
        f.Actions[i] = actions[i];
    // Without a parent KeyColumns stays empty.
    if (f.Parent) {
        for (const TkrAttribute *p : f.Parent->Attributes())
            if (const TkrAttribute *c = r->GetChildAttr(p))
                f.KeyColumns.append({p->ColumnName(), c->ColumnName()});
    }
    return f;
}
