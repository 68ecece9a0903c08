#pragma once
// Parts the small editors share: the command bar of 登録, 削除, 戻す and 終了,
// and a row of radio buttons whose ids are their positions.

#include <QString>
#include <QStringList>

class QAction;
class QBoxLayout;
class QButtonGroup;
class QDialog;
class QWidget;
class TkrToolBar;

struct TkrEditorActions
{
    QAction *Ok = nullptr;
    QAction *Delete = nullptr;
    QAction *Refresh = nullptr;
    QAction *Exit = nullptr;
    TkrToolBar *Bar = nullptr;
};

// Adds the command bar "tolCmd" to layout; deleteHint is the delete button's.
TkrEditorActions AddEditorActions(QDialog *owner, QBoxLayout *layout, const QString &deleteHint);
// Radio buttons named prefix + position, added to layout.
QButtonGroup *RadioButtons(QWidget *parent, QBoxLayout *layout, const char *prefix, const QStringList &captions);
