#pragma once

#include <QFile>
#include <QObject>
#include <QString>
#include <memory>

// The traffic log: the last 500 characters on screen, and optionally every
// line in a text file. Logging never waits: the log must not pace the link.
class MessageLog : public QObject
{
    Q_OBJECT
public:
    static constexpr int kScreenChars = 500;
    static constexpr const char *kDataLogHeader = "timestamp CO2 Temp Hum Lux RI1 RI2 SP DIs";

    using QObject::QObject;

    void AddLog(const QString &line);
    QString text() const { return m_text; }

    // The "LogComs" box: while ticked, lines also go to the open log file.
    void setLogComs(bool ticked) { m_logComs = ticked; }
    bool logComs() const { return m_logComs; }

    // Both log check boxes share one file. Opening replaces any earlier
    // contents. Returns an empty text on success, else why it failed.
    QString openTrafficLog(const QString &path);
    QString openDataLog(const QString &path);
    void closeLogFile();
    bool hasLogFile() const { return m_file != nullptr; }
    // The open file is the data log ("Log to file"), not the traffic log.
    bool dataLogOpen() const { return m_file && m_dataLog; }
    // One row under the data log's header; nothing while no data log is open.
    void writeDataRow(const QString &row);

signals:
    void textChanged(const QString &text);
    void lineAdded(const QString &line);
    // A log file could not be written any more (disk full, device gone).
    void fileError(const QString &message);

private:
    QString openFile(const QString &path);
    void writeLine(const QString &line);

    QString m_text;
    bool m_logComs = false;
    bool m_dataLog = false;
    std::unique_ptr<QFile> m_file;
};
