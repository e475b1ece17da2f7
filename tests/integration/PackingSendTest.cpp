// Aggregation, transformation and disaggregation sent to the stand over HTTPS: the signed
// multipart upload (the stand verifies X-Signature over the JSON part), the legacy host's
// envelope, the follow-up, the user's messages; and the pack verb on the same road.
#include "circulation/PackingSend.h"
#include "app/Cli.h"
#include "circulation/PackTable.h"
#include "circulation/Sscc.h"
#include "codes/CodeTable.h"
#include "gismt/DocumentApi.h"
#include "signature/CryptoSettings.h"
#include "support/GisStand.h"

#include <gtest/gtest.h>

using namespace circulation;
using testutil::GisSessionEnv;
using testutil::GisStandShared;

namespace {

// The participant's INN: it is sent in the token request, the requests and the pack verb's
// settings, and it comes back as participantId.
const QString kInn = QStringLiteral("7707083893");
// Aggregation goes to the main host's true-api path; transformation and disaggregation go to the
// legacy path below.
const QString kAggregationPath = QStringLiteral("/gismt/api/v3/true-api/documents/aggregation/create");
const QString kLegacyPath = QStringLiteral("/gismt-legacy/api/v3/lk/documents/create");

// A code ending in the number padded to three digits: item(7) gives "0104601234567893215abc007".
QString item(int i)
{
    return QStringLiteral("0104601234567893215abc%1").arg(i, 3, 10, QLatin1Char('0'));
}

class PackingSend : public ::testing::Test
{
protected:
    // Each test resets the stand's documents and builds a new session environment. It then asks
    // the stand for a token for kInn and hands it to the session, so the sends here do not sign in
    // themselves.
    void SetUp() override
    {
        ASSERT_TRUE(shared().ok) << "the stand did not start";
        testutil::resetDocumentStand(shared().stand);
        env = std::make_unique<GisSessionEnv>(shared().stand, shared().certFolder, shared().thumbprint);
        // The token of a participant whose INN passes the check.
        const net::ApiResult r = shared().stand.control(
            "POST", "/control/token", QStringLiteral("{\"inn\":\"%1\"}").arg(kInn).toUtf8());
        env->session->holdToken(QJsonDocument::fromJson(r.body.toUtf8()).object().value("token").toString(),
                                false);
    }
    static GisStandShared& shared() { return GisStandShared::instance(); }

    // Three packs of two items each under generated SSCCs.
    void threePacks()
    {
        // i / 2 + 1 gives the SSCC numbers 1, 1, 2, 2, 3, 3: items 1–2 go in pack 1, 3–4 in pack
        // 2, 5–6 in pack 3.
        QVector<PackRow> rows;
        for (int i = 0; i < 6; ++i)
            rows.append({item(i + 1), {}, buildSscc("46012345", 0, i / 2 + 1), {}});
        fillMultiPack(table, rows, QStringLiteral("Упаковки SSCC"));
    }
    // Fetches the document back from the stand by id through the true API, takes the first entry
    // of the returned array, and parses its "content" string as JSON.
    QJsonObject sentDocument(const QString& id)
    {
        const net::ApiResult info = gismt::GetDocForIdTrueApi(*env->session, id, true);
        const QJsonArray list = QJsonDocument::fromJson(info.body.toUtf8()).array();
        return QJsonDocument::fromJson(list.first().toObject().value("content").toString().toUtf8()).object();
    }
    // The texts of every message the dialogs received, in order, including questions answered by
    // default.
    QStringList texts() const
    {
        QStringList out;
        for (const auto& m : env->dialogs.messages)
            out << m.text;
        return out;
    }

    std::unique_ptr<GisSessionEnv> env;
    CodeTable table;
};

} // namespace

TEST_F(PackingSend, ThreePacksGiveThreeDocumentsOrOneWithThreeUnits)
{
    threePacks();
    PackingRequest request;
    request.inn = kInn;
    int steps = 0;
    // The progress callback counts only calls with a positive total; one call per document gives
    // 3.
    const PackingSent each =
        sendPacking(*env->session, table, request, [&steps](int, int total) { steps += total > 0; });
    ASSERT_TRUE(each.allCreated) << env->dialogs.lastText().toStdString();
    ASSERT_EQ(each.ids.size(), 3);
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(texts(), QStringList({"Вы уверены, что хотите создать 3шт. документов агрегация в ГИС МТ?",
                                    "Все документы агрегации yспешно отправлены"}));
    // The second document holds only pack 2 with its two items.
    const QJsonObject second = sentDocument(each.ids[1]);
    EXPECT_EQ(second.value("participantId").toString(), kInn);
    const QJsonArray units = second.value("aggregationUnits").toArray();
    ASSERT_EQ(units.size(), 1);
    EXPECT_EQ(units[0].toObject().value("unitSerialNumber").toString(), buildSscc("46012345", 0, 2));
    EXPECT_EQ(units[0].toObject().value("sntins").toArray().size(), 2);

    env->dialogs.messages.clear();
    // With oneDocument set, the same table gives one document holding all three units.
    request.oneDocument = true;
    const QDateTime before = env->clock.now();
    const PackingSent one = sendPacking(*env->session, table, request);
    ASSERT_EQ(one.ids.size(), 1);
    EXPECT_TRUE(one.followedOk);
    // The follow-up waits on the environment's clock, not on real time, so the clock moves by
    // exactly 5000 ms.
    EXPECT_EQ(before.msecsTo(env->clock.now()), 5000);
    EXPECT_EQ(texts(),
              QStringList({"Вы уверены, что хотите создать один общий документ агрегации в ГИС МТ?",
                           "Документ формирование упаковки № " + one.ids[0] +
                               " успешно создан в системе\r\nВы хотите узнать результат его обработки?",
                           "Документ формирования упаковки № " + one.ids[0] + " успешно обработан"}));
    EXPECT_EQ(sentDocument(one.ids[0]).value("aggregationUnits").toArray().size(), 3);

    // The aggregation upload is recorded without a query string on its target.
    const QJsonObject upload = env->requests(kAggregationPath).last().toObject();
    EXPECT_EQ(upload.value("target").toString(), kAggregationPath);
}

TEST_F(PackingSend, RefusalsAreToldAndARunStopsWhenTheUserSaysSo)
{
    PackingRequest request;
    request.inn = kInn;
    request.pack = buildSscc("46012345", 0, 9).mid(2); // 18 digits: sent with "00"
    table.reset(CodeTable::kDefaultHeaders, CodeTable::kDefaultWidths, {{"", item(1), ""}});
    // The stand answers the aggregation request with 400 and this error body; the user's message
    // quotes both the status and error_message.
    shared().stand.fault(R"({"path":"/gismt/api/v3/true-api/documents/aggregation/create","status":400,)"
                         R"("body":"{\"error_message\":\"Код упаковки уже использован\"}"})");
    const PackingSent single = sendPacking(*env->session, table, request);
    EXPECT_FALSE(single.allCreated);
    EXPECT_EQ(single.packField, buildSscc("46012345", 0, 9));
    EXPECT_EQ(
        env->dialogs.lastText(),
        "Ошибка создания документа формирования упаковки (400) Описание:  \r\nКод упаковки уже использован");

    // Per pack: the first is refused, Cancel on "go on?" ends the run without a success text.
    threePacks();
    env->dialogs.messages.clear();
    shared().stand.fault(R"({"path":"/gismt/api/v3/true-api/documents/aggregation/create","status":400,)"
                         R"("body":"{\"error_message\":\"нет\"}"})");
    // Answers are used in order: Ok to the "create 3 documents?" question, then Cancel to "go on?"
    // after the first refusal.
    env->dialogs.queueAnswer(Answer::Ok);
    env->dialogs.queueAnswer(Answer::Cancel);
    const PackingSent run = sendPacking(*env->session, table, request);
    EXPECT_FALSE(run.allCreated);
    EXPECT_TRUE(run.ids.isEmpty());
    // Exactly two messages: the run stopped after the Cancel, with no success text.
    ASSERT_EQ(env->dialogs.messages.size(), 2);
    EXPECT_TRUE(env->dialogs.lastText().startsWith("Ошибка создания документа агрегации: \r\n{"));
    EXPECT_TRUE(env->dialogs.lastText().endsWith("\r\nПродолжить дальнейшее создание?"));

    // A wrong pack stops before anything is sent.
    env->stand.clearJournal();
    // "12345" is not a valid pack code, so the failure points at the table and the cleared journal
    // shows no aggregation request.
    fillMultiPack(table, {{item(1), {}, "12345", {}}}, "x");
    const PackingSent wrong = sendPacking(*env->session, table, request);
    EXPECT_EQ(wrong.failed, PackingSent::Field::Table);
    EXPECT_TRUE(env->requests(kAggregationPath).isEmpty());
}

TEST_F(PackingSend, TransformationAndDisaggregationGoToTheLegacyHost)
{
    // buildSscc gives 20 characters; mid(2) drops the first two to leave the 18 digits that the
    // send wants.
    const QString pack = buildSscc("46012345", 0, 3).mid(2);
    // The trailing quote on item(1) is kept verbatim; the body check below expects it unchanged.
    table.reset(CodeTable::kDefaultHeaders, CodeTable::kDefaultWidths,
                {{"", item(1) + "\"", ""}, {"", item(2), ""}});
    PackingRequest request;
    request.inn = kInn;
    request.document = PackDocument::Transformation;
    request.pack = "00" + pack; // 20 characters: the send wants the 18
    // The 20-character pack is refused as a missing pack choice, and nothing reaches the legacy
    // host.
    EXPECT_EQ(sendPacking(*env->session, table, request).failed, PackingSent::Field::PackList);
    EXPECT_EQ(env->dialogs.lastText(), "Вы не выбрали упаковку для трансформирования");
    EXPECT_TRUE(env->requests(kLegacyPath).isEmpty());

    request.pack = pack;
    request.adding = false;
    const PackingSent moved = sendPacking(*env->session, table, request);
    ASSERT_TRUE(moved.allCreated) << env->dialogs.lastText().toStdString();
    EXPECT_EQ(env->dialogs.lastText(),
              "Документ трансформации № " + moved.ids[0] + " успешно проведен в системе.");
    const QJsonObject legacy = env->requests(kLegacyPath).last().toObject();
    EXPECT_EQ(legacy.value("target").toString(), kLegacyPath + "?pg=tobacco");
    const QJsonObject envelope = QJsonDocument::fromJson(legacy.value("body").toString().toUtf8()).object();
    EXPECT_EQ(envelope.value("type").toString(), "REAGGREGATION_DOCUMENT");
    const QByteArray body = QByteArray::fromBase64(envelope.value("product_document").toString().toLatin1());
    // The decoded body must match, byte for byte, what reaggregationBody builds from the same INN,
    // codes and pack.
    EXPECT_EQ(body, reaggregationBody(kInn, false, {item(1) + "\"", item(2)}, pack));

    // Disaggregation reuses the same table and pack and goes the same legacy road.
    request.document = PackDocument::Disaggregation;
    const PackingSent gone = sendPacking(*env->session, table, request);
    ASSERT_TRUE(gone.allCreated);
    EXPECT_EQ(env->dialogs.lastText(),
              "Документ расформирования № " + gone.ids[0] + " успешно проведен в системе.");

    // The legacy host's refusal: its globalErrors follow the program's text.
    request.inn = "500100732259";
    // This INN is not the participant's, so the legacy host refuses, and the message starts with
    // the program's own text.
    sendPacking(*env->session, table, request);
    EXPECT_TRUE(
        env->dialogs.lastText().startsWith("Ошибка создания документа \"Расформирование \"ИНН участника "))
        << env->dialogs.lastText().toStdString();
}

TEST_F(PackingSend, PackVerbSendsDistributedItemsAndPrintsTheIds)
{
    // The verb signs in on its own: for the organisation under a power of attorney.
    shared().stand.control(
        "POST", "/control/participant",
        QStringLiteral("{\"inn\":\"%1\",\"registered\":true,\"organisations\":[{\"inn\":\"%2\","
                       "\"fullName\":\"ООО Тест\"}]}")
            .arg(testutil::kParticipantInn, kInn)
            .toUtf8());
    // The verb reads its settings from the ini file: owner INN, MCHdINN, certificate folder, and
    // SSCC prefix with 5 as the next number.
    IniFile ini(env->paths.iniFile());
    ini.writeString("Ovner", "INN", kInn);
    ini.writeString("CRPT", "MCHdINN", kInn);
    CryptoSettings(ini).setCertDir(shared().certFolder);
    SsccSettings(ini, kInn).setPrefix("46012345");
    SsccSettings(ini, kInn).setNextNumber(5);
    const QString codes = env->dir.filePath("items.txt");
    QByteArray lines;
    // Ten codes at four per pack make three packs (4, 4, 2) numbered 5, 6 and 7, so ids[2] holds
    // SSCC 7 and the next number becomes 8.
    for (int i = 1; i <= 10; ++i)
        lines += item(i).toLatin1() + "\r\n";
    testutil::writeAll(codes, lines);
    // The verb runs in this process, so the secrets variable is set around the call and removed
    // straight after.
    qputenv("TARVENKOL_SECRETS", env->dir.filePath("secrets/cli.json").toUtf8());

    CliContext ctx{env->paths, {"--items-per-pack", "4", "--send", codes}, {}, {}, {}, {}};
    const int status = runVerb(*findVerb("pack"), ctx);
    qunsetenv("TARVENKOL_SECRETS");
    ASSERT_EQ(status, 0) << ctx.err.toStdString();
    // Standard output holds one document id per line.
    const QStringList ids = QString::fromUtf8(ctx.out).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(ids.size(), 3);
    EXPECT_EQ(sentDocument(ids[2])
                  .value("aggregationUnits")
                  .toArray()[0]
                  .toObject()
                  .value("unitSerialNumber")
                  .toString(),
              buildSscc("46012345", 0, 7));
    EXPECT_TRUE(QString::fromUtf8(ctx.err).endsWith("Все документы агрегации yспешно отправлены\n"));
    EXPECT_EQ(SsccSettings(ini, kInn).nextNumber(), 8);

    // A code twice: the question's text, status 1, nothing sent.
    testutil::writeAll(codes, lines + item(3).toLatin1() + "\r\n");
    // The journal is cleared so the empty check below sees only this run's requests.
    env->stand.clearJournal();
    CliContext twice{env->paths, {"--items-per-pack", "4", "--send", codes}, {}, {}, {}, {}};
    // The repeated code stops the verb at the duplicate-line question, with status 1 and no
    // aggregation request.
    EXPECT_EQ(runVerb(*findVerb("pack"), twice), 1);
    EXPECT_TRUE(QString::fromUtf8(twice.err).contains("Удалить повторяющуюся строку?"));
    EXPECT_TRUE(env->requests(kAggregationPath).isEmpty());
}
