// The catalogue commands against a scripted catalogue: feeds, GTIN generation, paged listing,
// signing in groups, product reads and the feed log.
#include "catalogue/CardExchange.h"
#include "core/Clock.h"
#include "core/Cp1251.h"
#include "core/IniFile.h"
#include "doubles/ManualClock.h"
#include "doubles/ScriptedDialogs.h"
#include "net/RequestLog.h"
#include "support/TestUtil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace catalogue;

namespace {

// Answers each call through a function and notes when (by the test clock) it came.
class CatalogueDouble final : public net::Transport
{
public:
    // Holds only a reference to the clock, so the clock must outlive the double; Env declares
    // clock before transport so it is built first.
    explicit CatalogueDouble(const Clock& clock) : m_clock(clock) {}
    // Scripted reply per call. When it is unset, every call yields a default-constructed
    // ApiResult, which the tests use to stand for a catalogue that cannot be reached.
    std::function<net::ApiResult(const net::ApiCall&)> answer;
    // calls and times grow together, so index i of one matches index i of the other; tests
    // subtract entries of times to check the waits between requests.
    QList<net::ApiCall> calls;
    QList<QDateTime> times;
    // Paths only, with the query dropped, so sequence checks ignore apikey and other query items.
    QStringList paths() const
    {
        QStringList p;
        for (const auto& c : calls)
            p << QUrl(c.url).path();
        return p;
    }

protected:
    // Notes the call and the clock reading before answering, so each time is when the request went
    // out, after any wait the code under test spent on the manual clock.
    net::ApiResult exchange(const net::ApiCall& call) override
    {
        calls << call;
        times << m_clock.now();
        return answer ? answer(call) : net::ApiResult{};
    }

private:
    const Clock& m_clock;
};

// Serialises the object as compact UTF-8 JSON text; the status defaults to 200.
net::ApiResult json(const QJsonObject& o, int status = 200)
{
    return net::ApiResult{status, QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact))};
}

// Builds a generate-gtins reply with n drafts whose gtin is "0460" plus a 10-digit zero-padded
// counter starting at from: drafts(1) gives "04600000000001", drafts(1, 500) gives
// "04600000000500".
QJsonObject drafts(int n, int from = 1)
{
    QJsonArray a;
    for (int i = 0; i < n; ++i)
        a.append(QJsonObject{{"gtin", QStringLiteral("0460%1").arg(from + i, 10, 10, QLatin1Char('0'))}});
    return QJsonObject{{"result", QJsonObject{{"drafts", a}}}};
}

// Fresh state for each test. Member order matters: dir must exist before FeedLog takes its path,
// and clock must exist before transport and env refer to it.
struct Env
{
    QTemporaryDir dir;
    ManualClock clock;
    ScriptedDialogs dialogs;
    CatalogueDouble transport{clock};
    // The link holds the double, a null second pointer, the bearer header, the base URL and an
    // empty api key; tests set link.apiKey to change which credentials the requests carry.
    NkEnv env{NkLink{&transport,
                     nullptr,
                     QStringLiteral("Authorization: Bearer TOKEN"),
                     QStringLiteral("https://nk.test"),
                     {}},
              dialogs, clock, FeedLog(dir.filePath("feed.ini"))};
    // Texts of all dialog messages in the order shown, questions included.
    QStringList texts() const
    {
        QStringList t;
        for (const auto& m : dialogs.messages)
            t << m.text;
        return t;
    }
};

// A card with every field the checks ask for except a GTIN, opened on a fixed date; tests clear
// one field to force a validation message.
Card goodCard()
{
    Card c = Card::opened(QDate(2026, 3, 5));
    c.name = QStringLiteral("Жидкость");
    c.volume = QStringLiteral("10");
    c.quantity = QStringLiteral("1");
    c.nicotine = QStringLiteral("20");
    c.aroma = QStringLiteral("ТАБАЧНЫЙ");
    return c;
}

// Compares the exact header string, so the same token with other spacing would not count.
bool hasBearer(const net::ApiCall& c)
{
    return c.headers.contains(QStringLiteral("Authorization: Bearer TOKEN"));
}

} // namespace

// The missing-GTIN question comes first, then validation. When validation fails (brand cleared) no
// request is made even though the user agreed to generate. In the second half, cancelling the
// question alone also stops before any request.
TEST(CatalogueExchange, SingleCardWithoutGtinIsCheckedBeforeAnyRequest)
{
    Env e;
    Card c = goodCard();
    c.brand.clear();
    // Ok answers the missing-GTIN question.
    e.dialogs.queueAnswer(Answer::Ok); // generate a GTIN
    EXPECT_FALSE(sendCard(e.env, c, 0).taken);
    EXPECT_TRUE(e.transport.calls.isEmpty());
    EXPECT_EQ(e.texts(),
              (QStringList{missingGtinQuestion(CardSign::Unit), "Необходимо указать товарный знак"}));

    Env cancelled;
    Card d = goodCard();
    cancelled.dialogs.queueAnswer(Answer::Cancel);
    EXPECT_FALSE(sendCard(cancelled.env, d, 0).taken);
    EXPECT_TRUE(cancelled.transport.calls.isEmpty());
}

// Three requests in order: generate one GTIN, post the feed, then ask its status. The status
// request goes out 3000 ms after the post on the manual clock, so sendCard waits through the Clock
// and not in real time.
TEST(CatalogueExchange, SingleCardGetsAGtinThenTheFeedThenItsStatusThreeSecondsLater)
{
    Env e;
    e.transport.answer = [](const net::ApiCall& c) {
        if (c.url.contains("generate-gtins"))
            return json(drafts(1));
        // endsWith matches the feed post but not "feed-status"; the fallback answers the status
        // request.
        if (c.url.endsWith("/v3/feed"))
            return json({{"result", QJsonObject{{"feed_id", 77}}}});
        return json({{"result", QJsonObject{{"status", "Received"}}}});
    };
    // For a single card the key goes into the query string, while the bearer header is still sent
    // on every call.
    e.env.link.apiKey = "KEY"; // a single card goes with the token only
    Card c = goodCard();
    const FeedSent sent = sendCard(e.env, c, 1);
    ASSERT_TRUE(sent.taken);
    EXPECT_EQ(sent.feedId, "77");
    EXPECT_EQ(c.gtin, "04600000000001");
    ASSERT_EQ(e.transport.calls.size(), 3);
    EXPECT_EQ(e.transport.calls[0].url, "https://nk.test/v3/generate-gtins?quantity=1&apikey=KEY");
    EXPECT_EQ(e.transport.calls[1].url, "https://nk.test/v3/feed");
    EXPECT_EQ(e.transport.calls[1].method, "POST");
    // The "?&" is compared exactly as the status URL is built.
    EXPECT_EQ(e.transport.calls[2].url, "https://nk.test/v3/feed-status?&feed_id=77&verbose=true&apikey=KEY");
    for (const auto& call : e.transport.calls)
        EXPECT_TRUE(hasBearer(call));
    EXPECT_EQ(e.transport.times[1].msecsTo(e.transport.times[2]), 3000);
    // The feed body is a JSON array of cards, and the generated GTIN must already be in it.
    const QJsonArray feed = QJsonDocument::fromJson(e.transport.calls[1].body).array();
    ASSERT_EQ(feed.size(), 1);
    EXPECT_EQ(feed[0].toObject().value("gtin").toString(), "04600000000001");
    EXPECT_EQ(e.texts(),
              (QStringList{missingGtinQuestion(CardSign::Unit),
                           "Карточка товара успешно создана и отправлена на модерацию. Присвоен feed_id 77",
                           "Статус фида: На модерации"}));
    // A successful send writes the feed id to the feed log.
    EXPECT_EQ(e.env.feeds.lastFeedId(), "77");
}

// Each case answers the first request. The card already has a GTIN, so exactly one call is made,
// and the feed log file must not be created on failure. A default ApiResult stands for no
// connection, 503 for a server error, and 200 with an empty body for an empty answer.
TEST(CatalogueExchange, FeedFailuresSayWhatHappened)
{
    struct Case
    {
        net::ApiResult answer;
        QString message;
    };
    const QList<Case> cases{
        {net::ApiResult{}, "Не удалось обработать карточку. Национальный каталог не доступен"},
        {net::ApiResult{503, "busy"}, "Ошибка (503) Сервис недоступен. Повторите запрос позже"},
        {net::ApiResult{200, ""}, "Пришел пустой ответ при создании карточки. Попробуйте позже."},
    };
    for (const Case& k : cases) {
        Env e;
        e.transport.answer = [&](const net::ApiCall&) { return k.answer; };
        Card c = goodCard();
        c.gtin = "04600000000017";
        EXPECT_FALSE(sendCard(e.env, c, 0).taken);
        EXPECT_EQ(e.dialogs.lastText(), k.message);
        EXPECT_EQ(e.transport.calls.size(), 1);
        EXPECT_FALSE(QFile::exists(e.env.feeds.path()));
    }
}

// For 101 cards without a GTIN, generation asks for at most 100 at once. Because one card is left
// without a GTIN, the limit message ends the send and no feed is posted. The first 100 rows get
// GTINs in order and row 100 stays empty.
TEST(CatalogueExchange, BatchOf101WithoutGtinGenerates100AndSendsNothing)
{
    Env e;
    e.transport.answer = [](const net::ApiCall& c) {
        // The double returns as many drafts as the quantity query item asks for.
        const int n = QUrlQuery(QUrl(c.url)).queryItemValue("quantity").toInt();
        return json(drafts(n));
    };
    QVector<QStringList> rows;
    for (int i = 0; i < 101; ++i) {
        Card c = goodCard();
        c.name = QStringLiteral("Жидкость %1").arg(i);
        // tkRow turns a card into a table row; column 0 holds the GTIN, as the checks on
        // rows[99][0] show.
        rows << tkRow(c);
    }
    const FeedSent sent = sendBatch(e.env, rows, 0);
    EXPECT_FALSE(sent.taken);
    ASSERT_EQ(e.transport.calls.size(), 1);
    // With link.apiKey empty no apikey item is added to the query.
    EXPECT_EQ(e.transport.calls[0].url, "https://nk.test/v3/generate-gtins?quantity=100");
    EXPECT_EQ(e.texts(), (QStringList{"Вы действительно хотите сохранить черновики всех карточек?",
                                      missingGtinsQuestion(101), kGtinLimitMessage}));
    EXPECT_EQ(rows[99][0], "04600000000100");
    EXPECT_EQ(rows[100][0], "");

    // The next send fills the last one and goes with the producer's key.
    e.env.link.apiKey = "K&1";
    e.transport.answer = [](const net::ApiCall& c) {
        if (c.url.contains("generate-gtins"))
            return json(drafts(1, 500));
        // For a batch the feed post carries "?apikey=", so "/v3/feed?" matches it, and the bearer
        // header is still sent.
        if (c.url.contains("/v3/feed?"))
            return json({{"result", QJsonObject{{"feed_id", "F1"}}}});
        return json({{"result", QJsonObject{{"status", "Signed"}}}});
    };
    // Only the one empty row is filled, so generation asks for quantity=1 and all 101 rows go in
    // one feed. calls[0] is the earlier generation request, so this send's calls start at index 1.
    EXPECT_TRUE(sendBatch(e.env, rows, 1).taken);
    EXPECT_EQ(e.transport.calls[1].url, "https://nk.test/v3/generate-gtins?quantity=1&apikey=K%261");
    EXPECT_EQ(e.transport.calls[2].url, "https://nk.test/v3/feed?apikey=K%261");
    EXPECT_TRUE(hasBearer(e.transport.calls[2]));
    const QJsonArray feed = QJsonDocument::fromJson(e.transport.calls[2].body).array();
    EXPECT_EQ(feed.size(), 101);
    EXPECT_EQ(feed[100].toObject().value("gtin").toString(), "04600000000500");
    EXPECT_EQ(e.dialogs.lastText(), "Статус фида: Подписан");
}

// A rejected status builds the message from commonError and one "GTIN  text" line per item error,
// joined by CRLF. The row with the matching GTIN gets the last error text in its kTkError column.
// The log keeps the message on one line with each CRLF turned into a space.
TEST(CatalogueExchange, RejectedFeedIsShownKeptOnOneLineAndMarkedInTheRows)
{
    Env e;
    e.transport.answer = [](const net::ApiCall&) {
        return json(
            {{"result", QJsonObject{{"status", "Rejected"}}},
             {"error_details",
              QJsonObject{{"commonError", "Ошибки в карточках"},
                          {"items", QJsonArray{QJsonObject{
                                        {"gtin", "04600000000017"},
                                        {"errors", QJsonArray{QJsonObject{{"text", "Нет бренда"}},
                                                              QJsonObject{{"text", "Нет вида"}}}}}}}}}});
    };
    QVector<QStringList> rows{tkRow(goodCard())};
    rows[0][0] = "04600000000017";
    // Passing the rows lets the status call mark them; the call at 243 passes none and changes no
    // rows.
    const FeedStatus s = requestFeedStatus(e.env, "9", &rows);
    EXPECT_TRUE(s.rejected);
    const QString expected = "Запрос отклонен по причине: \r\nОшибки в карточках\r\n"
                             "04600000000017  Нет бренда\r\n04600000000017  Нет вида";
    EXPECT_EQ(s.message, expected);
    EXPECT_EQ(rows[0][kTkError], "Нет вида");
    // The manual clock has not moved, so both entries share a timestamp, and the second key gets
    // "_2" instead of overwriting the first.
    requestFeedStatus(e.env, "9"); // the same second: a key of its own
    const QByteArray file = testutil::readAll(e.env.feeds.path());
    // The feed log is stored in cp1251; keys are dd.MM.yyyy_HH:mm:ss followed by "__error" in an
    // [errors] section.
    EXPECT_EQ(cp1251::decode(file).toStdString(),
              QString("[errors]\r\n15.01.2026_10:00:00__error=Запрос отклонен по причине: Ошибки в карточках "
                      "04600000000017  Нет бренда 04600000000017  Нет вида\r\n"
                      "15.01.2026_10:00:00_2__error=Запрос отклонен по причине: Ошибки в карточках "
                      "04600000000017  Нет бренда 04600000000017  Нет вида\r\n")
                  .toStdString());
    // Re-encoding the decoded text must give the same bytes, so the file holds nothing cp1251
    // cannot express.
    EXPECT_EQ(file, cp1251::encode(cp1251::decode(file)));
}

// Two feeds in the same second: the second key gets "_2". A single date line follows the first
// entry, and lastFeedId returns the feed written last.
TEST(CatalogueExchange, FeedLogKeepsEveryFeedOfOneSecond)
{
    QTemporaryDir dir;
    FeedLog log(dir.filePath("feed.ini"));
    const QDateTime t(QDate(2026, 3, 5), QTime(9, 7, 3));
    ASSERT_TRUE(log.recordFeed(t, "1"));
    ASSERT_TRUE(log.recordFeed(t, "2"));
    EXPECT_EQ(testutil::readAll(log.path()),
              "[active feed]\r\n05.03.2026_09:07:03__feed_id=1\r\ndate=05.03.2026 09:07:03\r\n"
              "05.03.2026_09:07:03_2__feed_id=2\r\n");
    EXPECT_EQ(log.lastFeedId(), "2");
}

// A total of 2500 at a limit of 1000 gives three pages at offsets 0, 1000 and 2000, the last with
// limit 500 (2500 − 2000). The one good whose tnved starts with 3303 is dropped, leaving 2499
// rows. Each page request goes out 1000 ms after the previous one, and more than 1000 cards first
// need a confirmation.
TEST(CatalogueExchange, ListingPagesThroughMoreThanAThousandCardsASecondApart)
{
    Env e;
    e.env.link.apiKey = "KEY";
    int shown = 0;
    e.transport.answer = [&](const net::ApiCall& c) {
        const QUrlQuery q(QUrl(c.url));
        const int offset = q.queryItemValue("offset").toInt();
        const int limit = q.queryItemValue("limit").toInt();
        QJsonArray goods;
        // The double returns exactly limit goods starting at offset, and each gtin is its index.
        for (int i = offset; i < offset + limit; ++i)
            goods.append(QJsonObject{{"gtin", QString::number(i)},
                                     {"good_id", i},
                                     {"tnved", i == 5 ? "3303000000" : "2404120000"},
                                     {"good_name", "A &amp;amp; B &quot;C&quot;"},
                                     {"good_status", "published"},
                                     {"good_detailed_status", QJsonArray{"notsigned"}},
                                     {"updated_date", "2024-03-01T10:20:30.123Z"}});
        ++shown;
        return json({{"result", QJsonObject{{"total", 2500}, {"goods", goods}}}});
    };
    // Ok answers the more-than-1000 question, so every page is fetched.
    e.dialogs.queueAnswer(Answer::Ok);
    const CardList list = listCards(e.env, "Опубликована", QDate(2020, 1, 1), QDate(2026, 3, 5));
    EXPECT_TRUE(list.complete);
    EXPECT_EQ(list.rows.size(), 2499); // the 3303 good is not shown
    ASSERT_EQ(e.transport.calls.size(), 3);
    // The dates are widened to whole days, 00:00:00 to 23:59:59, with the space sent as %20. The
    // status text maps to "published" and the key goes last.
    EXPECT_EQ(e.transport.calls[0].url,
              "https://nk.test/v4/product-list?limit=1000&offset=0&from_date=2020-01-01%2000:00:00"
              "&to_date=2026-03-05%2023:59:59&good_status=published&apikey=KEY");
    EXPECT_TRUE(e.transport.calls[2].url.contains("limit=500&offset=2000&"));
    EXPECT_TRUE(e.transport.calls[1].url.contains("limit=1000&offset=1000&"));
    // When a key is set, the listing sends no bearer header, unlike sendCard.
    EXPECT_FALSE(hasBearer(e.transport.calls[0])); // the key stands for the token here
    EXPECT_EQ(e.transport.times[0].msecsTo(e.transport.times[1]), 1000);
    EXPECT_EQ(e.transport.times[1].msecsTo(e.transport.times[2]), 1000);
    // updated_date is split into dd.MM.yyyy and HH:mm:ss, dropping the milliseconds and the Z.
    // Status and detailed status are shown in Russian.
    EXPECT_EQ(list.rows[0], (QStringList{"1", "0", "A & B \"C\"", "", "Опубликована", "Ожидает подписания",
                                         "0", "01.03.2024", "10:20:30"}));
    // The thousand is written as "1 000"; the total is given as it came.
    EXPECT_EQ(e.texts().first(),
              "ВНИМАНИЕ!!!\r\nУ Вас более 1 000 карточек в статусе Опубликована ( Всего: 2500 )"
              "\r\n\r\nВы уверены что хотите увидеть их все?");
}

// Four scenarios: a failing middle page, a cancelled confirmation, a total of zero, and a 413
// answer.
TEST(CatalogueExchange, ListingReportsAFailedPageAndTheFirstThousandOnCancel)
{
    Env e;
    // Every page returns one good whatever the limit; only the page at offset 1000 fails, with
    // 500.
    e.transport.answer = [](const net::ApiCall& c) {
        if (c.url.contains("offset=1000"))
            return net::ApiResult{500, "x"};
        QJsonArray goods;
        goods.append(QJsonObject{{"gtin", "1"}, {"tnved", "2403999008"}, {"good_status", "draft"}});
        return json({{"result", QJsonObject{{"total", 2100}, {"goods", goods}}}});
    };
    e.dialogs.queueAnswer(Answer::Ok);
    const CardList list = listCards(e.env, "Любой статус", QDate(2020, 1, 1), QDate(2026, 3, 5));
    // A total of 2100 gives pages at 0, 1000 and 2000. The failed page marks the list incomplete,
    // yet the pages before and after it still add their rows, so 2 rows are kept.
    EXPECT_FALSE(list.complete);
    EXPECT_EQ(list.rows.size(), 2);
    EXPECT_TRUE(e.texts().contains("Ошибка (500) при запросе карточек. Описание: Внутренняя ошибка сервера"));
    // No key is set here, so the bearer header is sent.
    EXPECT_TRUE(hasBearer(e.transport.calls[0]));

    Env c;
    c.transport.answer = e.transport.answer;
    // Cancelling the confirmation keeps only the first page: one call, a complete list and a note
    // that only 1000 cards are shown.
    c.dialogs.queueAnswer(Answer::Cancel);
    const CardList first = listCards(c.env, "Любой статус", QDate(2020, 1, 1), QDate(2026, 3, 5));
    EXPECT_TRUE(first.complete);
    EXPECT_EQ(c.transport.calls.size(), 1);
    EXPECT_EQ(c.dialogs.lastText(), "В таблице будут видимы только 1000 карточек");

    Env none;
    // A total of 0 with no goods gives no rows and a message naming the chosen status.
    none.transport.answer = [](const net::ApiCall&) { return json({{"result", QJsonObject{{"total", 0}}}}); };
    EXPECT_TRUE(listCards(none.env, "Черновик", QDate(2020, 1, 1), QDate(2026, 3, 5)).rows.isEmpty());
    EXPECT_EQ(none.dialogs.lastText(), "У Вас нет черновиков и карточек в статусе: Черновик");

    Env large;
    // For 413, the message combines the result text, the total and the first error message with
    // the 10000 limit, and the list is flagged tooLarge.
    large.transport.answer = [](const net::ApiCall&) {
        return json({{"result", "Too many"},
                     {"total", 12000},
                     {"errors", QJsonArray{QJsonObject{{"message", "limit"}}}}},
                    413);
    };
    EXPECT_TRUE(listCards(large.env, "Любой статус", QDate(2020, 1, 1), QDate(2026, 3, 5)).tooLarge);
    EXPECT_EQ(large.dialogs.lastText(),
              "Too many\r\nКоличество Ваших карточек в Национальном каталоге 12000(лимит запроса НК= "
              "10000)\r\nlimit\r\n"
              "Измените диапазон дат создания карточек в настройках и повторите запрос");
}

// 23 GTINs go in groups of 10, 10 and 3, each as a document request followed by a sign request. A
// sign request comes 500 ms after its document request, and the next group 1000 ms after that sign
// request. The signer gets the exact UTF-8 bytes of the returned XML, with CRLF, LF and non-ASCII
// kept, and the sign body carries the Base64 of those same bytes with the goodId.
TEST(CatalogueExchange, SigningGoesInGroupsOfTenOverTheExactXml)
{
    Env e;
    QList<QByteArray> signedBytes;
    // A document reply holds one xml per requested gtin, with goodId being the gtin as a number. A
    // sign reply lists every sent goodId as signed and no errors.
    e.transport.answer = [](const net::ApiCall& c) {
        if (c.url.endsWith("feed-product-document")) {
            QJsonArray xmls;
            for (const QJsonValue& g : QJsonDocument::fromJson(c.body).object().value("gtins").toArray())
                xmls.append(
                    QJsonObject{{"goodId", g.toString().toLongLong()},
                                {"xml", "<?xml version=\"1.0\"?>\r\n<a>" + g.toString() + "</a>\nЯ"}});
            return json({{"result", QJsonObject{{"xmls", xmls}}}});
        }
        QJsonArray ids;
        for (const QJsonValue& v : QJsonDocument::fromJson(c.body).array())
            ids.append(v.toObject().value("goodId"));
        return json({{"result", QJsonObject{{"signed", ids}, {"errors", QJsonArray{}}}}});
    };
    QStringList gtins;
    for (int i = 1; i <= 23; ++i)
        gtins << QString::number(i);
    // The signer callback receives the raw XML bytes and returns the signature text.
    const SignedCards s = signCards(e.env, gtins, [&](const QByteArray& xml) {
        signedBytes << xml;
        return QStringLiteral("SIG");
    });
    EXPECT_TRUE(s.all);
    EXPECT_EQ(s.goodIds.size(), 23);
    EXPECT_EQ(e.transport.paths(), (QStringList{"/v3/feed-product-document", "/v3/feed-product-sign-pkcs",
                                                "/v3/feed-product-document", "/v3/feed-product-sign-pkcs",
                                                "/v3/feed-product-document", "/v3/feed-product-sign-pkcs"}));
    // The first group's body holds the first ten GTINs and publicationAgreement set to true.
    EXPECT_EQ(QJsonDocument::fromJson(e.transport.calls[0].body).object(),
              (QJsonObject{{"gtins", QJsonArray::fromStringList(gtins.mid(0, 10))},
                           {"publicationAgreement", true}}));
    EXPECT_EQ(e.transport.times[0].msecsTo(e.transport.times[1]), 500);
    EXPECT_EQ(e.transport.times[1].msecsTo(e.transport.times[2]), 1000);
    // The header is compared as this exact string, with no space after the colon.
    EXPECT_TRUE(e.transport.calls[1].headers.contains("Content-encoding:base64"));
    const QByteArray xml = QStringLiteral("<?xml version=\"1.0\"?>\r\n<a>1</a>\nЯ").toUtf8();
    EXPECT_EQ(signedBytes[0], xml);
    const QJsonObject entry = QJsonDocument::fromJson(e.transport.calls[1].body).array()[0].toObject();
    EXPECT_EQ(entry.value("base64Xml").toString(), QString::fromLatin1(xml.toBase64()));
    EXPECT_EQ(entry.value("goodId").toInteger(), 1);
    EXPECT_EQ(e.dialogs.lastText(), "Все карточки успешно подписаны");
}

// Only goodId 1 is signed and an error names 2, so all is false, goodIds holds just "1" and the
// success message is not shown.
TEST(CatalogueExchange, SigningReportsWhatWasNotSigned)
{
    Env e;
    e.transport.answer = [](const net::ApiCall& c) {
        if (c.url.endsWith("feed-product-document"))
            return json(
                {{"result", QJsonObject{{"xmls", QJsonArray{QJsonObject{{"goodId", 1}, {"xml", "<a/>"}},
                                                            QJsonObject{{"goodId", 2}, {"xml", "<b/>"}}}}}}});
        return json({{"result",
                      QJsonObject{{"signed", QJsonArray{1}}, {"errors", QJsonArray{"2: подпись неверна"}}}}});
    };
    const SignedCards s =
        signCards(e.env, {"a", "b"}, [](const QByteArray&) { return QStringLiteral("SIG"); });
    EXPECT_FALSE(s.all);
    EXPECT_EQ(s.goodIds, QStringList{"1"});
    EXPECT_FALSE(e.texts().contains("Все карточки успешно подписаны"));

    // No answer is set, so the default result stands for an unreachable server.
    Env down;
    EXPECT_FALSE(signCards(down.env, {"a"}, [](const QByteArray&) { return QStringLiteral("SIG"); }).all);
    EXPECT_EQ(down.dialogs.lastText(),
              "Сервер Честного знака не доступен или отсутствует интернет\r\nПовторите попытку позднее");

    Env unsigned_;
    unsigned_.transport.answer = e.transport.answer;
    // An empty string from the signer counts as a failed signature; the group's sign request is
    // then not sent.
    EXPECT_FALSE(signCards(unsigned_.env, {"a"}, [](const QByteArray&) { return QString(); }).all);
    EXPECT_EQ(unsigned_.dialogs.lastText(), "Ошибка при подписании карточек");
    EXPECT_EQ(unsigned_.transport.calls.size(), 1); // nothing unsigned goes out

    Env none;
    // gtinsToSign keeps no GTIN from a row whose status columns both read "Черновик", so nothing
    // is offered to sign.
    signCards(none.env, gtinsToSign({{"1", "g", "", "", "Черновик", "Черновик", "7"}}),
              [](const QByteArray&) { return QStringLiteral("SIG"); });
    EXPECT_EQ(none.dialogs.lastText(), "Нет доступных карточек для публикации");
}

// When the result is an array, productNameOf returns the good_name of the last entry ("Второе"). A
// "{}" answer counts as not found and names the GTIN. For 429, the retry-after header (the
// ApiResult's third field holds raw headers) gives the seconds in the message. 503, any other code
// and no connection each have their own text.
TEST(CatalogueExchange, ProductReadsNameTheFailure)
{
    struct Case
    {
        net::ApiResult answer;
        QString message;
        QString name;
    };
    const QList<Case> cases{
        {net::ApiResult{200, R"({"result":[{"good_name":"Первое"},{"good_name":"Второе"}]})"}, "", "Второе"},
        {net::ApiResult{200, "{}"}, "GTIN 046 не найден в системе. Попробуйте повторить запрос позже", ""},
        {net::ApiResult{429, "", "retry-after: 17\r\n"},
         "Информация по GTIN, не принадлежащих производителю, ограничена со стороны GS1\r\n"
         "Следующую карточку получится создать через 17 сек.",
         ""},
        {net::ApiResult{503, "x"}, "Ошибка (503). Сервис недоступен, техническое обслуживание", ""},
        {net::ApiResult{418, "x"}, "Ошибка (418). Неизвестный ответ", ""},
        {net::ApiResult{}, "Ошибка отправки запроса. Проверьте доступность интернета", ""},
    };
    for (const Case& k : cases) {
        Env e;
        e.transport.answer = [&](const net::ApiCall&) { return k.answer; };
        const ProductRecord r = readProduct(e.env.link, "046");
        EXPECT_EQ(r.message, k.message);
        EXPECT_EQ(productNameOf(r), k.name);
        // Only the gtin is in the query, because link.apiKey is empty in Env.
        EXPECT_EQ(e.transport.calls[0].url, "https://nk.test/v3/product?gtin=046");
    }
}

// loadCard maps good_attrs by attr_id onto card fields. The attribute's unit goes into volumeUnit,
// the country text is turned into the code-and-name form, and the value of 23557 is split at ":::"
// into declaration number and date.
TEST(CatalogueExchange, LoadedCardFillsTheForm)
{
    Env e;
    e.transport.answer = [](const net::ApiCall&) {
        return json(
            {{"result",
              QJsonArray{QJsonObject{
                  {"identified_by", QJsonArray{QJsonObject{{"value", "04600000000017"}}}},
                  {"good_id", 55},
                  {"good_name", "Стики"},
                  {"good_attrs",
                   QJsonArray{
                       QJsonObject{{"attr_id", 15448}, {"attr_value", "5"}, {"attr_value_type", "г"}},
                       QJsonObject{{"attr_id", 13933}, {"attr_value", "2404110009"}},
                       QJsonObject{{"attr_id", 2630}, {"attr_value", "КНР (КИТАЙСКАЯ НАРОДНАЯ РЕСПУБЛИКА)"}},
                       QJsonObject{{"attr_id", 13796}, {"attr_value", "НЕ ЯВЛЯЕТСЯ ПОДАКЦИЗНЫМ ТОВАРОМ"}},
                       QJsonObject{{"attr_id", 23557}, {"attr_value", "Д-1:::2024-03-01"}},
                       QJsonObject{{"attr_id", 2504}, {"attr_value", "Марка"}}}}}}}});
    };
    const LoadedCard l = loadCard(e.env.link, "04600000000017", true, QDate(2026, 3, 5));
    ASSERT_TRUE(l.ok) << l.message.toStdString();
    EXPECT_EQ(e.transport.calls[0].url, "https://nk.test/v3/feed-product?gtin=04600000000017");
    EXPECT_EQ(l.card.gtin, "04600000000017");
    EXPECT_EQ(l.card.goodId, "55");
    EXPECT_EQ(l.card.tnvedCode(), "2404110009");
    EXPECT_EQ(l.card.volume, "5");
    EXPECT_EQ(l.card.volumeUnit, "г");
    // The country arrives as a full name and comes back in this list form, so the mapping goes
    // through a country table rather than copying the value.
    EXPECT_EQ(l.card.country, "156: КИТАЙ (CN|CHN)");
    EXPECT_EQ(l.card.excise, kNotExcisable);
    EXPECT_EQ(l.card.declaration, "Д-1");
    EXPECT_EQ(l.card.declarationDate, QDate(2024, 3, 1));
    EXPECT_EQ(l.card.brand, "Марка");
}

// nkBase turns a non-ASCII host into punycode and prefixes https; an address with port and path
// passes through unchanged after the prefix. The second part checks that, with the request log on,
// neither the bearer token nor the key is written, though the path is.
TEST(CatalogueExchange, HostGoesInPunycodeAndTheKeyStaysOutOfTheLog)
{
    EXPECT_EQ(nkBase(QStringLiteral("апи.национальный-каталог.рф")),
              "https://xn--80aqu.xn----7sbabas4ajkhfocclk9d3cvfsa.xn--p1ai");
    EXPECT_EQ(nkBase("127.0.0.1:8443/nk"), "https://127.0.0.1:8443/nk");

    QTemporaryDir dir;
    ManualClock clock;
    net::RequestLog log(dir.filePath("GridLog.txt"), clock);
    log.setEnabled(true);
    CatalogueDouble transport(clock);
    transport.setLog(&log);
    transport.answer = [](const net::ApiCall&) { return json({}); };
    NkLink link{&transport, nullptr, "Authorization: Bearer SECRET-TOKEN", "https://nk.test", "SECRET-KEY"};
    // The key "SECRET-KEY" would go into this request's query, so the check covers the URL as well
    // as the header.
    link.feedStatus("1");
    const QByteArray text = testutil::readAll(log.path());
    EXPECT_FALSE(text.contains("SECRET")) << text.toStdString();
    EXPECT_TRUE(text.contains("feed-status"));
}
