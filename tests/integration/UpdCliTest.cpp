// `tarvenkol upd` against the stand: status check, requisites from the suggestion service, EDO
// ids, catalogue names, and the file judged by the official schema.
#include "NetFixture.h"

#include "core/AppPaths.h"
#include "core/Clock.h"
#include "core/Cp1251.h"
#include "core/IniFile.h"
#include "doubles/ScriptedDialogs.h"
#include "gismt/GisSession.h"
#include "net/Network.h"
#include "net/SecretStore.h"
#include "signature/CertificateStore.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

namespace {

// Sets up a data directory for one upd run. The ini holds the owner, the seller's stored
// requisites and the stand's hosts. The stand holds a fresh set of codes and a catalogue name, and
// secrets.json holds the token and the suggestion-service key.
struct UpdStand
{
    testutil::StandProcess& stand = NetFixture::stand();
    QTemporaryDir dir;
    AppPaths paths{dir.path()};
    QString file = dir.filePath("codes.csv");
    QString out = dir.filePath("out");
    QStringList codes;

    UpdStand()
    {
        // The stand writes its entries into the ini before IniFile opens it, so the values written
        // next sit beside them.
        stand.writeHosts(paths.iniFile());
        IniFile ini(paths.iniFile());
        // The Person's three words reappear as the ФИО surname, first name and patronymic that the
        // first test expects.
        ini.writeString("Ovner", "INN", "7707083893");
        ini.writeString("Ovner", "Person", "Иванов Иван Иванович");
        ini.writeString("7707083893", "Post", "Директор");
        // The seller as an earlier UPD stored it.
        const QList<QPair<const char*, const char*>> seller = {
            {"full_name", "ООО \"Тест\""},
            {"region", "г Москва"},
            {"full_adress", "125009, г Москва, ул Тверская, д 7"},
            {"kpp", "770701001"},
            {"ogrn", "1027700000000"},
            {"postal_code", "125009"},
            {"region_code", "77"},
            {"city", "Москва"},
            {"street", "ул Тверская"},
            {"house", "7"},
            {"Surname", "Иванов"}};
        for (const auto& [k, v] : seller)
            ini.writeString("7707083893", QString::fromUtf8(k), QString::fromUtf8(v));
        stand.control("POST", "/control/codes/clear", "{}");
        QDir().mkpath(out);
        QDir().mkpath(dir.filePath("certs"));
        // These session objects live only inside the constructor. Their lasting effects are the
        // held token and the key written to secrets.json, which the command-line run later reads
        // through TARVENKOL_SECRETS.
        SystemClock clock;
        ScriptedDialogs dialogs;
        net::Network net(paths, clock, std::make_unique<net::FileSecretStore>(dir.filePath("secrets.json")));
        CertificateStore certs(dir.filePath("certs"), dialogs);
        gismt::GisSession session(net, certs, dialogs, clock);
        const net::ApiResult r = stand.control("POST", "/control/token", R"({"inn":"7707083893"})");
        // The stand's token answer is JSON, and only its "token" field is passed on.
        session.holdToken(QJsonDocument::fromJson(r.body.toUtf8()).object().value("token").toString(), true);
        session.secrets().write(net::kDadataApiKey, "test-key");

        // Two GTINs, five codes: one read with its GS tail, one written off; the second GTIN has
        // no name in GIS MT and takes the catalogue's.
        codes =
            generate({{"generate", 3}, {"gtin", "04600000000017"}, {"productName", "Сигареты \"Ява\" & Co"}});
        codes += generate({{"generate", 1}, {"gtin", "04600000000017"}, {"status", "WRITTEN_OFF"}});
        codes += generate({{"generate", 1}, {"gtin", "04600000000024"}, {"productName", ""}});
        stand.control("POST", "/control/products",
                      R"({"04600000000024": {"good_name": "Блок из каталога"}})");
        // Every code ends in CRLF. Only the first gets the 0x1d separator and tail, which must not
        // show up in the output.
        QByteArray text;
        for (int i = 0; i < codes.size(); ++i)
            text += codes[i].toUtf8() +
                    (i == 0 ? QByteArray("\x1d"
                                         "93dGVz")
                            : QByteArray()) +
                    "\r\n";
        testutil::writeAll(file, text);
    }
    // Returns the strings in the stand's "codes" array, or an empty list if the answer has no such
    // array.
    QStringList generate(const QJsonObject& request)
    {
        const net::ApiResult r = stand.control("POST", "/control/codes", QJsonDocument(request).toJson());
        QStringList made;
        for (const QJsonValue& v : QJsonDocument::fromJson(r.body.toUtf8()).object().value("codes").toArray())
            made << v.toString();
        return made;
    }
    // The secrets path is set only for the length of the run, and the code file always comes last
    // on the command line.
    testutil::RunResult upd(const QStringList& args)
    {
        qputenv("TARVENKOL_SECRETS", dir.filePath("secrets.json").toUtf8());
        const testutil::RunResult r =
            testutil::run(QStringList{"--data-dir", dir.path(), "upd"} + args + QStringList{file});
        qunsetenv("TARVENKOL_SECRETS");
        return r;
    }
};

} // namespace

TEST(UpdCli, ShipmentDocumentFromCodeFilesPassesTheSchema)
{
    UpdStand s;
    const auto r =
        s.upd({"--out", s.out, "--buyer-inn", "7720123457", "--number", "15", "--date", "10.12.2026",
               "--all-price", "5,25", "--all-vat", "22%", "--price", "04600000000024=10"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString path = QString::fromUtf8(r.out).trimmed();
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith(
        "ON_NSCHFDOPPR_2LT-7720123457-772001001-202401010000000000003_2LT-7707083893-770701001-"
        "202401010000000000002_20261210_"));
    EXPECT_TRUE(path.endsWith("_0_1_0_1_0_00.xml"));
    const QString x = cp1251::decode(testutil::readAll(path));
    // There is one product line per GTIN.
    EXPECT_EQ(x.count("<СведТов "), 2);
    EXPECT_TRUE(x.contains("НаимТов=\"Сигареты &quot;Ява&quot; &amp; Co\""));
    EXPECT_TRUE(x.contains("НаимТов=\"Блок из каталога\""));
    // 5,25 × 3 at 22%: 15.75 / 3.47 / 19.22, whatever binary floating point would say.
    EXPECT_TRUE(x.contains(
        "КолТов=\"3.000\" ЦенаТов=\"5.25\" СтТовБезНДС=\"15.75\" НалСт=\"22%\" СтТовУчНал=\"19.22\""));
    EXPECT_TRUE(x.contains("<СумНал>3.47</СумНал>"));
    // Four codes: five generated, less the one written off.
    EXPECT_EQ(x.count("<КИЗ>"), 4);
    EXPECT_FALSE(x.contains(s.codes[3])); // written off
    EXPECT_FALSE(x.contains("93dGVz"));
    // The buyer from the suggestion service, with region and manager-free legal entity.
    EXPECT_TRUE(x.contains("НаимОрг=\"АКЦИОНЕРНОЕ ОБЩЕСТВО &quot;ТАБАЧНАЯ ФАБРИКА СЕВЕРНАЯ&quot;\""));
    EXPECT_TRUE(x.contains("Улица=\"ул Новый Арбат\" Дом=\"21\" Корпус=\"1\" Кварт=\"12\""));
    EXPECT_TRUE(x.contains("<ФИО Фамилия=\"Иванов\" Имя=\"Иван\" Отчество=\"Иванович\"/>"));
    EXPECT_TRUE(r.err.contains("Черновик УПД успешно записан в файл "));
    // The buyer's requisites are kept for the next document.
    EXPECT_EQ(IniFile(s.paths.iniFile()).readString("7720123457", "region_code"), "77");

    // The schema check runs only where xmllint is installed.
    if (testutil::haveProgram("xmllint")) {
        const auto v = testutil::run(
            {"--noout", "--schema", testutil::fixture("upd/ON_NSCHFDOPPR_1_997_01_05_03_05.xsd"), path},
            "xmllint");
        EXPECT_EQ(v.exitCode, 0) << v.err.toStdString();
    }
}

TEST(UpdCli, RefusalsOfTheWindowEndTheRun)
{
    UpdStand s;
    const struct
    {
        QStringList args;
        const char* message;
    } cases[] = {
        {{"--number", ""}, "Вы не указали номер первичного документа"},
        {{"--buyer-inn", ""}, "Вы не указали ИНН получателя"},
        // A buyer with another operator: the service's refusal never becomes an id.
        {{"--buyer-inn", "7810001238"},
         "Не заполнен идентификатор ЭДО покупателя. Создание УПД не возможно!"},
        {{"--format", "5.02"}, "Формат УПД должен быть 5.03 или 5.01"},
    };
    for (const auto& c : cases) {
        // The case arguments come after these valid ones, so each refusal depends on the later
        // value of a repeated option winning.
        QStringList args = {"--out", s.out, "--buyer-inn", "7720123457", "--number", "15"};
        args += c.args;
        const auto r = s.upd(args);
        EXPECT_EQ(r.exitCode, 1) << c.message;
        // The expected message is matched as a substring of stderr, so surrounding text does not
        // matter.
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    // No refusal leaves a file behind in the output directory.
    EXPECT_TRUE(QDir(s.out).isEmpty());
}
