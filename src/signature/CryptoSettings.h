#pragma once
#include "core/IniSection.h"

// Section Crypto: where the certificates and their keys are kept.
class CryptoSettings : public IniSection
{
public:
    static inline const QString kSection = QStringLiteral("Crypto");
    explicit CryptoSettings(IniFile ini) : IniSection(std::move(ini), kSection) {}

    // CertDir, "": a folder relative to the program folder, or absolute; empty means "certs"
    // beside the program.
    QString certDir() const { return text(QStringLiteral("CertDir")); }
    bool setCertDir(const QString& dir) { return setText(QStringLiteral("CertDir"), dir); }
};
