#include <QApplication>

#include "app/fmain.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Krerano"));
    TfrmMain mainWindow;
    mainWindow.showMaximized();
    return app.exec();
}
