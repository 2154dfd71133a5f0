#pragma once

#include <QByteArray>
#include <QString>

// The whole file; empty when it cannot be read.
QByteArray fileContents(const QString &path);

// Creates or replaces the file; a file that cannot be written fails the test.
void writeFile(const QString &path, const QByteArray &contents);

// A file of tests/data in the source tree; empty when missing.
QByteArray testData(const QString &name);
