/*
 * File helpers for tests: a whole-file read that gives an empty array on failure, a write that
 * fails the test, and reads from tests/data.
 */
#include "support/testfiles.h"

#include <QFile>
#include <gtest/gtest.h>

QByteArray fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(contents);
}

QByteArray testData(const QString &name)
{
    return fileContents(QStringLiteral(KALVENOR_SOURCE_DIR "/tests/data/") + name);
}
