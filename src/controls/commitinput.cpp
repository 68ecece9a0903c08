#include "controls/commitinput.h"

#include "controls/krgrid.h"
#include "controls/krgridedit.h"

#include <QApplication>
#include <QFocusEvent>

void CommitActiveInput()
{
    QWidget *focused = QApplication::focusWidget();
    if (!focused)
        return;
    // While a cell is edited the focus is on the grid's editor.
    TkrStringGrid *grid = qobject_cast<TkrStringGrid *>(focused);
    if (auto *editor = qobject_cast<TkrInplaceEditor *>(focused))
        grid = editor->Grid();
    if (grid) {
        TkrInplaceEditor *editor = grid->InplaceEditor();
        if (grid->EditorMode() && editor && editor->isVisible() && (grid->Options() & goEditing))
            editor->InputComplite();
        grid->DoExit();
        return;
    }
    // The control runs its exit handling as if the focus left it; the focus
    // itself stays where it is.
    QFocusEvent exit(QEvent::FocusOut, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(focused, &exit);
}
