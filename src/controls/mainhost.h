#pragma once
// What the windows below app/ need of the main window: the frame their
// dialogs sit on, the active model window, a new one, the zoom and the
// progress panel. The main window implements it and registers itself while
// it lives; without one (a form tested alone) Main() is null. Windows below
// app/ hold this and TkrModelHost, never the window classes.

#include <QPointer>
#include <QWidget>

#include "controls/modelhost.h"

class TkrMainHost
{
public:
    virtual ~TkrMainHost() = default;

    static TkrMainHost *Main() { return FMain; }
    static void SetMain(TkrMainHost *main) { FMain = main; }

    virtual QWidget *MainWidget() = 0;
    // Whether any model window is open.
    virtual bool HasModelWindows() const = 0;
    // The active model window; null when none.
    virtual TkrModelHost *ActiveModelHost() const = 0;
    // A new model window with its main page, shown and active.
    virtual TkrModelHost *NewModelHost() = 0;
    // Closes the active model window when it holds an untouched empty model.
    virtual void CloseEmptyActiveWindow() = 0;
    // The zoom that fits the active page into its window.
    virtual void ZoomToFit() = 0;
    // The progress panel: a count with the Escape hint, or empty.
    virtual void SetLoopMessage(int NowCount, int MaxCount) = 0;
    virtual void ClearLoopMessage() = 0;

private:
    inline static TkrMainHost *FMain = nullptr;
};

// A model window held across a nested run: null once the window is gone.
class TkrModelHostRef
{
public:
    TkrModelHostRef(TkrModelHost *host = nullptr)
        : FWidget(host ? host->HostWidget() : nullptr)
        , FHost(host)
    {
    }
    TkrModelHost *get() const { return FWidget ? FHost : nullptr; }
    TkrModelHost *operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    QPointer<QWidget> FWidget;
    TkrModelHost *FHost;
};
