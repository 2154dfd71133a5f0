#pragma once

#include "files/journalentry.h"
#include "files/profilefile.h"
#include "link/registers.h"

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>

class DeviceLink;
class SequenceRecord;

// The "Profile change" step machine: read the controller, let the user pick a
// profile file and a profile in it, back up the configuration just read,
// write the profile, wait for the controller to restart and check that
// register 01 holds the profile's "cfg".
//
// It is driven like the window's 200 ms timer drives it: tick() does one step,
// the click functions only set the state, and the answers the user gives
// (the file, OK or Cancel on a prompt) come through the Questions it is
// given, so the window asks with dialogs and the command line with its
// options. Between ticks the link's own cycle sends the queued commands; the
// wizard learns that a sequence has ended from QueuePos alone.
class ProfileWizard : public QObject
{
    Q_OBJECT
public:
    static constexpr auto kInterval = std::chrono::milliseconds(200);

    // ProfileState values.
    static constexpr int16_t kIdle = 0;
    static constexpr int16_t kStartRead = 1;
    static constexpr int16_t kReading = 2;
    static constexpr int16_t kChooseFile = 3;
    static constexpr int16_t kApply = 10;
    static constexpr int16_t kRestarting = 4;
    static constexpr int16_t kReadBack = 5;
    static constexpr int16_t kSucceeded = -2;
    static constexpr int16_t kAbandoned = -1;

    // Text IDs of Command2's captions; the caption also says what a click does.
    static constexpr int16_t kStart = 7001;
    static constexpr int16_t kContinue = 7002;
    static constexpr int16_t kExit = 7009;
    static constexpr int16_t kTitle = 101;

    static constexpr char kFileFilter[] = "Device Profile{*.pro)|*.pro";
    static constexpr char kPleaseSelect[] = "Please select...";

    enum class Icon { None, Exclamation, Stop };

    // How the last attempt ended, for a caller that reports more than the
    // window's one failure message (the command line's exit codes).
    enum class Outcome {
        Running, // nothing has ended yet since "Start"
        Succeeded,
        ReadTimedOut, // the device read's last command went unanswered
        ReadIncomplete, // registers of the read went unanswered: no complete backup
        NoFileChosen,
        NotSelected,
        FileUnreadable,
        Cancelled, // Cancel on a missing-key prompt
        NoCfg, // "cfg" absent or not eight hex digits
        BackupFailed,
        ReadBackTimedOut,
        ReadBackMismatch,
        // A write went unconfirmed, so the run stopped before ":SP#": the
        // controller runs with part of the profile, unsaved, until it restarts.
        WriteUnconfirmed,
    };

    struct Questions
    {
        // The profile file to use; empty when the user cancelled.
        std::function<QString()> chooseProfileFile;
        // A key of the profile is missing: true for OK (write zero), false
        // for Cancel (write nothing).
        std::function<bool(profilefile::Key key, const QString &text, Icon icon)> confirmMissingKey;
        // A message box with OK; `titled` asks for title 101 instead of the
        // application's own.
        std::function<void(const QString &text, Icon icon, bool titled)> showMessage;
    };

    // Saves the configuration just read before anything is written; returns
    // the paths of the files written, or none with the reason in `error`.
    using BackupWriter = std::function<QStringList(const RegisterTables &read, QString *error)>;
    using TextSource = std::function<QString(int16_t id)>;

    ProfileWizard(DeviceLink &link, TextSource texts, Questions questions, QObject *parent = nullptr);

    // Without a backup writer no backup is made (the command line's
    // --no-backup); the window always sets one.
    void setBackupWriter(BackupWriter writer) { m_backup = std::move(writer); }

    int16_t ProfileState = kIdle;
    int32_t ProfileCfg = 0;

    void tick();

    // Clicks.
    void Command2_Click();
    void Command1_Click();
    // Combo1's selection: a profile's list index, -1 for none.
    void selectProfile(int index);

    // What the window shows.
    QString label1() const { return m_label1; }
    int16_t command2Caption() const { return m_caption; }
    bool command2Enabled() const { return m_command2Enabled; }
    bool command1Visible() const { return m_command1Visible; }
    bool command1Enabled() const { return m_command1Enabled; }
    QStringList profiles() const { return m_profiles; }
    int selectedProfile() const { return m_selected; }
    bool comboVisible() const { return m_comboVisible; }
    bool comboEnabled() const { return m_comboEnabled; }
    QString label2() const { return m_label2; }
    bool label2Visible() const { return m_label2Visible; }
    QString profilePath() const { return m_profilePath; }
    // The backup files of this read, once written; empty before.
    QStringList backupPaths() const { return m_backupPaths; }
    Outcome outcome() const { return m_outcome; }
    // ":S#" polls sent since the last restart began, for a caller that sets
    // a time limit on the restart.
    int resetPolls() const { return m_resetPolls; }
    // The profile's write run is on the line: closing the window now would
    // leave it to run to its end alone.
    bool writeRunning() const;

signals:
    // Anything shown above changed.
    void changed();
    // A line for the message log (the backup's path).
    void logLine(const QString &line);
    // The user pressed "Exit".
    void exitRequested();

private:
    void Form_Load();
    void startRead();
    void finishRead();
    void chooseFile();
    void apply();
    bool askForMissingKeys(const profilefile::Profile &profile);
    bool makeBackup();
    void startWrites(const profilefile::Profile &profile);
    void restartStep();
    void writeUnconfirmed(const SequenceRecord &record);
    void readBackStep();
    void message(const QString &text, Icon icon, bool titled);
    void fail(Outcome outcome, Icon icon = Icon::Exclamation, bool titled = true);
    void journalChange(JournalEntry::Outcome outcome, const QString &problem);
    void abandon(Outcome outcome);
    void backToStart();
    QString text(int16_t id) const;
    void setLabel1(int16_t id);
    void show();

    DeviceLink &m_link;
    TextSource m_texts;
    Questions m_questions;
    BackupWriter m_backup;

    RegisterTables m_read; // the controller as read, before any profile write
    std::array<bool, 256> m_answered {};
    QMetaObject::Connection m_replyWatch;
    QStringList m_backupPaths;
    JournalFile m_profileFile; // the file the profile was written from
    QList<int> m_writtenRegisters;
    Outcome m_outcome = Outcome::Running;
    int m_resetPolls = 0;
    quint64 m_writeSequence = 0; // the link's number of the profile's write run

    QString m_label1;
    int16_t m_caption = kStart;
    bool m_command2Enabled = true;
    bool m_command1Visible = false;
    bool m_command1Enabled = false;
    QStringList m_profiles;
    int m_selected = -1;
    bool m_comboVisible = false;
    bool m_comboEnabled = false;
    QString m_label2;
    bool m_label2Visible = false;
    QString m_profilePath;
};
