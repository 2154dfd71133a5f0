#pragma once

#include <QString>
#include <QStringList>

// The settings `kalvenor-cli co2 set NAME VALUE` can write, each the CO2
// page's field and write button.
namespace co2cli {

// "filter", "ambient", ... in the order the help lists them.
QStringList settingNames();
// Empty when NAME and VALUE can be written, else one line saying why.
QString checkSetting(const QString &name, const QString &value);

} // namespace co2cli
