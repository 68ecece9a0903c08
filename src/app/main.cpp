/*
 * Starts the application: services first, then the main window in its stored state, then the event
 * loop.
 */
#include "app/fmain.h"
#include "common/krenv.h"
#include "platform/msgbox.h"
#include "platformgui/krapplication.h"
#include "platformgui/msgbox_gui.h"

#include <QTimer>

int main(int argc, char **argv)
{
    krTuneAllocator();
    TkrApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Krerano"));
    krSetApplicationTitle(QStringLiteral("Krerano"));
    krLoadQtTranslations();
    krInstallGuiMsgBoxHandler();
    InitCommonServices();
    int result = 0;
    {
        // The inner block destroys the window before DoneCommonServices runs.
        TfrmMain mainWindow;
        if (mainWindow.StoredWindowState() == 2)
            mainWindow.showMaximized();
        else if (mainWindow.StoredWindowState() == 1)
            mainWindow.showMinimized();
        else
            mainWindow.show();
        // The files named on the command line open once the window shows.
        const QStringList files = QCoreApplication::arguments().mid(1);
        // A zero timer fires once the event loop runs; with the window as context, it is dropped
        // if the window goes first.
        QTimer::singleShot(0, &mainWindow, [&mainWindow, files] { mainWindow.OpenStartupFiles(files); });
        result = app.exec();
    }
    DoneCommonServices();
    return result;
}
