#include "ui/mainwindow.h"

#include "app/langdll.h"
#include "app/session.h"
#include "app/wizardhold.h"
#include "device/bulkroutines.h"
#include "device/regclass.h"
#include "device/writeoutcome.h"
#include "files/backupfiles.h"
#include "files/journal.h"
#include "sim/flashport.h"
#include "sim/portfactory.h"
#include "ui/aboutbox.h"
#include "ui/captiontranslator.h"
#include "ui/co2binding.h"
#include "ui/calibrationframe.h"
#include "ui/co2frame.h"
#include "ui/commsframe.h"
#include "ui/connectionbar.h"
#include "ui/debugarea.h"
#include "ui/diagnosticsframe.h"
#include "ui/dialogs.h"
#include "ui/firmwarewindow.h"
#include "ui/fleetwindow.h"
#include "ui/journalwindow.h"
#include "ui/linehold.h"
#include "ui/logpanel.h"
#include "ui/memorylistwindow.h"
#include "ui/namedwidgets.h"
#include "ui/navtabstrip.h"
#include "ui/pagearea.h"
#include "ui/portcombo.h"
#include "ui/profilewindow.h"
#include "ui/progressdisplay.h"
#include "ui/restorewindow.h"
#include "ui/sambawindow.h"
#include "ui/trendchart.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSaveFile>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// Ports come and go while the tool runs (USB adapters).
constexpr auto kPortWatchInterval = std::chrono::seconds(2);

// "File" -> "&File": Alt and the first letter open the menu. A caption that
// already marks its letter keeps it.
QString withAccelerator(const QString &caption)
{
    if (caption.isEmpty() || caption.contains(QLatin1Char('&')))
        return caption;
    return QLatin1Char('&') + caption;
}

} // namespace

Form1::Form1(AppSession &session, Dialogs &dialogs, QWidget *parent)
    : QMainWindow(parent)
    , m_session(session)
    , m_dialogs(dialogs)
    , m_menu(menuBar())
    , m_files(session, dialogs, this)
    , m_report(session, dialogs, this)
    , m_storeWarning(session, dialogs, this, m_report)
    , m_tabs(new NavTabStrip(this))
    , m_connection(new ConnectionBar(this))
    , m_pages(new PageArea(session.diagnostics, session.calibration, this))
    , m_portLabel(new QLabel(QStringLiteral("Com Port:"), this))
    , m_ports(new PortCombo(this))
    , m_read(namedButton(QStringLiteral("Command4_1"), QStringLiteral("Read"), this))
    , m_write(namedButton(QStringLiteral("Command4_0"), QStringLiteral("Write"), this))
    , m_defaults(namedButton(QStringLiteral("CommandDefauts"), QStringLiteral("Defaults"), this))
    , m_reset(namedButton(QStringLiteral("CommandReset"), QStringLiteral("Reset"), this))
    , m_log(new LogPanel(session.link.log, dialogs, this))
    , m_progress(new ProgressDisplay(this))
    , m_status(new QLabel(this))
{
    setObjectName(QStringLiteral("Form1"));
    // Windows opened later show their fixed captions in the chosen language.
    qApp->installEventFilter(new CaptionFollower(this));
    m_portLabel->setObjectName(QStringLiteral("Label2"));
    m_status->setObjectName(QStringLiteral("LabelPortStatus"));

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setSpacing(0);
    layout->addWidget(m_tabs);
    layout->addWidget(m_connection);
    layout->addWidget(m_pages, 1);
    layout->addSpacing(6);
    layout->addWidget(buildControls());
    setCentralWidget(central);
    statusBar()->addWidget(m_status, 1);

    connectSession();
    connectMenu();
    connectDebugArea();
    showModes();
    showView();
    resize(m_session.windowWidth(), kWindowHeight);
}

QWidget *Form1::buildControls()
{
    auto *controls = new QWidget(this);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {m_read, m_write, m_defaults, m_reset})
        buttons->addWidget(button);

    auto *left = new QGridLayout;
    left->addWidget(m_portLabel, 0, 0);
    left->addWidget(m_ports, 0, 1);
    left->addLayout(buttons, 1, 0, 1, 2);
    left->addWidget(m_progress, 2, 0, 1, 2);
    left->setRowStretch(3, 1);

    auto *layout = new QHBoxLayout(controls);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(left);
    layout->addWidget(m_log, 1);
    m_log->setMinimumHeight(120);
    return controls;
}

void Form1::connectSession()
{
    DeviceLink &link = m_session.link;
    Navigation &nav = m_session.nav;
    connect(&m_session, &AppSession::languageLoaded, this, &Form1::ApplyLanguage);
    connect(&m_session, &AppSession::modesChanged, this, &Form1::showModes);
    connect(&m_session, &AppSession::portListChanged, this, &Form1::showPorts);
    // Start-up chooses the port after listing them.
    connect(&m_session, &AppSession::startUpFinished, this, &Form1::showPorts);
    connect(&m_session, &AppSession::portProblemChanged, this, &Form1::showPortProblem);
    connect(&m_session.connection, &ConnectionWatch::changed, this, &Form1::showConnection);
    // Reads the page in view again (which also opens a port that was lost).
    connect(m_connection, &ConnectionBar::readClicked, this, [this] {
        if (m_session.nav.ActiveTab > 0)
            m_session.nav.NavTab1_Click(m_session.nav.ActiveTab);
        else
            m_session.nav.mainRead();
    });
    connect(&m_session, &AppSession::captionChanged, this, [this] { setWindowTitle(m_session.windowCaption()); });
    connect(&m_session, &AppSession::settingsWriteFailed, this,
        [this](const QString &message) { m_dialogs.message(this, QMessageBox::Warning, title(), message); });
    connect(&nav, &Navigation::viewChanged, this, &Form1::showView);
    connect(&nav, &Navigation::identityChanged, this, [this] { m_pages->setIdentity(m_session.nav.identityLines()); });
    connect(&nav, &Navigation::commsFilled, this,
        [this] { m_pages->commsFrame()->setFields(m_session.nav.commsFields()); });
    connect(&link, &DeviceLink::progressChanged, this, [this] { m_progress->showProgress(m_session.link.progress); });

    connect(m_tabs, &NavTabStrip::pageClicked, &nav, &Navigation::NavTab1_Click);
    connect(m_ports, &PortCombo::portChosen, &m_session, &AppSession::selectPort);
    connect(m_read, &QPushButton::clicked, &nav, &Navigation::mainRead);
    connect(m_write, &QPushButton::clicked, this, &Form1::mainWrite);
    connect(m_defaults, &QPushButton::clicked, this, &Form1::defaults);
    connect(m_pages->calibrationFrame(), &CalibrationFrame::calibrateClicked, this, &Form1::calibrateOutputs);
    connect(&m_session.calibration, &CalibrationPage::outputCalibrationRead, this,
        [this](const QStringList &lines, bool complete) {
            // Shown once the link's cycle has returned.
            QMetaObject::invokeMethod(
                this,
                [this, lines, complete] {
                    m_dialogs.message(this, complete ? QMessageBox::Information : QMessageBox::Warning, title(),
                        tr("The output calibration read back from the controller (before -> now):") + QLatin1Char('\n')
                            + lines.join(QLatin1Char('\n')));
                },
                Qt::QueuedConnection);
        });
    connect(m_reset, &QPushButton::clicked, &nav, &Navigation::CommandReset_Click);
    CommsFrame *comms = m_pages->commsFrame();
    connect(comms, &CommsFrame::writeClicked, this,
        [this] { m_session.nav.CommandWriteComms_Click(m_pages->commsFrame()->fields()); });
    connect(comms, &CommsFrame::servicePinClicked, &nav, &Navigation::CmdServicePin1_Click);

    bindCo2Frame(m_pages->co2Frame(), m_session.co2, m_dialogs, this, [this] { return title(); });
}

void Form1::connectMenu()
{
    connect(m_menu.load, &QAction::triggered, &m_files, &FileActions::open);
    connect(m_menu.save, &QAction::triggered, this, [this] { m_files.save(saveAllNonvol()); });
    connect(m_menu.compare, &QAction::triggered, &m_files, &FileActions::compare);
    connect(m_menu.fwupdate, &QAction::triggered, this, &Form1::fwupdate_Click);
    connect(m_menu.restoreBackup, &QAction::triggered, this, &Form1::openRestoreBackup);
    connect(m_menu.profileChange, &QAction::triggered, this, &Form1::openProfileChange);
    connect(m_menu.fleet, &QAction::triggered, this, &Form1::openFleet);
    connect(m_menu.journal, &QAction::triggered, this, &Form1::openJournal);
    connect(m_menu.samba, &QAction::triggered, this, &Form1::openLowLevelFlash);
    connect(m_menu.about, &QAction::triggered, this, &Form1::openAbout);
    connect(m_menu.quit, &QAction::triggered, this, &QWidget::close);
    connect(m_menu.lang1, &QAction::triggered, this, [this] { m_session.chooseLanguage(AppSession::kEnglishDll); });
    connect(m_menu.lang2, &QAction::triggered, this, [this] { m_session.chooseLanguage(AppSession::kGermanDll); });
}

void Form1::connectDebugArea()
{
    DebugArea *debug = m_pages->debugArea();
    DeviceLink &link = m_session.link;
    connect(debug, &DebugArea::exportStringTable, this, &Form1::exportStringTable);
    connect(debug, &DebugArea::readLogo, this, [&link] { ReadLogo(link); });
    connect(debug, &DebugArea::loadLogo, &m_files, &FileActions::loadLogo);
    connect(debug, &DebugArea::readAllRam, this, [&link] { ReadAllRam(link); });
    connect(debug, &DebugArea::writeAllCnf, this, &Form1::writeAllCnf);
    connect(debug, &DebugArea::readAllFlash, this, [&link] { ReadAllFlash(link); });
    connect(debug, &DebugArea::profileToFlash, this, [&link] { ProfileToFlash(link); });
    connect(debug, &DebugArea::samba, this, &Form1::openLowLevelFlash);
    connect(debug, &DebugArea::showNonvol, this, &Form1::openMemoryList);
    connect(m_pages->diagnosticsFrame(), &DiagnosticsFrame::writeAllCnfRequested, this, &Form1::writeAllCnf);

    // The trend shows one controller: another port or another unit on the
    // line starts it again.
    TrendChart *trend = m_pages->diagnosticsFrame()->trend();
    connect(&link, &DeviceLink::portChanged, trend, &TrendChart::clearData);
    connect(&m_session.nav.knownRegisters(), &KnownRegisters::anotherController, trend, &TrendChart::clearData);
    connect(trend, &TrendChart::exportRequested, this, [this](TrendChart::Export format) { exportTrend(int(format)); });
}

void Form1::Form_Load()
{
    m_session.startUp();
    m_session.startPortWatch(kPortWatchInterval);
}

void Form1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_loaded)
        return;
    m_loaded = true;
    Form_Load();
}

void Form1::ApplyLanguage()
{
    const auto text = [this](int16_t id) { return m_session.text(id); };
    setWindowTitle(m_session.windowCaption());
    m_menu.file->setTitle(withAccelerator(text(102)));
    m_menu.load->setText(text(103));
    m_menu.save->setText(text(104));
    m_menu.compare->setText(tr("Compare..."));
    m_menu.help->setTitle(withAccelerator(text(105)));
    m_menu.about->setText(text(106));
    m_menu.tools->setTitle(withAccelerator(text(118)));
    m_menu.fwupdate->setText(text(119));
    m_menu.fleet->setText(tr("Fleet"));
    m_menu.journal->setText(tr("Journal"));
    m_menu.restoreBackup->setText(tr("Restore Backup..."));
    m_menu.language->setTitle(withAccelerator(text(120)));
    m_defaults->setText(text(107));
    m_reset->setText(text(108));
    m_read->setText(text(109));
    m_write->setText(text(110));
    m_portLabel->setText(text(111));
    m_connection->setReadCaption(text(109));
    showConnection();
    m_pages->commsFrame()->setCaptions(text(121), text(110), text(5024));
    m_pages->co2Frame()->setCaptions(text);
    for (int16_t page : NavTabStrip::kScreenOrder)
        m_tabs->setCaption(page, m_session.pageTitle(page));
    m_log->setMessageTitle(text(101));

    const bool german = m_session.oLangDll && m_session.oLangDll->LibraryName() == AppSession::kGermanDll;
    m_menu.lang1->setChecked(!german);
    m_menu.lang2->setChecked(german);
    // The fixed captions of this window and of every window open.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window == this || window->parentWidget() == this)
            captions::translateTree(window);
    }
}

void Form1::showModes()
{
    const bool tools = m_session.toolsMenuVisible();
    m_menu.tools->menuAction()->setVisible(tools);
    m_menu.fwupdate->setVisible(tools);
    m_menu.restoreBackup->setVisible(tools);
    m_menu.profileChange->setVisible(tools);
    m_menu.fleet->setVisible(tools);
    m_menu.journal->setVisible(tools);
    m_log->setDataLogVisible(m_session.dataLogVisible());
    // The mode decides the width the window opens with; choosing a language
    // checks the modes again and must not undo the user's own size.
    if (m_session.windowWidth() != m_modeWidth) {
        m_modeWidth = m_session.windowWidth();
        resize(m_modeWidth, height());
    }
}

void Form1::showView()
{
    const PageView &view = m_session.nav.view();
    m_tabs->showView(view, m_session.nav.ActiveTab);
    m_pages->showView(view);
}

void Form1::showPorts()
{
    m_ports->setPorts(m_session.ports(), m_session.selectedPortName());
}

void Form1::showPortProblem(const QString &message)
{
    m_status->setText(message);
}

void Form1::showConnection()
{
    const ConnectionWatch &connection = m_session.connection;
    m_connection->showProblem(connection.problem(), connection.advice());
    m_pages->setLive(!connection.down());
}

void Form1::exportTrend(int format)
{
    TrendChart *trend = m_pages->diagnosticsFrame()->trend();
    const bool csv = format == int(TrendChart::Export::Csv);
    const QString path
        = m_dialogs.saveFileName(this, csv ? tr("CSV files (*.csv)|*.csv") : tr("PNG images (*.png)|*.png"));
    if (path.isEmpty())
        return;
    bool written = false;
    if (csv) {
        QSaveFile file(path);
        written = file.open(QIODevice::WriteOnly) && file.write(trend->csv()) >= 0 && file.commit();
    } else {
        written = trend->savePng(path);
    }
    if (!written)
        m_dialogs.message(this, QMessageBox::Warning, title(),
            tr("The trend could not be written to %1.").arg(QDir::toNativeSeparators(path)));
}

void Form1::openAbout()
{
    auto *box = new frmAbout([this](int16_t id) { return m_session.text(id); }, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// WriteAllCnf sends RTable 01..FF as it stands. Registers the controller
// never reported hold zeros (or another controller's values) there, and
// would overwrite its settings: the user decides, and No is the default.
void Form1::writeAllCnf()
{
    const QList<int> unread = m_session.nav.knownRegisters().unknownFrom(1);
    if (!unread.isEmpty()
        && !m_dialogs.question(this, QMessageBox::Warning, title(),
            tr("The registers %1 have not been read from this controller; writing them would replace its settings "
               "with values that did not come from it. Use ReadAllRam first. Write anyway?")
                .arg(registerRanges(unread)),
            false))
        return;
    m_report.run([this] { WriteAllCnf(m_session.link); }, {}, {QStringLiteral("write all")});
}

// The main "Write" sends only the configuration registers this controller
// reported or that were edited; the others keep the controller's values.
// When some were never read (a fresh start, another unit on the line) the
// user hears which before anything is sent.
void Form1::mainWrite()
{
    const CommsFields fields = m_pages->commsFrame()->fields();
    const uint8_t type = m_session.link.tables.deviceType();
    QList<int> unread;
    for (int index : m_session.nav.knownRegisters().unknownFrom(2)) {
        if (isConfigRegister(type, index))
            unread << index;
    }
    if (!unread.isEmpty()
        && !m_dialogs.question(this, QMessageBox::Question, title(),
            tr("The configuration registers %1 have not been read from this controller; unless changed here they "
               "are not written and keep the values the controller holds. Write the registers that were read or "
               "changed?")
                .arg(registerRanges(unread)),
            true))
        return;
    m_report.run([this, fields] { m_session.nav.mainWrite(fields); });
}

// One click would replace the controller's settings with the factory's: the
// user confirms first, and No is the default.
void Form1::defaults()
{
    if (m_dialogs.question(this, QMessageBox::Warning, title(),
            tr("Restore the controller's factory defaults? Its settings (field bus, names, sensor trims and filters, "
               "display) go back to the factory's values; whatever it holds now is lost unless it was saved to a "
               "configuration file first."),
            false))
        m_session.nav.CommandDefauts_Click();
}

// The controller drives its outputs and replaces their stored calibration:
// the user confirms first, and No is the default.
void Form1::calibrateOutputs()
{
    if (m_dialogs.question(this, QMessageBox::Warning, title(),
            tr("Calibrate the analogue outputs now? The controller drives and measures its four 0-10 V outputs and "
               "replaces their stored calibration; whatever the outputs are connected to sees them change."),
            false))
        m_session.calibration.CommandCalibrate_Click(0);
}

// A wrong profile can lock the controller: the user confirms first, and No
// is the default.
void Form1::openProfileChange()
{
    const QString warning = m_session.text(7010) + QStringLiteral("\r\r") + m_session.text(7011);
    if (!m_dialogs.question(this, QMessageBox::Warning, title(), warning, false))
        return;
    auto *wizard = new Form3(m_session, m_dialogs, this);
    wizard->setAttribute(Qt::WA_DeleteOnClose);
    // The page still shows the controller from before the change; it is
    // read again once the window is gone and its write has run to its end.
    connect(holdLineWhileOpen(m_session, wizard), &WizardHold::released, &m_session.nav, &Navigation::mainRead);
    wizard->show();
}

// Many controllers at once, on the ports this window does not hold.
void Form1::openFleet()
{
    auto *window = new FleetWindow(BuildPortListWithSimulator(), m_session.selectedPortName(), m_dialogs, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}

// The warning (text 7010) and "Do you want to continue?" (7011); No is the
// default, as a wrong step can leave the controller without firmware.
void Form1::fwupdate_Click()
{
    const QString question = m_session.text(7010) + QStringLiteral("\r\r") + m_session.text(7011);
    if (!m_dialogs.question(this, QMessageBox::Warning, title(), question, false))
        return;
    Form2::Setup setup;
    setup.texts = [this](int16_t id) { return m_session.text(id); };
    setup.noLogoWrite = [this] { return noLogoWrite(); };
    setup.flashPort = [this] { return bossacPortName(m_session.link); };
    auto *wizard = new Form2(m_session.link, m_dialogs, setup, this);
    wizard->setAttribute(Qt::WA_DeleteOnClose);
    // The page still shows the controller from before the update (or
    // nothing); read it again as it is now, new firmware version included.
    connect(holdLineWhileOpen(m_session, wizard), &WizardHold::released, &m_session.nav, &Navigation::mainRead);
    wizard->open();
}

// Writes a saved configuration back, as the firmware update does after
// flashing; the window reads the controller and shows what changes first.
void Form1::openRestoreBackup()
{
    auto *window = new RestoreWindow(m_session.link, m_dialogs, title(), this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Like the other wizards it owns the line while open: no poll, CO2
    // sequence or page fill comes between its read and its writes.
    connect(holdLineWhileOpen(m_session, window), &WizardHold::released, &m_session.nav, &Navigation::mainRead);
    window->open();
    if (!window->chooseBackup())
        window->reject();
}

void Form1::openLowLevelFlash()
{
    Form4::Setup setup;
    setup.title = title();
    setup.flashPort = [this] { return bossacPortName(m_session.link); };
    auto *window = new Form4(m_session.link, m_dialogs, setup, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->open();
}

// The connected controller's history comes first; its serial number is
// only taken when this controller reported register 03 since the port was
// chosen, never an earlier unit's left in the tables.
void Form1::openJournal()
{
    const bool identified = m_session.nav.knownRegisters().isKnown(3);
    auto *window = new JournalWindow(
        Journal::defaultPath(), identified ? backupSerialName(m_session.link.tables) : QString(), m_dialogs, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->open();
}

void Form1::openMemoryList()
{
    auto *list = new Form6(m_session.link.tables, this);
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->open();
}

void Form1::exportStringTable()
{
    const QString path = QDir::current().absoluteFilePath(kStringTableFile);
    if (!ExportStringTable(path))
        m_dialogs.message(this, QMessageBox::Warning, title(),
            tr("The string table could not be written to %1.").arg(QDir::toNativeSeparators(path)));
    else
        m_dialogs.message(this, QMessageBox::Information, title(),
            tr("The string table was written to %1.").arg(QDir::toNativeSeparators(path)));
}

void Form1::notAvailable(const QString &feature)
{
    m_dialogs.message(this, QMessageBox::Information, title(),
        tr("%1 is not available in this version.").arg(QString(feature).remove(QChar('&'))));
}

QString Form1::title() const
{
    return m_session.text(101);
}

bool Form1::noLogoWrite() const
{
    return m_pages->debugArea()->noLogoWrite();
}

bool Form1::saveAllNonvol() const
{
    return m_pages->debugArea()->saveAllNonvol();
}

void Form1::closeEvent(QCloseEvent *event)
{
    m_session.shutDown();
    // The other windows (wizards, the About box) go with the main window.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window != this && window->isVisible())
            window->close();
    }
    event->accept();
}
