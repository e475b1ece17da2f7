#pragma once
#include "platform/Dialogs.h"

#include <QPointer>

class QWidget;
class QSystemTrayIcon;

// Dialogs on real Qt widgets. Message boxes belong to the window that asked (the active one, or
// the owner window) and are centred on it.
class QtDialogs final : public Dialogs
{
public:
    explicit QtDialogs(QWidget* owner = nullptr) : m_owner(owner) {}
    void setOwner(QWidget* owner) { m_owner = owner; }
    void setTrayIcon(QSystemTrayIcon* tray) { m_tray = tray; }

    Answer message(MessageKind kind, const QString& title, const QString& text, Buttons buttons) override;
    OpenResult openFiles(const FileDialogSpec& fileDialog) override;
    QString saveFile(const FileDialogSpec& fileDialog) override;
    void hideBalloon() override;
    void errorSound() override;
    QString password(const QString& title, const QString& prompt, bool* ok) override;

protected:
    void showBalloon(MessageKind kind, const QString& title, const QString& text, int msec) override;
    void showBusy(bool on) override;

private:
    QWidget* asking() const; // the parent of a dialog: the window that asked for it

    QPointer<QWidget> m_owner;
    QSystemTrayIcon* m_tray = nullptr;
    bool m_balloonUp = false;
};
