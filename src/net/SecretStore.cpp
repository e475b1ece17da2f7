#include "net/SecretStore.h"

#include "core/AtomicFile.h"
#include "core/FileLock.h"
#include "core/WriteFailures.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <qt6keychain/keychain.h>

#include <functional>

namespace net {

namespace {
const QString kService = QStringLiteral("Tarvenkol");

QJsonObject readObject(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

bool writeObject(const QString& path, const QJsonObject& o)
{
    return writeFileAtomically(path, QJsonDocument(o).toJson(QJsonDocument::Indented), true).ok;
}

// Makes the missing folders of the path owner-only; a folder that is already there keeps its
// mode (it may be shared, such as /tmp with its sticky bit).
bool makeFolder(const QString& folder)
{
    const QFileInfo info(folder);
    if (info.isDir())
        return true;
    if (!makeFolder(info.absolutePath()) || !QDir().mkdir(folder))
        return QFileInfo(folder).isDir(); // made by another program meanwhile
    return QFile::setPermissions(folder,
                                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Read-modify-write of the file under its lock, so that concurrent programs lose no secret.
bool updateObject(const QString& path, const std::function<bool(QJsonObject&)>& change)
{
    bool ok = makeFolder(QFileInfo(path).absolutePath());
    if (ok) {
        const FileLock lock(path);
        ok = lock.locked();
        if (ok) {
            QJsonObject o = readObject(path);
            if (!change(o))
                return true;
            ok = writeObject(path, o);
        }
    }
    if (!ok)
        noteWriteFailure(path);
    return ok;
}
} // namespace

FileSecretStore::FileSecretStore(QString path) : m_path(std::move(path)) {}

QString FileSecretStore::defaultPath()
{
    const QString env = qEnvironmentVariable("TARVENKOL_SECRETS");
    if (!env.isEmpty())
        return env;
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/Tarvenkol/secrets.json");
}

QString FileSecretStore::read(const QString& key)
{
    return readObject(m_path).value(key).toString();
}

bool FileSecretStore::write(const QString& key, const QString& value)
{
    return updateObject(m_path, [&](QJsonObject& o) {
        o.insert(key, value);
        return true;
    });
}

bool FileSecretStore::remove(const QString& key)
{
    return updateObject(m_path, [&](QJsonObject& o) {
        if (!o.contains(key))
            return false;
        o.remove(key);
        return true;
    });
}

KeychainSecretStore::KeychainSecretStore(std::unique_ptr<SecretStore> fallback)
    : m_fallback(std::move(fallback))
{
}

namespace {
// Runs a keychain job to its end; returns its error.
QKeychain::Error runJob(QKeychain::Job& job)
{
    job.setAutoDelete(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return job.error();
}

bool keyringMissing(QKeychain::Error e)
{
    return e == QKeychain::NoBackendAvailable || e == QKeychain::NotImplemented ||
           e == QKeychain::OtherError || e == QKeychain::AccessDenied;
}
} // namespace

QString KeychainSecretStore::read(const QString& key)
{
    if (!m_keyringMissing) {
        QKeychain::ReadPasswordJob job(kService);
        job.setKey(key);
        const QKeychain::Error e = runJob(job);
        if (e == QKeychain::NoError)
            return job.textData();
        if (e == QKeychain::EntryNotFound)
            return m_fallback->read(key); // kept in the file before a keyring was there
        m_keyringMissing = keyringMissing(e);
    }
    return m_fallback->read(key);
}

bool KeychainSecretStore::write(const QString& key, const QString& value)
{
    if (!m_keyringMissing) {
        QKeychain::WritePasswordJob job(kService);
        job.setKey(key);
        job.setTextData(value);
        const QKeychain::Error e = runJob(job);
        if (e == QKeychain::NoError) {
            m_fallback->remove(key);
            return true;
        }
        m_keyringMissing = keyringMissing(e);
    }
    return m_fallback->write(key, value);
}

bool KeychainSecretStore::remove(const QString& key)
{
    if (!m_keyringMissing) {
        QKeychain::DeletePasswordJob job(kService);
        job.setKey(key);
        const QKeychain::Error e = runJob(job);
        if (e != QKeychain::NoError && e != QKeychain::EntryNotFound)
            m_keyringMissing = keyringMissing(e);
    }
    return m_fallback->remove(key);
}

ScopedSecretStore::ScopedSecretStore(std::unique_ptr<SecretStore> inner, const QString& settingsFile)
    : m_inner(std::move(inner))
{
    // The folder by its canonical path, so a link or a relative path names the same folder.
    const QFileInfo file(settingsFile);
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    m_scope = (folder.isEmpty() ? file.absolutePath() : folder) + QLatin1Char('/') + file.fileName() +
              QLatin1Char('|');
}

QString ScopedSecretStore::read(const QString& key)
{
    return m_inner->read(scoped(key));
}

bool ScopedSecretStore::write(const QString& key, const QString& value)
{
    return m_inner->write(scoped(key), value);
}

bool ScopedSecretStore::remove(const QString& key)
{
    return m_inner->remove(scoped(key));
}

std::unique_ptr<SecretStore> makeSecretStore()
{
    auto file = std::make_unique<FileSecretStore>(FileSecretStore::defaultPath());
    const QString platform = QGuiApplication::platformName();
    const bool headless = platform == QLatin1String("offscreen") || platform == QLatin1String("minimal") ||
                          qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
    if (!qEnvironmentVariableIsEmpty("TARVENKOL_SECRETS") || headless || !QCoreApplication::instance())
        return file;
    return std::make_unique<KeychainSecretStore>(std::move(file));
}

} // namespace net
