#pragma once

#include "sim/simoptions.h"

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

// The command line of kalvenor-sim: one option for every SimOptions field,
// plus the command record file.
class SimCommandLine
{
public:
    SimCommandLine();

    // arguments[0] is the program. False on bad input, with errorText().
    bool parse(const QStringList &arguments);

    bool helpRequested() const { return m_help; }
    QString helpText() const { return m_parser.helpText(); }
    QString errorText() const { return m_error; }
    const SimOptions &options() const { return m_options; }
    QString recordPath() const { return m_recordPath; }
    // --write-image: the file to write an image to instead of simulating.
    QString imagePath() const { return m_imagePath; }
    int16_t imageVersion() const { return m_imageVersion; }
    qsizetype imageSize() const { return m_imageSize; }

private:
    bool apply();

    QCommandLineParser m_parser;
    SimOptions m_options;
    QString m_recordPath;
    QString m_imagePath;
    int16_t m_imageVersion = 200;
    qsizetype m_imageSize = 128 * 1024;
    QString m_error;
    bool m_help = false;
};
