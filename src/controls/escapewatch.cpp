#include "controls/escapewatch.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace {

bool IsInput(QEvent::Type t)
{
    switch (t) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

} // namespace

TkrEscapeWatch::TkrEscapeWatch()
{
    QCoreApplication::instance()->installEventFilter(this);
}

TkrEscapeWatch::~TkrEscapeWatch()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool TkrEscapeWatch::StopRequested()
{
    if (!FLastLook.isValid() || FLastLook.elapsed() >= 30) {
        QCoreApplication::processEvents();
        FLastLook.restart();
    }
    return FEscape;
}

bool TkrEscapeWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (!IsInput(event->type()))
        return QObject::eventFilter(watched, event);
    // The run looks only for Escape; everything else waits until it ends.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
        FEscape = true;
    return true;
}
