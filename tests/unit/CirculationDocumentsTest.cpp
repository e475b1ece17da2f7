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

// A 10-digit participant INN; the check cases show it passes the INN check, while changing its
// last digit to 4 gives the "incorrect INN" message.
const QString kInn10 = QStringLiteral("7707083893");
// A 12-digit INN. With it, the withdrawal body carries only fias_id without kpp, and the place
// question checks the FIAS length instead of the KPP.
const QString kInn12 = QStringLiteral("500100732259");
// A 36-character FIAS identifier. The place question accepts it whole and complains once it is cut
// to 35 characters.
const QString kFias = QStringLiteral("0c5b2444-70a0-4932-980c-b4dc0d3f02b5");

// Parses a generated body and records a test failure, printing the raw bytes, when it is not valid
// JSON. The parsed object is still returned, so a broken body shows up as missing members rather
// than a crash.
QJsonObject parsed(const QByteArray& body)
{
    QJsonParseError e;
    const QJsonDocument d = QJsonDocument::fromJson(body, &e);
    EXPECT_EQ(e.error, QJsonParseError::NoError) << body.toStdString();
    return d.object();
}

// Common withdrawal fields for the tests, varied only by reason. Dates are typed as dd.MM.yyyy and
// appear in the body as yyyy-MM-dd; for example, actionDate 04.03.2026 becomes action_date
// 2026-03-04.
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

// Each product pair is {code, price}. With priceFromColumn off, every row gets the field price:
// 12,5 becomes "1250" kopecks on both rows. With it on, a row's own price wins, so 99 becomes
// "9900", and an empty one falls back to the field price.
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

    // Each row gives the typed price, the text shown for it and the kopecks sent. A comma and a
    // dot are both accepted, empty or non-numeric input gives zero, and 1.005 shows as 1,00 and
    // sends 100.
    const struct
    {
        const char* typed;
        const char* shown;
        const char* kopecks;
    } cases[] = {{"12,5", "12,50", "1250"}, {"99", "99,00", "9900"},  {"0.00", "0,00", "0"},
                 {"", "0,00", "0"},         {"1.005", "1,00", "100"}, {"abc", "0,00", "0"}};
    // The typed value is streamed into each failure message so a broken row can be told apart.
    for (const auto& c : cases) {
        EXPECT_EQ(priceShown(c.typed), QLatin1String(c.shown)) << c.typed;
        EXPECT_EQ(priceKopecks(c.typed), QLatin1String(c.kopecks)) << c.typed;
    }
}

// Reason 0 without a buyer gives action OWN_USE and document_type OTHER. The custom document name
// " Акт " is trimmed to "Акт".
TEST(Withdrawal, MembersFollowTheReasonAndTheParticipant)
{
    // Own use without a buyer INN: no buyer_inn; a 10-digit INN names FIAS and KPP.
    WithdrawalFields own = withdrawal(0);
    own.docName = QStringLiteral(" Акт ");
    const QByteArray ownBody = receiptBody(own, {{"0104601234567893215ab\"c", ""}});
    // Prefix compared byte for byte, so this checks the order of the leading members and not just
    // their presence.
    EXPECT_TRUE(
        ownBody.startsWith("{\"inn\":\"7707083893\",\"action\":\"OWN_USE\",\"action_date\":\"2026-03-04\","
                           "\"document_date\":\"2026-03-02\",\"document_number\":\"Ч-1\","
                           "\"document_type\":\"OTHER\",\"primary_document_custom_name\":\"Акт\","
                           "\"fias_id\":"))
        << ownBody.toStdString();
    // The code contains a double quote, which must survive JSON escaping and read back unchanged.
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
    // The description is trimmed and sent as state_contract_id.
    contract.description = QStringLiteral(" 1234567890121234567890123 ");
    o = parsed(receiptBody(contract, {{"X", ""}}));
    // QJsonObject::keys() is sorted, so this compares the exact set of members. No document, date
    // or place member may appear for this reason.
    EXPECT_EQ(o.keys(), (QStringList{"action", "action_date", "inn", "products", "state_contract_id"}));
    EXPECT_EQ(o.value("state_contract_id").toString(), "1234567890121234567890123");

    // Country 2 with an exporter INN yields destination_country_code "398" and importer_id. This
    // reason carries no document_number.
    WithdrawalFields eaeu = withdrawal(9);
    eaeu.country = 2;
    eaeu.exporterInn = QStringLiteral("123456789012");
    o = parsed(receiptBody(eaeu, {{"X", ""}}));
    EXPECT_EQ(o.value("destination_country_code").toString(), "398");
    EXPECT_EQ(o.value("importer_id").toString(), "123456789012");
    EXPECT_FALSE(o.contains("document_number"));
    // Every member other than the products array is a JSON string, including the country code.
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (it.key() != "products") {
            EXPECT_TRUE(it.value().isString()) << it.key().toStdString();
        }
    }
}

TEST(Withdrawal, ChecksAndThePlaceQuestion)
{
    // Each case starts from withdrawal(0), changes one thing, and expects the first message
    // withdrawalProblem reports.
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
             // With reason 9, an 8-digit exporter INN is rejected with the nine-digit message.
             f.reason = 9;
             f.exporterInn = "12345678";
         },
         "ИНН (или аналог) экспортера в Беларуси должен быть девятиизначным"},
        {[](WithdrawalFields& f) {
             // Reason 11 needs a description of the reason even when the document name is given.
             f.reason = 11;
             f.docName = "Акт";
         },
         "Вы не описали причину вывода из оборота"},
    };
    // The messages are UTF-8 literals, so they are converted with fromUtf8 before comparing.
    for (const auto& c : cases) {
        WithdrawalFields f = withdrawal(0);
        c.change(f);
        EXPECT_EQ(withdrawalProblem(f), QString::fromUtf8(c.message));
    }
    // For reason 8, an empty document number is not a problem.
    WithdrawalFields state = withdrawal(8);
    state.docNumber.clear();
    EXPECT_TRUE(withdrawalProblem(state).isEmpty());

    // For a 12-digit INN, a FIAS identifier of 35 characters produces the question about
    // requesting places from the profile. The full 36-character one produces nothing.
    WithdrawalFields person = withdrawal(4);
    person.inn = kInn12;
    person.fias = kFias.left(35);
    EXPECT_EQ(placeQuestion(person),
              "Код ФИАС места осуществления деятельности должен состоять из 36 символов \r\n\r\n"
              "Запросить существующие МОД из профиля честного знака?");
    person.fias = kFias;
    EXPECT_TRUE(placeQuestion(person).isEmpty());
    // For a 10-digit INN, a blank KPP (whitespace counts as blank) leads the question instead.
    WithdrawalFields legal = withdrawal(4);
    legal.kpp = " ";
    EXPECT_TRUE(placeQuestion(legal).startsWith("Вы не указали КПП места осуществления деятельности \r\n"));
    // Reason 7 never asks about the place.
    EXPECT_TRUE(placeQuestion(withdrawal(7)).isEmpty());
}

// The body is compared byte for byte, so member order matters. emissionOn with emission 2 gives
// emissionType 2, replace gives permitDocsOperation 1, and permit type indexes map to numbers (0
// to 1, 2 to 4). A permit dated kNoPermitDate is sent as "----------".
TEST(Correction, TypesOperationAndEmissionAreNumbersAndPermitsKeepTheirDates)
{
    CorrectionFields f;
    f.inn = kInn10;
    f.emissionOn = true;
    f.emission = 2;
    f.replace = true;
    f.permits = {{0, "RU C-1", "05.06.2025"}, {2, "СГР 7", kNoPermitDate}};
    // The code "A\"1" checks that quotes in codes are escaped inside the code array.
    const QByteArray body = correctionBody(f, {"A\"1", "B"});
    EXPECT_EQ(body,
              QStringLiteral(
                  "{\"participantInn\":\"7707083893\",\"codes\":[{\"code\":[\"A\\\"1\",\"B\"],"
                  "\"emissionType\":2,\"permitDocsOperation\":1,\"permitDocs\":["
                  "{\"permitDocNumber\":\"RU C-1\",\"permitDocDate\":\"05.06.2025\",\"permitDocType\":1},"
                  "{\"permitDocNumber\":\"СГР 7\",\"permitDocDate\":\"----------\",\"permitDocType\":4}]}]}")
                  .toUtf8());

    // With only the production date switched on, the group holds just code and productionDate,
    // converted from 01.02.2026 to 2026-02-01.
    CorrectionFields dateOnly;
    dateOnly.inn = kInn10;
    dateOnly.productionDateOn = true;
    dateOnly.productionDate = "01.02.2026";
    const QJsonObject group = parsed(correctionBody(dateOnly, {"A"})).value("codes").toArray()[0].toObject();
    EXPECT_EQ(group.keys(), (QStringList{"code", "productionDate"}));
    EXPECT_EQ(group.value("productionDate").toString(), "2026-02-01");

    CorrectionFields nothing;
    nothing.inn = kInn10;
    // With no parameter chosen the document is refused. The code count limit is inclusive: 35000
    // passes and 35001 fails.
    EXPECT_EQ(correctionProblem(nothing, 1), "Не выбрано ни одного параметра для корректировки");
    EXPECT_EQ(correctionProblem(dateOnly, 35001), "Количество кодов в документе не должно превышать 35000");
    EXPECT_TRUE(correctionProblem(dateOnly, 35000).isEmpty());
    // The new permit number is trimmed before checking. A blank one is reported as missing, and "
    // СГР 7 " collides with the existing "СГР 7".
    EXPECT_EQ(addPermitProblem(f.permits, " "), "Вы не указали номер разрешительного документа");
    EXPECT_EQ(addPermitProblem(f.permits, " СГР 7 "),
              "Документ с таким номером уже присутствует в таблице. Укажите другой номер");
}

TEST(Correction, PermitViewerShowsRegisterErrorsInRed)
{
    // An errors array under result gives one red line per message.
    QList<PermitLine> lines = permitLines(R"({"result":{"errors":[{"message":"Документ не найден"}]}})");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].text, "Документ не найден");
    EXPECT_EQ(lines[0].colour, PermitLine::Colour::Red);
    // Here result is itself a string holding JSON, which permitLines parses a second time. The
    // type is translated and joined to the number with two spaces, and a "Действует" status is
    // green.
    lines =
        permitLines(R"({"result":"{\"documents\":[{\"type\":\"CONFORMITY_DECLARATION\",\"number\":\"Д-1\",)"
                    R"(\"status\":\"Действует\",\"dateFrom\":\"2025-01-01\"}]}"})");
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0].text, "ДЕКЛАРАЦИЯ О СООТВЕТСТВИИ  Д-1");
    EXPECT_EQ(lines[1].text, "Статус:    Действует");
    EXPECT_EQ(lines[1].colour, PermitLine::Colour::Green);
    // An answer without the expected structure still yields a single explanatory line rather than
    // an empty list.
    EXPECT_EQ(permitLines("{}").first().text, "Ошибка в структуре принятых данных");
}

TEST(DocumentInfo, WithdrawalShowsErrorsFirstKopecksWithACommaAndKeepsTransferForProcessedOnes)
{
    // The answer is an array. The first document is read, its ISO timestamp is shown as 04.03.2026
    // 10:20, and the error list heads the memo before the reason and the primary document.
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
    // Rows are numbered from 1, and product_cost in kopecks is shown with a comma: "1250" becomes
    // 12,50 and "5" becomes 0,05.
    ASSERT_EQ(v.rows.size(), 2);
    EXPECT_EQ(v.rows[0], (QStringList{"1", "A", "12,50"}));
    EXPECT_EQ(v.rows[1], (QStringList{"2", "B", "0,05"}));
    // A receipt withdrawal offers cancellation. With status CHECKED_NOT_OK, transfer is disabled
    // and the status is not good.
    EXPECT_TRUE(v.cancelWithdrawal);
    EXPECT_FALSE(v.transferEnabled);
    EXPECT_FALSE(v.statusGood);
}

TEST(DocumentInfo, EmptyBodyShortDateAndBodyAsText)
{
    // With an empty number, the id comes from documentId. A date without a time leaves the "от"
    // part out of the head line.
    DocumentView v =
        readDocumentView(R"({"number":"","documentId":"x9","docDate":"2026-03-04","type":"WRITE_OFF",)"
                         R"("status":"CHECKED_OK","body":{}})");
    EXPECT_EQ(v.id, "x9");
    EXPECT_EQ(v.head[1], "Документ: Выбытие (ТП, АТП, НСП) (WRITE_OFF)");
    // An empty body counts as no content, and the text form of the view ends with the raw answer.
    EXPECT_FALSE(v.hasContent);
    EXPECT_TRUE(documentViewText(v).endsWith(v.raw));

    // An unreadable date is dropped from the head line. A body given as a JSON string is parsed,
    // and its sntins become numbered rows.
    v = readDocumentView(
        R"({"number":"n","docDate":"вчера вечером","type":"WRITE_OFF","status":"CHECKED_OK",)"
        R"("body":"{\"dropoutReason\":\"DEFECT\",\"sntins\":[\"A\"]}"})");
    EXPECT_EQ(v.head[1], "Документ: Выбытие (ТП, АТП, НСП) (WRITE_OFF)");
    ASSERT_TRUE(v.hasContent);
    EXPECT_EQ(v.rows, (QList<QStringList>{{"1", "A"}}));
    EXPECT_TRUE(v.transferEnabled);
    // Input that is not JSON is reported through parsed being false.
    EXPECT_FALSE(readDocumentView("не JSON").parsed);
}

TEST(DocumentInfo, CancellationBodies)
{
    // Both cancellation bodies escape the id. Only the GTIN receipt variant adds version 1.
    EXPECT_EQ(gtinReceiptCancelBody(kInn10, "g\"1"),
              QByteArray("{\"inn\":\"7707083893\",\"lk_gtin_receipt_id\":\"g\\\"1\",\"version\":1}"));
    EXPECT_EQ(receiptCancelBody(kInn10, "r1"),
              QByteArray("{\"inn\":\"7707083893\",\"lk_receipt_id\":\"r1\"}"));
    EXPECT_EQ(kopecksText("7"), "0,07");
}

// Each type family with its own layout: the head lines, the grid and what the buttons offer.
TEST(DocumentInfo, TypesLayOutTheirOwnHeadLinesAndGrids)
{
    // One expected layout per type. caption defaults to the usual transfer text and packCode to
    // empty, so most rows set neither.
    struct Case
    {
        const char* type;
        const char* status;
        const char* body;
        QStringList memo;
        QStringList headers;
        QStringList firstRow;
        QString caption = QStringLiteral("Перенести в главную таблицу");
        QString packCode = {};
    };
    const QList<Case> cases = {
        {"OST_DESCRIPTION_CSV",
         "CHECKED_OK",
         R"({"products_list":[{"gtin":"04600000000017","product_gender":"UNISEX","release_method":"REMAINS",)"
         R"("tnved_code_2":"2402"}]})",
         {},
         {"№", "GTIN", "Целевой пол", "Способ выпуска", "Код ТН ВЭД"},
         {"1", "04600000000017", "UNISEX", "REMAINS", "2402"},
         "Сохранить GTIN"},
        {"EAS_CROSSBORDER_EXPORT_CSV",
         "CHECKED_OK",
         R"({"receiverInn":"BY123","products":[{"uit_code":"K1","product_description":"Сигареты",)"
         R"("pack_type":"UNIT","gtin":"04600000000017"}]})",
         {"ИНН получателя: BY123"},
         {"№", "КИ (Код идентификации)", "Описание", "Упаковка", "ГТИН"},
         {"1", "K1", "Сигареты", "UNIT", "04600000000017"}},
        {"SETS_AGGREGATION",
         "CHECKED_OK",
         R"({"aggregationUnits":[{"unitSerialNumber":"N1","name":"Набор","emissionType":"LOCAL",)"
         R"("aggregationType":"SETS_AGGREGATION"}]})",
         {},
         {"№", "КИН (Код идентификации набора)", "Название", "Тип эмиссии", "Тип", "Статус"},
         {"1", "N1", "Набор", "LOCAL", "SETS_AGGREGATION", ""}},
        {"CROSSBORDER_XML",
         "CHECKED_OK",
         R"({"exporter_name":"ОАО \"Экспорт\"","country_oksm":"112","products":[{"kitu":"000000000000000001",)"
         R"("certificate_type":"CONFORMITY_DECLARATION","certificate_number":"Д-1",)"
         R"("certificate_date":"2026-01-05T00:00:00Z"}]})",
         {"Экспортер: ОАО \"Экспорт\"", "Страна экспортер: Республика Беларусь (112)"},
         {"№", "КИ (Код идентификации)", "Разрешительный документ", "Номер разрешительного документа",
          "Дата"},
         {"1", "000000000000000001", "CONFORMITY_DECLARATION", "Д-1", "05.01.2026"}},
        {"LP_INTRODUCE_OST",
         "CHECKED_OK",
         R"({"products_list":[{"ki":"R1"},{"ki":"R2"}],"trade_participant_inn":"1"})",
         {},
         {"№", "КИ (Код идентификации)"},
         {"1", "R1"}},
        {"LP_FTS_INTRODUCE_CSV",
         "CHECKED_OK",
         R"({"declaration_number":"1/2/3","products_list":[{"cis":"F1","packType":"UNIT"}]})",
         {},
         {"№", "КИ (Код идентификации)", "Тип упаковки"},
         {"1", "F1", "UNIT"}},
        {"LK_INDI_COMMISSIONING",
         "CHECKED_OK",
         R"({"products_list":[{"uit":"I1","product_receiving_date":"2026-02-03T10:00:00.000Z","productName":"Табак"}]})",
         {},
         {"№", "КИ (Код идентификации)", "Дата приемки", "Наименование товара"},
         {"1", "I1", "03.02.2026", "Табак"}},
        {"AGGREGATION_DOCUMENT",
         "CHECKED_OK",
         R"({"aggregationUnits":[{"unitSerialNumber":"00046000000000000017","uitus":[{"sntin":"A1","name":"Пачка",)"
         R"("productGroup":"tobacco","emissionType":"LOCAL"}]}]})",
         {},
         {"№", "КИ (Код идентификации)", "Наименование товара", "Группа", "Тип эмиссии"},
         {"1", "A1", "Пачка", "tobacco", "LOCAL"},
         QStringLiteral("Перенести в главную таблицу"),
         "00046000000000000017"},
        {"AGGREGATION_DOCUMENT_CSV",
         "CHECKED_OK",
         R"({"aggregationUnits":[{"unitSerialNumber":"P2","sntins":["B1","B2"]}]})",
         {},
         {"№", "КИ (Код идентификации)", "Наименование товара", "Группа", "Тип эмиссии"},
         {"1", "B1", "", "", ""},
         QStringLiteral("Перенести в главную таблицу"),
         "P2"},
        {"ATK_TRANSFORMATION",
         "CHECKED_OK",
         R"({"atk":"ATK1","transformation_type":"ADDING","products":[{"cis":"T1"}]})",
         {"Агрегированный таможенный код (АТК):ATK1", "Тип трансформации: ADDING"},
         {"№", "КИ (Код идентификации)"},
         {"1", "T1"}},
        {"UNIVERSAL_TRANSFER_DOCUMENT",
         "CHECKED_OK",
         R"({"sellerInfo":{"name":"ООО А","inn":"7707083893","kpp":"770701001","address":"Москва",)"
         R"("edoOperatorName":"Оператор"},"buyerInfo":{"name":"ООО Б","inn":"500100732259"},)"
         R"("products":[{"code":"U1","name":"Сигареты","article":"A-1","codeType":"UNIT"}]})",
         {"ОТПРАВИТЕЛЬ: ООО А  ИНН: 7707083893  КПП: 770701001", "АДРЕС: Москва", "Оператор ЭДО: Оператор",
          "ПОЛУЧАТЕЛЬ: ООО Б  ИНН: 500100732259  КПП: "},
         {"№", "КИ (Код идентификации)", "Наименование товара", "Артикул", "Тип кода"},
         {"1", "U1", "Сигареты", "A-1", "UNIT"}},
        {"RECEIPT",
         "CHECKED_OK",
         R"({"receipt":{"retailPlace":"Магазин","items":[{"codeString":"0104600000000017215abc\\u001d93Ab1c",)"
         R"("name":"Сигареты","price":18900}]}})",
         {"Место расчета: Магазин"},
         {"№", "КИ (Код идентификации)", "Код проверки", "Наименование товара", "Цена"},
         {"1", "0104600000000017215abc", "93Ab1c", "Сигареты", "189,00"}},
    };
    // The body is inserted unquoted, so it must be valid JSON on its own.
    for (const Case& c : cases) {
        const QString answer =
            QStringLiteral(R"({"number":"n1","docDate":"2026-03-04T10:20:30Z","type":"%1",)"
                           R"("status":"%2","body":%3})")
                .arg(QLatin1String(c.type), QLatin1String(c.status), QString::fromUtf8(c.body));
        const DocumentView v = readDocumentView(answer);
        // The type is named in every failure from this iteration.
        SCOPED_TRACE(c.type);
        ASSERT_TRUE(v.hasContent);
        EXPECT_EQ(v.memo, c.memo);
        EXPECT_EQ(v.headers, c.headers);
        // Only the first row is compared. The assertion keeps rows.first() from running on an
        // empty list.
        ASSERT_FALSE(v.rows.isEmpty());
        EXPECT_EQ(v.rows.first(), c.firstRow);
        EXPECT_EQ(v.transferCaption, c.caption);
        // All these types are CHECKED_OK. Each must enable transfer and none may offer withdrawal
        // cancellation.
        EXPECT_TRUE(v.transferEnabled);
        EXPECT_EQ(v.packCode, c.packCode);
        EXPECT_FALSE(v.cancelWithdrawal);
    }
}

TEST(DocumentInfo, ButtonsFollowTheTypeAndStatus)
{
    // Builds an answer without docDate, since only buttons and rows are checked here.
    auto view = [](const char* type, const char* status, const char* body) {
        return readDocumentView(QStringLiteral(R"({"number":"n","type":"%1","status":"%2","body":%3})")
                                    .arg(QLatin1String(type), QLatin1String(status), QLatin1String(body)));
    };
    // WAIT_ACCEPTANCE offers accepting the delivery, and emitting_country "2" is shown as
    // "Беларусь" in the sixth column. The same type with CHECKED_OK does not offer it.
    const DocumentView waiting = view("EAS_CROSSBORDER", "WAIT_ACCEPTANCE",
                                      R"({"products":[{"uit_code":"E1","emitting_country":"2"}]})");
    EXPECT_TRUE(waiting.acceptDelivery);
    EXPECT_EQ(waiting.rows.first().value(5), "Беларусь");
    EXPECT_FALSE(view("EAS_CROSSBORDER", "CHECKED_OK", R"({"products":[{"uit_code":"E1"}]})").acceptDelivery);
    // For a GTIN receipt still IN_PROGRESS, the caption changes to returning into circulation but
    // stays disabled. Its row holds the GTIN and the quantity.
    const DocumentView gtin =
        view("LK_GTIN_RECEIPT", "IN_PROGRESS", R"({"products":[{"gtin":"1","gtin_quantity":2}]})");
    EXPECT_EQ(gtin.transferCaption, "ВЕРНУТЬ В ОБОРОТ");
    EXPECT_FALSE(gtin.transferEnabled);
    EXPECT_EQ(gtin.rows.first(), (QStringList{"1", "1", "2"}));
    EXPECT_TRUE(view("LK_REMARK_XML", "CHECKED_OK", R"({"products":[{"new_uin":"N"}]})").remarkChoice);
    // A cancellation document shows only the id it cancels: no rows, and no transfer.
    const DocumentView cancel = view("LK_RECEIPT_CANCEL", "CHECKED_OK", R"({"lk_receipt_id":"r7"})");
    EXPECT_EQ(cancel.memo, QStringList{"Id документа для отмены: r7"});
    EXPECT_TRUE(cancel.rows.isEmpty());
    EXPECT_FALSE(cancel.transferEnabled);
    // A type without a layout still shows the codes it lists.
    EXPECT_EQ(view("LP_GOODS_IMPORT", "CHECKED_OK", R"({"products":[{"uit_code":"G1"}]})").rows.first(),
              (QStringList{"1", "G1"}));
}
