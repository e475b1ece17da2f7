#include "platform/ui/QtDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSystemTrayIcon>

namespace {

QString qtFilter(const QString& programFilter)
{
    QStringList parts;
    for (const auto& f : Dialogs::parseFilter(programFilter)) {
        // The caption usually names its patterns already; add them when it does not.
        if (f.caption.contains(QLatin1Char('(')))
            parts << f.caption;
        else
            parts << f.caption + QLatin1String(" (") + f.patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return parts.join(QLatin1String(";;"));
}

QString selectedFilter(const QString& programFilter, int index)
{
    const QStringList all = qtFilter(programFilter).split(QLatin1String(";;"));
    return index >= 1 && index <= all.size() ? all[index - 1] : QString();
}

void centreOn(QWidget* dialog, QWidget* owner)
{
    if (!owner)
        return;
    dialog->adjustSize();
    const QRect r = owner->window()->frameGeometry();
    dialog->move(r.center() - dialog->rect().center());
}

} // namespace

QWidget* QtDialogs::asking() const
{
    // The window the user works in (the GIS MT window, a modal form) owns the box, so the box
    // does not bring the main window over it.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return m_owner ? m_owner->window() : nullptr;
}

Answer QtDialogs::message(MessageKind kind, const QString& title, const QString& text, Buttons buttons)
{
    QWidget* owner = asking();
    QMessageBox box(owner);
    box.setWindowTitle(title.isEmpty() ? defaultTitle(kind) : title);
    box.setText(text);
    switch (kind) {
    case MessageKind::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MessageKind::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case MessageKind::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case MessageKind::Confirmation:
        box.setIcon(QMessageBox::Question);
        break;
    }
    QList<QPair<QAbstractButton*, Answer>> map;
    auto add = [&](const QString& caption, QMessageBox::ButtonRole role, Answer a) {
        map.append({box.addButton(caption, role), a});
    };
    switch (buttons) {
    case Buttons::Ok:
        add(QStringLiteral("OK"), QMessageBox::AcceptRole, Answer::Ok);
        break;
    case Buttons::OkCancel:
        add(QStringLiteral("OK"), QMessageBox::AcceptRole, Answer::Ok);
        add(QStringLiteral("Отмена"), QMessageBox::RejectRole, Answer::Cancel);
        break;
    case Buttons::YesNo:
        add(QStringLiteral("Да"), QMessageBox::YesRole, Answer::Yes);
        add(QStringLiteral("Нет"), QMessageBox::NoRole, Answer::No);
        break;
    case Buttons::YesNoCancel:
        add(QStringLiteral("Да"), QMessageBox::YesRole, Answer::Yes);
        add(QStringLiteral("Нет"), QMessageBox::NoRole, Answer::No);
        add(QStringLiteral("Отмена"), QMessageBox::RejectRole, Answer::Cancel);
        break;
    case Buttons::Duplicate:
        add(QStringLiteral("ДА"), QMessageBox::YesRole, Answer::Yes);
        add(QStringLiteral("ДА для всех"), QMessageBox::YesRole, Answer::YesToAll);
        add(QStringLiteral("НЕТ"), QMessageBox::NoRole, Answer::No);
        add(QStringLiteral("ОТМЕНА"), QMessageBox::RejectRole, Answer::Cancel);
        break;
    }
    box.setDefaultButton(qobject_cast<QPushButton*>(map.first().first));
    centreOn(&box, owner);
    {
        // The box comes up with the normal cursor, even in the middle of a long run.
        const bool lifted = busy();
        if (lifted)
            showBusy(false);
        box.exec();
        if (lifted)
            showBusy(true);
    }
    for (const auto& [button, answer] : map)
        if (box.clickedButton() == button)
            return answer;
    // Closed with Escape or the window's close box: the most cautious answer of the set.
    switch (buttons) {
    case Buttons::Ok:
        return Answer::Ok;
    case Buttons::YesNo:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

OpenResult QtDialogs::openFiles(const FileDialogSpec& fileDialog)
{
    QFileDialog dlg(asking(), fileDialog.title, fileDialog.directory, qtFilter(fileDialog.filter));
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(fileDialog.multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dlg.selectNameFilter(selectedFilter(fileDialog.filter, fileDialog.filterIndex));
    if (!fileDialog.defaultExt.isEmpty())
        dlg.setDefaultSuffix(fileDialog.defaultExt);
    if (dlg.exec() != QDialog::Accepted)
        return {};
    const QStringList all = qtFilter(fileDialog.filter).split(QLatin1String(";;"));
    return {dlg.selectedFiles(), int(all.indexOf(dlg.selectedNameFilter())) + 1};
}

QString QtDialogs::saveFile(const FileDialogSpec& fileDialog)
{
    QFileDialog dlg(asking(), fileDialog.title, fileDialog.directory, qtFilter(fileDialog.filter));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.selectNameFilter(selectedFilter(fileDialog.filter, fileDialog.filterIndex));
    if (!fileDialog.defaultExt.isEmpty())
        dlg.setDefaultSuffix(fileDialog.defaultExt);
    if (!fileDialog.proposedName.isEmpty())
        dlg.selectFile(fileDialog.proposedName);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, !fileDialog.overwritePrompt);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().first();
}

void QtDialogs::showBalloon(MessageKind kind, const QString& title, const QString& text, int msec)
{
    if (!m_tray || !QSystemTrayIcon::supportsMessages())
        return;
    const auto icon = kind == MessageKind::Information ? QSystemTrayIcon::Information
                      : kind == MessageKind::Error     ? QSystemTrayIcon::Critical
                                                       : QSystemTrayIcon::Warning;
    // The tray shows one message at a time: this one replaces the previous.
    m_tray->showMessage(title, text, icon, msec);
    m_balloonUp = true;
}

void QtDialogs::hideBalloon()
{
    if (!m_tray || !m_balloonUp)
        return;
    // The tray has no call to take a message down; showing the icon anew drops it.
    m_balloonUp = false;
    if (m_tray->isVisible()) {
        m_tray->hide();
        m_tray->show();
    }
}

void QtDialogs::errorSound()
{
    QApplication::beep();
}

QString QtDialogs::password(const QString& title, const QString& prompt, bool* ok)
{
    QInputDialog dlg(asking());
    dlg.setWindowTitle(title);
    dlg.setLabelText(prompt);
    dlg.setTextEchoMode(QLineEdit::Password);
    dlg.setOkButtonText(QStringLiteral("OK"));
    dlg.setCancelButtonText(QStringLiteral("Отмена"));
    centreOn(&dlg, dlg.parentWidget());
    const bool accepted = dlg.exec() == QDialog::Accepted;
    if (ok)
        *ok = accepted;
    return accepted ? dlg.textValue() : QString();
}

void QtDialogs::showBusy(bool on)
{
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}
