// The texts of True API documents: type and status names, the envelope, the registry's
// requests and the reading of its answers, the balance and the top-up body.
#include "gismt/DocumentApi.h"
#include "gismt/DocumentQueries.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace gismt;

TEST(DocumentTexts, TypeNamesWithTheirFileForms)
{
    // A _CSV or _XML suffix adds " (csv)" or " (xml)" to the base name; the crossborder contract
    // type adds it without the space. Codes with no name come back unchanged, including
    // EAS_CROSSBORDER_EXPORT_XML, LP_SHIP_GOODS_CROSSBORDER_CSV and the empty string.
    const QList<QPair<QString, QString>> cases = {
        {"LP_INTRODUCE_GOODS", "Ввод в оборот. Производство РФ"},
        {"LP_INTRODUCE_GOODS_CSV", "Ввод в оборот. Производство РФ (csv)"},
        {"LP_INTRODUCE_GOODS_XML", "Ввод в оборот. Производство РФ (xml)"},
        {"LK_LOAN_RECEIPT_XML", "Вывод из оборота (договор рассрочки) (xml)"},
        {"LP_INTRODUCE_GOODS_CROSSBORDER_CSD_CSV", "Ввод в оборот. Трансграничная торговля (контракт)(csv)"},
        {"LP_INTRODUCE_GOODS_CROSSBORDER_CSD_XML", "Ввод в оборот. Трансграничная торговля (контракт)(xml)"},
        {"EAS_CROSSBORDER_EXPORT_CSV", "Отгрузка в ЕАЭС с признанием КИ (экспорт) (csv)"},
        {"EAS_CROSSBORDER_EXPORT_XML", "EAS_CROSSBORDER_EXPORT_XML"}, // only the CSV form exists
        {"LP_SHIP_GOODS_CROSSBORDER_CSV", "LP_SHIP_GOODS_CROSSBORDER_CSV"},
        {"LP_SHIP_RECEIPT", "Отгрузка c выводом из оборота"},
        {"RECEIPT_RETURN", "Возврат в оборот (ОФД)"},
        {"UNIVERSAL_TRANSFER_DOCUMENT", "Универсальный передаточный документ (УПД)"},
        {"SOMETHING_NEW", "SOMETHING_NEW"},
        {"", ""},
    };
    for (const auto& [code, name] : cases)
        EXPECT_EQ(TypeDocument(code), name) << code.toStdString();
}

TEST(DocumentTexts, StatusWords)
{
    // Statuses with no word are returned as they are.
    const QList<QPair<QString, QString>> cases = {
        {"IN_PROGRESS", "Проверяется"},
        {"CHECKED_OK", "Обработан"},
        {"ACCEPTED", "Принят"},
        {"CHECKED_NOT_OK", "Ошибка при проверке"},
        {"PROCESSING_ERROR", "Ошибка при обработке"},
        {"UNDEFINED", "Не определён"},
        {"CANCELLED", "Документ отменён"},
        {"WAIT_ACCEPTANCE", "Ожидает приемку"},
        {"WAIT_PARTICIPANT_REGISTRATION", "Ожидает регистрации участника в ГИС МТ"},
        {"NEW_STATUS", "NEW_STATUS"},
    };
    for (const auto& [status, word] : cases)
        EXPECT_EQ(StatusDocument(status), word) << status.toStdString();
}

TEST(DocumentTexts, EnvelopeMembersInOrderOnOneLine)
{
    const QByteArray body = QStringLiteral("{\"a\":\"Ж\"}").toUtf8();
    EXPECT_EQ(documentEnvelope(body, "MIIB\r\nAAAA", "LK_REMARK"),
              QByteArray("{\"document_format\":\"MANUAL\",\"product_document\":\"") + body.toBase64() +
                  "\",\"signature\":\"MIIBAAAA\",\"type\":\"LK_REMARK\"}");
    // Values from outside never break the text.
    EXPECT_EQ(jsonText("a\"b\\c\nd\x01"), "\"a\\\"b\\\\c\\nd\\u0001\"");
}

TEST(DocumentTexts, RegistryKinds)
{
    // Captions are indexed by kind number. Kinds 1, 28 and 29 are the receipt kinds, and kinds 0,
    // 1 and 28 have no document types.
    const QStringList captions = registryKindCaptions();
    ASSERT_EQ(captions.size(), kRegistryKindCount);
    EXPECT_EQ(captions[3], QStringLiteral("Ввод в оборот. Производство РФ"));
    for (int kind = 0; kind < kRegistryKindCount; ++kind)
        EXPECT_EQ(isReceiptKind(kind), kind == 1 || kind == 28 || kind == 29) << kind;
    EXPECT_TRUE(kindDocumentTypes(0).isEmpty());
    EXPECT_TRUE(kindDocumentTypes(1).isEmpty());
    EXPECT_EQ(kindDocumentTypes(2),
              (QStringList{"OST_DESCRIPTION", "OST_DESCRIPTION_XML", "OST_DESCRIPTION_CSV"}));
    EXPECT_EQ(kindDocumentTypes(11).first(), "AGGREGATION_DOCUMENT");
    EXPECT_EQ(kindDocumentTypes(27).first(), "ATK_DISAGGREGATION");
    EXPECT_TRUE(kindDocumentTypes(28).isEmpty());

    // The list URL covers whole days, from 00:00:00.001Z on the first day to 23:59:59.999Z on the
    // last. It asks for 1000 rows ordered by docDate descending and repeats documentType once for
    // each type of the kind; kind 2 gives three.
    EXPECT_EQ(docListUrl("https://h", QDate(2026, 1, 2), QDate(2026, 1, 31), "otp", 2),
              "https://h/api/v4/true-api/doc/"
              "list?limit=1000&dateFrom=2026-01-02T00:00:00.001Z&dateTo=2026-01-31T23:59:59.999Z"
              "&order=DESC&orderColumn=docDate&pageDir=NEXT&pg=otp&documentType=OST_DESCRIPTION"
              "&documentType=OST_DESCRIPTION_XML&documentType=OST_DESCRIPTION_CSV");
}

TEST(DocumentTexts, ReceiptSearchEndsNowOnlyWhenThePeriodEndsToday)
{
    // When the period ends on now's date, the end is now in UTC with milliseconds, so 14:07:09.045
    // at +03:00 becomes 11:07:09.045Z. An earlier end date uses 23:59:59.999Z.
    const QDateTime now(QDate(2026, 1, 15), QTime(14, 7, 9, 45), QTimeZone(3 * 3600));
    EXPECT_EQ(receiptPeriodEnd(QDate(2026, 1, 15), now), "2026-01-15T11:07:09.045Z");
    EXPECT_EQ(receiptPeriodEnd(QDate(2026, 1, 14), now), "2026-01-14T23:59:59.999Z");
    // Kind 28 searches RECEIPT, 29 searches RECEIPT_RETURN, and kind 1 sends no receiptTypes. The
    // page token is JSON-escaped, and pagination holds only perPage when the token is empty.
    EXPECT_EQ(receiptSearchBody(QDate(2026, 1, 1), QDate(2026, 1, 14), now, "tobacco", 28, "tok\"1"),
              "{\"filter\":{\"sourceDocDate\":{\"from\":\"2026-01-01T00:00:00.001Z\",\"to\":\"2026-01-14T23:"
              "59:59.999Z\"},"
              "\"details\":{\"productGroups\":[\"tobacco\"],\"receiptTypes\":[\"RECEIPT\"]}},"
              "\"pagination\":{\"perPage\":1000,\"pageToken\":\"tok\\\"1\"}}");
    EXPECT_TRUE(receiptSearchBody(QDate(2026, 1, 1), QDate(2026, 1, 1), now, "ncp", 29, {})
                    .contains("\"receiptTypes\":[\"RECEIPT_RETURN\"]}},\"pagination\":{\"perPage\":1000}}"));
    EXPECT_FALSE(
        receiptSearchBody(QDate(2026, 1, 1), QDate(2026, 1, 1), now, "ncp", 1, {}).contains("receiptTypes"));
}

TEST(DocumentTexts, ReadingRegistryAnswers)
{
    const QDate d(2026, 1, 15);
    // Registry dates are read either as ISO text or as milliseconds since the epoch and shown in
    // local time. Anything else gives the unknown word.
    EXPECT_EQ(registryDateTime("not a date"), QStringLiteral("Не известно"));
    const QDateTime t(QDate(2026, 1, 15), QTime(9, 30), QTimeZone::utc());
    EXPECT_EQ(registryDateTime("2026-01-15T09:30:00.000Z"), t.toLocalTime().toString("dd.MM.yyyy  hh:mm"));
    EXPECT_EQ(registryDateTime(QString::number(t.toMSecsSinceEpoch())),
              t.toLocalTime().toString("dd.MM.yyyy  hh:mm"));

    // A page is Unreadable when results is not an array or the answer is not an object.
    RegistryPage p = readDocumentList({200, "{\"results\":{}}", {}, {}}, d, d);
    EXPECT_EQ(p.result, RegistryPage::Result::Unreadable);
    p = readDocumentList({200, "[]", {}, {}}, d, d);
    EXPECT_EQ(p.result, RegistryPage::Result::Unreadable);
    p = readDocumentList(
        {200,
         "{\"results\":[{\"number\":\"N\",\"docDate\":\"bad\",\"type\":\"X\",\"status\":\"ACCEPTED\"}]}",
         {},
         {}},
        d, d);
    ASSERT_EQ(p.rows.size(), 1);
    // A row holds a running number from 1, the document number, the date, the type (unknown types
    // echoed), the status word and two empty trailing columns.
    EXPECT_EQ(p.rows[0],
              (QStringList{"1", "N", QStringLiteral("Не известно"), "X", QStringLiteral("Принят"), "", ""}));
    // The errors array is shown apart only when it says something else.
    p = readDocumentList(
        {400, "{\"error_message\":\"E\",\"errors\":[{\"message\":\"A\"},{\"message\":\"B\"}]}", {}, {}}, d,
        d);
    // The first message joins the HTTP code and error_message. A and B differ from E, so they form
    // a second message, each ending in CR LF.
    EXPECT_EQ(p.messages,
              (QStringList{QStringLiteral("Ошибка получения журнала документов (400):  E"), "A\r\nB\r\n"}));

    p = readReceiptPage(
        {200,
         "{\"results\":[{\"status\":\"CHECKED_OK\",\"details\":{\"did\":\"R1\",\"receiptType\":\"RECEIPT_"
         "RETURN\","
         "\"documentNumber\":17,\"fiscalDriveNumber\":\"FN\",\"productGroups\":[\"tobacco\",\"ncp\"]}}],"
         "\"nextPageToken\":\"T2\"}",
         {},
         {}},
        1001, d, d);
    // Receipt rows are numbered from the given start, 1001. receiptType and status become words,
    // the date shows as unknown, and productGroups are joined with ", ".
    ASSERT_EQ(p.rows.size(), 1);
    EXPECT_EQ(p.nextPageToken, "T2");
    EXPECT_EQ(p.rows[0], (QStringList{"1001", "R1", QStringLiteral("Не известно"),
                                      QStringLiteral("Возврат в оборот (ОФД)"), "17", "FN",
                                      QStringLiteral("Обработан"), "tobacco, ncp"}));
}

TEST(DocumentTexts, BalanceInRoubles)
{
    const QList<QPair<QString, QString>> cases = {
        {"12345", "123.45"}, {"5", "0.05"}, {"100", "1.00"}, {"-250", "-2.50"}, {"99", "0.99"}};
    // Kopecks are divided by 100 with two decimals and the sign kept: -250 gives -2.50, and 5
    // gives 0.05.
    for (const auto& [kopecks, roubles] : cases)
        EXPECT_EQ(kopecksToRoubles(kopecks), roubles) << kopecks.toStdString();

    Balance b = readBalance({200, "{\"contractId\":\"LS\",\"balance\":12345}", {}, {}});
    EXPECT_EQ(b.text, QStringLiteral("Баланс: 123.45 руб."));
    EXPECT_TRUE(b.positive);
    // A zero, empty or missing balance is not positive and is written with a comma, 0,00, while
    // the positive balance above uses a dot.
    for (const char* zero : {"{\"balance\":0}", "{\"balance\":\"0\"}", "{\"balance\":\"\"}", "{}"}) {
        b = readBalance({200, zero, {}, {}});
        EXPECT_EQ(b.text, QStringLiteral("Баланс: 0,00 руб.")) << zero;
        EXPECT_FALSE(b.positive);
    }
    // Failures give three different texts: a body that cannot be parsed, no answer at all (a
    // default response), and any other HTTP status with its code.
    b = readBalance({200, "oops", {}, {}});
    EXPECT_EQ(b.result, Balance::Result::Failed);
    EXPECT_EQ(b.error, QStringLiteral(" Не удалось разобрать ответ от сервера "));
    EXPECT_EQ(readBalance({}).error,
              QStringLiteral("Сервер \"Честного знака\" не доступен или отсутствует интернет"));
    EXPECT_EQ(readBalance({500, "<html>", {}, {}}).error, QStringLiteral("Ошибка (500) "));
    // Product group names map to fixed numeric ids.
    EXPECT_EQ(numericProductGroup("tobacco"), 3);
    EXPECT_EQ(numericProductGroup("otp"), 12);
    EXPECT_EQ(numericProductGroup("ncp"), 16);
}

TEST(DocumentTexts, TopUpBodyAsTyped)
{
    // The decimal comma in the amount becomes a dot. Other values are JSON-escaped, as the quote
    // in 1"2 shows.
    EXPECT_EQ(topUpBody("123", "a@b.ru", "1500,50"),
              "{\"contractId\":\"123\",\"sendto\":\"a@b.ru\",\"amount\":\"1500.50\"}");
    EXPECT_EQ(topUpBody("1\"2", "a@b.ru", "120.00"),
              "{\"contractId\":\"1\\\"2\",\"sendto\":\"a@b.ru\",\"amount\":\"120.00\"}");
}
