#pragma once

#include "app/session.h"
#include "sim/portfactory.h"
#include "sim/simulatedport.h"
#include "support/eventpump.h"
#include "support/scripteddialogs.h"
#include "support/testfiles.h"
#include "ui/mainwindow.h"
#include "ui/navtabstrip.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

// The window with every service mode unlocked on the in-process simulated
// controller, its settings in a temporary folder and the language catalogues
// the build ships. Header only: the window tests link the widgets, the core
// tests do not.
class WindowFixture : public ::testing::Test
{
protected:
    // Opens the window in the language of the catalogue named and waits for
    // the device page to be read.
    Form1 &open(const QString &languageDll = AppSession::kEnglishDll)
    {
        const QString settings = dir.filePath(QStringLiteral("kalvenor-config.ini"));
        const QString vendor = dir.filePath(QStringLiteral("kalvenor-vendor.ini"));
        writeFile(vendor, "[vendor]\r\ncalibration_code=morvelquaint\r\nadvanced_code=tiberflauns\r\n");
        writeFile(settings,
            "[default]\r\nPORT=SIMULATOR\r\nLANG_DLL=" + languageDll.toLatin1()
                + "\r\nCALIBRATION=morvelquaint\r\nADVANCED=tiberflauns\r\n");
        SessionSetup setup;
        setup.settingsPath = settings;
        setup.vendorPath = vendor;
        setup.languageDir = QStringLiteral(KALVENOR_BIN_DIR);
        setup.locale = QLocale(QLocale::English, QLocale::UnitedKingdom);
        setup.makePort = [this](const QString &) -> std::unique_ptr<SerialPort> {
            auto port = std::make_unique<SimulatedPort>(simOptions);
            port->setRecording(true);
            sim = port.get();
            return port;
        };
        // The program's own list, without the system's ports.
        setup.listPorts = [] { return QList<PortEntry> {BuildPortListWithSimulator().constLast()}; };
        window.reset();
        session = std::make_unique<AppSession>(std::move(setup));
        window = std::make_unique<Form1>(*session, dialogs);
        window->show();
        EXPECT_TRUE(pumpUntil([this] { return session->nav.ActiveTab == 3 && session->link.isIdle(); }))
            << "the device page was never read";
        return *window;
    }

    void clickTab(int16_t page)
    {
        auto *strip = child<NavTabStrip>(QStringLiteral("NavTab1"));
        const int tab = NavTabStrip::tabOf(page);
        // Tabs 1 and 2 appear when a page read has shown what the controller has.
        ASSERT_TRUE(pumpUntil([&] { return strip->isTabVisible(tab) && !strip->tabRect(tab).isEmpty(); }))
            << "tab " << page << " never appeared";
        QTest::mouseClick(strip, Qt::LeftButton, {}, strip->tabRect(tab).center());
    }

    bool waitIdle()
    {
        return pumpUntil([this] { return session->link.isIdle(); });
    }

    template <typename T = QWidget>
    T *child(const QString &name) const
    {
        T *found = window->findChild<T *>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    void TearDown() override
    {
        window.reset();
        session.reset();
    }

    QTemporaryDir dir;
    SimOptions simOptions;
    ScriptedDialogs dialogs;
    SimulatedPort *sim = nullptr;
    std::unique_ptr<AppSession> session;
    std::unique_ptr<Form1> window;
};
