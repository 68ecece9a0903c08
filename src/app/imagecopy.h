#pragma once
// The diagram, or a rectangle of it, as a picture on the clipboard: SVG for
// documents that take vector pictures and PNG of the same drawing for the
// rest.

#include "diagram/geometry.h"

#include <QSize>

class QMimeData;
class QPainter;
class TkrModelView;

// The picture's size for a rectangle in model units at scale z: each side
// truncated plus one pixel.
QSize ImageCopySize(const TRect &R, double z);
// Draws the visible figures that meet R: free shapes, then links, then boxes,
// shifted by R's corner and scaled by z.
void DrawImageCopy(const TkrModelView &view, QPainter &p, const TRect &R, double z);
// Both formats of the picture in one clipboard item (owned by the caller
// until it goes to the clipboard).
QMimeData *ImageCopyMime(const TkrModelView &view, const TRect &R, double z);
// Puts the picture on the clipboard.
void CopyToImage(const TkrModelView &view, const TRect &R, double z);
