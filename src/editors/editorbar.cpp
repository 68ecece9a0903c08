/*
 * Fills an editor's bar with its four commands and returns them through the caller's actions,
 * overwriting whatever pointers it held.
 */
#include "editors/editorbar.h"

using namespace Qt::StringLiterals;

TkrToolBar *NewEditorBar(QWidget *owner, const QString &deleteHint, TkrEditorActions &actions)
{
    TkrToolBar *bar = NewEditorBar(owner);
    actions.Bar = bar;
    actions.Ok = AddEditorCommand(owner, bar, "actOk", u"登録(&C)"_s, u"登録|編集された情報を登録します。"_s, imgRegister);
    actions.Delete = AddEditorCommand(owner, bar, "actDelete", u"削除(&D)"_s, deleteHint, imgDelete);
    actions.Refresh =
        AddEditorCommand(owner, bar, "actRefresh", u"戻す(&R)"_s, u"戻す|編集前の状態に戻します。"_s, imgRevert);
    actions.Exit =
        AddEditorCommand(owner, bar, "actExit", u"終了(&X)"_s, u"終了|編集を中断し画面を閉じます。"_s, imgExit);
    // mid(3) drops "act", so the button of actOk becomes btnOk; a command added here needs a
    // prefix of three letters too.
    for (QAction *a : {actions.Ok, actions.Delete, actions.Refresh, actions.Exit})
        if (QWidget *w = bar->widgetForAction(a))
            w->setObjectName(u"btn"_s + a->objectName().mid(3));
    return bar;
}
