// The introduce verb against the stand over HTTPS: upload files of the kinds, documents sent to
// the host each kind names, the refusals, the remembered settings.
#include "core/Cp1251.h"
#include "core/IniFile.h"
#include "support/GisStand.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using testutil::GisStandShared;

namespace {

// The participant's INN: SetUp registers it with the stand and writes it as the owner's INN, and
// the kind 5 test expects it back as trade_participant_inn.
const QString kInn = QStringLiteral("7707083893");

// A function-local static, so one GisStandShared is built with kInn on the first call and then
// reused by every test in this file; SetUp checks its ok flag before doing anything else.
GisStandShared& shared()
{
    static GisStandShared s(kInn);
    return s;
}

class IntroduceVerbs : public ::testing::Test
{
protected:
    // Each test starts from a clean stand: documents reset, codes register emptied so the file's
    // codes are unknown until a test registers them, and the participant set to kInn. The hosts go
    // into the ini file first, then the owner, certificate thumbprint and certificate folder are
    // added to that same file.
    void SetUp() override
    {
        ASSERT_TRUE(shared().ok) << "the stand did not start";
        testutil::resetDocumentStand(stand());
        stand().control("POST", "/control/codes/clear");
        stand().control("POST", "/control/participant", QJsonDocument(QJsonObject{{"inn", kInn}}).toJson());
        stand().writeHosts(dir.filePath("Tarvenkol.ini"));
        IniFile ini(dir.filePath("Tarvenkol.ini"));
        ini.writeString("Ovner", "INN", kInn);
        ini.writeString("Ovner", "User", "ООО \"Ромашка\"");
        ini.writeString("CRPT", "TG", "0");
        ini.writeString("CRPT", "ThumbPrint", shared().thumbprint);
        ini.writeString("Crypto", "CertDir", shared().certFolder);
        // The code file is CP1251 text with CRLF line ends and two lines: a code whose groups are
        // split by the 0x1D separator, and eighteen zeros, which the upload file shows as a kitu.
        codeFile = dir.filePath("codes.txt");
        testutil::writeAll(codeFile, cp1251::encode("0104600000000017215abc" + QString(QChar(0x1D)) +
                                                    "93Ab1c\r\n" + QString(18, '0') + "\r\n"));
    }
    static testutil::StandProcess& stand() { return shared().stand; }

    // Every run gets the fresh temporary folder as its data folder and a secrets file inside it.
    // The variable is set only for the child's start and removed afterwards, so it cannot leak
    // into the next test.
    testutil::RunResult run(QStringList args)
    {
        qputenv("TARVENKOL_SECRETS", dir.filePath("secrets/s.json").toUtf8());
        const testutil::RunResult r = testutil::run(QStringList{"--data-dir", dir.path()} + args);
        qunsetenv("TARVENKOL_SECRETS");
        return r;
    }
    // Picks the stand's journal entries whose path matches, keeping journal order, so index 0 is
    // the earliest request of the test; each entry also carries the full target with its query and
    // the raw body.
    QJsonArray created(const QString& path)
    {
        QJsonArray out;
        for (const QJsonValue& v : stand().journal())
            if (v.toObject()["path"].toString() == path)
                out.append(v);
        return out;
    }
    // The journal body is a JSON envelope: "type" names the document kind and "product_document"
    // holds the document as base64 of JSON, which is decoded and returned; type is filled only
    // when a pointer is given.
    static QJsonObject document(const QJsonValue& request, QString* type = nullptr)
    {
        const QJsonObject envelope =
            QJsonDocument::fromJson(request.toObject()["body"].toString().toUtf8()).object();
        if (type)
            *type = envelope["type"].toString();
        return QJsonDocument::fromJson(
                   QByteArray::fromBase64(envelope["product_document"].toString().toLatin1()))
            .object();
    }
    // Opens the ini file again on each call, so it reads what the child process wrote rather than
    // a copy held by the fixture.
    QString iniValue(const QString& section, const QString& key)
    {
        return IniFile(dir.filePath("Tarvenkol.ini")).readString(section, key);
    }

    QTemporaryDir dir;
    QString codeFile;
};

} // namespace

TEST_F(IntroduceVerbs, UploadFileIsWrittenOnceWithItsSuffixAndARefusalKeepsAnEarlierOne)
{
    const QString out = dir.filePath("ввод");
    const auto r = run({"introduce", "--kind", "0", "--date", "03.02.2026", "--tnved", "2402209000",
                        "--permit-kind", "Декларация соответствия", "--permit-number", "RU Д 1",
                        "--permit-date", "01.02.2026", "--out", out, codeFile});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The path given without a suffix gets ".xml" added; the expected message has two spaces
    // before the path.
    EXPECT_EQ(QString::fromUtf8(r.err).trimmed(), "Ввод в оборот успешно записан в файл  " + out + ".xml");
    QFile f(out + ".xml");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The eighteen-zero line of the code file lands here as a kitu in CDATA, with the file's CRLF
    // line end.
    EXPECT_TRUE(bytes.contains("      <kitu><![CDATA[000000000000000000]]></kitu>\r\n"));
    EXPECT_TRUE(bytes.contains("      <certificate_number>RU Д 1</certificate_number>\r\n"));
    EXPECT_EQ(iniValue("Entering", "VidVvod"), "0");
    EXPECT_EQ(iniValue("Entering", "TNVED"), "2402209000");
    EXPECT_EQ(iniValue("Entering", "Sert_N"), "RU Д 1");
    EXPECT_EQ(iniValue("Entering", "Sert_D"), "01.02.2026");
    // The permit kind was given as text and is stored as "1".
    EXPECT_EQ(iniValue("Entering", "Sert_T"), "1");
    // The owner's name with its quotes survives the program's own rewrite of the ini file.
    EXPECT_EQ(iniValue("Ovner", "User"), "ООО \"Ромашка\"");

    // The same name with ".xml" is not doubled; a refusal leaves the file as it was.
    const auto again = run({"introduce", "--kind", "4", "--declaration", "12345678012345601234567", "--out",
                            out + ".xml", codeFile});
    // The declaration number has 23 digits but no slashes, so it is refused with status 1 before
    // anything is written.
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(again.err).startsWith(" Введен неверный номер таможенной декларации"));
    QFile same(out + ".xml");
    ASSERT_TRUE(same.open(QIODevice::ReadOnly));
    EXPECT_EQ(same.readAll(), bytes);
    EXPECT_FALSE(QFile::exists(out + ".xml.xml"));
    // A kind given by its name is accepted, and an --out path already ending in ".xml" is used as
    // it is.
    const auto fts = run({"introduce", "--kind", "Импорт с ФТС", "--declaration", "12345678/123456/1234567",
                          "--declaration-date", "05.01.2026", "--out", out + ".xml", codeFile});
    ASSERT_EQ(fts.exitCode, 0) << fts.err.toStdString();
    EXPECT_FALSE(QFile::exists(out + ".xml.xml"));
    // The remembered kind is the next run's default.
    const auto remembered = run(
        {"introduce", "--declaration", "12345678/123456/1234567", "--out", dir.filePath("again"), codeFile});
    // No --kind here: the kind stored by the previous run (import through FTS) is the default,
    // which is why the file holds vvod_import_fts.
    ASSERT_EQ(remembered.exitCode, 0) << remembered.err.toStdString();
    QFile g(dir.filePath("again.xml"));
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    EXPECT_TRUE(g.readAll().contains("<vvod_import_fts version=\"1\">"));
}

TEST_F(IntroduceVerbs, KindsGoToTheHostTheyName)
{
    const auto production = run({"introduce", "--kind", "0", "--tnved", "2402209000", "--permit-number",
                                 "RU C 1", "--send", codeFile});
    ASSERT_EQ(production.exitCode, 0) << production.err.toStdString();
    const QJsonArray legacy = created("/gismt-legacy/api/v3/lk/documents/create");
    ASSERT_EQ(legacy.size(), 1);
    // The recorded target keeps the query, so the product group travels as pg=tobacco.
    EXPECT_EQ(legacy[0].toObject()["target"].toString(),
              "/gismt-legacy/api/v3/lk/documents/create?pg=tobacco");
    QString type;
    const QJsonObject body = document(legacy[0], &type);
    EXPECT_EQ(type, "LP_INTRODUCE_GOODS");
    // The permit number "RU C 1" is sent without its spaces.
    EXPECT_EQ(body["products"].toArray()[0].toObject()["certificate_document_number"].toString(), "RUC1");
    // Standard output carries only the new document's id; the success message goes to standard
    // error.
    const QString id = QString::fromUtf8(production.out).trimmed();
    EXPECT_FALSE(id.isEmpty());
    EXPECT_TRUE(QString::fromUtf8(production.err)
                    .contains("Документ ввод в оборот № " + id + " успешно проведен в системе."));

    for (const char* kind : {"2", "4"}) {
        const auto r = run(
            {"introduce", "--kind", kind, "--declaration", "12345678/123456/1234567", "--send", codeFile});
        EXPECT_EQ(r.exitCode, 0) << kind << r.err.toStdString();
    }
    const QJsonArray all = created("/gismt-legacy/api/v3/lk/documents/create");
    // Three documents in journal order: the kind 0 one first, then kind 2, then kind 4. That is
    // why all[1] and all[2] are read for types.
    ASSERT_EQ(all.size(), 3);
    QString t2, t4;
    document(all[1], &t2);
    const QJsonObject fts = document(all[2], &t4);
    EXPECT_EQ(t2, "LK_INDI_COMMISSIONING");
    EXPECT_EQ(t4, "LP_FTS_INTRODUCE");
    // No --declaration-date was given, yet the FTS document carries a 10-character declaration
    // date.
    EXPECT_EQ(fts["declaration_date"].toString().size(), 10);

    // Kinds 1 and 3 are not sent; the 10-digit TN VED is checked before sending.
    for (const char* kind : {"1", "3"}) {
        const auto r = run({"introduce", "--kind", kind, "--send", codeFile});
        // Kinds 1 and 3 cannot be sent, and each run ends with status 1.
        EXPECT_EQ(r.exitCode, 1) << kind;
    }
    const auto shortTnved = run({"introduce", "--kind", "0", "--tnved", "240220", "--send", codeFile});
    EXPECT_EQ(shortTnved.exitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(shortTnved.err).contains("Код ТН ВЭД должен быть десятизначным"));
    // Still three: neither the refused kinds nor the short TN VED reached the host.
    EXPECT_EQ(created("/gismt-legacy/api/v3/lk/documents/create").size(), 3);
}

TEST_F(IntroduceVerbs, RemainsGoToTheMainHostAndItsRefusalIs422WithError)
{
    // The register does not know the codes: the main host refuses with 422 and its error (the
    // codes go sorted as the table sorts them, descending).
    const auto refused = run({"introduce", "--kind", "5", "--send", codeFile});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(
        QString::fromUtf8(refused.err)
            .contains("Ошибка (422) создания документа \"Ввод в оборот \"Код 0104600000000017215abc не "
                      "найден в ГИС МТ"))
        << refused.err.toStdString();
    // Kind 5 goes to the main host's path, not the legacy one.
    const QJsonArray posted = created("/gismt/api/v3/lk/documents/create");
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].toObject()["target"].toString(), "/gismt/api/v3/lk/documents/create?pg=tobacco");
    // Settings are stored whenever the body was signed.
    EXPECT_EQ(iniValue("Entering", "VidVvod"), "5");

    // Registering both codes from the code file lets the same kind 5 send be accepted on the
    // second try.
    const net::ApiResult r = stand().control(
        "POST", "/control/codes",
        QJsonDocument(QJsonObject{{"codes", QJsonArray{QJsonObject{{"cis", "0104600000000017215abc"}},
                                                       QJsonObject{{"cis", QString(18, '0')}}}}})
            .toJson());
    ASSERT_EQ(r.status, 200);
    const auto sent = run({"introduce", "--kind", "5", "--send", codeFile});
    EXPECT_EQ(sent.exitCode, 0) << sent.err.toStdString();
    QString type;
    // last() is the accepted document, after the refused one recorded above.
    const QJsonObject body = document(created("/gismt/api/v3/lk/documents/create").last(), &type);
    EXPECT_EQ(type, "LP_INTRODUCE_OST");
    EXPECT_EQ(body["trade_participant_inn"].toString(), kInn);
}

TEST_F(IntroduceVerbs, AnAcceptedIntroductionPutsTheKnownCodesIntoCirculation)
{
    // The code is registered as applied and owned by kInn, so check-codes reports it as НАНЕСЕН
    // before the introduction.
    const net::ApiResult r = stand().control(
        "POST", "/control/codes",
        QJsonDocument(QJsonObject{{"codes", QJsonArray{QJsonObject{{"cis", "0104600000000017215abc"},
                                                                   {"status", "APPLIED"},
                                                                   {"owner", kInn}}}}})
            .toJson());
    ASSERT_EQ(r.status, 200);
    // Runs check-codes on the code file and returns the fourth tab-separated field of the line
    // holding the code. It returns an empty string when no line matches.
    auto status = [this] {
        const auto check = run({"check-codes", codeFile});
        for (const QString& line : QString::fromUtf8(check.out).split('\n'))
            if (line.contains("0104600000000017215abc"))
                return line.split('\t').value(3);
        return QString();
    };
    EXPECT_EQ(status(), "НАНЕСЕН");
    const auto sent = run({"introduce", "--kind", "0", "--tnved", "2402209000", "--send", codeFile});
    ASSERT_EQ(sent.exitCode, 0) << sent.err.toStdString();
    EXPECT_EQ(status(), "В ОБОРОТЕ");
}
