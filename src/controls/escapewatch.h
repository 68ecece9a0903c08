#pragma once
// Escape during a long run on the GUI thread. While a watch lives, input to
// every window waits (the run owns the program), except that Escape is
// latched; StopRequested lets pending events through now and then, so the
// windows paint and the key is seen, and answers whether Escape came.

#include <QElapsedTimer>
#include <QObject>

class TkrEscapeWatch : public QObject
{
public:
    TkrEscapeWatch();
    ~TkrEscapeWatch() override;
    TkrEscapeWatch(const TkrEscapeWatch &) = delete;
    TkrEscapeWatch &operator=(const TkrEscapeWatch &) = delete;

    // Escape pressed since the watch began; events are looked at at most
    // every 30 ms.
    bool StopRequested();
    bool Escaped() const { return FEscape; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool FEscape = false;
    QElapsedTimer FLastLook;
};
