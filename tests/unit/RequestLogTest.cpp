// GridLog.txt: entry format, encoding, when it is written, and secrets kept out of it.
#include "net/RequestLog.h"
#include "core/Clock.h"
#include "core/Cp1251.h"
#include "core/IniFile.h"
#include "doubles/ManualClock.h"
#include "doubles/ScriptedTransport.h"
#include "gismt/CompanyLookup.h"
#include "gismt/Suggestions.h"
#include "net/Hosts.h"
#include "support/TestUtil.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace gismt;

namespace {
// Each test gets a fresh log file in a temporary directory, stamped by a manual clock. The
// transport writes through the same log object.
struct LogFixture
{
    LogFixture() : log(dir.filePath(QStringLiteral("GridLog.txt")), clock) { transport.setLog(&log); }
    QByteArray bytes() const { return testutil::readAll(log.path()); }

    QTemporaryDir dir;
    ManualClock clock{QDateTime(QDate(2026, 3, 5), QTime(9, 7, 3))};
    RequestLog log;
    ScriptedTransport transport;
};
} // namespace

// An entry is date, two spaces, time, then --> for an outgoing entry or <-- for an incoming one,
// the text and CR LF. After it comes a rule of 33 '=' or 33 '-' and a blank line. advance(61)
// moves the second stamp on by one minute and one second.
TEST(RequestLog, EntriesAreAppendedInWindows1251)
{
    LogFixture f;
    f.log.printlog(QStringLiteral("Запрос"), true);
    f.clock.advance(61);
    f.log.printlog(QStringLiteral("Ответ"), false);
    const QByteArray expected =
        cp1251::encode(QStringLiteral("05.03.2026  09:07:03 --> Запрос\r\n") + QString(33, u'=') +
                       QStringLiteral("\r\n\r\n") + QStringLiteral("05.03.2026  09:08:04 <-- Ответ\r\n") +
                       QString(33, u'-') + QStringLiteral("\r\n\r\n"));
    EXPECT_EQ(f.bytes(), expected);
    // The log holds request data: the file it made is its owner's alone.
    struct stat st
    {
    };
    // Only the owner's permission bits may be set: 0600.
    ASSERT_EQ(::stat(QFile::encodeName(f.log.path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(RequestLog, RequestTextLayouts)
{
    ApiCall c;
    c.method = QStringLiteral("POST");
    c.url = QStringLiteral("https://h/p");
    c.headers = {QStringLiteral("A: 1"), QStringLiteral("B: 2")};
    c.body = QStringLiteral("{\"ф\":1}").toUtf8();
    // The first four lines are the same for every layout, whatever the headers.
    const QString head = QStringLiteral(
        "Method: POST\r\nRequest: https://h/p\r\nContent-Type: application/json; charset=UTF-8\r\n"
        "Connection: keep-alive\r\n");
    // Standard layout puts Document before Headers and ends with CR LF. BodyAfterHeaders puts Body
    // last with no trailing line end.
    EXPECT_EQ(requestLogText(c), head + QStringLiteral("Document: {\"ф\":1}\r\nHeaders: A: 1\r\nB: 2\r\n"));
    c.layout = LogLayout::BodyAfterHeaders;
    EXPECT_EQ(requestLogText(c), head + QStringLiteral("Headers: A: 1\r\nB: 2\r\nBody: {\"ф\":1}"));
    c.layout = LogLayout::DocumentCreation;
    c.logJson = QStringLiteral("{\"doc\":1}");
    // DocumentCreation logs logJson under JSON first, then Headers, with the body last as
    // Document.
    EXPECT_EQ(requestLogText(c),
              head + QStringLiteral("JSON: {\"doc\":1}\r\nHeaders: A: 1\r\nB: 2\r\nDocument: {\"ф\":1}"));
    c.body.clear();
    c.layout = LogLayout::Standard;
    c.headers.clear();
    // With no body the Document line is left out, and with no headers "Headers: " ends the text.
    EXPECT_EQ(requestLogText(c), head + QStringLiteral("Headers: "));
}

// Two requests are logged: the WhenFileExists call once the empty file exists, even with logging
// disabled, and the WhenEnabled call after enabling. The first call's answer is written as two
// entries, headers then body. The no-answer call adds only its request, and Never writes nothing
// even when enabled.
TEST(RequestLog, WhenLoggingApplies)
{
    LogFixture f;
    ApiCall c;
    c.url = QStringLiteral("https://h/key");
    f.transport.queue(200, QStringLiteral("{}"));
    f.transport.ApiRequest(c); // box off, no file: nothing
    c.log = LogWhen::WhenFileExists;
    f.transport.queue(200, QStringLiteral("{}"));
    f.transport.ApiRequest(c); // sign-in request, still no file: nothing
    EXPECT_FALSE(QFile::exists(f.log.path()));

    testutil::writeAll(f.log.path(), {});
    f.transport.queue(200, QStringLiteral("{\"uuid\":\"u\"}"), QStringLiteral("X: y\r\n"));
    f.transport.ApiRequest(c); // the file exists: logged whatever the box
    c.log = LogWhen::WhenEnabled;
    f.transport.queueNoAnswer();
    f.transport.ApiRequest(c); // box off: not logged
    f.log.setEnabled(true);
    f.transport.queueNoAnswer();
    f.transport.ApiRequest(c); // no answer: the request alone
    c.log = LogWhen::Never;
    f.transport.queue(200, QStringLiteral("{}"));
    f.transport.ApiRequest(c);
    const QString text = cp1251::decode(f.bytes());
    EXPECT_EQ(text.count(QStringLiteral(" --> ")), 2);
    EXPECT_EQ(text.count(QStringLiteral(" <-- ")), 2);
    EXPECT_TRUE(text.contains(QStringLiteral(" <-- X: y\r\n\r\n---")));
    EXPECT_TRUE(text.contains(QStringLiteral(" <-- {\"uuid\":\"u\"}\r\n---")));
}

TEST(RequestLog, SecretsAreMasked)
{
    // Masking replaces the token after the Authorization scheme word, a clientToken header value,
    // the apikey query value and the JSON token and clientToken strings, escaped quote included.
    // X-Signature and uuid are kept.
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"Headers: Authorization: Bearer eyJhbGci.x-y\r\n", "Headers: Authorization: Bearer ***\r\n"},
        {"Headers: A: 1\r\nAuthorization: Token 0123abcd\r\n",
         "Headers: A: 1\r\nAuthorization: Token ***\r\n"},
        {"Headers: clientToken: 9f1c-77\r\nX-Signature: MIIB\r\n",
         "Headers: clientToken: ***\r\nX-Signature: MIIB\r\n"},
        {"Request: https://h/v3/feed?apikey=abc123&from=1", "Request: https://h/v3/feed?apikey=***&from=1"},
        {"{\"token\" : \"a\\\"b\",\"clientToken\":\"c\",\"uuid\":\"u\"}",
         "{\"token\" : \"***\",\"clientToken\":\"***\",\"uuid\":\"u\"}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(maskSecrets(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    }
}

TEST(SearchNameFromINN, CacheAnswersAndFailures)
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("Tarvenkol.ini")));
    ScriptedTransport t;
    const QString found = QStringLiteral(
        "<SuggestResponse><suggestions><data><name><short_with_opf> </short_with_opf>"
        "<full_with_opf>АО \"Север\"</full_with_opf></name></data></suggestions></SuggestResponse>");

    // An empty INN, or one whose characters could break the ini section layout, returns empty
    // before any request is made.
    EXPECT_EQ(SearchNameFromINN(QStringLiteral("  "), ini, t, QStringLiteral("k")), QString());
    EXPECT_EQ(SearchNameFromINN(QStringLiteral("77]\r\n[x"), ini, t, QStringLiteral("k")), QString());
    EXPECT_TRUE(t.calls.isEmpty());

    // A nothing-found answer, an HTTP 500 carrying a valid body and unparsable XML each give an
    // empty name and write nothing. The ini file is never created.
    t.queue(200, kNothingFound);
    t.queue(500, found);
    t.queue(200, QStringLiteral("<SuggestResponse><x>"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(SearchNameFromINN(QStringLiteral("7720123457"), ini, t, QStringLiteral("k")), QString());
    EXPECT_FALSE(QFile::exists(ini.path()));

    t.queue(200, found);
    // The INN is trimmed. The blank short_with_opf is passed over for full_with_opf, and the name
    // is cached under the INN section as short_name.
    EXPECT_EQ(SearchNameFromINN(QStringLiteral(" 7720123457 "), ini, t, QStringLiteral("k")),
              QStringLiteral("АО \"Север\""));
    EXPECT_EQ(ini.readString(QStringLiteral("7720123457"), QStringLiteral("short_name")),
              QStringLiteral("АО \"Север\""));
    ASSERT_EQ(t.calls.size(), 4);
    EXPECT_EQ(t.calls.last().url,
              Hosts::defaults().dadata + QStringLiteral("/suggestions/api/4_1/rs/findById/party"));
    EXPECT_EQ(t.calls.last().body, QByteArray("<req><query>7720123457</query></req>"));

    // A second lookup is answered from the ini, so no fourth request follows.
    EXPECT_EQ(SearchNameFromINN(QStringLiteral("7720123457"), ini, t, QStringLiteral("k")),
              QStringLiteral("АО \"Север\""));
    EXPECT_EQ(t.calls.size(), 4); // from the cache
}
