// The order station verbs against the stand over HTTPS: orders signed and checked by the
// station, the list, codes into files, the repeated download, closing, and the station's refusals
// as the user reads them.
#include "core/Cp1251.h"
#include "core/IniFile.h"
#include "support/GisStand.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using testutil::GisStandShared;

namespace {

// Connection id registered for the participant and written to the INI, so sign-in goes through it.
const QString kConnection = QStringLiteral("conn-7700");

// SetUp clears faults, journal and all station orders left by earlier tests. It then registers the
// participant and writes an INI with the stand's hosts, the owner, the selected certificate, its
// folder and the connection id under the INN's own section.
class SuzVerbs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(shared().ok) << "the stand did not start";
        stand().clearFaults();
        stand().clearJournal();
        stand().control("DELETE", "/control/suz");
        const QJsonObject participant{{"inn", testutil::kParticipantInn},
                                      {"connections", QJsonArray{kConnection}}};
        // Registration must succeed, or every command below would fail to sign in.
        ASSERT_EQ(stand().control("POST", "/control/participant", QJsonDocument(participant).toJson()).status,
                  200);
        stand().writeHosts(dir.filePath("Tarvenkol.ini"));
        IniFile ini(dir.filePath("Tarvenkol.ini"));
        ini.writeString("Ovner", "INN", testutil::kParticipantInn);
        ini.writeString("Ovner", "User", "ООО \"Ромашка\"");
        ini.writeString("CRPT", "TG", "0");
        ini.writeString("CRPT", "ThumbPrint", shared().thumbprint);
        ini.writeString("Crypto", "CertDir", shared().certFolder);
        ini.writeString(testutil::kParticipantInn, "IdConnect", kConnection);
    }
    static GisStandShared& shared() { return GisStandShared::instance(); }
    static testutil::StandProcess& stand() { return shared().stand; }

    // The secrets path is set only around the command, so the client token goes to this test's own
    // secrets file.
    testutil::RunResult run(QStringList args)
    {
        qputenv("TARVENKOL_SECRETS", dir.filePath("secrets/s.json").toUtf8());
        const testutil::RunResult r = testutil::run(QStringList{"--data-dir", dir.path()} + args);
        qunsetenv("TARVENKOL_SECRETS");
        return r;
    }
    // Matches by prefix, so "/suz/api/v3/order" also catches /order/list and /order/close. Callers
    // that need one endpoint filter again on the exact path.
    QJsonArray requests(const QString& prefix)
    {
        QJsonArray out;
        for (const QJsonValue& v : stand().journal())
            if (v.toObject().value("path").toString().startsWith(prefix))
                out.append(v);
        return out;
    }
    // Splits on newlines and drops empty pieces, so a trailing newline adds no row.
    static QStringList lines(const QByteArray& out)
    {
        return QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
    }
    // Writes one "GTIN;quantity" line per item with CRLF endings. The GTIN is "0460000000"
    // followed by i+10 zero-padded to four digits, e.g. i=0 gives "04600000000010;3". Each call
    // overwrites order.csv.
    QString orderFile(int lines, const QString& quantity = "3")
    {
        QByteArray text;
        for (int i = 0; i < lines; ++i)
            text += QStringLiteral("0460000000%1;%2\r\n")
                        .arg(i + 10, 4, 10, QLatin1Char('0'))
                        .arg(quantity)
                        .toUtf8();
        const QString path = dir.filePath("order.csv");
        testutil::writeAll(path, text);
        return path;
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(SuzVerbs, OrdersCodesRepeatedDownloadAndClose)
{
    // Twelve order lines must come back as two order ids, posted with 10 and then 2 products.
    const auto created =
        run({"suz-create", "--price", "150", "--description", "Партия \"1\"", orderFile(12)});
    ASSERT_EQ(created.exitCode, 0) << created.err.toStdString();
    const QStringList ids = lines(created.out);
    ASSERT_EQ(ids.size(), 2);
    const QJsonArray orders = requests("/suz/api/v3/order");
    int posted = 0;
    for (const QJsonValue& v : orders) {
        const QJsonObject req = v.toObject();
        if (req["path"].toString() != "/suz/api/v3/order")
            continue;
        const QJsonObject body = QJsonDocument::fromJson(req["body"].toString().toUtf8()).object();
        EXPECT_EQ(body["products"].toArray().size(), posted == 0 ? 10 : 2);
        EXPECT_EQ(body["attributes"].toObject()["productDescription"].toString(), "Партия \"1\"");
        // The price 150 is sent as a string with two decimals and a comma separator.
        EXPECT_EQ(body["products"].toArray()[0].toObject()["attributes"].toObject()["mrp"].toString(),
                  "150,00");
        ++posted;
    }
    EXPECT_EQ(posted, 2);
    // The client token is in the secret store only.
    EXPECT_FALSE(IniFile(dir.filePath("Tarvenkol.ini")).hasKey(testutil::kParticipantInn, "Token"));
    // The OMS id, unlike the token, is kept in the INI.
    EXPECT_FALSE(
        IniFile(dir.filePath("Tarvenkol.ini")).readString(testutil::kParticipantInn, "OMS_ID").isEmpty());

    const auto list = run({"suz-orders", "--check", "--out", dir.filePath("orders.xlsx")});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    const QStringList rows = lines(list.out);
    ASSERT_EQ(rows.size(), 2 * 13); // caption + 12 sub-orders, before and after the check
    EXPECT_TRUE(rows[0].startsWith("№\t\tВремя заказа\tGTIN товара"));
    // Column 6 holds the status: waiting before the check, active after it.
    EXPECT_EQ(rows[1].split('\t')[6], "Ожидание");
    EXPECT_EQ(rows[14].split('\t')[6], "Активен");
    // Column 9 shows 3, the default quantity written by orderFile.
    EXPECT_EQ(rows[14].split('\t')[9], "3");
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("orders.xlsx")));

    const auto codes = run({"suz-codes", "--order", ids[1], "--take", "Заказ"});
    ASSERT_EQ(codes.exitCode, 0) << codes.err.toStdString();
    const QStringList files = lines(codes.out);
    ASSERT_EQ(files.size(), 2);
    const QByteArray first = testutil::readAll(files[0]);
    // Three CRLF-ended lines, one per code, matching the quantity of 3 ordered.
    EXPECT_EQ(first.count("\r\n"), 3);
    EXPECT_TRUE(first.endsWith("\r\n"));
    EXPECT_TRUE(codes.err.contains("Вы хотите распечатать их прямо сейчас?"));
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.txt"}).isEmpty()) << "the raw answer stays";

    // The GTIN is taken from the file name, between "_gtin_" and "_quantity_".
    const QString gtin = QFileInfo(files[0]).fileName().section("_gtin_", 1).section("_quantity_", 0, 0);
    // A repeated download goes to a file ending duble.csv and must match the first file byte for
    // byte.
    const auto again = run({"suz-codes", "--order", ids[1], "--gtin", gtin, "--again"});
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    ASSERT_EQ(lines(again.out).size(), 1);
    EXPECT_TRUE(lines(again.out)[0].endsWith("duble.csv"));
    EXPECT_EQ(testutil::readAll(lines(again.out)[0]), first);

    const auto close = run({"suz-close", "--order", ids[1], "--gtin", gtin});
    EXPECT_EQ(close.exitCode, 0) << close.err.toStdString();
    EXPECT_TRUE(close.out.isEmpty());
    const QJsonArray closes = requests("/suz/api/v3/order/close");
    ASSERT_EQ(closes.size(), 1);
    const auto after = run({"suz-orders"});
    bool closed = false;
    // The order counts as closed only if one row has both the order id and the GTIN with status
    // "Закрыт" in column 6.
    for (const QString& r : lines(after.out))
        closed |= r.contains(ids[1]) && r.contains(gtin) && r.split('\t')[6] == "Закрыт";
    EXPECT_TRUE(closed);
}

TEST_F(SuzVerbs, CodesWithGroupSeparatorsAreWrittenDecodedInWindows1251)
{
    const QString gtin = "04600000000017";
    // The seeded codes hold a raw group-separator byte and Cyrillic text with a quote, to check
    // how each is written.
    const QJsonObject seeded{
        {"inn", testutil::kParticipantInn},
        {"orderId", "5b0c9c7e-1111-4000-8000-000000000001"},
        {"buffers", QJsonArray{QJsonObject{{"gtin", gtin},
                                           {"totalCodes", 2},
                                           {"codes", QJsonArray{QStringLiteral("010460000000001721abc\x1d"
                                                                               "93dGVz"),
                                                                QStringLiteral("кириллица\"")}}}}}};
    stand().control("POST", "/control/suz/order", QJsonDocument(seeded).toJson());
    // Without --order, codes are taken for all orders.
    const auto codes = run({"suz-codes", "--take", "Все"});
    ASSERT_EQ(codes.exitCode, 0) << codes.err.toStdString();
    const QByteArray bytes = testutil::readAll(lines(codes.out).value(0));
    // The ASCII code keeps its group-separator byte unchanged. The Cyrillic line is encoded to
    // Windows-1251, and each line ends with CRLF.
    EXPECT_EQ(bytes, QByteArray("010460000000001721abc\x1d"
                                "93dGVz\r\n") +
                         cp1251::encode("кириллица\"\r\n"));
}

TEST_F(SuzVerbs, RefusalsReachTheUserAsTheStationWordsThem)
{
    // A quantity of 150001 is over the limit and is refused before any order is posted.
    const auto big = run({"suz-create", orderFile(2, "150001")});
    EXPECT_EQ(big.exitCode, 1);
    EXPECT_TRUE(big.err.contains("Количество кодов по одному GTIN не должно превышать 150 000"));
    EXPECT_TRUE(requests("/suz/api/v3/order").isEmpty());

    // The stand answers the next order post with a field error carrying this text.
    stand().control("POST", "/control/suz/error",
                    R"({"path":"/suz/api/v3/order","kind":"fieldErrors","text":"Неверный GTIN"})");
    const auto field = run({"suz-create", orderFile(1)});
    EXPECT_EQ(field.exitCode, 1);
    EXPECT_TRUE(field.out.isEmpty());
    EXPECT_TRUE(field.err.contains("Ошибка создания заказа (400). Описание: Неверный GTIN"))
        << field.err.toStdString();

    const auto made = run({"suz-create", orderFile(1)});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    // The check moves the new order from waiting to active, as in the first test, so codes can be
    // requested.
    run({"suz-orders", "--check"});
    stand().control("POST", "/control/suz/error", R"({"path":"/suz/api/v3/codes","kind":"balance"})");
    const auto balance = run({"suz-codes", "--order", lines(made.out)[0]});
    EXPECT_EQ(balance.exitCode, 1);
    EXPECT_TRUE(balance.err.contains("Ошибка получения KM (400): Не достаточно средств на счете!"))
        << balance.err.toStdString();
    // The failed download leaves no order_ CSV in the data folder.
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.csv"}).filter("order_").isEmpty());

    stand().control(
        "POST", "/control/suz/error",
        R"({"path":"/suz/api/v3/codes","kind":"globalErrors","text":"Коды закончились. OrderId 1"})");
    const auto global = run({"suz-codes", "--order", lines(made.out)[0]});
    // The expected text keeps the message only up to "Коды закончились. ", followed by a newline.
    EXPECT_TRUE(global.err.contains("Ошибка получения KM (400): Коды закончились. \n"))
        << global.err.toStdString();
}

TEST_F(SuzVerbs, StaleClientTokenMeansOneSignInAndASecondCheck)
{
    // The first run signs in and stores a client token.
    ASSERT_EQ(run({"suz-orders"}).exitCode, 0);
    testutil::writeAll(dir.filePath("GridLog.txt"), {}); // the exchange log is on
    // The stand now treats the participant's stored token as invalid.
    stand().control("POST", "/control/suz/stale",
                    QStringLiteral("{\"inn\":\"%1\"}").arg(testutil::kParticipantInn).toUtf8());
    stand().clearJournal();
    const auto r = run({"suz-orders"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains("У Вас нет ни одного активного заказа!"));
    QStringList seen;
    for (const QJsonValue& v : stand().journal()) {
        const QString path = v.toObject()["path"].toString();
        if (path.startsWith("/suz/") || path.contains("simpleSignIn"))
            seen << path.section('/', -1);
    }
    // The failed ping triggers one sign-in, whose path ends with the connection id; then a second
    // ping and the list follow.
    EXPECT_EQ(seen, (QStringList{"ping", kConnection, "ping", "list"}));
    // The log shows every station request, its client token masked.
    const QByteArray log = testutil::readAll(dir.filePath("GridLog.txt"));
    EXPECT_TRUE(log.contains("/suz/api/v3/order/list?omsId="));
    EXPECT_TRUE(log.contains("clientToken: ***"));
    const QJsonObject secrets =
        QJsonDocument::fromJson(testutil::readAll(dir.filePath("secrets/s.json"))).object();
    // Every stored token must be absent from the log, and exactly one must exist, so the check
    // cannot pass on an empty secrets file.
    int checked = 0;
    for (auto it = secrets.begin(); it != secrets.end(); ++it)
        if (it.key().endsWith("/Token")) {
            EXPECT_FALSE(log.contains(it.value().toString().toUtf8()));
            ++checked;
        }
    EXPECT_EQ(checked, 1);
}
