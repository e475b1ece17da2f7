#include "scan/ScanLinks.h"

#include "platform/Keyboard.h"
#include "scan/ScanSettings.h"

namespace scan {

QString noSuchPortText(const QString& listed)
{
    return QStringLiteral("Порта ") + listed + QStringLiteral(" не существует");
}

ScanLinks::ScanLinks(CodeTable& table, Dialogs& dialogs, IniFile ini, QObject* parent)
    : QObject(parent), m_table(table), m_ini(std::move(ini)), m_session(table, dialogs)
{
    m_session.mode = modeFromIndex(ScanSettings(m_ini).mode());
    connect(&m_serial, &SerialScanner::read, this,
            [this](const QByteArray& bytes) { m_session.ProcessComRead(bytes); });
    connect(&m_phone, &PhoneLink::message, this,
            [this](const QString& text) { m_session.phoneMessage(text); });
}

ScanLinks::~ScanLinks()
{
    shutDown();
}

void ScanLinks::openAtStartup()
{
    const ScanSettings s(m_ini);
    if (s.useSerial()) {
        QString ignored;
        if (openSerial(s.serialPort(), &ignored))
            m_session.mode = modeFromIndex(s.mode());
    }
    if (s.usePhone() && !s.phoneAddress().isEmpty()) {
        setKeyboardEmulation(s.keyboardEmulation());
        startPhone(s.phoneAddress(), s.phonePort());
    }
}

bool ScanLinks::openSerial(const QString& listed, QString* error)
{
    if (listed.trimmed().isEmpty()) {
        *error = kMsgNoPort;
        return false;
    }
    const QString name = portNameOf(listed);
    bool exists = false;
    for (const SerialPortEntry& p : serialPorts())
        exists = exists || p.name == name;
    if (!exists) {
        *error = noSuchPortText(listed);
        return false;
    }
    return m_serial.open(devicePath(name), error);
}

void ScanLinks::closeSerial()
{
    m_serial.close();
}

bool ScanLinks::startPhone(const QString& address, const QString& port)
{
    bool ok = false;
    const uint n = port.toUInt(&ok);
    const QHostAddress host(address);
    if (!ok || n == 0 || n > 65535 || host.isNull())
        return false;
    return m_phone.listen(host, quint16(n));
}

void ScanLinks::stopPhone()
{
    m_phone.stop();
}

void ScanLinks::shutDown()
{
    m_serial.close();
    m_phone.stop();
}

void ScanLinks::setKeyboard(std::unique_ptr<Keyboard> keyboard)
{
    m_keyboard = std::move(keyboard);
    m_session.keyboard = m_keyboard.get();
}

void ScanLinks::setKeyboardEmulation(bool on)
{
    if (on && !m_keyboard)
        setKeyboard(makeSystemKeyboard());
    m_session.keyboardEmulation = on;
}

} // namespace scan
