// The report transport of the order station over HTTPS: a signed application report and a
// dropout report, their status and receipt, and the station refusing a body that is not the
// one signed.
#include "signature/SignatureService.h"
#include "support/GisStand.h"
#include "suz/SavedGtins.h"
#include "suz/SuzClient.h"
#include "suz/SuzTexts.h"

#include <QJsonArray>
#include <gtest/gtest.h>

using testutil::GisSessionEnv;
using testutil::GisStandShared;

namespace {

// Each test resets faults and journal on the shared stand, builds a fresh session, registers the
// participant with connection conn-r and selects the certificate, so requests go out signed.
// Status texts the client shows are collected for failure messages.
class SuzReports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // If the shared stand failed to start, the ASSERT in SetUp stops the test before anything
        // touches it.
        ASSERT_TRUE(shared().ok) << "the stand did not start";
        shared().stand.clearFaults();
        shared().stand.clearJournal();
        env = std::make_unique<GisSessionEnv>(shared().stand, shared().certFolder, shared().thumbprint);
        // The connection registered here must match the connectionId given to the client below.
        env->control("/control/participant",
                     QJsonObject{{"inn", testutil::kParticipantInn}, {"connections", QJsonArray{"conn-r"}}});
        env->session->signatures().setSelectedThumbprint(shared().thumbprint);
        client = std::make_unique<suz::SuzClient>(*env->session);
        client->connectionId = "conn-r";
        // Empty status texts are skipped; the flag argument is ignored.
        client->statusShown = [this](const QString& t, bool) {
            if (!t.isEmpty())
                statuses << t;
        };
    }
    static GisStandShared& shared() { return GisStandShared::instance(); }

    std::unique_ptr<GisSessionEnv> env;
    std::unique_ptr<suz::SuzClient> client;
    QStringList statuses;
};

} // namespace

TEST_F(SuzReports, SignedReportsAreTakenAndFollowedToTheirReceipt)
{
    const QByteArray body =
        QStringLiteral("{\"sntins\":[\"0104600000000017215abc\"],\"usageType\":\"VERIFIED\"}").toUtf8();
    const suz::SuzClient::Reply made = client->NewReportApplication(body);
    ASSERT_TRUE(made.error.isEmpty()) << made.error.toStdString() << statuses.join('|').toStdString();
    ASSERT_FALSE(made.value.isEmpty());
    EXPECT_FALSE(client->omsId.isEmpty()); // from the profile
    const QJsonArray posted = env->requests("/suz/api/v3/utilisation");
    ASSERT_EQ(posted.size(), 1);
    // The stand must receive the posted body byte for byte, since the signature is checked over
    // exactly these bytes.
    EXPECT_EQ(posted[0].toObject()["body"].toString().toUtf8(), body);

    // Sent at first, processed when asked again; the stand does not know the code.
    EXPECT_EQ(suz::ReportStatus(client->ReportInfo(made.value).value), QStringLiteral("Отчет отправлен"));
    // The same query a second time returns a later status, because the stand advances the report
    // each time it is asked.
    EXPECT_EQ(suz::ReportStatus(client->ReportInfo(made.value).value),
              QStringLiteral("Отчет обработан с ошибкой"));
    const suz::SuzClient::Receipts receipts = client->GetReceipts(made.value);
    EXPECT_EQ(receipts.text, QStringLiteral("(0) OK\r\nОбработка кода завершена успешно"));
    EXPECT_FALSE(receipts.docId.isEmpty());
    EXPECT_TRUE(client->GetDocument(made.value, receipts.docId).value.contains(receipts.docId));

    EXPECT_FALSE(client
                     ->KillReportApplication(QByteArray("{\"dropoutReason\":\"DEFECT\",\"sntins\":[\"x\"],"
                                                        "\"attributes\":{\"withChild\":false}}"))
                     .value.isEmpty());
    EXPECT_EQ(env->requests("/suz/api/v3/dropout").size(), 1);
}

TEST_F(SuzReports, ReportWithoutAValidSignatureIsRefused)
{
    // check() is run first, so the refusal below can come only from the missing signature.
    ASSERT_TRUE(client->check()) << statuses.join('|').toStdString();
    env->session->signatures().setSelectedThumbprint(QString()); // no certificate: no X-Signature
    const suz::SuzClient::Reply made = client->NewReportApplication("{\"sntins\":[]}");
    EXPECT_TRUE(made.value.isEmpty());
    // The error joins the action text, the HTTP status in brackets, the station's message, and a
    // CRLF after each part.
    EXPECT_EQ(
        made.error,
        QStringLiteral(
            "Ошибка создания отчета о нанесении (400):\r\nОтсутствует подпись запроса (X-Signature)\r\n"));
}

TEST_F(SuzReports, PublishedCardsBecomeTheSavedGtinList)
{
    // The third card belongs to another INN and must not be returned, which leaves two rows.
    env->control("/control/products",
                 QJsonObject{{"04600000000017", QJsonObject{{"inn", testutil::kParticipantInn},
                                                            {"productGroup", "tobacco"},
                                                            {"name", "Сигареты \"Ява\""},
                                                            {"brand", "Ява"},
                                                            {"quantityInPack", 20},
                                                            {"quantityInPackType", "шт"}}},
                             {"04600000000024", QJsonObject{{"inn", testutil::kParticipantInn},
                                                            {"productGroup", "tobacco"},
                                                            {"name", "Прима"}}},
                             {"04600000000031", QJsonObject{{"inn", "7700000001"}, {"name", "Чужая"}}}});
    const suz::PublishedCards cards = suz::requestPublishedCards(*env->session, "ТАБАЧНАЯ ПРОДУКЦИЯ");
    ASSERT_TRUE(cards.error.isEmpty()) << cards.error.toStdString();
    ASSERT_EQ(cards.rows.size(), 2);
    // Row order is not fixed, so the Java card is picked by the GTIN in column 1.
    const QStringList& java = cards.rows[0][1] == "04600000000017" ? cards.rows[0] : cards.rows[1];
    EXPECT_EQ(java[2], QStringLiteral("Сигареты \"Ява\""));
    // Quantity and its unit are joined with a space.
    EXPECT_EQ(java[8], QStringLiteral("20 шт"));
    // Two requests hit the product endpoint.
    EXPECT_EQ(env->requests("/gismt/api/v4/true-api/product/gtin").size(), 2); // the total, then the page

    const QString path = suz::savedGtinsPath(env->dir.path(), "tobacco", testutil::kParticipantInn);
    ASSERT_TRUE(suz::writeSavedGtins(path, cards.rows));
    // Quotes in product names are stored escaped as &quot; in the saved file.
    EXPECT_TRUE(testutil::readAll(path).contains("&quot;"));
    const QList<QStringList> back = suz::readSavedGtins(path);
    ASSERT_EQ(back.size(), 2);
    // Rows read back carry kSavedGtinColumns columns, and their first 17 must equal the card row
    // written.
    EXPECT_EQ(back[0].size(), suz::kSavedGtinColumns);
    EXPECT_EQ(back[0].mid(0, 17), cards.rows[0]);
}
