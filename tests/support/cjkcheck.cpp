#include "support/cjkcheck.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QTextLayout>

#include <algorithm>

namespace krtest {

QString registerNotoSansCjk()
{
    static const QString family = [] {
        const QString file = QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
        if (!QFile::exists(file))
            return QString();
        const int id = QFontDatabase::addApplicationFont(file);
        if (id < 0)
            return QString();
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        const QString jp = QStringLiteral("Noto Sans CJK JP");
        return families.contains(jp) ? jp : (families.isEmpty() ? QString() : families.first());
    }();
    return family;
}

bool familySupportsJapanese(const QString &family)
{
    return QFontDatabase::writingSystems(family).contains(QFontDatabase::Japanese);
}

QList<QRawFont> fontsUsedFor(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QList<QRawFont> fonts;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        // Glyph 0 is the "missing glyph" box of a font.
        for (const quint32 glyph : run.glyphIndexes())
            EXPECT_NE(glyph, 0u) << text.toStdString() << " in " << run.rawFont().familyName().toStdString();
        fonts.append(run.rawFont());
    }
    return fonts;
}

bool drawnInJapaneseFont(const QString &text, const QFont &font)
{
    const QList<QRawFont> fonts = fontsUsedFor(text, font);
    EXPECT_FALSE(fonts.isEmpty()) << text.toStdString();
    return std::any_of(fonts.begin(), fonts.end(),
                       [](const QRawFont &f) { return familySupportsJapanese(f.familyName()); });
}

Ink inkIn(const QImage &image, const QRect &area)
{
    Ink ink;
    const QRect r = area.intersected(image.rect());
    for (int x = r.left(); x <= r.right(); ++x) {
        bool any = false;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            if (qGray(image.pixel(x, y)) < 128) {
                ++ink.pixels;
                any = true;
            }
        }
        ink.columns += any ? 1 : 0;
    }
    return ink;
}

} // namespace krtest
