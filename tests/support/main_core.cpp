#include <QGuiApplication>

#include "support/testenv.h"

int main(int argc, char **argv)
{
    krtest::prepareEnvironment();
    QGuiApplication app(argc, argv);
    return krtest::runTests(&argc, argv);
}
