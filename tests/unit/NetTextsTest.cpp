// Texts around the network: XML references, percent-encoding, status explanations, endpoint
// settings and the secret file.
#include "core/AppPaths.h"
#include "core/Clock.h"
#include "core/IniFile.h"
#include "net/Hosts.h"
#include "net/HttpTexts.h"
#include "net/Network.h"
#include "net/SecretStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace net;

// The cases fix both which entities are decoded and the order of the passes. An "&" produced by
// one pass can form a new entity for a later pass.
TEST(XMLtoString, DecodesInTheProgramsPassOrder)
{
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"&lt;a&gt; &#60;b&#62; x&amp;y &#38; &apos;&#39; &quot;&#34;", "<a> <b> x&y & '' \"\""},
        {"&amp;lt; &amp;gt;", "&lt; &gt;"},             // "<" and ">" passes ran before "&amp;"
        {"&amp;apos; &amp;quot;", "' \""},              // these run after it
        {"&nbsp; &#1056; &LT;", "&nbsp; &#1056; &LT;"}, // nothing else is touched
    };
    for (const auto& c : cases)
        EXPECT_EQ(XMLtoString(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// Codes without a text of their own, including 0 and 200, share one fallback.
TEST(HttpStatusMessage, KnownStatusesAndTheRest)
{
    EXPECT_EQ(HttpStatusMessage(400), QStringLiteral("Ошибка в параметрах запроса"));
    EXPECT_EQ(HttpStatusMessage(401), QStringLiteral("Не авторизован, в запросе отсутствует apikey/token"));
    EXPECT_EQ(HttpStatusMessage(429), QStringLiteral("Превышен лимит запросов к API"));
    EXPECT_EQ(HttpStatusMessage(503), QStringLiteral("Сервис недоступен, техническое обслуживание"));
    for (int s : {0, 200, 502, 504})
        EXPECT_EQ(HttpStatusMessage(s), QStringLiteral("Неизвестный ответ")) << s;
}

TEST(PercentEncoding, GeneralAndCodeForms)
{
    // The general form writes UTF-8 bytes, so д becomes %D0%B4, and leaves ~ unchanged.
    EXPECT_EQ(percentEncode(QStringLiteral("a b&c=д~")), QStringLiteral("a%20b%26c%3D%D0%B4~"));
    EXPECT_EQ(percentDecode(QStringLiteral("a%20b%26c%3D%D0%B4~")), QStringLiteral("a b&c=д~"));
    // The percent sign goes first, so nothing is encoded twice; GS cannot stand raw in a URL.
    EXPECT_EQ(percentEncodeCode(QStringLiteral("0104600000000001215'a%b+c-d.e/f_g\x1D"
                                               "93ab=(x)")),
              QStringLiteral("0104600000000001215%27a%25b%2Bc%2Dd%2Ee%2Ff%5Fg%1D93ab%3D%28x%29"));
}

TEST(Hosts, DefaultsAndSettings)
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("Tarvenkol.ini")));
    // An empty ini gives the built-in defaults: a 90-second timeout, no CA file and a legacy
    // address on port 443.
    const Hosts d = Hosts::read(ini);
    EXPECT_EQ(d.gismt, Hosts::defaults().gismt);
    EXPECT_TRUE(d.gismtLegacy.endsWith(QStringLiteral(":443")));
    EXPECT_EQ(d.timeoutSec, 90);
    EXPECT_TRUE(d.caFile.isEmpty());

    ini.writeString(QStringLiteral("hosts"), QStringLiteral("dadata_host"),
                    QStringLiteral("https://127.0.0.1:9/dadata"));
    ini.writeString(QStringLiteral("Hosts"), QStringLiteral("CAFile"), QStringLiteral("/tmp/ca.crt"));
    ini.writeString(QStringLiteral("Hosts"), QStringLiteral("TimeoutSec"), QStringLiteral("abc"));
    // A non-numeric TimeoutSec falls back to 90, and addresses that were not set keep their
    // defaults.
    const Hosts h = Hosts::read(ini);
    EXPECT_EQ(h.dadata, QStringLiteral("https://127.0.0.1:9/dadata"));
    EXPECT_EQ(h.caFile, QStringLiteral("/tmp/ca.crt"));
    EXPECT_EQ(h.timeoutSec, 90);
    EXPECT_EQ(h.suz, Hosts::defaults().suz);
}

TEST(FileSecretStore, KeepsSecretsInAnOwnerOnlyFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("conf/secrets.json"));
    FileSecretStore store(path);
    EXPECT_EQ(store.read(kDadataApiKey), QString());
    ASSERT_TRUE(store.write(kDadataApiKey, QStringLiteral("k1")));
    ASSERT_TRUE(store.write(QStringLiteral("other"), QStringLiteral("k2")));
    // A second store on the same path sees the first one's value, so writes reach the file. The
    // store also created the missing conf folder.
    EXPECT_EQ(FileSecretStore(path).read(kDadataApiKey), QStringLiteral("k1"));
    // Neither the file nor its folder may grant group or other users any read, write or execute
    // bit.
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                        QFileDevice::WriteOther | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    EXPECT_FALSE(QFile::permissions(path) & others);
    EXPECT_FALSE(QFile::permissions(QFileInfo(path).absolutePath()) & others);
    // remove drops one key and leaves the others in the file.
    ASSERT_TRUE(store.remove(kDadataApiKey));
    EXPECT_EQ(store.read(kDadataApiKey), QString());
    EXPECT_EQ(store.read(QStringLiteral("other")), QStringLiteral("k2"));
}

TEST(ScopedSecretStore, EachProgramFolderKeepsItsOwnSecrets)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("conf/secrets.json"));
    SystemClock clock;
    // Both Network objects share one secrets file but use different program folders. A key written
    // through one must be invisible to the other, so keys are kept apart per folder.
    net::Network first(AppPaths(dir.filePath("one")), clock, std::make_unique<FileSecretStore>(file));
    net::Network second(AppPaths(dir.filePath("two")), clock, std::make_unique<FileSecretStore>(file));
    ASSERT_TRUE(first.secrets->write(QStringLiteral("CRPT/TokenCRPT"), QStringLiteral("t1")));
    EXPECT_EQ(second.secrets->read(QStringLiteral("CRPT/TokenCRPT")), QString());
    ASSERT_TRUE(second.secrets->write(QStringLiteral("CRPT/TokenCRPT"), QStringLiteral("t2")));
    ASSERT_TRUE(second.secrets->remove(QStringLiteral("CRPT/TokenCRPT")));
    // The same folder in a later run finds its token again.
    net::Network again(AppPaths(dir.filePath("one")), clock, std::make_unique<FileSecretStore>(file));
    // A new Network on folder one reads t1 back, untouched by folder two's write and remove.
    EXPECT_EQ(again.secrets->read(QStringLiteral("CRPT/TokenCRPT")), QStringLiteral("t1"));
}

TEST(FileSecretStore, OnlyTheFileAndFoldersItMadeBecomeOwnerOnly)
{
    QTemporaryDir dir;
    // A shared folder named by $TARVENKOL_SECRETS keeps its mode, sticky bit included.
    const QString shared = dir.filePath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkdir(shared));
    // 01777 is read, write and execute for everyone plus the sticky bit.
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    ASSERT_TRUE(FileSecretStore(shared + QStringLiteral("/secrets.json")).write(kDadataApiKey, "k"));
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(shared).constData(), &st), 0);
    // Masking with 07777 keeps the permission and special bits and drops the file-type bits of
    // st_mode.
    EXPECT_EQ(st.st_mode & 07777, 01777u);
    ASSERT_EQ(::stat(QFile::encodeName(shared + QStringLiteral("/secrets.json")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // Every folder the store had to make is owner-only.
    const QString deep = dir.filePath(QStringLiteral("a/b/secrets.json"));
    // The store has to create both a and a/b, and each must end up 0700.
    ASSERT_TRUE(FileSecretStore(deep).write(kDadataApiKey, "k"));
    for (const char* folder : {"a", "a/b"}) {
        ASSERT_EQ(::stat(QFile::encodeName(dir.filePath(QLatin1String(folder))).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u) << folder;
    }
}
