#pragma once
// What the import windows share of their forms: the file list of a folder
// (sizes and dates sorted as numbers, folders kept above files), its folder
// box, and the actions with the buttons that follow them.

#include <QString>
#include <QStringList>

class QAction;
class QComboBox;
class QMimeData;
class TkrMemo;
class QObject;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// The list of a folder's entries: name, size, kind and date.
QTreeWidget *NewFileList(QWidget *parent);
// Shows the folder in the list and puts it first in the box; false (nothing
// changed) when it is no folder. *shown gets its absolute path. With name
// filters ("*.xlsx") only the files they match are listed, every folder is.
bool ShowFileFolder(QTreeWidget *list, QComboBox *folders, const QString &folder, QString *shown,
                    const QStringList &nameFilters = {});
QString FileRowPath(const QTreeWidgetItem *row);
bool FileRowIsFolder(const QTreeWidgetItem *row);
// The selected files in the order shown; folders are left out.
QStringList SelectedFiles(const QTreeWidget *list);

// An action with its caption, its hint ("short|long": tool tip and status
// text) and an image of the main list (none for -1).
QAction *NewFormAction(QObject *owner, const char *name, const QString &caption, const QString &hint,
                       int image = -1);
// The button runs the action and follows its enabled state.
void BindButton(QPushButton *button, QAction *action);

// The marker of a failed row in the run's log.
inline constexpr int kImportLogErrorMarker = 1;

// The run's log: plain text in the editor font, failed rows on a red
// background, workbook or script headers in blue; line numbers and ruler
// only where asked.
void SetupImportLog(TkrMemo *log, bool numbered);
// Shows LINES with ERRORROWS marked and the lines that start with
// HEADERPREFIX in the header colour, scrolled to the end.
void ShowImportLog(TkrMemo *log, const QStringList &lines, const QList<int> &errorRows,
                   const QString &headerPrefix);
// The files (not folders) of a drop, as whole local paths.
QStringList DroppedFiles(const QMimeData *data);
