#pragma once

#include <QObject>

class QWidget;

// Keeps the fixed captions of the windows (those without a string ID:
// "Poll", "Sensors", "Even", "Low Level Flash"...) in the chosen language.
// The English caption a control was given is its source; while German is
// chosen, the catalogue of added texts gives what is shown, and in English
// the source is shown exactly as it stands. A caption that the code changes
// later becomes the new source, so texts set from the string table or from
// values pass through unchanged (the catalogue has no entry for them).
//
// Labels, buttons, check boxes, group box titles, the items of lists that
// cannot be typed into, menu items and window titles are covered. Lists the
// user types into (the port list) keep their items: the code reads them
// back.
namespace captions {

// Shows every caption under root in the current language.
void translateTree(QWidget *root);

} // namespace captions

// Translates every window as it is shown, so the wizards and small windows
// opened later follow the language too. Installed on the application by the
// main window.
class CaptionFollower : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
