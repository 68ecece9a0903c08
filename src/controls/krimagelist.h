#pragma once
// The program's pictures by image position. Positions are fixed: the object
// type codes double as positions, and commands keep theirs in their tables.
// The main window owns the two program-wide lists: the main one (16 px icons
// of commands, tree nodes and windows) and the button one (20 px, the command
// buttons of dialogs), filled from the main one.

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QStyledItemDelegate>

class QAction;
class QPainter;

// Positions whose meaning code relies on beyond a command table.
enum TkrImage : int {
    imgShapeRectangle = 12,
    imgRegister = 18,
    imgExit = 19,
    imgRevert = 20,
    imgDelete = 21,
    imgAdd = 22,
    imgRemove = 23,
    imgPrint = 31,
    imgPrintPreview = 32,
    imgFind = 37,
    imgZoomIn = 38,
    imgZoomOut = 39,
    imgCompare = 54,
    imgProgram = 93,
    imgNewMark = 109,
    imgPagePrevious = 113,
    imgPageNext = 114,
    imgSaveHistory = 118,
};

class TkrImageList : public QObject
{
    Q_OBJECT

public:
    // An empty list drawing its pictures at size.
    explicit TkrImageList(QSize size, QObject *owner = nullptr);
    ~TkrImageList() override;

    QSize Size() const { return FSize; }
    // The picture at a position; a null icon where the list has none.
    QIcon Icon(int index) const;
    bool Has(int index) const { return FFiles.contains(index); }
    // The positions that hold a picture, ascending.
    QList<int> Positions() const;
    // The program's own set of pictures.
    void LoadDefaults();
    // Takes every picture of another list (the button list at start-up).
    void Assign(const TkrImageList &from);

    // The resource file drawn at a position of the program's set; empty for none.
    static QString FileOf(int index);

    // The main window's lists; null while no main window has made them.
    static TkrImageList *Main();
    static TkrImageList *Button();
    // Makes two lists the program-wide ones; a list leaving clears its place.
    static void SetProgramLists(TkrImageList *main, TkrImageList *button);

private:
    QSize FSize;
    QHash<int, QString> FFiles;
    mutable QHash<int, QIcon> FIcons; // made on first use
};

// The picture of a position in the main window's lists; null without them.
QIcon MainImage(int index);
QIcon ButtonImage(int index);
// Gives an action its image position and the picture there in the main list.
void SetActionImage(QAction *action, int index);
// The same from the button list, for dialog command bars.
void SetButtonImage(QAction *action, int index);

// Draws each row's picture from the main list by the position an item
// model gives in role.
class TkrImageDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    TkrImageDelegate(int role, QObject *parent = nullptr);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    int FRole;
};

// For a delegate that draws a cell's text itself: the cell drawn as the style
// draws it, but without its text. Returns the text; ink is the colour the
// style draws it in.
QString DrawCellWithoutText(QPainter *p, QStyleOptionViewItem &opt, QColor *ink);
// The colour square of a DB mapping: its colour inside a one-pixel frame in ink.
void PaintMappingSquare(QPainter *p, const QRect &box, const QColor &ink, const QColor &colour);
