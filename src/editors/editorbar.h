#pragma once
// The command bars of the editors: text beside the image, buttons 78 pixels
// wide, each command named for the window tests.

#include <QAction>
#include <QString>
#include <QWidget>

#include "controls/krcomctrls.h"
#include "controls/krimagelist.h"

inline TkrToolBar *NewEditorBar(QWidget *form)
{
    auto *bar = new TkrToolBar(form);
    bar->setObjectName(QStringLiteral("tolCmd"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return bar;
}

// A command of the bar; hint is "tool tip|status text".
inline QAction *AddEditorCommand(QWidget *form, TkrToolBar *bar, const char *name, const QString &caption,
                                 const QString &hint, int image)
{
    auto *a = new QAction(caption, form);
    a->setObjectName(QLatin1String(name));
    a->setToolTip(hint.section(u'|', 0, 0));
    a->setStatusTip(hint.section(u'|', 1));
    SetButtonImage(a, image);
    bar->addAction(a);
    if (QWidget *w = bar->widgetForAction(a))
        w->setMinimumWidth(78);
    return a;
}

// The definition editors' bar: 登録, 削除, 戻す and 終了 (btnOk, ...).
struct TkrEditorActions
{
    QAction *Ok = nullptr;
    QAction *Delete = nullptr;
    QAction *Refresh = nullptr;
    QAction *Exit = nullptr;
    TkrToolBar *Bar = nullptr;
};

// deleteHint: the hint of 削除 ("削除|…").
TkrToolBar *NewEditorBar(QWidget *owner, const QString &deleteHint, TkrEditorActions &actions);
