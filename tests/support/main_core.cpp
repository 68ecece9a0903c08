#include <gtest/gtest.h>
#include <QGuiApplication>

#include "support/testenv.h"

int main(int argc, char **argv)
{
    krtest::prepareEnvironment();
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
