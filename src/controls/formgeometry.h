#pragma once
// Window position and size kept under a registry key ("Left", "Top",
// "Width", "Height"), as the dialogs that remember their place store them.

#include <QString>

class QWidget;

// Restores the geometry when the key exists; each missing value keeps the
// window's current one.
void LoadFormGeometry(QWidget *form, const QString &key);
// Writes the geometry, creating the key.
void SaveFormGeometry(const QWidget *form, const QString &key);

class TkrStringGrid;
class QDialog;
// Geometry and the grid's column widths ("COL" + column number) under key.
void LoadGridLayout(QWidget *form, TkrStringGrid *grid, const QString &key);
void SaveGridLayout(const QWidget *form, const TkrStringGrid *grid, const QString &key);
// Runs the dialog modally between loading and saving its layout.
int ExecWithLayout(QDialog &form, TkrStringGrid *grid, const QString &key);

class QSplitter;
class QTreeWidget;
// Geometry, the splitter's first pane ("SchemaWidth") and the list's column
// widths ("COL" + column number) under key; missing values keep the current.
void LoadSplitListLayout(QWidget *form, QSplitter *split, QTreeWidget *list, const QString &key);
void SaveSplitListLayout(const QWidget *form, const QSplitter *split, const QTreeWidget *list, const QString &key);

class QBoxLayout;
class QDialog;
class QPushButton;
// A push button of a dialog's button row, named for the window tests.
QPushButton *AddNamedButton(QWidget *form, QBoxLayout *row, const char *name, const QString &caption);
// A hint "short|long": the tool tip and the status-bar text.
void SetButtonHint(QWidget *button, const QString &hint);
// The dialogs' bottom row: "OK" (btnOK, the default button) and "キャンセル"
// (btnCancel), right-aligned; OK runs the dialog's accept, Cancel rejects.
void AddOkCancelRow(QDialog *form, QBoxLayout *layout);
