#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <array>
#include <chrono>
#include <cstdint>

class DeviceLink;

// The "Save Configuration" step machine: wait for the link to be free, read
// every R register afresh, then hand over to the window for the file name.
// The window calls tick() every kInterval and shows statusText().
//
// Registers that did not answer keep their earlier RTable values; the run
// records them so that no file is written with stale values unnoticed.
class SaveSequence : public QObject
{
    Q_OBJECT
public:
    static constexpr auto kInterval = std::chrono::milliseconds(200);

    // SaveState values.
    static constexpr int16_t kFinished = 0;
    static constexpr int16_t kStartRead = 1;
    static constexpr int16_t kReading = 2;
    static constexpr int16_t kWaitForIdle = 999;

    explicit SaveSequence(DeviceLink &link, QObject *parent = nullptr);
    const DeviceLink &link() const { return m_link; }

    int16_t SaveState = kWaitForIdle;
    void tick();

    QString statusText() const { return m_status; }
    bool isFinished() const { return SaveState == kFinished; }

    // After the read: the R registers whose read got no reply, ascending.
    QList<int> unansweredRegisters() const;
    bool nothingAnswered() const;
    // The file as RTable now holds it.
    QByteArray fileContents(bool saveAllNonvol) const;

    // The connection went away during the read.
    bool connectionLost() const { return m_connectionLost; }

    // "These registers did not answer: 12, 40-41, 3 registers. The file would
    // hold their earlier values." for the question before saving, with "The
    // connection was lost." in front when it was; empty when all answered.
    static QString describeUnanswered(const QList<int> &registers, bool connectionLost = false);
    static QString nothingAnsweredText();

signals:
    void statusChanged(const QString &text);
    // The read run has ended (normally or on a time-out): ask for the file.
    void readFinished();

private:
    void startRead();
    void finishRead();
    void setStatus(const QString &text);

    DeviceLink &m_link;
    std::array<bool, 256> m_answered {};
    QMetaObject::Connection m_replyWatch;
    QMetaObject::Connection m_lossWatch;
    bool m_connectionLost = false;
    QString m_status;
};
