#pragma once
// Checks that rendered Japanese text really comes out in a font with Japanese
// glyphs, and a fixed CJK font for tests that measure text.

#include <QFont>
#include <QImage>
#include <QList>
#include <QRawFont>
#include <QRect>
#include <QString>

namespace krtest {

// Registers Noto Sans CJK JP from the installed fonts-noto-cjk by file, once,
// so that metrics and glyphs are the same on every machine. Returns its
// family name; empty when the file is missing.
QString registerNotoSansCjk();

// Whether a font family has Japanese glyphs.
bool familySupportsJapanese(const QString &family);

// The fonts the text engine really uses for a text after fallback. Fails the
// current test for any glyph drawn as the missing-glyph box.
QList<QRawFont> fontsUsedFor(const QString &text, const QFont &font);

// Whether some font the text is drawn in has Japanese glyphs.
bool drawnInJapaneseFont(const QString &text, const QFont &font);

// Dark pixels of an area and the number of distinct columns they fall in.
struct Ink
{
    int pixels = 0;
    int columns = 0;
};
Ink inkIn(const QImage &image, const QRect &area);

} // namespace krtest
