#pragma once
#include <QString>

class IniFile;

namespace net {
class Transport;
class SecretStore;
} // namespace net

namespace gismt {

using namespace net;

// Company name by INN: the cached short_name of the INN's section, otherwise the suggestion
// service (the short name with its legal form, or the full one), cached on success. Any failure
// gives an empty name and writes nothing.
QString SearchNameFromINN(const QString& inn, IniFile& ini, Transport& transport, const QString& apiKey);
QString SearchNameFromINN(const QString& inn, IniFile& ini, Transport& transport, SecretStore& secrets);

} // namespace gismt
