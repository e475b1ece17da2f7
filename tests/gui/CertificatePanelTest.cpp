/*
 * Checks that CertificatePanel lists the certificates a CertificateStore finds in a folder, picks
 * one, and reports its thumbprint, INN and holder. SetUp writes two generated key-and-certificate
 * PEM files into a temporary folder. make() then builds the store over a chosen folder and the
 * panel over that store, the scripted dialogs, the manual clock and the ini path, so make() must
 * run before child() or any panel call. The first test covers the remembered thumbprint, a
 * keyboard choice that emits certificateChanged, the hidden thumbprint list and refilling after
 * certificates expire. The second covers the warning shown for a missing folder and adding a
 * PKCS#12 container through the scripted open and password dialogs.
 */
#include "signature/ui/CertificatePanel.h"
#include "core/Clock.h"
#include "core/IniFile.h"
#include "doubles/ManualClock.h"
#include "doubles/ScriptedDialogs.h"
#include "signature/CertificateStore.h"
#include "support/TestCertificates.h"
#include "support/TestUtil.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using testutil::writeAll;

namespace {

// Uppercase hex SHA-1 of the certificate's DER bytes, 40 characters, the form the tests compare
// with selectedThumbprint() and write under CRPT/ThumbPrint.
QString thumbprint(const testcert::Cert& c)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(testcert::certDer(c), QCryptographicHash::Sha1).toHex().toUpper());
}

class CertificatePanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every path lives under the temporary directory. The ini file does not exist until a test
        // writes to it.
        folder = dir.filePath("certs");
        QDir().mkpath(folder);
        ini = dir.filePath("Tarvenkol.ini");
        // SN and GN are set so that selectedPerson() can later be checked as the surname and given
        // name joined by a space. The first test relies on this certificate dropping out once the
        // clock has moved 150 days, while the second one stays.
        first = testcert::make({{"CN", QStringLiteral("Первый")},
                                {"SN", QStringLiteral("Иванов")},
                                {"GN", QStringLiteral("Иван")},
                                {"1.2.643.100.4", "7707083893"}},
                               -1, 100);
        // Carries its INN under a different attribute than the first certificate, and the test
        // expects selectedInn() to return it all the same.
        second = testcert::make({{"CN", QStringLiteral("Второй")}, {"1.2.643.3.131.1.1", "500100732259"}}, -1,
                                200);
        // Key and certificate go into one PEM file per certificate, so the folder holds exactly
        // two files.
        writeAll(QDir(folder).filePath("a.pem"), testcert::keyPem(first) + testcert::certPem(first));
        writeAll(QDir(folder).filePath("b.pem"), testcert::keyPem(second) + testcert::certPem(second));
    }
    // Fails the test with the widget's name when it is missing, yet still returns null, because
    // EXPECT lets the test go on.
    template <typename T> T* child(const char* name)
    {
        T* w = panel->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Members are destroyed in reverse order, so the panel goes before the store it holds a
    // reference to. show() is needed for the isVisible() checks to be meaningful.
    void make(const QString& certFolder)
    {
        store = std::make_unique<CertificateStore>(certFolder, dialogs);
        panel = std::make_unique<CertificatePanel>(*store, dialogs, clock, ini);
        panel->show();
    }

    // Declared first, so the temporary directory is created before the paths are taken from it and
    // removed only after the store and panel are gone.
    QTemporaryDir dir;
    QString folder, ini;
    testcert::Cert first, second;
    ScriptedDialogs dialogs;
    // Starts at the real current time. Expiry is tested only by calling advance().
    ManualClock clock{QDateTime::currentDateTimeUtc()};
    std::unique_ptr<CertificateStore> store;
    std::unique_ptr<CertificatePanel> panel;
};

} // namespace

TEST_F(CertificatePanelTest, FillsSelectsTheRememberedAndFollowsTheUsersChoice)
{
    // Remembering the second certificate should make it the selection after fill(), at index 1 of
    // the two.
    IniFile(ini).writeString("CRPT", "ThumbPrint", thumbprint(second));
    make(folder);
    ASSERT_TRUE(panel->fill());
    EXPECT_FALSE(child<QWidget>("pWarn")->isVisible());
    auto* visible = child<QComboBox>("cmbCertificates");
    auto* thumbs = child<QComboBox>("cmbThumbprint");
    EXPECT_TRUE(visible->isVisible());
    EXPECT_FALSE(thumbs->isVisible());
    EXPECT_FALSE(child<QComboBox>("cmbINN")->isVisible());
    ASSERT_EQ(panel->count(), 2);
    EXPECT_EQ(visible->currentIndex(), 1);
    // The visible entry is the common name, three spaces, then the validity end.
    EXPECT_TRUE(panel->selectedText().startsWith(QStringLiteral("Второй   до ")));
    EXPECT_EQ(panel->selectedThumbprint(), thumbprint(second));
    EXPECT_EQ(panel->selectedInn(), "500100732259");
    EXPECT_EQ(visible->toolTip(), panel->selectedText());

    // The spy is attached after the first fill(), so only later emissions count.
    QSignalSpy changed(panel.get(), &CertificatePanel::certificateChanged);
    visible->setFocus();
    // Key_Up moves the selection from index 1 to 0. This is a user action, so exactly one
    // certificateChanged is expected.
    QTest::keyClick(visible, Qt::Key_Up); // the user picks the first entry
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(panel->selectedThumbprint(), thumbprint(first));
    EXPECT_EQ(panel->selectedInn(), "7707083893");
    EXPECT_EQ(panel->selectedPerson(), QStringLiteral("Иванов Иван"));
    EXPECT_EQ(visible->toolTip(), panel->selectedText());

    // Changing the hidden thumbprint list moves the visible one along.
    thumbs->setCurrentIndex(1);
    EXPECT_EQ(visible->currentIndex(), 1);

    // Shown again: the remembered thumbprint selects anew; expired certificates drop out.
    clock.advance(150LL * 86400);
    ASSERT_TRUE(panel->fill());
    ASSERT_EQ(panel->count(), 1);
    EXPECT_EQ(panel->selectedThumbprint(), thumbprint(second));
    // Still one emission: neither the refill nor the change made through the hidden list counted
    // as a user's change.
    EXPECT_EQ(changed.count(), 1); // filling is not a user's change
}

TEST_F(CertificatePanelTest, WarnsWithoutAFolderAndAddsAContainer)
{
    // The folder is never created, so fill() finds nothing and reports false.
    make(dir.filePath("missing"));
    EXPECT_FALSE(panel->fill());
    EXPECT_TRUE(child<QWidget>("pWarn")->isVisible());
    // The warning strip has a fixed height of 50.
    EXPECT_EQ(child<QWidget>("pWarn")->height(), 50);
    EXPECT_FALSE(child<QWidget>("pCert")->isVisible());

    const QString pfx = dir.filePath("new.pfx");
    writeAll(pfx, testcert::pkcs12(first, "1234"));
    QSignalSpy changed(panel.get(), &CertificatePanel::certificateChanged);
    // The dialogs are queued in the order the add button uses them: the file choice first, then
    // the container's password.
    dialogs.queueOpen({pfx});
    dialogs.queuePassword("1234");
    child<QPushButton>("btnAddCertWarn")->click();
    // Any message means the import failed, so its text is printed.
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.lastText().toStdString();
    // The container is copied into the store's folder, which did not exist until now.
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("missing/new.pfx")));
    EXPECT_FALSE(child<QWidget>("pWarn")->isVisible());
    ASSERT_EQ(panel->count(), 1);
    EXPECT_EQ(panel->selectedThumbprint(), thumbprint(first));

    // Not a container: a message, nothing added.
    writeAll(dir.filePath("bad.p12"), "nope");
    dialogs.queueOpen({dir.filePath("bad.p12")});
    child<QPushButton>("btnAddCert")->click();
    EXPECT_EQ(dialogs.messages.size(), 1);
    // The folder still holds only new.pfx, so the rejected file was not copied.
    EXPECT_EQ(QDir(dir.filePath("missing")).entryList(QDir::Files).size(), 1);
}
