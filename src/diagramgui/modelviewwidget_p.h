#pragma once
// What the canvas widget's source files share: small geometry and event
// helpers. Not for use outside the canvas.

#include <QEvent>
#include <QKeyEvent>
#include <QRect>
#include <QString>

#include <algorithm>

#include "diagram/drawobject.h"
#include "diagram/entitybox.h"
#include "diagram/shapes.h"

namespace canvas_detail {

constexpr int kGrabSize = 6;
// The system colour of button shadows: grid dots and page lines.
constexpr TColor kBtnShadow = static_cast<TColor>(0xFF000010u);
// Milliseconds between steps of edge and middle-button scrolling.
constexpr int kScrollTick = 30;

// A pixel rectangle (right and bottom outside) as the painter's rectangle.
inline QRect ToQRect(const TRect &r)
{
    return QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1));
}

inline QRect Normalised(const QPoint &a, const QPoint &b)
{
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

inline bool IsFreeLine(const TkrDrawObject *F)
{
    return dynamic_cast<const TkrShapeLine *>(F) != nullptr;
}

inline bool IsLine(const TkrDrawObject *F)
{
    return F && !F->IsRectObject();
}

inline bool IsBoxOfTable(const TkrDrawObject *F)
{
    return dynamic_cast<const TkrEntity *>(F) || dynamic_cast<const TkrView *>(F);
}

inline bool Meets(const TRect &a, const QRect &b)
{
    return a.Left <= b.right() && a.Right >= b.left() && a.Top <= b.bottom() && a.Bottom >= b.top();
}

inline bool IsEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// A Tab press, which must reach keyPressEvent instead of moving the focus
// away from the page or its editor; none for any other event.
inline QKeyEvent *TabPress(QEvent *e)
{
    if (e->type() != QEvent::KeyPress)
        return nullptr;
    auto *k = static_cast<QKeyEvent *>(e);
    return k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab ? k : nullptr;
}

} // namespace canvas_detail
