#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

// The bar across the top of the page area while the controller does not
// answer: what happened, what to do, and a button that reads again. It is
// where the user looks; the status line alone is easily missed.
class ConnectionBar : public QFrame
{
    Q_OBJECT
public:
    explicit ConnectionBar(QWidget *parent = nullptr);

    // Shows the bar with these texts; an empty problem hides it.
    void showProblem(const QString &problem, const QString &advice);
    void setReadCaption(const QString &caption);
    QString text() const;

signals:
    void readClicked();

private:
    QLabel *m_text;
    QPushButton *m_read;
};
