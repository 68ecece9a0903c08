#pragma once
// The keyboard watch of a long run on the GUI thread: while it runs, input
// waits until the run ends, except that Escape asks the run to stop. The
// run asks StopRequested between its steps; pending events are looked at
// now and then so that the window repaints and the key arrives. A modal
// window opened while the watch runs (a message box of the run) gets its
// input as usual, so that it can be answered.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QWidget>

class TkrEscapeWatch : public QObject
{
public:
    explicit TkrEscapeWatch(QObject *parent = nullptr);
    ~TkrEscapeWatch() override;

    // Starts watching, with no stop asked.
    void Start();
    // Stops watching; input goes to the windows again (a question shown
    // in the middle of the run needs it).
    void Finish();
    bool Watching() const { return FWatching; }
    // Escape pressed since Start.
    bool StopRequested();
    // As if Escape had been pressed.
    void RequestStop() { FEscape = true; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool ModalOpenedSinceStart() const;

    bool FWatching = false;
    QPointer<QWidget> FModalAtStart; // the run's own window when it is modal
    bool FEscape = false;
    QElapsedTimer FLastLook;
};

// The scope of a watch: Start now, Finish on leaving.
class TkrEscapeWatchScope
{
public:
    explicit TkrEscapeWatchScope(TkrEscapeWatch &watch)
        : FWatch(watch)
    {
        FWatch.Start();
    }
    ~TkrEscapeWatchScope() { FWatch.Finish(); }
    TkrEscapeWatchScope(const TkrEscapeWatchScope &) = delete;
    TkrEscapeWatchScope &operator=(const TkrEscapeWatchScope &) = delete;

private:
    TkrEscapeWatch &FWatch;
};
