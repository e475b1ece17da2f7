#pragma once
#include "net/Hosts.h"
#include "net/Transport.h"

#include <QByteArray>
#include <QString>

#include <functional>

// The update check: the version the maker publishes against our own, and the download of a
// new program file that replaces the running one only when its signature verifies.
namespace update {

inline const QString kProgram = QStringLiteral("Tarvenkol");
// The first letter of the first text and the first two of the failure text are Latin letters.
inline const QString kMsgCurrent = QStringLiteral("Bы используете актуальную версию ");
inline const QString kMsgOutdated = QStringLiteral("Вы работаете с устаревшей версией: ");
inline const QString kMsgPublished = QStringLiteral("Доступна новая версия программы : ");
inline const QString kMsgWillClose =
    QStringLiteral("Программа будет закрыта. Для обновления запустите ее заново");
inline const QString kMsgFailed = QStringLiteral("He удалось обновить ") + kProgram +
                                  QStringLiteral(" автоматически. Обновите программу самостоятельно");
inline const QString kAcceptProgram = QStringLiteral("Accept:application/exe");
// Beside the executable: the downloaded program until it is in place, and the one it replaced.
inline const QString kNewFile = QStringLiteral("tarvenkolNew");
inline const QString kOldFile = QStringLiteral("tarvenkolOld");

// A version completed to four numbers: "1.2" -> "1.2.0.0".
QString fourNumbers(const QString& version);
QString ownVersion();

QString versionUrl(const net::Hosts& hosts);
QString programUrl(const net::Hosts& hosts);
QString signatureUrl(const net::Hosts& hosts);
QString changeListUrl(const net::Hosts& hosts);

struct VersionCheck
{
    enum Result { NoAnswer, Current, Differs } result = NoAnswer;
    QString own;
    QString published; // the body as it came, line breaks and all
};
VersionCheck checkVersion(net::Transport& transport, const net::Hosts& hosts);

// The public key the program trusts: the PEM file when one is named, else the built-in key.
QByteArray trustedKey(const QString& publicKeyFile, QString* error);
// An Ed25519 signature (64 bytes) over the exact bytes, checked against a PEM public key.
bool signatureVerifies(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKeyPem);

struct Fetched
{
    bool ok = false;
    QByteArray program;
    QString why; // for the log of a failure; the user sees kMsgFailed
};
// Downloads the program file and its signature and keeps the program only when it verifies.
// progress(value, maximum) follows the body in steps of 100 bytes.
Fetched fetchProgram(net::Transport& transport, const net::Hosts& hosts, const QByteArray& publicKeyPem,
                     const std::function<void(int value, int maximum)>& progress = {});

// Puts the program in place of the executable at programPath: written as tarvenkolNew beside it
// with its permissions, the running program kept as tarvenkolOld, tarvenkolNew renamed over the
// program. On failure nothing is replaced and no downloaded file is left behind.
bool installProgram(const QString& programPath, const QByteArray& program, QString* why);

} // namespace update
