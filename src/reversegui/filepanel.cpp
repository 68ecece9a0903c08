/*
 * Fills a sortable list with the entries of a folder and supplies the actions, drops and log
 * display that go with it. ShowFileFolder stores each row's path, folder flag and numeric sort
 * values under private data roles; TFileRow compares by them, and FileRowPath, FileRowIsFolder and
 * SelectedFiles read them back, so they expect rows made by ShowFileFolder. The log needs
 * SetupImportLog before ShowImportLog, because the first defines the marker and text indicator
 * that the second applies.
 */
#include "reversegui/filepanel.h"

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QMimeData>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>

#include "common/kroption.h"
#include "controls/krimagelist.h"
#include "controls/krmemo.h"
#include "controls/krmisc_gui.h"

using namespace Qt::StringLiterals;

namespace {

// Where a row keeps its path, whether it is a folder, and the value it sorts by.
constexpr int kPathRole = Qt::UserRole, kDirRole = Qt::UserRole + 1, kSortRole = Qt::UserRole + 2;

class TFileRow : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem &other) const override
    {
        const int col = treeWidget() ? treeWidget()->sortColumn() : 0;
        const bool dir = data(0, kDirRole).toBool(), otherDir = other.data(0, kDirRole).toBool();
        if (dir != otherDir) {
            // Folders stay above files in either direction.
            const bool ascending =
                !treeWidget() || treeWidget()->header()->sortIndicatorOrder() == Qt::AscendingOrder;
            // Qt sorts descending by calling the comparison with the operands swapped, so the
            // answer has to flip with the direction. With a folder on the left and a file on the
            // right this gives true for ascending and false for descending, and the folder comes
            // first both times.
            return ascending ? dir : otherDir;
        }
        // Only file sizes and dates carry a sort value, so 900 bytes comes before 1200 whatever
        // their formatted texts say. Names, kinds and the empty size cells of folders fall through
        // to the text comparison, which ignores case.
        const QVariant a = data(col, kSortRole), b = other.data(col, kSortRole);
        if (a.typeId() == QMetaType::LongLong && b.typeId() == QMetaType::LongLong)
            return a.toLongLong() < b.toLongLong();
        return text(col).compare(other.text(col), Qt::CaseInsensitive) < 0;
    }
};

} // namespace

QTreeWidget *NewFileList(QWidget *parent)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(u"lstFile"_s);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setHeaderLabels({u"名前"_s, u"サイズ"_s, u"種類"_s, u"更新日時"_s});
    list->setSortingEnabled(true);
    list->sortByColumn(0, Qt::AscendingOrder);
    return list;
}

bool ShowFileFolder(QTreeWidget *list, QComboBox *folders, const QString &folder, QString *shown,
                    const QStringList &nameFilters)
{
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir())
        return false;
    const QString path = info.absoluteFilePath();
    if (shown)
        *shown = path;
    if (folders->findText(path) < 0)
        folders->insertItem(0, path);
    folders->setCurrentIndex(folders->findText(path));
    // Sorting is off while the rows go in, so they are not reordered during filling. Switching it
    // on again below sorts by the header's current column and direction, which keeps the user's
    // choice from folder to folder.
    list->setSortingEnabled(false);
    list->clear();
    QList<QTreeWidgetItem *> rows;
    const QDir dir(path);
    // NoDot drops "." but lets ".." through as a folder row, which gives a way up. Hidden entries
    // stay out because QDir::Hidden is not asked for.
    for (const QFileInfo &f : dir.entryInfoList(QDir::AllEntries | QDir::NoDot | QDir::System)) {
        const bool isDir = f.isDir();
        if (!isDir && !nameFilters.isEmpty() && !QDir::match(nameFilters, f.fileName()))
            continue;
        auto *row = new TFileRow;
        row->setText(0, f.fileName());
        row->setData(0, kPathRole, f.absoluteFilePath());
        row->setData(0, kDirRole, isDir);
        row->setIcon(0, list->style()->standardIcon(isDir ? QStyle::SP_DirIcon : QStyle::SP_FileIcon));
        if (!isDir) {
            row->setText(1, QLocale().formattedDataSize(f.size()));
            row->setData(1, kSortRole, qlonglong(f.size()));
        }
        row->setText(2,
                     isDir ? u"フォルダー"_s : (f.suffix().isEmpty() ? u"ファイル"_s : f.suffix().toUpper()));
        row->setText(3, f.lastModified().toString(u"yyyy/MM/dd HH:mm"_s));
        // The text stops at the minute while the sort value has milliseconds, so two files saved
        // within one minute still sort by time.
        row->setData(3, kSortRole, f.lastModified().toMSecsSinceEpoch());
        rows.append(row);
    }
    list->addTopLevelItems(rows);
    list->setSortingEnabled(true);
    // Names are what the user picks by: never cut them off (the list scrolls).
    list->resizeColumnToContents(0);
    return true;
}

QString FileRowPath(const QTreeWidgetItem *row)
{
    return row->data(0, kPathRole).toString();
}

bool FileRowIsFolder(const QTreeWidgetItem *row)
{
    return row->data(0, kDirRole).toBool();
}

QStringList SelectedFiles(const QTreeWidget *list)
{
    QStringList paths;
    for (const QTreeWidgetItem *row : list->selectedItems())
        if (!FileRowIsFolder(row))
            paths << FileRowPath(row);
    return paths;
}

QAction *NewFormAction(QObject *owner, const char *name, const QString &caption, const QString &hint,
                       int image)
{
    auto *a = new QAction(caption, owner);
    a->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty()) {
        // For "Open|Opens the file" the tool tip is "Open" and the status text "Opens the file"; a
        // hint without a bar leaves the status text empty.
        a->setToolTip(hint.section(u'|', 0, 0));
        a->setStatusTip(hint.section(u'|', 1));
    }
    if (image >= 0)
        a->setIcon(MainImage(image));
    return a;
}

void BindButton(QPushButton *button, QAction *action)
{
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    QObject::connect(action, &QAction::changed, button,
                     [button, action] { button->setEnabled(action->isEnabled()); });
    // The changed signal reports later changes only, so the button takes the action's present
    // state here.
    button->setEnabled(action->isEnabled());
}

namespace {

constexpr int kLogHeaderIndicator = 8;

} // namespace

void SetupImportLog(TkrMemo *log, bool numbered)
{
    // Plain text: every class in the font's colour.
    TkrMemoProp prop(gOption.Editor);
    prop.Data.CommentColor = prop.Data.ConstColor = prop.Data.ReserveColor = prop.Data.FontColor;
    prop.Data.CommentBkColor = prop.Data.ConstBkColor = prop.Data.ReserveBkColor = clNone;
    prop.Data.CRColor = clNone; // no line-end marks
    if (!numbered) {
        prop.Data.ShowRecNo = false;
        prop.Data.ShowRuler = false;
    }
    SetupMemo(log, prop);
    log->setReadOnly(true);
    log->markerDefine(QsciScintilla::Background, kImportLogErrorMarker);
    log->setMarkerBackgroundColor(QColor(255, 210, 210), kImportLogErrorMarker);
    log->indicatorDefine(QsciScintilla::TextColorIndicator, kLogHeaderIndicator);
    log->setIndicatorForegroundColor(QColor(0, 0, 255), kLogHeaderIndicator);
}

void ShowImportLog(TkrMemo *log, const QStringList &lines, const QList<int> &errorRows,
                   const QString &headerPrefix)
{
    log->setText(lines.join(u'\n'));
    // Rows count from zero and stand for both an index in LINES and a line of the memo, so no
    // entry may contain a line break: it would shift the markers and colours below it.
    for (int row = 0; row < lines.size(); ++row)
        if (lines[row].startsWith(headerPrefix))
            log->fillIndicatorRange(row, 0, row, int(lines[row].size()), kLogHeaderIndicator);
    for (int row : errorRows)
        log->markerAdd(row, kImportLogErrorMarker);
    const int last = std::max(0, log->lines() - 1);
    log->setFocus();
    log->setCursorPosition(last, 0);
    log->ensureLineVisible(last);
}

QStringList DroppedFiles(const QMimeData *data)
{
    QStringList paths;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile() && !QFileInfo(url.toLocalFile()).isDir())
            paths << url.toLocalFile();
    return paths;
}
