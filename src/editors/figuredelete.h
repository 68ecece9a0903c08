#pragma once
// The delete question of the editors opened on a figure: on a sub-model the
// user may remove the figure alone.

#include <QString>

#include "diagram/modelview.h"
#include "model/figureintf.h"
#include "platform/msgbox.h"

// Asks "この<word>を削除しますか？"; all tells whether the object goes from
// every model (always so without a figure on a sub-model). True on Yes.
inline bool AskDeleteFigure(const QString &word, const TkrDrawObjectIntf *figure, bool &all)
{
    all = true;
    const int flags = MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2;
    const QString text = QStringLiteral("この%sを削除しますか？");
    const bool subModel = figure && figure->OwnerView() && !figure->OwnerView()->IsMainModel();
    const int answer = subModel
                           ? MsgDlgCheckFmt(text, {word}, flags, {{QStringLiteral("全てのモデルから削除する"), &all}})
                           : MsgBoxFmt(text, {word}, flags);
    return answer == IDYES;
}
