#pragma once

#include <QByteArray>
#include <QString>

// A pseudo-terminal standing in for a controller on a serial line: the code
// under test opens slavePath() like any serial device, the test plays the
// controller on the master side.
class PtyPair
{
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool ok() const { return m_master >= 0; }
    QString slavePath() const { return m_slavePath; }
    int masterFd() const { return m_master; }

    // What the controller sends.
    void write(const QByteArray &bytes);
    // What the port under test has sent so far, without waiting.
    QByteArray read();
    // The line goes dead as when a USB adapter is pulled: the master closes.
    void hangUp();

private:
    int m_master = -1;
    QString m_slavePath;
};
