#pragma once
// The close question the editors share.

#include <QDialog>
#include <QString>

#include <functional>

#include "platform/msgbox.h"

// An editor with edits asks before it closes: Yes registers (a refusal keeps
// the window), No drops the edits, Cancel keeps the window. Answers the
// result to close with, or -1 to stay open.
inline int AskSaveOnClose(int result, const std::function<bool()> &save)
{
    switch (MsgBox(QStringLiteral("情報が変更されています。保存しますか？"), MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
        return save() ? int(QDialog::Accepted) : -1;
    case IDNO:
        return result;
    default:
        return -1;
    }
}

// The question as a closing editor asks it: only for an unregistered edit
// and a close other than OK. False keeps the window; r takes the result.
inline bool ConfirmClose(int &r, bool changed, const std::function<bool()> &save)
{
    if (r == QDialog::Accepted || !changed)
        return true;
    r = AskSaveOnClose(r, save);
    return r >= 0;
}
