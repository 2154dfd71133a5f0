#pragma once

#include "files/configcompare.h"

#include <QDialog>

class AppSession;
class Dialogs;
class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class RegisterTableView;

// File > Compare...: a configuration file with the connected controller
// (read in full when Compare is pressed, as a load reads it) or with a second
// file, register by register with names and decoded values. "Differences
// only" is on at first; the table sorts, copies and exports as CSV.
class CompareWindow : public QDialog
{
    Q_OBJECT
public:
    CompareWindow(AppSession &session, Dialogs &dialogs, QWidget *parent = nullptr);

    void setFirstFile(const QString &path);
    void setSecondFile(const QString &path); // and compares with it, not the controller
    void setSecondIsController(bool controller);
    // Compares the chosen two; with the controller once its read has ended.
    void compare();
    // Asks for a file name and writes the shown rows as CSV.
    void exportCsv();

    RegisterTableView *table() const { return m_table; }
    QCheckBox *differencesOnly() const { return m_differencesOnly; }
    QString note() const;

signals:
    // A comparison is in the table (or its note says why not).
    void compared();

private:
    void chooseFile(QLineEdit *target);
    void showComparison(const configcompare::RegisterSource &first, const configcompare::RegisterSource &second,
        const QString &secondName);
    void controllerRead();
    std::optional<configcompare::RegisterSource> readFile(const QString &path);

    AppSession &m_session;
    Dialogs &m_dialogs;
    QLineEdit *m_first;
    QLineEdit *m_second;
    QRadioButton *m_withController;
    QRadioButton *m_withFile;
    QCheckBox *m_differencesOnly;
    QLabel *m_note;
    RegisterTableView *m_table;
    std::optional<configcompare::RegisterSource> m_pendingFirst; // while the controller is read
};
