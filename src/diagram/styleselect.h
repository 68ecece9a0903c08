#pragma once
// Restyling the selected figures of a page: which controls a selection
// enables, the values the first figure shows, and applying the chosen values
// figure kind by figure kind.

#include "common/krmisc.h"
#include "diagram/basestyle.h"
#include "diagram/shapes.h"

class TkrDrawObject;
class TkrModelView;

// Which controls the selection enables (the union over its figures).
struct TkrStyleControls
{
    bool BrushColor = false, LineColor = false, BrushStyle = false, LineStyle = false, LineWidth = false;
    bool LineEnds = false, AttrFont = false, FKFont = false;
};

struct TkrStyleValues
{
    TkrBrush Brush;
    TkrPen Pen;
    TkrFont Font, AttrFont, FKFont;
    // -1: the list has no selection, the figure keeps its line end.
    int StartStyle = -1, EndStyle = -1;
};

TkrStyleControls StyleControlsFor(const TkrModelView &view);
// The values of the first selected figure: its fonts, line ends, and the
// colour pair of where its model object is shown.
TkrStyleValues StyleValuesOf(const TkrDrawObject *first);
// Gives every selected figure the values its kind takes, marks the model
// modified and repaints the figures.
void ApplyStyleToSelection(TkrModelView &view, const TkrStyleValues &v);
