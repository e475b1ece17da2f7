#include "scan/ScanSettings.h"

int ScanSettings::mode() const
{
    const int m = integer(QStringLiteral("SkanerMode"), 0);
    return m >= 0 && m <= 3 ? m : 0;
}
bool ScanSettings::setMode(int mode)
{
    return setInteger(QStringLiteral("SkanerMode"), mode);
}
bool ScanSettings::useSerial() const
{
    return integer(QStringLiteral("UseCOMSkaner"), 0) == 1;
}
bool ScanSettings::setUseSerial(bool on)
{
    return setInteger(QStringLiteral("UseCOMSkaner"), on ? 1 : 0);
}
QString ScanSettings::serialPort() const
{
    return text(QStringLiteral("COM"));
}
bool ScanSettings::setSerialPort(const QString& listed)
{
    return setText(QStringLiteral("COM"), listed);
}
bool ScanSettings::removeSerialPort()
{
    return remove(QStringLiteral("COM"));
}
bool ScanSettings::usePhone() const
{
    return integer(QStringLiteral("UseAndroid"), 0) == 1;
}
bool ScanSettings::setUsePhone(bool on)
{
    return setInteger(QStringLiteral("UseAndroid"), on ? 1 : 0);
}
QString ScanSettings::phonePort() const
{
    const QString p = text(QStringLiteral("AndPort"));
    return p.isEmpty() ? kDefaultPort : p;
}
bool ScanSettings::setPhonePort(const QString& port)
{
    return setText(QStringLiteral("AndPort"), port);
}
bool ScanSettings::keyboardEmulation() const
{
    return flag(QStringLiteral("AndServer"), false);
}
bool ScanSettings::setKeyboardEmulation(bool on)
{
    return setFlag(QStringLiteral("AndServer"), on);
}
QString ScanSettings::phoneAddress() const
{
    return text(QStringLiteral("AndIP"));
}
bool ScanSettings::setPhoneAddress(const QString& address)
{
    return setText(QStringLiteral("AndIP"), address);
}
