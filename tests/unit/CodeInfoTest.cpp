#include "gismt/CodeInfo.h"
#include "codes/CodeTable.h"
#include "doubles/ScriptedDialogs.h"
#include "doubles/ScriptedTransport.h"
#include "gismt/CodeDictionaries.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace gismt;

namespace {

QString code(int i)
{
    return QStringLiteral("0104600000000017215%1").arg(i, 12, 10, QLatin1Char('0'));
}

void fillTable(CodeTable& t, int n)
{
    QVector<QStringList> rows;
    for (int i = 0; i < n; ++i)
        rows.append({QString::number(i + 1), code(i), QStringLiteral("KEY")});
    t.reset(CodeTable::kDefaultHeaders, CodeTable::kDefaultWidths, rows);
}

QJsonObject result(const QString& cis, const QJsonObject& extra = {})
{
    QJsonObject info{{"cis", cis}, {"status", "INTRODUCED"}, {"productName", "Сигареты"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        info.insert(it.key(), it.value());
    return QJsonObject{{"cisInfo", info}};
}

// Answers each request with every code it asked for.
QString echoAnswer(const ApiCall& call)
{
    QJsonArray out;
    for (const QJsonValue& v : QJsonDocument::fromJson(call.body).array())
        out.append(result(v.toString()));
    return QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact));
}

// A transport that answers cises/info by echoing, with chosen statuses per call.
class EchoTransport final : public Transport
{
public:
    QList<int> statuses; // per call; 200 when run dry
    QList<ApiCall> calls;

protected:
    ApiResult exchange(const ApiCall& call) override
    {
        calls.append(call);
        const int status = statuses.isEmpty() ? 200 : statuses.takeFirst();
        if (status == 0)
            return {};
        return ApiResult{status, status == 200 ? echoAnswer(call) : QStringLiteral("{}"), {}, {}};
    }
};

struct Fixture
{
    ScriptedTransport transport;
    ScriptedDialogs dialogs;
    CodeTable table;
    GisLink link;
    Fixture()
    {
        link.transport = &transport;
        link.hosts = Hosts::defaults();
        link.bearer = QStringLiteral("Authorization: Bearer T");
        link.productGroup = QStringLiteral("tobacco");
    }
};

} // namespace

TEST(CodeInfo, BatchesOfAThousand)
{
    for (const auto& [rows, requests] : {std::pair{1000, 1}, std::pair{1001, 2}, std::pair{2500, 3}}) {
        EchoTransport t;
        GisLink link{
            &t, Hosts::defaults(), QStringLiteral("Authorization: Bearer T"), QStringLiteral("tobacco"), {},
            {}};
        ScriptedDialogs dialogs;
        CodeTable table;
        fillTable(table, rows);
        QList<int> selected;
        checkWholeTable(link, table, dialogs, {nullptr, [&](int r) { selected << r; }, nullptr, nullptr});
        ASSERT_EQ(t.calls.size(), requests) << rows;
        EXPECT_EQ(QJsonDocument::fromJson(t.calls.last().body).array().size(), rows - (requests - 1) * 1000);
        EXPECT_TRUE(t.calls.first().url.endsWith("/api/v3/true-api/cises/info"));
        EXPECT_TRUE(t.calls.first().headers.contains("Authorization: Bearer T"));
        EXPECT_EQ(table.columnCount(), 25);
        for (int r = 0; r < rows; ++r)
            ASSERT_EQ(table.cell(r, 3), "В ОБОРОТЕ") << r;
        EXPECT_EQ(table.header(3), "Статус");
        EXPECT_EQ(table.header(24), "Срок годности");
        EXPECT_TRUE(table.isHidden(2));
        EXPECT_TRUE(dialogs.messages.isEmpty());
        if (rows == 2500) {
            EXPECT_EQ(selected, (QList<int>{0, 1000, 2000}));
        }
    }
}

TEST(CodeInfo, FillsColumnsFromTheAnswer)
{
    Fixture f;
    fillTable(f.table, 5);
    const QString bracketed = "(01)04600000000017(21)5" + code(1).mid(19);
    QJsonArray answer{
        result(bracketed),
        result(code(2), {{"parent", "0104600000000017ABCDEFGHI"},
                         {"maxRetailPrice", 18950},
                         {"markWithdraw", true},
                         {"child", QJsonArray{"a", "b"}},
                         {"emissionType", "LOCAL"},
                         {"packageType", "LEVEL1"},
                         {"emissionDate", "2024-05-06T07:08:09Z"},
                         {"certDoc", QJsonArray{QJsonObject{{"type", "CONFORMITY_DECLARATION"},
                                                            {"number", "N1"},
                                                            {"date", "2023-02-01"}}}}}),
        result(code(3), {{"status", "WRITTEN_OFF"},
                         {"withdrawReason", "OWN_USE_EXCISE"},
                         {"maxRetailPrice", "abc"},
                         {"markWithdraw", false}}),
        QJsonObject{
            {"cisInfo", QJsonObject{{"requestedCis", code(4)}, {"status", "EMITTED"}, {"parent", "PACK"}}},
            {"errorMessage", "Код не принадлежит участнику"}},
        result("ЧУЖОЙ"),
    };
    f.transport.queue(200, QJsonDocument(answer).toJson());
    checkWholeTable(f.link, f.table, f.dialogs);
    EXPECT_EQ(f.table.cell(0, 3), kNotFound);
    EXPECT_EQ(f.table.cell(1, 3), "В ОБОРОТЕ");
    EXPECT_EQ(f.table.cell(2, 4), "УПАКОВАН! ATK=0104600000000017ABCDEFGHI");
    EXPECT_EQ(f.table.cell(2, 8), "Производство РФ (LOCAL)");
    EXPECT_EQ(f.table.cell(2, 10), "Упаковка 1-го уровня (блок) (LEVEL1)");
    EXPECT_EQ(f.table.cell(2, 15), "   189.50");
    EXPECT_EQ(f.table.cell(2, 17), "Декларация о соответствии");
    EXPECT_EQ(f.table.cell(2, 19), "01.02.2023");
    EXPECT_EQ(f.table.cell(2, 21), "ДА");
    EXPECT_EQ(f.table.cell(2, 22), "2");
    EXPECT_EQ(f.table.cell(2, 23), "06.05.2024");
    EXPECT_EQ(f.table.cell(3, 3), "СПИСАН");
    EXPECT_EQ(f.table.cell(3, 4), "Списание для собственных нужд с уплатой акциза");
    EXPECT_EQ(f.table.cell(3, 15), "     0.00");
    EXPECT_EQ(f.table.cell(3, 21), "НЕТ");
    EXPECT_EQ(f.table.cell(4, 4), "В УПАКОВКЕ (PACK)");
    EXPECT_EQ(f.table.cell(4, 5), "Код не принадлежит участнику");
    EXPECT_EQ(f.table.cell(4, 15), "");
    EXPECT_TRUE(f.dialogs.messages.isEmpty());
}

TEST(CodeInfo, SmallTableFailures)
{
    struct Case
    {
        int status;
        QString body;
        bool badChar;
        QString message;
    } cases[] = {
        {0, {}, false, "Сервер Честного знака не доступен или отсутствует интернет"},
        {200, "", false, "ГИС МТ прислала пустой ответ на запрос информации о кодах. Попробуйте позже"},
        {200, "[]", false, "ГИС МТ не вернула сведений ни об одном коде из запроса"},
        {200, "не json", false, "ГИС МТ не вернула сведений ни об одном коде из запроса"},
        {200, R"([1, "x", null, {"cisInfo": 5}])", false, ""},
        {500, "<html>", false, "Ошибка 500 получения информации о кодах. Попробуйте позже"},
        {400, "{}", true,
         "В кодах маркировки 2,  обнаружены не допустимые символы\r\nУдалите эти коды или устраните ошибки. "
         "Далее "
         "проверьте коды заново"},
    };
    for (const Case& c : cases) {
        Fixture f;
        fillTable(f.table, 3);
        if (c.badChar)
            f.table.setCell(1, 1, code(1) + QChar(0x0416));
        if (c.status == 0)
            f.transport.queueNoAnswer();
        else
            f.transport.queue(c.status, c.body);
        checkWholeTable(f.link, f.table, f.dialogs);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(f.dialogs.messages.isEmpty()) << c.body.toStdString();
            EXPECT_EQ(f.table.cell(0, 3), kNotFound);
        } else {
            ASSERT_FALSE(f.dialogs.messages.isEmpty()) << c.body.toStdString();
            EXPECT_EQ(f.dialogs.messages.first().text, c.message);
        }
    }
}

TEST(CodeInfo, ErrorAnswerMarksRefusedCodes)
{
    Fixture f;
    fillTable(f.table, 2);
    QJsonArray answer{QJsonObject{{"cisInfo", QJsonObject{{"cis", code(1)}}},
                                  {"errorMessage", "Неверная ТГ"},
                                  {"productGroup", "otp"}}};
    f.transport.queue(400, QJsonDocument(answer).toJson());
    EXPECT_EQ(InfoRangeCISTrueApi(f.link, f.table, 0, 1, f.dialogs).status, 400);
    EXPECT_EQ(f.table.columnCount(), 5);
    EXPECT_EQ(f.table.cell(1, 3), "ERROR");
    EXPECT_EQ(f.table.cell(1, 4), "Неверная ТГ otp");
    EXPECT_EQ(f.table.header(4), "Описание ошибки");

    Fixture g;
    fillTable(g.table, 2);
    g.transport.queue(401, R"({"error_message":"Доступ запрещен"})");
    checkWholeTable(g.link, g.table, g.dialogs);
    // The service's words once, not a second box about the same failure.
    ASSERT_EQ(g.dialogs.messages.size(), 1);
    EXPECT_EQ(g.dialogs.messages.first().text, "Ошибка (401): Доступ запрещен");
}

TEST(CodeInfo, FailedMiddleBatchAsks)
{
    for (const Answer answer : {Answer::Yes, Answer::No}) {
        EchoTransport t;
        t.statuses = {200, 500, 200};
        GisLink link{&t, Hosts::defaults(), "Authorization: Bearer T", "tobacco", {}, {}};
        ScriptedDialogs dialogs;
        dialogs.queueAnswer(answer);
        CodeTable table;
        fillTable(table, 2500);
        table.setColumnCount(4);
        table.setCell(2400, 3, "ВЫБЫЛ"); // from an earlier check
        QList<QPair<int, int>> progress;
        checkWholeTable(link, table, dialogs,
                        {[&](int v, int m) {
                             progress.append({v, m});
                         },
                         nullptr, nullptr, nullptr});
        ASSERT_EQ(dialogs.messages.size(), 1);
        EXPECT_EQ(dialogs.messages[0].title, "Ошибка проверки статуса");
        EXPECT_EQ(dialogs.messages[0].text,
                  "ОШИБКА 500\r\nНе удалось проверить статус 1000 кодов\r\nПродолжить проверку?");
        EXPECT_EQ(t.calls.size(), answer == Answer::Yes ? 3 : 2);
        EXPECT_EQ(table.cell(0, 3), "В ОБОРОТЕ");
        EXPECT_EQ(table.cell(1500, 3), kNotFound);
        // Rows never asked for keep what they showed.
        EXPECT_EQ(table.cell(2400, 3), answer == Answer::Yes ? "В ОБОРОТЕ" : "ВЫБЫЛ");
        EXPECT_EQ(table.cell(2401, 3), answer == Answer::Yes ? "В ОБОРОТЕ" : "");
        EXPECT_EQ(progress.first(), qMakePair(0, 3));
        EXPECT_EQ(progress.last(), qMakePair(0, 0));
    }
}

TEST(CodeInfo, BodyRules)
{
    EXPECT_EQ(codeInfoBody({" 123456789012345678 ", "a\"b"}),
              QByteArray(R"(["00123456789012345678","a\"b"])"));
    EXPECT_EQ(encodeHistoryCode("a%!b\\\"&'*+-._/,:;=<>?()"),
              "a%25%21b%5C%22%26%27%2A%2B%2D%2E%5F%2F%2C%3A%3B%3D%3C%3E%3F%28%29");
    EXPECT_EQ(eanOfCode("046000000000172ABCDEF"), "4600000000017");
    EXPECT_EQ(eanOfCode(code(1)), "4600000000017");
    EXPECT_EQ(taskArchiveName("../../etc/passwd"), "Task_etcpasswd.zip");
    EXPECT_EQ(taskArchiveName("abc-1"), "Task_abc-1.zip");
    EXPECT_EQ(taskArchiveName("/.."), "");
    EXPECT_EQ(RowMatcher::withoutBrackets("(01)04600000000017(21)ABC"), "010460000000001721ABC");
}

TEST(CodeInfo, Dictionaries)
{
    EXPECT_EQ(LK_Prichina("OWN_USE_EXCISE"), "Списание для собственных нужд с уплатой акциза");
    EXPECT_EQ(LK_Prichina("KM_CANCELATION"), "Списание при трансформации");
    EXPECT_EQ(LK_Prichina("KM_CANCELLATION"), "Аннулирование неиспользованных КМ по инициативе УОТ");
    EXPECT_EQ(LK_Prichina("NEW_ONE"), "NEW_ONE");
    EXPECT_EQ(StatusKM("APPLIED_PAID"), "НАНЕСЕН. ОПЛАЧЕН");
    EXPECT_EQ(StatusKM("WAIT_SHIPMENT"), "Ожидает приемку");
    EXPECT_EQ(StatusExText("EMPTY"), "");
    EXPECT_EQ(TipUpak("ATK"), "Агрегированный таможенный код (ATK)");
    EXPECT_EQ(TipUpak("XX"), "Не определен (XX)");
    EXPECT_EQ(EmissionType("COMMISSION"), "Принят на комиссию (COMMISSION)");
    EXPECT_EQ(EmissionType("REAPPLY"), "REAPPLY");
    EXPECT_EQ(TovarGruppa("clothes"), "Одежда, белье");
    EXPECT_EQ(TovarGruppa("x"), "Не определена");
    EXPECT_EQ(PackLevelText("show-pack"), "Шоу-пак (show-pack)");
    EXPECT_EQ(CodeTypeText("q"), "Не известный код");
    EXPECT_EQ(isoDateTimeWide("2024-05-06T07:08:09Z"), "06.05.2024  07:08");
    EXPECT_EQ(isoDateTimeNarrow("2024-05-06T07:08:09Z"), "06.05.2024 07:08");
    EXPECT_EQ(isoDate("2024-05"), "");
}

TEST(CodeInfo, HistoryOldestFirst)
{
    const QString answer = R"([
        {"operationDate":"2024-03-01T10:00:00Z","status":"INTRODUCED","docId":"d3"},
        {"operationDate":"2024-02-01T10:00:00Z","status":"APPLIED","docId":"d2"},
        {"operationDate":"2024-01-01T10:00:00Z","status":"EMITTED"}])";
    const InfoLines lines =
        historyLines(answer, [](const QString& id) { return id == "d2" ? "Агрегация" : ""; });
    QStringList texts;
    for (const InfoLine& l : lines)
        texts << l.text;
    ASSERT_EQ(texts.size(), 2 + 1 + 3 + 2);
    EXPECT_EQ(texts[2], "01.01.2024 10:00  Статус:               ВЫПУЩЕН");
    EXPECT_EQ(texts[3], "01.02.2024 10:00  Статус:               НАНЕСЕН (ОПЛАЧЕН)");
    EXPECT_EQ(texts[4], "                  Документ:             Агрегация");
    EXPECT_EQ(texts[5], "                  ID документа:         d2");
    EXPECT_EQ(texts[6], "01.03.2024 10:00  Статус:               В ОБОРОТЕ");
    const InfoLines none = historyLines("{}", {});
    EXPECT_EQ(none.last().text, "ИСТОРИЯ КОДА МАРКИРОВКИ НЕ НАЙДЕНА В СИСТЕМЕ");
    EXPECT_EQ(none.last().ink, Ink::Red);
}

TEST(CodeInfo, SingleCodePrint)
{
    Fixture f;
    const QString name(230, QChar(0x0416));
    QJsonArray answer{result(code(1), {{"productName", name},
                                       {"parent", "P"},
                                       {"productGroup", "tobacco"},
                                       {"statusEx", "EMPTY"},
                                       {"withdrawReason", "OWN_USE_EXCISE"},
                                       {"applicationDate", "2024-05-06T07:08:09Z"}})};
    f.transport.queue(200, QJsonDocument(answer).toJson());
    f.transport.queue(200, "[]");
    const SingleInfo s = InfoOneKM(f.link, code(1), f.dialogs);
    ASSERT_TRUE(s.shown);
    EXPECT_EQ(s.ean, "4600000000017");
    QStringList texts;
    for (const InfoLine& l : s.lines)
        texts << l.text;
    EXPECT_EQ(texts[0], "           ИНФОРМАЦИЯ О КОДЕ МАРКИРОВКИ");
    EXPECT_EQ(texts[1], "         " + code(1));
    EXPECT_TRUE(texts.contains(padLabel("АГРЕГИРОВАН В УПАКОВКУ:") + "P"));
    EXPECT_TRUE(texts.contains(padLabel("Наименование товара:") + name.left(100)));
    EXPECT_TRUE(texts.contains(QString(40, ' ') + name.mid(200)));
    EXPECT_TRUE(
        texts.contains(padLabel("Причина выбытия:") + "Списание для собственных нужд с уплатой акциза"));
    EXPECT_TRUE(texts.contains(padLabel("Дата нанесения:") + "06.05.2024  07:08"));
    EXPECT_FALSE(texts.join("\n").contains("Расширенный статус КИ:"));
    const auto status = std::find_if(s.lines.begin(), s.lines.end(), [](const InfoLine& l) {
        return l.text.startsWith("Статус товара/КИ:");
    });
    ASSERT_NE(status, s.lines.end());
    EXPECT_EQ(status->ink, Ink::Green);
    EXPECT_EQ(status->text, padLabel("Статус товара/КИ:") + "В ОБОРОТЕ (INTRODUCED)");
    EXPECT_TRUE(f.transport.calls[1].url.endsWith("/cises/history?cis=" + encodeHistoryCode(code(1))));
    EXPECT_EQ(f.transport.calls[1].keepAlive, kKeepAliveCodeInfo);

    Fixture g;
    g.transport.queue(404, R"({"error_message":"нет"})");
    EXPECT_FALSE(InfoOneKM(g.link, code(1), g.dialogs).shown);
    EXPECT_EQ(g.dialogs.lastText(), "Ошибка: нет");
}

TEST(CodeInfo, ScannedCodeHistoryAsksForTheWholeCode)
{
    Fixture f;
    const QString scanned = QStringLiteral("0104600000000017215a&b+c%\x1d"
                                           "93AbCd");
    InfoOneCIS(f.link, scanned, f.dialogs);
    ASSERT_FALSE(f.transport.calls.isEmpty());
    const QString url = f.transport.calls.last().url;
    ASSERT_TRUE(url.contains("/cises/history?cis=")) << url.toStdString();
    EXPECT_EQ(QUrlQuery(QUrl(url)).queryItemValue("cis", QUrl::FullyDecoded), scanned);
}

TEST(CodeInfo, ProductInfo)
{
    const ProductInfo limited =
        productInfoLines(429, "", "content-type: x\r\nRetry-After: 42\r\n", "04600000000017", true);
    EXPECT_EQ(limited.message,
              "Информация по GTIN, не принадлежащих производителю, ограничена со стороны GS1\r\n"
              "Следующий запрос будет возможен через 42 сек.");
    EXPECT_EQ(limited.lines.last().text,
              "ВНИМАНИЕ! ОГРАНИЧЕНИЕ GS1 Rus!!! СЛЕДУЮЩИЙ ЗАПРОС ВОЗМОЖЕН ЧЕРЕЗ 42 сек.");
    EXPECT_EQ(retryAfterSeconds("Retry-After: soon\r\n"), 0);
    const ProductInfo none = productInfoLines(200, "{}", "", "04600000000017", false);
    EXPECT_EQ(none.ean, "4600000000017");
    EXPECT_EQ(none.lines.last().text, "ГЛОБАЛЬНЫЙ КОД ТОВАРА НЕ ЗАРЕГИСТРИРОВАН В ГС1!");
    EXPECT_EQ(productInfoLines(200, "[1]", "", "1", true).message, "Ошибка в структуре принятых данных");
    EXPECT_EQ(productInfoLines(503, "", "", "1", true).message.left(37),
              "Ошибка получения данных из GS1 rus (5");
    const ProductInfo card = productInfoLines(
        200,
        R"({"result":[{"good_name":"Сигареты","good_id":7,"identified_by":[{"type":"gtin","value":"046","level":"box","multiplier":10}]}]})",
        "", "046", true);
    QStringList texts;
    for (const InfoLine& l : card.lines)
        texts << l.text;
    EXPECT_TRUE(texts.contains(padLabel("Наименование товара:") + "Сигареты"));
    EXPECT_TRUE(texts.contains(padLabel("ID товара в каталоге:") + "7"));
    EXPECT_TRUE(texts.contains(padLabel("Уровень упаковки:") + "Транспортная (box) 10 шт."));
    EXPECT_TRUE(texts.contains(QString(77, '=')));

    Hosts h = Hosts::defaults();
    const QString ace = nkProductUrl(h, "046");
    EXPECT_TRUE(ace.startsWith("https://xn--") && ace.endsWith(".xn--p1ai/v3/product?gtin=046"))
        << ace.toStdString();
    h.nk = "127.0.0.1:8443/nk";
    EXPECT_EQ(nkProductUrl(h, "046"), "https://127.0.0.1:8443/nk/v3/product?gtin=046");
    QString refusal;
    EXPECT_EQ(gtinForGs1Check("123456789012345678", &refusal), "");
    EXPECT_TRUE(refusal.startsWith("В ГС1 rus отсутствует информация"));
    EXPECT_EQ(gtinForGs1Check("046000000000172ABCDEF", &refusal), "04600000000017");
    EXPECT_EQ(gtinForGs1Check(code(1), &refusal), "4600000000017");
    EXPECT_EQ(gtinOfScannedCode("(01)04600000000017(21)ABC"), "4600000000017");
}

TEST(CodeInfo, SearchAndTasks)
{
    SearchFilter f;
    f.status = 3;
    f.gtin = "04600000000017";
    f.aggregated = 2;
    f.inn = "7700000000";
    f.productGroup = "tobacco";
    EXPECT_EQ(
        searchBody(f, "2019-01-01T00:00:00.000Z", QString(28, '0')),
        QByteArray(
            R"({"filter":{"states":[{"status":"INTRODUCED"}],"gtins":["04600000000017"],"isAggregated":false,)"
            R"("ownerInns":["7700000000"],"productGroups":["tobacco"]},"pagination":{"perPage":1000,)"
            R"("lastEmissionDate":"2019-01-01T00:00:00.000Z","sgtin":"0000000000000000000000000000","direction":1}})"));
    f.inn = "0123456789"; // a leading zero stays, and the body stays JSON
    f.byProducer = true;
    EXPECT_TRUE(searchBody(f, "", "").contains(R"("producerInns":["0123456789"])"));
    EXPECT_TRUE(QJsonDocument::fromJson(searchBody(f, "", "")).isObject());
    f.inn = "1,2]";
    EXPECT_FALSE(searchBody(f, "", "").contains("producerInns"));
    const SearchPage p = readSearchPage(
        R"({"isLastPage":false,"result":[{"cis":"C1","status":"EMITTED","parent":"0104600000000017ABCDEFGHI","emissionDate":"2024-05-06T07:08:09Z","sgtin":"S1"},{"uitu":"U2","emissionDate":"2024-05-06"}]})");
    ASSERT_TRUE(p.ok);
    EXPECT_FALSE(p.last);
    EXPECT_EQ(p.rows[0][4], "УПАКОВАН! АТК=0104600000000017ABCDEFGHI");
    EXPECT_EQ(p.rows[0][9], "06.05.2024 07:08");
    EXPECT_EQ(p.rows[1][1], "U2");
    EXPECT_EQ(p.rows[1][9], "06.05.2024 ");
    EXPECT_EQ(p.firstSgtin, "S1");
    EXPECT_FALSE(readSearchPage("oops").ok);

    TaskRequest t;
    QString msg;
    bool clear = false;
    EXPECT_TRUE(taskBody(t, "7700000000", "tobacco", &msg, &clear).isEmpty());
    EXPECT_EQ(msg, "Вы не указали упаковки, по которым хотите получить остатки");
    t.unit = t.level2 = true;
    t.gtin = "46000000x0017";
    EXPECT_TRUE(taskBody(t, "7700000000", "tobacco", &msg, &clear).isEmpty());
    EXPECT_EQ(msg, "Введенный GTIN должен быть числом");
    EXPECT_TRUE(clear);
    t.gtin = "4600000000017";
    t.status = 2;
    const QByteArray body = taskBody(t, "7700000000", "ncp", &msg, &clear);
    ASSERT_TRUE(body.endsWith("}\r\n"));
    const QJsonObject o = QJsonDocument::fromJson(body).object();
    EXPECT_EQ(o["productGroupCode"].toString(), "16");
    const QJsonObject params = QJsonDocument::fromJson(o["params"].toString().toUtf8()).object();
    EXPECT_EQ(params["packageType"].toArray(), (QJsonArray{"UNIT", "LEVEL2"}));
    EXPECT_EQ(params["includeGtin"].toArray(), QJsonArray{"04600000000017"});
    EXPECT_EQ(params["status"].toString(), "INTRODUCED");
    const TaskList list = readTaskList(
        R"({"list":[{"id":"1","available":"AVAILABLE","generationStartDate":"2024-05-06T07:08:09Z"},{"id":"2","available":"FAILED","errorMessage":"x"}]})",
        false);
    ASSERT_EQ(list.rows.size(), 1);
    EXPECT_EQ(list.rows[0][5], "06.05.2024  07:08");
    EXPECT_EQ(list.captions.last(), "");
    EXPECT_EQ(readTaskList(R"({"list":[{"id":"2","available":"FAILED","errorMessage":"x"}]})", true)
                  .captions.last(),
              "Ошибка");
}

TEST(CodeInfo, MalformedAnswersNeverCrash)
{
    QString huge = "[";
    for (int i = 0; i < 200000; ++i)
        huge += "{\"cisInfo\":{\"cis\":\"x\",\"child\":[1,2,3]}},";
    huge += "1]";
    const QStringList bodies = {
        "",
        "\xff\xfe",
        "{\"results\": 5}",
        "[{\"cisInfo\": []}]",
        "[{\"cisInfo\": {\"cis\": 5, \"status\": {}, \"child\": \"x\", \"certDoc\": [5]}}]",
        "[{\"cisInfo\": {\"cis\": \"" + code(0) + "\", \"maxRetailPrice\": [], \"markWithdraw\": \"yes\"}}]",
        "{\"error_message\": 5}",
        huge};
    for (const QString& b : bodies) {
        for (int status : {200, 400}) {
            Fixture f;
            fillTable(f.table, 3);
            f.transport.queue(status, b);
            checkWholeTable(f.link, f.table, f.dialogs);
            EXPECT_EQ(f.table.rowCount(), 3);
            for (int r = 0; r < 3; ++r)
                EXPECT_FALSE(f.table.cell(r, 3).isEmpty());
        }
        codeInfoLines(b);
        historyLines(b, {});
        scannedInfoLines(b);
        productInfoLines(200, b, {}, "1", false);
        readSearchPage(b);
        readTaskList(b, true);
        taskRow(b);
    }
}
