/*
 * Carries out one edit command on a given widget. SendEditCommand asks a control's own
 * TkrEditCommandTarget first, unwraps an editable combo box to its line edit, and hands plain Qt
 * editors to runOn, which calls the matching slot. True means that a slot was called, even if it
 * had nothing to do, as with undo on an empty history.
 */
#include "controls/kreditcmd.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

void removeSelection(QLineEdit *e)
{
    e->del();
}

template <typename TextEditor> void removeSelection(TextEditor *e)
{
    // textCursor() returns a copy, so the cursor is set back once the selection is gone.
    QTextCursor c = e->textCursor();
    c.removeSelectedText();
    e->setTextCursor(c);
}

template <typename Editor> bool runOn(Editor *e, TkrEditCommand command)
{
    switch (command) {
    case TkrEditCommand::SelectAll:
        e->selectAll();
        return true;
    case TkrEditCommand::Undo:
        e->undo();
        return true;
    case TkrEditCommand::Redo:
        e->redo();
        return true;
    case TkrEditCommand::Copy:
        e->copy();
        return true;
    case TkrEditCommand::Cut:
        e->cut();
        return true;
    case TkrEditCommand::Paste:
        e->paste();
        return true;
    case TkrEditCommand::Clear:
        removeSelection(e);
        return true;
    case TkrEditCommand::Restore:
        return false;
    }
    return false;
}

} // namespace

bool SendEditCommand(QWidget *target, TkrEditCommand command)
{
    if (!target)
        return false;
    if (auto *t = dynamic_cast<TkrEditCommandTarget *>(target))
        return t->EditCommand(command);
    if (auto *combo = qobject_cast<QComboBox *>(target)) {
        if (QLineEdit *edit = combo->lineEdit())
            return SendEditCommand(edit, command);
        return false;
    }
    if (auto *e = qobject_cast<QLineEdit *>(target))
        return runOn(e, command);
    if (auto *e = qobject_cast<QPlainTextEdit *>(target))
        return runOn(e, command);
    if (auto *e = qobject_cast<QTextEdit *>(target))
        return runOn(e, command);
    // A spin box takes only SelectAll; its other commands fall through to false.
    if (auto *e = qobject_cast<QAbstractSpinBox *>(target)) {
        if (command == TkrEditCommand::SelectAll) {
            e->selectAll();
            return true;
        }
    }
    return false;
}
