/*
 * Turns an exception that leaves an event handler into a message box, or into nothing for EAbort,
 * so that the event loop goes on.
 */
#include "platform/krapplication.h"

#include "platform/abort.h"
#include "platform/msgbox.h"

TkrApplication::TkrApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool TkrApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const EAbort &) {
        return false;
    } catch (const std::exception &error) {
        ShowException(error);
        return false;
    } catch (...) {
        MsgBox(krInternalErrorText(), MB_OK | MB_ICONERROR);
        return false;
    }
}

void TkrApplication::ShowException(const std::exception &error)
{
    // EkrError has its text as QString; what() is taken as local 8-bit.
    const auto *own = dynamic_cast<const EkrError *>(&error);
    const QString text = own ? own->message() : QString::fromLocal8Bit(error.what());
    MsgBox(text, MB_OK | MB_ICONERROR);
}
