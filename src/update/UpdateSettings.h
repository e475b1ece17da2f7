#pragma once
#include "core/IniSection.h"

// Section Update: what the update check trusts and how much it downloads.
class UpdateSettings : public IniSection
{
public:
    static inline const QString kSection = QStringLiteral("Update");
    explicit UpdateSettings(IniFile ini) : IniSection(std::move(ini), kSection) {}

    // PublicKeyFile: a PEM Ed25519 public key that replaces the built-in one (test stands).
    QString publicKeyFile() const;
    // MaxDownloadMiB: the largest program file accepted, 256 when absent or not positive.
    int maxDownloadMiB() const;
};
