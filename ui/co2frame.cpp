/*
 * Builds the CO2 sensor page as a grid of labelled line edits, each with a Write button, plus a
 * status list and action buttons. m_texts links each Co2Fields string member to its edit, which
 * lets setFields and fields() copy values between the record and the controls in a single loop.
 * m_buttons maps each CO2Button index to its button: clicks are re-emitted with that index,
 * setActive enables the buttons by index, and setCaptions renames them by index. m_shown keeps the
 * last record applied, so setFields only touches controls whose value has changed.
 */
#include "ui/co2frame.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The write buttons are captioned "Write" (110).
constexpr int16_t kWriteText = 110;

// This is a label caption, either a string ID to look up or a fixed English text.
struct Caption
{
    int16_t text; // string ID; 0: the fixed caption
    // The fixed English text, used only when text is 0.
    const char *fixed;
};

// The labels of the level and of the rows, by control name.
const std::map<QString, Caption> kLabelCaptions = {
    {QStringLiteral("Label4"), {10015, nullptr}},
    {QStringLiteral("CO2Label12"), {0, "Filter"}},
    {QStringLiteral("CO2Label13"), {10008, nullptr}},
    {QStringLiteral("CO2Label14"), {10009, nullptr}},
    {QStringLiteral("CO2Label15"), {10011, nullptr}},
    {QStringLiteral("CO2Label22"), {10012, nullptr}},
    {QStringLiteral("CO2Label18"), {10013, nullptr}},
    {QStringLiteral("CO2Label30"), {0, "AutoCalibration Proportion"}},
    {QStringLiteral("CO2Label31"), {0, "AutoCalibration Threshold"}},
};

} // namespace

// The level label starts with the "no level" text until the first reading arrives.
Co2Frame::Co2Frame(QWidget *parent)
    : QWidget(parent)
    , m_level(new QLabel(Co2Fields::kNoLevel, this))
    , m_status(new QComboBox(this))
{
    setObjectName(QStringLiteral("FrameCO2"));
    m_level->setObjectName(QStringLiteral("CO2ppmLabel"));
    QFont big = m_level->font();
    // The level reading is drawn at twice the inherited size and in bold.
    big.setPointSizeF(big.pointSizeF() * 2);
    big.setBold(true);
    m_level->setFont(big);

    auto *layout = new QGridLayout(this);
    auto *levelLabel = new QLabel(QStringLiteral("CO2 Level"), this);
    levelLabel->setObjectName(QStringLiteral("Label4"));
    // Each name in kLabelCaptions has to be registered in m_labels before setCaptions runs. A
    // missing name would be created by operator[] as a null entry, and its text would then be set
    // through that null pointer.
    m_labels[QStringLiteral("Label4")] = levelLabel;
    auto *ppm = new QLabel(QStringLiteral("ppm"), this);
    ppm->setObjectName(QStringLiteral("Label5"));
    layout->addWidget(levelLabel, 0, 0);
    layout->addWidget(m_level, 0, 1);
    layout->addWidget(ppm, 0, 2);

    // The last argument of each addRow call is the CO2Button index of that row's Write button, so
    // the rows use indices 1, 3, 5, 7 and 15.
    m_texts.emplace_back(
        &Co2Fields::CO2Text1, addRow(layout, 1, QStringLiteral("CO2Text1"), QStringLiteral("CO2Label12"), 1));
    m_texts.emplace_back(&Co2Fields::CO2Text2,
        addRow(layout, 2, QStringLiteral("CO2Text2"), QStringLiteral("CO2Label13"), 3, QStringLiteral("ppm")));
    m_texts.emplace_back(&Co2Fields::CO2Text8,
        addRow(layout, 3, QStringLiteral("CO2Text8"), QStringLiteral("CO2Label14"), 5, QStringLiteral("Days")));
    m_texts.emplace_back(&Co2Fields::CO2Text9,
        addRow(layout, 4, QStringLiteral("CO2Text9"), QStringLiteral("CO2Label15"), 7, QStringLiteral("Days")));
    m_texts.emplace_back(&Co2Fields::CO2Text6,
        addRow(layout, 5, QStringLiteral("CO2Text6"), QStringLiteral("CO2Label22"), 15, QStringLiteral("ppm")));

    auto *statusLabel = new QLabel(this);
    statusLabel->setObjectName(QStringLiteral("CO2Label18"));
    m_labels[statusLabel->objectName()] = statusLabel;
    m_status->setObjectName(QStringLiteral("CO2Combo1"));
    m_status->addItems({QStringLiteral("Disabled"), QStringLiteral("Enabled")});
    m_status->setCurrentIndex(-1);
    layout->addWidget(statusLabel, 6, 0);
    layout->addWidget(m_status, 6, 1);
    layout->addWidget(makeButton(Co2Page::WriteStatus, QStringLiteral("Write")), 6, 3);

    // Proportion, threshold and the raw interval fields stay hidden, as the
    // sensor's service settings; the core and the command line reach them.
    m_texts.emplace_back(
        &Co2Fields::CO2Text10, addRow(layout, 7, QStringLiteral("CO2Text10"), QStringLiteral("CO2Label30"), 2));
    m_texts.emplace_back(&Co2Fields::CO2Text11,
        addRow(layout, 8, QStringLiteral("CO2Text11"), QStringLiteral("CO2Label31"), 4, QStringLiteral("ppm")));
    // This relies on insertion order. Five rows come before, so m_texts[5] and [6] are CO2Text10
    // and CO2Text11, and buttons 2 and 4 are their Write buttons. Reordering the emplace_back
    // calls would hide the wrong controls.
    for (QWidget *w : {static_cast<QWidget *>(m_texts[5].second), static_cast<QWidget *>(m_texts[6].second),
             static_cast<QWidget *>(m_labels[QStringLiteral("CO2Label30")]),
             static_cast<QWidget *>(m_labels[QStringLiteral("CO2Label31")]), static_cast<QWidget *>(m_buttons[2]),
             static_cast<QWidget *>(m_buttons[4])})
        w->hide();
    // Only the CO2Text11 row has a unit label, named from the field name plus "Unit" by addRow.
    for (QLabel *unit : findChildren<QLabel *>(QStringLiteral("CO2Text11Unit")))
        unit->hide();
    // These two edits are never placed in the layout. Because they are still in m_texts, setFields
    // and fields() carry their values.
    for (const auto &[member, name] :
        {std::pair {&Co2Fields::CO2Text3, "CO2Text3"}, {&Co2Fields::CO2Text4, "CO2Text4"}}) {
        auto *raw = new QLineEdit(this);
        raw->setObjectName(QString::fromLatin1(name));
        raw->hide();
        m_texts.emplace_back(member, raw);
    }
    // These buttons are created hidden, but they are still in m_buttons, so setActive enables and
    // disables them along with the others.
    for (const auto &[index, caption] :
        {std::pair {Co2Page::CommandMode, "Command Mode"}, {Co2Page::StreamMode, "Stream Mode"}})
        makeButton(index, QString::fromLatin1(caption))->hide();

    auto *actions = new QHBoxLayout;
    actions->addWidget(makeButton(Co2Page::UpdateAll, QStringLiteral("Update all")));
    actions->addWidget(makeButton(Co2Page::Calibrate, QStringLiteral("Calibrate to ambient level now")));
    actions->addStretch(1);
    layout->addLayout(actions, 9, 0, 1, 4);
    // The empty column 4 and row 10 soak up the extra space, keeping the controls packed at the
    // top left.
    layout->setColumnStretch(4, 1);
    layout->setRowStretch(10, 1);
}

// Each row gets a label (registered by name for setCaptions), an edit capped at 100 px, an
// optional unit and a Write button in column 3.
QLineEdit *Co2Frame::addRow(
    QGridLayout *layout, int row, const QString &name, const QString &labelName, int button, const QString &unit)
{
    auto *label = new QLabel(this);
    label->setObjectName(labelName);
    m_labels[labelName] = label;
    auto *edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setMaximumWidth(100);
    layout->addWidget(label, row, 0);
    layout->addWidget(edit, row, 1);
    if (!unit.isEmpty()) {
        auto *unitLabel = new QLabel(unit, this);
        // The unit label is named after its field, which is how the constructor and setCaptions
        // find it again.
        unitLabel->setObjectName(name + QStringLiteral("Unit"));
        layout->addWidget(unitLabel, row, 2);
    }
    layout->addWidget(makeButton(button, QStringLiteral("Write")), row, 3);
    return edit;
}

QPushButton *Co2Frame::makeButton(int index, const QString &caption)
{
    auto *b = new QPushButton(caption, this);
    b->setObjectName(QStringLiteral("CO2Button_%1").arg(index));
    // The lambda captures the index by value, so each button reports its own index.
    connect(b, &QPushButton::clicked, this, [this, index] { emit buttonClicked(index); });
    // If a second button were made with the same index, it would take over the map entry.
    m_buttons[index] = b;
    return b;
}

void Co2Frame::setActive(bool active)
{
    // Every button except "Update all" follows the active state, including the hidden ones.
    for (auto &[index, b] : m_buttons) {
        if (index != Co2Page::UpdateAll)
            b->setEnabled(active);
    }
}

QPushButton *Co2Frame::button(int index) const
{
    const auto it = m_buttons.find(index);
    // An index that has no button gives null.
    return it == m_buttons.end() ? nullptr : it->second;
}

void Co2Frame::setFields(const Co2Fields &fields, bool all)
{
    // Each value is compared with the last applied record, not with the widget's current text. If
    // the level changes while CO2Text2 stays the same in the core, the CO2Text2 edit is left as
    // the user typed it.
    if (all || fields.CO2ppmLabel != m_shown.CO2ppmLabel)
        m_level->setText(fields.CO2ppmLabel);
    for (const auto &[member, edit] : m_texts) {
        if (all || fields.*member != m_shown.*member)
            edit->setText(fields.*member);
    }
    if (all || fields.CO2Combo1 != m_shown.CO2Combo1)
        m_status->setCurrentIndex(
            fields.CO2Combo1 >= 0 && fields.CO2Combo1 < m_status->count() ? fields.CO2Combo1 : -1);
    // This record becomes the baseline for the next comparison.
    m_shown = fields;
}

Co2Fields Co2Frame::fields() const
{
    // The record starts from the last applied one, so any member with no control keeps the core's
    // value.
    Co2Fields f = m_shown;
    f.CO2ppmLabel = m_level->text();
    for (const auto &[member, edit] : m_texts)
        f.*member = edit->text();
    // With nothing selected, the status is -1.
    f.CO2Combo1 = m_status->currentIndex();
    return f;
}

void Co2Frame::setCaptions(const std::function<QString(int16_t)> &text)
{
    for (const auto &[name, caption] : kLabelCaptions)
        m_labels[name]->setText(caption.text ? text(caption.text) : QString::fromLatin1(caption.fixed));
    for (auto &[index, b] : m_buttons) {
        // Only the Write buttons get text 110; the two action buttons get their own IDs below, and
        // the hidden mode buttons keep their captions.
        if (index != Co2Page::UpdateAll && index != Co2Page::Calibrate && index != Co2Page::CommandMode
            && index != Co2Page::StreamMode)
            b->setText(text(kWriteText));
    }
    m_buttons[Co2Page::UpdateAll]->setText(text(10007));
    m_buttons[Co2Page::Calibrate]->setText(text(10014));
    // The user's status choice is saved before the two items are renamed and restored afterwards.
    const int chosen = m_status->currentIndex();
    m_status->setItemText(0, text(3006));
    m_status->setItemText(1, text(3005));
    m_status->setCurrentIndex(chosen);
    // Only the day units of CO2Text8 and CO2Text9 are translated; the ppm units keep their fixed
    // text.
    for (QLabel *unit : findChildren<QLabel *>()) {
        if (unit->objectName() == QLatin1String("CO2Text8Unit") || unit->objectName() == QLatin1String("CO2Text9Unit"))
            unit->setText(text(10010));
    }
}
