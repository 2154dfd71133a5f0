#pragma once

#include <QString>
#include <QStringList>

struct FleetUnit;
struct RegisterTables;

// File arguments that name one file per controller: "units/{serial}.cfg".
namespace placeholders {

// The serial number, product and firmware version of a controller as read,
// into the unit's identity fields.
void fillIdentity(FleetUnit &unit, const RegisterTables &tables);

bool hasAny(const QString &pattern);
// Empty when every "{...}" in the pattern is one of {serial}, {port} and
// {product}, else why not.
QString check(const QString &pattern);

struct Expansion
{
    QString path;
    QString error; // empty when the path could be filled in
    bool ok() const { return error.isEmpty(); }
};

// Fills in the unit's values. They come from the controller and the port
// name, so they are made safe as one file name each: anything but letters,
// digits, ' ', '-', '_' and '.' becomes '_', and a value of dots only
// (which would climb out of the folder) becomes '_' too. The port is named
// by its last path part ("ttyUSB0"). A controller without a serial number
// cannot fill in {serial}.
Expansion expand(const QString &pattern, const FleetUnit &unit);

} // namespace placeholders
