#pragma once
#include "platform/msgbox.h"

#include <QList>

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

} // namespace krtest
