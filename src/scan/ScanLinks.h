#pragma once
#include "core/IniFile.h"
#include "scan/PhoneLink.h"
#include "scan/ScanSession.h"
#include "scan/SerialScanner.h"

#include <QObject>

#include <memory>

class CodeTable;
class Dialogs;
class Keyboard;

namespace scan {

inline const QString kMsgNoPort = QStringLiteral("Вы не выбрали порт подключения сканера ШК");
QString noSuchPortText(const QString& listed); // "Порта " + text + " не существует"

// The scanner links of the running program: the serial scanner, the phone link and the
// session that matches their reads against the main window's table. They live from start-up
// (or "Подключить") until "Отключить" or shut-down, whether the scanning window is open or not.
class ScanLinks : public QObject
{
    Q_OBJECT
public:
    ScanLinks(CodeTable& table, Dialogs& dialogs, IniFile ini, QObject* parent = nullptr);
    ~ScanLinks() override;

    ScanSession& session() { return m_session; }
    SerialScanner& serial() { return m_serial; }
    PhoneLink& phone() { return m_phone; }
    const IniFile& ini() const { return m_ini; }

    // Start-up: the links the settings ask for; any failure leaves that link off silently.
    void openAtStartup();
    // "Подключить" of the serial scanner: the listed port text. False with the message.
    bool openSerial(const QString& listed, QString* error);
    void closeSerial();
    // The phone link on the chosen address and port; false when it cannot listen.
    bool startPhone(const QString& address, const QString& port);
    void stopPhone();
    void shutDown();

    // The keyboard typed into in keyboard-emulation mode; the system's one unless replaced.
    void setKeyboard(std::unique_ptr<Keyboard> keyboard);
    void setKeyboardEmulation(bool on);

private:
    CodeTable& m_table;
    IniFile m_ini;
    ScanSession m_session;
    SerialScanner m_serial;
    PhoneLink m_phone;
    std::unique_ptr<Keyboard> m_keyboard;
};

} // namespace scan
