#pragma once

#include <QWidget>

class Progress;
class QLabel;

// The bar every command sequence drives: a green (normal) or red (error)
// bar on the surface Picture3 and the percentage LabelProg beside it.
class ProgressDisplay : public QWidget
{
    Q_OBJECT
public:
    explicit ProgressDisplay(QWidget *parent = nullptr);

    void showProgress(const Progress &progress);

    double fraction() const { return m_fraction; }
    QColor barColor() const;
    QString labelText() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void paintBar();

    QWidget *m_picture;
    QLabel *m_label;
    double m_fraction = 0;
    bool m_error = false;
};
