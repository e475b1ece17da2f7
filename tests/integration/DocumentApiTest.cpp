// Documents through the True API envelope and the registries, against the stand over HTTPS:
// what goes out, what the user is told, and every way the server can fail.
#include "gismt/DocumentApi.h"
#include "core/Cp1251.h"
#include "gismt/DocumentQueries.h"
#include "support/GisStand.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace gismt;
using testutil::GisSessionEnv;
using testutil::GisStandShared;

namespace {

// Fixture for the document tests: the stand, certificate folder and thumbprint come from
// GisStandShared::instance(), and each test gets a stand reset to its document state plus its own
// session environment from makeEnv.
class Documents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An ASSERT inside SetUp stops the test body, so no test runs its requests against a stand
        // that failed to start.
        ASSERT_TRUE(shared().ok) << "the stand did not start";
        testutil::resetDocumentStand(shared().stand);
    }
    static GisStandShared& shared() { return GisStandShared::instance(); }
    // timeoutSec goes to GisSessionEnv; the fault tests pass 1, so the stand's 8000 ms and 4000 ms
    // delays are longer than the client waits and count as no answer.
    std::unique_ptr<GisSessionEnv> makeEnv(int timeoutSec = 90)
    {
        return std::make_unique<GisSessionEnv>(shared().stand, shared().certFolder, shared().thumbprint,
                                               timeoutSec);
    }
    // Parses the body of the last recorded request as JSON; callers check the array is non-empty
    // first, because last() needs at least one element. A body that is not JSON gives an empty
    // object.
    static QJsonObject envelopeOf(const QJsonArray& creations)
    {
        return QJsonDocument::fromJson(creations.last().toObject().value("body").toString().toUtf8())
            .object();
    }
};

const QString kCreatePath = QStringLiteral("/gismt/api/v3/true-api/lk/documents/create");
// A prefix, not a full path: the follow-up target is kInfoPath, then the document id, then
// "/info".
const QString kInfoPath = QStringLiteral("/gismt/api/v4/true-api/doc/");

} // namespace

// The body holds Cyrillic text in UTF-8; the envelope's product_document must equal the base64 of
// exactly those bytes, so any re-encoding before signing would fail the comparison further down.
TEST_F(Documents, CyrillicBodyIsSentSignedInTheEnvelopeAndFollowedUp)
{
    auto env = makeEnv();
    // The request log is written only when enabled, and the checks at the end read that file.
    env->net->log.setEnabled(true);
    const QByteArray body =
        QStringLiteral("{\"participant_inn\":\"7700000000\",\"comment\":\"Ввод в оборот — партия №1\"}")
            .toUtf8();
    // The wait is checked with exact equality, so it must pass through env->clock and not through
    // real time.
    const QDateTime before = env->clock.now();

    const CreatedDocument r = CreateDocTrueApi(*env->session, body, QStringLiteral("LP_INTRODUCE_GOODS"));
    ASSERT_TRUE(r.created()) << env->dialogs.lastText().toStdString();
    EXPECT_EQ(r.status, 201);
    EXPECT_EQ(r.docStatus, "CHECKED_OK");
    EXPECT_EQ(before.msecsTo(env->clock.now()), 5000); // the wait before asking

    // Two messages: the confirmation question, which gets the default answer so the follow-up
    // runs, then the processing result with the same document id.
    ASSERT_EQ(env->dialogs.messages.size(), 2);
    EXPECT_EQ(env->dialogs.messages[0].kind, MessageKind::Confirmation);
    EXPECT_EQ(env->dialogs.messages[0].text,
              QStringLiteral("Документ Ввод в оборот. Производство РФ № ") + r.id +
                  QStringLiteral(" успешно создан в системе\r\nВы хотите узнать результат его обработки?"));
    EXPECT_EQ(env->dialogs.messages[1].text, QStringLiteral("Документ Ввод в оборот. Производство РФ № ") +
                                                 r.id + QStringLiteral(" успешно обработан"));

    const QJsonArray created = env->requests(kCreatePath);
    ASSERT_EQ(created.size(), 1);
    const QJsonObject req = created[0].toObject();
    // The creation request carries the product group in its query string, pg=tobacco.
    EXPECT_EQ(req.value("target").toString(), kCreatePath + QStringLiteral("?pg=tobacco"));
    const QString text = req.value("body").toString();
    // Key order is checked in the raw text, because QJsonObject keeps keys sorted and would hide
    // the order document_format, product_document, signature, type.
    EXPECT_TRUE(text.startsWith(QStringLiteral("{\"document_format\":\"MANUAL\",\"product_document\":\"")));
    EXPECT_LT(text.indexOf("\"product_document\""), text.indexOf("\"signature\""));
    EXPECT_LT(text.indexOf("\"signature\""), text.indexOf("\"type\":\"LP_INTRODUCE_GOODS\"}"));
    const QJsonObject envelope = envelopeOf(created);
    EXPECT_EQ(envelope.value("product_document").toString(), QString::fromLatin1(body.toBase64()));
    // The signature travels as one base64 line, with no line breaks inside the JSON string.
    EXPECT_FALSE(envelope.value("signature").toString().contains('\n'));

    const QJsonArray follow = env->requests(kInfoPath);
    ASSERT_EQ(follow.size(), 1);
    EXPECT_EQ(follow[0].toObject().value("target").toString(), kInfoPath + r.id + QStringLiteral("/info"));

    // The log has the unsigned document before the header lines and the envelope after them.
    const QString log = cp1251::decode(testutil::readAll(env->paths.requestLog()));
    // The log is read back as CP1251. Each search starts at the previous hit, so the checks below
    // prove the order: the plain JSON, then the header line, then the signed envelope.
    const int json = log.indexOf(QStringLiteral("JSON: ") + QString::fromUtf8(body));
    const int headers = log.indexOf(QStringLiteral("Headers: Authorization: Bearer "), json);
    const int document = log.indexOf(QStringLiteral("Document: {\"document_format\":\"MANUAL\""), headers);
    EXPECT_GE(json, 0);
    EXPECT_GT(headers, json);
    EXPECT_GT(document, headers);
}

// A status other than CHECKED_OK shows the status word on its first line, then the error lines,
// each ending in CRLF.
TEST_F(Documents, ProcessingStatusOtherThanCheckedOkListsTheErrors)
{
    auto env = makeEnv();
    // Not JSON: the stand's check refuses it after creation.
    CreatedDocument r = CreateDocTrueApi(*env->session, "не JSON", QStringLiteral("LK_RECEIPT_CSV"));
    ASSERT_TRUE(r.created());
    EXPECT_EQ(r.docStatus, "CHECKED_NOT_OK");
    const QString text = env->dialogs.lastText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Статус обработки документа Ошибка при проверке\r\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Документ не соответствует формату JSON")));
    EXPECT_TRUE(text.endsWith("\r\n"));

    // Still in progress after the wait: reported with its status word.
    env->control("/control/documents-mode", {{"pending", true}});
    r = CreateDocTrueApi(*env->session, "{}", QStringLiteral("LK_RECEIPT"));
    EXPECT_EQ(r.docStatus, "IN_PROGRESS");
    EXPECT_EQ(env->dialogs.lastText(), QStringLiteral("Статус обработки документа Проверяется\r\n"));
    env->control("/control/documents-mode", {{"pending", false}});

    // Declining the question asks nothing more.
    shared().stand.clearJournal();
    // Cancel answers the confirmation question. The count rising by exactly one shows that only
    // the question appeared and no result message followed.
    env->dialogs.queueAnswer(Answer::Cancel);
    const int shown = env->dialogs.messages.size();
    r = CreateDocTrueApi(*env->session, "{}", QStringLiteral("LK_RECEIPT"));
    EXPECT_TRUE(r.created());
    EXPECT_EQ(env->dialogs.messages.size(), shown + 1);
    EXPECT_TRUE(env->requests(kInfoPath).isEmpty());
}

// The certificates are issued by a CA of their own in a temporary folder; the stand rejects the
// signature with 400, and the message names the document kind.
TEST_F(Documents, SignatureFromAnUntrustedCaIsRefused)
{
    QTemporaryDir other;
    const QString thumbprint =
        testutil::makeSigningCertificates(other.filePath("certs"), other.filePath("ca.pem"));
    // Built directly rather than through makeEnv, so the session uses the other certificate folder
    // and thumbprint.
    GisSessionEnv env(shared().stand, other.filePath("certs"), thumbprint);
    const CreatedDocument r = CreateDocTrueApi(*env.session, "{}", QStringLiteral("LP_INTRODUCE_GOODS"));
    EXPECT_EQ(r.outcome, CreatedDocument::Outcome::Refused);
    EXPECT_EQ(r.status, 400);
    // After "Описание:" come two spaces and CRLF: the description part is empty here, and the
    // server's error text follows on the next line.
    EXPECT_TRUE(env.dialogs.lastText().startsWith(
        QStringLiteral("Ошибка создания документа Ввод в оборот. Производство РФ (400) Описание:  \r\nОшибка "
                       "при проверке подписи")))
        << env.dialogs.lastText().toStdString();
}

TEST_F(Documents, NoCertificateMeansNoRequest)
{
    auto env = makeEnv();
    // The thumbprint 00FF matches no certificate in the folder, so signing fails and creation
    // stops before any HTTP request.
    IniFile(env->paths.iniFile()).writeString("CRPT", "ThumbPrint", "00FF");
    const CreatedDocument r = CreateDocTrueApi(*env->session, "{}", QStringLiteral("LP_INTRODUCE_GOODS"));
    EXPECT_EQ(r.outcome, CreatedDocument::Outcome::NotSigned);
    EXPECT_EQ(env->dialogs.lastText(),
              QStringLiteral("Ошибка! Не удалось создать открепленную подпись для документа. Проверьте ЭЦП"));
    EXPECT_TRUE(env->requests(kCreatePath).isEmpty());
}

// Each case injects one fault on one path and checks the last dialog text. LP_SHIP_GOODS is the
// kind whose name, Отгрузка, appears in the messages.
TEST_F(Documents, ServerFaultsEndInTheirMessages)
{
    struct Case
    {
        const char* name;
        QString path;
        // A JSON fragment describing the fault; the loop adds the "path" key before sending it to
        // the stand.
        QByteArray fault;
        QString message; // the last message, or its start when prefix
        bool prefix = false;
    };
    const QString create = kCreatePath;
    // The first two cases expect the same may-be-created text: a timeout and a closed connection
    // are handled alike.
    const QList<Case> cases = {
        // The request went out and its answer never came: GIS MT may hold the document, and
        // sending it again would make a second one.
        {"creation times out", create, R"({"delayMs":8000})", mayBeCreatedText(QStringLiteral("Отгрузка"))},
        {"creation cut off", create, R"({"close":true})", mayBeCreatedText(QStringLiteral("Отгрузка"))},
        {"creation 500 with error_message", create,
         R"({"status":500,"body":"{\"error_message\":\"Сбой хранилища\"}"})",
         QStringLiteral("Ошибка создания документа Отгрузка (500) Описание:  \r\nСбой хранилища")},
        {"creation 500 without error_message", create, R"({"status":500,"body":"{}"})",
         QStringLiteral("Ошибка создания документа Отгрузка (500) Описание:  \r\n")},
        {"creation 502 not JSON", create, R"({"status":502,"body":"<html>Bad gateway</html>"})",
         QStringLiteral("Ошибка создания документа Отгрузка (502) Описание:  \r\n")},
        {"follow-up times out", kInfoPath, R"({"delayMs":4000})",
         QStringLiteral("Сервер Честного знака не доступен или отсутствует интернет")},
        {"follow-up 500 with error_message", kInfoPath,
         R"({"status":500,"body":"{\"error_message\":\"Документ не найден\"}"})",
         QStringLiteral(
             "Не удалось получить результат обработки документа. Ошибка (500) Документ не найден")},
        {"follow-up 500 without error_message", kInfoPath, R"({"status":500,"body":"oops"})",
         QStringLiteral("Не удалось получить результат обработки документа. Ошибка (500) ")},
        {"follow-up 200 not JSON", kInfoPath, R"({"status":200,"body":"<html></html>"})",
         QStringLiteral(" Не удалось разобрать ответ от сервера ")},
    };
    // Each case resets the stand and builds a fresh environment with a 1 s timeout, so no fault,
    // token or dialog history carries over into the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testutil::resetDocumentStand(shared().stand);
        auto env = makeEnv(1);
        // The fault text is parsed, given its path, and sent again in compact form, so the path
        // does not have to be repeated in every case.
        QJsonObject fault = QJsonDocument::fromJson(c.fault).object();
        fault.insert("path", c.path);
        shared().stand.fault(QJsonDocument(fault).toJson(QJsonDocument::Compact));
        CreateDocTrueApi(*env->session, "{}", QStringLiteral("LP_SHIP_GOODS"));
        // Asserted first so that lastText() is never read from an empty message list.
        ASSERT_FALSE(env->dialogs.messages.isEmpty());
        EXPECT_EQ(env->dialogs.lastText(), c.message);
    }
}

// Three documents are seeded: the participant's XML introduction late today, its shipment from
// yesterday, and an introduction that belongs to another INN.
TEST_F(Documents, DocumentRegistryFiltersByKindAndWholeDays)
{
    auto env = makeEnv();
    const QDate today = env->clock.now().date();
    // 23:30 local time is stored in UTC, and the row shows it again in local time.
    const QDateTime lateToday(today, QTime(23, 30));
    env->control("/control/documents",
                 {{"documents",
                   QJsonArray{
                       QJsonObject{{"inn", testutil::kParticipantInn},
                                   {"number", "IN-1"},
                                   {"docDate", lateToday.toUTC().toString(Qt::ISODate)},
                                   {"type", "LP_INTRODUCE_GOODS_XML"},
                                   {"status", "CHECKED_OK"},
                                   {"senderName", "ООО \"Ромашка\""},
                                   {"receiverName", "ООО \"Лютик\""}},
                       QJsonObject{{"inn", testutil::kParticipantInn},
                                   {"number", "SHIP-1"},
                                   {"docDate",
                                    QDateTime(today.addDays(-1), QTime(12, 0)).toUTC().toString(Qt::ISODate)},
                                   {"type", "LP_SHIP_GOODS"},
                                   {"status", "WAIT_ACCEPTANCE"}},
                       QJsonObject{{"inn", "7800000000"}, // someone else's
                                   {"number", "OTHER"},
                                   {"docDate", QDateTime(today, QTime(9, 0)).toUTC().toString(Qt::ISODate)},
                                   {"type", "LP_INTRODUCE_GOODS"}},
                   }}});

    // Kind 3 is the production introduction with its XML and CSV forms.
    ApiResult a = requestDocumentList(*env->session, today.addDays(-3), today, 3);
    // The period is passed again so that an empty result can name it in its message.
    RegistryPage page = readDocumentList(a, today.addDays(-3), today);
    ASSERT_EQ(page.result, RegistryPage::Result::Rows) << page.messages.join('|').toStdString();
    ASSERT_EQ(page.rows.size(), 1);
    // Row columns: ordinal, number, date with two spaces before the time, the kind label with
    // "(xml)", the status label, sender and receiver.
    EXPECT_EQ(page.rows[0], (QStringList{"1", "IN-1", lateToday.toString("dd.MM.yyyy  hh:mm"),
                                         QStringLiteral("Ввод в оборот. Производство РФ (xml)"),
                                         QStringLiteral("Обработан"), QStringLiteral("ООО \"Ромашка\""),
                                         QStringLiteral("ООО \"Лютик\"")}));
    const QString target =
        env->requests("/gismt/api/v4/true-api/doc/list").last().toObject().value("target").toString();
    // dateTo is the end of the last day, 23:59:59.999 with a Z, followed by further parameters.
    EXPECT_TRUE(
        target.contains(QStringLiteral("&dateTo=") + today.toString("yyyy-MM-dd") + "T23:59:59.999Z&"));
    EXPECT_TRUE(target.endsWith(
        QStringLiteral("&pg=tobacco&documentType=LP_INTRODUCE_GOODS"
                       "&documentType=LP_INTRODUCE_GOODS_XML&documentType=LP_INTRODUCE_GOODS_CSV")));

    // Every kind, newest first.
    a = requestDocumentList(*env->session, today.addDays(-3), today, 0);
    page = readDocumentList(a, today.addDays(-3), today);
    ASSERT_EQ(page.rows.size(), 2);
    EXPECT_EQ(page.rows[1][1], "SHIP-1");
    EXPECT_EQ(page.rows[1][4], QStringLiteral("Ожидает приемку"));

    // An empty period.
    const QDate old(2020, 1, 1);
    page = readDocumentList(requestDocumentList(*env->session, old, old, 0), old, old);
    EXPECT_EQ(page.result, RegistryPage::Result::Empty);
    EXPECT_EQ(page.messages,
              QStringList{QStringLiteral("Документов за период c 01.01.2020 по 01.01.2020 не найдено")});
}

// 2500 receipts are seeded. Pages of 1000 give three requests (1000, 1000, 500), and the token is
// empty after the third.
TEST_F(Documents, ReceiptPagesFollowTheTokenAndStopAtTheCurrentUtcTime)
{
    auto env = makeEnv();
    const QDate today = env->clock.now().date();
    env->control("/control/receipts",
                 {{"inn", testutil::kParticipantInn},
                  {"count", 2500},
                  {"start", QDateTime(today.addDays(-1), QTime(8, 0)).toUTC().toString(Qt::ISODate)}});
    // readReceiptPage gets offset + 1 as its first row number (1, 1001, 2001), so the numbering
    // runs on across pages up to 2500.
    int offset = 0;
    QString token;
    QList<QStringList> rows;
    int pages = 0;
    do {
        const RegistryPage page =
            readReceiptPage(requestReceiptPage(*env->session, today.addDays(-2), today, 1, token), offset + 1,
                            today.addDays(-2), today);
        ASSERT_EQ(page.result, RegistryPage::Result::Rows);
        rows += page.rows;
        token = page.nextPageToken;
        offset += 1000;
        ++pages;
    } while (!token.isEmpty() && pages < 10);
    EXPECT_EQ(pages, 3);
    ASSERT_EQ(rows.size(), 2500);
    EXPECT_EQ(rows[2499][0], "2500");
    EXPECT_EQ(rows[0][3], QStringLiteral("Вывод из оборота (ОФД)"));
    EXPECT_EQ(rows[0][7], "tobacco");

    const QJsonArray searches = env->requests("/gismt/api/v3/true-api/receipt/search");
    ASSERT_EQ(searches.size(), 3);
    const QJsonObject first =
        QJsonDocument::fromJson(searches[0].toObject().value("body").toString().toUtf8()).object();
    const QString to =
        first.value("filter").toObject().value("sourceDocDate").toObject().value("to").toString();
    // The first search ends at today's date combined with the clock's current UTC time to the
    // millisecond, not at the end of the day.
    EXPECT_EQ(to, today.toString("yyyy-MM-dd") + "T" +
                      env->clock.now().toUTC().time().toString("hh:mm:ss.zzz") + "Z");
    // The first request has no pageToken; the second carries the token the first answer returned.
    EXPECT_FALSE(first.value("pagination").toObject().contains("pageToken"));
    const QJsonObject second =
        QJsonDocument::fromJson(searches[1].toObject().value("body").toString().toUtf8()).object();
    EXPECT_FALSE(second.value("pagination").toObject().value("pageToken").toString().isEmpty());

    // Returns only (kind 29): none in the stand.
    const RegistryPage none =
        readReceiptPage(requestReceiptPage(*env->session, today, today, 29, {}), 1, today, today);
    EXPECT_EQ(none.result, RegistryPage::Result::Empty);
    EXPECT_EQ(none.messages[0], QStringLiteral(" Кассовых чеков c ") + today.toString("dd.MM.yyyy") +
                                    QStringLiteral(" по ") + today.toString("dd.MM.yyyy") +
                                    QStringLiteral(" не найдено"));
}

// Timeout 1 s, so the 8000 ms delay on the receipt search counts as no answer.
TEST_F(Documents, RegistryFailuresGiveTheirMessages)
{
    auto env = makeEnv(1);
    const QDate d(2026, 1, 10);
    // A 500 with error_message and errors gives two lines: status plus error_message, then each
    // errors[].message ending in CRLF.
    shared().stand.fault(
        R"({"path":"/gismt/api/v4/true-api/doc/list","status":500,)"
        R"("body":"{\"error_message\":\"Сбой\",\"errors\":[{\"message\":\"Сбой базы\"}]}"})");
    RegistryPage page = readDocumentList(requestDocumentList(*env->session, d, d, 0), d, d);
    EXPECT_EQ(page.result, RegistryPage::Result::Failed);
    EXPECT_EQ(page.messages, (QStringList{QStringLiteral("Ошибка получения журнала документов (500):  Сбой"),
                                          QStringLiteral("Сбой базы\r\n")}));
    // A 200 whose body is not JSON gives the parse message, not an empty page.
    shared().stand.fault(R"({"path":"/gismt/api/v4/true-api/doc/list","status":200,"body":"<html/>"})");
    page = readDocumentList(requestDocumentList(*env->session, d, d, 0), d, d);
    EXPECT_EQ(page.messages, QStringList{QStringLiteral(" Не удалось разобрать ответ от сервера ")});
    shared().stand.fault(R"({"path":"/gismt/api/v3/true-api/receipt/search","delayMs":8000})");
    page = readReceiptPage(requestReceiptPage(*env->session, d, d, 1, {}), 1, d, d);
    EXPECT_EQ(page.result, RegistryPage::Result::NoAnswer);
    EXPECT_EQ(page.messages,
              QStringList{QStringLiteral("Сервер \"Честного знака\" не доступен или отсутствует интернет")});
    // A 500 with an empty JSON object leaves the text after the two spaces empty.
    shared().stand.fault(R"({"path":"/gismt/api/v3/true-api/receipt/search","status":500,"body":"{}"})");
    page = readReceiptPage(requestReceiptPage(*env->session, d, d, 1, {}), 1, d, d);
    EXPECT_EQ(page.messages, QStringList{QStringLiteral("Ошибка (500):  ")});
}

TEST_F(Documents, BalanceAndTopUp)
{
    auto env = makeEnv();
    // The balance is seeded as 12345 and read back as 123.45, two digits after the point.
    env->control("/control/balance", {{"inn", testutil::kParticipantInn},
                                      {"productGroupId", 3},
                                      {"balance", 12345},
                                      {"contractId", "ЛС-42"}});
    Balance b = readBalance(requestBalance(*env->session));
    ASSERT_EQ(b.result, Balance::Result::Read) << b.error.toStdString();
    EXPECT_EQ(b.contractId, QStringLiteral("ЛС-42"));
    EXPECT_EQ(b.text, QStringLiteral("Баланс: 123.45 руб."));
    EXPECT_TRUE(b.positive);
    const QJsonObject req =
        env->requests("/gismt/api/v3/true-api/elk/product-groups/balance").last().toObject();
    EXPECT_TRUE(req.value("target").toString().endsWith("?productGroupId=3"));
    // Each header is stored as a [name, value] pair. The name is compared case-insensitively, and
    // the request must have carried Connection: close.
    bool close = false;
    for (const QJsonValue& h : req.value("headers").toArray())
        close |= h.toArray()[0].toString().compare("Connection", Qt::CaseInsensitive) == 0 &&
                 h.toArray()[1].toString() == "close";
    EXPECT_TRUE(close);

    // Another group's account is empty.
    IniFile(env->paths.iniFile()).writeString("CRPT", "TG", "2");
    b = readBalance(requestBalance(*env->session));
    EXPECT_EQ(b.text, QStringLiteral("Баланс: 0,00 руб."));
    EXPECT_FALSE(b.positive);

    // The amount 1500,50 is sent as 1500.50. The body is compared as raw text, so key order
    // matters too.
    const ApiResult ok = requestTopUp(*env->session, topUpBody("ЛС-42", "buh@example.ru", "1500,50"));
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(
        env->requests("/gismt/api/v3/true-api/elk/crm-api/prequests")
            .last()
            .toObject()
            .value("body")
            .toString(),
        QStringLiteral("{\"contractId\":\"ЛС-42\",\"sendto\":\"buh@example.ru\",\"amount\":\"1500.50\"}"));

    // Without a valid token.
    env->session->holdToken("stale", false);
    b = readBalance(requestBalance(*env->session));
    EXPECT_EQ(b.result, Balance::Result::Failed);
    EXPECT_EQ(b.error, QStringLiteral("Ошибка (401) Доступ запрещен: токен недействителен"));
}
