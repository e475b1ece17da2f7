// The places of activity from the order station and the readiness check before station
// requests, over HTTPS against the stand.
#include "circulation/PlacesOfActivity.h"
#include "signature/SignatureService.h"
#include "support/GisStand.h"
#include "suz/SuzClient.h"

#include <QJsonArray>
#include <gtest/gtest.h>

using testutil::GisSessionEnv;
using testutil::GisStandShared;

namespace {

// The INN field of the window: the readiness check wants valid check digits.
const QString kInn = QStringLiteral("7707083893");

// Each test gets a freshly reset stand and a client already bound to the participant's connection
// "conn-p", so request counts and stored station data start empty.
class PlacesOfActivity : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(shared().ok) << "the stand did not start";
        // The one stand is shared by all tests, so injected failures and the request journal are
        // cleared here to keep an earlier test's failure or request count out of this one.
        shared().stand.clearFaults();
        shared().stand.clearJournal();
        // Drops the station data an earlier test loaded, such as places or injected errors.
        shared().stand.control(QStringLiteral("DELETE"), QStringLiteral("/control/suz"));
        env = std::make_unique<GisSessionEnv>(shared().stand, shared().certFolder, shared().thumbprint);
        // The participant is registered with the INN and the single connection "conn-p" that the
        // client is given below, so the readiness check finds a known connection.
        env->control("/control/participant",
                     QJsonObject{{"inn", testutil::kParticipantInn}, {"connections", QJsonArray{"conn-p"}}});
        env->session->signatures().setSelectedThumbprint(shared().thumbprint);
        client = std::make_unique<suz::SuzClient>(*env->session);
        client->connectionId = "conn-p";
    }
    static GisStandShared& shared() { return GisStandShared::instance(); }

    // Runs the readiness check before asking for the group's places, as station requests need.
    // EXPECT is used rather than ASSERT because gtest's fatal assertions only compile in functions
    // returning void; a failed check still lets the request run and prints the last dialog text.
    circulation::Places ready(int group)
    {
        EXPECT_TRUE(circulation::checkSuzReady(*client, kInn, env->dialogs).ok())
            << env->dialogs.lastText().toStdString();
        return circulation::requestPlaces(*client, group);
    }

    std::unique_ptr<GisSessionEnv> env;
    std::unique_ptr<suz::SuzClient> client;
};

// The group is a QJsonValue so a test can give it as a number or as a string.
QJsonObject place(const QString& fias, const QString& address, const QString& kpp, const QJsonValue& group)
{
    return QJsonObject{{"fiasId", fias}, {"address", address}, {"kpp", kpp}, {"groupId", group}};
}

} // namespace

TEST_F(PlacesOfActivity, OnlyThePlacesOfTheProductGroupAreTakenInAnswerOrder)
{
    // The first and third places carry group 3 as the number 3 and as the string "3"; both are
    // expected back for group 0 in the answer's order, so the group match must accept either JSON
    // type.
    env->control("/control/suz/places",
                 QJsonObject{{"inn", testutil::kParticipantInn},
                             {"places", QJsonArray{place("f-1", "Адрес 1", "770101001", 3),
                                                   place("f-2", "Адрес 2", "770102001", 12),
                                                   place("f-3", "Адрес \"3\"", "770103001", "3")}}});
    const circulation::Places tobacco = ready(0);
    ASSERT_EQ(tobacco.outcome, circulation::Places::Found) << tobacco.message.toStdString();
    ASSERT_EQ(tobacco.places.size(), 2);
    EXPECT_EQ(tobacco.places[0].fiasId, "f-1");
    EXPECT_EQ(tobacco.places[1].address, QStringLiteral("Адрес \"3\""));
    EXPECT_EQ(tobacco.places[1].kpp, "770103001");

    const circulation::Places otp = circulation::requestPlaces(*client, 1);
    ASSERT_EQ(otp.places.size(), 1);
    EXPECT_EQ(otp.places[0].fiasId, "f-2");
    // The station is asked with its id, the group code and the client token.
    const QJsonArray asked = env->requests("/suz/api/v3/mod");
    // Two place requests were made, for groups 0 and 1, and the readiness check in ready adds none
    // under this path; the second carries the otp group.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[1].toObject()["target"].toString(),
              "/suz/api/v3/mod?omsId=" + client->omsId + "&productGroup=otp");
    // Nicotine has none here, which is no error.
    const circulation::Places ncp = circulation::requestPlaces(*client, 2);
    EXPECT_EQ(ncp.outcome, circulation::Places::Found);
    EXPECT_TRUE(ncp.places.isEmpty());
}

TEST_F(PlacesOfActivity, NoPlaceAtAllRefusalsAndSilenceHaveTheirTexts)
{
    env->control("/control/suz/places",
                 QJsonObject{{"inn", testutil::kParticipantInn}, {"places", QJsonArray{}}});
    // An empty list is its own outcome with a fixed text, not a failed request.
    const circulation::Places none = ready(0);
    EXPECT_EQ(none.outcome, circulation::Places::NoneRegistered);
    EXPECT_EQ(none.message,
              QStringLiteral("ОШИБКА!\r\nМеста осуществления деятельности не найдены\r\nДобавьте их "
                             "в личном кабинете честного знака"));

    // The injected error makes the station answer 503 with a globalErrors text, and the message
    // carries both the status and that text.
    env->control("/control/suz/error", QJsonObject{{"path", "/suz/api/v3/mod"},
                                                   {"kind", "globalErrors"},
                                                   {"text", "Сервис недоступен"},
                                                   {"status", 503}});
    const circulation::Places refused = circulation::requestPlaces(*client, 0);
    EXPECT_EQ(refused.outcome, circulation::Places::Failed);
    EXPECT_EQ(refused.message,
              QStringLiteral("Ошибка (503) при выполнении запроса: \r\nСервис недоступен\r\n"));

    // The injected close ends the connection without any answer, which gives the no-answer text
    // instead of a status.
    shared().stand.fault(QByteArray(R"({"path":"/suz/api/v3/mod","close":true})"));
    const circulation::Places silent = circulation::requestPlaces(*client, 0);
    EXPECT_EQ(silent.outcome, circulation::Places::Failed);
    EXPECT_EQ(silent.message, QStringLiteral("Сервер честного знака не отвечает или отсутствует интернет"));
}

TEST_F(PlacesOfActivity, ReadinessRefusesABadInnAndAMissingConnection)
{
    // Empty and 11-digit INNs get one text, while a 10-digit INN whose check digits fail gets the
    // other; all three give BadInn.
    struct Case
    {
        QString inn, message;
    } cases[] = {{"", QStringLiteral("Необходимо ввести корректный ИНН участника")},
                 {"77000000001", QStringLiteral("Необходимо ввести корректный ИНН участника")},
                 {"7700000001", QStringLiteral("Введен некорректный ИНН участника")}};
    for (const Case& c : cases) {
        const circulation::Readiness r = circulation::checkSuzReady(*client, c.inn, env->dialogs);
        EXPECT_EQ(r.state, circulation::SuzReadiness::BadInn) << c.inn.toStdString();
        EXPECT_EQ(r.message, c.message);
    }
    // A bad INN is reported only through the returned message, never as a dialog.
    EXPECT_TRUE(env->dialogs.messages.isEmpty());

    // No connection id in the window nor in the participant's section: the question, and OK
    // opens the settings.
    client->connectionId.clear();
    int opened = 0;
    // The queued answer is the one the question dialog takes: with Ok the callback runs once, with
    // Cancel it is not called, so opened stays 1.
    env->dialogs.queueAnswer(Answer::Ok);
    EXPECT_EQ(circulation::checkSuzReady(*client, kInn, env->dialogs, [&] { ++opened; }).state,
              circulation::SuzReadiness::NoConnection);
    EXPECT_EQ(opened, 1);
    env->dialogs.queueAnswer(Answer::Cancel);
    circulation::checkSuzReady(*client, kInn, env->dialogs, [&] { ++opened; });
    EXPECT_EQ(opened, 1);
    ASSERT_EQ(env->dialogs.messages.size(), 2);
    EXPECT_EQ(env->dialogs.messages[0].text, circulation::kFillSuzQuestion);
    EXPECT_EQ(env->dialogs.messages[0].buttons, Buttons::OkCancel);
    // Neither the INN refusals nor the missing connection reach the station.
    EXPECT_TRUE(env->requests("/suz").isEmpty());
}

TEST_F(PlacesOfActivity, ReadinessTakesTheConnectionFromTheSettingsAndGetsAToken)
{
    // A ready check earlier stored the connection; a new client starts empty and loads it.
    ASSERT_TRUE(client->check());
    suz::SuzClient fresh(*env->session);
    EXPECT_TRUE(circulation::checkSuzReady(fresh, kInn, env->dialogs).ok());
    // The connection id comes back as "conn-p", the one the earlier check stored.
    EXPECT_EQ(fresh.connectionId, "conn-p");
    EXPECT_TRUE(fresh.haveClientToken());

    // A connection the station does not know gives no token: the error box.
    suz::SuzClient stranger(*env->session);
    stranger.connectionId = "conn-unknown";
    // With a connection id present the check goes on to ask for a token; the unknown id gets none,
    // so the state is NoToken and the error box shows the token text.
    EXPECT_EQ(circulation::checkSuzReady(stranger, kInn, env->dialogs).state,
              circulation::SuzReadiness::NoToken);
    EXPECT_EQ(env->dialogs.lastText(),
              QStringLiteral("Не удалось получить динамический токен. Попробуйте позже"));
}
