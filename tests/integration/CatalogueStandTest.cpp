// The National Catalogue against the stand over HTTPS: feeds, GTINs, the paged list with the
// producer's key, publication by detached signatures, the product read and the verbs.
#include "catalogue/CardExchange.h"
#include "catalogue/CardFile.h"
#include "signature/SignatureService.h"
#include "support/GisStand.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace catalogue;
using testutil::GisSessionEnv;
using testutil::GisStandShared;

namespace {

// Fixture that gives each test a fresh session on the shared stand and a catalogue environment
// built from it. The stand process is shared between tests, so all state a test can observe on it
// is reset here before the test body runs.
class CatalogueStand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // If the shared stand did not start there is nothing to talk to, and an ASSERT in SetUp
        // stops the test before any request is made.
        ASSERT_TRUE(shared().ok) << "the stand did not start";
        // Faults and the request journal stay in the shared stand between tests. They are cleared
        // here because later checks count journaled requests and would otherwise also count
        // earlier tests' traffic.
        shared().stand.clearFaults();
        shared().stand.clearJournal();
        s = std::make_unique<GisSessionEnv>(shared().stand, shared().certFolder, shared().thumbprint);
        // Resets the stand's catalogue state so stored cards and feed numbering start empty; the
        // check that the batch becomes feed "2" relies on this.
        s->control("/control/nk", QJsonObject{{"reset", true}});
        // The link is taken from the session at this moment, so a test that stores a producer key
        // afterwards must rebuild env->link to pick it up. The feed log file lives in the
        // session's data folder.
        env = std::make_unique<NkEnv>(
            NkEnv{NkLink::of(*s->session), s->dialogs, s->clock, FeedLog(s->paths.file("feed.ini"))});
    }
    static GisStandShared& shared() { return GisStandShared::instance(); }
    // Reads the cards through the stand's control endpoint rather than the catalogue API, so
    // checks see what the stand actually stored.
    QJsonArray cards()
    {
        const net::ApiResult r = shared().stand.control("GET", "/control/nk");
        return QJsonDocument::fromJson(r.body.toUtf8()).object().value("cards").toArray();
    }
    // A minimal liquid card dated today. The volume uses a decimal comma as a user would type it,
    // and the GTIN is left as Card::opened sets it.
    static Card liquid(const QString& name)
    {
        Card c = Card::opened(QDate::currentDate());
        c.name = name;
        c.volume = "10,5";
        c.quantity = "1";
        c.nicotine = "20";
        c.aroma = QStringLiteral("ТАБАЧНЫЙ");
        return c;
    }

    std::unique_ptr<GisSessionEnv> s;
    std::unique_ptr<NkEnv> env;
};

// Each journaled header is stored as a [name, value] array. Names are compared case-insensitively,
// as HTTP header names are.
bool hasHeader(const QJsonObject& request, const QString& name)
{
    for (const QJsonValue& h : request.value("headers").toArray())
        if (h.toArray().at(0).toString().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

TEST_F(CatalogueStand, CardsGoAsFeedsWithGeneratedGtins)
{
    // The name carries quotes and a backslash, so it only matches the stored name below if the
    // feed escapes them.
    Card c = liquid(QStringLiteral("Жидкость \"Мята\" C:\\"));
    // After the call the test expects a 14-character GTIN written back into c.
    const FeedSent sent = sendCard(*env, c, 1);
    ASSERT_TRUE(sent.taken) << s->dialogs.lastText().toStdString();
    EXPECT_EQ(sent.status.text, QStringLiteral("На модерации"));
    ASSERT_EQ(c.gtin.size(), 14);
    const QJsonArray stored = cards();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].toObject().value("good_name").toString(), c.name);
    EXPECT_EQ(stored[0].toObject().value("good_status").toString(), "moderation");

    // A batch with a technical card; the free GTINs are those not used yet.
    const Gtins spare = generateGtins(env->link, 3);
    // Three GTINs are generated, and the first is then given to card A. After the batch only the
    // other two are still free, which is what mid(1) checks.
    ASSERT_EQ(spare.gtins.size(), 3) << spare.error.toStdString();
    QVector<QStringList> rows;
    Card a = liquid("A");
    a.gtin = spare.gtins[0];
    rows << tkRow(a);
    Card tech = liquid("B");
    tech.sign = CardSign::Technical;
    // The batch holds card A plus a technical card. With the one card from the first feed, the
    // stand ends up with three cards.
    rows << tkRow(tech);
    ASSERT_TRUE(sendBatch(*env, rows, 0).taken) << s->dialogs.lastText().toStdString();
    EXPECT_EQ(cards().size(), 3);
    EXPECT_EQ(freeGtins(env->link).gtins, spare.gtins.mid(1));
    // After the reset in SetUp, feed ids count from 1: the single card was feed 1 and the batch is
    // feed 2.
    EXPECT_EQ(env->feeds.lastFeedId(), "2");

    // The stand refuses 101 at once: the program never asks for more than 100.
    EXPECT_EQ(generateGtins(env->link, 101).gtins.size(), 0);
    // 100 is the largest count the stand grants, the boundary paired with the refusal of 101 just
    // above.
    EXPECT_EQ(generateGtins(env->link, 100).gtins.size(), 100);
}

TEST_F(CatalogueStand, ARejectedFeedShowsItsDetails)
{
    // Tells the stand to answer feed 42 as rejected, with a common error and one error tied to a
    // GTIN. requestFeedStatus must fold both into a single message.
    s->control(
        "/control/nk",
        QJsonObject{{"feed_id", "42"},
                    {"feed_status", "Rejected"},
                    {"error_details",
                     QJsonObject{{"commonError", "Ошибка"},
                                 {"items", QJsonArray{QJsonObject{
                                               {"gtin", "04600000000017"},
                                               {"errors", QJsonArray{QJsonObject{{"text", "Плохо"}}}}}}}}}});
    const FeedStatus st = requestFeedStatus(*env, "42");
    EXPECT_TRUE(st.rejected);
    // The message joins the common error and each item as the GTIN, two spaces and its error text,
    // with CRLF between lines.
    EXPECT_EQ(st.message, "Запрос отклонен по причине: \r\nОшибка\r\n04600000000017  Плохо");
    // A fault that closes the connection on the feed-status path. SetUp clears faults, so it
    // affects only the rest of this test.
    shared().stand.fault(R"({"path": "/nk/v3/feed-status", "close": true})");
    // With the connection dropped the status is not answered at all. The dialog shows the
    // unavailable-catalogue text instead of a rejection.
    EXPECT_FALSE(requestFeedStatus(*env, "42").answered);
    EXPECT_EQ(s->dialogs.lastText(), "Не удалось получить статус фида. Национальный каталог не доступен");
}

TEST_F(CatalogueStand, TheProducersKeyListsAllPagesWithoutTheToken)
{
    // The stand holds 2500 cards for the participant and accepts the given producer key, so
    // listing must page through them.
    s->control(
        "/control/nk",
        QJsonObject{{"inn", testutil::kParticipantInn}, {"apikey", "PRODUCER-KEY"}, {"generate", 2500}});
    // Stores the key under the participant's INN so that NkLink::of, called next, reads it. The
    // link built in SetUp existed before this secret did.
    ASSERT_TRUE(s->net->secrets->write(apiKeySecret(testutil::kParticipantInn), "PRODUCER-KEY"));
    env->link = NkLink::of(*s->session);
    EXPECT_EQ(env->link.apiKey, "PRODUCER-KEY");
    // Queues an Ok for a dialog that listCards may raise during this listing.
    s->dialogs.queueAnswer(Answer::Ok);
    const CardList list =
        listCards(*env, QStringLiteral("Опубликована"), QDate(2020, 1, 1), QDate::currentDate());
    EXPECT_TRUE(list.complete);
    EXPECT_EQ(list.total, 2500);
    EXPECT_EQ(list.rows.size(), 2500);
    EXPECT_EQ(list.rows.last().value(0), "2500");
    // Each page request is journaled. Pages of at most 1000 cover 2500 cards as 1000 + 1000 + 500,
    // so there are three.
    const QJsonArray pages = s->requests("/nk/v4/product-list");
    ASSERT_EQ(pages.size(), 3);
    QStringList shape;
    for (const QJsonValue& p : pages) {
        const QUrlQuery q(QUrl(p.toObject().value("target").toString()).query());
        shape << q.queryItemValue("offset") + "/" + q.queryItemValue("limit");
        // When the key is used, no page carries an Authorization header, so the bearer token is
        // never sent to the catalogue.
        EXPECT_FALSE(hasHeader(p.toObject(), "Authorization"));
    }
    // The last page asks only for the remaining 500, not a full 1000.
    EXPECT_EQ(shape, (QStringList{"0/1000", "1000/1000", "2000/500"}));

    // Lowers the stand's list limit to 2000, below the 2500 stored cards. The next listing must
    // then report the result as too large instead of paging.
    s->control("/control/nk", QJsonObject{{"listLimit", 2000}});
    const CardList tooMany =
        listCards(*env, QStringLiteral("Любой статус"), QDate(2020, 1, 1), QDate::currentDate());
    EXPECT_TRUE(tooMany.tooLarge);
    EXPECT_TRUE(s->dialogs.lastText().contains(
        "Количество Ваших карточек в Национальном каталоге 2500(лимит запроса НК= 10000)"));

    // An unknown key is refused.
    env->link.apiKey = "WRONG";
    // A key the stand does not know is answered with 401. The listing is not answered, and the
    // dialog shows the service's description of the error.
    EXPECT_FALSE(
        listCards(*env, QStringLiteral("Любой статус"), QDate(2020, 1, 1), QDate::currentDate()).answered);
    EXPECT_EQ(
        s->dialogs.lastText(),
        "Ошибка (401) при запросе карточек. Описание: Не авторизован, в запросе отсутствует apikey/token");
}

TEST_F(CatalogueStand, CardsWaitingForSignatureArePublished)
{
    // Twelve cards in moderation that are not yet signed, plus one draft. The listing therefore
    // has 13 rows, and only the twelve should be picked for signing.
    s->control("/control/nk", QJsonObject{{"inn", testutil::kParticipantInn},
                                          {"generate", 12},
                                          {"status", "moderation"},
                                          {"detailed", "notsigned"}});
    s->control("/control/nk",
               QJsonObject{{"inn", testutil::kParticipantInn}, {"generate", 1}, {"status", "draft"}});
    const CardList list =
        listCards(*env, QStringLiteral("Любой статус"), QDate(2020, 1, 1), QDate::currentDate());
    ASSERT_EQ(list.rows.size(), 13);
    // Picks from the listed rows the GTINs that await a signature; the draft row is left out.
    const QStringList gtins = gtinsToSign(list.rows);
    ASSERT_EQ(gtins.size(), 12);
    SignatureService& signatures = s->session->signatures();
    // Chooses the shared stand's certificate by thumbprint before any signing starts.
    signatures.setSelectedThumbprint(shared().thumbprint);
    // signCards passes each document's bytes to the lambda and sends back the detached signature
    // it returns.
    const SignedCards result =
        signCards(*env, gtins, [&](const QByteArray& xml) { return signatures.CreateSign(xml); });
    EXPECT_TRUE(result.all) << result.results.join("\n").toStdString();
    EXPECT_EQ(result.goodIds.size(), 12);
    EXPECT_EQ(s->dialogs.lastText(), "Все карточки успешно подписаны");
    int published = 0;
    for (const QJsonValue& c : cards())
        published += c.toObject().value("good_status").toString() == "published";
    EXPECT_EQ(published, 12);
    // The twelve GTINs went out in two product-document requests.
    EXPECT_EQ(s->requests("/nk/v3/feed-product-document").size(), 2);

    // A signature over other bytes is refused by the catalogue.
    s->control("/control/nk",
               QJsonObject{{"inn", testutil::kParticipantInn}, {"generate", 1}, {"detailed", "notsigned"}});
    // The card just generated is the last one stored, so its GTIN is read from the end of the
    // stand's list.
    const QString last = cards().last().toObject().value("gtin").toString();
    const SignedCards wrong =
        signCards(*env, {last}, [&](const QByteArray& xml) { return signatures.CreateSign(xml + " "); });
    EXPECT_FALSE(wrong.all);
    EXPECT_TRUE(wrong.goodIds.isEmpty());
}

TEST_F(CatalogueStand, ProductReadsAndTheirFailures)
{
    // Seeds one named product and one limited product with a 12-second wait, which readProduct
    // reports as retryAfter.
    shared().stand.control(
        "POST", "/control/products",
        R"({"04600000000017": {"good_name": "Жидкость"}, "04600000000024": {"limited": 12}})");
    EXPECT_EQ(productName(env->link, "04600000000017"), QStringLiteral("Жидкость"));
    // A GTIN the stand does not hold gives the not-found message, which suggests repeating the
    // request later.
    EXPECT_EQ(readProduct(env->link, "04600000000031").message,
              "GTIN 04600000000031 не найден в системе. Попробуйте повторить запрос позже");
    EXPECT_EQ(readProduct(env->link, "04600000000024").retryAfter, 12);
    // The expected message does not contain the body text; the status 503 alone decides what is
    // shown.
    shared().stand.fault(R"({"path": "/nk/v3/product", "status": 503, "body": "down"})");
    EXPECT_EQ(readProduct(env->link, "04600000000017").message,
              "Ошибка (503). Сервис недоступен, техническое обслуживание");
    shared().stand.fault(R"({"path": "/nk/v3/product", "close": true})");
    // A closed connection leaves status 0, which tells "no answer" apart from any HTTP status.
    EXPECT_EQ(readProduct(env->link, "04600000000017").status, 0);
    // A 200 with an empty body on the feed path: sendCard must treat it as not taken and report an
    // empty answer.
    shared().stand.fault(R"({"path": "/nk/v3/feed", "status": 200, "body": ""})");
    Card c = liquid("Пустой ответ");
    c.gtin = "04600000000017";
    EXPECT_FALSE(sendCard(*env, c, 0).taken);
    EXPECT_EQ(s->dialogs.lastText(), "Пришел пустой ответ при создании карточки. Попробуйте позже.");
}

// Runs the built program as a child process. The test drives it through verbs and reads its exit
// code and both output streams.
TEST_F(CatalogueStand, VerbsSendListAndRead)
{
    // Holds a participant token in the session so the child process can find it, given the secrets
    // path set below.
    s->session->holdToken(s->token(), true);
    const QString card = s->dir.filePath("card.txt");
    // The card file uses key=value lines with CRLF endings and has no GTIN line.
    testutil::writeAll(
        card, QStringLiteral("name=Жидкость\r\nvolume=10\r\nquantity=1\r\nnicotine=20\r\naroma=ЯГОДНЫЙ\r\n")
                  .toUtf8());
    // The child finds its secret store through this environment variable, which is unset after
    // both runs.
    qputenv("TARVENKOL_SECRETS", s->dir.filePath("secrets/s.json").toUtf8());
    // Without flags the send stops at the question about generating a new GTIN. No one answers, so
    // the program exits 1 and no card reaches the stand.
    const testutil::RunResult refused = testutil::run({"--data-dir", s->dir.path(), "nk-send", card});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(refused.err).contains("Сгенерировать новый ГТИН?"));
    EXPECT_TRUE(cards().isEmpty());

    // --generate-gtin answers that question in advance, and --moderation sends the card to
    // moderation.
    const testutil::RunResult sent =
        testutil::run({"--data-dir", s->dir.path(), "nk-send", "--moderation", "--generate-gtin", card});
    const testutil::RunResult listed = testutil::run({"--data-dir", s->dir.path(), "nk-list"});
    qunsetenv("TARVENKOL_SECRETS");
    EXPECT_EQ(sent.exitCode, 0) << sent.err.toStdString();
    // Standard output carries only the feed id; messages go to standard error.
    EXPECT_EQ(sent.out, "1\n");
    const QString err = QString::fromUtf8(sent.err);
    EXPECT_TRUE(err.contains("Карточка товара успешно создана и отправлена на модерацию. Присвоен feed_id 1"))
        << err.toStdString();
    EXPECT_TRUE(err.endsWith("Статус фида: На модерации\n"));
    // The verb writes the generated GTIN back into the card file, which is read here to learn it.
    const CardFile back = readCardFile(testutil::readAll(card), QDate::currentDate());
    EXPECT_EQ(back.card.gtin.size(), 14);
    EXPECT_TRUE(QFile::exists(s->paths.file("feed.ini")));

    EXPECT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    // One header row and one card row. Their tab-separated columns follow the header checked
    // below.
    const QStringList lines = QString::fromUtf8(listed.out).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0],
              "№\tGTIN\tНаименование\tТоварный знак\tСтатус\tПодробный статус\tID Товара\tДата\tВремя");
    EXPECT_TRUE(
        lines[1].startsWith("1\t" + back.card.gtin + "\tЖидкость\tБез товарного знака\tНа модерации\t"));
}
