/*
 * Maps fixed picture positions to SVG resources and hands out their icons. A static table becomes
 * one shared hash of paths; a list takes that hash in LoadDefaults, or another list's contents in
 * Assign, and turns a path into an icon when the position is first asked for. Two program-wide
 * pointers, set through SetProgramLists, serve the free functions and the item delegate, which get
 * null icons until then. The last two functions are painting helpers that use no list.
 */
#include "controls/krimagelist.h"

#include <QAction>
#include <QApplication>
#include <QPainter>
#include <QPointer>

// The compiled-in icon set lives in a static library: naming its init
// function keeps it in every program that uses the lists.
static void InitIconResources()
{
    // The macro declares an external function, so it has to be expanded outside any namespace;
    // this is why the wrapper stands before the unnamed one.
    Q_INIT_RESOURCE(icons);
}

namespace {

// Position and file (under :/icons/, without ".svg") of every picture of the
// program's set. The files are named for what they show.
const struct
{
    // Stored explicitly because the numbering has gaps: 55, 81 to 87 and 99 have no entry, and a
    // lookup there finds no file. Were a number listed twice, the later entry would win in the
    // hash.
    int Index;
    const char *File;
} kImages[] = {
    {0, "select-arrow"},
    {1, "attribute-tool"},
    {2, "entity-tool"},
    {3, "view-tool"},
    {4, "subtype-idef1x"},
    {5, "relation-ident-idef1x"},
    {6, "relation-nonident-idef1x"},
    {7, "relation-many-idef1x"},
    {8, "subtype-ie"},
    {9, "relation-ident-ie"},
    {10, "relation-nonident-ie"},
    {11, "relation-many-ie"},
    {12, "shape-rectangle"},
    {13, "shape-roundrect"},
    {14, "shape-ellipse"},
    {15, "shape-line"},
    {16, "shape-text"},
    {17, "shape-connector"},
    {18, "register"},
    {19, "exit"},
    {20, "revert"},
    {21, "delete"},
    {22, "add"},
    {23, "remove"},
    {24, "add-to-list"},
    {25, "remove-from-list"},
    {26, "move-up"},
    {27, "move-down"},
    {28, "file-new"},
    {29, "file-open"},
    {30, "file-save"},
    {31, "print"},
    {32, "print-preview"},
    {33, "undo"},
    {34, "cut"},
    {35, "copy"},
    {36, "paste"},
    {37, "find"},
    {38, "zoom-in"},
    {39, "zoom-out"},
    {40, "zoom-fit"},
    {41, "align-left"},
    {42, "align-right"},
    {43, "align-hcenter"},
    {44, "align-top"},
    {45, "align-bottom"},
    {46, "align-vcenter"},
    {47, "space-horizontal"},
    {48, "space-vertical"},
    {49, "forward-engineering"},
    {50, "reverse-engineering"},
    {51, "db-compare"},
    {52, "sync-import"},
    {53, "sync-export"},
    {54, "compare"},
    {56, "sync-none"},
    {57, "priority-file1"},
    {58, "priority-file2"},
    {59, "window-cascade"},
    {60, "window-tile-horizontal"},
    {61, "window-tile-vertical"},
    {62, "default"},
    {63, "rule"},
    {64, "domain"},
    {65, "domain-folder"},
    {66, "entity"},
    {67, "entities-folder"},
    {68, "view"},
    {69, "views-folder"},
    {70, "index"},
    {71, "index-folder"},
    {72, "attribute"},
    {73, "attribute-folder"},
    {74, "relationship-list-idef1x"},
    {75, "relationship-list-ie"},
    {76, "submodel"},
    {77, "submodels-folder"},
    {78, "dictionary"},
    {79, "color-change"},
    {80, "base-style"},
    {88, "add-tables"},
    {89, "add-subquery"},
    {90, "alias"},
    {91, "tablespace"},
    {92, "generate-data"},
    {93, "krerano"},
    {94, "search-backward"},
    {95, "search-forward"},
    {96, "codeset"},
    {97, "codesets-folder"},
    {98, "restore-deleted"},
    {100, "execute"},
    {101, "bufferpool"},
    {102, "procedure"},
    {103, "function"},
    {104, "trigger"},
    {105, "redo"},
    {106, "dbmapping"},
    {107, "auto-layout"},
    {108, "inmemory"},
    {109, "new-mark"},
    {110, "stored-open"},
    {111, "stored-list"},
    {112, "validation"},
    {113, "page-previous"},
    {114, "page-next"},
    {115, "file-save-as"},
    {116, "script-import"},
    {117, "excel-import"},
    {118, "save-history"},
    {119, "report-output"},
    {120, "report-definition"},
    {121, "edit-object"},
    {122, "select-all"},
    {123, "copy-image"},
    {124, "model-properties"},
    {125, "data-migrate"},
    {126, "db-connect"},
    {127, "db-disconnect"},
    {128, "rename"},
    {129, "datatype-map"},
    {130, "datefunc-map"},
    {131, "size-estimate"},
    {132, "datatype-table"},
    {133, "datefunc-table"},
    {134, "name-table"},
    {135, "zev-merge"},
    {136, "options"},
    {137, "editor-options"},
    {138, "window-minimize-all"},
    {139, "window-arrange-icons"},
    {140, "window-close"},
    {141, "help"},
    {142, "about"},
    {143, "zoom-normal"},
    {144, "model-type-switch"},
    {145, "fit-size"},
    {146, "bring-to-front"},
    {147, "bring-forward"},
    {148, "send-backward"},
    {149, "send-to-back"},
    {150, "show-logical-physical"},
    {151, "show-logical"},
    {152, "show-physical"},
    {153, "background-color"},
    {154, "font"},
    {155, "page-number"},
    {156, "page-count"},
    {157, "date"},
    {158, "time"},
    {159, "file-name"},
    {160, "model-name"},
    {161, "title"},
    {162, "author"},
    {163, "web-home"},
    {164, "web-tips"},
    {165, "web-faq"},
};

// Position to resource path, made once.
const QHash<int, QString> &ImageFiles()
{
    static const QHash<int, QString> files = [] {
        // Runs before the first path is handed out, so the resources are registered by the time an
        // icon opens its file.
        InitIconResources();
        QHash<int, QString> out;
        // The entry {22, "add"} becomes 22 -> ":/icons/add.svg".
        for (const auto &i : kImages)
            out.insert(i.Index, QStringLiteral(":/icons/%1.svg").arg(QLatin1String(i.File)));
        return out;
    }();
    return files;
}

// Guarded pointers that own nothing: each turns null by itself when its list is destroyed.
QPointer<TkrImageList> gMainList;
QPointer<TkrImageList> gButtonList;

} // namespace

// A new list has no files, so Icon gives null icons until LoadDefaults or Assign has run.
TkrImageList::TkrImageList(QSize size, QObject *owner)
    : QObject(owner)
    , FSize(size)
{
}

TkrImageList::~TkrImageList() = default;

QIcon TkrImageList::Icon(int index) const
{
    // The cache is asked before the file table, so whoever changes FFiles must also reset FIcons.
    auto made = FIcons.constFind(index);
    if (made != FIcons.cend())
        return *made;
    // An unknown position yields an empty string and is not cached.
    const QString file = FFiles.value(index);
    if (file.isEmpty())
        return QIcon();
    return *FIcons.insert(index, QIcon(file));
}

QList<int> TkrImageList::Positions() const
{
    // The hash returns its keys in no particular order, hence the sort.
    QList<int> out = FFiles.keys();
    std::sort(out.begin(), out.end());
    return out;
}

void TkrImageList::LoadDefaults()
{
    // Without this, icons made from the earlier files would still be returned.
    FIcons.clear();
    FFiles = ImageFiles();
}

void TkrImageList::Assign(const TkrImageList &from)
{
    // FSize is left alone, so a 20 px list filled from a 16 px one keeps its own size.
    FFiles = from.FFiles;
    FIcons = from.FIcons;
}

QString TkrImageList::FileOf(int index)
{
    // Reads the built-in table, not a list's contents, so it works before any list exists.
    return ImageFiles().value(index);
}

TkrImageList *TkrImageList::Main()
{
    return gMainList;
}

TkrImageList *TkrImageList::Button()
{
    return gButtonList;
}

void TkrImageList::SetProgramLists(TkrImageList *main, TkrImageList *button)
{
    // Earlier lists are only let go, not deleted; passing null empties a place.
    gMainList = main;
    gButtonList = button;
}

QIcon MainImage(int index)
{
    return gMainList ? gMainList->Icon(index) : QIcon();
}

QIcon ButtonImage(int index)
{
    return gButtonList ? gButtonList->Icon(index) : QIcon();
}

void SetActionImage(QAction *action, int index)
{
    // The position is kept even when no list exists and the icon set below is null. A list set
    // later does not update the action by itself.
    action->setProperty("ImageIndex", index);
    action->setIcon(MainImage(index));
}

void SetButtonImage(QAction *action, int index)
{
    // The same property name as for the main list, so the number alone doesn't tell which list the
    // icon came from.
    action->setProperty("ImageIndex", index);
    action->setIcon(ButtonImage(index));
}

TkrImageDelegate::TkrImageDelegate(int role, QObject *parent)
    : QStyledItemDelegate(parent)
    , FRole(role)
{
}

void TkrImageDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    // The base call comes first because it fills the option from the model and would overwrite a
    // picture set earlier.
    QStyledItemDelegate::initStyleOption(option, index);
    const QVariant image = index.data(FRole);
    // A missing value would convert to 0, which is the position of a real picture, so it is caught
    // here and the row keeps the decoration the base class gave it.
    if (!image.isValid())
        return;
    const QIcon icon = MainImage(image.toInt());
    if (icon.isNull())
        return;
    option->icon = icon;
    // The style leaves out the icon unless this flag is set.
    option->features |= QStyleOptionViewItem::HasDecoration;
    // Main() cannot be null here, since a non-null icon has just come from that list.
    option->decorationSize = TkrImageList::Main()->Size();
}

// Expects opt to be filled already, as by initStyleOption, and leaves its text empty for the
// caller.
QString DrawCellWithoutText(QPainter *p, QStyleOptionViewItem &opt, QColor *ink)
{
    const QString text = opt.text;
    opt.text.clear();
    // An option without a widget falls back to the application's style.
    QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, p, opt.widget);
    const bool selected = opt.state & QStyle::State_Selected;
    *ink = opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    return text;
}

void PaintMappingSquare(QPainter *p, const QRect &box, const QColor &ink, const QColor &colour)
{
    // The frame is what remains of this fill: a 10 by 10 box gets an 8 by 8 centre, while a 2 by 2
    // box shows ink only. A partly transparent colour lets the ink show through.
    p->fillRect(box, ink);
    p->fillRect(box.adjusted(1, 1, -1, -1), colour);
}
