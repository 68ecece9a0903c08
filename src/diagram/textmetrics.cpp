#include "diagram/textmetrics.h"

#include <QHash>

#include <memory>

#include "common/krutils.h"

namespace {

struct MetricsKey
{
    TkrFont font;
    int ppi;
    bool operator==(const MetricsKey &o) const { return ppi == o.ppi && font == o.font; }
};

size_t qHash(const MetricsKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.font.Name, k.font.Size, k.font.Bold, k.font.Italic, k.font.Underline,
                      k.font.StrikeOut, k.ppi);
}

QHash<MetricsKey, std::shared_ptr<QFontMetrics>> &Cache()
{
    static QHash<MetricsKey, std::shared_ptr<QFontMetrics>> cache;
    return cache;
}

} // namespace

int ZoomPixelsPerInch(double zoom)
{
    return int(KrRound(zoom * 96.0));
}

static QFont FontAtPpi(const TkrFont &font, int ppi)
{
    QFont f = font.toQFont();
    // Rounded like a Windows font height: MulDiv(size, ppi, 72).
    const int size = font.Size > 0 ? font.Size : 9;
    f.setPixelSize(std::max(1, int((qint64(size) * ppi + 36) / 72)));
    return f;
}

QFont ZoomFont(const TkrFont &font, double zoom)
{
    return FontAtPpi(font, ZoomPixelsPerInch(zoom));
}

const QFontMetrics &ZoomFontMetrics(const TkrFont &font, double zoom)
{
    const MetricsKey key{font, ZoomPixelsPerInch(zoom)};
    auto &cache = Cache();
    auto it = cache.constFind(key);
    if (it == cache.constEnd())
        it = cache.insert(key, std::make_shared<QFontMetrics>(FontAtPpi(font, key.ppi)));
    return **it;
}

int ZoomTextWidth(const TkrFont &font, double zoom, const QString &text)
{
    return ZoomFontMetrics(font, zoom).horizontalAdvance(text);
}

int ZoomTextHeight(const TkrFont &font, double zoom)
{
    return ZoomFontMetrics(font, zoom).height();
}

void ClearTextMetricsCache()
{
    Cache().clear();
}
