#pragma once
// What the conversion-table editors share: the file filters, the export
// command's flow and how a file operation tells its outcome.

#include <QString>
#include <QStringList>

#include <functional>

class QBoxLayout;
class QPushButton;
class QWidget;
class TkrStringGrid;

namespace dictforms {

// The import dialog's filters; the export dialog's lack the model file.
QString ImportFilters();
QString ExportFilters();

// 書出: with pending edits asks first (OK registers them through store,
// Cancel ends), then the save dialog, then write with the path.
void ExportCommand(bool changed, const std::function<void()> &store, const std::function<QString()> &dialog,
                   const std::function<void(const QString &)> &write);

// 読込: with pending edits asks first (Yes registers them through store,
// Cancel ends), then the open dialog, then read with the path.
void ImportCommand(bool changed, const std::function<void()> &store, const std::function<QString()> &dialog,
                   const std::function<void(const QString &)> &read);

// Closing with pending edits: asks whether to register them. Answers the
// dialog result to close with, or -1 to stay open (Cancel, or store refused).
int CloseAnswer(bool changed, int result, const std::function<void()> &store);

// The database types as the editors' combos list them (index = TkrDatabaseType).
QStringList DatabaseNames();

// What an import of one database type's rows tells about the file's other
// rows; label names the combo the type was chosen in.
QString OtherRowsNote(int others, const QString &label);

// A command-bar button of the editors.
QPushButton *AddButton(QWidget *owner, QBoxLayout *bar, const char *name, const QString &text);

// Runs a file operation: a failure is shown with its text and ends in the
// silent abort; success shows done followed by what step answers, if anything.
void RunFileStep(const std::function<QString()> &step, const QString &done);

// What the grid editors' common buttons act on.
struct TGridCommands
{
    std::function<bool()> Changed;
    std::function<void(bool)> SetChanged;
    std::function<void()> Show, Store, Exit;
    std::function<QString()> AskOpen, AskSave;
    std::function<void(const QString &)> Import, Export;
};

// 戻す, 読込, 書出, 終了, 追加 and 削除 of a grid editor (追加 inserts above the
// current row, 削除 never takes the trailing input row).
void ConnectGridCommands(QWidget *owner, TkrStringGrid *grid, QPushButton *refresh, QPushButton *imp,
                         QPushButton *exp, QPushButton *exit, QPushButton *add, QPushButton *del,
                         const TGridCommands &c);

} // namespace dictforms
