#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>

class DeviceLink;
struct RegisterTables;

// Who the connected controller is: unique id, firmware version, product type,
// serial number and date code.
namespace identity {

using TextSource = std::function<QString(int16_t id)>;
using IdentityLines = std::array<QString, 5>; // Label10 0..4

// The 15 commands of the identity read, in sending order.
QStringList IdentityCommands();

// Loads the identity read into the queue (count 16) and sends its first
// command.
void IdentityRead(DeviceLink &link);

// "KALVENOR 700" / "500" / "600" from the product name, or " ".
QString ProductType(const QString &productName);

// The product name from registers 0D..0F, without surrounding spaces.
QString ProductName(const RegisterTables &tables);

// The serial number as the device page shows it ("A-291": the letter in the
// top byte, the number below it), or an empty text when the controller has
// none.
QString SerialText(const RegisterTables &tables);

// The five lines of the device page: unique id, firmware version, product
// type, serial number, date code, each after its caption from `texts`
// (2501, 2502, 2500, 2503, 2504). The version is written in `locale`'s
// number format.
IdentityLines IdentityDisplay(const RegisterTables &tables, const TextSource &texts, const QLocale &locale = QLocale());

// The same lines with the built-in English captions and a point as decimal
// separator, for output that does not depend on the user's language.
IdentityLines EnglishIdentityLines(const RegisterTables &tables);

} // namespace identity
