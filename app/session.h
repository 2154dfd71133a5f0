#pragma once

#include "app/connectionwatch.h"
#include "app/servicemodes.h"
#include "co2/co2page.h"
#include "device/calibration.h"
#include "device/diagnostics.h"
#include "device/navigation.h"
#include "device/sensordatalog.h"
#include "files/jobjournal.h"
#include "link/devicelink.h"
#include "link/portlist.h"

#include <QList>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QTimer>
#include <array>
#include <chrono>
#include <functional>
#include <memory>

class AddedTextsTranslator;
class LangDll;
class Persist;
class QTranslator;
class SerialPort;

using PortFactory = std::function<std::unique_ptr<SerialPort>(const QString &name)>;
using PortLister = std::function<QList<PortEntry>()>;

// Where the session finds its files and ports. Empty paths mean the files
// beside the running program.
struct SessionSetup
{
    QString settingsPath; // the settings file; empty: Persist's own
    QString vendorPath; // the vendor file with the access codes; empty: VendorFilePath()
    QString languageDir; // the language catalogues; empty: LangDll's own
    QLocale locale; // decides the default language
    PortFactory makePort; // a port object for a chosen name
    // The ports present now, in list order: the system's (BuildPortList),
    // then the simulated controller.
    PortLister listPorts;
};

// The main window without its widgets: the link, the settings and texts, the
// port choice, the service modes and the pages. The window shows this state
// and forwards clicks; it never talks to the port itself.
class AppSession : public QObject
{
    Q_OBJECT
public:
    static inline const QString kVendorName = QStringLiteral("BRENMARK ZOZODUVODUVO");
    static inline const QString kEnglishDll = QStringLiteral("RedezaZida_en");
    static inline const QString kGermanDll = QStringLiteral("RedezaZida_de");

    explicit AppSession(SessionSetup setup, QObject *parent = nullptr);
    ~AppSession() override;

    // The window's load sequence: settings, language, ports, service modes,
    // tabs, then the device page. Run again by the Language menu.
    void startUp();
    // Language menu: "English" (kEnglishDll) or "Deutsch" (kGermanDll).
    void chooseLanguage(const QString &dllName);
    // Closing the window: leaves the CO2 pass-through (a value half-written
    // to the sensor is made whole first; "K 1" and "!" go out whenever the
    // port is open), closes the port.
    void shutDown();

    // Text of a string ID in the current language.
    QString text(int16_t id) const;
    // Window caption: text 101, " - ", the vendor name; on the simulated
    // controller, " - simulated controller" after it, so its identity is not
    // taken for a real unit's.
    QString windowCaption() const;
    bool usingSimulatedController() const;
    // Tab captions by tab index; entry 0 is empty.
    QString pageTitle(int k) const;

    // --- ports ------------------------------------------------------------
    const QList<PortEntry> &ports() const { return m_ports; }
    // Index into ports() of the port in use, -1 when none is.
    int selectedPort() const;
    QString selectedPortName() const { return m_portName; }
    // The port selection handler: remembers the name as "PORT", closes the
    // old port, opens this one and starts the main "Read". Any name is
    // accepted, so a typed device path works too.
    void selectPort(const QString &name);
    // Lists the ports again (adapters plugged in or out); the port in use
    // stays selected.
    void refreshPortList();
    // Keeps refreshing the list while the program runs.
    void startPortWatch(std::chrono::milliseconds interval = std::chrono::seconds(1));
    // The status line: why the port in use could not be opened or was lost,
    // that the controller did not answer, that the remembered port is absent
    // and what is used instead. Empty when all is well.
    QString portProblem() const;
    // The port of the settings that was absent at start-up; it is taken as
    // soon as the port list shows it again. Empty when none is awaited.
    QString awaitedPort() const { return m_awaitedPort; }

    // --- service modes ------------------------------------------------------
    const ServiceModes &modes() const { return m_modes; }
    bool toolsMenuVisible() const { return m_modes.toolsMenu(); }
    bool dataLogVisible() const { return m_modes.dataLogBox(); }
    int windowWidth() const { return m_modes.windowWidth(); }

    DeviceLink link;
    Navigation nav;
    Co2Page co2; // the CO2 sensor page
    DiagnosticsPage diagnostics;
    CalibrationPage calibration;
    SensorDataLog dataLog;
    // Whether the controller answers; while it does not, the polls are off.
    ConnectionWatch connection;
    std::unique_ptr<Persist> oPersist;
    std::unique_ptr<LangDll> oLangDll;
    QString LanguageDll;

signals:
    // A language was loaded: the window puts its texts on its controls
    // (ApplyLanguage) and reads windowCaption() and pageTitle().
    void languageLoaded();
    // The service modes were checked: Tools menu, CheckLog, window width.
    void modesChanged();
    void portListChanged();
    void portProblemChanged(const QString &message);
    // Another port was taken: the caption may change (simulated or not).
    void captionChanged();
    // The load sequence has run to its end (the device page is selected).
    void startUpFinished();
    // A setting (the port, the language) could not be stored; it is lost at
    // the next start. The text names the file and the reason.
    void settingsWriteFailed(const QString &message);

private:
    Persist &persist();
    void writeSetting(const QString &key, const QString &value);
    void loadSettingsAndLanguage();
    // Qt's own texts (dialog buttons, file dialogs) and the tool's texts
    // outside the string table follow the chosen language.
    void useTranslations(bool german);
    void choosePortAtStartUp();
    enum class Remember { Yes, No };
    // Remembers the name as "PORT" (unless told not to: a stand-in for an
    // absent port), closes the old port and opens this one.
    void usePort(const QString &name, Remember remember = Remember::Yes);
    bool isPresent(const QString &port) const;
    void takeAwaitedPortIfBack();
    void checkServiceModes();
    void setPortProblem(const QString &message);
    void setStandInNote(const QString &message);
    void sequenceFailed();

    SessionSetup m_setup;
    JobJournal m_jobs {link}; // journals the pages' write sequences
    ServiceModes m_modes;
    std::array<QString, PageView::kTabCount> m_pageTitles;
    QList<PortEntry> m_ports;
    QString m_portName;
    QString m_portProblem;
    QString m_standInNote; // the remembered port is absent; what is used instead
    QString m_awaitedPort;
    QTimer m_portWatch;
    std::unique_ptr<QTranslator> m_qtTexts;
    std::unique_ptr<AddedTextsTranslator> m_addedTexts;
};
