/*
 * Turns the units of a fleet run into a report: an indented JSON array of one object per unit, a
 * CSV text with a header line, or an aligned plain-text table. write refuses any name that does
 * not end in .json or .csv, picks the format from that ending and hands the bytes to
 * WriteFileAtomically. Every failure comes back as a sentence, and an empty string means success.
 * The message column is the unit's reasons joined with "; ", so it is empty for a unit that
 * succeeded or is still running.
 */
#include "fleet/fleetreport.h"

#include "app/atomicfile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace fleetreport {
namespace {

QString seconds(double value)
{
    // One decimal, rounded: 2.46 becomes "2.5".
    return QString::number(value, 'f', 1);
}

QString message(const FleetUnit &unit)
{
    return unit.reasons().join(QStringLiteral("; "));
}

QString csvField(const QString &text)
{
    // A field is quoted only when it holds a comma, a quote, CR or LF. For example, a"b,c becomes
    // "a""b,c".
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

bool endsWith(const QString &path, const char *suffix)
{
    // Case-insensitive, so "fleet.JSON" counts as JSON.
    return path.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
}

} // namespace

QByteArray toJson(const std::vector<FleetUnit> &units)
{
    QJsonArray array;
    for (const FleetUnit &unit : units) {
        QJsonObject entry;
        entry[QStringLiteral("port")] = unit.port;
        entry[QStringLiteral("serial")] = unit.serial;
        entry[QStringLiteral("product")] = unit.product;
        entry[QStringLiteral("firmware")] = unit.firmware;
        entry[QStringLiteral("firmware_after")] = unit.firmwareAfter;
        entry[QStringLiteral("command")] = unit.command;
        entry[QStringLiteral("exit")] = unit.exitCode;
        // JSON keeps the full double, while the CSV and the table show one decimal.
        entry[QStringLiteral("seconds")] = unit.seconds;
        // The files stay a JSON array here; the CSV joins them with ';' instead.
        entry[QStringLiteral("files")] = QJsonArray::fromStringList(unit.files);
        entry[QStringLiteral("message")] = message(unit);
        array.append(entry);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

QByteArray toCsv(const std::vector<FleetUnit> &units)
{
    // The header's column order must match the fields list below. Lines end in CRLF as RFC 4180
    // asks.
    QString text = QStringLiteral("port,serial,product,firmware,firmware_after,command,exit,seconds,files,message\r\n");
    for (const FleetUnit &unit : units) {
        const QStringList fields {unit.port, unit.serial, unit.product, unit.firmware, unit.firmwareAfter, unit.command,
            QString::number(unit.exitCode), seconds(unit.seconds), unit.files.join(QLatin1Char(';')), message(unit)};
        QStringList quoted;
        for (const QString &field : fields)
            quoted << csvField(field);
        text += quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

QString checkPath(const QString &path)
{
    if (endsWith(path, ".json") || endsWith(path, ".csv"))
        return QString();
    return QStringLiteral("the report %1 must end in .json or .csv").arg(path);
}

QString write(const QString &path, const std::vector<FleetUnit> &units)
{
    if (const QString problem = checkPath(path); !problem.isEmpty())
        return problem;
    QString error;
    // checkPath has already passed the name, so anything not ending in .json ends in .csv.
    if (!WriteFileAtomically(path, endsWith(path, ".json") ? toJson(units) : toCsv(units), &error))
        return QStringLiteral("cannot write the report %1: %2").arg(path, error);
    return QString();
}

QStringList summaryTable(const std::vector<FleetUnit> &units)
{
    // The header row also takes part in the width pass, so each column is at least as wide as its
    // title.
    QList<QStringList> rows {{QStringLiteral("PORT"), QStringLiteral("SERIAL"), QStringLiteral("PRODUCT"),
        QStringLiteral("FIRMWARE"), QStringLiteral("OUTCOME"), QStringLiteral("SECONDS")}};
    for (const FleetUnit &unit : units) {
        QString firmware = unit.firmware;
        // An update that changed the version shows as "3.05 -> 3.10". An empty or unchanged
        // after-value shows only the first version.
        if (!unit.firmwareAfter.isEmpty() && unit.firmwareAfter != unit.firmware)
            firmware += QStringLiteral(" -> ") + unit.firmwareAfter;
        rows.append({unit.port, unit.serial, unit.product, firmware, unit.outcome(), seconds(unit.seconds)});
    }
    // One width per header column. Every data row has the same six columns, so the indexing stays
    // in range.
    QList<qsizetype> widths(rows.first().size(), 0);
    for (const QStringList &row : rows) {
        for (qsizetype c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], row[c].size());
    }
    QStringList lines;
    for (const QStringList &row : rows) {
        QString line;
        for (qsizetype c = 0; c < row.size(); ++c) {
            // The outcome is the last wide column but one; the seconds close
            // the line right-aligned.
            if (c + 1 == row.size())
                line += row[c].rightJustified(widths[c]);
            else
                line += row[c].leftJustified(widths[c]) + QStringLiteral("  ");
        }
        lines << line;
    }
    // Without units, the only line is the header.
    return lines;
}

} // namespace fleetreport
