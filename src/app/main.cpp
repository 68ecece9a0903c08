#include "app/fmain.h"
#include "common/krenv.h"
#include "platform/krapplication.h"
#include "platform/msgbox.h"
#include "platform/msgbox_gui.h"

int main(int argc, char **argv)
{
    TkrApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Krerano"));
    krSetApplicationTitle(QStringLiteral("Krerano"));
    krLoadQtTranslations();
    krInstallGuiMsgBoxHandler();
    InitCommonServices();
    int result = 0;
    {
        TfrmMain mainWindow;
        mainWindow.showMaximized();
        result = app.exec();
    }
    DoneCommonServices();
    return result;
}
