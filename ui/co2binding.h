#pragma once

#include <QString>
#include <functional>

class Co2Frame;
class Co2Page;
class Dialogs;
class QWidget;

// Binds the CO2 page's frame to the core page: the frame shows the page's
// fields and state, and its buttons go to Co2Page::CO2Button_Click. The one
// button that changes the sensor at once, the calibration to the ambient
// concentration, asks first (No by default).
void bindCo2Frame(Co2Frame *frame, Co2Page &page, Dialogs &dialogs, QWidget *window, std::function<QString()> title);
