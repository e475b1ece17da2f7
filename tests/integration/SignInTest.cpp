// Sign-in to GIS MT against the stand over HTTPS, through the real windows offscreen: the
// setup of the GIS MT window, its refusals, powers of attorney, the manual token form, and the
// token steps of the main window's activation and renewal timer.
#include "app/ui/MainGis.h"
#include "gismt/GisSession.h"
#include "gismt/ui/TDoverForm.h"
#include "gismt/ui/TSUZ_Form.h"
#include "gismt/ui/TTokanCRPTForm.h"
#include "integration/NetFixture.h"
#include "net/Network.h"
#include "net/SecretStore.h"
#include "signature/CertificateStore.h"
#include "signature/SignatureService.h"
#include "signature/ui/CertificatePanel.h"
#include "support/MainWindowFixture.h"
#include "support/TestCertificates.h"
#include "support/TestUtil.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

using testutil::writeAll;

namespace {

// Runs the main window offscreen against one HTTPS stand shared by all tests here, which trusts
// only its own participant CA. Each test makes certificates with addCertificate. start then builds
// the network, certificate store, GisSession and main window, connects them and activates the
// window, and openGis opens the GIS MT form inside it. Tests press the form's buttons and call
// Timer2Timer under a fake clock. They check the form's error text, the session's token, the
// secret store, the INI settings and the stand's request journal.
const QString kInn = QStringLiteral("7707083893");
// The message the tests expect for each tick whose auth key request fails because the connection
// is closed.
const QString kNoServer = QStringLiteral("Сервер Честного знака не доступен или отсутствует интернет");

// One stand for this file, trusting a participant CA of its own.
struct AuthStand
{
    QTemporaryDir dir;
    // ca signs the trusted participant certificates, while stranger signs ones the stand rejects,
    // since only caFile is handed to it.
    testcert::Cert ca, stranger;
    QString caFile;
    testutil::StandProcess stand;

    // Creates both CAs, writes only ca as PEM and starts the stand with it; EXPECT is used, so a
    // failed start is reported in whichever test first built the stand.
    AuthStand()
    {
        ca = testcert::make({{"CN", QStringLiteral("Тестовый УЦ")}}, -1, 3650, nullptr, true);
        stranger = testcert::make({{"CN", QStringLiteral("Чужой УЦ")}}, -1, 3650, nullptr, true);
        caFile = dir.filePath("participant-ca.pem");
        writeAll(caFile, testcert::certPem(ca));
        EXPECT_TRUE(stand.start(NetFixture::certs(), {}, {caFile}));
    }
    // Builds the stand on first use and keeps it for the whole process; each call clears faults
    // and the journal, so each test starts with neither.
    static AuthStand& get()
    {
        static AuthStand s;
        s.stand.clearFaults();
        s.stand.clearJournal();
        return s;
    }
    // Posts o as the participant description; any answer other than 200 fails the current test.
    void participant(const QJsonObject& o)
    {
        EXPECT_EQ(stand.control("POST", "/control/participant", QJsonDocument(o).toJson()).status, 200);
    }
};

// Fixture holding the stand, the network, the certificate store, the session and the GIS MT form
// of one test.
class SignInTest : public MainWindowTest
{
protected:
    // Fetched when the fixture is built, so the journal and faults are already cleared when SetUp
    // runs.
    AuthStand& as = AuthStand::get();
    std::unique_ptr<net::Network> net;
    std::unique_ptr<CertificateStore> store;
    std::unique_ptr<gismt::GisSession> session;
    // Set by openGis, or directly by a test that looks the form up itself; null until then.
    TSUZ_Form* form = nullptr;

    void SetUp() override
    {
        // Starts the fake clock at the real current time; tests advance it to make tokens due.
        clock.set(QDateTime::currentDateTime());
        // Writes the stand's host addresses into this test's INI file.
        ASSERT_TRUE(as.stand.writeHosts(paths().iniFile(), 20));
        QDir().mkpath(certFolder());
        // Each test starts with kInn as a plain participant; tests that need other flags post
        // their own description.
        as.participant({{"inn", kInn}});
    }
    void TearDown() override
    {
        // The window goes before the session it was connected to.
        w.reset(); // the GIS window is the main window's child
        session.reset();
    }
    QString certFolder() const { return dir.filePath("certs"); }

    // A participant certificate in the certificate folder; returns its thumbprint.
    QString addCertificate(const QString& name, const QString& inn, bool trusted = true)
    {
        testcert::Cert c = testcert::make({{"CN", name},
                                           {"SN", QStringLiteral("Петров")},
                                           {"GN", QStringLiteral("Пётр Петрович")},
                                           {"1.2.643.100.4", inn}},
                                          -1, 365, trusted ? &as.ca : &as.stranger);
        writeAll(QDir(certFolder()).filePath(name + ".pem"), testcert::keyPem(c) + testcert::certPem(c));
        CertificateStore probe(certFolder(), dialogs);
        for (const StoredCertificate& s : probe.certificates())
            if (s.file.endsWith(name + ".pem"))
                return s.thumbprint;
        return {};
    }

    // Builds the pieces in dependency order, connects the window to the session, shows it and
    // calls FormActivate, which takes up a stored token. Tests call it again after w.reset() to
    // act as the program's next run.
    void start()
    {
        net = std::make_unique<net::Network>(
            paths(), clock, std::make_unique<net::FileSecretStore>(dir.filePath("secrets/secrets.json")));
        store = std::make_unique<CertificateStore>(certFolder(), dialogs);
        session = std::make_unique<gismt::GisSession>(*net, *store, dialogs, clock);
        w = std::make_unique<TMarkirovka>(paths(), dialogs, clock, printers);
        connectGis(*w, *session);
        w->show();
        w->FormActivate();
        QApplication::processEvents();
    }
    // Opens GIS MT through its action and checks that the form is a visible child exactly the size
    // of the main window.
    void openGis()
    {
        act("nGisMt")->trigger(); // "Честный знак"
        QApplication::processEvents();
        form = w->findChild<TSUZ_Form*>("TSUZ_Form");
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->size(), w->size());
    }
    QPushButton* button(const char* name) { return form->findChild<QPushButton*>(QLatin1String(name)); }
    QString lbErr() { return form->error(); }
    // Reads the access token from the secret store, independently of the session's copy.
    QString secret() { return net->secrets->read(gismt::kAccessTokenSecret); }
    // Turns journal entries into "METHOD path" strings; this overload hides the fixture's paths(),
    // which the using declaration below brings back.
    QStringList paths(const QJsonArray& journal)
    {
        QStringList out;
        for (const QJsonValue& v : journal)
            out << v.toObject().value("method").toString() + " " + v.toObject().value("path").toString();
        return out;
    }
    // Parses the body of the first journal entry whose path ends with pathEnd; returns an empty
    // object when none matches.
    QJsonObject bodyOf(const QJsonArray& journal, const QString& pathEnd)
    {
        for (const QJsonValue& v : journal)
            if (v.toObject().value("path").toString().endsWith(pathEnd))
                return QJsonDocument::fromJson(v.toObject().value("body").toString().toUtf8()).object();
        return {};
    }
    // A token-dependent command: "Отправить в ГИС МТ" of the write-off tab.
    bool checkVisible() { return !find<QWidget>("sbVibitie")->isHidden(); }
    using MainWindowTest::paths;
};

TEST_F(SignInTest, SetupWithACertificateHoldsTheTokenInTheSecretStoreAndOpensTheCommands)
{
    // A kInn certificate signed by the trusted CA.
    const QString thumb = addCertificate(QStringLiteral("ООО \"Ромашка\""), kInn);
    start();
    // One row in the main table before the window opens GIS MT.
    fill({{"0104600439931256215Vn9dY", "0104600439931256"}});
    openGis();
    // Without a token the setup button shows, and the token commands are hidden or disabled.
    EXPECT_TRUE(button("btnGetToken")->isVisible());
    EXPECT_FALSE(checkVisible());
    EXPECT_FALSE(find<QWidget>("btnGetAgregatDok")->isEnabled());

    // Signs in with the certificate: a key request, then the signed post, as the journal check
    // below confirms.
    button("btnGetToken")->click();
    EXPECT_EQ(lbErr(), QString());
    EXPECT_TRUE(session->haveToken());
    EXPECT_TRUE(button("btnToken")->isVisible());
    EXPECT_FALSE(button("btnGetToken")->isVisible());
    EXPECT_TRUE(checkVisible());
    // The XML send button's width depends on the token: 255 here, and 431 in the test without a
    // token.
    EXPECT_EQ(find<QWidget>("sbVibitieXML")->width(), 255);
    EXPECT_TRUE(find<QWidget>("btnGetAgregatDok")->isEnabled()); // "Запросить агрегаты"
    EXPECT_TRUE(form->tabs()->isTabVisible(2));                  // ЭДО

    // The participant comes from the certificate.
    EXPECT_EQ(w->participantInn(), kInn);
    EXPECT_EQ(w->companyName(), QStringLiteral("ООО \"Ромашка\""));
    const IniFile cfg = ini();
    EXPECT_EQ(cfg.readString("CRPT", "ThumbPrint"), thumb);
    EXPECT_EQ(cfg.readString("Ovner", "INN"), kInn);
    EXPECT_EQ(cfg.readString("Ovner", "Person"), QStringLiteral("Петров Пётр Петрович"));
    // TokenDate is the sign-in time plus 36000 seconds, ten hours on the fake clock.
    EXPECT_EQ(cfg.readString("CRPT", "TokenDate"), gismt::tokenDateText(clock.now().addSecs(36000)));
    // The token is a secret: never in the INI file.
    EXPECT_FALSE(cfg.hasKey("CRPT", "TokenCRPT"));
    EXPECT_EQ(secret(), session->accessToken());
    // Checks the raw INI bytes too, so the token cannot sit under any other key either.
    EXPECT_FALSE(testutil::readAll(paths().iniFile()).contains(session->accessToken().toLatin1()));

    const QJsonArray j = as.stand.journal();
    EXPECT_EQ(paths(j), (QStringList{"GET /gismt/api/v3/auth/cert/key", "POST /gismt/api/v3/auth/cert/"}));
    // The signed post carries only data and uuid.
    EXPECT_EQ(bodyOf(j, "/auth/cert/").keys(), (QStringList{"data", "uuid"})); // no inn

    // The next run takes the stored token on activation without a request.
    as.stand.clearJournal();
    // After the window is rebuilt, the token is read back from the secret store unchanged, and no
    // request is made.
    const QString token = session->accessToken();
    w.reset();
    start();
    EXPECT_EQ(session->accessToken(), token);
    EXPECT_TRUE(as.stand.journal().isEmpty());
}

TEST_F(SignInTest, RefusedSetupsShowTheirTextAndEmptyTheStoredKeys)
{
    struct Case
    {
        const char* what;
        QString inn;
        bool registered, trusted;
        QString lbErr;
    };
    // An unregistered INN with a trusted certificate, and kInn with a certificate from the
    // untrusted CA; each expects the stand's 400 text after "Ошибка: ".
    const QList<Case> cases{
        {"unregistered", QStringLiteral("7728168971"), false, true,
         QStringLiteral("Ошибка: (400) Организация не зарегистрирована в ГИС МТ")},
        {"unaccredited CA", kInn, true, false,
         QStringLiteral(
             "Ошибка: (400) Ошибка при проверке подписи. Удостоверяющий центр, выпустивший сертификат не "
             "находится в списке аккредитованных")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the folder so that addCertificate's lookup finds only this case's certificate.
        QDir(certFolder()).removeRecursively();
        QDir().mkpath(certFolder());
        as.participant({{"inn", c.inn}, {"registered", c.registered}});
        addCertificate(QStringLiteral("Организация"), c.inn, c.trusted);
        // Stale values, a power-of-attorney INN among them, that a refused setup has to empty.
        IniFile cfg = ini();
        cfg.writeString("CRPT", "ThumbPrint", "OLD");
        cfg.writeString("CRPT", "MCHdINN", "500100732259");
        cfg.writeString("CRPT", "TokenDate", "01.01.2020 10:00:00");
        start();
        openGis();
        button("btnGetToken")->click();
        EXPECT_EQ(lbErr(), c.lbErr);
        EXPECT_FALSE(session->haveToken());
        EXPECT_TRUE(button("btnGetToken")->isVisible());
        EXPECT_TRUE(button("btnGetToken")->isEnabled());
        EXPECT_FALSE(button("btnToken")->isVisible());
        for (const char* key : {"ThumbPrint", "TokenCRPT", "TokenDate", "MCHdINN"})
            EXPECT_EQ(ini().readString("CRPT", key), QString()) << key;
        // Drops the window so that the next case's start builds a fresh one.
        w.reset();
    }
}

TEST_F(SignInTest, ManualTokenFormDeliversThePastedSignature)
{
    // This computer has no certificate; another one signs the challenge.
    QTemporaryDir other;
    // Signed by the trusted CA but kept in a separate folder that this window's store never reads.
    testcert::Cert c =
        testcert::make({{"CN", QStringLiteral("Ромашка")}, {"1.2.643.100.4", kInn}}, -1, 365, &as.ca);
    writeAll(QDir(other.path()).filePath("c.pem"), testcert::keyPem(c) + testcert::certPem(c));
    CertificateStore otherStore(other.path(), dialogs);
    SignatureService otherSigner(otherStore, dialogs, clock, paths().iniFile());
    otherSigner.setSelectedThumbprint(otherStore.certificates().value(0).thumbprint);

    start();
    openGis();
    // Replaces the form's manual step: TTokanCRPTForm is opened, and the whenModal callback checks
    // the challenge and uuid it shows, pastes a signature from the other store and saves.
    form->manualToken = [&](const QString& uuid, const QString& data) {
        TTokanCRPTForm* shown = nullptr;
        whenModal([&](QWidget* m) {
            shown = qobject_cast<TTokanCRPTForm*>(m);
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(m->findChild<QLineEdit*>("edStr")->text(), data);
            EXPECT_EQ(m->findChild<QLineEdit*>("edUIID")->text(), uuid);
            // Signs the challenge read from edStr. The loop below inserts CRLF at 64 and then
            // every 66 characters, so each line keeps 64 signature characters, and sign-in must
            // still succeed with the wrapped text.
            QString sig =
                otherSigner.CreateSignTached(m->findChild<QLineEdit*>("edStr")->text().toUtf8(), false);
            // Mail programs wrap long lines.
            for (int at = 64; at < sig.size(); at += 66)
                sig.insert(at, QStringLiteral("\r\n"));
            m->findChild<QPlainTextEdit*>("Memo1")->setPlainText(sig);
            m->findChild<QPushButton*>("btnSave")->click();
        });
        TTokanCRPTForm f(uuid, data, QStringLiteral("https://example.invalid/sign"), form);
        f.exec();
        return f.signature();
    };
    button("btnGetToken")->click();
    EXPECT_EQ(lbErr(), QString());
    EXPECT_TRUE(session->haveToken());
    EXPECT_EQ(w->participantInn(), QString()); // no certificate here to name the participant

    // A garbled paste is refused as a bad signature.
    form->manualToken = [](const QString&, const QString&) { return QStringLiteral("bm90IGEgc2lnbmF0dXJl"); };
    // Shows the setup button again, which has been hidden since the first sign-in succeeded.
    button("btnGetToken")->show();
    button("btnGetToken")->click();
    EXPECT_EQ(lbErr(),
              QStringLiteral("Ошибка: (400) Ошибка при проверке подписи. Возможно сертификат отозван!"));
}

TEST_F(SignInTest, PowerOfAttorneySignsInForTheChosenOrganisation)
{
    // kInn may act under a power of attorney for two organisations.
    as.participant(
        {{"inn", kInn},
         {"mchdUser", true},
         {"organisations", QJsonArray{QJsonObject{{"inn", "7728168971"}, {"fullName", "АО Первое"}},
                                      QJsonObject{{"inn", "500100732259"}, {"fullName", "ИП Второй"}}}}});
    addCertificate(QStringLiteral("Доверенное лицо"), kInn);
    start();
    // Replaces the name lookup so that companyName can be checked against a known result.
    w->companyLookup = [](const QString& inn) { return QStringLiteral("Имя для ") + inn; };
    openGis();
    QStringList offered;
    // Replaces the organisation choice. TDoverForm is built from the offered lines, and its height
    // for two lines is 20 * 2 + 140 = 180; then the second radio button is ticked.
    form->chooseOrganisation = [&](const QStringList& lines, const QString& current) {
        offered = lines;
        EXPECT_EQ(current, QString());
        TDoverForm f(lines);
        EXPECT_EQ(f.height(), 20 * 2 + 140);
        // The second line, as the user would tick it.
        whenModal([](QWidget* m) {
            m->findChildren<QRadioButton*>().value(1)->setChecked(true);
            m->findChild<QPushButton*>("btnOK")->click();
        });
        f.exec();
        return f.chosenInn();
    };
    button("btnGetToken")->click();
    // Each line reads "name ИНН inn", in the participant's order.
    EXPECT_EQ(offered, (QStringList{"АО Первое ИНН 7728168971", "ИП Второй ИНН 500100732259"}));
    EXPECT_TRUE(session->haveToken());
    EXPECT_EQ(w->participantInn(), QStringLiteral("500100732259"));
    EXPECT_EQ(w->companyName(), QStringLiteral("Имя для 500100732259"));
    // The chosen INN is remembered as MCHdINN and sent as inn in simpleSignIn.
    EXPECT_EQ(ini().readString("CRPT", "MCHdINN"), QStringLiteral("500100732259"));
    const QJsonObject body = bodyOf(as.stand.journal(), "/auth/simpleSignIn");
    EXPECT_EQ(body.value("inn").toString(), QStringLiteral("500100732259"));

    // Silent renewal keeps working for the chosen organisation.
    as.stand.clearJournal();
    // Ten hours and one minute on, past the ten-hour token date, the timer renews for the same
    // INN.
    clock.advance(10 * 3600 + 60);
    w->Timer2Timer();
    EXPECT_EQ(bodyOf(as.stand.journal(), "/auth/simpleSignIn").value("inn").toString(),
              QStringLiteral("500100732259"));
}

TEST_F(SignInTest, TimerRenewsADueTokenSilentlyAndRepeatsWhileTheServerIsDown)
{
    addCertificate(QStringLiteral("Ромашка"), kInn);
    start();
    fill({{"0104600439931256215Vn9dY", "0104600439931256"}});
    openGis();
    button("btnGetToken")->click();
    const QString first = session->accessToken();
    ASSERT_FALSE(first.isEmpty());

    // Not yet due: nothing happens.
    as.stand.clearJournal();
    // Nine hours is still before the ten-hour token date, so no request is made.
    clock.advance(9 * 3600);
    w->Timer2Timer();
    EXPECT_TRUE(as.stand.journal().isEmpty());

    // Due: a new token, stored, no question asked.
    clock.advance(3600);
    // One more hour reaches the token date, and the renewal goes through the true-api auth
    // endpoints without any dialog.
    w->Timer2Timer();
    EXPECT_EQ(paths(as.stand.journal()), (QStringList{"GET /gismt/api/v3/true-api/auth/key",
                                                      "POST /gismt/api/v3/true-api/auth/simpleSignIn"}));
    EXPECT_NE(session->accessToken(), first);
    EXPECT_EQ(secret(), session->accessToken());
    EXPECT_TRUE(checkVisible());

    // Due again with the server gone: the message at every tick, the old token kept meanwhile.
    clock.advance(10 * 3600);
    // Auth key requests now have their connection closed; both ticks fail, so the fault lasts
    // until clearFaults below.
    as.stand.fault(R"({"path": "/gismt/api/v3/true-api/auth/key", "close": true, "times": -1})");
    const int before = int(dialogs.messages.size());
    w->Timer2Timer();
    w->Timer2Timer();
    // Each failed tick adds one kNoServer message, and the session keeps its old token.
    ASSERT_EQ(int(dialogs.messages.size()), before + 2);
    EXPECT_EQ(dialogs.messages.last().text, kNoServer);
    EXPECT_TRUE(session->haveToken());
    as.stand.clearFaults();
    // With the fault gone the next tick renews without a message, and the token is no longer due.
    w->Timer2Timer();
    EXPECT_EQ(int(dialogs.messages.size()), before + 2);
    EXPECT_FALSE(session->tokenDue());
}

TEST_F(SignInTest, WithoutARememberedCertificateADueTokenDisablesTheCommandsWithoutARequest)
{
    // A past date and an unparseable one are both treated as due.
    for (const char* date : {"01.01.2020 10:00:00", "не дата"}) {
        SCOPED_TRACE(date);
        IniFile cfg = ini();
        cfg.writeString("CRPT", "TokenDate", date);
        // With no remembered thumbprint, the token cannot be renewed silently.
        cfg.writeString("CRPT", "ThumbPrint", "");
        start();
        // A stale token written after start, so the second FormActivate finds it and drops it
        // together with TokenDate.
        net->secrets->write(gismt::kAccessTokenSecret, "old");
        fill({{"0104600439931256215Vn9dY", "0104600439931256"}});
        w->FormActivate();
        EXPECT_FALSE(session->haveToken());
        EXPECT_FALSE(checkVisible());
        // Without a token the XML send button has the wider width, 431.
        EXPECT_EQ(find<QWidget>("sbVibitieXML")->width(), 431);
        EXPECT_FALSE(ini().hasKey("CRPT", "TokenDate"));
        EXPECT_EQ(secret(), QString());
        w->Timer2Timer();
        // Without a certificate the timer makes no request either.
        EXPECT_TRUE(as.stand.journal().isEmpty());
        w.reset();
    }
}

TEST_F(SignInTest, SetupFetchesTheSuzClientTokenForTheStoredConnection)
{
    // The stand knows only connection conn-1 for kInn.
    as.participant({{"inn", kInn}, {"connections", QJsonArray{"conn-1"}}});
    addCertificate(QStringLiteral("Ромашка"), kInn);
    // conn-1 succeeds with no error text, while conn-x is unknown and its error appears on the
    // form.
    for (const auto& [connection, error] :
         {std::pair{"conn-1", ""}, std::pair{"conn-x", "Соединение conn-x не найдено"}}) {
        SCOPED_TRACE(connection);
        IniFile cfg = ini();
        // The connection and OMS id are kept in the INI section named by the INN.
        cfg.writeString(kInn, "IdConnect", connection);
        cfg.writeString(kInn, "OMS_ID", "oms-7");
        start();
        openGis();
        button("btnGetToken")->click();
        EXPECT_EQ(lbErr(), QString::fromUtf8(error));
        EXPECT_EQ(form->findChild<QLineEdit*>("edIdConnect")->text(), QString::fromLatin1(connection));
        EXPECT_EQ(form->findChild<QLineEdit*>("edOMS_ID")->text(), QStringLiteral("oms-7"));
        const QString client = net->secrets->read(gismt::suzTokenSecret(kInn));
        // The SUZ client token is stored only when the case has no error text.
        EXPECT_EQ(client.isEmpty(), *error != 0);
        // Neither on screen nor in the settings file.
        EXPECT_NE(form->findChild<QLineEdit*>("edToken")->text(), client.isEmpty() ? "x" : client);
        EXPECT_FALSE(ini().hasKey(kInn, "Token"));
        // TokDate is written in both cases.
        EXPECT_FALSE(ini().readString(kInn, "TokDate").isEmpty());
        const QJsonObject body = bodyOf(as.stand.journal(), QStringLiteral("/simpleSignIn/") + connection);
        // The per-connection sign-in sends only data and uuid.
        EXPECT_EQ(body.keys(), (QStringList{"data", "uuid"}));
        as.stand.clearJournal();
        w.reset();
    }
}

TEST_F(SignInTest, SilentSignInOfAnUnregisteredOrganisationEmptiesTheStoredToken)
{
    addCertificate(QStringLiteral("Ромашка"), kInn);
    start();
    openGis();
    button("btnGetToken")->click();
    ASSERT_TRUE(session->haveToken());
    // The participant is now unregistered, so the renewal eleven hours later is refused.
    as.participant({{"inn", kInn}, {"registered", false}});
    clock.advance(11 * 3600);
    w->Timer2Timer();
    // The timer's refusal shows the bare 400 text, without the "Ошибка: " prefix that the setup
    // button adds.
    EXPECT_EQ(lbErr(), QStringLiteral("(400) Организация не зарегистрирована в ГИС МТ"));
    EXPECT_EQ(ini().readString("CRPT", "TokenDate"), QString());
    EXPECT_EQ(secret(), QString());
    EXPECT_TRUE(session->haveToken()); // the one in memory stays; the next tick tries again
    // The remembered certificate stays, unlike after a refused setup.
    EXPECT_FALSE(ini().readString("CRPT", "ThumbPrint").isEmpty());
}

TEST_F(SignInTest, TheGisWindowIsThereFromStartUpForARefusalAndTheInnCaptions)
{
    // A refused silent sign-in at start-up, before anyone opened the GIS MT window.
    const QString thumb = addCertificate(QStringLiteral("Ромашка"), kInn);
    // A remembered thumbprint makes start attempt a silent sign-in, which the unregistered
    // participant refuses.
    ini().writeString("CRPT", "ThumbPrint", thumb);
    as.participant({{"inn", kInn}, {"registered", false}});
    start();
    // The form already exists as a child without openGis, and it holds the refusal text.
    form = w->findChild<TSUZ_Form*>("TSUZ_Form");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(lbErr(), QStringLiteral("(400) Организация не зарегистрирована в ГИС МТ"));

    // Leaving the INN field writes the INN alone; the button writes "ИНН: " and the INN.
    auto* inn = find<QLineEdit>("INN_CZ");
    inn->setText(kInn);
    // Sends a focus-out event directly, as leaving the field would.
    QFocusEvent left(QEvent::FocusOut);
    QApplication::sendEvent(inn, &left);
    auto* caption = form->findChild<QLabel*>("pInnUser");
    EXPECT_EQ(caption->text(), kInn);
    find<QPushButton>("BitBtn6")->click();
    EXPECT_EQ(caption->text(), QStringLiteral("ИНН: ") + kInn);
}

TEST_F(SignInTest, ATokenTheServiceNoLongerKnowsIsDroppedAndRenewedOnceWithTheRememberedCertificate)
{
    // A restarted stand: the held token means nothing to it any more.
    const QString thumb = addCertificate(QStringLiteral("Ромашка"), kInn);
    // The stand generates two codes owned by kInn and returns them under "codes".
    const net::ApiResult made = as.stand.control(
        "POST", "/control/codes", QStringLiteral(R"({"generate": 2, "owner": "%1"})").arg(kInn).toUtf8());
    QStringList codes;
    for (const QJsonValue& v : QJsonDocument::fromJson(made.body.toUtf8()).object().value("codes").toArray())
        codes << v.toString();
    ASSERT_EQ(codes.size(), 2);
    // Runs once with a remembered thumbprint and once without.
    for (const bool remembered : {true, false}) {
        SCOPED_TRACE(remembered);
        ini().writeString("CRPT", "ThumbPrint", remembered ? thumb : QString());
        start();
        openGis();
        // A token the stand never issued, as after a restart of the service.
        session->holdToken(QStringLiteral("forgotten-by-the-service"));
        fill({{codes[0], "KEY"}, {codes[1], "KEY"}});
        // Shows the token commands so that the check action runs.
        w->SetTokenCommands(true);
        as.stand.clearJournal();
        const int before = int(dialogs.messages.size());
        // The check is rejected for the unknown token; what follows depends on whether a
        // certificate is remembered.
        act("btnCheck")->trigger();
        const QStringList seen = paths(as.stand.journal());
        if (remembered) {
            // With a certificate remembered: one silent sign-in, then the same check repeated once
            // with the new token, and no dialog.
            EXPECT_EQ(seen, (QStringList{"POST /gismt/api/v3/true-api/cises/info",
                                         "GET /gismt/api/v3/true-api/auth/key",
                                         "POST /gismt/api/v3/true-api/auth/simpleSignIn",
                                         "POST /gismt/api/v3/true-api/cises/info"}));
            EXPECT_EQ(int(dialogs.messages.size()), before) << dialogs.lastText().toStdString();
            // The status column shows В ОБОРОТЕ for the first code.
            EXPECT_EQ(w->table().cell(0, 3), QStringLiteral("В ОБОРОТЕ"));
            EXPECT_TRUE(session->haveToken());
            EXPECT_NE(session->accessToken(), QStringLiteral("forgotten-by-the-service"));
            EXPECT_EQ(secret(), session->accessToken());
            EXPECT_TRUE(button("btnToken")->isVisible());
        } else {
            // No certificate to sign in with: the token goes, the window offers the setup, and
            // the refusal is told once.
            EXPECT_EQ(seen, (QStringList{"POST /gismt/api/v3/true-api/cises/info"}));
            EXPECT_EQ(int(dialogs.messages.size()), before + 1);
            EXPECT_FALSE(session->haveToken());
            EXPECT_EQ(secret(), QString());
            EXPECT_FALSE(ini().hasKey("CRPT", "TokenDate"));
            EXPECT_TRUE(button("btnGetToken")->isVisible());
            EXPECT_FALSE(button("btnToken")->isVisible());
            EXPECT_FALSE(checkVisible());
        }
        w.reset();
    }
}

} // namespace
