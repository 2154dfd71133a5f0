#include "ui/fileactions.h"

#include "app/session.h"
#include "device/bulkroutines.h"
#include "device/writeoutcome.h"
#include "files/configcompare.h"
#include "files/configload.h"
#include "files/loadpreview.h"
#include "ui/comparewindow.h"
#include "ui/dialogs.h"
#include "app/wizardhold.h"
#include "ui/linehold.h"
#include "ui/savewindow.h"

#include <QFileInfo>
#include <QWidget>

namespace {

const QString kOpenFilter = QStringLiteral("Config files{*.cfg)|*.cfg");
const QString kLogoFilter = QStringLiteral("Logo definition files{*.lgo)|*.lgo");

// String IDs.
constexpr int16_t kTitle = 101; // "Touchscreen Configuration Tool"
constexpr int16_t kUploadError = 7022; // "Error in upload procedure. ..."
constexpr int16_t kFileMismatch = 10005; // "File does not match device configuration. ..."

} // namespace

FileActions::FileActions(AppSession &session, Dialogs &dialogs, QWidget *window)
    : QObject(window)
    , m_session(session)
    , m_dialogs(dialogs)
    , m_window(window)
    , m_report(session, dialogs, window)
{ }

Form5 *FileActions::saveWindow() const
{
    return m_saveWindow;
}

CompareWindow *FileActions::compareWindow() const
{
    return m_compareWindow;
}

void FileActions::compare()
{
    if (m_compareWindow) {
        m_compareWindow->raise();
        return;
    }
    m_compareWindow = new CompareWindow(m_session, m_dialogs, m_window);
    m_compareWindow->setAttribute(Qt::WA_DeleteOnClose);
    m_compareWindow->show();
}

void FileActions::save(bool saveAllNonvol)
{
    if (m_saveWindow) {
        m_saveWindow->raise();
        return;
    }
    m_saveWindow = new Form5(
        m_session.link, m_dialogs, [saveAllNonvol] { return saveAllNonvol; }, m_session.text(kTitle), m_window);
    m_saveWindow->setAttribute(Qt::WA_DeleteOnClose);
    holdLineWhileOpen(m_session, m_saveWindow);
    m_saveWindow->show();
}

void FileActions::open()
{
    const QString path = m_dialogs.openFileName(m_window, kOpenFilter);
    if (path.isEmpty())
        return;
    if (!controllerIdentified(path))
        return;
    const ConfigFile file = loadConfigFile(path, m_session.link.tables);
    switch (file.error) {
    case ConfigFile::Error::None:
        break;
    case ConfigFile::Error::IdentityMismatch:
        warn(m_session.text(kFileMismatch) + QStringLiteral("\n\n") + file.detail);
        return;
    case ConfigFile::Error::Malformed:
        // The message keeps its text and adds what is wrong and where.
        warn(m_session.text(kUploadError) + QStringLiteral("\n\n") + file.detail);
        return;
    }
    if (!confirmUnsupplied(file) || !confirmPreview(file, path))
        return;
    m_report.run(
        [this, file] { startConfigurationWrite(m_session.link, file, [this] { m_session.nav.ShowCommsSettings(); }); },
        describeSkipped(file), {QStringLiteral("load"), {journalFileOnDisk(path)}, {}});
}

// The file is checked against registers 00 and 01 as this controller
// reported them. After a change of port, a lost connection or another unit
// on the line they are not known, and RTable still holds an earlier
// controller's identity. The file is then shown as it stands, read-only.
bool FileActions::controllerIdentified(const QString &path)
{
    const KnownRegisters &known = m_session.nav.knownRegisters();
    if (known.isKnown(0) && known.isKnown(1))
        return true;
    const QString text
        = tr("The controller on %1 has not been identified: it has not answered since the port was chosen or the "
             "connection was lost. Nothing was written. Press Read, then open the file again.")
              .arg(m_session.selectedPortName());
    const ConfigFile file = loadConfigFile(path);
    if (!file.ok()) {
        warn(text);
        return false;
    }
    const configcompare::RegisterSource source = configcompare::fromFile(file);
    RegisterTableContent table {{tr("Register"), tr("Name"), tr("Value"), tr("Decoded")}, {}};
    for (const regdescribe::RegisterLine &line :
        regdescribe::compare(source.values, source.values, regdescribe::Scope::All))
        table.rows << configcompare::valueColumns(line, source);
    m_dialogs.registerTable(m_window, QMessageBox::Warning, m_session.text(kTitle), text, table, {});
    return false;
}

// Before the load writes: the registers whose value it changes, with the
// controller's value and the file's, decoded; No writes nothing.
bool FileActions::confirmPreview(const ConfigFile &file, const QString &path)
{
    const LoadPreview preview = previewLoad(file, m_session.link.tables, m_session.nav.knownRegisters().known());
    RegisterTableContent table {{tr("Register"), tr("Name"), tr("Controller"), tr("File"), tr("Decoded")}, {}};
    for (const regdescribe::RegisterLine &line : preview.changes)
        table.rows << configcompare::tableColumns(line, preview.controller, preview.load);
    const QString text = tr("Loading %1 changes these registers of the controller; %2 of the registers it writes "
                            "keep the value they have.")
                             .arg(QFileInfo(path).fileName())
                             .arg(preview.unchanged);
    return m_dialogs.registerTable(m_window, QMessageBox::Question, m_session.text(kTitle), text, table,
        tr("Write %1 registers to the controller?").arg(preview.written.size()));
}

// The load writes every configuration register. One that the file does not
// carry and the controller never reported would get the zero RTable holds;
// the user decides, and No is the default.
bool FileActions::confirmUnsupplied(const ConfigFile &file)
{
    const QList<int> unsupplied = unsuppliedRegisters(file, m_session.link.tables, m_session.nav.knownRegisters());
    if (unsupplied.isEmpty())
        return true;
    return m_dialogs.question(m_window, QMessageBox::Warning, m_session.text(kTitle),
        tr("The file does not hold the configuration registers %1, and they have not been read from the "
           "controller; writing them would replace its settings with values that did not come from it. Write "
           "anyway?")
            .arg(registerRanges(unsupplied)),
        false);
}

void FileActions::loadLogo()
{
    const QString path = m_dialogs.openFileName(m_window, kLogoFilter);
    if (path.isEmpty())
        return;
    const LogoFile logo = LoadLogoFile(m_session.link, path);
    if (!logo.ok())
        warn(logo.error);
}

void FileActions::warn(const QString &text)
{
    m_dialogs.message(m_window, QMessageBox::Warning, m_session.text(kTitle), text);
}
