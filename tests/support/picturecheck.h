#pragma once
// Comparing icons by what they draw.

#include "controls/krimagelist.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QRect>

namespace krtest {

// An icon drawn at size over a background colour.
inline QImage iconImage(const QIcon &icon, int size, QColor background = Qt::transparent)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter p(&image);
    icon.paint(&p, QRect(0, 0, size, size));
    return image;
}

// Whether two icons draw the same pixels at size.
inline bool samePicture(const QIcon &a, const QIcon &b, int size = 16)
{
    return !a.isNull() && !b.isNull() && iconImage(a, size) == iconImage(b, size);
}

// Whether a 16 px icon drawn over background stands somewhere inside area of
// a screen shot.
inline bool showsPicture(const QImage &shot, const QRect &area, const QIcon &icon, QColor background)
{
    const QImage want = iconImage(icon, 16, background).convertToFormat(QImage::Format_RGB32);
    const QImage in = shot.convertToFormat(QImage::Format_RGB32);
    const QRect r = area.intersected(in.rect());
    for (int x = r.left(); x + 16 <= r.right() + 1; ++x)
        for (int y = r.top(); y + 16 <= r.bottom() + 1; ++y)
            if (in.copy(x, y, 16, 16) == want)
                return true;
    return false;
}

// The program's two image lists, as the main window makes them, for windows
// tested without a main window.
struct ProgramImages
{
    TkrImageList main{QSize(16, 16)};
    TkrImageList button{QSize(20, 20)};
    ProgramImages()
    {
        main.LoadDefaults();
        button.Assign(main);
        TkrImageList::SetProgramLists(&main, &button);
    }
    ~ProgramImages() { TkrImageList::SetProgramLists(nullptr, nullptr); }
};

} // namespace krtest
