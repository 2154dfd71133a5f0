// The real serial port layer, end to end: QtSerialPort over a pseudo-terminal
// whose master side plays the controller, the open-failure messages (also as
// an unprivileged user, who is the one who meets them), the port list helpers,
// and the device link running sequences over the real port.
#include "link/devicelink.h"
#include "link/portaccess.h"
#include "link/portholder.h"
#include "link/portlist.h"
#include "link/qtserialport.h"
#include "tests/support/eventpump.h"
#include "tests/support/ptypair.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Texts of the system and of Qt that must never reach the user: they describe
// the last failing call, not the user's problem.
const QStringList kRawErrorTexts = {
    QStringLiteral("Permission denied"),   QStringLiteral("Device or resource busy"),
    QStringLiteral("Inappropriate ioctl"), QStringLiteral("No such file or directory"),
    QStringLiteral("Unknown error"),       QStringLiteral("while locking"),
};

// Failure output names the case rather than dumping the table row's bytes.
template <typename Case>
    requires requires(const Case &c) { c.name; }
// The requires clause limits this template to case structs that have a name member, so gtest
// prints the case name for any such table row.
void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.name;
}

// Measures CPU time used by the whole process, not wall-clock time. A loop that keeps handling
// errors from a dead line shows up as CPU time even when nothing visible happens.
std::chrono::nanoseconds processCpuTime()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Watching "nothing more happens" after a hang-up: how long, and how much of
// a core the process may use meanwhile. An error storm uses all of it.
constexpr auto kQuietWindow = 300ms;
// Using less than a third of the 300 ms window counts as quiet.
constexpr auto kQuietCpuBudget = 100ms;

// Checks each expected phrase on its own, so one failure names exactly the phrase that is missing.
void expectSaysAll(const QString &message, const QStringList &parts)
{
    for (const QString &part : parts)
        EXPECT_TRUE(message.contains(part)) << "missing \"" << part.toStdString() << "\" in: " << message.toStdString();
}

// The counterpart of expectSaysAll, used for phrases that must not appear, such as raw system
// error texts or advice that does not fit the case.
void expectSaysNone(const QString &message, const QStringList &parts)
{
    for (const QString &part : parts)
        EXPECT_FALSE(message.contains(part)) << "unwanted \"" << part.toStdString() << "\" in: " << message.toStdString();
}

// ---------------------------------------------------------------------------
// Classifying a failed open from the facts (no device needed)

struct FailureCase
{
    // Also used as the generated test name.
    const char *name;
    QString port;
    // What the file system reports about the port, which classifyOpenFailure checks before looking
    // at Qt's error code.
    PortAccess access;
    QSerialPort::SerialPortError qtError;
    PortOpenError expected;
    // Phrases the message must contain. mustNotSay holds phrases that would mislead the user in
    // this case.
    QStringList mustSay;
    QStringList mustNotSay;
};

class ClassifyOpenFailure : public testing::TestWithParam<FailureCase>
{
};

// Every case must report a failure (ok() is false) together with the expected kind.
TEST_P(ClassifyOpenFailure, TellsWhatToDo)
{
    const FailureCase &c = GetParam();
    const PortOpenResult result = classifyOpenFailure(c.port, c.access, c.qtError);
    EXPECT_EQ(result.error, c.expected);
    EXPECT_FALSE(result.ok());
    expectSaysAll(result.message, c.mustSay);
    expectSaysNone(result.message, c.mustNotSay);
}

// A stable symbolic link name that points to the real device node, so a message built for it can
// name both paths.
const QString kByIdLink = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");

// Describes an existing /dev/ttyUSB0 owned by root. readWrite states whether the current user may
// open it, and holder names a process that has it open, if one is known.
PortAccess present(bool readWrite, const QString &group = QStringLiteral("dialout"), bool groupReadWrite = true,
                   const QString &holder = {})
{
    return {.exists = true,
            .readWrite = readWrite,
            .devicePath = QStringLiteral("/dev/ttyUSB0"),
            .ownerUser = QStringLiteral("root"),
            .ownerGroup = group,
            .groupReadWrite = groupReadWrite,
            .holder = holder};
}

// A node that exists and can be opened for reading and writing but is not a serial device, so
// neither a permission problem nor a busy port explains the failure.
PortAccess nullDevice()
{
    PortAccess access;
    access.exists = true;
    access.readWrite = true;
    access.devicePath = QStringLiteral("/dev/null");
    return access;
}

// The cases show the rules. If the node does not exist, the result is NotFound whatever Qt
// reported. If the user lacks read-write access, the result is NoPermission, and the usermod
// advice appears only when the group has read-write rights. If access is allowed but Qt still
// reports a permission error, the result is Busy, naming the holder when it is known.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClassifyOpenFailure,
    testing::Values(
        FailureCase{"missing_device", "ttyUSB0", PortAccess{}, QSerialPort::DeviceNotFoundError, PortOpenError::NotFound,
                    {"ttyUSB0 does not exist or is not connected"}, {}},
        // The file system is asked first: Qt's code does not decide here.
        FailureCase{"link_of_unplugged_adapter", kByIdLink, PortAccess{}, QSerialPort::PermissionError,
                    PortOpenError::NotFound, {kByIdLink + " does not exist or is not connected"}, {}},
        FailureCase{"device_gone_while_opening", "ttyUSB0", present(true), QSerialPort::DeviceNotFoundError,
                    PortOpenError::NotFound, {"does not exist or is not connected"}, {}},
        FailureCase{"group_dialout_may_use_it", "ttyUSB0", present(false), QSerialPort::PermissionError,
                    PortOpenError::NoPermission,
                    {"ttyUSB0", "\"dialout\"", "sudo usermod -aG dialout $USER", "log out and in"}, {"in use"}},
        FailureCase{"group_uucp_behind_a_link", kByIdLink, present(false, "uucp"), QSerialPort::PermissionError,
                    PortOpenError::NoPermission, {"(/dev/ttyUSB0)", "\"uucp\"", "sudo usermod -aG uucp $USER"},
                    {"dialout"}},
        // Joining a group that may not use the device would not help.
        FailureCase{"only_the_owner_may_use_it", "ttyUSB0", present(false, "tty", false), QSerialPort::PermissionError,
                    PortOpenError::NoPermission, {"\"tty\"", "\"root\"", "only its owner"}, {"usermod"}},
        FailureCase{"held_by_an_unseen_program", "ttyUSB0", present(true), QSerialPort::PermissionError,
                    PortOpenError::Busy, {"ttyUSB0 is in use by another program", "Close that program"},
                    {"permission", "usermod"}},
        FailureCase{"held_by_a_program_we_can_see", "ttyUSB0", present(true, "dialout", true, "minicom, process 4711"),
                    QSerialPort::PermissionError, PortOpenError::Busy, {"(minicom, process 4711)"}, {}},
        FailureCase{"not_a_serial_device", "/dev/null", nullDevice(),
                    QSerialPort::UnsupportedOperationError, PortOpenError::Other,
                    {"/dev/null could not be opened as a serial port"}, {"in use", "permission", "(/dev/null)"}}),
    [](const testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// What the system tells about a real device node

class DeviceFacts : public testing::Test
{
protected:
    // Every test here needs a working pseudo-terminal and a temporary directory for its links.
    void SetUp() override
    {
        ASSERT_TRUE(pty.ok());
        ASSERT_TRUE(dir.isValid());
    }
    PtyPair pty;
    QTemporaryDir dir;
};

TEST_F(DeviceFacts, LinksAreFollowedToTheDeviceNode)
{
    // The link stands in for a by-id name and points to the pseudo-terminal's slave side.
    const QString link = dir.filePath(QStringLiteral("usb-Test_Adapter-if00-port0"));
    ASSERT_TRUE(QFile::link(pty.slavePath(), link));
    EXPECT_EQ(resolvePortName(link), pty.slavePath());
    const PortAccess access = probePortAccess(link);
    EXPECT_TRUE(access.exists);
    EXPECT_EQ(access.devicePath, pty.slavePath());

    const QString dangling = dir.filePath(QStringLiteral("usb-Unplugged-if00-port0"));
    // A link whose target does not exist counts as missing, as does a bare name that does not
    // resolve.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/ttyNOSUCH9"), dangling));
    EXPECT_FALSE(probePortAccess(dangling).exists);
    EXPECT_FALSE(probePortAccess(QStringLiteral("ttyNOSUCH9")).exists);
    // A name that cannot be resolved is returned unchanged, so messages can still show what the
    // user typed.
    EXPECT_EQ(resolvePortName(QStringLiteral("ttyNOSUCH9")), QStringLiteral("ttyNOSUCH9"));
}

TEST_F(DeviceFacts, OwnerGroupAndItsRightsAreRead)
{
    // Changing a device's owner needs root, so the test is skipped for other users.
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving the device to another group needs root";
    const QByteArray path = QFile::encodeName(pty.slavePath());
    ASSERT_EQ(::chown(path.constData(), 0, 20), 0) << "group 20 is dialout on Debian";
    ASSERT_EQ(::chmod(path.constData(), 0660), 0);
    PortAccess access = probePortAccess(pty.slavePath());
    EXPECT_EQ(access.ownerUser, QStringLiteral("root"));
    EXPECT_EQ(access.ownerGroup, QStringLiteral("dialout"));
    EXPECT_TRUE(access.groupReadWrite);

    // With mode 0640 the group can only read, so groupReadWrite becomes false.
    ASSERT_EQ(::chmod(path.constData(), 0640), 0);
    EXPECT_FALSE(probePortAccess(pty.slavePath()).groupReadWrite);
}

TEST_F(DeviceFacts, HolderOfTheDeviceIsNamed)
{
    // The test itself holds the master side. Only a process holding the slave path counts as a
    // holder.
    EXPECT_EQ(findPortHolder(pty.slavePath()), QString()) << "only the master side is open";
    const int held = ::open(QFile::encodeName(pty.slavePath()).constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(held, 0);
    const QString holder = findPortHolder(pty.slavePath());
    ::close(held);
    // The holder text has the form "<command name>, process <pid>". Here the holder is this test
    // process.
    EXPECT_TRUE(holder.endsWith(QStringLiteral("process %1").arg(::getpid()))) << holder.toStdString();
    // /proc/self/comm holds the process's command name followed by a newline, which trimmed()
    // removes.
    QFile ownName(QStringLiteral("/proc/self/comm"));
    ASSERT_TRUE(ownName.open(QIODevice::ReadOnly));
    EXPECT_TRUE(holder.startsWith(QString::fromLocal8Bit(ownName.readAll()).trimmed() + QStringLiteral(", ")))
        << holder.toStdString();
}

// ---------------------------------------------------------------------------
// Port list helpers

struct DescriptionCase
{
    const char *name;
    QString manufacturer;
    QString product;
    QString serial;
    QString expected;
};

class PortDescription : public testing::TestWithParam<DescriptionCase>
{
};

TEST_P(PortDescription, NamesMakerProductAndSerial)
{
    const DescriptionCase &c = GetParam();
    EXPECT_EQ(portDescription(c.manufacturer, c.product, c.serial), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PortDescription,
    testing::Values(
        DescriptionCase{"usb_adapter", "FTDI", "FT232R USB UART", "A50285BI",
                        "FTDI FT232R USB UART, serial number A50285BI"},
        DescriptionCase{"maker_repeated_in_product", "Prolific", "Prolific USB-to-Serial Comm Port", "",
                        "Prolific USB-to-Serial Comm Port"},
        DescriptionCase{"maker_only", "Silicon Labs", "", "0001", "Silicon Labs, serial number 0001"},
        DescriptionCase{"serial_only", "", "", "0001", "serial number 0001"},
        DescriptionCase{"built_in_port", "", "", "", ""},
        DescriptionCase{"padding_trimmed", " FTDI ", " FT232R USB UART ", " A50285BI ",
                        "FTDI FT232R USB UART, serial number A50285BI"}),
    [](const testing::TestParamInfo<DescriptionCase> &info) { return std::string(info.param.name); });

// Numbers are compared by value, so COM2 sorts before COM10. Letter case is ignored, so ttyusb3
// sorts between ttyUSB2 and ttyUSB10. ttyS01 sorts before ttyS1.
TEST(PortList, NamesSortByTheirNumbers)
{
    QStringList names = {"ttyUSB10", "COM10", "ttyS1", "COM2", "ttyUSB2", "ttyACM0", "COM1", "ttyusb3", "ttyS01"};
    std::sort(names.begin(), names.end(), naturalLess);
    const QStringList expected = {"COM1", "COM2", "COM10", "ttyACM0", "ttyS01", "ttyS1", "ttyUSB2", "ttyusb3", "ttyUSB10"};
    EXPECT_EQ(names, expected);
    // An element is never less than itself, which std::sort requires of its comparator.
    EXPECT_FALSE(naturalLess("COM10", "COM10"));
}

// Uses the ports of the machine running the test, which may have none. In that case only the
// ordering check runs, and it passes.
TEST(PortList, SystemPortsComeSortedAndNamed)
{
    const QList<PortEntry> ports = BuildPortList();
    for (const PortEntry &port : ports)
        EXPECT_FALSE(port.name.isEmpty());
    EXPECT_TRUE(std::is_sorted(ports.begin(), ports.end(),
                               [](const PortEntry &a, const PortEntry &b) { return naturalLess(a.name, b.name); }));
}

// portToOpen turns a combo-box entry into a device name. A label gives the name before " - ",
// typed text is trimmed, a path that is not in the list is passed through unchanged, and an empty
// selection gives an empty result.
TEST(PortList, SelectionGivesWhatToOpen)
{
    const QList<PortEntry> ports = {{"ttyS0", ""}, {"ttyUSB0", "FTDI FT232R USB UART, serial number A50285BI"}};
    EXPECT_EQ(ports[1].label(), QStringLiteral("ttyUSB0 - FTDI FT232R USB UART, serial number A50285BI"));
    EXPECT_EQ(ports[0].label(), QStringLiteral("ttyS0"));

    struct
    {
        const char *name;
        QString selection;
        QString expected;
    } const cases[] = {
        {"entry_label", "ttyUSB0 - FTDI FT232R USB UART, serial number A50285BI", "ttyUSB0"},
        {"entry_name", "ttyUSB0", "ttyUSB0"},
        {"typed_with_spaces", "  ttyS0 ", "ttyS0"},
        {"typed_path_not_listed", kByIdLink, kByIdLink},
        {"typed_pseudo_terminal", "/dev/pts/7", "/dev/pts/7"},
        {"nothing", "", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(portToOpen(c.selection, ports), c.expected) << c.name;
}

// Available means the port can be opened right now: it exists, it is a serial device and nobody
// holds it open.
TEST(PortList, AvailableOnlyWhenItCanBeOpenedNow)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    EXPECT_TRUE(PortAvailable(pty.slavePath()));
    EXPECT_FALSE(PortAvailable(QStringLiteral("ttyNOSUCH9")));
    EXPECT_FALSE(PortAvailable(QStringLiteral("/dev/null")));

    QtSerialPort holder;
    ASSERT_TRUE(holder.open(pty.slavePath(), kControllerBaud).ok());
    EXPECT_FALSE(PortAvailable(pty.slavePath())) << "already open";
    holder.close();
    EXPECT_TRUE(PortAvailable(pty.slavePath()));
}

// ---------------------------------------------------------------------------
// QtSerialPort over a pseudo-terminal

class PtyPort : public testing::Test
{
protected:
    // The signal handlers are connected once per test, before any open, so they stay in place
    // across close and reopen.
    void SetUp() override
    {
        ASSERT_TRUE(pty.ok());
        connect();
    }

    void connect()
    {
        // Every batch of received bytes is appended to received, and each readyRead signal is
        // counted.
        QObject::connect(&port, &SerialPort::readyRead, [this] {
            ++readyReads;
            received += port.readAll();
        });
        // The lost counter lets tests check that a hang-up is reported exactly once.
        QObject::connect(&port, &SerialPort::connectionLost, [this](const QString &why) {
            ++lost;
            reason = why;
        });
    }

    // Counts what QSerialPort itself reports, beneath our handling.
    void watchRawErrors()
    {
        // The wrapper's QSerialPort is looked up among its child objects, so errors can be counted
        // below the wrapper's own handling.
        auto *raw = port.findChild<QSerialPort *>();
        ASSERT_NE(raw, nullptr);
        QObject::connect(raw, &QSerialPort::errorOccurred, [this](QSerialPort::SerialPortError error) {
            if (error != QSerialPort::NoError)
                ++rawErrors;
        });
    }

    // Keeps pumping events until at least count bytes have reached the master side. The result may
    // hold more bytes than count.
    QByteArray masterReads(qsizetype count)
    {
        QByteArray seen;
        pumpUntil([&] {
            seen += pty.read();
            return seen.size() >= count;
        });
        return seen;
    }

    PtyPair pty;
    QtSerialPort port;
    int readyReads = 0;
    QByteArray received;
    int lost = 0;
    QString reason;
    int rawErrors = 0;
};

TEST_F(PtyPort, CommandAndReplyPassUnchangedAndStaleBytesAreDropped)
{
    // These bytes are written before the open and wait in the line. Because the later check
    // expects received to be exactly the new reply, the open must discard them.
    pty.write("!R0100000000#\r\nboot banner");
    ASSERT_TRUE(port.open(pty.slavePath(), kControllerBaud).ok());
    EXPECT_TRUE(port.isOpen());

    port.write(":R01#");
    EXPECT_EQ(masterReads(5), QByteArray(":R01#"));

    pty.write("!R0178563412#");
    ASSERT_TRUE(pumpUntil([&] { return received.size() >= 13; }));
    EXPECT_EQ(received, QByteArray("!R0178563412#"));
    EXPECT_GE(readyReads, 1);
    EXPECT_EQ(lost, 0);
}

struct LineCase
{
    const char *name;
    int openBaud;
    // A second baud rate is set after the open to show that setBaudRate applies the same line
    // settings.
    int switchTo; // 0: stay at openBaud
    speed_t expected;
};

class PtyPortLine : public PtyPort, public testing::WithParamInterface<LineCase>
{
};

TEST_P(PtyPortLine, LineIsRawEightNoneOne)
{
    const LineCase &c = GetParam();
    ASSERT_TRUE(port.open(pty.slavePath(), c.openBaud).ok());
    if (c.switchTo != 0) {
        EXPECT_TRUE(port.setBaudRate(c.switchTo));
    }
    // The master side reports the settings of the slave end.
    termios line{};
    ASSERT_EQ(::tcgetattr(pty.masterFd(), &line), 0);
    EXPECT_EQ(::cfgetospeed(&line), c.expected);
    EXPECT_EQ(::cfgetispeed(&line), c.expected);
    // The line must be 8 data bits with no parity, one stop bit and no hardware flow control.
    EXPECT_EQ(line.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
    // Software flow control or CR-to-NL mapping would alter bytes such as '\r' inside a reply.
    EXPECT_EQ(line.c_iflag & (IXON | IXOFF | ICRNL), tcflag_t(0)) << "no flow control, no translation";
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO), tcflag_t(0));
}

INSTANTIATE_TEST_SUITE_P(Cases, PtyPortLine,
                         testing::Values(LineCase{"controller", kControllerBaud, 0, B9600},
                                         LineCase{"boot_loader", kBootLoaderBaud, 0, B115200},
                                         LineCase{"switched_to_boot_loader", kControllerBaud, kBootLoaderBaud, B115200},
                                         LineCase{"switched_back", kBootLoaderBaud, kControllerBaud, B9600}),
                         [](const testing::TestParamInfo<LineCase> &info) { return std::string(info.param.name); });

struct HangUpCase
{
    const char *name;
    bool sendAfterHangUp;
};

class PtyPortHangUp : public PtyPort, public testing::WithParamInterface<HangUpCase>
{
};

// After the hang-up the port must report the loss once, close itself and then stay silent. The CPU
// check catches an error loop that keeps repeating without emitting further signals.
TEST_P(PtyPortHangUp, LostOnceThenQuiet)
{
    ASSERT_TRUE(port.open(pty.slavePath(), kControllerBaud).ok());
    watchRawErrors();
    pty.hangUp();
    // Writing into the dead line covers the case where the write path itself hits the hang-up.
    if (GetParam().sendAfterHangUp)
        port.write(":R01#");

    ASSERT_TRUE(pumpUntil([&] { return lost > 0; }));
    EXPECT_FALSE(port.isOpen());
    EXPECT_TRUE(reason.contains(pty.slavePath())) << reason.toStdString();
    // The reason names the device path in the program's own wording, with no raw system or Qt
    // error text.
    expectSaysNone(reason, kRawErrorTexts);

    const auto cpuBefore = processCpuTime();
    pumpFor(kQuietWindow);
    const auto cpuUsed = processCpuTime() - cpuBefore;
    EXPECT_EQ(lost, 1);
    // Qt may report the dead line once or twice. More reports mean errors are still being handled
    // after the close.
    EXPECT_LE(rawErrors, 2) << "Qt kept reporting the dead line";
    EXPECT_LT(cpuUsed, kQuietCpuBudget);

    // The port is closed by now, so this write must not report a second loss.
    port.write(":R02#"); // on a closed port: nothing happens
    pumpFor(20ms);
    EXPECT_EQ(lost, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, PtyPortHangUp,
                         testing::Values(HangUpCase{"line_hangs_up_while_idle", false},
                                         HangUpCase{"command_sent_into_dead_line", true}),
                         [](const testing::TestParamInfo<HangUpCase> &info) { return std::string(info.param.name); });

// After a loss the same QtSerialPort object can open a new device and send on it.
TEST_F(PtyPort, OpensAgainAfterAHangUp)
{
    ASSERT_TRUE(port.open(pty.slavePath(), kControllerBaud).ok());
    pty.hangUp();
    ASSERT_TRUE(pumpUntil([&] { return lost > 0; }));

    // A fresh pseudo-terminal pair acts as the adapter plugged in again.
    PtyPair replugged;
    ASSERT_TRUE(replugged.ok());
    ASSERT_TRUE(port.open(replugged.slavePath(), kControllerBaud).ok());
    port.write(":R00#");
    QByteArray seen;
    ASSERT_TRUE(pumpUntil([&] {
        seen += replugged.read();
        return seen.size() >= 5;
    }));
    EXPECT_EQ(seen, QByteArray(":R00#"));
}

// The lambda receives the test's temporary directory so that a case can create a link inside it.
struct OpenErrorCase
{
    const char *name;
    std::function<QString(const QTemporaryDir &)> path;
    PortOpenError expected;
};

class PortOpenErrors : public testing::TestWithParam<OpenErrorCase>
{
};

TEST_P(PortOpenErrors, ClassifiedWithoutQtsText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = GetParam().path(dir);

    // A plain QSerialPort open on the same path yields Qt's own error text, which the wrapper's
    // message must not repeat.
    QSerialPort raw;
    raw.setPortName(path);
    ASSERT_FALSE(raw.open(QIODevice::ReadWrite));

    QtSerialPort port;
    const PortOpenResult result = port.open(path, kControllerBaud);
    EXPECT_EQ(result.error, GetParam().expected);
    EXPECT_FALSE(port.isOpen());
    // The message must always name the path the user asked for.
    EXPECT_TRUE(result.message.contains(path)) << result.message.toStdString();
    EXPECT_FALSE(result.message.contains(raw.errorString())) << result.message.toStdString();
    expectSaysNone(result.message, kRawErrorTexts);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PortOpenErrors,
    testing::Values(OpenErrorCase{"missing_device", [](const QTemporaryDir &) { return QStringLiteral("ttyNOSUCH9"); },
                                  PortOpenError::NotFound},
                    OpenErrorCase{"missing_device_path",
                                  [](const QTemporaryDir &) { return QStringLiteral("/dev/ttyNOSUCH9"); },
                                  PortOpenError::NotFound},
                    OpenErrorCase{"link_of_unplugged_adapter",
                                  [](const QTemporaryDir &dir) {
                                      const QString link = dir.filePath(QStringLiteral("usb-Unplugged-if00-port0"));
                                      QFile::link(QStringLiteral("/dev/ttyNOSUCH9"), link);
                                      return link;
                                  },
                                  PortOpenError::NotFound},
                    OpenErrorCase{"not_a_serial_device", [](const QTemporaryDir &) { return QStringLiteral("/dev/null"); },
                                  PortOpenError::Other}),
    [](const testing::TestParamInfo<OpenErrorCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Open failures as an unprivileged user sees them. Root passes both the
// permission check and exclusive locks, so the tool is run as "nobody".

enum class Holder { None, SerialProgram, ExclusiveFd };

// owner, group and mode are applied to the slave device before the tool runs. holder chooses what
// keeps the device open during the attempt.
struct UnprivilegedCase
{
    const char *name;
    uid_t owner;
    gid_t group;
    mode_t mode;
    Holder holder;
    PortOpenError expected;
    QStringList mustSay;
    QStringList mustNotSay;
};

class UnprivilegedOpen : public testing::TestWithParam<UnprivilegedCase>
{
protected:
    // runuser is looked up on PATH first, then in /usr/sbin and /sbin, which a non-login PATH may
    // leave out.
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "switching to an unprivileged user needs root";
        m_runuser = QStandardPaths::findExecutable(QStringLiteral("runuser"));
        if (m_runuser.isEmpty())
            m_runuser = QStandardPaths::findExecutable(QStringLiteral("runuser"), {"/usr/sbin", "/sbin"});
        if (m_runuser.isEmpty())
            GTEST_SKIP() << "runuser is not installed";
        ASSERT_NE(::getpwnam("nobody"), nullptr);
        // The build tree may sit where "nobody" cannot reach; run a copy.
        ASSERT_TRUE(m_dir.isValid());
        // The copy sits in a directory that anyone may enter, and the tool is made executable for
        // all users.
        ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
        m_tool = m_dir.filePath(QStringLiteral("porttry"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(KALVENOR_BIN_DIR "/porttry"), m_tool));
        ASSERT_EQ(::chmod(QFile::encodeName(m_tool).constData(), 0755), 0);
    }

    struct Outcome
    {
        QString kind;
        QString message;
    };

    // The tool prints the error kind on the first line and the message on the second. Missing
    // lines give empty strings, so a failed run shows up as a mismatch rather than a crash.
    Outcome tryAsNobody(const QString &path)
    {
        QProcess run;
        run.start(m_runuser, {"-u", "nobody", "--", m_tool, path});
        // Waits up to 30 seconds for the tool to finish, so a hung run fails instead of blocking
        // the suite.
        EXPECT_TRUE(run.waitForFinished(30000));
        const QStringList lines = QString::fromLocal8Bit(run.readAllStandardOutput()).split(QLatin1Char('\n'));
        EXPECT_GE(lines.size(), 2) << run.readAllStandardError().toStdString();
        return {lines.value(0), lines.value(1)};
    }

    QString m_runuser;
    QTemporaryDir m_dir;
    QString m_tool;
};

TEST_P(UnprivilegedOpen, MessageSaysWhatToDo)
{
    const UnprivilegedCase &c = GetParam();
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    const QByteArray device = QFile::encodeName(pty.slavePath());
    // The device's owner and mode are changed as root, before the unprivileged run.
    ASSERT_EQ(::chown(device.constData(), c.owner, c.group), 0);
    ASSERT_EQ(::chmod(device.constData(), c.mode), 0);

    QtSerialPort serialProgram;
    int exclusiveFd = -1;
    // SerialProgram holds the device open through QtSerialPort. ExclusiveFd opens it directly and
    // sets TIOCEXCL, after which the kernel refuses further opens by anyone except root.
    if (c.holder == Holder::SerialProgram) {
        ASSERT_TRUE(serialProgram.open(pty.slavePath(), kControllerBaud).ok());
    } else if (c.holder == Holder::ExclusiveFd) {
        exclusiveFd = ::open(device.constData(), O_RDWR | O_NOCTTY);
        ASSERT_GE(exclusiveFd, 0);
        ASSERT_EQ(::ioctl(exclusiveFd, TIOCEXCL), 0);
    }

    const Outcome outcome = tryAsNobody(pty.slavePath());
    // The exclusive hold is released only after the attempt, so the tool meets it.
    if (exclusiveFd >= 0)
        ::close(exclusiveFd);

    // The kind is compared by its printed name, which is the form the tool writes.
    EXPECT_EQ(outcome.kind, QString::fromLatin1(portOpenErrorName(c.expected))) << outcome.message.toStdString();
    expectSaysAll(outcome.message, c.mustSay);
    expectSaysNone(outcome.message, c.mustNotSay);
    expectSaysNone(outcome.message, kRawErrorTexts);
}

constexpr uid_t kRoot = 0;
constexpr gid_t kTtyGroup = 5;
constexpr gid_t kDialoutGroup = 20;

INSTANTIATE_TEST_SUITE_P(
    Cases, UnprivilegedOpen,
    testing::Values(
        UnprivilegedCase{"free_to_use", kRoot, kTtyGroup, 0666, Holder::None, PortOpenError::None, {}, {}},
        UnprivilegedCase{"group_dialout_may_use_it", kRoot, kDialoutGroup, 0660, Holder::None,
                         PortOpenError::NoPermission,
                         {"no permission", "\"dialout\"", "sudo usermod -aG dialout $USER", "log out and in"},
                         {"in use"}},
        UnprivilegedCase{"only_the_owner_may_use_it", kRoot, kTtyGroup, 0600, Holder::None,
                         PortOpenError::NoPermission, {"no permission", "\"tty\"", "only its owner"}, {"usermod"}},
        UnprivilegedCase{"held_by_another_serial_program", kRoot, kTtyGroup, 0666, Holder::SerialProgram,
                         PortOpenError::Busy, {"in use by another program"}, {"permission"}},
        UnprivilegedCase{"held_exclusively", kRoot, kTtyGroup, 0666, Holder::ExclusiveFd, PortOpenError::Busy,
                         {"in use by another program"}, {"permission"}}),
    [](const testing::TestParamInfo<UnprivilegedCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The device link running sequences over the real port

class LinkOverPty : public testing::Test
{
protected:
    // The link takes ownership of the QtSerialPort through the unique_ptr and opens the
    // pseudo-terminal's slave side.
    void SetUp() override
    {
        ASSERT_TRUE(pty.ok());
        link.setPort(std::make_unique<QtSerialPort>(), pty.slavePath());
        ASSERT_TRUE(link.openPort().ok());
        QObject::connect(&link, &DeviceLink::PageComplete, [this] { ++pageCompletes; });
        QObject::connect(&link, &DeviceLink::sequenceFailed, [this] { ++failures; });
        QObject::connect(&link, &DeviceLink::portProblem, [this](const QString &message) { problems << message; });
        QObject::connect(link.port(), &SerialPort::connectionLost, [this] { ++lost; });
        // Raw Qt errors are counted in the same way as in PtyPort, to detect errors that keep
        // repeating after a hang-up.
        auto *raw = link.port()->findChild<QSerialPort *>();
        ASSERT_NE(raw, nullptr);
        QObject::connect(raw, &QSerialPort::errorOccurred, [this](QSerialPort::SerialPortError error) {
            if (error != QSerialPort::NoError)
                ++rawErrors;
        });
    }

    // Complete commands the tool has sent since the last call.
    QList<QByteArray> newCommands()
    {
        // Only text up to and including each '#' counts as a command. Any partial command stays in
        // m_pending until the next call completes it.
        m_pending += pty.read();
        QList<QByteArray> commands;
        qsizetype end;
        while ((end = m_pending.indexOf('#')) >= 0) {
            commands << m_pending.left(end + 1);
            m_pending.remove(0, end + 1);
        }
        heard << commands;
        return commands;
    }

    PtyPair pty;
    DeviceLink link;
    QList<QByteArray> heard;
    int pageCompletes = 0;
    int failures = 0;
    int lost = 0;
    int rawErrors = 0;
    QStringList problems;

private:
    QByteArray m_pending;
};

TEST_F(LinkOverPty, SequenceOfReadsFillsTheTables)
{
    // Commands not in the map get an empty QByteArray from value(), so nothing is written back for
    // them.
    const QMap<QByteArray, QByteArray> replies = {
        {":R00#", "!R0078563412#"},
        {":R01#", "!R0101000000#"},
        {":R02#", "!R02FF000000#"},
    };
    link.loadQueue({":R00#", ":R01#", ":R02#"}, 3);
    ASSERT_TRUE(pumpUntil([&] {
        for (const QByteArray &command : newCommands())
            pty.write(replies.value(command));
        // Each pump pass answers the commands that are complete so far. The loop ends when the
        // link's queue returns to idle.
        return link.QueuePos == DeviceLink::kIdle;
    }));

    EXPECT_EQ(heard, (QList<QByteArray>{":R00#", ":R01#", ":R02#"}));
    // The reply carries bytes 78 56 34 12 in wire order, and the table stores them with byte 0
    // least significant, giving 0x12345678.
    EXPECT_EQ(link.tables.RTable[0], 0x12345678);
    EXPECT_EQ(link.tables.RTable[1], 1);
    EXPECT_EQ(link.tables.RTable[2], 255);
    EXPECT_EQ(pageCompletes, 1);
    EXPECT_EQ(failures, 0);
    // A finished sequence leaves the progress bar full.
    EXPECT_EQ(link.progress.barFraction(), 1.0);
    EXPECT_TRUE(link.log.text().contains("[Tx] :R02#")) << link.log.text().toStdString();
    EXPECT_TRUE(link.log.text().contains("[Rx] !R02FF000000#")) << link.log.text().toStdString();
    EXPECT_TRUE(problems.isEmpty());
}

TEST_F(LinkOverPty, HangUpMidSequenceEndsItOnce)
{
    // Only R00 gets a reply. Seeing R01 triggers the hang-up, so the loss happens while a reply is
    // awaited.
    link.loadQueue({":R00#", ":R01#", ":R02#"}, 3);
    ASSERT_TRUE(pumpUntil([&] {
        for (const QByteArray &command : newCommands()) {
            if (command == ":R00#")
                pty.write("!R0078563412#");
            else
                pty.hangUp(); // the adapter is pulled while the second read is out
        }
        return failures > 0;
    }));

    // The run ends in kFailed, not kIdle, and the port is closed. The value read before the loss
    // stays in the table.
    EXPECT_EQ(link.QueuePos, DeviceLink::kFailed);
    EXPECT_FALSE(link.isPortOpen());
    EXPECT_EQ(link.tables.RTable[0], 0x12345678);

    // The cycle keeps ticking as in the program: nothing more may happen.
    const auto cpuBefore = processCpuTime();
    // The link's timer runs for the whole quiet window, so any retry or further send would be
    // heard and counted.
    link.startTimer();
    pumpFor(kQuietWindow);
    link.stopTimer();
    const auto cpuUsed = processCpuTime() - cpuBefore;

    // No command is sent after R01, and the loss, the failure and the problem message each appear
    // exactly once.
    EXPECT_EQ(heard, (QList<QByteArray>{":R00#", ":R01#"}));
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(pageCompletes, 0);
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains(pty.slavePath())) << problems[0].toStdString();
    EXPECT_LE(rawErrors, 2);
    EXPECT_LT(cpuUsed, kQuietCpuBudget);
}

} // namespace
