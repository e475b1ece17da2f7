#pragma once
#include "core/IniSection.h"

// Section Skaner: the scanner links opened at start-up and the mode of the reads.
class ScanSettings : public IniSection
{
public:
    static inline const QString kSection = QStringLiteral("Skaner");
    static inline const QString kDefaultPort = QStringLiteral("7778");
    explicit ScanSettings(IniFile ini) : IniSection(std::move(ini), kSection) {}

    int mode() const; // SkanerMode, 0 (0 add, 1 verify, 2 delete, 3 information)
    bool setMode(int mode);
    bool useSerial() const; // UseCOMSkaner, 0
    bool setUseSerial(bool on);
    QString serialPort() const; // COM: the port as listed, "name description"
    bool setSerialPort(const QString& listed);
    bool removeSerialPort();
    bool usePhone() const; // UseAndroid, 0
    bool setUsePhone(bool on);
    QString phonePort() const; // AndPort, "7778"
    bool setPhonePort(const QString& port);
    bool keyboardEmulation() const; // AndServer, false
    bool setKeyboardEmulation(bool on);
    QString phoneAddress() const; // AndIP, ""
    bool setPhoneAddress(const QString& address);
};
