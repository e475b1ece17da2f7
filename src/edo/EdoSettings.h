#pragma once
#include "core/IniSection.h"

// Section EDO: what the EDO Lite windows tell the user about the operator.
class EdoSettings : public IniSection
{
public:
    static inline const QString kSection = QStringLiteral("EDO");
    explicit EdoSettings(IniFile ini) : IniSection(std::move(ini), kSection) {}

    static inline const QString kDefaultRoamingSupport = QStringLiteral("support@crpt.ru");
    // RoamingSupport: where the letter choosing the recipient's provider goes; the operator's
    // support address when absent or empty.
    QString roamingSupport() const;
};
