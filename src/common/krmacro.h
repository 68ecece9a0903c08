#pragma once
// The keyboard-macro list shared by the SQL memos: one recorded sequence of
// key presses and input-method commits that any memo can replay. The memo
// drives the status; the list only stores.

#include <QList>
#include <QString>

class QEvent;
class TkrMemo;

enum TkrMacroStatus {
    msNone,      // nothing recorded
    msRecording, // a memo is recording
    msWaiting,   // a recording is ready to replay
    msRunning,   // a replay is in progress
};

// One recorded input event. A key press carries key, modifiers and the text
// it produced; an input-method commit carries only the committed text (it
// produces no separate character event in Qt, so nothing needs skipping).
struct TKeyMacroData
{
    enum Kind { KeyPress, InputMethod };
    Kind kind = KeyPress;
    int Key = 0;
    int Modifiers = 0; // Qt::KeyboardModifiers at recording time (Shift, Ctrl, Alt, ...)
    QString Text;
    quint32 NativeScanCode = 0;
    quint32 NativeVirtualKey = 0;
    quint32 NativeModifiers = 0;
    bool AutoRepeat = false;
    quint16 Count = 1;
};

class TkrMacroList
{
public:
    // Records a key press or a non-empty input-method commit; answers the new
    // entry, or nullptr for any other event (nothing recorded).
    const TKeyMacroData *Add(const QEvent *event);
    void Clear() { FItems.clear(); }

    TkrMacroStatus Status() const { return FStatus; }
    int Count() const { return int(FItems.size()); }
    bool IsEmpty() const { return FItems.isEmpty(); }
    const QList<TKeyMacroData> &Items() const { return FItems; }

private:
    friend class TkrMemo; // the memo's macro operations move the status
    QList<TKeyMacroData> FItems;
    TkrMacroStatus FStatus = msNone;
};
