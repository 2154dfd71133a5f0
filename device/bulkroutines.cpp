/*
 * Builds the command lists for whole-register-set jobs and hands each one to the link's queue, and
 * checks logo files before any of their lines are sent. Reads cover the 256 registers or the 128
 * logo registers. Configuration writes go through configurationWritesOf, which keeps only the
 * registers that isConfigRegister accepts for the device type and that the caller's filter
 * includes. writeConfigurationOf then closes them with ":SU#" and stops at the first write that is
 * not confirmed. MainWrite must compare the typed record with RTable before copying it over,
 * because the copy erases the differences it relies on.
 */
#include "device/bulkroutines.h"

#include "app/textlines.h"
#include "device/knownregisters.h"
#include "device/regclass.h"
#include "link/commands.h"
#include "link/devicelink.h"

#include <QCoreApplication>
#include <QFile>

namespace {

constexpr int kRegisterCount = 256;
constexpr int kLogoRegisterCount = 128; // L 00..7F
constexpr int kFirstConfigIndex = 2; // registers 00 and 01 are the identity

// The chip word is read after the register set, so the processor can be named from the same read.
const QString kChipIdRead = QStringLiteral(":U05#"); // processor chip word, read with every full set

QString text(const char *source)
{
    return QCoreApplication::translate("LogoFile", source);
}

// ":L" II VVVVVVVV "#" with II 00..7F, all digits upper case.
bool isLogoWrite(QByteArrayView line)
{
    // A logo write is exactly 13 characters: ":L", two index digits, eight hex digits and "#".
    if (line.size() != 13 || !line.startsWith(":L") || line.back() != '#')
        return false;
    const char first = line[2];
    // A first index digit of 0..7 keeps the index within 00..7F, so ":L80...#" is refused here.
    if (first < '0' || first > '7')
        return false;
    // Positions 3..11 hold the second index digit and the eight value digits; lower-case hex is
    // refused.
    for (qsizetype i = 3; i < 12; ++i) {
        const char c = line[i];
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

// A refused result has no commands and a non-empty error, so ok() is false.
LogoFile refused(int line, const QString &why)
{
    LogoFile result;
    result.errorLine = line;
    result.error = why;
    return result;
}

// One command for each index from first up to, not including, end.
template <typename MakeCommand>
QStringList commandRange(int first, int end, MakeCommand command)
{
    QStringList queue;
    for (int i = first; i < end; ++i)
        queue << command(i);
    return queue;
}

// Every register of set R or N, then the status word.
void readRegisterSet(DeviceLink &link, QString (*readCommand)(int))
{
    QStringList queue = commandRange(0, kRegisterCount, readCommand);
    queue << kChipIdRead;
    link.loadQueue(queue, kRegisterCount + 2);
}

// The configuration registers from 02 up for which include(index) holds.
template <typename Include>
QStringList configurationWritesOf(const RegisterTables &tables, Include include)
{
    const uint8_t type = tables.deviceType();
    QStringList queue;
    // Starting at 02 means the identity registers 00 and 01 are never written.
    for (int i = kFirstConfigIndex; i < kRegisterCount; ++i) {
        if (isConfigRegister(type, i) && include(i))
            queue << commands::MakeWriteR(tables, i);
    }
    return queue;
}

// Those writes, then ":SU#".
template <typename Include>
void writeConfigurationOf(DeviceLink &link, Include include)
{
    QStringList queue = configurationWritesOf(link.tables, include);
    const int writes = int(queue.size());
    queue << commands::kStoreAndApply;
    // ":SU#" makes the controller apply what it holds: after a write it did
    // not confirm (a restart, a lost reply) it would apply a partial set.
    link.loadQueue(queue, writes + 2, 0, DeviceLink::OnTimeout::Stop);
}

} // namespace

void ReadLogo(DeviceLink &link)
{
    link.loadQueue(commandRange(0, kLogoRegisterCount, commands::MakeReadL), kLogoRegisterCount + 1);
}

void WriteLogo(DeviceLink &link)
{
    const auto write = [&link](int i) { return commands::MakeWriteL(link.tables, i); };
    link.loadQueue(commandRange(0, kLogoRegisterCount, write), kLogoRegisterCount + 1);
}

void ReadAllRam(DeviceLink &link)
{
    readRegisterSet(link, commands::MakeReadR);
}

void ReadAllFlash(DeviceLink &link)
{
    readRegisterSet(link, commands::MakeReadN);
}

void WriteAllCnf(DeviceLink &link)
{
    const auto write = [&link](int i) { return commands::MakeWriteR(link.tables, i); };
    link.loadQueue(commandRange(1, kRegisterCount, write), kRegisterCount, 1);
}

QStringList ConfigurationWrites(const RegisterTables &tables)
{
    return configurationWritesOf(tables, [](int) { return true; });
}

void WriteConfiguration(DeviceLink &link)
{
    writeConfigurationOf(link, [](int) { return true; });
}

void ProfileToFlash(DeviceLink &link)
{
    link.loadQueue({commands::kProfileToFlash}, 1);
}

void MainWrite(DeviceLink &link, const KnownRegisters &known)
{
    link.SetProgress(0, Progress::Normal);
    std::array<bool, kRegisterCount> include = known.known();
    // A register edited through the record is written even if the controller never reported it.
    for (int i = 0; i < RegisterTables::kRecordSize; ++i) {
        if (link.tables.RRecord[i] != link.tables.RTable[i])
            include[i] = true;
    }
    // The comparison must come first: after this copy RTable equals RRecord, and no edit would be
    // found.
    link.tables.copyRecordToTable();
    writeConfigurationOf(link, [&include](int i) { return include[i]; });
}

LogoFile parseLogoFile(QByteArrayView contents)
{
    if (contents.isEmpty())
        return refused(0, text("The logo file is empty."));

    QList<QByteArrayView> lines = splitLines(contents);
    // Lines past the limit are dropped without being checked.
    if (lines.size() > LogoFile::kMaxLogoLines)
        lines.resize(LogoFile::kMaxLogoLines);

    LogoFile result;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int lineNumber = int(i) + 1;
        if (!isLogoWrite(lines[i])) {
            // The first bad line refuses the whole file, and the commands gathered so far are
            // dropped with the partial result.
            return refused(lineNumber,
                text("Line %1 of the logo file is not a logo write (\":L\", an index 00 to 7F, eight "
                     "upper-case hex digits, \"#\"). Nothing was sent.")
                    .arg(lineNumber));
        }
        result.commands << QString::fromLatin1(lines[i]);
    }
    return result;
}

LogoFile LoadLogoFile(DeviceLink &link, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refused(0, text("The logo file could not be read: %1").arg(file.errorString()));
    const LogoFile logo = parseLogoFile(file.readAll());
    // Only an accepted file reaches the queue.
    if (logo.ok())
        link.loadQueue(logo.commands, int(logo.commands.size()));
    return logo;
}
