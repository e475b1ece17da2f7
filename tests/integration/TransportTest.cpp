// The transport against real TLS listeners: the header lines byte for byte, the answer and its
// decoding, the request log, and every way an exchange can fail.
#include "NetFixture.h"

#include "core/Clock.h"
#include "core/Cp1251.h"
#include "doubles/ManualClock.h"
#include "net/CurlTransport.h"
#include "net/HttpTexts.h"
#include "net/RequestLog.h"
#include "net/Responsive.h"
#include "support/TestUtil.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace net;

namespace {

// Pairs a request log in a throwaway directory with a transport that writes to it. Members are
// built in declaration order, so the directory and clock exist before the log that uses them, and
// the log exists before the transport that points at it. Destruction runs in reverse, so the
// transport goes first.
struct LoggedTransport
{
    // The timeout defaults to 90 seconds. The failure test passes 1, so a server that stays silent
    // fails the case within a second instead of stalling the run.
    explicit LoggedTransport(const QString& caFile, int timeoutSec = 90)
        : log(dir.filePath(QStringLiteral("GridLog.txt")), clock), transport({timeoutSec, caFile})
    {
        // Tests that want logging off call setEnabled(false) after construction, as
        // NoLogFileAppearsWhileLoggingIsOff does.
        transport.setLog(&log);
        log.setEnabled(true);
    }
    // Reads the whole log file and decodes it with cp1251::decode, so the assertions compare
    // Cyrillic text against what is stored on disk.
    QString logText() const { return cp1251::decode(testutil::readAll(log.path())); }

    QTemporaryDir dir;
    ManualClock clock;
    RequestLog log;
    CurlTransport transport;
};

// Sets only the fields the tests vary, and the others, such as log, keep their defaults. keepAlive
// becomes the Keep-Alive header value, or with kConnectionClose a lone "Connection: close", as the
// cases below expect.
ApiCall makeCall(const QString& method, const QString& url, const QStringList& headers,
                 const QByteArray& body, int keepAlive)
{
    ApiCall c;
    c.method = method;
    c.url = url;
    c.headers = headers;
    c.body = body;
    c.keepAlive = keepAlive;
    return c;
}

} // namespace

// The expected texts fix the order of the lines. First come the request line and Host. Then, for a
// POST with a body, the transport's own Content-Type with a space before charset and a
// Content-Length. Then Connection and Keep-Alive, and last the caller's headers verbatim, even
// when they duplicate Content-Type. A POST without a body still gets "Content-Length: 0". A GET
// gets no content lines at all.
TEST(Transport, SendsExactlyTheHeaderLinesOfEachCallKind)
{
    testutil::RawHttpsRecorder rec(NetFixture::certs());
    ASSERT_TRUE(rec.listening());
    // The recorder listens on a port picked at run time, so the Host line has to be built here
    // rather than written into the expected strings.
    const QString host = QStringLiteral("Host: 127.0.0.1:%1\r\n").arg(rec.port());
    // Content-Length counts UTF-8 bytes, and each Cyrillic letter takes two, so json.size() is
    // larger than the string's character count.
    const QByteArray json = QStringLiteral("{\"имя\":\"Ромашка\"}").toUtf8();
    struct Case
    {
        ApiCall call;
        QString expected;
    } cases[] = {
        {makeCall("GET", rec.origin() + "/api/v4/true-api/doc/1/info?body=true",
                  {"Authorization: Bearer abc"}, {}, 100),
         "GET /api/v4/true-api/doc/1/info?body=true HTTP/1.1\r\n" + host +
             "Connection: keep-alive\r\nKeep-Alive: 100\r\nAuthorization: Bearer abc\r\n\r\n"},
        {makeCall("POST", rec.origin() + "/api/v3/order?omsId=1",
                  {"clientToken: t1", "Content-Type: application/json;charset=UTF-8", "X-Signature: c2ln"},
                  json, 300),
         "POST /api/v3/order?omsId=1 HTTP/1.1\r\n" + host +
             "Content-Type: application/json; charset=UTF-8\r\nContent-Length: " +
             QString::number(json.size()) +
             "\r\nConnection: keep-alive\r\nKeep-Alive: 300\r\nclientToken: t1\r\n"
             "Content-Type: application/json;charset=UTF-8\r\nX-Signature: c2ln\r\n\r\n" +
             QString::fromUtf8(json)},
        {makeCall("GET", rec.origin() + "/api/v3/auth/cert/key", {}, {}, kConnectionClose),
         "GET /api/v3/auth/cert/key HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n"},
        {makeCall("POST", rec.origin() + "/api/v3/true-api/cises/history?cis=01%2D1",
                  {"Accept:application/zip"}, {}, 120),
         "POST /api/v3/true-api/cises/history?cis=01%2D1 HTTP/1.1\r\n" + host +
             "Content-Length: 0\r\nConnection: keep-alive\r\nKeep-Alive: "
             "120\r\nAccept:application/zip\r\n\r\n"},
    };
    // Each case gets a fresh transport and an emptied recorder, so no connection carries over from
    // the previous case and the size check sees exactly this case's request.
    for (const Case& c : cases) {
        rec.requests.clear();
        CurlTransport t({10, NetFixture::certs().caCert});
        const ApiResult r = t.ApiRequest(c.call);
        // Streaming the URL makes a failing case name itself in the output.
        EXPECT_EQ(r.status, 200) << c.call.url.toStdString();
        EXPECT_EQ(r.body, QStringLiteral("ok"));
        ASSERT_EQ(rec.requests.size(), 1);
        EXPECT_EQ(QString::fromUtf8(rec.requests.first()), c.expected);
    }
}

TEST(Transport, CyrillicAnswerReachesCallerAndLogWithHeadersKept)
{
    auto& stand = NetFixture::stand();
    LoggedTransport t(NetFixture::certs().caCert);
    const QString word = QStringLiteral("Привет, мир");
    // The echo route answers with the reply parameter as its body. The text is percent-encoded so
    // the Cyrillic letters and the comma survive in the query.
    const QString url = stand.origin() + QStringLiteral("/control/echo?reply=") + percentEncode(word);
    const ApiResult r =
        t.transport.ApiRequest(makeCall("POST", url, {}, QStringLiteral("{\"a\":\"б\"}").toUtf8(), 300));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, word);
    EXPECT_TRUE(r.headers.contains(QStringLiteral("Content-Type: text/plain; charset=utf-8\r\n")))
        << r.headers.toStdString();

    const QString log = t.logText();
    // The request entry starts with the manual clock's fixed time. It then holds the method, the
    // URL, the transport's content headers, the body as "Document", and an empty "Headers:"
    // because the call carried none, closed by a row of equals signs.
    EXPECT_TRUE(log.startsWith(
        QStringLiteral("15.01.2026  10:00:00 --> Method: POST\r\nRequest: ") + url +
        QStringLiteral("\r\nContent-Type: application/json; charset=UTF-8\r\nConnection: keep-alive\r\n"
                       "Document: {\"a\":\"б\"}\r\nHeaders: \r\n=================================\r\n\r\n")))
        << log.toStdString();
    // The answer entry holds the body and is closed by a row of dashes.
    EXPECT_TRUE(log.contains(QStringLiteral(" <-- ") + word +
                             QStringLiteral("\r\n---------------------------------\r\n\r\n")));
    EXPECT_EQ(log.count(QStringLiteral(" <-- ")), 2); // header lines, then the body

    // The stand saw the body as sent, and a GET without body carries no content lines.
    t.transport.ApiRequest(makeCall("GET", stand.origin() + "/control/echo", {}, {}, 300));
    // The journal lists what the stand received, in order: index 0 is the POST above and index 1
    // is the bodiless GET.
    const QJsonArray seen = stand.journal();
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].toObject().value("body").toString(), QStringLiteral("{\"a\":\"б\"}"));
    // Each header arrives as a [name, value] array. Names are lowercased because header case is
    // not fixed on the wire.
    for (const QJsonValue& h : seen[1].toObject().value("headers").toArray()) {
        const QString name = h.toArray().first().toString().toLower();
        EXPECT_NE(name, QStringLiteral("content-type"));
        EXPECT_NE(name, QStringLiteral("content-length"));
    }
}

TEST(Transport, EveryFailureIsStatusZeroWithNothingLoggedForTheAnswer)
{
    auto& stand = NetFixture::stand();
    const QString url = stand.origin() + QStringLiteral("/vendor/files/VersionTarvenkol.txt");
    struct Case
    {
        const char* what;
        QByteArray fault;
        QString url;
        QString caFile;
        // Empty for the first four cases, where noAnswerText must fall back to the caller's text.
        // Only the certificate case has a reason of the transport's own.
        QString failure = {}; // the transport's own reason, where the caller's text would mislead
    } cases[] = {
        {"refused connection",
         {},
         QStringLiteral("https://127.0.0.1:%1/x").arg(testutil::closedPort()),
         NetFixture::certs().caCert},
        {"time-out", R"({"delayMs": 3000})", url, NetFixture::certs().caCert},
        {"closed connection", R"({"close": true})", url, NetFixture::certs().caCert},
        {"truncated body", R"({"truncate": true})", url, NetFixture::certs().caCert},
        {"server certificate from another CA",
         {},
         url,
         NetFixture::strangerCerts().caCert,
         QStringLiteral("Сертификат сервера 127.0.0.1 не признан доверенным, соединение не установлено")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Faults are cleared before each case so one case's fault cannot leak into the next. The
        // refused case sets none.
        stand.clearFaults();
        if (!c.fault.isEmpty())
            stand.fault(c.fault);
        LoggedTransport t(c.caFile, 1);
        const ApiResult r = t.transport.ApiRequest(makeCall("GET", c.url, {}, {}, 300));
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.body.isEmpty());
        EXPECT_TRUE(r.headers.isEmpty());
        EXPECT_EQ(r.failure, c.failure);
        // When failure is empty, noAnswerText returns the given fallback, and otherwise it returns
        // the failure text.
        EXPECT_EQ(noAnswerText(r, QStringLiteral("нет ответа")),
                  c.failure.isEmpty() ? "нет ответа" : c.failure);
        const QString log = t.logText();
        // The request is logged exactly once, and because no answer ever arrives, there is no
        // answer entry.
        EXPECT_EQ(log.count(QStringLiteral(" --> ")), 1);
        EXPECT_EQ(log.count(QStringLiteral(" <-- ")), 0);
    }
    // Clears the last fault so the tests that follow start with a clean stand.
    stand.clearFaults();
}

TEST(Transport, EveryExchangeEndsByItsDeadlineAndAnswersAreCapped)
{
    auto& stand = NetFixture::stand();
    const QString url = stand.origin() + QStringLiteral("/vendor/files/VersionTarvenkol.txt");
    const QString tooLarge = QStringLiteral("Ответ сервера 127.0.0.1 больше 2 МБ, приём прерван");
    struct Case
    {
        const char* what;
        QByteArray fault;
        const char* method;
        QString failure;
    } cases[] = {
        // Two bytes a second would take 30 s; the deadline is 2 s.
        {"trickling answer", R"({"trickle": 2, "body": ")" + QByteArray(60, 'x') + R"("})", "GET", {}},
        {"silence after a POST", R"({"delayMs": 3000})", "POST", {}},
        {"silence after a GET", R"({"delayMs": 5000})", "GET", {}},
        {"400 MB announced", R"({"hugeBytes": 400000000})", "GET", tooLarge},
        {"400 MB in chunks", R"({"hugeBytes": 400000000, "chunked": true})", "GET", tooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stand.clearFaults();
        stand.fault(c.fault);
        // The values given are a 2-second deadline, the CA file, and a 2 MiB answer cap.
        CurlTransport t({2, NetFixture::certs().caCert, 2 << 20});
        const ApiResult r =
            t.ApiRequest(makeCall(c.method, url, {}, c.method == QByteArray("POST") ? "{}" : "", 300));
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.body.isEmpty());
        // raw is empty too, so nothing received before the cut-off is kept.
        EXPECT_TRUE(r.raw.isEmpty());
        EXPECT_EQ(r.failure, c.failure);
    }
    stand.clearFaults();
}

TEST(Transport, UnknownStatusIsExplainedAndAnswerKept)
{
    auto& stand = NetFixture::stand();
    stand.fault(R"({"status": 502, "body": "{\"error\":\"шлюз\"}"})");
    CurlTransport t({10, NetFixture::certs().caCert});
    const ApiResult r =
        t.ApiRequest(makeCall("GET", stand.origin() + "/gismt/api/v3/true-api/auth/key", {}, {}, 100));
    EXPECT_EQ(r.status, 502);
    EXPECT_EQ(r.body, QStringLiteral("{\"error\":\"шлюз\"}"));
    // Status 502 is explained only by the generic unknown-answer text, while the status and body
    // still reach the caller unchanged.
    EXPECT_EQ(HttpStatusMessage(r.status), QStringLiteral("Неизвестный ответ"));
}

TEST(Transport, NoLogFileAppearsWhileLoggingIsOff)
{
    auto& stand = NetFixture::stand();
    LoggedTransport t(NetFixture::certs().caCert);
    t.log.setEnabled(false);
    ApiCall call = makeCall("GET", stand.origin() + "/control/echo", {"Authorization: Bearer x"}, {}, 300);
    // With logging off, a call using the default log setting writes nothing.
    EXPECT_EQ(t.transport.ApiRequest(call).status, 200);
    call.log = LogWhen::WhenFileExists; // sign-in requests: only when the file is there
    // No log file exists at this point, so WhenFileExists has nothing to append to and creates
    // nothing.
    EXPECT_EQ(t.transport.ApiRequest(call).status, 200);
    EXPECT_FALSE(QFile::exists(t.log.path()));
}

TEST(Transport, SecretsNeverReachTheLog)
{
    auto& stand = NetFixture::stand();
    LoggedTransport t(NetFixture::certs().caCert);
    const QString answer =
        QStringLiteral("{\"token\":\"SECRET-ANSWER-TOKEN\",\"clientToken\":\"SECRET-CLIENT\"}");
    // Each header style must be masked: a Bearer token, a custom clientToken header, and a Token
    // scheme.
    const QStringList headers{"Authorization: Bearer SECRET-BEARER", "clientToken: SECRET-CLIENT-HDR",
                              "Authorization: Token SECRET-DADATA"};
    stand.fault(QJsonDocument(QJsonObject{{"status", 200}, {"body", answer}}).toJson());
    // The key in the query string must be masked as well as the headers.
    const QString url = stand.origin() + "/gismt/api/v3/auth/cert/?apikey=SECRET-APIKEY";
    const ApiResult r = t.transport.ApiRequest(makeCall("POST", url, headers, "{}", 100));
    EXPECT_EQ(r.body, answer); // the caller gets the real answer
    const QString log = t.logText();
    // No "SECRET" may appear anywhere: not from the headers, the query, or the answer's token
    // fields.
    EXPECT_FALSE(log.contains(QStringLiteral("SECRET"))) << log.toStdString();
    // Masking keeps the header name and scheme and replaces only the value with ***.
    EXPECT_TRUE(log.contains(QStringLiteral("Authorization: Bearer ***\r\n")));
    EXPECT_TRUE(log.contains(QStringLiteral("\"token\":\"***\"")));
}

TEST(Transport, WindowKeepsWorkingAndRequestsNeverOverlap)
{
    auto& stand = NetFixture::stand();
    LoggedTransport t(NetFixture::certs().caCert);
    // The fault applies only to the echo path and delays it 1200 ms. That is long enough for the
    // 50 ms timer to tick and for the 150 ms single shot to fire in the middle of the wait.
    stand.fault(R"({"path": "/control/echo", "delayMs": 1200})");
    int ticks = 0;
    int innerStatus = -1;
    QTimer timer; // painting and timers go on during the wait
    timer.setInterval(50);
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start();
    // The test requires this nested call to succeed with 200 while its exchange begins only after
    // the outer one has ended.
    QTimer::singleShot(150, [&] { // a timer's own request while the first one waits
        innerStatus =
            t.transport.ApiRequest(makeCall("GET", stand.base("/control/echo?reply=second"), {}, {}, 300))
                .status;
    });
    const ApiResult first =
        t.transport.ApiRequest(makeCall("GET", stand.base("/control/echo?reply=first"), {}, {}, 300));
    timer.stop();
    EXPECT_EQ(first.body, QStringLiteral("first"));
    EXPECT_EQ(innerStatus, 200);
    // A 1200 ms wait allows about 24 ticks at 50 ms, so 10 leaves room for a slow machine.
    EXPECT_GE(ticks, 10); // the event loop ran during the wait
    // The second exchange started only after the first had ended: the log never interleaves.
    const QString log = t.logText();
    // indexOf returns -1 when the text is missing, so requiring firstAnswer > 0 also proves the
    // first answer was logged.
    const qsizetype firstAnswer = log.indexOf(QStringLiteral(" <-- first"));
    const qsizetype secondRequest = log.indexOf(QStringLiteral("reply=second"));
    EXPECT_GT(firstAnswer, 0);
    EXPECT_GT(secondRequest, firstAnswer);
}

TEST(Transport, InputDuringAWaitIsDroppedExceptForTheAbortButton)
{
    auto& stand = NetFixture::stand();
    CurlTransport t({90, NetFixture::certs().caCert});
    stand.fault(R"({"path": "/control/echo", "delayMs": 4000})");
    QPushButton command, abort;
    int commands = 0;
    QObject::connect(&command, &QPushButton::clicked, [&commands] { ++commands; });
    QObject::connect(&abort, &QPushButton::clicked, [&t] { t.abort(); });
    // Marks the abort button as the widget whose input is still delivered while a request waits.
    allowInputDuringWait(&abort);
    // Both clicks land well inside the 4000 ms delay.
    QTimer::singleShot(200, [&] { QTest::mouseClick(&command, Qt::LeftButton); });
    QTimer::singleShot(400, [&] { QTest::mouseClick(&abort, Qt::LeftButton); });
    const ApiResult r = t.ApiRequest(makeCall("GET", stand.base("/control/echo?reply=late"), {}, {}, 300));
    EXPECT_EQ(r.status, 0); // given up on the button, not answered after the delay
    // Flushes anything still queued, so a click held back during the wait would be counted here.
    QCoreApplication::processEvents();
    EXPECT_EQ(commands, 0); // the click was dropped, not delivered afterwards
    // Once the wait is over, clicks reach their handlers again as usual.
    QTest::mouseClick(&command, Qt::LeftButton);
    EXPECT_EQ(commands, 1);
    stand.clearFaults();
}
