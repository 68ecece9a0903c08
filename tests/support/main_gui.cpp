#include <gtest/gtest.h>
#include <QApplication>

#include "support/testenv.h"

int main(int argc, char **argv)
{
    krtest::prepareEnvironment();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
