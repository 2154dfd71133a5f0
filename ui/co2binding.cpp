#include "ui/co2binding.h"

#include "co2/co2page.h"
#include "co2/co2protocol.h"
#include "ui/co2frame.h"
#include "ui/dialogs.h"

#include <QCoreApplication>

namespace {

// The sensor takes its reading at this moment to be its stored ambient
// concentration; in air that is not at that level the sensor reads wrong
// from then on.
bool calibrationConfirmed(Co2Page &page, Dialogs &dialogs, QWidget *window, const QString &title)
{
    const std::optional<int> ambient = page.passThrough().parser().reportedPair(co2::kAmbientHigh);
    const QString question = QCoreApplication::translate("Co2Frame",
        "Calibrate the CO2 sensor to the ambient concentration now?\n\nThe sensor takes its present reading "
        "to be the ambient concentration (%1 ppm) from then on.")
                                 .arg(ambient ? QString::number(*ambient) : QStringLiteral("-"));
    return dialogs.question(window, QMessageBox::Warning, title, question, false);
}

} // namespace

void bindCo2Frame(Co2Frame *frame, Co2Page &page, Dialogs &dialogs, QWidget *window, std::function<QString()> title)
{
    QObject::connect(&page, &Co2Page::fieldsChanged, frame, [frame, &page] { frame->setFields(page.fields()); });
    // A read starting empties what it reads again: every control shows the
    // sensor's value or nothing, never text the user left in an empty field.
    QObject::connect(&page, &Co2Page::readStarted, frame, [frame, &page] { frame->setFields(page.fields(), true); });
    QObject::connect(&page, &Co2Page::activeChanged, frame, &Co2Frame::setActive);
    frame->setActive(page.active());
    QObject::connect(frame, &Co2Frame::buttonClicked, frame, [frame, &page, &dialogs, window, title](int index) {
        if (index == Co2Page::Calibrate && !calibrationConfirmed(page, dialogs, window, title()))
            return;
        page.CO2Button_Click(index, frame->fields());
    });
}
