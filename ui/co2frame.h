#pragma once

#include "co2/co2page.h"

#include <QWidget>
#include <functional>
#include <map>
#include <utility>
#include <vector>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// FrameCO2: the CO2 sensor page. It shows Co2Page's fields and forwards the
// CO2Button clicks with what the user typed; the sequences and the sensor
// protocol live in the core.
class Co2Frame : public QWidget
{
    Q_OBJECT
public:
    explicit Co2Frame(QWidget *parent = nullptr);

    // Only the fields whose value changed since the last call are set, so
    // the level arriving every second does not wipe what the user is typing
    // in another field. With `all`, every control shows the core's value
    // (or nothing): typed text that no sensor reported does not stay.
    void setFields(const Co2Fields &fields, bool all = false);
    // The write and calibration buttons act only while the page holds the
    // pass-through; "Update all" enters it again.
    void setActive(bool active);
    Co2Fields fields() const;
    // Captions by string ID in the current language.
    void setCaptions(const std::function<QString(int16_t)> &text);

    QPushButton *button(int index) const;

signals:
    // A CO2Button with its index.
    void buttonClicked(int index);

private:
    QLineEdit *addRow(QGridLayout *layout, int row, const QString &name, const QString &labelName, int button,
        const QString &unit = {});
    QPushButton *makeButton(int index, const QString &caption);

    QLabel *m_level;
    std::vector<std::pair<QString Co2Fields::*, QLineEdit *>> m_texts;
    std::map<int, QPushButton *> m_buttons;
    std::map<QString, QLabel *> m_labels; // by control name
    QComboBox *m_status;
    Co2Fields m_shown;
};
