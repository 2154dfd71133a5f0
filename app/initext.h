#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The text rules of the settings file and of device profiles: INI-style
// lines ended by CR LF, section headers in brackets, key=value lines. Both
// functions work on the file's bytes (UTF-8) so they can be tested without
// a file.
namespace initext {

// The value of `key` in `section` (a whole header line such as "[default]",
// given in lower case), or empty. Keys match case-insensitively and only at
// the very start of a line, immediately followed by '='; the first match
// wins and the value comes back exactly as written.
QString ReadValue(QByteArrayView text, const QString &key, const QString &section);

// The file text after setting `key` to `value` in `section`: an existing
// key line is replaced, a missing key becomes the section's first line, a
// missing section is appended. Runs of blank lines shrink to one, leading
// and trailing blank lines go, and the text ends with CR LF. Every other
// line that is not empty keeps its bytes (lines as ReadValue splits them:
// at CR LF, LF or a lone CR, each written back ended by CR LF).
QByteArray WriteValue(QByteArrayView text, const QString &key, const QString &value, const QString &section);

} // namespace initext
