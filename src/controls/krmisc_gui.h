#pragma once
// Widget helpers of the common services.

class QComboBox;

// Light yellow while the box has text, pink while it is empty.
void SetRequiredColor(QComboBox *combo);

class QMenu;
class TkrMemo;
class TkrMemoProp;

// Gives a dialog's memo the main window's editor settings, an editor pop-up
// menu (not owned; none: the one given to SetMemoPopupMenu, else the editor's
// own menu) and the shared macro list.
void SetupMemo(TkrMemo *memo, const TkrMemoProp &prop, QMenu *popup = nullptr);
// The edit menu every dialog memo gets: the main window's, while it lives.
void SetMemoPopupMenu(QMenu *menu);
QMenu *MemoPopupMenu();
