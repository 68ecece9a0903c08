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

// The metrics of one font and zoom, and the widths of the texts measured
// with them: shaping a text costs far more than looking it up, and a model
// repeats its names and types from box to box.
struct Metrics
{
    explicit Metrics(const QFont &font)
        : FM(font)
    {
    }
    QFontMetrics FM;
    QHash<QString, int> Widths;
};
constexpr qsizetype kMaxWidths = 250000;

QHash<MetricsKey, std::shared_ptr<Metrics>> &Cache()
{
    static QHash<MetricsKey, std::shared_ptr<Metrics>> cache;
    return cache;
}

Metrics &MetricsOf(const TkrFont &font, double zoom);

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

namespace {
Metrics &MetricsOf(const TkrFont &font, double zoom)
{
    const MetricsKey key{font, ZoomPixelsPerInch(zoom)};
    auto &cache = Cache();
    auto it = cache.constFind(key);
    if (it == cache.constEnd())
        it = cache.insert(key, std::make_shared<Metrics>(FontAtPpi(font, key.ppi)));
    return **it;
}
} // namespace

const QFontMetrics &ZoomFontMetrics(const TkrFont &font, double zoom)
{
    return MetricsOf(font, zoom).FM;
}

int ZoomTextWidth(const TkrFont &font, double zoom, const QString &text)
{
    Metrics &m = MetricsOf(font, zoom);
    const auto it = m.Widths.constFind(text);
    if (it != m.Widths.cend())
        return *it;
    if (m.Widths.size() >= kMaxWidths)
        m.Widths.clear();
    const int width = m.FM.horizontalAdvance(text);
    m.Widths.insert(text, width);
    return width;
}

int ZoomTextHeight(const TkrFont &font, double zoom)
{
    return ZoomFontMetrics(font, zoom).height();
}

void ClearTextMetricsCache()
{
    Cache().clear();
}
