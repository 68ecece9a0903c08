#pragma once
// Pieces the view editor's dialogs share: a named action with its hint and
// image, and the OK, Cancel and Help row of the small dialogs.

#include <QString>

class QAction;
class QBoxLayout;
class QDialog;
class QPushButton;
class QWidget;

// An action named for the window tests; the hint is "short|long".
QAction *NewEditorAction(QWidget *owner, const char *name, const QString &caption, const QString &hint, int image);

struct TkrDialogButtons
{
    QPushButton *Ok;
    QPushButton *Cancel;
};

// "OK" (the default button), "キャンセル" (rejects) and "ヘルプ" (no help
// file: disabled), right-aligned at the end of layout.
TkrDialogButtons AddOkCancelHelpRow(QDialog *form, QBoxLayout *layout);
