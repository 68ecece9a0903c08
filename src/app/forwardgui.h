#pragma once
// What the forward-engineering windows share: the script save dialog, which
// tests answer, and the writing of a script file with its messages.

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// The file a save dialog titled "SQL文の保存" chose in the option
// ScriptFolder, proposing the given name; empty when cancelled.
extern std::function<QString(QWidget *parent, const QString &proposedName)> gForwardSaveDialog;
QString AskScriptFile(QWidget *parent, const QString &proposedName);

// Writes the script in the options' encoding without a byte-order mark; the
// folder becomes ScriptFolder. A failure shows its reason and leaves no file.
bool WriteScriptFile(const QString &path, const QStringList &lines);

QString ScriptSavedText(); // "SQL文の保存が完了しました。"

class QEvent;
class QTreeWidget;
// Space in a list of ticked rows ticks every selected row; the list itself
// toggles the current one. Call from the window's event filter.
void ToggleSelectedTicks(QTreeWidget *list, QEvent *event);
