#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>

class QLabel;

// frmAbout: the tool's title, its version and the copyright and credit line.
// Its texts follow the language loaded when it opens.
class frmAbout : public QDialog
{
    Q_OBJECT
public:
    using TextSource = std::function<QString(int16_t id)>;

    explicit frmAbout(const TextSource &texts, QWidget *parent = nullptr);

    // "Version 3.0.1", from the project's version.
    static QString versionLine();
    // "Copyrights", then the credit line, then text 10006 and a full stop.
    // The vendor lines and logos of other vendor names have no place under
    // this tool's vendor name, so the box has none.
    static QString disclaimer(const QString &rightsText);

private:
    QLabel *m_title;
    QLabel *m_version;
    QLabel *m_disclaimer;
};
