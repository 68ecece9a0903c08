#pragma once
// The canvas's context menu: the main window's commands in their order,
// grouped into sub-menus, around the items the model window makes itself.

#include <QList>
#include <QString>

#include <functional>

class QAction;
class QMenu;

// One row of the menu. Name is a command of the main window, "-" a
// separator, "[" + item name a sub-menu captioned Caption with the hint Hint
// that the rows up to the matching "]" fill, or "@" + item name an item the
// model window makes itself.
struct TkrCanvasMenuRow
{
    const char *Name;
    const char16_t *Caption = nullptr;
    const char16_t *Hint = nullptr;
};
extern const QList<TkrCanvasMenuRow> kCanvasMenu;

// Fills menu by the rows. command gives the main window's command by name
// (null: the row is left out, e.g. in a window without a main window);
// special makes the "@" rows, given the menu they stand in and their name.
void FillCanvasMenu(QMenu *menu, const std::function<QAction *(const QString &)> &command,
                    const std::function<void(QMenu *, const QString &)> &special);
