#include "support/isolateddata.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

// Tests that use signals, timers or the real serial port need an application
// object; they pump its event loop themselves.
int main(int argc, char **argv)
{
    const IsolatedDataHome dataHome;
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
