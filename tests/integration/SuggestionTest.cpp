// The suggestion client and the company-name lookup against the stand's register.
#include "NetFixture.h"

#include "core/IniFile.h"
#include "gismt/CompanyLookup.h"
#include "gismt/Suggestions.h"
#include "net/CurlTransport.h"
#include "net/SecretStore.h"
#include "net/XmlTree.h"
#include "support/TestUtil.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

using namespace gismt;

namespace {
// A 40-character API key. The tests check that it reaches the service but never the INI or
// standard output.
const QString kKey = QStringLiteral("0123456789abcdef0123456789abcdef01234567");

// One lookup setup per instance: its own temporary folder and INI with hosts pointing at the
// stand. dir is declared before ini, so it is built first; ini's initializer depends on
// dir.filePath, and swapping the members would break this.
struct Lookup
{
    Lookup() : ini(dir.filePath(QStringLiteral("Tarvenkol.ini"))), transport({5, NetFixture::certs().caCert})
    {
        NetFixture::stand().writeHosts(ini.path(), 5);
    }
    // The lookup reads and writes its name cache in this instance's ini.
    QString find(const QString& inn) { return SearchNameFromINN(inn, ini, transport, kKey); }

    QTemporaryDir dir;
    IniFile ini;
    CurlTransport transport;
};
} // namespace

TEST(Suggestions, PartyRequestIsTheServiceFormAndAnswerHasTheReadShape)
{
    auto& stand = NetFixture::stand();
    CurlTransport t({5, NetFixture::certs().caCert});
    SuggestionClient client(t, stand.base("/dadata"), kKey);
    // The INN is passed with surrounding spaces; the journal check below shows that only the
    // trimmed digits are sent.
    const ApiResult r = client.FindPartyByInn(QStringLiteral(" 7707083893 "));
    ASSERT_EQ(r.status, 200);
    // parseXml gives a tree that tests as false when the body cannot be parsed, so the ASSERT
    // stops before dereferencing it.
    const auto root = parseXml(r.body);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->textAt("suggestions/data/name/short_with_opf"), QStringLiteral("ООО \"РОМАШКА\""));
    EXPECT_EQ(root->textAt("suggestions/data/kpp"), QStringLiteral("770701001"));
    EXPECT_FALSE(root->textAt("suggestions/data/address/data/fias_id").isEmpty());

    // The stand's journal records the raw target, body and headers of the request, so the exact
    // wire form can be checked.
    const QJsonObject seen = stand.journal().first().toObject();
    EXPECT_EQ(seen.value("target").toString(),
              QStringLiteral("/dadata/suggestions/api/4_1/rs/findById/party"));
    EXPECT_EQ(seen.value("body").toString(), QStringLiteral("<req><query>7707083893</query></req>"));
    QStringList headers;
    // Each header is logged as a [name, value] pair, joined here to "Name: value" for comparison.
    for (const QJsonValue& h : seen.value("headers").toArray())
        headers << h.toArray()[0].toString() + ": " + h.toArray()[1].toString();
    EXPECT_TRUE(headers.contains("Accept: application/xml"));
    EXPECT_TRUE(headers.contains("Authorization: Token " + kKey));
    EXPECT_TRUE(headers.contains("Content-Type: application/xml"));

    const ApiResult a = client.SuggestAddress(QStringLiteral("москва тверская"));
    ASSERT_EQ(a.status, 200);
    EXPECT_EQ(parseXml(a.body)->textAt("suggestions/data/fias_id"),
              QStringLiteral("b502ae45-897e-4b6f-9776-6ff49740b537"));
    // An address the stand does not know yields exactly the kNothingFound body.
    EXPECT_EQ(client.SuggestAddress(QStringLiteral("нет такого адреса")).body, kNothingFound);
}

TEST(Suggestions, LookupFindsCachesAndThenAnswersFromTheCache)
{
    auto& stand = NetFixture::stand();
    Lookup l;
    EXPECT_EQ(l.find(QStringLiteral("7707083893")), QStringLiteral("ООО \"РОМАШКА\""));
    // A found name is cached in the INI, under a section named by the INN with the key short_name.
    EXPECT_EQ(l.ini.readString("7707083893", "short_name"), QStringLiteral("ООО \"РОМАШКА\""));
    // Only the full name known: that is taken.
    EXPECT_EQ(l.find(QStringLiteral("7720123457")),
              QStringLiteral("АКЦИОНЕРНОЕ ОБЩЕСТВО \"ТАБАЧНАЯ ФАБРИКА СЕВЕРНАЯ\""));
    // The journal is cleared and a fault that closes connections is set: any network call would
    // fail, so the right name with an empty journal proves the answer came from the cache.
    stand.clearJournal();
    stand.fault(R"({"close": true, "times": -1})");
    EXPECT_EQ(l.find(QStringLiteral("7707083893")), QStringLiteral("ООО \"РОМАШКА\""));
    EXPECT_EQ(stand.journal().size(), 0);
    // Faults are cleared so that later tests get a working stand.
    stand.clearFaults();
}

TEST(Suggestions, FailedLookupLeavesNameEmptyAndWritesNothing)
{
    auto& stand = NetFixture::stand();
    struct Case
    {
        const char* what;
        QByteArray fault;
        QString inn;
    } cases[] = {
        {"unknown INN: <SuggestResponse/>", {}, QStringLiteral("5001007329")},
        {"service answers 403", R"({"status": 403, "body": "<SuggestResponse/>"})",
         QStringLiteral("7707083893")},
        {"no answer", R"({"close": true})", QStringLiteral("7707083893")},
        {"not XML", R"({"status": 200, "body": "<SuggestResponse><suggestions>"})",
         QStringLiteral("7707083893")},
    };
    // Each case gets a fresh Lookup, so no name cached by an earlier case can answer. The INI
    // bytes are saved first to prove that a failure writes nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Lookup l;
        stand.clearFaults();
        // An empty fault means the stand runs normally and simply does not know this INN.
        if (!c.fault.isEmpty())
            stand.fault(c.fault);
        const QByteArray before = testutil::readAll(l.ini.path());
        EXPECT_EQ(l.find(c.inn), QString());
        EXPECT_EQ(testutil::readAll(l.ini.path()), before);
    }
    stand.clearFaults();
}

TEST(Suggestions, CommandLineLookupPrintsTheNameAndKeepsTheKeyToItself)
{
    auto& stand = NetFixture::stand();
    QTemporaryDir data;
    stand.writeHosts(data.filePath(QStringLiteral("Tarvenkol.ini")), 5);
    const QString secrets = data.filePath(QStringLiteral("private/secrets.json"));
    qputenv("TARVENKOL_SECRETS", secrets.toUtf8());
    // set-secret reads the key from standard input, passed here followed by a newline.
    const auto set = testutil::run({"--data-dir", data.path(), "set-secret", "dadata-api-key"}, {}, 30000,
                                   kKey.toUtf8() + "\n");
    EXPECT_EQ(set.exitCode, 0) << set.err.toStdString();
    // The secrets file must have no group or other read or write bits.
    EXPECT_FALSE(QFile::permissions(secrets) &
                 (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));

    const auto r = testutil::run({"--data-dir", data.path(), "lookup-inn", "7707083893"});
    qunsetenv("TARVENKOL_SECRETS");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(r.out), QStringLiteral("ООО \"РОМАШКА\"\n"));
    EXPECT_EQ(IniFile(data.filePath("Tarvenkol.ini")).readString("7707083893", "short_name"),
              QStringLiteral("ООО \"РОМАШКА\""));
    const QJsonArray seen = stand.journal();
    // Exactly one request is made: the single INN lookup.
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(QJsonDocument(seen).toJson().contains(kKey.toUtf8())); // the service got it...
    EXPECT_FALSE(
        testutil::readAll(data.filePath("Tarvenkol.ini")).contains(kKey.toUtf8())); // ...the INI did not
    EXPECT_FALSE(r.out.contains(kKey.toUtf8()));

    // An INN the service does not know: a message and a failure, nothing on standard output.
    qputenv("TARVENKOL_SECRETS", secrets.toUtf8());
    const auto unknown = testutil::run({"--data-dir", data.path(), "lookup-inn", "5001007329"});
    qunsetenv("TARVENKOL_SECRETS");
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_TRUE(unknown.out.isEmpty()) << unknown.out.toStdString();
    EXPECT_TRUE(QString::fromUtf8(unknown.err).contains(QStringLiteral("5001007329")))
        << unknown.err.toStdString();

    // On a disk where the settings cannot grow, the name found is not kept: that is a failure.
    qputenv("TARVENKOL_SECRETS", secrets.toUtf8());
    const QString ini = data.filePath("Tarvenkol.ini");
    // The last argument is the INI's current size, so the file cannot grow while this command
    // runs. Saving the found name must then fail with the message below.
    const auto full = testutil::run({"--data-dir", data.path(), "lookup-inn", "7720123457"}, {}, 60000, {},
                                    QFileInfo(ini).size());
    qunsetenv("TARVENKOL_SECRETS");
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_EQ(QString::fromUtf8(full.err),
              QStringLiteral("Не удалось сохранить настройки в файл ") + ini + "\n");
    // No name is left in the INI after the failed save.
    EXPECT_FALSE(IniFile(ini).hasKey("7720123457", "short_name"));
}
