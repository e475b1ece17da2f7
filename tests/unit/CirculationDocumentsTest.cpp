// The withdrawal and correction documents and the document viewer's reading of GIS MT answers.
#include "circulation/Correction.h"
#include "circulation/DocumentInfo.h"
#include "circulation/Withdrawal.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace circulation;

namespace {

const QString kInn10 = QStringLiteral("7707083893");
const QString kInn12 = QStringLiteral("500100732259");
const QString kFias = QStringLiteral("0c5b2444-70a0-4932-980c-b4dc0d3f02b5");

QJsonObject parsed(const QByteArray& body)
{
    QJsonParseError e;
    const QJsonDocument d = QJsonDocument::fromJson(body, &e);
    EXPECT_EQ(e.error, QJsonParseError::NoError) << body.toStdString();
    return d.object();
}

WithdrawalFields withdrawal(int reason)
{
    WithdrawalFields f;
    f.inn = kInn10;
    f.reason = reason;
    f.docNumber = QStringLiteral("Ч-1");
    f.docDate = QStringLiteral("02.03.2026");
    f.actionDate = QStringLiteral("04.03.2026");
    f.fias = kFias;
    f.kpp = QStringLiteral("770701001");
    return f;
}

} // namespace

TEST(Withdrawal, RetailPriceIsKopecksOfTheValueOnEveryRowAndTheColumnFallsBackToTheField)
{
    WithdrawalFields f = withdrawal(1);
    f.price = QStringLiteral("12,5");
    QJsonArray products = parsed(receiptBody(f, {{"A", ""}, {"B", "99"}})).value("products").toArray();
    ASSERT_EQ(products.size(), 2);
    EXPECT_EQ(products[0].toObject().value("product_cost"), QJsonValue("1250"));
    EXPECT_EQ(products[1].toObject().value("product_cost"), QJsonValue("1250"));

    f.priceFromColumn = true;
    products = parsed(receiptBody(f, {{"A", ""}, {"B", "99"}})).value("products").toArray();
    EXPECT_EQ(products[0].toObject().value("product_cost"), QJsonValue("1250"));
    EXPECT_EQ(products[1].toObject().value("product_cost"), QJsonValue("9900"));

    const struct
    {
        const char* typed;
        const char* shown;
        const char* kopecks;
    } cases[] = {{"12,5", "12,50", "1250"}, {"99", "99,00", "9900"},  {"0.00", "0,00", "0"},
                 {"", "0,00", "0"},         {"1.005", "1,00", "100"}, {"abc", "0,00", "0"}};
    for (const auto& c : cases) {
        EXPECT_EQ(priceShown(c.typed), QLatin1String(c.shown)) << c.typed;
        EXPECT_EQ(priceKopecks(c.typed), QLatin1String(c.kopecks)) << c.typed;
    }
}

TEST(Withdrawal, MembersFollowTheReasonAndTheParticipant)
{
    // Own use without a buyer INN: no buyer_inn; a 10-digit INN names FIAS and KPP.
    WithdrawalFields own = withdrawal(0);
    own.docName = QStringLiteral(" Акт ");
    const QByteArray ownBody = receiptBody(own, {{"0104601234567893215ab\"c", ""}});
    EXPECT_TRUE(
        ownBody.startsWith("{\"inn\":\"7707083893\",\"action\":\"OWN_USE\",\"action_date\":\"2026-03-04\","
                           "\"document_date\":\"2026-03-02\",\"document_number\":\"Ч-1\","
                           "\"document_type\":\"OTHER\",\"primary_document_custom_name\":\"Акт\","
                           "\"fias_id\":"))
        << ownBody.toStdString();
    QJsonObject o = parsed(ownBody);
    EXPECT_FALSE(o.contains("buyer_inn"));
    EXPECT_EQ(o.value("kpp").toString(), "770701001");
    EXPECT_EQ(o.value("products").toArray()[0].toObject().value("cis").toString(),
              "0104601234567893215ab\"c");

    // A 12-digit INN sends only the FIAS identifier.
    WithdrawalFields person = withdrawal(4);
    person.inn = kInn12;
    o = parsed(receiptBody(person, {{"X", ""}}));
    EXPECT_EQ(o.value("fias_id").toString(), kFias);
    EXPECT_FALSE(o.contains("kpp"));
    EXPECT_EQ(o.value("document_type").toString(), "DESTRUCTION_ACT");

    // A state contract: the contract and nothing of a document or a place.
    WithdrawalFields contract = withdrawal(7);
    contract.description = QStringLiteral(" 1234567890121234567890123 ");
    o = parsed(receiptBody(contract, {{"X", ""}}));
    EXPECT_EQ(o.keys(), (QStringList{"action", "action_date", "inn", "products", "state_contract_id"}));
    EXPECT_EQ(o.value("state_contract_id").toString(), "1234567890121234567890123");

    WithdrawalFields eaeu = withdrawal(9);
    eaeu.country = 2;
    eaeu.exporterInn = QStringLiteral("123456789012");
    o = parsed(receiptBody(eaeu, {{"X", ""}}));
    EXPECT_EQ(o.value("destination_country_code").toString(), "398");
    EXPECT_EQ(o.value("importer_id").toString(), "123456789012");
    EXPECT_FALSE(o.contains("document_number"));
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (it.key() != "products") {
            EXPECT_TRUE(it.value().isString()) << it.key().toStdString();
        }
    }
}

TEST(Withdrawal, ChecksAndThePlaceQuestion)
{
    const struct
    {
        std::function<void(WithdrawalFields&)> change;
        const char* message;
    } cases[] = {
        {[](WithdrawalFields& f) { f.inn = " "; }, "Вы не указали ИНН участника оборота!"},
        {[](WithdrawalFields& f) { f.inn = "7707083894"; }, "Введен некорректный ИНН участника оборота"},
        {[](WithdrawalFields& f) { f.docNumber = ""; }, "Вы не указали номер первичного документа"},
        {[](WithdrawalFields& f) { f.docName = ""; },
         "Вы не указали наименование документа для вывода из оборота"},
        {[](WithdrawalFields& f) {
             f.reason = 9;
             f.exporterInn = "12345678";
         },
         "ИНН (или аналог) экспортера в Беларуси должен быть девятиизначным"},
        {[](WithdrawalFields& f) {
             f.reason = 11;
             f.docName = "Акт";
         },
         "Вы не описали причину вывода из оборота"},
    };
    for (const auto& c : cases) {
        WithdrawalFields f = withdrawal(0);
        c.change(f);
        EXPECT_EQ(withdrawalProblem(f), QString::fromUtf8(c.message));
    }
    WithdrawalFields state = withdrawal(8);
    state.docNumber.clear();
    EXPECT_TRUE(withdrawalProblem(state).isEmpty());

    WithdrawalFields person = withdrawal(4);
    person.inn = kInn12;
    person.fias = kFias.left(35);
    EXPECT_EQ(placeQuestion(person),
              "Код ФИАС места осуществления деятельности должен состоять из 36 символов \r\n\r\n"
              "Запросить существующие МОД из профиля честного знака?");
    person.fias = kFias;
    EXPECT_TRUE(placeQuestion(person).isEmpty());
    WithdrawalFields legal = withdrawal(4);
    legal.kpp = " ";
    EXPECT_TRUE(placeQuestion(legal).startsWith("Вы не указали КПП места осуществления деятельности \r\n"));
    EXPECT_TRUE(placeQuestion(withdrawal(7)).isEmpty());
}

TEST(Correction, TypesOperationAndEmissionAreNumbersAndPermitsKeepTheirDates)
{
    CorrectionFields f;
    f.inn = kInn10;
    f.emissionOn = true;
    f.emission = 2;
    f.replace = true;
    f.permits = {{0, "RU C-1", "05.06.2025"}, {2, "СГР 7", kNoPermitDate}};
    const QByteArray body = correctionBody(f, {"A\"1", "B"});
    EXPECT_EQ(body,
              QStringLiteral(
                  "{\"participantInn\":\"7707083893\",\"codes\":[{\"code\":[\"A\\\"1\",\"B\"],"
                  "\"emissionType\":2,\"permitDocsOperation\":1,\"permitDocs\":["
                  "{\"permitDocNumber\":\"RU C-1\",\"permitDocDate\":\"05.06.2025\",\"permitDocType\":1},"
                  "{\"permitDocNumber\":\"СГР 7\",\"permitDocDate\":\"----------\",\"permitDocType\":4}]}]}")
                  .toUtf8());

    CorrectionFields dateOnly;
    dateOnly.inn = kInn10;
    dateOnly.productionDateOn = true;
    dateOnly.productionDate = "01.02.2026";
    const QJsonObject group = parsed(correctionBody(dateOnly, {"A"})).value("codes").toArray()[0].toObject();
    EXPECT_EQ(group.keys(), (QStringList{"code", "productionDate"}));
    EXPECT_EQ(group.value("productionDate").toString(), "2026-02-01");

    CorrectionFields nothing;
    nothing.inn = kInn10;
    EXPECT_EQ(correctionProblem(nothing, 1), "Не выбрано ни одного параметра для корректировки");
    EXPECT_EQ(correctionProblem(dateOnly, 35001), "Количество кодов в документе не должно превышать 35000");
    EXPECT_TRUE(correctionProblem(dateOnly, 35000).isEmpty());
    EXPECT_EQ(addPermitProblem(f.permits, " "), "Вы не указали номер разрешительного документа");
    EXPECT_EQ(addPermitProblem(f.permits, " СГР 7 "),
              "Документ с таким номером уже присутствует в таблице. Укажите другой номер");
}

TEST(Correction, PermitViewerShowsRegisterErrorsInRed)
{
    QList<PermitLine> lines = permitLines(R"({"result":{"errors":[{"message":"Документ не найден"}]}})");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].text, "Документ не найден");
    EXPECT_EQ(lines[0].colour, PermitLine::Colour::Red);
    lines =
        permitLines(R"({"result":"{\"documents\":[{\"type\":\"CONFORMITY_DECLARATION\",\"number\":\"Д-1\",)"
                    R"(\"status\":\"Действует\",\"dateFrom\":\"2025-01-01\"}]}"})");
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0].text, "ДЕКЛАРАЦИЯ О СООТВЕТСТВИИ  Д-1");
    EXPECT_EQ(lines[1].text, "Статус:    Действует");
    EXPECT_EQ(lines[1].colour, PermitLine::Colour::Green);
    EXPECT_EQ(permitLines("{}").first().text, "Ошибка в структуре принятых данных");
}

TEST(DocumentInfo, WithdrawalShowsErrorsFirstKopecksWithACommaAndKeepsTransferForProcessedOnes)
{
    const QString answer = QStringLiteral(
        R"([{"number":"d1","docDate":"2026-03-04T10:20:30.000Z","type":"LK_RECEIPT","status":"CHECKED_NOT_OK",)"
        R"("errors":["Код не найден"],"body":{"action":"RETAIL","document_type":"RECEIPT","document_number":"5",)"
        R"("document_date":"2026-03-01","products":[{"cis":"A","product_cost":"1250"},{"cis":"B","product_cost":"5"}]}}])");
    const DocumentView v = readDocumentView(answer);
    ASSERT_TRUE(v.parsed);
    EXPECT_EQ(v.head[1], "Документ: Вывод из оборота (LK_RECEIPT)  от 04.03.2026 10:20");
    EXPECT_EQ(v.memo.value(0), "СПИСОК ОШИБОК");
    EXPECT_EQ(v.memo.value(1), "Код не найден");
    EXPECT_TRUE(v.memo.value(2).startsWith("Причина вывода из оборота: "));
    EXPECT_EQ(v.memo.value(3), "Первичный документ: Кассовый чек № 5 от 01.03.2026");
    ASSERT_EQ(v.rows.size(), 2);
    EXPECT_EQ(v.rows[0], (QStringList{"1", "A", "12,50"}));
    EXPECT_EQ(v.rows[1], (QStringList{"2", "B", "0,05"}));
    EXPECT_TRUE(v.cancelWithdrawal);
    EXPECT_FALSE(v.transferEnabled);
    EXPECT_FALSE(v.statusGood);
}

TEST(DocumentInfo, EmptyBodyShortDateAndBodyAsText)
{
    DocumentView v =
        readDocumentView(R"({"number":"","documentId":"x9","docDate":"2026-03-04","type":"WRITE_OFF",)"
                         R"("status":"CHECKED_OK","body":{}})");
    EXPECT_EQ(v.id, "x9");
    EXPECT_EQ(v.head[1], "Документ: Выбытие (ТП, АТП, НСП) (WRITE_OFF)");
    EXPECT_FALSE(v.hasContent);
    EXPECT_TRUE(documentViewText(v).endsWith(v.raw));

    v = readDocumentView(
        R"({"number":"n","docDate":"вчера вечером","type":"WRITE_OFF","status":"CHECKED_OK",)"
        R"("body":"{\"dropoutReason\":\"DEFECT\",\"sntins\":[\"A\"]}"})");
    EXPECT_EQ(v.head[1], "Документ: Выбытие (ТП, АТП, НСП) (WRITE_OFF)");
    ASSERT_TRUE(v.hasContent);
    EXPECT_EQ(v.rows, (QList<QStringList>{{"1", "A"}}));
    EXPECT_TRUE(v.transferEnabled);
    EXPECT_FALSE(readDocumentView("не JSON").parsed);
}

TEST(DocumentInfo, CancellationBodies)
{
    EXPECT_EQ(gtinReceiptCancelBody(kInn10, "g\"1"),
              QByteArray("{\"inn\":\"7707083893\",\"lk_gtin_receipt_id\":\"g\\\"1\",\"version\":1}"));
    EXPECT_EQ(receiptCancelBody(kInn10, "r1"),
              QByteArray("{\"inn\":\"7707083893\",\"lk_receipt_id\":\"r1\"}"));
    EXPECT_EQ(kopecksText("7"), "0,07");
}
