#pragma once
// What the windows of the shared definitions share: the file dialogs and the
// import and export commands of defaults, rules, code sets and DB mappings.

#include <QString>

#include <functional>

#include "editorrules/deffiles.h"

class QWidget;
class TkrModelHost;

namespace defforms {

// The file dialog (save: the export's). Tests put their own answer here;
// an empty answer is a cancel.
extern std::function<QString(QWidget *parent, bool save, const QString &title, const QString &proposed)> FileDialog;

// 読込: the open dialog, the file read and checked whole, then its objects
// created in the owner's model; the tree branch is rebuilt in any case.
// Answers whether objects were created.
bool ImportCommand(QWidget *parent, TkrModelHost *owner, TkrDefFamily f);
// 書出: the save dialog, then every object of the family written.
void ExportCommand(QWidget *parent, TkrModelHost *owner, TkrDefFamily f);

// The geometry and count column widths ("COL" + i) under key: restored only
// when the key exists (a missing value keeps the current one), stored always.
void LoadLayout(QWidget *form, const QString &key, int count, const std::function<int(int)> &width,
                const std::function<void(int, int)> &setWidth);
void SaveLayout(const QWidget *form, const QString &key, int count, const std::function<int(int)> &width);

// The delete backup of the owner's model, written before a delete.
void WriteDeleteBackup(TkrModelHost *owner);

} // namespace defforms
