#include "controls/kreditcmd.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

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
    if (auto *e = qobject_cast<QAbstractSpinBox *>(target)) {
        if (command == TkrEditCommand::SelectAll) {
            e->selectAll();
            return true;
        }
    }
    return false;
}
