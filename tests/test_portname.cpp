/*
 * Checks checkPortName and checks that DeviceLink runs the same check before it touches its port.
 * checkPortName returns an empty string for a name it accepts and a message for one it refuses.
 * The table accepts plain system names and absolute device paths. It refuses empty names, names
 * holding a control character and relative paths.
 */
#include "link/devicelink.h"
#include "link/portname.h"
#include "support/fakeport.h"

#include <gtest/gtest.h>

namespace {

// One row of the table. name becomes the instance's test name, port is the text checked, and
// accepted says whether an empty message is expected.
struct NameCase
{
    const char *name;
    QString port;
    bool accepted;
};

class PortNameTest : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(PortNameTest, OnlySystemNamesAndAbsoluteDevicePathsPass)
{
    const QString problem = checkPortName(GetParam().port);
    // Streaming the message means a wrongly refused name shows the reason it was refused.
    EXPECT_EQ(problem.isEmpty(), GetParam().accepted) << problem.toStdString();
}

// gtest instance names may hold only letters, digits and underscores, so each name field is a
// single CamelCase word.
INSTANTIATE_TEST_SUITE_P(Names, PortNameTest,
    ::testing::Values(NameCase {"SystemName", QStringLiteral("ttyUSB0"), true},
        NameCase {"WindowsName", QStringLiteral("COM3"), true},
        NameCase {"Simulator", QStringLiteral("SIMULATOR"), true},
        NameCase {"DevicePath", QStringLiteral("/dev/ttyACM0"), true},
        NameCase {"ByIdLink", QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"), true},
        NameCase {"PseudoTerminal", QStringLiteral("/dev/pts/7"), true}, NameCase {"Empty", QString(), false},
        NameCase {"NulInside", QStringLiteral("ttyS0") + QChar(0) + QStringLiteral("x"), false},
        NameCase {"TrailingNul", QStringLiteral("ttyS0") + QChar(0), false},
        NameCase {"LineBreak", QStringLiteral("ttyS0\n"), false}, NameCase {"Tab", QStringLiteral("tty\tS0"), false},
        NameCase {"Delete", QStringLiteral("ttyS0") + QChar(0x7F), false},
        NameCase {"RelativePath", QStringLiteral("dev/ttyS0"), false},
        NameCase {"DotRelativePath", QStringLiteral("./ttyS0"), false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PortName, MessageShowsTheControlCharacter)
{
    // A NUL inside the name appears in the message as the four characters \x00, not as the raw
    // character.
    EXPECT_EQ(checkPortName(QStringLiteral("ttyS0") + QChar(0)),
        QStringLiteral("The port name \"ttyS0\\x00\" contains a control character; give a port name such as ttyUSB0 "
                       "or a device path such as /dev/ttyUSB0."));
}

// The link itself never hands such a name to a port.
TEST(PortName, LinkRefusesBeforeThePortIsOpened)
{
    DeviceLink link;
    auto port = std::make_unique<FakePort>();
    // The raw pointer is taken before ownership moves into the link, so openCount can still be
    // read afterwards.
    FakePort *fake = port.get();
    QStringList problems;
    QObject::connect(&link, &DeviceLink::portProblem, [&](const QString &message) { problems << message; });
    link.setPort(std::move(port), QStringLiteral("tty") + QChar(0) + QStringLiteral("S0"));
    const PortOpenResult opened = link.openPort();
    // The refusal must arrive without a single open call on the port. It must also raise exactly
    // one portProblem signal, carrying the same text as the result.
    EXPECT_FALSE(opened.ok());
    EXPECT_EQ(fake->openCount, 0);
    EXPECT_EQ(problems, QStringList {opened.message});
}

} // namespace
