#pragma once
// What the import windows share of their forms: the file list of a folder
// (sizes and dates sorted as numbers, folders kept above files), its folder
// box, and the actions with the buttons that follow them.

#include <QString>
#include <QStringList>

class QAction;
class QComboBox;
class QObject;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// The list of a folder's entries: name, size, kind and date.
QTreeWidget *NewFileList(QWidget *parent);
// Shows the folder in the list and puts it first in the box; false (nothing
// changed) when it is no folder. *shown gets its absolute path.
bool ShowFileFolder(QTreeWidget *list, QComboBox *folders, const QString &folder, QString *shown);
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
