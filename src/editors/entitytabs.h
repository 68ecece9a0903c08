#pragma once
// The strip of entity tabs under the entity editor's pages: dragging the
// active tab onto another tab moves it there.

#include <QPoint>
#include <QTabBar>

#include <functional>

class TkrEntityTabBar : public QTabBar
{
public:
    explicit TkrEntityTabBar(QWidget *parent = nullptr);

    // While true, a press starts no drag (the press changed the tab and a
    // question was answered in between).
    std::function<bool()> DragBlocked;
    // After a drag moved the active tab; the move itself signals nothing, so
    // no tab change runs for it.
    std::function<void()> OnMoved;

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    void EndDrag();

    QPoint FPressPos;
    bool FPressed = false;
    bool FDragging = false;
};
