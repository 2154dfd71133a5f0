#pragma once

#include "fleet/fleetunit.h"

#include <QByteArray>
#include <QString>
#include <vector>

// The record of a run on many controllers, one entry per port with the keys
// port, serial, product, firmware, firmware_after, command, exit, seconds,
// files and message.
namespace fleetreport {

QByteArray toJson(const std::vector<FleetUnit> &units);
// The same as CSV (RFC 4180): a header line, one line per port, the files
// joined with ';'.
QByteArray toCsv(const std::vector<FleetUnit> &units);

// Empty when the name ends in .json or .csv, else why it is refused.
QString checkPath(const QString &path);
// Writes JSON or CSV as the name ends; empty on success, else why not.
QString write(const QString &path, const std::vector<FleetUnit> &units);

// The summary table for a person: port, serial, product, firmware, outcome,
// seconds, in aligned columns.
QStringList summaryTable(const std::vector<FleetUnit> &units);

} // namespace fleetreport
