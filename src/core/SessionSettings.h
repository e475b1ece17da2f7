#pragma once
#include "core/IniSection.h"

// The participant and the GIS MT session as Tarvenkol.ini keeps them. Every window and verb
// reads them afresh at each use; absent keys give the defaults noted beside each getter.

// Section Ovner: the participant the program works for.
class OwnerSettings : public IniSection
{
public:
    static inline const QString kSection = QStringLiteral("Ovner");
    explicit OwnerSettings(IniFile ini) : IniSection(std::move(ini), kSection) {}

    QString inn() const;    // INN, ""
    QString user() const;   // User (company name), ""
    QString person() const; // Person (contact person), ""
    bool setInn(const QString& v);
    bool setUser(const QString& v);
    bool setPerson(const QString& v);
};

// Section CRPT: the product group and the GIS MT sign-in. The access token itself lives in the
// secret store; TokenCRPT is only ever cleared or removed here.
class CrptSettings : public IniSection
{
public:
    static inline const QString kSection = QStringLiteral("CRPT");
    explicit CrptSettings(IniFile ini) : IniSection(std::move(ini), kSection) {}

    int productGroup() const;   // TG, 0
    QString tokenDate() const;  // TokenDate, "" ("dd.mm.yyyy hh:nn:00")
    QString thumbprint() const; // ThumbPrint, "" (certificate of the last sign-in)
    QString proxyInn() const;   // MCHdINN, ""
    bool setProductGroup(int index);
    bool setToken(const QString& v);
    bool setTokenDate(const QString& v);
    bool setThumbprint(const QString& v);
    bool setProxyInn(const QString& v);
    bool removeToken();
    bool removeTokenDate();
};

// The section named by a participant INN: what the program keeps per participant (the EAN-13
// label settings there belong to the labels).
class ParticipantSettings : public IniSection
{
public:
    ParticipantSettings(IniFile ini, const QString& inn) : IniSection(std::move(ini), inn) {}

    QString shortName() const; // short_name, "" (the company-name lookup's cache)
    QString person() const;    // Person, ""
    QString post() const;      // Post, "" (signer's post)
    QString omsId() const;     // OMS_ID, ""
    QString idConnect() const; // IdConnect, ""
    QString edoId() const;     // EDO_ID, ""
    bool setShortName(const QString& v);
    bool setPerson(const QString& v);
    bool setPost(const QString& v);
    bool setOgrn(const QString& v);
    bool setSuzTokenDate(const QString& v); // TokDate: written, never read
    bool removeSuzToken();                  // Token: the client token lives in the secret store
};
