#include "controls/escapewatch.h"

#include <QApplication>
#include <QEvent>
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

TkrEscapeWatch::TkrEscapeWatch(QObject *parent)
    : QObject(parent)
{
}

TkrEscapeWatch::~TkrEscapeWatch()
{
    Finish();
}

void TkrEscapeWatch::Start()
{
    FEscape = false;
    FLastLook.invalidate();
    FModalAtStart = QApplication::activeModalWidget();
    if (!FWatching && QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
        FWatching = true;
    }
}

void TkrEscapeWatch::Finish()
{
    if (FWatching && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    FWatching = false;
}

bool TkrEscapeWatch::StopRequested()
{
    if (!FLastLook.isValid() || FLastLook.elapsed() >= 30) {
        QCoreApplication::processEvents();
        FLastLook.restart();
    }
    return FEscape;
}

bool TkrEscapeWatch::ModalOpenedSinceStart() const
{
    QWidget *modal = QApplication::activeModalWidget();
    return modal && modal != FModalAtStart.data();
}

bool TkrEscapeWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (FWatching && IsInput(event->type())) {
        // A box the run shows (an error, a question) is modal and keeps the
        // run waiting until it is answered: it needs its input, and Qt keeps
        // the other windows from getting any meanwhile.
        if (ModalOpenedSinceStart())
            return QObject::eventFilter(watched, event);
        // Only Escape counts; everything else waits until the run ends.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
            FEscape = true;
        return true;
    }
    return QObject::eventFilter(watched, event);
}
