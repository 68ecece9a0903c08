#pragma once
#include "platform/msgbox.h"

#include <QList>
#include <QStringList>

namespace krtest {

// Records every message box shown while it lives and answers OK.
struct MsgBoxRecorder
{
    QList<TkrMsgRequest> seen;
    TkrMsgBoxHandler previous = krSetMsgBoxHandler([this](const TkrMsgRequest &r) {
        seen.append(r);
        return IDOK;
    });
    MsgBoxRecorder() = default;
    MsgBoxRecorder(const MsgBoxRecorder &) = delete;
    MsgBoxRecorder &operator=(const MsgBoxRecorder &) = delete;
    ~MsgBoxRecorder() { krSetMsgBoxHandler(previous); }
};

// Answers message boxes from a script (then OK) and records their texts.
struct MsgBoxScript
{
    QList<int> answers;
    QStringList seen;
    TkrMsgBoxHandler previous = krSetMsgBoxHandler([this](const TkrMsgRequest &r) {
        seen << r.text;
        return answers.isEmpty() ? IDOK : answers.takeFirst();
    });
    MsgBoxScript() = default;
    MsgBoxScript(const MsgBoxScript &) = delete;
    MsgBoxScript &operator=(const MsgBoxScript &) = delete;
    ~MsgBoxScript() { krSetMsgBoxHandler(previous); }
};

} // namespace krtest
