/*
 * Lists serial ports in an editable combo and reports one chosen port by name. Both a pick from
 * the list and Enter go through request, which stores the name and starts a zero-interval
 * single-shot timer. When Enter also activates an entry, the later request overwrites the name
 * before the single portChosen goes out. setPorts works with the combo's signals blocked, so it
 * never reports a choice.
 */
#include "ui/portcombo.h"

#include <QLineEdit>
#include <algorithm>

PortCombo::PortCombo(QWidget *parent)
    : QComboBox(parent)
{
    setObjectName(QStringLiteral("Combo2"));
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(24);
    m_report.setSingleShot(true);
    m_report.setInterval(0);
    connect(&m_report, &QTimer::timeout, this, [this] { emit portChosen(m_requested); });
    connect(this, &QComboBox::activated, this, [this](int index) { request(portName(index)); });
    connect(lineEdit(), &QLineEdit::returnPressed, this, [this] { request(typedName()); });
}

namespace {

bool samePorts(const QList<PortEntry> &a, const QList<PortEntry> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
        [](const PortEntry &x, const PortEntry &y) { return x.name == y.name && x.description == y.description; });
}

} // namespace

void PortCombo::setPorts(const QList<PortEntry> &ports, const QString &current)
{
    // These are taken before the refresh because clear and setCurrentIndex replace the edit's
    // text. An unfinished path and its cursor are put back at the end.
    const bool typing = lineEdit()->hasFocus() && lineEdit()->isModified();
    const QString typed = lineEdit()->text();
    const int cursor = lineEdit()->cursorPosition();
    const QSignalBlocker block(this);
    // Entries are rebuilt only when a name or description differs, so a refresh with the same
    // ports leaves the list untouched.
    if (!samePorts(ports, m_ports)) {
        m_ports = ports;
        clear();
        for (const PortEntry &entry : ports)
            addItem(entry.label(), entry.name);
    }
    const int index = findData(current);
    setCurrentIndex(index);
    if (index < 0)
        setEditText(current);
    if (typing) {
        lineEdit()->setText(typed);
        lineEdit()->setCursorPosition(cursor);
        lineEdit()->setModified(true);
    }
}

QString PortCombo::portName(int index) const
{
    if (index >= 0 && index < count())
        return itemData(index).toString();
    // An index out of range, such as -1, falls back to the trimmed edit text.
    return currentText().trimmed();
}

QString PortCombo::typedName() const
{
    // An entry's full text, or a listed port's bare name, stands for that port.
    return portToOpen(currentText(), m_ports);
}

void PortCombo::request(const QString &name)
{
    if (name.isEmpty())
        return;
    m_requested = name;
    m_report.start();
}
