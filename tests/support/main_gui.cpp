#include <QApplication>

#include "support/testenv.h"

int main(int argc, char **argv)
{
    krtest::prepareEnvironment();
    QApplication app(argc, argv);
    return krtest::runTests(&argc, argv);
}
