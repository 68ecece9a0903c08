#pragma once
// Edit commands of the main menu (select all, undo, redo, copy, cut, paste,
// delete, restore before delete) reach the focused control through this
// interface; plain Qt editors are served through their own slots.

class QWidget;

enum class TkrEditCommand { SelectAll, Undo, Redo, Copy, Cut, Paste, Clear, Restore };

class TkrEditCommandTarget
{
public:
    virtual ~TkrEditCommandTarget() = default;
    // True when the control acted on the command.
    virtual bool EditCommand(TkrEditCommand command) = 0;
};

// Sends the command to target (usually QApplication::focusWidget()); false
// when nothing there takes it.
bool SendEditCommand(QWidget *target, TkrEditCommand command);
