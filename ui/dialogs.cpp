#include "ui/dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

QString qtFilterFromToolFilter(const QString &filter)
{
    const qsizetype bar = filter.indexOf(QChar('|'));
    if (bar < 0)
        return filter;
    const QString description = filter.left(bar);
    const QString patterns = filter.mid(bar + 1).replace(QChar(';'), QChar(' '));
    return description + QStringLiteral(" (") + patterns + QChar(')');
}

QString WidgetDialogs::openFileName(QWidget *parent, const QString &filter)
{
    const QString chosen
        = QFileDialog::getOpenFileName(parent, QString(), m_lastFolder, qtFilterFromToolFilter(filter));
    remember(chosen);
    return chosen;
}

void WidgetDialogs::remember(const QString &chosen)
{
    if (!chosen.isEmpty())
        m_lastFolder = QFileInfo(chosen).absolutePath();
}

QString defaultSuffixOfToolFilter(const QString &filter)
{
    const qsizetype bar = filter.indexOf(QChar('|'));
    const QString pattern = filter.mid(bar + 1).section(QChar(';'), 0, 0).trimmed();
    if (!pattern.startsWith(QStringLiteral("*.")))
        return QString();
    const QString suffix = pattern.mid(2);
    if (suffix.isEmpty() || suffix.contains(QChar('*')) || suffix.contains(QChar('?')))
        return QString();
    return suffix;
}

QString WidgetDialogs::saveFileName(QWidget *parent, const QString &filter)
{
    return saveFileNameSuggesting(parent, filter, QString());
}

QString WidgetDialogs::saveFileNameSuggesting(QWidget *parent, const QString &filter, const QString &name)
{
    QFileDialog dialog(parent, QString(), m_lastFolder, qtFilterFromToolFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffixOfToolFilter(filter));
    if (!name.isEmpty())
        dialog.selectFile(m_lastFolder.isEmpty() ? name : QDir(m_lastFolder).filePath(name));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    const QString chosen = dialog.selectedFiles().constFirst();
    remember(chosen);
    return chosen;
}

QString messageBoxText(const QString &text)
{
    return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar('\r'), QChar('\n'));
}

void WidgetDialogs::message(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text)
{
    QMessageBox box(icon, title, messageBoxText(text), QMessageBox::Ok, parent);
    box.exec();
}

bool WidgetDialogs::question(
    QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text, bool defaultYes)
{
    QMessageBox box(icon, title, messageBoxText(text), QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

bool WidgetDialogs::confirm(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text)
{
    QMessageBox box(icon, title, messageBoxText(text), QMessageBox::Ok | QMessageBox::Cancel, parent);
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok;
}
