/*
 * Builds the colon-and-hash framed register read and write commands, and classifies finished
 * command strings so the link can tell value writes and store commands apart. Writes read their
 * value from the register tables while the command is built.
 */
#include "link/commands.h"

#include "link/codec.h"
#include "link/registers.h"

#include <stdexcept>

namespace commands {
namespace {

// Every builder passes the index through here first, so -1 or 256 throw std::out_of_range before
// any table lookup or text is built.
uint8_t checkedIndex(int index)
{
    if (index < 0 || index > 255)
        throw std::out_of_range("register index outside 0..255");
    return uint8_t(index);
}

QString read(char letter, int index)
{
    return QStringLiteral(":") + QChar(letter) + codec::HexByte(checkedIndex(index)) + QChar('#');
}

QString write(char letter, int index, int32_t value)
{
    return QStringLiteral(":") + QChar(letter) + codec::HexByte(checkedIndex(index)) + codec::HexLong(value)
        + QChar('#');
}

} // namespace

QString MakeReadR(int index) { return read('R', index); }
QString MakeReadN(int index) { return read('N', index); }
QString MakeReadL(int index) { return read('L', index); }

QString MakeWriteR(const RegisterTables &tables, int index)
{
    return write('W', index, tables.RTable.at(checkedIndex(index)));
}

QString MakeWriteL(const RegisterTables &tables, int index)
{
    return write('L', index, tables.LTable.at(checkedIndex(index)));
}

bool isValueWrite(const QString &command)
{
    constexpr int kLength = 13; // ":" letter, two index digits, eight value digits, "#"
    // Length alone separates a write from a read of the same letter: a ":L" read is five
    // characters, a ":L" write thirteen.
    return command.size() == kLength && command.startsWith(QLatin1Char(':')) && command.endsWith(QLatin1Char('#'))
        && QStringLiteral("WDL").contains(command[1]);
}

bool isStoreCommand(const QString &command)
{
    // Only an exact match counts, so a store string with anything added or in another case is not
    // a store command.
    return command == kProfileToFlash || command == kStoreAndApply || command == kStoreSensorSettings
        || command == kRestoreDefaults || command == kRestart;
}

} // namespace commands
