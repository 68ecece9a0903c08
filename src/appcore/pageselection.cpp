/*
 * Turns the figures selected on a page into the set of model objects they stand for; as a set it
 * holds an object once, however many of its figures are selected.
 */
#include "appcore/pageselection.h"

#include "diagram/modelview.h"
#include "diagram/relationline.h"
#include "model/relationship.h"

QSet<const TkrModelObject *> SelectedModelObjects(const TkrModelView *page)
{
    QSet<const TkrModelObject *> out;
    if (!page)
        return out;
    for (const TkrDrawObject *f : page->Selection()) {
        // A relationship's line names its object through its own accessor.
        if (const auto *line = dynamic_cast<const TkrRelation *>(f))
            out.insert(line->Instance());
        else if (const TkrModelObject *o = f->ModelObject())
            out.insert(o);
    }
    return out;
}
