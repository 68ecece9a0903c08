#pragma once
// The display settings of the view menu: each belongs to one page and is
// saved with it; a change on the main page also becomes the option that new
// pages start from.

#include "common/krtypes.h"
#include "common/krmisc.h"

class TkrModelView;

enum class TkrDisplayToggle { Shadow, Page, Cardinality, Verb, ViewRelation, Grid, AjustGrid };

// The page's current flag.
bool DisplayFlag(const TkrModelView &view, TkrDisplayToggle which);
// Flips the page's flag (whatever a menu's check mark says); on the main page
// the option follows.
void ToggleDisplay(TkrModelView &view, TkrDisplayToggle which);
// The detail level of the boxes; on the main page the option follows.
void ChangeShowLevel(TkrModelView &view, TkrShowLevel level);
// The background of the model the page shows (logical or physical); on the
// main page the option follows.
void ChangeBackColor(TkrModelView &view, TColor rgb);
// The notation of the model the page shows (logical or physical); on the
// main page the option follows, so the other model's notation stays apart.
void ChangeERDType(TkrModelView &view, TkrERDType type);
