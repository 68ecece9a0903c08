#include <QApplication>

#include "platformgui/krapplication.h"
#include "support/testenv.h"

int main(int argc, char **argv)
{
    krtest::prepareEnvironment();
    QApplication app(argc, argv);
    krLoadQtTranslations();
    return krtest::runTests(&argc, argv);
}
