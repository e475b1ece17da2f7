#pragma once
#include <QString>

#include <memory>

namespace net {

// Secrets (the suggestion service's API key, later tokens) never go to Tarvenkol.ini or the
// log. Production keeps them in the desktop keyring; where there is none, in an owner-only
// file outside the program folder.
class SecretStore
{
public:
    virtual ~SecretStore() = default;
    virtual QString read(const QString& key) = 0; // empty when absent
    virtual bool write(const QString& key, const QString& value) = 0;
    virtual bool remove(const QString& key) = 0;
};

inline const QString kDadataApiKey = QStringLiteral("DADATA_API_KEY");

// A JSON file readable by its owner only; the folders it creates for it are owner-only too
// (0700), a folder that already exists keeps its mode. Updates go under a lock on the file's
// name + ".lock".
class FileSecretStore final : public SecretStore
{
public:
    explicit FileSecretStore(QString path);
    const QString& path() const { return m_path; }
    QString read(const QString& key) override;
    bool write(const QString& key, const QString& value) override;
    bool remove(const QString& key) override;

    // ~/.config/Tarvenkol/secrets.json, or $TARVENKOL_SECRETS when set.
    static QString defaultPath();

private:
    QString m_path;
};

// QtKeychain, with the file store when no keyring answers.
class KeychainSecretStore final : public SecretStore
{
public:
    explicit KeychainSecretStore(std::unique_ptr<SecretStore> fallback);
    QString read(const QString& key) override;
    bool write(const QString& key, const QString& value) override;
    bool remove(const QString& key) override;

private:
    std::unique_ptr<SecretStore> m_fallback;
    bool m_keyringMissing = false;
};

// The secrets of one program folder: every key is kept under the settings file's path, so two
// program folders (or two settings files) never see each other's tokens.
class ScopedSecretStore final : public SecretStore
{
public:
    ScopedSecretStore(std::unique_ptr<SecretStore> inner, const QString& settingsFile);
    QString read(const QString& key) override;
    bool write(const QString& key, const QString& value) override;
    bool remove(const QString& key) override;

private:
    QString scoped(const QString& key) const { return m_scope + key; }
    std::unique_ptr<SecretStore> m_inner;
    QString m_scope;
};

// The store the program uses: the file store when $TARVENKOL_SECRETS is set or there is no
// desktop session (tests, headless runs), the keyring otherwise.
std::unique_ptr<SecretStore> makeSecretStore();

} // namespace net
