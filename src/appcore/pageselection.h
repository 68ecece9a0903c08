#pragma once
// The model objects whose figures are selected on a page.

#include <QSet>

class TkrModelObject;
class TkrModelView;

// Entities, views, relationships and subtypes selected on page; empty for
// no page.
QSet<const TkrModelObject *> SelectedModelObjects(const TkrModelView *page);
