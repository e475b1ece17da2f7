/*
 * Tests the SUZ client and its order-line, code-download, report and registry helpers against
 * scripted doubles: a ManualClock fixed at one instant, ScriptedDialogs with queued answers, and a
 * ScriptedTransport that records every call and hands out queued responses. SuzFixture writes the
 * INI keys the client reads, attaches the transport, calls load(), and swaps signIn and
 * statusShown for lambdas that count sign-ins and collect status texts. Each test queues one
 * response per request it expects, in the order the client should send them. It then checks the
 * recorded URLs, headers and bodies, the returned values, the last status or dialog text and the
 * files written to disk.
 */
#include "suz/SuzClient.h"
#include "codes/XlsxTableReader.h"
#include "core/AppPaths.h"
#include "core/Clock.h"
#include "core/Cp1251.h"
#include "core/IniFile.h"
#include "doubles/ManualClock.h"
#include "doubles/ScriptedDialogs.h"
#include "doubles/ScriptedTransport.h"
#include "gismt/GisSession.h"
#include "net/Network.h"
#include "signature/CertificateStore.h"
#include "support/TestUtil.h"
#include "suz/OrderLines.h"
#include "suz/RegistryWorkbook.h"
#include "suz/SuzSettings.h"
#include "suz/SuzTexts.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <xlsxwriter.h>

using namespace suz;

namespace {

// Taxpayer number used as the INI section for connection keys, as the token key in the session and
// as the suffix of description and folder names.
const QString kInn = QStringLiteral("7700000000");
const QString kOrder = QStringLiteral("3f2a1b4c-0000-4000-8000-000000000001");
// Fourteen-digit GTIN, already in the padded form the order body sends.
const QString kGtin = QStringLiteral("04600000000017");

// Builds a whole client stack on a temporary directory; members are initialised in declaration
// order, so dir must come before paths and paths and clock before net, session and client.
struct SuzFixture
{
    // Root for the INI file, secret store, certificates and program folder; it is deleted with the
    // fixture, so tests never share files.
    QTemporaryDir dir;
    AppPaths paths{dir.path()};
    ManualClock clock{QDateTime(QDate(2026, 3, 10), QTime(12, 0), QTimeZone::utc())};
    ScriptedDialogs dialogs;
    // Tokens go to a FileSecretStore inside the temporary directory, which is what lets the
    // connection test show they stay out of the INI file.
    net::Network net{paths, clock,
                     std::make_unique<net::FileSecretStore>(dir.filePath(QStringLiteral("s/s.json")))};
    CertificateStore certificates{dir.filePath(QStringLiteral("certs")), dialogs};
    gismt::GisSession session{net, certificates, dialogs, clock};
    net::ScriptedTransport transport;
    SuzClient client{session};
    // Collects every non-empty status text the client reports, oldest first.
    QStringList statuses;
    // Counts signIn calls; the count is also the suffix of the fake token handed out, so the first
    // sign-in yields client-token-1.
    int signIns = 0;

    // group is stored as CRPT/TG; the tests use 0 for the tobacco group and 1 for otp.
    explicit SuzFixture(int group = 0)
    {
        // The INI keys are written before load() so that load() reads this taxpayer number,
        // connection id and OMS id.
        IniFile ini(paths.iniFile());
        ini.writeString(QStringLiteral("Ovner"), QStringLiteral("INN"), kInn);
        ini.writeInteger(QStringLiteral("CRPT"), QStringLiteral("TG"), group);
        ini.writeString(kInn, QStringLiteral("IdConnect"), QStringLiteral("conn-1"));
        ini.writeString(kInn, QStringLiteral("OMS_ID"), QStringLiteral("oms-1"));
        // The transport is attached before load(), so no request made during or after loading can
        // reach the real network.
        client.transport = &transport;
        client.load();
        // Replaced after load(), so each sign-in only increments the counter and returns a
        // numbered token with the second member left empty.
        client.signIn = [this](const QString&, const QString&) {
            ++signIns;
            return QPair<QString, QString>{QStringLiteral("client-token-%1").arg(signIns), QString()};
        };
        // Empty texts are dropped, so lastStatus() returns the most recent meaningful message
        // rather than a clearing call.
        client.statusShown = [this](const QString& t, bool) {
            if (!t.isEmpty())
                statuses << t;
        };
    }
    QString lastStatus() const { return statuses.isEmpty() ? QString() : statuses.last(); }
    // Returns, in call order, the URLs of recorded calls whose URL contains prefix.
    QStringList paths_(const QString& prefix) const
    {
        QStringList out;
        for (const net::ApiCall& c : transport.calls)
            if (c.url.contains(prefix))
                out << c.url;
        return out;
    }
};

// Makes n order lines with distinct GTINs: "046000000" plus i padded to five digits, so i = 7
// gives 04600000000007, fourteen digits in all.
QList<OrderLine> lines(int n, const QString& quantity = QStringLiteral("5"))
{
    QList<OrderLine> out;
    for (int i = 0; i < n; ++i) {
        OrderLine l;
        l.gtin = QStringLiteral("046000000%1").arg(i, 5, 10, QLatin1Char('0'));
        l.quantity = quantity;
        out << l;
    }
    return out;
}

// Compact serialisation, so a scripted answer is one line of JSON.
QString json(const QJsonObject& o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Makes a table row of col::Count empty cells with only order id, GTIN, status, ordered and
// available filled, the shape the download and close methods read.
QStringList row(const QString& status, const QString& ordered, const QString& available,
                const QString& order = kOrder, const QString& gtin = kGtin)
{
    QStringList r(col::Count);
    r[col::OrderId] = order;
    r[col::Gtin] = gtin;
    r[col::Status] = status;
    r[col::Ordered] = ordered;
    r[col::Available] = available;
    return r;
}

} // namespace

// Expects the body byte for byte: fixed member order, quantity as a JSON number, and quotes,
// backslashes and newlines escaped while Cyrillic stays raw UTF-8.
TEST(SuzOrderLines, BodyHasTheFixedMemberOrderAndRealEscaping)
{
    OrderLine l;
    // orderBody is expected to pad this 13-digit GTIN to 04600000000017.
    l.gtin = QStringLiteral("4600000000017"); // 13 digits: ordered with a leading zero
    l.quantity = QStringLiteral("150000");
    l.price = QStringLiteral("189,00");
    OrderAttributes a{QStringLiteral("TK-\"33\""), QStringLiteral("Россия"), QStringLiteral("1\\2"),
                      QStringLiteral("line\nbreak")};
    EXPECT_EQ(QString::fromUtf8(orderBody({l}, QStringLiteral("tobacco"), a)),
              QStringLiteral(
                  "{\"products\":[{\"gtin\":\"04600000000017\",\"quantity\":150000,\"serialNumberType\":"
                  "\"OPERATOR\",\"templateId\":4,\"cisType\":\"UNIT\",\"attributes\":{\"mrp\":\"189,00\"}}],"
                  "\"productGroup\":\"tobacco\",\"attributes\":{\"releaseMethodType\":\"PRODUCTION\","
                  "\"factoryId\":\"TK-\\\"33\\\"\",\"factoryCountry\":\"Россия\",\"productCode\":\"1\\\\2\","
                  "\"productDescription\":\"line\\nbreak\"}}"));
    // Every body is valid JSON that reads back to the same values.
    const QJsonObject o = QJsonDocument::fromJson(orderBody({l}, QStringLiteral("tobacco"), a)).object();
    EXPECT_EQ(o["attributes"].toObject()["factoryId"].toString(), a.factoryId);
    // With an empty second argument the close body holds only orderId.
    EXPECT_EQ(QString::fromUtf8(closeBody(kOrder, QString())),
              QStringLiteral("{\"orderId\":\"") + kOrder + "\"}");
}

// Maps each product group and code-type index to the expected templateId and cisType; the table
// lists only these pairs.
TEST(SuzOrderLines, TemplateByGroupAndCodeType)
{
    struct Case
    {
        const char* group;
        int type;
        int templateId;
        const char* cis;
    } cases[] = {{"tobacco", 0, 4, "UNIT"}, {"tobacco", 1, 3, "GROUP"}, {"tobacco", 2, 3, "SET"},
                 {"otp", 0, 15, "UNIT"},    {"otp", 2, 14, "SET"},      {"ncp", 0, 22, "UNIT"},
                 {"ncp", 1, 21, "GROUP"}};
    for (const Case& c : cases) {
        OrderLine l;
        l.gtin = kGtin;
        l.quantity = QStringLiteral("1");
        // c.type indexes kCodeTypes, so 0, 1 and 2 stand for the first three code types in that
        // list.
        l.codeType = kCodeTypes[c.type];
        const QJsonObject o = QJsonDocument::fromJson(orderBody({l}, QLatin1String(c.group), {})).object();
        const QJsonObject p = o["products"].toArray()[0].toObject();
        EXPECT_EQ(p["templateId"].toInt(), c.templateId) << c.group << c.type;
        EXPECT_EQ(p["cisType"].toString(), QLatin1String(c.cis)) << c.group << c.type;
        // Only tobacco lines carry per-product attributes, and only the otp order carries
        // createMethodType in its top-level attributes.
        EXPECT_EQ(p.contains("attributes"), QLatin1String(c.group) == QLatin1String("tobacco"));
        EXPECT_EQ(o["attributes"].toObject().contains("createMethodType"),
                  QLatin1String(c.group) == QLatin1String("otp"));
    }
}

// checkOrderLines returns an empty string when the lines pass and otherwise the first message to
// show; createOrders must reject the same input before any order request.
TEST(SuzOrderLines, QuantitiesAndLineCountAreCheckedBeforeAnythingIsSent)
{
    // 150000 is accepted, so the per-GTIN limit is inclusive; 150001 on the next check fails.
    EXPECT_EQ(checkOrderLines(lines(3, QStringLiteral("150000"))), QString());
    const QString zero = QStringLiteral("Количество заказываемых кодов не должно быть нулевым");
    // Zero, text, a negative number and an empty field all fall under the single non-zero quantity
    // message.
    for (const char* q : {"0", "abc", "-3", ""})
        EXPECT_EQ(checkOrderLines(lines(1, QLatin1String(q))), zero) << q;
    EXPECT_EQ(checkOrderLines(lines(1, QStringLiteral("150001"))),
              QStringLiteral("Количество кодов по одному GTIN не должно превышать 150 000"));
    // Only the message prefix is compared for 1001 lines.
    EXPECT_TRUE(
        checkOrderLines(lines(1001)).startsWith(QStringLiteral("Количество заказов не может превышать 100")));

    SuzFixture f;
    for (const QList<OrderLine>& bad :
         {lines(1001), lines(2, QStringLiteral("150001")), lines(1, QStringLiteral("abc"))}) {
        QList<OrderLine> l = bad;
        // Only the ping answer is queued, so any order request that got past validation would show
        // up in transport.calls and fail the loop below.
        f.transport.queue(200, QStringLiteral("{}")); // the ping of the connection check
        EXPECT_FALSE(f.client.createOrders(l, {}, {}).ok);
        for (const net::ApiCall& c : f.transport.calls)
            EXPECT_FALSE(c.url.contains(QLatin1String("/api/v3/order?"))) << "an order went out";
    }
}

// Twelve lines become an order of ten and an order of two, posted in input order after the user
// confirms the count.
TEST(SuzOrderLines, TwelveLinesMakeTwoOrdersInFileOrder)
{
    SuzFixture f;
    QList<OrderLine> l = lines(12);
    l[11].gtin = QStringLiteral("4600000000999");
    l[10].codeType = kCodeTypes[1];
    f.transport.queue(200, QStringLiteral("{}")); // ping
    f.transport.queue(200, QStringLiteral("{\"orderId\":\"a-1\",\"expectedCompleteTimestamp\":30000}"));
    f.transport.queue(200, QStringLiteral("{\"orderId\":\"a-2\",\"expectedCompleteTimestamp\":30000}"));
    // One Yes answer for the confirmation; the expected text has two spaces before the last word.
    f.dialogs.queueAnswer(Answer::Yes); // "Создаем 2  заказов?"
    const SuzClient::Created created = f.client.createOrders(l, {}, QStringLiteral("0,00"));
    ASSERT_TRUE(created.ok);
    EXPECT_EQ(created.ids, (QStringList{"a-1", "a-2"}));
    EXPECT_TRUE(f.dialogs.messages.first().text.endsWith(QStringLiteral("Создаем 2  заказов?")));
    // One ping plus two order posts.
    ASSERT_EQ(f.transport.calls.size(), 3);
    const net::ApiCall& first = f.transport.calls[1];
    EXPECT_EQ(first.contentType, QStringLiteral("application/json"));
    // Besides the content type field, the explicit header carries charset=UTF-8.
    EXPECT_TRUE(first.headers.contains(QStringLiteral("Content-Type: application/json;charset=UTF-8")));
    const QJsonArray a = QJsonDocument::fromJson(first.body).object()["products"].toArray();
    const QJsonArray b = QJsonDocument::fromJson(f.transport.calls[2].body).object()["products"].toArray();
    ASSERT_EQ(a.size(), 10);
    ASSERT_EQ(b.size(), 2);
    EXPECT_EQ(a[0].toObject()["gtin"].toString(), l[0].gtin);
    EXPECT_EQ(b[0].toObject()["cisType"].toString(), QStringLiteral("GROUP"));
    EXPECT_EQ(b[1].toObject()["gtin"].toString(), QStringLiteral("04600000000999"));
    // createOrders writes the padded GTIN back into the caller's list, so l is changed by the
    // call.
    EXPECT_EQ(l[11].gtin, QStringLiteral("04600000000999"));
    EXPECT_EQ(f.lastStatus(), QStringLiteral("В системе создан заказ № a-2"));
}

// Eleven lines make two orders; the first succeeds and the second is refused with 400.
TEST(SuzOrderLines, OrdersCreatedBeforeAFailureAreReported)
{
    SuzFixture f;
    QList<OrderLine> l = lines(11);
    f.transport.queue(200, QStringLiteral("{}"));
    f.transport.queue(200, QStringLiteral("{\"orderId\":\"a-1\"}"));
    f.transport.queue(
        400, QStringLiteral("{\"fieldErrors\":[{\"fieldName\":\"products[0].gtin\",\"fieldError\":\"GTIN "
                            "не найден\"}],\"globalErrors\":[\"Заказ отклонен\"]}"));
    const SuzClient::Created created = f.client.createOrders(l, {}, {});
    EXPECT_FALSE(created.ok);
    // The id created before the failure is still returned, so the caller knows which order exists.
    EXPECT_EQ(created.ids, QStringList{"a-1"});
    // Field errors come first, then global errors, concatenated with no separator.
    EXPECT_EQ(f.lastStatus(),
              QStringLiteral("Ошибка создания заказа (400). Описание: GTIN не найденЗаказ отклонен"));
    EXPECT_TRUE(f.dialogs.lastText().contains(QStringLiteral("a-1")));
}

// Semicolon-separated text files: the first field is the GTIN and the second the quantity, and
// extra fields are ignored.
TEST(SuzOrderLines, TextFileLoadsLinesAndWarnsOfAnotherLayout)
{
    QTemporaryDir dir;
    const QString good = dir.filePath("good.csv"), odd = dir.filePath("odd.csv");
    testutil::writeAll(good, "04600000000017;10;x\r\n04600000000024;20\r\n");
    // CP1251 with LF line ends; the second line has a non-digit GTIN.
    testutil::writeAll(odd, cp1251::encode(QStringLiteral("4600000000017;5\nГТИН;7\n")));
    const LoadedLines a = readTextOrderFile(good, kReleaseMethods[1], kCodeTypes[2]);
    ASSERT_TRUE(a.ok);
    ASSERT_EQ(a.lines.size(), 2);
    EXPECT_TRUE(a.warning.isEmpty());
    EXPECT_EQ(a.lines[1].gtin, QStringLiteral("04600000000024"));
    EXPECT_EQ(a.lines[1].quantity, QStringLiteral("20"));
    // The release method and code type passed in are set on every loaded line.
    EXPECT_EQ(a.lines[0].release, kReleaseMethods[1]);
    EXPECT_EQ(a.lines[0].codeType, kCodeTypes[2]);
    const LoadedLines b = readTextOrderFile(odd, kReleaseMethods[0], kCodeTypes[0]);
    // A line that does not look like a GTIN is still loaded as it stands, but the result carries
    // kMsgBadOrderFile as a warning.
    EXPECT_EQ(b.warning, kMsgBadOrderFile);
    ASSERT_EQ(b.lines.size(), 2);
    EXPECT_EQ(b.lines[1].gtin, QStringLiteral("ГТИН"));
    // Loaded lines keep the GTIN as written; padding to 14 digits is left to orderGtin.
    EXPECT_EQ(orderGtin(b.lines[0].gtin), QStringLiteral("04600000000017"));
    // A missing file gives ok == false.
    EXPECT_FALSE(readTextOrderFile(dir.filePath("none.csv"), {}, {}).ok);

    // Descriptions: the table file first, else the participant's description file.
    testutil::writeAll(dir.filePath("GTINTarvenkol_7700000000.csv"),
                       cp1251::encode("№;GTIN;Наименование\r\n1;04600000000017;\"Ява\"\r\n"));
    testutil::writeAll(dir.filePath("GTINTarvenkol_7700000000.ini"),
                       cp1251::encode("[04600000000024]\r\nname=Прима\r\n"));
    // The description comes from the name column of the CSV table, or else from the name key of
    // the GTIN's section in the INI file; an unknown GTIN gives an empty string.
    EXPECT_EQ(describedGtin(dir.path(), kInn, "04600000000017"), QStringLiteral("Ява"));
    EXPECT_EQ(describedGtin(dir.path(), kInn, "04600000000024"), QStringLiteral("Прима"));
    EXPECT_EQ(describedGtin(dir.path(), kInn, "04600000000031"), QString());
}

// Builds a real xlsx with libxlsxwriter: column A is the quantity, B the GTIN and C the name.
TEST(SuzOrderLines, SpreadsheetRowsWithAQuantityBecomeLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("order.xlsx");
    {
        // A sheet as a user fills it: heading, a row without a quantity in between.
        lxw_workbook* wb = workbook_new(path.toUtf8().constData());
        lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
        const QList<QStringList> cells{{"Количество", "GTIN", "Наименование"},
                                       {"12", kGtin, "Сигареты \"Ява\""},
                                       {"  ", "04600000000024", "пропуск"},
                                       {"3", "4600000000031", ""}};
        for (int r = 0; r < cells.size(); ++r)
            for (int c = 0; c < 3; ++c)
                worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), cells[r][c].toUtf8().constData(),
                                       nullptr);
        // The workbook is written only on close, so it must close before it is read.
        ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    }
    const LoadedLines l = readSheetOrderFile(path, kReleaseMethods[0], kCodeTypes[1]);
    ASSERT_TRUE(l.ok);
    // The heading row and the row whose quantity is only spaces are skipped, leaving two lines.
    ASSERT_EQ(l.lines.size(), 2);
    EXPECT_EQ(l.lines[0].quantity, QStringLiteral("12"));
    EXPECT_EQ(l.lines[0].gtin, kGtin);
    EXPECT_EQ(l.lines[0].description, QStringLiteral("Сигареты \"Ява\""));
    EXPECT_EQ(l.lines[1].codeType, kCodeTypes[1]);
    testutil::writeAll(dir.filePath("broken.xlsx"), "not a workbook");
    // A file that is not a workbook gives ok == false, not an empty success.
    EXPECT_FALSE(readSheetOrderFile(dir.filePath("broken.xlsx"), {}, {}).ok);
}

// TZ is set to another zone so the expected Moscow times show that the output does not follow the
// process's local zone.
TEST(SuzOrderList, RowsOfTheGroupNewestFirstInMoscowTime)
{
    qputenv("TZ", "America/New_York");
    SuzFixture f; // tobacco; now 2026-03-10 12:00 UTC
    const qint64 now = f.clock.now().toMSecsSinceEpoch();
    auto buffer = [](const char* gtin, const char* status) {
        return QJsonObject{{"gtin", gtin},      {"bufferStatus", status}, {"totalCodes", 100},
                           {"totalPassed", 40}, {"availableCodes", 60},   {"rejectionReason", "нет \"МРЦ\""}};
    };
    auto order = [](const char* id, const char* status, qint64 created, const char* group,
                    QJsonArray buffers) {
        return QJsonObject{{"orderId", id},
                           {"orderStatus", status},
                           {"createdTimestamp", created},
                           {"productGroup", group},
                           {"buffers", buffers}};
    };
    // Five orders that test the filters: one otp order outside the fixture's group, two rejected
    // orders of different ages, and one order with two buffers.
    const QJsonArray infos{
        order("old", "READY", now - 7200 * 1000, "tobacco",
              {buffer("04600000000017", "ACTIVE"), buffer("04600000000024", "DECLINED")}),
        order("new", "READY", now - 60 * 1000, "tobacco", {buffer("04600000000031", "WHATEVER")}),
        order("otp", "READY", now, "otp", {buffer("04600000000048", "ACTIVE")}),
        order("rej-young", "REJECTED", now - 3600 * 1000, "tobacco", {buffer("04600000000055", "REJECTED")}),
        order("rej-old", "REJECTED", now - 90000LL * 1000, "tobacco", {buffer("04600000000062", "REJECTED")}),
    };
    f.transport.queue(200, QStringLiteral("{}"));
    // The first answer is the ping; the second is the order list.
    f.transport.queue(200, json({{"omsId", "oms-1"}, {"orderInfos", infos}}));
    const SuzClient::OrderList list = f.client.readOrders();
    // TZ is reset right after the call, so a failing assertion below cannot leave it set.
    qunsetenv("TZ");
    ASSERT_TRUE(list.ok);
    QStringList ids, words;
    for (const QStringList& r : list.rows)
        ids << r[col::OrderId], words << r[col::Status];
    // One row per buffer, newest order first; the otp order is dropped, and so is rej-old at 90000
    // s (25 h) old, while rej-young at 3600 s is kept.
    EXPECT_EQ(ids, (QStringList{"new", "rej-young", "old", "old"}));
    // ACTIVE, DECLINED and REJECTED map to fixed words, and an unknown buffer status maps to the
    // undetermined word.
    EXPECT_EQ(words, (QStringList{"Неопределенно", "Отклонен", "Активен", "Отклонен"}));
    // The number column counts rows from 1 after sorting.
    EXPECT_EQ(list.rows[0][col::Number], QStringLiteral("1"));
    EXPECT_EQ(list.rows[3][col::Number], QStringLiteral("4"));
    // 11:59 UTC is 14:59 in Moscow.
    EXPECT_EQ(list.rows[0][col::Time], QStringLiteral("10.03.2026  14:59"));
    EXPECT_EQ(list.rows[2][col::Ordered], QStringLiteral("100"));
    EXPECT_EQ(list.rows[2][col::Passed], QStringLiteral("40"));
    EXPECT_EQ(list.rows[2][col::Available], QStringLiteral("60"));
    EXPECT_EQ(list.rows[2][col::Reason], QStringLiteral("нет \"МРЦ\""));
}

TEST(SuzOrderList, NothingOfTheGroupSaysSo)
{
    // With group 1, a list holding only a tobacco order is still ok but has no rows, and the user
    // is told that no orders are available.
    SuzFixture f(1); // otp
    f.transport.queue(200, QStringLiteral("{}"));
    f.transport.queue(200, json({{"omsId", "oms-1"},
                                 {"orderInfos", QJsonArray{QJsonObject{{"orderId", "x"},
                                                                       {"productGroup", "tobacco"},
                                                                       {"buffers", QJsonArray{}}}}}}));
    const SuzClient::OrderList list = f.client.readOrders();
    EXPECT_TRUE(list.ok);
    EXPECT_TRUE(list.rows.isEmpty());
    EXPECT_EQ(f.dialogs.lastText(), QStringLiteral("У Вас нет ни одного доступного заказа!"));
}

// A 401 on the ping with a stored token leads to one sign-in, a second ping, and the real request
// sent with the new token.
TEST(SuzConnection, StaleTokenSignsInOnceChecksAgainThenSends)
{
    SuzFixture f;
    f.transport.queue(401, QStringLiteral("{\"globalErrors\":[\"Токен устарел\"]}")); // ping, stale token
    f.transport.queue(200, QStringLiteral("{}"));                                     // second ping
    f.transport.queue(200, QStringLiteral("{\"orderInfos\":[]}"));
    // The token is stored before load(), so load() picks it up and the first ping carries it.
    f.session.storeSuzToken(kInn, QStringLiteral("stale"));
    f.client.load();
    f.client.readOrders();
    EXPECT_EQ(f.signIns, 1);
    ASSERT_EQ(f.transport.calls.size(), 3);
    EXPECT_TRUE(f.transport.calls[0].headers.contains(QStringLiteral("clientToken: stale")));
    EXPECT_TRUE(f.transport.calls[1].url.contains(QLatin1String("/api/v3/ping?omsId=oms-1")));
    EXPECT_TRUE(f.transport.calls[2].headers.contains(QStringLiteral("clientToken: client-token-1")));
    // The new token is in the secret store, never in Tarvenkol.ini.
    EXPECT_EQ(f.session.suzToken(kInn), QStringLiteral("client-token-1"));
    // The INI file still holds the OMS id but no trace of the token.
    EXPECT_FALSE(testutil::readAll(f.paths.iniFile()).contains("client-token"));
    EXPECT_EQ(IniFile(f.paths.iniFile()).readString(kInn, QStringLiteral("OMS_ID")), QStringLiteral("oms-1"));
}

// A 401 on an ordinary request triggers one sign-in and one repeat; the second 401 is returned to
// the caller instead of looping.
TEST(SuzConnection, RefusedRequestRenewsTheTokenOnceAndRepeats)
{
    SuzFixture f;
    f.session.storeSuzToken(kInn, QStringLiteral("old"));
    f.client.load();
    f.transport.queue(401, QStringLiteral("{}"));
    f.transport.queue(401, QStringLiteral("{}"));
    net::ApiCall c;
    c.url = QStringLiteral("https://x/api/v3/order/list?omsId=oms-1");
    EXPECT_EQ(f.client.send(c).status, 401);
    EXPECT_EQ(f.signIns, 1);
    EXPECT_EQ(f.transport.calls.size(), 2);
}

// With an empty connection id, check() fails with a status message and sends nothing.
TEST(SuzConnection, CheckWithoutConnectionIdStops)
{
    SuzFixture f;
    f.client.connectionId.clear();
    EXPECT_FALSE(f.client.check());
    EXPECT_EQ(f.lastStatus(), QStringLiteral("Необходимо заполнить идентификатор соединения"));
    EXPECT_TRUE(f.transport.calls.isEmpty());
}

TEST(SuzCodes, CodeFileHasDecodedCodesCrLfAndTheRawAnswerGoes)
{
    SuzFixture f;
    f.session.storeSuzToken(kInn, QStringLiteral("t"));
    f.client.load();
    // \u001D, an escaped quote and a Cyrillic letter as JSON escapes.
    f.transport.queue(200,
                      QStringLiteral("{\"codes\":[\"0104600000000017215abc\\u001D93dGVz\",\"q\\\"\\u0416\"],"
                                     "\"blockId\":\"b1\"}"));
    // The file name is built from order id, GTIN and quantity; the request asks with
    // lastBlockId=0.
    const QString path = f.client.GetKode(kOrder, kGtin, 2, f.paths.programDir(), {});
    ASSERT_FALSE(path.isEmpty()) << f.lastStatus().toStdString();
    EXPECT_EQ(QFileInfo(path).fileName(),
              QStringLiteral("order_") + kOrder + "_gtin_" + kGtin + "_quantity_2.csv");
    EXPECT_EQ(testutil::readAll(path), QByteArray("0104600000000017215abc\x1d"
                                                  "93dGVz\r\nq\"\xc6\r\n"));
    EXPECT_TRUE(f.transport.calls[0].url.endsWith(QStringLiteral("/api/v3/codes?orderId=") + kOrder +
                                                  "&gtin=" + kGtin +
                                                  "&quantity=2&lastBlockId=0&omsId=oms-1"));
    // After a successful write no raw .txt answer is left in the program folder.
    EXPECT_EQ(QDir(f.paths.programDir()).entryList({"*.txt"}), QStringList());
    EXPECT_EQ(f.lastStatus(), QStringLiteral("КМ успешно сохранены в файл ") + path);

    // A second download never replaces the first file.
    f.transport.queue(200, QStringLiteral("{\"codes\":[\"second\"]}"));
    const QString again = f.client.GetKode(kOrder, kGtin, 2, f.paths.programDir(), {});
    EXPECT_NE(again, path);
    EXPECT_EQ(testutil::readAll(again), QByteArray("second\r\n"));
    EXPECT_TRUE(testutil::readAll(path).startsWith("0104600000000017215abc"));
}

TEST(SuzCodes, FailedWriteKeepsTheRawAnswerAndNamesIt)
{
    SuzFixture f;
    f.session.storeSuzToken(kInn, QStringLiteral("t"));
    f.client.load();
    f.transport.queue(200, QStringLiteral("{\"codes\":[\"c1\"]}"));
    EXPECT_TRUE(f.client.GetKode(kOrder, kGtin, 1, f.dir.filePath("no/such/folder"), {}).isEmpty());
    const QStringList raw = QDir(f.paths.programDir()).entryList({"*.txt"});
    ASSERT_EQ(raw.size(), 1);
    EXPECT_TRUE(f.lastStatus().startsWith(
        QStringLiteral("При сохранении кодов произошла ошибка, попробуйте скачать повторно")));
    EXPECT_TRUE(f.lastStatus().contains(raw.first()));
    EXPECT_TRUE(testutil::readAll(QDir(f.paths.programDir()).filePath(raw.first())).contains("c1"));
}

// The user-facing texts for code-download errors: a plain-text balance error becomes a fixed
// message, a global error string is cut before its OrderId part, and an error object gives its
// error field.
TEST(SuzCodes, ErrorAnswersAsTheUserReadsThem)
{
    struct Case
    {
        int status;
        const char* body;
        const char* text;
    } cases[] = {
        {400, "Not enough balance", "Ошибка получения KM (400): Не достаточно средств на счете!"},
        {400, "{\"globalErrors\":[\"Недостаточно кодов. OrderId 123, GTIN 1\"]}",
         "Ошибка получения KM (400): Недостаточно кодов. "},
        {404, "{\"globalErrors\":[{\"error\":\"Нет такого заказа\"}]}",
         "Ошибка получения KM (404): Нет такого заказа"},
    };
    for (const Case& c : cases) {
        SuzFixture f;
        f.session.storeSuzToken(kInn, QStringLiteral("t"));
        f.client.load();
        f.transport.queue(c.status, QString::fromUtf8(c.body));
        EXPECT_TRUE(f.client.GetKode(kOrder, kGtin, 1, f.paths.programDir(), {}).isEmpty());
        EXPECT_EQ(f.lastStatus(), QString::fromUtf8(c.text));
    }
}

// Take::Order downloads every active row of row 0's order: the row of another order and the
// waiting row are skipped.
TEST(SuzCodes, DownloadTakesTheAvailableQuantityAndMarksRows)
{
    SuzFixture f;
    f.session.storeSuzToken(kInn, QStringLiteral("t"));
    f.client.load();
    const QString other = QStringLiteral("3f2a1b4c-0000-4000-8000-000000000002");
    QList<QStringList> rows{row("Активен", "10", "7"), row("Активен", "5", "5", kOrder, "04600000000024"),
                            row("Активен", "3", "3", other),
                            row("Ожидание", "4", "", kOrder, "04600000000031")};
    f.transport.queue(200, QStringLiteral("{\"codes\":[\"a\"]}"));
    f.transport.queue(200, QStringLiteral("{\"codes\":[\"b\"]}"));
    const SuzClient::Downloaded d = f.client.downloadCodes(rows, 0, Take::Order);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.files.size(), 2);
    ASSERT_EQ(f.transport.calls.size(), 2);
    // The quantity asked for is the row's Available value, 7 and then 5, not its Ordered value.
    EXPECT_TRUE(f.transport.calls[0].url.contains(QLatin1String("&quantity=7&")));
    EXPECT_TRUE(f.transport.calls[1].url.contains(QLatin1String("&quantity=5&")));
    // A downloaded row gets Passed set to the quantity fetched, Available to 0, and the received
    // status.
    EXPECT_EQ(rows[0][col::Passed], QStringLiteral("7"));
    EXPECT_EQ(rows[0][col::Available], QStringLiteral("0"));
    EXPECT_EQ(rows[0][col::Status], QStringLiteral("Получен"));
    // The row of the other order is left untouched.
    EXPECT_EQ(rows[2][col::Available], QStringLiteral("3"));
}

// An order id holding path characters is rejected before any request, since ids are also used in
// file names.
TEST(SuzCodes, DownloadRefusesIdentifiersThatAreNoPlainValues)
{
    SuzFixture f;
    f.session.storeSuzToken(kInn, QStringLiteral("t"));
    f.client.load();
    QList<QStringList> rows{row("Активен", "1", "1", QStringLiteral("../../etc"), kGtin)};
    EXPECT_FALSE(f.client.downloadCodes(rows, 0, Take::SubOrder).ok);
    EXPECT_TRUE(f.transport.calls.isEmpty());
}

// With all four folder settings on, codes go into a sub-folder named after the user name plus the
// taxpayer number, and file names get a date prefix.
TEST(SuzCodes, FolderSettingsMakeASafeSubFolderAndADatePrefix)
{
    SuzFixture f;
    f.session.storeSuzToken(kInn, QStringLiteral("t"));
    f.client.load();
    IniFile ini(f.paths.iniFile());
    ini.writeString(QStringLiteral("Ovner"), QStringLiteral("User"),
                    QStringLiteral("ООО \"Ромашка/Юг\"*: <1>|?"));
    SuzFileSettings s(ini);
    s.setOwnFolder(true);
    s.setFolderName(true);
    s.setFolderInn(true);
    s.setDatePrefix(true);
    QList<QStringList> rows{row("Активен", "2", "2")};
    f.transport.queue(200, QStringLiteral("{\"codes\":[\"a\"]}"));
    const SuzClient::Downloaded d = f.client.downloadCodes(rows, 0, Take::SubOrder);
    ASSERT_EQ(d.files.size(), 1);
    const QFileInfo fi(d.files.first());
    // Quotes, slash, asterisk, colon, angle brackets, bar and question mark are removed from the
    // user name; spaces remain.
    EXPECT_EQ(fi.dir().dirName(), QStringLiteral("ООО РомашкаЮг 1_7700000000"));
    // The prefix is taken from the fixture clock, so it shows 12.00 here.
    EXPECT_EQ(fi.fileName(),
              QStringLiteral("10.03.2026_12.00_order_") + kOrder + "_gtin_" + kGtin + "_quantity_2.csv");
    // folderSafe also removes tabs and control characters.
    EXPECT_EQ(folderSafe(QStringLiteral("a\tb\x01/c")), QStringLiteral("abc"));
}

// downloadAgain first asks for the order's blocks, then fetches each block in order and writes all
// codes to one file whose name ends in duble.
TEST(SuzCodes, RepeatedDownloadKeepsEveryBlockInOrder)
{
    SuzFixture f;
    f.session.storeSuzToken(kInn, QStringLiteral("t"));
    f.client.load();
    f.transport.queue(
        200, json({{"omsId", "oms-1"},
                   {"gtin", kGtin},
                   {"orderId", kOrder},
                   {"blocks", QJsonArray{QJsonObject{{"blockId", "b1"}}, QJsonObject{{"blockId", "b2"}}}}}));
    f.transport.queue(200, QStringLiteral("{\"codes\":[\"one\",\"two\"]}"));
    f.transport.queue(200, QStringLiteral("{\"codes\":[\"three\"]}"));
    const QString path = f.client.downloadAgain(row("Получен", "3", "0"));
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(path.endsWith(QStringLiteral("_quantity_3duble.csv")));
    EXPECT_EQ(testutil::readAll(path), QByteArray("one\r\ntwo\r\nthree\r\n"));
    // The third call is the second block, so blocks are fetched one per request, after the block
    // list.
    EXPECT_TRUE(f.transport.calls[2].url.endsWith(QStringLiteral("&blockId=b2")));

    // No blocks yet: the message, no file.
    f.transport.queue(200, json({{"omsId", "oms-1"}, {"gtin", kGtin}, {"orderId", kOrder}}));
    EXPECT_TRUE(f.client.downloadAgain(row("Активен", "3", "0")).isEmpty());
    EXPECT_EQ(f.dialogs.lastText(),
              QStringLiteral("Скачать повторно КМ из этого заказа невозможно. Он еще не выгружался."));

    // A failed block writes nothing.
    const int files = int(QDir(f.paths.programDir()).entryList({"*.csv"}).size());
    f.transport.queue(
        200, json({{"blocks", QJsonArray{QJsonObject{{"blockId", "b1"}}, QJsonObject{{"blockId", "b2"}}}}}));
    f.transport.queue(200, QStringLiteral("{\"codes\":[\"one\"]}"));
    f.transport.queue(400, QStringLiteral("{\"globalErrors\":[\"Блок не найден\"]}"));
    EXPECT_TRUE(f.client.downloadAgain(row("Получен", "3", "0")).isEmpty());
    // The dialog shows the station's global error after a fixed prefix with two spaces.
    EXPECT_EQ(f.dialogs.lastText(), QStringLiteral("Ошибка!!!  Блок не найден"));
    EXPECT_EQ(QDir(f.paths.programDir()).entryList({"*.csv"}).size(), files);
}

// splitDownloadedCode cuts by length: 29 characters keep 21 and 31 keep 25; a 41-character code
// stays whole unless the flag is set, and then keeps 25; 20 characters stay whole with the flag.
TEST(SuzCodes, SplitForTheCodeTable)
{
    const QString c29(29, QLatin1Char('a')), c31(31, QLatin1Char('b')), c41(41, QLatin1Char('c')),
        c20(20, QLatin1Char('d'));
    EXPECT_EQ(splitDownloadedCode(c29, false).first.size(), 21);
    EXPECT_EQ(splitDownloadedCode(c31, false).first.size(), 25);
    EXPECT_EQ(splitDownloadedCode(c41, false).first, c41);
    EXPECT_EQ(splitDownloadedCode(c41, true).first.size(), 25);
    EXPECT_EQ(splitDownloadedCode(c20, true).first, c20);
}

// closeSubOrder reports errors as "Ошибка (status) text", posts JSON, and on success sets the
// row's status to closed.
TEST(SuzOrders, CloseAndStatusErrorsAsTheStationWordsThem)
{
    SuzFixture f;
    f.session.storeSuzToken(kInn, QStringLiteral("t"));
    f.client.load();
    QStringList r = row("Активен", "10", "4");
    f.transport.queue(400, QStringLiteral("{\"globalErrors\":[{\"error\":\"Подзаказ уже закрыт\"}]}"));
    EXPECT_FALSE(f.client.closeSubOrder(r));
    EXPECT_EQ(f.lastStatus(), QStringLiteral("Ошибка (400) Подзаказ уже закрыт"));
    EXPECT_EQ(f.transport.calls[0].contentType, net::kJsonContentType);
    f.transport.queue(200, QStringLiteral("{}"));
    EXPECT_TRUE(f.client.closeSubOrder(r));
    EXPECT_EQ(r[col::Status], QStringLiteral("Закрыт"));

    // The station no longer knows an order: the row is undetermined, the check goes on.
    QList<QStringList> rows{row("Ожидание", "10", ""), row("Создан", "5", "", kOrder, "04600000000024")};
    f.transport.queue(200, QStringLiteral("{}")); // ping
    f.transport.queue(400, QStringLiteral("{\"globalErrors\":[\"Идентификатор заказа не найден\"]}"));
    // The availability answer is a bare array of buffers; its status and counts go into the second
    // row.
    f.transport.queue(200, QStringLiteral("[{\"bufferStatus\":\"ACTIVE\",\"totalCodes\":5,\"totalPassed\":0,"
                                          "\"availableCodes\":5}]"));
    EXPECT_TRUE(f.client.checkAvailability(rows)) << f.lastStatus().toStdString();
    EXPECT_EQ(rows[0][col::Status], QStringLiteral("Неопределенно"));
    EXPECT_EQ(rows[0][col::Available], QStringLiteral("0"));
    EXPECT_EQ(rows[1][col::Status], QStringLiteral("Активен"));
    EXPECT_EQ(rows[1][col::Available], QStringLiteral("5"));
}

// Report calls use the utilisation and dropout endpoints with omsId; a refusal lists global then
// field errors, each followed by CRLF, after the status line.
TEST(SuzReports, ReportTransportAndTexts)
{
    SuzFixture f;
    f.session.storeSuzToken(kInn, QStringLiteral("t"));
    f.client.load();
    f.transport.queue(200, QStringLiteral("{\"reportId\":\"r-1\"}"));
    EXPECT_EQ(f.client.NewReportApplication("{}").value, QStringLiteral("r-1"));
    EXPECT_TRUE(f.transport.calls.last().url.contains(QLatin1String("/api/v3/utilisation?omsId=oms-1")));
    f.transport.queue(
        400,
        QStringLiteral("{\"globalErrors\":[{\"error\":\"E1\"}],\"fieldErrors\":[{\"fieldError\":\"F1\"}]}"));
    EXPECT_EQ(f.client.KillReportApplication("{}").error,
              QStringLiteral("Ошибка создания отчета о отбраковке (400):\r\nE1\r\nF1\r\n"));
    EXPECT_TRUE(f.transport.calls.last().url.contains(QLatin1String("/api/v3/dropout?omsId=oms-1")));
    // An empty report status and an unknown one map to distinct fixed texts.
    EXPECT_EQ(ReportStatus(QString()), QStringLiteral("Ошибка в запросе"));
    EXPECT_EQ(ReportStatus(QStringLiteral("X")), QStringLiteral("Неизвестный статус отчета"));
    // KvitStatus turns a known English station message into a Russian text.
    EXPECT_EQ(KvitStatus(1, QStringLiteral("Code has already been utilised")),
              QStringLiteral("Код был нанесен ранее"));
    EXPECT_EQ(DropoutReason(12), QStringLiteral("OWN_USE_EXCISE"));
}

// A GTIN registry saved with suzTab gets an empty quantity column A headed "Количество", so the
// sheet can be filled in and read back as an order file.
TEST(SuzRegistry, GtinListIsAnOrderFileAndOrdersLeaveNumbersOut)
{
    QTemporaryDir dir;
    RegistryTable t;
    t.captions = {"№", "GTIN", "Наименование товара"};
    t.rows = {{"1", kGtin, "Сигареты \"Ява\""}, {"2", "04600000000024", "Табак"}};
    t.kind = RegistryTable::Kind::Gtins;
    t.suzTab = true;
    const QString path = dir.filePath("g.xlsx");
    ASSERT_TRUE(saveRegistryWorkbook(t, path).ok);
    const std::optional<xlsx::Sheet> s = xlsx::readFirstSheet(path);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->rows[0][0], QStringLiteral("Количество"));
    EXPECT_EQ(s->rows[1][0], QString());
    EXPECT_EQ(s->rows[1][2], QStringLiteral("Сигареты \"Ява\""));
    // The suggested name exists only for the suz/ZAKAZ pair and ends with the taxpayer number; the
    // gis/TACK pair gets an empty name.
    EXPECT_EQ(proposedRegistryName("suz", "ZAKAZ", kInn),
              QStringLiteral("Реестр заказов СУЗ Tarvenkol ИНН 7700000000"));
    EXPECT_EQ(proposedRegistryName("gis", "TACK", kInn), QString());

    // Until quantities are typed into column A it loads no order line.
    EXPECT_TRUE(readSheetOrderFile(path, kReleaseMethods[0], kCodeTypes[0]).lines.isEmpty());
}
