#pragma once
// Which model, logical or physical or both, shows an object: set for the
// selected figures or one attribute row, and the relationship names and
// logical-only marks that follow from the show types of the key columns.

#include "common/krtypes.h"

class TkrModelInstance;
class TkrModelView;

// Gives every nameless relationship a constraint name (the option's prefix or
// suffix around "PARENT_CHILD", cut to the target's limit, numbered when
// taken) and, unless relationships are made in the logical model only, marks
// logical-only each relationship whose migrated key is logical-only.
void ChangeRelationShowType(TkrModelInstance *model);
// The naming step alone, for the relationship editor's close.
void NameUnnamedRelations(TkrModelInstance *model);

// The selected figures, in selection order, take the show type: an entity
// box with all its attributes (and the relationships follow), views,
// relationships, subtypes and free figures; links are left alone.
void SetSelectionShowType(TkrModelView *view, TkrShowType value);

// Whether one attribute row of an entity shown in both models is selected.
bool CanSetAttrShowType(const TkrModelView *view);
// The first selected attribute row takes the show type.
void SetSelectedAttrShowType(TkrModelView *view, TkrShowType value);
