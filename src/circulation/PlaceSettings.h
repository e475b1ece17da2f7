#pragma once
#include "core/IniSection.h"

// What the withdrawal and write-off tabs remember in the section named by the participant INN:
// the place of activity per product group (fias_/kpp_/adres_ + group code) and the write-off
// tab's place and reason.
class PlaceSettings : public IniSection
{
public:
    PlaceSettings(IniFile ini, const QString& inn) : IniSection(std::move(ini), inn) {}

    QString fias(const QString& group) const { return text(QStringLiteral("fias_") + group); }
    QString kpp(const QString& group) const { return text(QStringLiteral("kpp_") + group); }
    QString address(const QString& group) const { return text(QStringLiteral("adres_") + group); }
    bool setFias(const QString& group, const QString& v)
    {
        return setText(QStringLiteral("fias_") + group, v);
    }
    bool setKpp(const QString& group, const QString& v) { return setText(QStringLiteral("kpp_") + group, v); }
    bool setAddress(const QString& group, const QString& v)
    {
        return setText(QStringLiteral("adres_") + group, v);
    }

    QString writeOffFias() const { return text(QStringLiteral("cbAdresdrop")); }
    int writeOffReason() const { return integer(QStringLiteral("Reasondrop"), 0); }
};
