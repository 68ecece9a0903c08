#include <gtest/gtest.h>
#include <QApplication>

#include "platform/krapplication.h"
#include "support/testenv.h"

int main(int argc, char **argv)
{
    krtest::prepareEnvironment();
    QApplication app(argc, argv);
    krLoadQtTranslations();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
