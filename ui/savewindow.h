#pragma once

#include "files/savesequence.h"

#include <QDialog>
#include <QTimer>
#include <functional>

class Dialogs;
class QLabel;

// Form5, "Save Configuration": shows the save step machine's status and
// drives it every 200 ms. When the read has ended it asks for the file
// name, writes the file and closes itself, whether a file was written or not.
// Closing it earlier abandons the save; the read run goes on.
class Form5 : public QDialog
{
    Q_OBJECT
public:
    // saveAllNonvol is asked when the file is written (the "SaveAllNonvol"
    // box); title is the message boxes' title (text 101).
    Form5(DeviceLink &link, Dialogs &dialogs, std::function<bool()> saveAllNonvol, const QString &title,
        QWidget *parent = nullptr);

    SaveSequence &sequence() { return m_sequence; }

signals:
    // The file was written to this path.
    void saved(const QString &path);

private:
    void Form_Load();
    void readFinished();
    bool confirmUnanswered();
    void writeFile();

    Dialogs &m_dialogs;
    DeviceLink &m_link;
    std::function<bool()> m_saveAllNonvol;
    QString m_title;
    SaveSequence m_sequence;
    QLabel *m_label;
    QTimer m_timer;
};
