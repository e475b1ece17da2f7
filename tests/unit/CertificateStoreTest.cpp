/*
 * Checks how certificates are described, found and used for signing. Subject names built from
 * entry lists are rendered and parsed back. CertificateStore scans a folder of certificate files,
 * asking container passwords through the scripted dialogs, and does not ask again for files it has
 * already opened. fillCertificateLists turns stored certificates into parallel lists for a window.
 * SignatureService picks a certificate by thumbprint and signs, and verifySignature checks the
 * result against given trust anchors. The CertificateFolder fixture supplies a temporary folder
 * and a test CA; Signing adds a user certificate with a password-protected PEM key, a second
 * certificate in a PKCS#12 file and the CA.
 */
#include "support/TestCertificates.h"

#include "core/Clock.h"
#include "core/IniFile.h"
#include "doubles/ManualClock.h"
#include "doubles/ScriptedDialogs.h"
#include "signature/CertificateList.h"
#include "signature/CertificateStore.h"
#include "signature/CertificateSubject.h"
#include "signature/SignatureService.h"
#include "signature/SignatureVerifier.h"
#include "support/TestUtil.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testcert::Entry;
using testutil::writeAll;

namespace {

// Entries in the order they are added, country first; rendering reverses them, most specific
// first, as the first expected string shows.
const QList<Entry> kOrganisation = {
    {"C", "RU"},
    {"O", QStringLiteral("ООО \"Ромашка\"")},
    {"1.2.643.3.131.1.1", "007707083893"},
    {"1.2.643.100.1", "1027700132195"},
    {"SN", QStringLiteral("Иванов")},
    {"GN", QStringLiteral("Иван Иванович")},
    {"CN", QStringLiteral("ООО \"Ромашка\"")},
};

// Builds a name from the entries, renders it and frees it; the caller gets only the string.
QString rendered(const QList<Entry>& entries)
{
    X509_NAME* name = testcert::makeName(entries);
    const QString s = cert::renderSubject(name);
    X509_NAME_free(name);
    return s;
}

} // namespace

// Rendering puts the last entry first. A value containing a comma, quote, '+', '=' or a leading
// space is quoted, with inner quotes doubled. Several values in one relative name are joined with
// " + ", and OIDs without a short name appear as "OID." plus the dotted number.
TEST(CertificateSubject, RendersAsTheWindowsStore)
{
    struct Case
    {
        QList<Entry> entries;
        QString expected;
    };
    const QList<Case> cases = {
        // Most specific first; Russian attributes by their registered names or OID.
        {kOrganisation,
         QStringLiteral("CN=\"ООО \"\"Ромашка\"\"\", G=Иван Иванович, SN=Иванов, OGRN=1027700132195, "
                        "INN=007707083893, O=\"ООО \"\"Ромашка\"\"\", C=RU")},
        {{{"1.2.643.100.4", "7707083893"},
          {"1.2.643.100.3", "12345678901"},
          {"1.2.643.100.5", "304500116000157"}},
         "OGRNIP=304500116000157, SNILS=12345678901, OID.1.2.643.100.4=7707083893"},
        {{{"street", QStringLiteral("ул. Ленина, д. 1")},
          {"ST", QStringLiteral("77 Москва")},
          {"title", "X"}},
         QStringLiteral("T=X, S=77 Москва, STREET=\"ул. Ленина, д. 1\"")},
        {{{"emailAddress", "a@b.ru"},
          {"CN", " lead"},
          {"L", "a+b"},
          {"serialNumber", "1"},
          {"1.2.3.4", "x=y"}},
         "OID.1.2.3.4=\"x=y\", SERIALNUMBER=1, L=\"a+b\", CN=\" lead\", E=a@b.ru"},
        // Several values in one relative name.
        {{{"O", "Org"}, {"OU", "Unit", true}, {"CN", "Name"}}, "CN=Name, O=Org + OU=Unit"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rendered(c.entries), c.expected);
}

// An organisation-level INN, found by its prefix, wins over a person's. A 12-digit INN beginning
// "00" is cut to 10 digits, while 500100732259 stays whole, and with no INN "777744444446" is
// returned. The person is SN, a space and G, so it is " " when both are missing.
TEST(CertificateSubject, ParsesWhatTheListNeeds)
{
    struct Case
    {
        QString subject;
        QString owner, person, inn;
    };
    const QList<Case> cases = {
        // Quoted CN with doubled quotes: made single, enclosing pair removed.
        {QStringLiteral("CN=\"ООО \"\"Ромашка, плюс\"\"\", SN=Иванов, G=Иван Иванович, INN=007707083893"),
         QStringLiteral("ООО \"Ромашка, плюс\""), QStringLiteral("Иванов Иван Иванович"), "7707083893"},
        // The organisation's INN comes first among the prefixes; a person's 12-digit INN stays.
        {QStringLiteral("CN=ИП Петров, INN=500100732259, OID.1.2.643.100.4=7707083893"),
         QStringLiteral("ИП Петров"), " ", "7707083893"},
        {QStringLiteral("CN=ИП Петров, INN=500100732259"), QStringLiteral("ИП Петров"), " ", "500100732259"},
        {QStringLiteral("CN=A, INNLE=7707083893, INN=500100732259"), "A", " ", "7707083893"},
        {QStringLiteral("CN=A, ИНН ЮЛ=7707083893"), "A", " ", "7707083893"},
        {QStringLiteral("CN=A, ИНН=007707083893"), "A", " ", "7707083893"},
        // No INN at all.
        {QStringLiteral("CN=Test, O=Test"), "Test", " ", "777744444446"},
        // A prefix inside another attribute's value is not that attribute.
        {QStringLiteral("O=\"X, CN=Fake\", SN=Сидоров"), "", QStringLiteral("Сидоров "), "777744444446"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subject.toStdString());
        EXPECT_EQ(cert::ownerText(c.subject), c.owner);
        EXPECT_EQ(cert::personText(c.subject), c.person);
        EXPECT_EQ(cert::innText(c.subject), c.inn);
    }
}

// Render then subjectValue must give back each value, including ones that need quoting, a pair of
// quotes and the empty string, while the neighbouring O stays intact.
TEST(CertificateSubject, RenderedValuesParseBack)
{
    const QList<QString> values = {
        QStringLiteral("ООО \"Ромашка\""), "a,b", "\"\"", " x ", "a+b=c;d#e", "plain", ""};
    for (const QString& v : values) {
        const QString s = rendered({{"O", "before"}, {"CN", v}, {"C", "RU"}});
        EXPECT_EQ(cert::subjectValue(s, "CN"), v) << s.toStdString();
        EXPECT_EQ(cert::subjectValue(s, "O"), "before") << s.toStdString();
    }
}

// Each test gets a certs folder inside a temporary directory and a CA made with no issuer and the
// true flag; other certificates are issued under it by passing &ca.
class CertificateFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = dir.filePath("certs");
        QDir().mkpath(folder);
        ca = testcert::make({{"CN", "Test CA"}}, -1, 3650, nullptr, true);
    }
    QString path(const QString& name) const { return QDir(folder).filePath(name); }
    // Uppercase hex SHA-1 of the DER bytes, 40 characters, the same form the store reports.
    static QString thumbprint(const testcert::Cert& c)
    {
        return QString::fromLatin1(
            QCryptographicHash::hash(testcert::certDer(c), QCryptographicHash::Sha1).toHex().toUpper());
    }

    QTemporaryDir dir;
    QString folder;
    testcert::Cert ca;
    ScriptedDialogs dialogs;
};

// Files are read in name order ("a.pem", "b-pair.crt", "c.pfx"). A .crt finds its key file by base
// name regardless of case. Certificates with no key, broken containers and other extensions are
// left out, and a certificate already listed is not listed twice.
TEST_F(CertificateFolder, ListsEveryContainerKindOnceInFileOrder)
{
    auto pair = testcert::make(kOrganisation, -1, 100, &ca);
    auto pem = testcert::make({{"CN", QStringLiteral("Петров")}}, -1, 100, &ca);
    auto pfx = testcert::make({{"CN", "Pfx"}}, -1, 100, &ca);
    writeAll(path("b-pair.crt"), testcert::certDer(pair)); // DER certificate, PEM key
    writeAll(path("B-PAIR.KEY"), testcert::keyPem(pair));
    writeAll(path("a.pem"), testcert::keyPem(pem) + testcert::certPem(pem) + testcert::certPem(ca));
    writeAll(path("c.pfx"), testcert::pkcs12(pfx, "secret", &ca));
    // Same certificate as c.pfx under another password: it is still opened, which is why two
    // prompts are counted, but it adds no entry.
    writeAll(path("d-copy.pfx"), testcert::pkcs12(pfx, "other"));
    writeAll(path("ca.crt"), testcert::certPem(ca));      // no key: chain only
    writeAll(path("nokey.pem"), testcert::certPem(pair)); // no key: chain only
    writeAll(path("broken.p12"), "not a container");
    writeAll(path("notes.txt"), "x");

    CertificateStore store(folder, dialogs);
    EXPECT_EQ(store.status(), CertificateStore::Status::Ready);
    dialogs.queuePassword("secret");
    dialogs.queuePassword("other");
    const QList<StoredCertificate> list = store.certificates();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].thumbprint, thumbprint(pem));
    EXPECT_EQ(list[0].container, StoredCertificate::Container::Pem);
    EXPECT_EQ(list[1].thumbprint, thumbprint(pair));
    EXPECT_EQ(list[1].container, StoredCertificate::Container::Pair);
    EXPECT_TRUE(list[1].keyFile.endsWith("B-PAIR.KEY"));
    EXPECT_EQ(list[1].subject,
              QStringLiteral("CN=\"ООО \"\"Ромашка\"\"\", G=Иван Иванович, SN=Иванов, "
                             "OGRN=1027700132195, INN=007707083893, O=\"ООО \"\"Ромашка\"\"\", C=RU"));
    EXPECT_EQ(list[2].thumbprint, thumbprint(pfx));
    EXPECT_EQ(list[2].thumbprint.size(), 40);
    // The certificate was made for 100 days from the real current time; 60 seconds covers the time
    // the test takes.
    const QDateTime expected = QDateTime::currentDateTimeUtc().addDays(100);
    EXPECT_LE(qAbs(list[2].notAfter.secsTo(expected)), 60);
    EXPECT_EQ(dialogs.passwordPrompts.size(), 2);
    EXPECT_TRUE(dialogs.passwordPrompts[0].contains("c.pfx"));

    // A second listing does not ask again; a changed file does.
    EXPECT_EQ(store.certificates().size(), 3);
    EXPECT_EQ(dialogs.passwordPrompts.size(), 2);
}

// A wrong password brings another prompt that starts with "Неверный пароль"; cancelling it leaves
// the file out of the list.
TEST_F(CertificateFolder, RefusedPasswordLeavesTheContainerOut)
{
    auto pfx = testcert::make({{"CN", "Pfx"}}, -1, 100);
    writeAll(path("c.pfx"), testcert::pkcs12(pfx, "secret"));
    CertificateStore store(folder, dialogs);
    dialogs.queuePassword("wrong");
    dialogs.queuePasswordCancel();
    EXPECT_TRUE(store.certificates().isEmpty());
    EXPECT_EQ(dialogs.passwordPrompts.size(), 2);
    EXPECT_TRUE(dialogs.passwordPrompts[1].startsWith(QStringLiteral("Неверный пароль")));
}

// With prompts off, the protected file is skipped without asking and is not remembered as refused,
// so a later listing with prompts on asks and lists it.
TEST_F(CertificateFolder, ListingWithoutPromptsAsksLater)
{
    auto pfx = testcert::make({{"CN", "Pfx"}}, -1, 100);
    writeAll(path("c.pfx"), testcert::pkcs12(pfx, "secret"));
    CertificateStore store(folder, dialogs);
    store.setPromptsAllowed(false);
    EXPECT_TRUE(store.certificates().isEmpty());
    EXPECT_TRUE(dialogs.passwordPrompts.isEmpty());
    store.setPromptsAllowed(true);
    dialogs.queuePassword("secret");
    EXPECT_EQ(store.certificates().size(), 1);
}

// A missing folder gives NoFolder, a status text naming the path and an empty list.
// configuredFolder defaults to "certs" under the program directory and resolves a relative
// Crypto/CertDir value against it.
TEST_F(CertificateFolder, ReportsWhyItCannotWork)
{
    CertificateStore missing(dir.filePath("absent"), dialogs);
    EXPECT_EQ(missing.status(), CertificateStore::Status::NoFolder);
    EXPECT_TRUE(missing.statusText().contains("absent"));
    EXPECT_TRUE(missing.certificates().isEmpty());

    QTemporaryDir programDir;
    IniFile ini(programDir.filePath("Tarvenkol.ini"));
    EXPECT_EQ(CertificateStore::configuredFolder(ini, programDir.path()),
              QDir(programDir.path()).filePath("certs"));
    ini.writeString("Crypto", "CertDir", "keys/my");
    EXPECT_EQ(CertificateStore::configuredFolder(ini, programDir.path()),
              QDir(programDir.path()).filePath("keys/my"));
}

// A file that is not PKCS#12 is refused with an error text. After wrong passwords nothing is
// copied. With the right one the file is copied under its own name into the folder, which is
// created, with group and other read bits cleared, and the thumbprint comes back through the third
// argument.
TEST_F(CertificateFolder, AddsAPkcs12FileCheckedAndOwnerOnly)
{
    auto pfx = testcert::make({{"CN", "Pfx"}}, -1, 100);
    const QString source = dir.filePath("my cert.pfx");
    writeAll(source, testcert::pkcs12(pfx, "secret"));
    writeAll(dir.filePath("fake.pfx"), "garbage");
    CertificateStore store(dir.filePath("new-folder"), dialogs);

    QString error;
    EXPECT_FALSE(store.addPkcs12(dir.filePath("fake.pfx"), &error));
    EXPECT_FALSE(error.isEmpty());

    // Enough wrong answers are queued for each password prompt the add may make.
    dialogs.queuePassword("bad");
    dialogs.queuePassword("bad");
    dialogs.queuePassword("bad");
    EXPECT_FALSE(store.addPkcs12(source, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("Неверный пароль")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("new-folder/my cert.pfx")));

    dialogs.queuePassword("secret");
    QString thumb;
    ASSERT_TRUE(store.addPkcs12(source, &error, &thumb)) << error.toStdString();
    EXPECT_EQ(thumb, thumbprint(pfx));
    const QFileInfo added(dir.filePath("new-folder/my cert.pfx"));
    ASSERT_TRUE(added.exists());
    EXPECT_EQ(added.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    // Listed at once without asking again; adding it again adds nothing.
    const int prompts = int(dialogs.passwordPrompts.size());
    ASSERT_EQ(store.certificates().size(), 1);
    EXPECT_EQ(dialogs.passwordPrompts.size(), prompts);
    dialogs.queuePassword("secret");
    // Adding the same file again succeeds but leaves a single file in the folder.
    EXPECT_TRUE(store.addPkcs12(source, &error));
    EXPECT_EQ(QDir(dir.filePath("new-folder")).entryList(QDir::Files).size(), 1);
}

// Certificates whose notAfter is not later than now are dropped; the rest fill four parallel lists
// in store order. Display text is owner, or else person, then "до dd.MM.yyyy". selected is the
// index among kept entries of the thumbprint, matched regardless of case; an unknown or dropped
// thumbprint gives 0, and an empty list gives -1.
TEST(CertificateLists, FillsFourListsWithValidCertificates)
{
    const QDateTime now(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);
    auto entry = [](const QString& subject, const QString& thumb, const QDateTime& notAfter) {
        StoredCertificate c;
        c.subject = subject;
        c.thumbprint = thumb;
        c.notAfter = notAfter;
        return c;
    };
    const QList<StoredCertificate> store = {
        entry(QStringLiteral("CN=\"ООО \"\"Ромашка\"\"\", SN=Иванов, G=Иван Иванович, INN=007707083893"),
              "AA", QDateTime(QDate(2027, 3, 4), QTime(12, 0), Qt::UTC)),
        entry("CN=Old, INN=7707083893", "BB", now), // expires now: not later than now
        entry(QStringLiteral("O=Без имени"), "CC", QDateTime(QDate(2026, 12, 31), QTime(12, 0), Qt::UTC)),
    };
    CertificateLists l = fillCertificateLists(store, "cc", now);
    EXPECT_EQ(l.certificates, QStringList({QStringLiteral("ООО \"Ромашка\"   до 04.03.2027"),
                                           QStringLiteral("Иванов Иван Иванович    до 31.12.2026")}));
    EXPECT_EQ(l.thumbprints, QStringList({"AA", "CC"}));
    EXPECT_EQ(l.inns, QStringList({"7707083893", "777744444446"}));
    EXPECT_EQ(l.persons, QStringList({QStringLiteral("Иванов Иван Иванович"), " "}));
    EXPECT_EQ(l.selected, 1);
    EXPECT_EQ(fillCertificateLists(store, "BB", now).selected, 0);
    // certificateOwnerName takes the display text back to the owner alone.
    EXPECT_EQ(certificateOwnerName(l.certificates[0]), QStringLiteral("ООО \"Ромашка\""));

    const CertificateLists expired = fillCertificateLists(store, "AA", now.addYears(5));
    EXPECT_TRUE(expired.certificates.isEmpty() && expired.thumbprints.isEmpty() && expired.inns.isEmpty() &&
                expired.persons.isEmpty());
    EXPECT_EQ(expired.selected, -1);
}

// user has a PEM key locked with "pin"; other sits in a PKCS#12 file with an empty password; the
// CA is in the folder so signatures can carry the chain.
class Signing : public CertificateFolder
{
protected:
    void SetUp() override
    {
        CertificateFolder::SetUp();
        user = testcert::make(kOrganisation, -1, 100, &ca);
        other = testcert::make({{"CN", "Other"}}, -1, 100, &ca);
        writeAll(path("user.crt"), testcert::certPem(user));
        writeAll(path("user.key"), testcert::keyPem(user, "pin"));
        writeAll(path("other.pfx"), testcert::pkcs12(other, ""));
        writeAll(path("ca.crt"), testcert::certPem(ca));
        ini = dir.filePath("Tarvenkol.ini");
    }
    testcert::Cert user, other;
    QString ini;
    // Starts at real time, since the certificates are made relative to real time.
    ManualClock clock{QDateTime::currentDateTimeUtc()};
};

// The selected thumbprint is set in lower case and still matches. The second argument true uses
// the one remembered in CRPT/ThumbPrint, here other, whose empty container password means no
// prompt. An attached signature holds the data, the signer and the CA from the folder; a detached
// one holds no data. Every result is single-line Base64.
TEST_F(Signing, PicksTheThumbprintEachOperationNames)
{
    CertificateStore store(folder, dialogs);
    SignatureService service(store, dialogs, clock, ini);
    IniFile(ini).writeString("CRPT", "ThumbPrint", thumbprint(other));
    service.setSelectedThumbprint(thumbprint(user).toLower());
    const QByteArray data = QStringLiteral("Проверка подписи").toUtf8();

    dialogs.queuePassword("pin");
    const QString attached = service.CreateSignTached(data, false); // selected: asks the key's password
    ASSERT_FALSE(attached.isEmpty()) << service.lastError().toStdString();
    EXPECT_EQ(dialogs.passwordPrompts.size(), 1);
    const QString fromConfig = service.CreateSignTached(data, true); // remembered: no password
    ASSERT_FALSE(fromConfig.isEmpty()) << service.lastError().toStdString();
    EXPECT_EQ(dialogs.passwordPrompts.size(), 1);

    const QByteArray attachedDer = QByteArray::fromBase64(attached.toLatin1());
    EXPECT_TRUE(attachedDer.contains(data));
    EXPECT_TRUE(attachedDer.contains(testcert::certDer(user)));
    EXPECT_TRUE(attachedDer.contains(testcert::certDer(ca))); // the chain from the folder

    // Each use of user's protected key asks its password again.
    dialogs.queuePassword("pin");
    const QString detached = service.CreateSign(data);
    ASSERT_FALSE(detached.isEmpty());
    EXPECT_NE(detached, attached);
    EXPECT_FALSE(QByteArray::fromBase64(detached.toLatin1()).contains(data));
    for (const QString& s : {attached, detached, fromConfig}) {
        EXPECT_FALSE(s.contains('\r') || s.contains('\n'));
        EXPECT_EQ(QByteArray::fromBase64(s.toLatin1()).toBase64(), s.toLatin1()); // plain Base64
    }

    // Nothing selected: CreateSign falls back to the remembered certificate.
    service.setSelectedThumbprint({});
    EXPECT_FALSE(service.CreateSign(data).isEmpty());
    EXPECT_EQ(service.lastOutcome(), SignatureService::Outcome::Signed);
    EXPECT_TRUE(dialogs.messages.isEmpty());

    // The SUZ body signature uses only the selection and is kept.
    EXPECT_TRUE(service.Create_X_Signature(data).isEmpty());
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Не найден сертификат сохраненный в настройках"));
    service.setSelectedThumbprint(thumbprint(other));
    const QString x = service.Create_X_Signature(data);
    EXPECT_FALSE(x.isEmpty());
    EXPECT_EQ(service.xSignature(), x);
}

// An unknown thumbprint gives NotFound and a message; asking for the remembered one when nothing
// is remembered also shows one. Cancelled or wrong key passwords end as Cancelled or Failed with
// no message. Turning prompts off on the service leaves the key closed without touching the
// store's setting, and a key that does not match its certificate is named in lastError.
TEST_F(Signing, ReportsMissingExpiredAndLockedCertificates)
{
    CertificateStore store(folder, dialogs);
    SignatureService service(store, dialogs, clock, ini);
    const QString notFound =
        QStringLiteral("Не найден сертификат, сохраненный в настройках. Настройте связь заново.");

    service.setSelectedThumbprint("0000");
    EXPECT_TRUE(service.CreateSignTached("x", false).isEmpty());
    EXPECT_EQ(service.lastOutcome(), SignatureService::Outcome::NotFound);
    EXPECT_EQ(dialogs.lastText(), notFound);
    EXPECT_TRUE(service.CreateSignTached("x", true).isEmpty()); // nothing remembered
    EXPECT_EQ(dialogs.messages.size(), 2);

    // Every certificate expired: the list is empty and signing finds nothing.
    service.setSelectedThumbprint(thumbprint(other));
    // 200 days is past the 100-day validity of every certificate made here.
    clock.advance(200LL * 86400);
    EXPECT_TRUE(fillCertificateLists(store.certificates(), {}, clock.now()).certificates.isEmpty());
    EXPECT_TRUE(service.CreateSign("x").isEmpty());
    EXPECT_EQ(dialogs.lastText(), notFound);

    // A cancelled or wrong key password fails without a message of ours.
    clock.set(QDateTime::currentDateTimeUtc());
    service.setSelectedThumbprint(thumbprint(user));
    const int shown = int(dialogs.messages.size());
    dialogs.queuePasswordCancel();
    EXPECT_TRUE(service.CreateSign("x").isEmpty());
    EXPECT_EQ(service.lastOutcome(), SignatureService::Outcome::Cancelled);
    for (int i = 0; i < 3; ++i)
        dialogs.queuePassword("nope");
    EXPECT_TRUE(service.CreateSign("x").isEmpty());
    EXPECT_EQ(service.lastOutcome(), SignatureService::Outcome::Failed);
    EXPECT_TRUE(service.lastError().contains(QStringLiteral("Неверный пароль")));
    EXPECT_EQ(dialogs.messages.size(), shown);

    // Background work may not ask: the protected key stays closed without a prompt.
    const int prompts = int(dialogs.passwordPrompts.size());
    service.setPromptsAllowed(false);
    EXPECT_TRUE(service.CreateSign("x").isEmpty());
    EXPECT_EQ(service.lastOutcome(), SignatureService::Outcome::Cancelled);
    EXPECT_EQ(dialogs.passwordPrompts.size(), prompts);
    EXPECT_TRUE(store.promptsAllowed()); // the window's own use of the store still asks
    service.setPromptsAllowed(true);

    // A key that is not the certificate's.
    writeAll(path("user.key"), testcert::keyPem(other));
    EXPECT_TRUE(service.CreateSign("x").isEmpty());
    EXPECT_TRUE(service.lastError().contains(QStringLiteral("не соответствует")));
}

// Input may be Base64 or DER, and anchors may be PEM or DER, including the signer's own
// certificate. A detached signature needs the content and fails on changed or missing content. An
// unrelated CA or unreadable input fails.
TEST_F(Signing, VerifierAcceptsOnlyTheSignedBytesFromATrustedSigner)
{
    CertificateStore store(folder, dialogs);
    SignatureService service(store, dialogs, clock, ini);
    service.setSelectedThumbprint(thumbprint(other));
    const QByteArray data = QStringLiteral("challenge Проверка").toUtf8();
    const QString attached = service.CreateSignTached(data, false);
    const QString detached = service.CreateSign(data);
    const QByteArray caPem = testcert::certPem(ca);

    const VerifiedSignature a = verifySignature(attached.toLatin1(), {caPem});
    ASSERT_TRUE(a.ok) << a.error.toStdString();
    EXPECT_EQ(a.content, data);
    EXPECT_EQ(a.signerThumbprint, thumbprint(other));
    EXPECT_EQ(a.signerSubject, "CN=Other");
    // The participant's own certificate may be the trust anchor; DER input works too.
    EXPECT_TRUE(verifySignature(QByteArray::fromBase64(attached.toLatin1()), {testcert::certDer(other)}).ok);

    EXPECT_TRUE(verifySignature(detached.toLatin1(), {caPem}, data).ok);
    EXPECT_FALSE(verifySignature(detached.toLatin1(), {caPem}, data + "x").ok);
    EXPECT_FALSE(verifySignature(detached.toLatin1(), {caPem}).ok);
    auto stranger = testcert::make({{"CN", "Stranger CA"}}, -1, 100, nullptr, true);
    EXPECT_FALSE(verifySignature(attached.toLatin1(), {testcert::certPem(stranger)}).ok);
    EXPECT_FALSE(verifySignature("not base64 at all!", {caPem}).ok);
}
