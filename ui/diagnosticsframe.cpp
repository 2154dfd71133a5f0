/*
 * Lays out the diagnostics page and keeps it in step with a DiagnosticsPage. Page signals trigger
 * the show functions, which pull values from the page's getters, and clicks call the page's _Click
 * methods with values read from the widgets. addBox registers the read-only value boxes in m_text1
 * under the page's index numbers while the frames are built. The show functions and setLive reach
 * the boxes through those same numbers, so building must come first. All content sits in a scroll
 * area that scrolls only vertically, with the frames arranged by FlowLayouts.
 */
#include "ui/diagnosticsframe.h"

#include "device/diagnostics.h"
#include "device/registermap.h"
#include "link/registers.h"
#include "ui/debugarea.h"
#include "ui/debugtoolsframe.h"
#include "ui/flowlayout.h"
#include "ui/namedwidgets.h"
#include "ui/productconfigframe.h"
#include "ui/trendchart.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

DiagnosticsFrame::DiagnosticsFrame(DiagnosticsPage &page, QWidget *parent)
    : QWidget(parent)
    , m_page(page)
{
    setObjectName(QStringLiteral("FrameDiag"));
    // The content widget has no parent here; setWidget below hands it to the scroll area, which
    // then owns it.
    auto *content = new QWidget;
    m_product = new ProductConfigFrame(content);
    m_trend = new TrendChart(content);
    m_tools = new DebugToolsFrame(content);
    m_debug = new DebugArea(content);

    // The frames flow into as many columns as the window's width holds, so
    // nothing is cut on a narrow window and a wide one uses its width.
    auto *top = new FlowLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(buildResetFrame());
    top->addWidget(buildTouchFrame());
    top->addWidget(buildConverterFrame());
    top->addWidget(buildSensorsFrame());
    auto *bottom = new FlowLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addWidget(m_product);
    bottom->addWidget(m_tools);
    bottom->addWidget(m_debug);

    auto *layout = new QVBoxLayout(content);
    layout->addLayout(top);
    layout->addWidget(m_trend, 1);
    layout->addLayout(bottom);

    // The page holds more than the window's height: it scrolls, downwards
    // only.
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With no sideways scrolling, the content takes the viewport's width, so the FlowLayouts wrap
    // the frames instead.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    connect(&page, &DiagnosticsPage::displayChanged, this, &DiagnosticsFrame::showDisplay);
    connect(&page, &DiagnosticsPage::analogChanged, this, &DiagnosticsFrame::showAnalog);
    connect(&page, &DiagnosticsPage::sensorsChanged, this, &DiagnosticsFrame::showSensors);
    connect(&page, &DiagnosticsPage::pollsChanged, this, &DiagnosticsFrame::showPolls);
    connect(
        &page, &DiagnosticsPage::productConfigFilled, this, [this] { m_product->setFields(m_page.productConfig()); });
    connect(&page, &DiagnosticsPage::productWriteEnabledChanged, m_product, &ProductConfigFrame::setWriteEnabled);
    connect(&page, &DiagnosticsPage::debugFlagsFilled, this, [this] { m_tools->setFlags(m_page.debugFlags()); });
    connect(&page, &DiagnosticsPage::debugDataChanged, this, [this] { m_tools->setDebugLines(m_page.ListDebug()); });
    connect(&page, &DiagnosticsPage::sensorPass, m_trend, &TrendChart::addSensors);
    connect(&page, &DiagnosticsPage::analogSample, m_trend, &TrendChart::addAnalog);

    connect(m_product, &ProductConfigFrame::writeClicked, this,
        [this] { m_page.CommandSetCfg_Click(m_product->fields()); });
    connect(m_tools, &DebugToolsFrame::writeFlagsClicked, this, [this] { m_page.Command8_Click(m_tools->flags()); });
    connect(m_tools, &DebugToolsFrame::readClicked, &page, &DiagnosticsPage::Command1_Click);
    connect(m_tools, &DebugToolsFrame::debugClicked, this, [this](int index) {
        // Debug3 leaves through writeAllCnfRequested instead of reaching the page; every other
        // index goes to Command6_Click.
        if (index == debugtools::Debug3)
            emit writeAllCnfRequested();
        else
            m_page.Command6_Click(index);
    });
    // The connections above cover later changes; these lines set the starting state: write enabled
    // as the page has it, and the debug list as computed from empty register tables.
    m_product->setWriteEnabled(page.productWriteEnabled());
    m_tools->setDebugLines(debugtools::debugDataLines(RegisterTables {}));
}

// Registers the box under index in m_text1; a repeated index would replace the earlier entry.
QLineEdit *DiagnosticsFrame::addBox(int index)
{
    auto *box = new QLineEdit(this);
    box->setObjectName(QStringLiteral("Text1_%1").arg(index));
    box->setReadOnly(true);
    m_text1.insert(index, box);
    return box;
}

QWidget *DiagnosticsFrame::buildResetFrame()
{
    auto *frame = new QGroupBox(this);
    auto *form = new QFormLayout(frame);
    m_resetCause = new QLabel(frame);
    m_resetCause->setObjectName(QStringLiteral("LabelResetCause"));
    form->addRow(QStringLiteral("Last Reset Cause:"), m_resetCause);
    auto *chip = new QHBoxLayout;
    chip->addWidget(addBox(33));
    chip->addWidget(addBox(34));
    form->addRow(QStringLiteral("Processor ChipID"), chip);
    return frame;
}

QWidget *DiagnosticsFrame::buildConverterFrame()
{
    auto *frame = new QGroupBox(QStringLiteral("A2D"), this);
    frame->setObjectName(QStringLiteral("FrameA2D"));
    m_channel = new QComboBox(frame);
    m_channel->setObjectName(QStringLiteral("Combo1"));
    // Each item carries its channel number as data, so item i holds channel i; showDisplay relies
    // on this when it compares the current index with the page's channel.
    for (int ch = 0; ch < regmap::kSelectableChannels; ++ch)
        m_channel->addItem(regmap::channelCaption(ch), ch);
    m_pollA2D = new QCheckBox(QStringLiteral("Poll"), frame);
    m_pollA2D->setObjectName(QStringLiteral("CheckPollA2D"));
    auto *reset = namedButton(QStringLiteral("Command7"), QStringLiteral("Reset"), frame);

    auto *grid = new QGridLayout(frame);
    grid->addWidget(m_channel, 0, 0, 1, 2);
    grid->addWidget(m_pollA2D, 0, 2);
    grid->addWidget(reset, 0, 3);
    // Pairs of Text1 index and caption, two per row from row 1: for example, i = 3 (index 9, "%")
    // gives row 1 + 3/2 = 2, with the caption in column 2 and the box in column 3.
    const std::pair<int, const char *> boxes[]
        = {{13, "Count"}, {12, "V"}, {0, "R"}, {9, "%"}, {11, "Min"}, {10, "Max"}};
    int i = 0;
    for (const auto &[index, label] : boxes) {
        grid->addWidget(new QLabel(QLatin1String(label), frame), 1 + i / 2, (i % 2) * 2);
        grid->addWidget(addBox(index), 1 + i / 2, (i % 2) * 2 + 1);
        ++i;
    }

    // A click on the list (choosing a channel), not the page setting it.
    connect(m_channel, &QComboBox::activated, this,
        [this](int item) { m_page.Combo1_Click(m_channel->itemData(item).toInt()); });
    connect(m_pollA2D, &QCheckBox::clicked, &m_page, &DiagnosticsPage::CheckPollA2D_Click);
    connect(reset, &QPushButton::clicked, &m_page, &DiagnosticsPage::Command7_Click);
    return frame;
}

QWidget *DiagnosticsFrame::buildSensorsFrame()
{
    auto *frame = new QGroupBox(QStringLiteral("Sensors"), this);
    frame->setObjectName(QStringLiteral("FrameSensors"));
    auto *grid = new QGridLayout(frame);
    for (int k = 0; k < sensors::kSensorCount; ++k) {
        grid->addWidget(new QLabel(sensors::label(k), frame), k / 2, (k % 2) * 2);
        // Each sensor's box is registered under the index its table entry gives, so showSensors
        // fills it through the same number.
        grid->addWidget(addBox(sensors::kSensors[k].box), k / 2, (k % 2) * 2 + 1);
    }
    m_pollTemps = new QCheckBox(QStringLiteral("Poll"), frame);
    m_pollTemps->setObjectName(QStringLiteral("CheckPollTemps"));
    // Row kSensorCount / 2, column 3 holds no sensor box for either an even or an odd count.
    grid->addWidget(m_pollTemps, sensors::kSensorCount / 2, 3);
    connect(m_pollTemps, &QCheckBox::clicked, &m_page, &DiagnosticsPage::CheckPollTemps_Click);
    return frame;
}

QWidget *DiagnosticsFrame::buildTouchFrame()
{
    auto *frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("FrameTouch"));
    auto *grid = new QGridLayout(frame);
    m_spi = new QLineEdit(frame);
    m_spi->setObjectName(QStringLiteral("TextSpi"));
    grid->addWidget(new QLabel(QStringLiteral("SPI Rate"), frame), 0, 0);
    grid->addWidget(m_spi, 0, 1);
    const char *const labels[] = {"ADC Min_X", "ADC Max_X", "ADC Min_Y", "ADC Max_Y"};
    for (int i = 0; i < 4; ++i) {
        m_text2[i] = new QLineEdit(frame);
        m_text2[i]->setObjectName(QStringLiteral("Text2_%1").arg(i));
        m_text2[i]->setReadOnly(true);
        grid->addWidget(new QLabel(QLatin1String(labels[i]), frame), 1 + i / 2, (i % 2) * 2);
        grid->addWidget(m_text2[i], 1 + i / 2, (i % 2) * 2 + 1);
    }
    auto *write = namedButton(QStringLiteral("Command2"), QStringLiteral("Write"), frame);
    auto *read = namedButton(QStringLiteral("Command5"), QStringLiteral("Read"), frame);
    grid->addWidget(write, 0, 2);
    grid->addWidget(read, 0, 3);
    // The SPI rate box is editable, unlike the Text2 boxes; Write sends whatever it holds as text.
    connect(write, &QPushButton::clicked, this, [this] { m_page.Command2_Click(m_spi->text()); });
    connect(read, &QPushButton::clicked, &m_page, &DiagnosticsPage::Command5_Click);
    return frame;
}

void DiagnosticsFrame::showDisplay()
{
    const DiagnosticsView &v = m_page.view();
    // The causes are fixed captions: German when German is chosen.
    m_resetCause->setText(QCoreApplication::translate("Captions", v.LabelResetCause.toUtf8().constData()));
    m_text1[33]->setText(v.chipWord);
    m_text1[34]->setText(v.processor);
    // A number being typed stays until the controller's value changes or
    // the page is read again.
    if (v.TextSpi != m_shownSpi || v.reads != m_shownReads)
        m_spi->setText(v.TextSpi);
    m_shownSpi = v.TextSpi;
    m_shownReads = v.reads;
    for (int i = 0; i < 4; ++i)
        m_text2[i]->setText(v.Text2[i]);
    // The read selects channel 0.
    if (m_channel->currentIndex() != m_page.channel())
        m_channel->setCurrentIndex(m_page.channel());
}

void DiagnosticsFrame::showAnalog()
{
    const AnalogView &a = m_page.analogView();
    // These are the indices the converter frame registered: Count 13, V 12, R 0, % 9, Min 11, Max
    // 10.
    m_text1[13]->setText(a.text.count);
    m_text1[12]->setText(a.text.volts);
    m_text1[0]->setText(a.text.ohms);
    m_text1[9]->setText(a.text.percent);
    m_text1[11]->setText(a.minCount);
    m_text1[10]->setText(a.maxCount);
}

void DiagnosticsFrame::showSensors()
{
    const auto &texts = m_page.sensorTexts();
    for (int k = 0; k < sensors::kSensorCount; ++k)
        m_text1[sensors::kSensors[k].box]->setText(texts[k]);
}

void DiagnosticsFrame::showPolls()
{
    // Values after a pause in polling start a new line; the pass that was
    // under way when a poll stopped still belongs to the old one.
    if ((m_page.pollA2D() && !m_polledA2D) || (m_page.pollTemps() && !m_polledTemps))
        m_trend->breakLines();
    m_polledA2D = m_page.pollA2D();
    m_polledTemps = m_page.pollTemps();
    // Mirrors the page's state; setChecked does not emit clicked, so nothing goes back to the
    // page.
    m_pollA2D->setChecked(m_polledA2D);
    m_pollTemps->setChecked(m_polledTemps);
}

// Only the registered Text1 boxes change; the SPI rate and Text2 boxes are left as they are.
void DiagnosticsFrame::setLive(bool live)
{
    for (QLineEdit *box : std::as_const(m_text1))
        box->setEnabled(live);
}
