/*
 * Keeps the on-screen traffic text and one optional log file that serves either as a traffic log
 * or as a data log with a header row. Opening either kind replaces the other, and a failed write
 * closes the file and reports it once.
 */
#include "link/messagelog.h"

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

} // namespace

void MessageLog::AddLog(const QString &line)
{
    if (m_logComs && m_file)
        writeLine(line);
    // Appends first, then keeps the last 500 characters, so the screen text may begin mid-line.
    m_text = (m_text + line + kLineEnd).right(kScreenChars);
    emit lineAdded(line);
    emit textChanged(m_text);
}

QString MessageLog::openTrafficLog(const QString &path)
{
    const QString error = openFile(path);
    // Data rows then stay off this file, and traffic lines reach it only while LogComs is ticked.
    m_dataLog = false;
    return error;
}

QString MessageLog::openDataLog(const QString &path)
{
    const QString error = openFile(path);
    m_dataLog = error.isEmpty();
    if (error.isEmpty())
        writeLine(QString::fromLatin1(kDataLogHeader));
    return error;
}

void MessageLog::writeDataRow(const QString &row)
{
    if (dataLogOpen())
        writeLine(row);
}

void MessageLog::closeLogFile()
{
    m_dataLog = false;
    m_file.reset();
}

QString MessageLog::openFile(const QString &path)
{
    m_file.reset();
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
        return tr("The log file %1 cannot be written: %2").arg(path, file->errorString());
    m_file = std::move(file);
    return {};
}

void MessageLog::writeLine(const QString &line)
{
    const QByteArray bytes = (line + kLineEnd).toLocal8Bit();
    // Flushed per line so a log survives a crash of the tool.
    if (m_file->write(bytes) != bytes.size() || !m_file->flush()) {
        const QString message = tr("Writing the log file %1 failed: %2").arg(m_file->fileName(), m_file->errorString());
        // Without a file, hasLogFile and dataLogOpen are false, so later lines skip the disk
        // instead of failing again.
        m_file.reset();
        emit fileError(message);
    }
}
