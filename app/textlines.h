#pragma once

#include <QByteArrayView>
#include <QList>

// The lines of a text file as the tool's files hold them: LF or CR LF ends a
// line, neither is part of it; text after the last LF is a line of its own,
// and a final LF adds no empty line. The views point into contents.
QList<QByteArrayView> splitLines(QByteArrayView contents);
