#pragma once

#include <QHash>
#include <QWidget>
#include <array>

class DebugArea;
class DebugToolsFrame;
class DiagnosticsPage;
class ProductConfigFrame;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class TrendChart;

// FrameDiag, the diagnostics page: reset cause and processor, the converter
// and sensors frames with their "Poll" boxes, the touch frame, the product
// configuration, the live trend and the developer's tools. It shows what
// DiagnosticsPage computes and forwards the clicks to it.
class DiagnosticsFrame : public QWidget
{
    Q_OBJECT
public:
    DiagnosticsFrame(DiagnosticsPage &page, QWidget *parent = nullptr);

    DebugArea *debugArea() const { return m_debug; }
    TrendChart *trend() const { return m_trend; }
    // Text1 box by its index on the page (0, 9..13, 22, 23, 26..31, 33, 34).
    QLineEdit *text1(int index) const { return m_text1.value(index); }

    // Greys the values read from the controller while it does not answer.
    void setLive(bool live);

signals:
    // Debug3 ("WriteAllCnf"): the window asks first when registers were
    // never read.
    void writeAllCnfRequested();

private:
    QWidget *buildConverterFrame();
    QWidget *buildSensorsFrame();
    QWidget *buildTouchFrame();
    QWidget *buildResetFrame();
    QLineEdit *addBox(int index);
    void showDisplay();
    void showAnalog();
    void showSensors();
    void showPolls();

    DiagnosticsPage &m_page;
    QHash<int, QLineEdit *> m_text1;
    QLabel *m_resetCause = nullptr;
    QComboBox *m_channel = nullptr;
    QCheckBox *m_pollA2D = nullptr;
    QCheckBox *m_pollTemps = nullptr;
    bool m_polledA2D = false;
    bool m_polledTemps = false;
    QLineEdit *m_spi = nullptr;
    QString m_shownSpi;
    int m_shownReads = -1;
    std::array<QLineEdit *, 4> m_text2 {};
    ProductConfigFrame *m_product = nullptr;
    TrendChart *m_trend = nullptr;
    DebugToolsFrame *m_tools = nullptr;
    DebugArea *m_debug = nullptr;
};
