// The EDO Lite verbs against the stand: journals (count corrections, the single repeat without
// dates, times and amounts), downloads byte for byte, acceptance of incoming documents, codes.
#include "EdoStandEnv.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The participant INN that EdoStandEnv signs in with and that the seeded documents use.
const QString kInn = EdoStandEnv::kInn;

// Parses ISO text to epoch seconds; the Z suffix makes it UTC, so "2024-02-01T22:30:00Z" is the
// same instant on every machine.
qint64 utc(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toSecsSinceEpoch();
}

// Reads a file from the edo fixture folder. A file that cannot be opened gives an empty array,
// which then fails the byte comparisons instead of throwing.
QByteArray fixture(const char* name)
{
    QFile f(QStringLiteral(TARVENKOL_FIXTURES "/edo/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct EdoEnv : EdoStandEnv
{
    // Sets the Ovner/User name used as the author in acceptances, seeds the incoming documents,
    // then clears the journal so that journalQueries sees only the verbs' requests.
    EdoEnv()
    {
        IniFile(paths.iniFile()).writeString("Ovner", "User", "ООО \"Тест\"");
        shared.stand.control("POST", "/control/edo/documents",
                             QJsonDocument(QJsonObject{{"documents", documents()}}).toJson());
        shared.stand.clearJournal();
    }
    // All three documents share the number 77 and the fixture content. Prices are in kopecks: 5
    // prints as 0.05 and 30400 as 304.00.
    static QJsonArray documents()
    {
        const QString content = QString::fromLatin1(fixture("incoming_upd.xml").toBase64());
        auto doc = [&](const char* id, int type, int status, qint64 created, qint64 price) {
            return QJsonObject{{"recipient_inn", kInn},
                               {"id", id},
                               {"number", QStringLiteral("77")},
                               {"type", type},
                               {"status", status},
                               {"date", created},
                               {"create_time_stamp", created},
                               {"total_price", price},
                               {"sender", QJsonObject{{"name", "ООО \"Поставщик\""}, {"inn", "7700000000"}}},
                               {"content", content}};
        };
        // in-0 lies outside February, so the February journal has two rows; the repeat without
        // dates lists all three, with in-0 last as the oldest.
        return {doc("in-524", 524, 3, utc("2024-02-01T22:30:00Z"), 5),
                doc("in-504", 504, 3, utc("2024-02-03T08:00:00Z"), 30400),
                doc("in-0", 504, 2, utc("2024-01-10T08:00:00Z"), 0)};
    }
    // The query strings of the journal requests, in order.
    QStringList journalQueries(const QString& path)
    {
        QStringList out;
        for (const QJsonValue& v : shared.stand.journal()) {
            const QString target = v.toObject().value("target").toString();
            // The target is split at its first '?'. The part before it must equal the path
            // exactly, and the part after it is the query, empty when there is none.
            if (target.section('?', 0, 0) == path)
                out << target.section('?', 1);
        }
        return out;
    }
    QJsonObject incoming(const QString& id) { return listed("/control/edo/incoming", id); }
};

QStringList lines(const QByteArray& out)
{
    // Skipping empty parts keeps a trailing newline from adding a line.
    return QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
}

} // namespace

TEST(EdoVerbs, IncomingJournalCorrectsTheCountShiftsTimesAndRepeatsOnceWithoutDates)
{
    EdoEnv e;
    ASSERT_TRUE(e.shared.ok);
    const auto r =
        e.verb({"edo-list", "--incoming", "--from", "01.02.2024", "--to", "29.02.2024", "--count", "50000"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList out = lines(r.out);
    ASSERT_EQ(out.size(), 3);
    EXPECT_EQ(out[0], "№\tНомер документа\tСумма\tОтправитель\tИНН\tТип документа\tСтатус\tДата\tСоздан\t"
                      "ID документа\tТип");
    // Newest first; 22:30 UTC is the next day in the journal.
    EXPECT_EQ(out[2],
              "2\t77\t0.05\tООО \"Поставщик\"\t7700000000\tУПД с функцией СЧФДОП (Счёт-фактура+Накладная) "
              "(ЕД-7-26/970@)\tТребуется подпись\t02.02.2024\t02.02.2024  01:30:00\tin-524\t524");
    EXPECT_TRUE(out[1].startsWith("1\t77\t304.00\t")) << out[1].toStdString();
    const QStringList q = e.journalQueries("/edo/api/v1/incoming-documents");
    ASSERT_EQ(q.size(), 1);
    // created_from is midnight UTC of the first day and created_to is 23:59:59 UTC of the last
    // day, both in epoch seconds.
    EXPECT_EQ(q[0], QString("limit=10000&offset=0&created_from=%1&created_to=%2")
                        .arg(utc("2024-02-01T00:00:00Z"))
                        .arg(utc("2024-02-29T23:59:59Z")));

    // Nothing in the period: asked once more, twenty latest, without dates.
    e.shared.stand.clearJournal();
    // --count -5 becomes limit=100. The empty answer leads to exactly one more request,
    // limit=20&offset=0 with no dates, which returns a header and three rows.
    const auto empty =
        e.verb({"edo-list", "--incoming", "--from", "01.01.2020", "--to", "02.01.2020", "--count", "-5"});
    ASSERT_EQ(empty.exitCode, 0) << empty.err.toStdString();
    EXPECT_EQ(lines(empty.out).size(), 4);
    const QStringList repeat = e.journalQueries("/edo/api/v1/incoming-documents");
    ASSERT_EQ(repeat.size(), 2);
    EXPECT_TRUE(repeat[0].startsWith("limit=100&offset=0&created_from=")) << repeat[0].toStdString();
    EXPECT_EQ(repeat[1], "limit=20&offset=0");
    EXPECT_TRUE(lines(empty.out).last().contains("\t0.00\t"));
}

TEST(EdoVerbs, JournalErrorsAreMessagesNotEmptyJournals)
{
    EdoEnv e;
    ASSERT_TRUE(e.shared.ok);
    struct Case
    {
        const char* fault;
        QStringList args;
        const char* message;
    };
    // Each fault makes the verb exit with 1, print nothing on stdout and write only the message on
    // stderr; a "Domain does not exist" body gets its own message.
    const QList<Case> cases = {
        {R"({"path": "/edo/api/v1/incoming-documents", "status": 500, "body": "oops"})",
         {"--incoming"},
         "Ошибка (500) при получении входящих документов ЭДО. Попробуйте повторить запрос позже"},
        {R"({"path": "/edo/api/v1/outgoing-documents", "status": 403,
             "body": "{\"error\":\"Forbidden\",\"message\":\"Нет доступа\"}"})",
         {"--outgoing"},
         "Ошибка получения журнала документов.(403) Forbidden. Описание Нет доступа"},
        {R"({"path": "/edo/api/v1/incoming-documents", "status": 200, "body": "<html>502 Bad Gateway</html>"})",
         {"--incoming"},
         "Ошибка получения журнала документов. Не удалось прочитать ответ сервера"},
        {R"({"path": "/edo/api/v1/incoming-documents", "status": 200, "body": "Domain does not exist"})",
         {"--incoming"},
         "Ошибка: Домен не существует"},
    };
    for (const Case& c : cases) {
        e.shared.stand.fault(c.fault);
        const auto r = e.verb(QStringList{"edo-list"} + c.args);
        // The fault is removed right after the run, so the next case starts with only its own
        // fault.
        e.shared.stand.clearFaults();
        EXPECT_EQ(r.exitCode, 1) << c.message;
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(QString::fromUtf8(r.err).trimmed(), QString::fromUtf8(c.message));
    }
}

TEST(EdoVerbs, OutgoingJournalKeepsDatesUnshifted)
{
    EdoEnv e;
    ASSERT_TRUE(e.shared.ok);
    // 22:30 UTC on 10 May still prints as 10.05.2023: outgoing dates are not shifted, unlike
    // incoming ones. 12345 prints as 123.45 and a VAT of 0 as 0.00.
    const QJsonObject doc{{"inn", kInn},
                          {"id", "out-1"},
                          {"number", "15"},
                          {"date", utc("2023-05-10T22:30:00Z")},
                          {"type", 524},
                          {"status", 44},
                          {"total_price", 12345},
                          {"total_vat_amount", 0},
                          {"recipient", QJsonObject{{"name", "ООО Покупатель"}, {"inn", "7720123457"}}}};
    e.shared.stand.control("POST", "/control/edo/documents",
                           QJsonDocument(QJsonObject{{"outgoing", QJsonArray{doc}}}).toJson());
    const auto r = e.verb({"edo-list", "--outgoing", "--from", "01.05.2023", "--to", "31.05.2023"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList out = lines(r.out);
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(out[0],
              "№\tНомер документа\tДата\tПолучатель\tИНН\tТип документа\tСтатус документа\tСумма\tНДС\t"
              "ID документа");
    EXPECT_EQ(out[1],
              "1\t15\t10.05.2023\tООО Покупатель\t7720123457\tУПД с функцией СЧФДОП (Счёт-фактура+Накладная) "
              "(ЕД-7-26/970@)\tОшибка обработки (Ошибка роуминга)\t123.45\t0.00\tout-1");
    const QStringList q = e.journalQueries("/edo/api/v1/outgoing-documents");
    ASSERT_EQ(q.size(), 1);
    // The outgoing journal query has no offset, unlike the incoming one.
    EXPECT_TRUE(q[0].startsWith("limit=100&created_from=")) << q[0].toStdString();
}

TEST(EdoVerbs, DownloadsAreWrittenByteForByteUnderPlainNames)
{
    EdoEnv e;
    ASSERT_TRUE(e.shared.ok);
    const QString folder = e.dir.filePath("out");
    QDir().mkpath(folder);

    // The XML is saved under the name taken from the document's ИдФайл attribute plus .xml. The
    // path goes to stdout and the message to stderr.
    const auto xml = e.verb({"edo-get", "--incoming", "in-524", "--xml", "--out", folder});
    ASSERT_EQ(xml.exitCode, 0) << xml.err.toStdString();
    const QString xmlPath = QString::fromUtf8(xml.out).trimmed();
    EXPECT_EQ(QFileInfo(xmlPath).fileName(),
              "ON_NSCHFDOPPR_2LT-7707083893-770701001-202401010000000000002_2LT-7700000000-770001001-"
              "202401010000000000001_20240201_a1.xml");
    EXPECT_EQ(testutil::readAll(xmlPath), fixture("incoming_upd.xml"));
    EXPECT_TRUE(xml.err.contains("Xml-документ успешно сохранен в файл "));

    // The PDF is named after the document id; its bytes are compared against fixed runs so that
    // any text re-encoding would fail.
    const auto pdf = e.verb({"edo-get", "--incoming", "in-524", "--pdf", "--out", folder});
    ASSERT_EQ(pdf.exitCode, 0) << pdf.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(pdf.out).trimmed(), QDir(folder).filePath("in-524.pdf"));
    const QByteArray pdfBytes = testutil::readAll(QDir(folder).filePath("in-524.pdf"));
    EXPECT_TRUE(pdfBytes.startsWith("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"));
    EXPECT_TRUE(pdfBytes.contains(QByteArray("\x00\xff\xfe\xd0\x80\r\nin-524\x00\x01\x02\xc3\x28", 18)));

    const QString zipPath = e.dir.filePath("exchange");
    // The zip path gets .zip appended to the --out value.
    const auto zip = e.verb({"edo-get", "--incoming", "in-524", "--zip", "--out", zipPath});
    ASSERT_EQ(zip.exitCode, 0) << zip.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(zip.out).trimmed(), zipPath + ".zip");
    EXPECT_TRUE(testutil::readAll(zipPath + ".zip").startsWith(QByteArray("PK\x03\x04\x14\x00\x00\x00", 8)));

    // A failed download leaves the earlier file as it was.
    const auto missing = e.verb({"edo-get", "--incoming", "unknown", "--zip", "--out", zipPath + ".zip"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(QString::fromUtf8(missing.err).trimmed(),
              "Не удалось скачать zip-архив документооборота. Попробуйте позже");
    EXPECT_TRUE(testutil::readAll(zipPath + ".zip").startsWith("PK"));

    // A file name from the server never leads outside the chosen folder.
    QByteArray hostile = fixture("incoming_upd.xml");
    // The ИдФайл value now starts with ../../. The saved file must still land directly in the
    // chosen folder.
    hostile.replace("ИдФайл=\"ON_NSCHFDOPPR_2LT", "ИдФайл=\"../../evil");
    QJsonArray docs = EdoEnv::documents();
    QJsonObject first = docs[0].toObject();
    first["content"] = QString::fromLatin1(hostile.toBase64());
    docs[0] = first;
    e.shared.stand.control("POST", "/control/edo/documents",
                           QJsonDocument(QJsonObject{{"documents", docs}}).toJson());
    const auto evil = e.verb({"edo-get", "--incoming", "in-524", "--xml", "--out", folder});
    ASSERT_EQ(evil.exitCode, 0) << evil.err.toStdString();
    EXPECT_EQ(QFileInfo(QString::fromUtf8(evil.out).trimmed()).absolutePath(),
              QFileInfo(folder).absoluteFilePath());
}

TEST(EdoVerbs, AcceptanceCarriesTheBodyOfItsTypeAndIsSigned)
{
    EdoEnv e;
    ASSERT_TRUE(e.shared.ok);
    // The type 524 acceptance body: status 4, code "1" as a string, a ten-digit epoch date, the
    // signer split from the Ovner/Person name, the position from --post, and way_confirm "1".
    const auto r524 = e.verb({"edo-sign", "--incoming", "in-524", "--type", "524", "--post", "Кладовщик"});
    ASSERT_EQ(r524.exitCode, 0) << r524.err.toStdString();
    EXPECT_TRUE(r524.err.contains("Документ успешно подписан"));
    const QJsonObject doc524 = e.incoming("in-524");
    EXPECT_EQ(doc524.value("status").toInt(), 4);
    const QJsonObject event = doc524.value("events").toArray().last().toObject();
    EXPECT_TRUE(event.value("signed").toBool());
    static const QRegularExpression body524(
        R"(^\{"status":4,"content":\{"acceptance":\{"content_code":\{"code":"1"\},"date":\d{10}\},)"
        R"("signer":\{"name":"Иван","surname":"Иванов","patronymic":"Иванович","position":"Кладовщик",)"
        R"("way_confirm":"1"\}\}\}$)");
    EXPECT_TRUE(body524.match(event.value("body").toString()).hasMatch())
        << event.value("body").toString().toStdString();

    // For type 504 the code is the number 1. The author is the Ovner/User name with its quotes
    // escaped as &quot;, plus the INN. The two-word --signer gives surname and name with an empty
    // patronymic.
    const auto r504 =
        e.verb({"edo-sign", "--incoming", "in-504", "--type", "504", "--signer", "Петров Пётр"});
    ASSERT_EQ(r504.exitCode, 0) << r504.err.toStdString();
    EXPECT_EQ(
        e.incoming("in-504").value("events").toArray().last().toObject().value("body").toString(),
        R"({"status":4,"content":{"acceptance":{"content_code":{"code":1}},"author":{"name":"ООО &quot;Тест&quot;, ИНН 7707083893"},)"
        R"("signer":{"name":"Пётр","surname":"Петров","patronymic":"","inn":"7707083893","details":"","authority":2,)"
        R"("status":4,"grounds":"Должностные обязанности"}}})");

    // Signed already: EDO Lite refuses the event.
    const auto again = e.verb({"edo-sign", "--incoming", "in-504", "--type", "504"});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.startsWith("Документ уже подписан (")) << again.err.toStdString();
    EXPECT_TRUE(again.err.contains("Не удалось подписать документ\n"));
}

TEST(EdoVerbs, OutgoingDraftIsSignedOverItsStoredContent)
{
    EdoEnv e;
    ASSERT_TRUE(e.shared.ok);
    // A draft with status 0 and stored content; signing sends it, and the journal then lists it as
    // Отправлен.
    const QJsonObject draft{
        {"inn", kInn},    {"id", "draft-1"},
        {"number", "16"}, {"date", utc("2023-06-01T10:00:00Z")},
        {"status", 0},    {"content", QString::fromLatin1(fixture("incoming_upd.xml").toBase64())}};
    e.shared.stand.control("POST", "/control/edo/documents",
                           QJsonDocument(QJsonObject{{"outgoing", QJsonArray{draft}}}).toJson());
    const auto r = e.verb({"edo-sign", "--outgoing", "draft-1"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Документ отгрузки успешно подписан и отправлен по ЭДО"));
    const auto list = e.verb({"edo-list", "--outgoing", "--from", "01.06.2023", "--to", "01.06.2023"});
    EXPECT_TRUE(list.out.contains("\tОтправлен\t")) << list.out.toStdString();

    // Codes of a sent document keep 31 characters, the tail beside them.
    const auto codes = e.verb({"edo-codes", "--outgoing", "draft-1", "--line", "13"});
    ASSERT_EQ(codes.exitCode, 0) << codes.err.toStdString();
    EXPECT_EQ(lines(codes.out).last(), "1\t010460000000001721abcdefgh93ABC\tD\tСигареты Луч\t50.00\t13");
}

TEST(EdoVerbs, CodesOfADocumentReachTheTableWithQuotesIntact)
{
    EdoEnv e;
    ASSERT_TRUE(e.shared.ok);
    // The output starts with a kind line and the column header, then one row per code; quotes and
    // semicolons in names and codes pass through unchanged.
    const auto all = e.verb({"edo-codes", "--incoming", "in-524"});
    ASSERT_EQ(all.exitCode, 0) << all.err.toStdString();
    const QStringList rows = lines(all.out);
    ASSERT_EQ(rows.size(), 6) << all.out.toStdString();
    EXPECT_EQ(rows[0], "kind\tCZ");
    EXPECT_EQ(rows[1], "№\tКИ (код идентификации)\tМРЦ\tНаименование товаров\tЦена\t№ стр");
    EXPECT_EQ(rows[2], "1\t0104600000000017215abc001\t\tСигареты \"Ява; классика\"\t100.00\t3");
    EXPECT_EQ(rows[3], "2\t0104600000000017215a\"c;02\t\tСигареты \"Ява; классика\"\t100.00\t3");
    // Longer than 25: the rest goes to the next column.
    EXPECT_EQ(rows[4], "3\t010460000000001721abcdefg\th93ABCD\tСигареты Луч\t50.00\t13");
    EXPECT_EQ(rows[5], "4\t046000000000000017\t\tБлок\t10.00\t31");

    // "Позиция" 3 keeps line 3, not 13 or 31; the same from the file.
    const QString file = e.dir.filePath("upd.xml");
    testutil::writeAll(file, fixture("incoming_upd.xml"));
    const auto line = e.verb({"edo-codes", "--file", file, "--line", "3"});
    ASSERT_EQ(line.exitCode, 0) << line.err.toStdString();
    EXPECT_EQ(lines(line.out).size(), 4);
    EXPECT_TRUE(lines(line.out).last().endsWith("\t3"));

    const auto none = e.verb({"edo-codes", "--file", file, "--line", "7"});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(QString::fromUtf8(none.err).trimmed(), "В выбранном документе отсутствуют коды маркировки");
    // A file that cannot be opened gives a message with its full path.
    const auto unreadable = e.verb({"edo-codes", "--file", e.dir.filePath("nope.xml")});
    EXPECT_EQ(QString::fromUtf8(unreadable.err).trimmed(),
              "Не удалось открыть файл " + e.dir.filePath("nope.xml"));
}
