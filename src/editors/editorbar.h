#pragma once
// The tool bar of the definition editors: 登録, 削除, 戻す and 終了, each
// button 78 pixels wide and named for the window tests (btnOk, ...).

class QAction;
class QString;
class QWidget;
class TkrToolBar;

struct TkrEditorActions
{
    QAction *Ok = nullptr;
    QAction *Delete = nullptr;
    QAction *Refresh = nullptr;
    QAction *Exit = nullptr;
};

// deleteHint: the hint of 削除 ("削除|…").
TkrToolBar *NewEditorBar(QWidget *owner, const QString &deleteHint, TkrEditorActions &actions);
