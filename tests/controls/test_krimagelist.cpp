// The program's picture set: every position that windows, trees and commands
// use has its own picture, crisp at the sizes drawn, and a contact sheet of
// the whole set to look at.

#include "controls/krimagelist.h"

#include "support/picturecheck.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QTreeView>

namespace {

// The positions the windows and tables rely on, with what each stands for.
const struct
{
    // Numbers 55, 81 to 87 and 99 are not listed; 55 and 99 are checked further down to have no
    // picture. A new entry here makes the first test demand a picture for it at 16 and 32 pixels.
    int Index;
    // Appears only in the trace of a failing check, so changing the wording changes no result.
    const char *Meaning;
} kNamed[] = {
    {0, "select tool"},
    {1, "attribute tool"},
    {2, "entity tool"},
    {3, "view tool"},
    {4, "subtype tool, IDEF1X"},
    {5, "identifying relationship, IDEF1X; relationship"},
    {6, "non-identifying relationship, IDEF1X"},
    {7, "many-to-many relationship, IDEF1X"},
    {8, "subtype tool, IE"},
    {9, "identifying relationship, IE"},
    {10, "non-identifying relationship, IE"},
    {11, "many-to-many relationship, IE"},
    {12, "rectangle; shape dialog"},
    {13, "rounded rectangle"},
    {14, "ellipse"},
    {15, "line"},
    {16, "text"},
    {17, "connector"},
    {18, "register"},
    {19, "exit"},
    {20, "revert"},
    {21, "delete"},
    {22, "add"},
    {23, "remove row"},
    {24, "add object to the list"},
    {25, "remove object from the list"},
    {26, "move up"},
    {27, "move down"},
    {28, "new file; long-text box"},
    {29, "open; import"},
    {30, "save; export"},
    {31, "print"},
    {32, "print preview"},
    {33, "undo"},
    {34, "cut"},
    {35, "copy"},
    {36, "paste"},
    {37, "find"},
    {38, "zoom in"},
    {39, "zoom out"},
    {40, "zoom to fit"},
    {41, "align left"},
    {42, "align right"},
    {43, "centre horizontally"},
    {44, "align top"},
    {45, "align bottom"},
    {46, "centre vertically"},
    {47, "space horizontally"},
    {48, "space vertically"},
    {49, "forward engineering; script runner"},
    {50, "reverse engineering"},
    {51, "database comparison"},
    {52, "apply change (import)"},
    {53, "export change"},
    {54, "compare"},
    {56, "apply no change"},
    {57, "first file wins"},
    {58, "second file wins"},
    {59, "cascade windows"},
    {60, "tile windows top to bottom"},
    {61, "tile windows side by side"},
    {62, "default"},
    {63, "rule"},
    {64, "domain"},
    {65, "domain group, domains folder"},
    {66, "entity"},
    {67, "entities folder"},
    {68, "view"},
    {69, "views folder"},
    {70, "index"},
    {71, "index folder"},
    {72, "attribute"},
    {73, "attribute folder"},
    {74, "relationship list, IDEF1X"},
    {75, "relationship list, IE"},
    {76, "sub-model"},
    {77, "sub-models folder"},
    {78, "dictionary"},
    {79, "colour and font of figures"},
    {80, "base colours"},
    {88, "add tables and columns"},
    {89, "add sub-query"},
    {90, "alias"},
    {91, "tablespace"},
    {92, "generate data"},
    {93, "program; dialogs"},
    {94, "search backward"},
    {95, "search forward"},
    {96, "code set"},
    {97, "code sets folder"},
    {98, "restore before delete"},
    {100, "execute"},
    {101, "buffer pool"},
    {102, "procedure"},
    {103, "function"},
    {104, "trigger"},
    {105, "redo"},
    {106, "DB mapping"},
    {107, "arrange all"},
    {108, "in-memory column store"},
    {109, "new mark"},
    {110, "open stored program"},
    {111, "stored programs"},
    {112, "model validation"},
};

// Counts the pixels that are not fully transparent, so the faint pixels of a smoothed edge count
// like solid ones.
int Opaque(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0;
    return count;
}

// The bottom and right of a QRect are its last row and column, hence the <= in both loops. The
// area must lie inside the image. Any deviation from pure white counts, including the pale edges
// of smoothed text.
int NotWhite(const QImage &image, const QRect &area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += image.pixel(x, y) != qRgb(255, 255, 255);
    return count;
}

// Hashes the raw pixel bytes but not the size or the format, so digests can be compared only
// between images that share both.
QByteArray Digest(const QImage &image)
{
    return QCryptographicHash::hash(
        QByteArrayView(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes()),
        QCryptographicHash::Sha1);
}

class ImageList : public ::testing::Test
{
protected:
    // Each test gets a freshly loaded list, so changes made by one do not reach the next.
    void SetUp() override { list.LoadDefaults(); }
    TkrImageList list{QSize(16, 16)};
};

TEST_F(ImageList, EveryNamedPositionHasAPictureAtBothSizes)
{
    for (const auto &n : kNamed) {
        SCOPED_TRACE(n.Meaning);
        const QIcon icon = list.Icon(n.Index);
        ASSERT_FALSE(icon.isNull()) << n.Index;
        for (int size : {16, 32}) {
            const QPixmap pm = icon.pixmap(size, size);
            ASSERT_FALSE(pm.isNull()) << n.Index << " at " << size;
            // QIcon may return a smaller pixmap than the one asked for, so the size is checked
            // apart from the null test.
            EXPECT_EQ(pm.size(), QSize(size, size)) << n.Index;
            // Drawn, and not a solid block.
            const int opaque = Opaque(krtest::iconImage(icon, size));
            // The integer division gives 21 for 16 pixels and 85 for 32, so at least 22 or 86
            // pixels must be drawn. A nearly empty picture fails.
            EXPECT_GT(opaque, size * size / 12) << n.Index << " at " << size;
        }
    }
}

TEST_F(ImageList, NoTwoPositionsLookTheSame)
{
    // Every position of the set stands for a thing of its own.
    for (int size : {16, 32}) {
        // Starts empty for each size, because two pictures that differ at 32 pixels could still
        // fall together at 16.
        QHash<QByteArray, int> seen;
        for (int index : list.Positions()) {
            const QByteArray d = Digest(krtest::iconImage(list.Icon(index), size));
            EXPECT_FALSE(seen.contains(d)) << index << " draws as " << seen.value(d) << " at " << size;
            // Remembers which position drew this picture, so that the message for a later
            // duplicate can name it.
            seen.insert(d, index);
        }
    }
}

TEST_F(ImageList, PositionsWithoutPictureGiveNullIcons)
{
    // Covers a negative number, two gaps inside the set and a number far beyond its end.
    for (int index : {-1, 55, 99, 100000})
        EXPECT_TRUE(list.Icon(index).isNull()) << index;
    // Position 66 has a picture in a loaded list, so the null icon here comes from the missing
    // LoadDefaults.
    EXPECT_TRUE(TkrImageList(QSize(16, 16)).Icon(66).isNull()); // not loaded
}

TEST_F(ImageList, ButtonListTakesEveryPictureAtItsOwnSize)
{
    TkrImageList buttons(QSize(20, 20));
    // Takes over the pictures but not the size: the list stays at 20 by 20 although its source is
    // 16 by 16.
    buttons.Assign(list);
    EXPECT_EQ(buttons.Size(), QSize(20, 20));
    EXPECT_EQ(buttons.Positions(), list.Positions());
    // Both icons are drawn at 20 pixels, so the size of the list they come from must not affect
    // the picture.
    EXPECT_EQ(krtest::iconImage(buttons.Icon(18), 20), krtest::iconImage(list.Icon(18), 20));
}

TEST_F(ImageList, ProgramListsServeActionsAndLeaveWithTheirOwner)
{
    {
        // These live only to the end of the block, which lets the checks after it see what happens
        // once registered lists are destroyed.
        TkrImageList main(QSize(16, 16)), button(QSize(20, 20));
        main.LoadDefaults();
        button.Assign(main);
        TkrImageList::SetProgramLists(&main, &button);
        QAction a(QStringLiteral("x"));
        // Takes the icon from the main list and also leaves the position on the action as a
        // property.
        SetActionImage(&a, 66);
        EXPECT_EQ(a.property("ImageIndex").toInt(), 66);
        EXPECT_EQ(krtest::iconImage(a.icon(), 16), krtest::iconImage(list.Icon(66), 16));
        // Uses the button list instead, which is why the comparison is made at 20 pixels.
        SetButtonImage(&a, 19);
        EXPECT_EQ(krtest::iconImage(a.icon(), 20), krtest::iconImage(list.Icon(19), 20));
    }
    // A list that is gone is not handed out.
    EXPECT_EQ(TkrImageList::Main(), nullptr);
    EXPECT_EQ(TkrImageList::Button(), nullptr);
    // With no list registered the answer is a null icon, even for a position that has a picture.
    EXPECT_TRUE(MainImage(66).isNull());
}

TEST_F(ImageList, DelegateDrawsThePictureOfTheRowsPosition)
{
    // The delegate receives just a role and a parent, so the pictures it draws have to come from
    // the registered main list.
    TkrImageList::SetProgramLists(&list, nullptr);
    // The items and the delegate must use the same role, or the delegate would find no position to
    // draw.
    constexpr int role = Qt::UserRole + 7;
    QStandardItemModel model;
    for (int image : {66, 70}) {
        auto *item = new QStandardItem(QStringLiteral("item"));
        item->setData(image, role);
        model.appendRow(item);
    }
    QTreeView view;
    view.setModel(&model);
    // A view does not take ownership of its delegate; passing the view as parent gets it deleted.
    view.setItemDelegate(new TkrImageDelegate(role, &view));
    view.resize(200, 100);
    // grab renders the widget into a pixmap, so the view need not be shown on screen.
    const QImage shot = view.viewport()->grab().toImage();
    const QColor base = view.viewport()->palette().base().color();
    EXPECT_TRUE(krtest::showsPicture(shot, view.visualRect(model.index(0, 0)), list.Icon(66), base));
    EXPECT_TRUE(krtest::showsPicture(shot, view.visualRect(model.index(1, 0)), list.Icon(70), base));
    // The same row must not match the other picture, which proves that the comparison can tell the
    // two apart.
    EXPECT_FALSE(krtest::showsPicture(shot, view.visualRect(model.index(1, 0)), list.Icon(66), base));
    // The registration is shared by the whole program, so it is cleared before the fixture's list
    // goes away.
    TkrImageList::SetProgramLists(nullptr, nullptr);
}

// The whole set at 16 and 32 pixels, each with its position below, for
// people to look at: build-test/tests/controls/krerano-icons.png.
TEST_F(ImageList, ContactSheet)
{
    const QList<int> positions = list.Positions();
    constexpr int cols = 16, cellW = 60, cellH = 56;
    // Rounds up so that a part-filled last row gets its space: 33 positions give (33 + 15) / 16 =
    // 3 rows.
    const int rows = int((positions.size() + cols - 1) / cols);
    QImage sheet(cols * cellW, rows * cellH, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    QFont font;
    // A size in pixels keeps the numbers within their 16-pixel strip whatever the screen's
    // resolution.
    font.setPixelSize(11);
    p.setFont(font);
    p.setPen(Qt::black);
    for (int i = 0; i < positions.size(); ++i) {
        // Cells fill from left to right, then down: i = 17 is column 1 of row 1, with its corner
        // at (60, 56).
        const QRect cell((i % cols) * cellW, (i / cols) * cellH, cellW, cellH);
        const QIcon icon = list.Icon(positions[i]);
        // Both pictures are centred on the same height: 12 + 8 and 4 + 16 both give 20 pixels
        // below the top of the cell.
        icon.paint(&p, QRect(cell.left() + 4, cell.top() + 12, 16, 16));
        icon.paint(&p, QRect(cell.left() + 24, cell.top() + 4, 32, 32));
        p.drawText(QRect(cell.left(), cell.top() + 38, cellW, 16), Qt::AlignCenter,
                   QString::number(positions[i]));
    }
    // Painting has to be finished before the image is saved and its pixels are read back.
    p.end();
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/krerano-icons.png");
    ASSERT_TRUE(sheet.save(path, "PNG"));
    // Every cell has its pictures and its number.
    for (int i = 0; i < positions.size(); ++i) {
        const QPoint at((i % cols) * cellW, (i / cols) * cellH);
        // The area spans x from 4 to 55 and y from 4 to 35 of the cell, which takes in both
        // pictures and stops short of the number.
        EXPECT_GT(NotWhite(sheet, QRect(at + QPoint(4, 4), QSize(52, 32))), 40) << positions[i];
        // The strip repeats the rectangle that the number was drawn into, so the two must be
        // changed together.
        EXPECT_GT(NotWhite(sheet, QRect(at + QPoint(0, 38), QSize(cellW, 16))), 5) << positions[i];
    }
}

} // namespace
