// The main menu bar in the application colour, items included.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QMainWindow>
#include <QMenuBar>

#include "app/menubarstyle.h"

using namespace Qt::StringLiterals;

namespace {

TEST(MenuBarStyle, BarAndItemsAreDrawnInTheApplicationColour)
{
    EXPECT_EQ(ApplicationBarColor().rgb(), QColor(0xD0, 0xEA, 0xD0).rgb()); // $D0EAD0, BGR
    QMainWindow w;
    w.resize(600, 200);
    QMenuBar *bar = w.menuBar();
    bar->addMenu(u"ファイル(&F)"_s);
    bar->addMenu(u"表示(&V)"_s);
    ApplyMenuBarStyle(bar);
    w.show();
    const QImage img = bar->grab().toImage();
    ASSERT_TRUE(img.save(QCoreApplication::applicationDirPath() + u"/krerano-menubar.png"_s));
    const QRect item = bar->actionGeometry(bar->actions().first());
    // A corner of the first item and the empty bar at its right end.
    for (const QPoint &p : {item.topLeft() + QPoint(1, 1), QPoint(img.width() - 10, img.height() / 2)})
        EXPECT_EQ(QColor(img.pixel(p)).rgb(), ApplicationBarColor().rgb()) << p.x() << "," << p.y();
}

} // namespace
