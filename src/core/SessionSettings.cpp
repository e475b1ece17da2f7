#include "core/SessionSettings.h"

namespace {
const QString kInn = QStringLiteral("INN");
const QString kUser = QStringLiteral("User");
const QString kPerson = QStringLiteral("Person");
const QString kGroup = QStringLiteral("TG");
const QString kToken = QStringLiteral("TokenCRPT");
const QString kTokenDate = QStringLiteral("TokenDate");
const QString kThumbprint = QStringLiteral("ThumbPrint");
const QString kProxyInn = QStringLiteral("MCHdINN");
const QString kShortName = QStringLiteral("short_name");
const QString kPost = QStringLiteral("Post");
const QString kOgrn = QStringLiteral("ogrn");
const QString kOmsId = QStringLiteral("OMS_ID");
const QString kIdConnect = QStringLiteral("IdConnect");
const QString kEdoId = QStringLiteral("EDO_ID");
const QString kSuzToken = QStringLiteral("Token");
const QString kSuzTokenDate = QStringLiteral("TokDate");
} // namespace

QString OwnerSettings::inn() const
{
    return text(kInn);
}
QString OwnerSettings::user() const
{
    return text(kUser);
}
QString OwnerSettings::person() const
{
    return text(kPerson);
}
bool OwnerSettings::setInn(const QString& v)
{
    return setText(kInn, v);
}
bool OwnerSettings::setUser(const QString& v)
{
    return setText(kUser, v);
}
bool OwnerSettings::setPerson(const QString& v)
{
    return setText(kPerson, v);
}

int CrptSettings::productGroup() const
{
    return integer(kGroup, 0);
}
QString CrptSettings::tokenDate() const
{
    return text(kTokenDate);
}
QString CrptSettings::thumbprint() const
{
    return text(kThumbprint);
}
QString CrptSettings::proxyInn() const
{
    return text(kProxyInn);
}
bool CrptSettings::setProductGroup(int index)
{
    return setInteger(kGroup, index);
}
bool CrptSettings::setToken(const QString& v)
{
    return setText(kToken, v);
}
bool CrptSettings::setTokenDate(const QString& v)
{
    return setText(kTokenDate, v);
}
bool CrptSettings::setThumbprint(const QString& v)
{
    return setText(kThumbprint, v);
}
bool CrptSettings::setProxyInn(const QString& v)
{
    return setText(kProxyInn, v);
}
bool CrptSettings::removeToken()
{
    return remove(kToken);
}
bool CrptSettings::removeTokenDate()
{
    return remove(kTokenDate);
}

QString ParticipantSettings::shortName() const
{
    return text(kShortName);
}
QString ParticipantSettings::person() const
{
    return text(kPerson);
}
QString ParticipantSettings::post() const
{
    return text(kPost);
}
QString ParticipantSettings::omsId() const
{
    return text(kOmsId);
}
QString ParticipantSettings::idConnect() const
{
    return text(kIdConnect);
}
QString ParticipantSettings::edoId() const
{
    return text(kEdoId);
}
bool ParticipantSettings::setShortName(const QString& v)
{
    return setText(kShortName, v);
}
bool ParticipantSettings::setPerson(const QString& v)
{
    return setText(kPerson, v);
}
bool ParticipantSettings::setPost(const QString& v)
{
    return setText(kPost, v);
}
bool ParticipantSettings::setOgrn(const QString& v)
{
    return setText(kOgrn, v);
}
bool ParticipantSettings::setSuzTokenDate(const QString& v)
{
    return setText(kSuzTokenDate, v);
}
bool ParticipantSettings::removeSuzToken()
{
    return remove(kSuzToken);
}
