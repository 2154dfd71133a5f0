#include "app/session.h"

#include "app/addedtexts.h"
#include "app/langdll.h"
#include "app/persist.h"
#include "link/portname.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>
#include <algorithm>
#include <utility>

using namespace pages;

namespace {

const QString kPortKey = QStringLiteral("PORT");
const QString kLanguageKey = QStringLiteral("LANG_DLL");
const QString kCalibrationKey = QStringLiteral("CALIBRATION");
const QString kAdvancedKey = QStringLiteral("ADVANCED");

// Tab captions by tab index; 0 has no page, "Diagnostics" is not translated.
constexpr std::array<int16_t, 5> kPageTitleTexts = {0, 1001, 113, 117, 114};

bool samePorts(const QList<PortEntry> &a, const QList<PortEntry> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
        [](const PortEntry &x, const PortEntry &y) { return x.name == y.name && x.description == y.description; });
}

} // namespace

AppSession::AppSession(SessionSetup setup, QObject *parent)
    : QObject(parent)
    , nav(link, [this](int16_t id) { return text(id); })
    , co2(link)
    , diagnostics(link, nav)
    , calibration(link, nav)
    , dataLog(diagnostics, link.log)
    , connection(link)
    , m_setup(std::move(setup))
{
    PageHooks hooks = nav.hooks();
    hooks.co2Enter = [this] { co2.enter(); };
    hooks.co2Leave = [this] { co2.leave(); };
    hooks.changeJob = [this](const QString &job, const std::function<void()> &start) { m_jobs.run({job}, start); };
    nav.setHooks(std::move(hooks));
    diagnostics.installHooks();
    calibration.installHooks();
    // The CO2 page reads through the pass-through, not the queue: the end
    // of its read sequence is the page's completion step.
    connect(&co2, &Co2Page::readFinished, this, [this] {
        if (nav.ActiveTab == kCo2Page)
            nav.PageComplete();
    });
    connect(&link, &DeviceLink::PageComplete, &nav, &Navigation::PageComplete);
    connect(&link, &DeviceLink::portProblem, this, &AppSession::setPortProblem);
    // A decoded reply shows the port works again.
    connect(&link, &DeviceLink::replyDecoded, this, [this] { setPortProblem(QString()); });
    connect(&link, &DeviceLink::sequenceFailed, this, &AppSession::sequenceFailed);
    // A poll whose controller went away would end quietly with its box still
    // ticked, as if the values shown were being refreshed.
    connect(&connection, &ConnectionWatch::changed, this, [this] {
        if (connection.down())
            diagnostics.stopPolls();
    });
    connect(&m_portWatch, &QTimer::timeout, this, &AppSession::refreshPortList);
}

AppSession::~AppSession() = default;

void AppSession::startUp()
{
    loadSettingsAndLanguage();
    for (int k = 1; k < PageView::kTabCount; ++k)
        m_pageTitles[k] = k < int(kPageTitleTexts.size()) ? text(kPageTitleTexts[k])
                                                          : QCoreApplication::translate("AppSession", "Diagnostics");
    emit languageLoaded();

    m_ports = m_setup.listPorts ? m_setup.listPorts() : QList<PortEntry>();
    emit portListChanged();
    choosePortAtStartUp();
    link.rx.ReplyReady = false;

    checkServiceModes();
    // Tabs 1 and 2 appear once the device's configuration has been read.
    nav.setTabVisible(1, false);
    nav.setTabVisible(2, false);
    nav.setCommsFrameVisible(false);
    nav.appid = -1;
    link.startTimer();
    co2.setRealTimers(true);
    // Selecting the device page drops the read the port selection started
    // and reads the identity again, now for the page.
    nav.NavTab1_Click(kDevicePage);
    emit startUpFinished();
}

void AppSession::loadSettingsAndLanguage()
{
    Persist &settings = persist();
    if (!oLangDll)
        oLangDll = std::make_unique<LangDll>(m_setup.languageDir, m_setup.locale);
    LanguageDll = settings.ReadIniValue(kLanguageKey);
    if (LanguageDll.isEmpty()) {
        LanguageDll = oLangDll->GetDefaultDllName();
        // Left empty, so the system's language decides again next time.
        writeSetting(kLanguageKey, QString());
    }
    oLangDll->LoadLangDll(LanguageDll);
    useTranslations(oLangDll->LibraryName() == kGermanDll);
}

void AppSession::useTranslations(bool german)
{
    // A translator removes itself from the application when it is deleted.
    m_qtTexts.reset();
    m_addedTexts.reset();
    if (!german || !QCoreApplication::instance())
        return;
    m_qtTexts = std::make_unique<QTranslator>();
    if (m_qtTexts->load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(m_qtTexts.get());
    m_addedTexts = std::make_unique<AddedTextsTranslator>();
    QCoreApplication::installTranslator(m_addedTexts.get());
}

Persist &AppSession::persist()
{
    if (!oPersist)
        oPersist = m_setup.settingsPath.isEmpty() ? std::make_unique<Persist>()
                                                  : std::make_unique<Persist>(m_setup.settingsPath);
    return *oPersist;
}

void AppSession::writeSetting(const QString &key, const QString &value)
{
    QString error;
    if (!persist().WriteIniValue(key, value, &error))
        emit settingsWriteFailed(error);
}

void AppSession::choosePortAtStartUp()
{
    QString port = oPersist->ReadIniValue(kPortKey);
    if (port.isEmpty()) {
        port = defaultPortName(m_ports);
        writeSetting(kPortKey, port);
    }
    const QString problem = checkPortName(port);
    if (problem.isEmpty() && isPresent(port)) {
        // Only opened here: the device page, selected at the end of the
        // start, reads the identity. A read started now as well would still
        // have a reply on the line when that read begins, and replies are
        // taken in order, so every value of the page read would land one
        // register early.
        usePort(port);
        return;
    }
    const QString standIn = defaultPortName(m_ports);
    if (standIn.isEmpty())
        return;
    // The setting stays: the user's adapter is simply not plugged in yet,
    // and the port watch takes it when it appears.
    if (problem.isEmpty())
        m_awaitedPort = port;
    usePort(standIn, Remember::No);
    setStandInNote(problem.isEmpty()
            ? QCoreApplication::translate(
                "AppSession", "The port %1 used last time is not present; %2 is used until it is plugged in.")
                  .arg(port, standIn)
            : QCoreApplication::translate("AppSession", "The port in the settings is refused (%1); %2 is used instead.")
                  .arg(problem, standIn));
}

// The list holds system port names only; a device path the user typed (a
// /dev/serial/by-id link, a pseudo-terminal) counts while it is there.
bool AppSession::isPresent(const QString &port) const
{
    const bool listed = std::any_of(m_ports.begin(), m_ports.end(), [&](const PortEntry &e) { return e.name == port; });
    return listed || (port.startsWith(QLatin1Char('/')) && QFileInfo::exists(port));
}

void AppSession::takeAwaitedPortIfBack()
{
    if (m_awaitedPort.isEmpty() || !isPresent(m_awaitedPort))
        return;
    const QString port = std::exchange(m_awaitedPort, QString());
    setStandInNote(QString());
    link.abandonSequence();
    usePort(port);
    nav.mainRead();
}

void AppSession::checkServiceModes()
{
    const VendorCodes codes = LoadVendorCodes(m_setup.vendorPath.isEmpty() ? VendorFilePath() : m_setup.vendorPath);
    m_modes = CheckServiceModes(oPersist->ReadIniValue(kCalibrationKey), oPersist->ReadIniValue(kAdvancedKey), codes);
    nav.setTabVisible(kCalibrationPage, m_modes.calibrationTab());
    nav.setTabVisible(kDiagnosticsPage, m_modes.diagnosticsTab());
    emit modesChanged();
}

void AppSession::chooseLanguage(const QString &dllName)
{
    if (persist().ReadIniValue(kLanguageKey) != dllName)
        writeSetting(kLanguageKey, dllName);
    startUp();
}

void AppSession::shutDown()
{
    // Also when this run never entered the pass-through: an earlier run may
    // have left the controller in it.
    co2.leave(Co2PassThrough::Leave::Always);
    m_portWatch.stop();
    co2.setRealTimers(false);
    link.stopTimer();
    link.closePort();
}

QString AppSession::text(int16_t id) const
{
    if (oLangDll)
        return oLangDll->GetLangString(id);
    return LangDll(QString(), QLocale::c()).GetLangString(id);
}

QString AppSession::windowCaption() const
{
    const QString caption = text(101) + QStringLiteral(" - ") + kVendorName;
    if (!usingSimulatedController())
        return caption;
    return caption + QStringLiteral(" - ") + QCoreApplication::translate("AppSession", "simulated controller");
}

bool AppSession::usingSimulatedController() const
{
    return link.port() && link.port()->isSimulated();
}

QString AppSession::pageTitle(int k) const
{
    return k >= 0 && k < PageView::kTabCount ? m_pageTitles[k] : QString();
}

int AppSession::selectedPort() const
{
    for (int i = 0; i < m_ports.size(); ++i)
        if (m_ports[i].name == m_portName)
            return i;
    return -1;
}

void AppSession::selectPort(const QString &name)
{
    // The user's own choice ends the wait for the absent port.
    m_awaitedPort.clear();
    setStandInNote(QString());
    usePort(name);
    nav.mainRead();
}

void AppSession::usePort(const QString &name, Remember remember)
{
    // The controller on the old port must not stay behind in the CO2
    // pass-through, where it answers none of its own commands.
    co2.leave();
    setPortProblem(QString());
    if (const QString problem = checkPortName(name); !problem.isEmpty()) {
        setPortProblem(problem);
        return;
    }
    m_portName = name;
    if (remember == Remember::Yes)
        writeSetting(kPortKey, name);
    link.closePort();
    // The same port keeps its object: the simulated controller lives in it
    // and must keep its registers when the list is chosen again.
    if (!link.port() || link.portName() != name) {
        link.setPort(m_setup.makePort ? m_setup.makePort(name) : nullptr, name);
        emit captionChanged();
    }
    const PortOpenResult opened = link.openPort();
    if (!opened.ok())
        setPortProblem(opened.message);
}

void AppSession::refreshPortList()
{
    if (!m_setup.listPorts)
        return;
    QList<PortEntry> now = m_setup.listPorts();
    if (!samePorts(now, m_ports)) {
        m_ports = std::move(now);
        emit portListChanged();
    }
    takeAwaitedPortIfBack();
}

void AppSession::startPortWatch(std::chrono::milliseconds interval)
{
    m_portWatch.start(interval);
}

QString AppSession::portProblem() const
{
    if (m_portProblem.isEmpty() || m_standInNote.isEmpty())
        return m_portProblem + m_standInNote;
    return m_portProblem + QLatin1Char(' ') + m_standInNote;
}

void AppSession::setPortProblem(const QString &message)
{
    if (message == m_portProblem)
        return;
    m_portProblem = message;
    emit portProblemChanged(portProblem());
}

void AppSession::setStandInNote(const QString &message)
{
    if (message == m_standInNote)
        return;
    m_standInNote = message;
    emit portProblemChanged(portProblem());
}

// A sequence that ended on a time-out: the status line says so, not only a
// port that failed to open (that message is already there, and stays).
void AppSession::sequenceFailed()
{
    if (!link.isPortOpen())
        return;
    const QString message
        = QCoreApplication::translate("AppSession", "No answer from the controller on %1.").arg(m_portName);
    setPortProblem(message);
    connection.noAnswer(message);
}
