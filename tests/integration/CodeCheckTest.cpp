// Status checks, code information, search and export tasks against the stand over HTTPS.
#include "NetFixture.h"

#include "codes/CodeTable.h"
#include "core/AppPaths.h"
#include "core/Clock.h"
#include "core/IniFile.h"
#include "doubles/ScriptedDialogs.h"
#include "gismt/CodeInfo.h"
#include "gismt/GisSession.h"
#include "net/Network.h"
#include "net/SecretStore.h"
#include "signature/CertificateStore.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

using namespace gismt;

namespace {

// Per-test environment around the shared stand: its own temporary folder, ini, secret store, empty
// certificate folder, and a session holding a stand token. Members are built in declaration order,
// so dir must come before paths, which uses it.
struct CodeStand
{
    testutil::StandProcess& stand = NetFixture::stand();
    QTemporaryDir dir;
    AppPaths paths{dir.path()};
    SystemClock clock;
    ScriptedDialogs dialogs;
    std::unique_ptr<Network> net;
    std::unique_ptr<CertificateStore> certs;
    std::unique_ptr<GisSession> session;

    // Clears the stand's codes first, so generated codes and later counts belong to this test
    // alone.
    CodeStand()
    {
        stand.writeHosts(paths.iniFile());
        IniFile(paths.iniFile()).writeString("Ovner", "INN", "7700000000");
        stand.control("POST", "/control/codes/clear", "{}");
        net = std::make_unique<Network>(paths, clock,
                                        std::make_unique<FileSecretStore>(dir.filePath("secrets.json")));
        // The certificate store gets an empty folder; these tests work only with a token issued by
        // the stand.
        QDir().mkpath(dir.filePath("certs"));
        certs = std::make_unique<CertificateStore>(dir.filePath("certs"), dialogs);
        session = std::make_unique<GisSession>(*net, *certs, dialogs, clock);
        // The session holds the token, so requests made through link() carry it.
        session->holdToken(token(), true);
    }
    QString token()
    {
        const ApiResult r = stand.control("POST", "/control/token", R"({"inn":"7700000000"})");
        return QJsonDocument::fromJson(r.body.toUtf8()).object().value("token").toString();
    }
    // Asks the stand to create the codes described by request and returns the code strings from
    // its "codes" array.
    QStringList generate(const QJsonObject& request)
    {
        const ApiResult r = stand.control("POST", "/control/codes", QJsonDocument(request).toJson());
        QStringList out;
        for (const QJsonValue& v : QJsonDocument::fromJson(r.body.toUtf8()).object().value("codes").toArray())
            out << v.toString();
        return out;
    }
    // Counts the journaled requests whose path equals the given one.
    int requests(const QString& path)
    {
        int n = 0;
        for (const QJsonValue& v : stand.journal())
            n += v.toObject().value("path").toString() == path;
        return n;
    }
    GisLink link() { return GisLink::of(*session); }
};

// Each row puts the code in the second column with the first and third cells empty, under
// CodeTable's default headers and widths.
void fillTable(CodeTable& t, const QStringList& codes)
{
    QVector<QStringList> rows;
    for (const QString& c : codes)
        rows.append({QString(), c, QString()});
    t.reset(CodeTable::kDefaultHeaders, CodeTable::kDefaultWidths, rows);
}

} // namespace

TEST(CodeCheckStand, ThirtyThousandCodesAllFilled)
{
    CodeStand s;
    // 29990 plain codes, 5 bracketed written-off codes and 5 codes the stand never issued: 29990 +
    // 5 + 5 = 30000.
    QStringList codes = s.generate({{"generate", 29990}});
    const QStringList bracketed = s.generate({{"generate", 5},
                                              {"bracketed", true},
                                              {"status", "WRITTEN_OFF"},
                                              {"withdrawReason", "OWN_USE_EXCISE"}});
    codes += bracketed;
    // Codes built locally from a fixed prefix and a zero-padded counter, 000000 to 000004.
    for (int i = 0; i < 5; ++i)
        codes << QStringLiteral("010460000000001721U%1").arg(i, 6, 10, QLatin1Char('0'));
    ASSERT_EQ(codes.size(), 30000);
    CodeTable table;
    fillTable(table, codes);
    // The journal is cleared after generation so that only the check's requests are counted.
    s.stand.clearJournal();
    int bars = 0;
    // Only the progress callback is given; it counts its calls.
    checkWholeTable(s.link(), table, s.dialogs, {[&](int, int) { ++bars; }, nullptr, nullptr, nullptr});
    EXPECT_TRUE(s.dialogs.messages.isEmpty()) << s.dialogs.lastText().toStdString();
    // 30000 codes in 30 info requests means 1000 codes per request.
    EXPECT_EQ(s.requests("/gismt/api/v3/true-api/cises/info"), 30);
    EXPECT_GT(bars, 30);
    for (int r = 0; r < 29990; ++r)
        ASSERT_EQ(table.cell(r, 3), "В ОБОРОТЕ") << r;
    for (int r = 29990; r < 29995; ++r) {
        EXPECT_EQ(table.cell(r, 3), "СПИСАН");
        // The written-off rows also carry the withdrawal reason in the next column.
        EXPECT_EQ(table.cell(r, 4), "Списание для собственных нужд с уплатой акциза");
    }
    for (int r = 29995; r < 30000; ++r)
        EXPECT_EQ(table.cell(r, 3), kNotFound);
    // Column 15 holds the price padded with leading spaces, and column 12 the owner's INN.
    EXPECT_EQ(table.cell(0, 15), "   189.00");
    EXPECT_EQ(table.cell(0, 12), "7700000000");
}

TEST(CodeCheckStand, WithoutTokenAndWhenDown)
{
    CodeStand s;
    CodeTable table;
    fillTable(table, s.generate({{"generate", 3}}));
    GisLink bad = s.link();
    // Without a session the link cannot sign in again, so the 401 reaches the dialogs.
    bad.session = nullptr; // no session to sign in again
    bad.bearer = "Authorization: Bearer nonsense";
    checkWholeTable(bad, table, s.dialogs);
    // The service's words, once.
    ASSERT_EQ(s.dialogs.messages.size(), 1);
    EXPECT_EQ(s.dialogs.messages[0].text, "Ошибка (401): Доступ запрещен: токен недействителен");

    s.dialogs.messages.clear();
    // A closed connection leads to the fixed server-down message.
    s.stand.fault(R"({"path":"/gismt/api/v3/true-api/cises/info","close":true})");
    checkWholeTable(s.link(), table, s.dialogs);
    EXPECT_EQ(s.dialogs.lastText(), kMsgServerDown);
}

TEST(CodeCheckStand, SingleCodeWithHistory)
{
    CodeStand s;
    const QString code = s.generate({{"generate", 1}, {"status", "INTRODUCED"}}).first();
    // The lambda returns its text unchanged.
    const SingleInfo info = InfoOneKM(s.link(), code, s.dialogs, [](const QString& t) { return t; });
    ASSERT_TRUE(info.shown);
    QStringList texts;
    for (const InfoLine& l : info.lines)
        texts << l.text;
    EXPECT_TRUE(texts.contains(padLabel("Код идентификации (cis):") + code));
    // The history lists statuses in time order: emitted, then applied, then in circulation. The
    // padded label puts each status value at the same column.
    const qsizetype emitted = texts.indexOf(QRegularExpression(".*Статус:               ВЫПУЩЕН$"));
    const qsizetype applied =
        texts.indexOf(QRegularExpression(".*Статус:               НАНЕСЕН \\(ОПЛАЧЕН\\)$"));
    const qsizetype introduced = texts.indexOf(QRegularExpression(".*Статус:               В ОБОРОТЕ$"));
    ASSERT_GE(emitted, 0);
    EXPECT_LT(emitted, applied);
    EXPECT_LT(applied, introduced);

    // The scanned-code view pads its labels to 45 characters and includes the history heading.
    const ScannedInfo scanned = InfoOneCIS(s.link(), code, s.dialogs);
    QStringList st;
    for (const InfoLine& l : scanned.lines)
        st << l.text;
    EXPECT_TRUE(st.contains(padLabel("Код идентификации (cis):", 45) + code));
    EXPECT_TRUE(st.contains("             ИСТОРИЯ КОДА МАРКИРОВКИ"));
}

TEST(CodeCheckStand, ProductInformation)
{
    CodeStand s;
    s.stand.control(
        "POST", "/control/products",
        R"({"04600000000017":{"good_name":"Сигареты Тест","good_id":11},"04600000000024":{"limited":17}})");
    EXPECT_EQ(GetNameTovarGS1(s.link(), "04600000000017"), "Сигареты Тест");
    // A GTIN the stand does not know gives an empty name, not an error.
    EXPECT_EQ(GetNameTovarGS1(s.link(), "04600000000099"), "");
    // The limited product reports the stand's 17-second wait both in the dialog and in the last
    // info line.
    const ProductInfo limited = InfoOneTovarGS1(s.link(), "04600000000024", 0, s.dialogs);
    EXPECT_EQ(s.dialogs.lastText(),
              "Информация по GTIN, не принадлежащих производителю, ограничена со стороны GS1\r\n"
              "Следующий запрос будет возможен через 17 сек.");
    EXPECT_EQ(limited.lines.last().text,
              "ВНИМАНИЕ! ОГРАНИЧЕНИЕ GS1 Rus!!! СЛЕДУЮЩИЙ ЗАПРОС ВОЗМОЖЕН ЧЕРЕЗ 17 сек.");
}

TEST(CodeCheckStand, SearchPagesPackagesAndAggregates)
{
    CodeStand s;
    // 2500 applied codes and 10 codes of another owner. The paged search below is expected to
    // return only the 2500.
    s.generate({{"generate", 2500}, {"status", "APPLIED"}});
    s.generate({{"generate", 10}, {"owner", "7800000000"}});
    SearchFilter f;
    f.productGroup = "tobacco";
    // The first request starts from a date before any code and an sgtin of 28 zeros. Each later
    // page continues from the first emission date and sgtin the previous page reported.
    QString last = "2019-01-01T00:00:00.000Z", sgtin(28, '0');
    int rows = 0, pages = 0;
    for (;;) {
        const ApiResult r =
            s.link().post(s.link().hosts.gismt + "/api/v4/true-api/cises/search", searchBody(f, last, sgtin));
        ASSERT_EQ(r.status, 200);
        const SearchPage p = readSearchPage(r.body);
        ++pages;
        rows += int(p.rows.size());
        if (p.last)
            break;
        last = p.firstEmissionDate;
        sgtin = p.firstSgtin;
    }
    // 2500 rows come in three pages, and the loop ends when a page says it is the last.
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(rows, 2500);

    const QStringList kids = s.generate({{"generate", 3}});
    const QString pack = "0104600000000017ABCDEFGHI";
    // A package owned by the INN in the ini, whose children are the three codes just generated.
    s.generate({{"codes", QJsonArray{QJsonObject{{"cis", pack},
                                                 {"packageType", "ATK"},
                                                 {"ownerInn", "7700000000"},
                                                 {"child", QJsonArray::fromStringList(kids)}}}}});
    CodeTable table;
    // An empty string means success, and the table is filled with one child per row.
    EXPECT_EQ(LoadPackageChildren(s.link(), table, pack), "");
    EXPECT_EQ(table.rowCount(), 3);
    EXPECT_EQ(table.cell(2, 1), kids[2]);
    // A code without children returns this message instead of filling the table.
    EXPECT_EQ(LoadPackageChildren(s.link(), table, kids[0]),
              "В упаковке " + kids[0] + " отсутствуют дочерние коды");
    CodeTable agg;
    EXPECT_EQ(InfoOneAgregat(s.link(), agg, pack), "");
    EXPECT_EQ(agg.rowCount(), 3);
    QString error;
    // The aggregate list holds only the package.
    EXPECT_EQ(aggregateList(s.link(), &error), QStringList{pack});
}

TEST(CodeCheckStand, ExportTasks)
{
    CodeStand s;
    TaskRequest t;
    t.unit = true;
    QString msg;
    bool clear = false;
    // Builds the body of a unit export task for tobacco under the participant's INN. The message
    // and the clear flag come back through pointers.
    const QByteArray body = taskBody(t, "7700000000", "tobacco", &msg, &clear);
    const ApiResult created = s.link().post(s.link().hosts.gismt + "/api/v3/true-api/dispenser/tasks", body);
    ASSERT_EQ(created.status, 200) << created.body.toStdString();
    const QStringList row = taskRow(created.body);
    EXPECT_EQ(row[1], "FILTERED_CIS_REPORT");
    // row[6] is "3", the same value the listing below passes as pg.
    EXPECT_EQ(row[6], "3");
    const ApiResult listed =
        s.link().get(s.link().hosts.gismt + "/api/v3/true-api/dispenser/results?page=0&size=100&pg=3");
    const TaskList list = readTaskList(listed.body, false);
    ASSERT_EQ(list.rows.size(), 1);
    EXPECT_EQ(list.rows[0][1], row[0]);
    // The result file is fetched from the alternate gismt host by the task id.
    const ApiResult file =
        s.link().get(s.link().hosts.gismtAlt + "/api/v3/true-api/dispenser/results/" + row[0] + "/file");
    EXPECT_EQ(file.status, 200);
}

TEST(CodeCheckStand, CheckCodesVerb)
{
    CodeStand s;
    // Runs the check-codes verb as a child process on a CSV of three codes. Each code should be
    // printed as in circulation.
    const QStringList codes = s.generate({{"generate", 3}});
    const QString file = s.dir.filePath("codes.csv");
    testutil::writeAll(file, (codes.join("\r\n") + "\r\n").toUtf8());
    qputenv("TARVENKOL_SECRETS", s.dir.filePath("secrets.json").toUtf8());
    const testutil::RunResult r = testutil::run({"--data-dir", s.dir.path(), "check-codes", file});
    qunsetenv("TARVENKOL_SECRETS");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString out = QString::fromUtf8(r.out);
    EXPECT_EQ(out.count("В ОБОРОТЕ"), 3) << out.toStdString();
    EXPECT_TRUE(out.contains(codes[0]));
}

TEST(CodeCheckStand, PublishedCardsPageByPageAndTheirDescriptions)
{
    CodeStand s;
    // Five products: two tobacco cards, of which only one belongs to the participant; one of
    // another owner; one of another group; and one limited.
    s.stand.control("POST", "/control/products",
                    R"({"04600000000017": {"name": "Сигареты А", "productGroup": "tobacco"},
                        "04600000000024": {"name": "Сигареты Б", "productGroup": "tobacco", "inn": "7700000000"},
                        "04600000000031": {"name": "Чужие", "inn": "7800000000"},
                        "04600000000048": {"name": "Жидкость", "productGroup": "ncp"},
                        "04600000000055": {"limited": 30}})");
    const GisLink l = s.link();
    auto page = [&](int limit, int pageNo) {
        const ApiResult r =
            l.get(l.hosts.gismt + QStringLiteral("/api/v4/true-api/product/gtin?limit=%1&page=%2&pg=tobacco")
                                      .arg(limit)
                                      .arg(pageNo));
        EXPECT_EQ(r.status, 200) << r.body.toStdString();
        return QJsonDocument::fromJson(r.body.toUtf8()).object();
    };
    // With limit 1, total still counts both tobacco cards but each page returns one, so page 1
    // holds the second.
    EXPECT_EQ(page(1, 0).value("total").toInt(), 2);
    EXPECT_EQ(page(1, 0).value("results").toArray().size(), 1);
    EXPECT_EQ(page(1, 1).value("results").toArray().at(0).toObject().value("gtin").toString(),
              "04600000000024");
    // Page 1 with limit 10 is past the end, so results is empty.
    EXPECT_TRUE(page(10, 1).value("results").toArray().isEmpty());

    const ApiResult info = l.post(l.hosts.gismt + "/api/v4/true-api/product/info",
                                  R"({"gtins":["04600000000024","04600000000031"]})");
    ASSERT_EQ(info.status, 200);
    const QJsonArray results =
        QJsonDocument::fromJson(info.body.toUtf8()).object().value("results").toArray();
    ASSERT_EQ(results.size(), 1); // another owner's card is not described
    EXPECT_EQ(results[0].toObject().value("name").toString(), QStringLiteral("Сигареты Б"));
    EXPECT_EQ(results[0].toObject().value("gtin").toString(), "04600000000024");

    // Without a valid token: 401.
    GisLink stranger = l;
    // A link without a session cannot sign in again, so the invalid bearer gets 401.
    stranger.session = nullptr;
    stranger.bearer = "Authorization: Bearer nope";
    EXPECT_EQ(stranger.get(l.hosts.gismt + "/api/v4/true-api/product/gtin?limit=1&page=0&pg=tobacco").status,
              401);
}
