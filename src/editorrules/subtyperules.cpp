/*
 * Moves a subtype's settings between the model object and a plain input struct, one function for
 * each direction. The column travels as a position in the parent's attribute list, so that list
 * must keep its order between the read and the write.
 */
#include "editorrules/subtyperules.h"

#include <algorithm>

#include "common/krutils.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/subtype.h"

TkrSubTypeInput ReadSubType(const TkrSubTypeInstance &s)
{
    TkrSubTypeInput in;
    if (s.SubTypeAttribute() && s.ParentEntity())
        in.Column = int(s.ParentEntity()->Attributes().IndexOf(s.SubTypeAttribute())) + 1;
    in.Type = int(s.SubTypeType());
    in.ShowType = int(s.ShowType());
    in.Definition = s.Definition();
    return in;
}

void WriteSubType(TkrSubTypeInstance &s, const TkrSubTypeInput &in)
{
    TkrAttribute *column = nullptr;
    // Position 1 is item 0; position 0, one past the end or a missing parent stores no attribute.
    if (TkrEntityInstance *p = s.ParentEntity(); p && in.Column > 0 && in.Column <= p->Attributes().Count())
        column = p->Attributes().GetItem(in.Column - 1);
    s.SetSubTypeAttribute(column);
    s.SetSubTypeType(in.Type == 1 ? rtSubTypeN : rtSubTypeD);
    s.SetShowType(TkrShowType(std::clamp(in.ShowType, 0, 2)));
    s.SetDefinition(TrimBlank(in.Definition));
}
