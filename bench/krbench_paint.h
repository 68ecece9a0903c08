#pragma once
// The diagram side of krbench: the page `gen` writes and the paint job.

#include <QList>
#include <QString>

#include <memory>

class TkrDiagram;
class TkrRectObject;
struct TkrModelDocumentData;

// A diagram for a generated model: one page at the key-and-foreign-key level
// holding a box for every entity and view, laid out left to right in rows.
// The caller stores it into the document (StoreDiagram) and frees it before
// the model.
std::unique_ptr<TkrDiagram> BuildBoxPage(TkrModelDocumentData &doc);
// Puts boxes in rows from the page's top-left corner, 32 units apart.
void LayoutBoxes(const QList<TkrRectObject *> &boxes);

// krbench paint FILE.zev: paints the first page into offscreen images, a
// 1920x1080 window at zoom 1 over several places and the whole used extent
// at zoom 0.25, and prints one job line for each.
int RunPaintJob(const QString &file);
