#pragma once

#include <QLineEdit>

// A file path in a small window: elided in the middle when it does not fit,
// so both the folder's start and the file's name stay in view, with the
// whole path as tooltip. Clicking into it shows the whole path, selected,
// ready to copy.
class PathField : public QLineEdit
{
    Q_OBJECT
public:
    explicit PathField(QWidget *parent = nullptr);

    void setPath(const QString &path);
    QString path() const { return m_path; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void showElided();

    QString m_path;
};
