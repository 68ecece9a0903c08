#pragma once
// Text measured the way figures are drawn: on a 96 dpi surface at the page's
// zoom, so that a font of S points is Round(S x Round(96 x zoom) / 72) pixels
// high. Metrics are cached per font and zoom; measuring is on every path that
// sizes or hit-tests a box, and building a QFontMetrics is not cheap.

#include <QFont>
#include <QFontMetrics>

#include "common/krmisc.h"

// The pixels per inch a zoom draws at.
int ZoomPixelsPerInch(double zoom);
// The font sized in pixels for a zoom (zoom 1: measuring in model units).
QFont ZoomFont(const TkrFont &font, double zoom);
// Cached metrics of ZoomFont(font, zoom). The reference stays valid until
// ClearTextMetricsCache.
const QFontMetrics &ZoomFontMetrics(const TkrFont &font, double zoom);
// Width and height of a text as the figures measure it.
int ZoomTextWidth(const TkrFont &font, double zoom, const QString &text);
int ZoomTextHeight(const TkrFont &font, double zoom);
// Drops every cached metric (after fonts were installed or substituted).
void ClearTextMetricsCache();
