#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <cstdint>

// The text format of language catalogues and of the exported string table:
// one line per text, the ID in decimal, a tab, the text (UTF-8), CR LF.
namespace langcatalogue {

// Lines that do not start with a 16-bit ID and a tab are skipped; the first
// text of an ID counts. LF-only line ends and a leading byte order mark are
// accepted, as editors produce them.
QHash<int16_t, QString> Parse(QByteArrayView bytes);

// The built-in English table in that format, in ascending ID order.
QByteArray FormatBuiltInTable();

} // namespace langcatalogue
