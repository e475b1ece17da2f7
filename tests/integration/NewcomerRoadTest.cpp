// The demo as a newcomer walks it, through the real windows offscreen: the demo folder made by
// scripts/demo-stand.sh, the sample code file opened, its statuses checked, labels printed to a
// PDF file, the "Честный знак" sign-in, then a restart of the program and of the stand, and the
// check once more. No step needs a hand edit.
#include "app/ui/MainGis.h"
#include "core/IniFile.h"
#include "core/SessionSettings.h"
#include "gismt/GisSession.h"
#include "gismt/ui/TSUZ_Form.h"
#include "net/Network.h"
#include "net/SecretStore.h"
#include "signature/CertificateStore.h"
#include "support/MainWindowFixture.h"
#include "support/PdfReadBack.h"
#include "support/TestUtil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>

namespace {

const QString kSamples = QStringLiteral(TARVENKOL_SCRIPTS "/../demo");

bool demoStand(const QString& data, QString* err)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("BUILD_DIR", QFileInfo(QStringLiteral(TARVENKOL_STAND_EXE)).absolutePath());
    env.remove("DEMO_STAND_OWNER");
    QProcess p;
    p.setProcessEnvironment(env);
    p.start("bash", {QStringLiteral(TARVENKOL_SCRIPTS "/demo-stand.sh"), data});
    const bool ok = p.waitForFinished(120000) && p.exitCode() == 0;
    *err = QString::fromUtf8(p.readAllStandardError());
    return ok;
}

class NewcomerRoadTest : public MainWindowTest
{
protected:
    std::unique_ptr<net::Network> net;
    std::unique_ptr<CertificateStore> certificates;
    std::unique_ptr<gismt::GisSession> session;

    void TearDown() override
    {
        stopProgram();
        QProcess::execute("bash", {QStringLiteral(TARVENKOL_SCRIPTS "/demo-stand.sh"), "--stop", dir.path()});
    }
    // The program as main() puts it together, on the demo folder.
    void startProgram()
    {
        clock.set(QDateTime::currentDateTime());
        net = std::make_unique<net::Network>(
            paths(), clock, std::make_unique<net::FileSecretStore>(dir.filePath("home/secrets.json")));
        certificates = std::make_unique<CertificateStore>(
            CertificateStore::configuredFolder(IniFile(paths().iniFile()), paths().programDir()), dialogs);
        session = std::make_unique<gismt::GisSession>(*net, *certificates, dialogs, clock);
        labels::askPdfPathThrough(printers, dialogs);
        w = std::make_unique<TMarkirovka>(paths(), dialogs, clock, printers);
        connectGis(*w, *session);
        w->show();
        w->FormActivate();
        QApplication::processEvents();
    }
    void stopProgram()
    {
        if (w)
            w->close();
        w.reset();
        session.reset();
        certificates.reset();
        net.reset();
    }
    QStringList statuses()
    {
        QStringList out;
        for (int r = 0; r < w->table().rowCount(); ++r)
            out << w->table().cell(r, 3);
        return out;
    }
    void openSample()
    {
        dialogs.queueOpen({kSamples + "/codes.txt"}, 1);
        act("sbOpen")->trigger();
    }
};

const QStringList kExpected = {"В ОБОРОТЕ", "В ОБОРОТЕ", "В ОБОРОТЕ", "В ОБОРОТЕ", "НАНЕСЕН",
                               "НАНЕСЕН",   "ВЫПУЩЕН",   "ВЫБЫЛ",     "СПИСАН",    "НЕ НАЙДЕН"};

} // namespace

TEST_F(NewcomerRoadTest, OpenCheckPrintSignInRestartCheck)
{
    QString err;
    ASSERT_TRUE(demoStand(dir.path(), &err)) << err.toStdString();
    startProgram();

    // Open the sample and check: the remembered demo certificate signed in at start-up.
    openSample();
    ASSERT_EQ(w->table().rowCount(), 10) << dialogs.lastText().toStdString();
    EXPECT_TRUE(session->haveToken()) << dialogs.lastText().toStdString();
    ASSERT_TRUE(act("btnCheck")->isVisible());
    act("btnCheck")->trigger();
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.lastText().toStdString();
    EXPECT_EQ(statuses(), kExpected);

    // Print the labels to a PDF file: no printer needed.
    EXPECT_EQ(find<QComboBox>("cbPrint")->currentText(), QStringLiteral("PDF"));
    find<QComboBox>("cbRazm")->setCurrentIndex(2);
    find<QCheckBox>("cbView")->setChecked(false);
    const QString pdf = dir.filePath("labels.pdf");
    dialogs.queueSave(pdf);
    find<QPushButton>("btnPrint")->click();
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.lastText().toStdString();
    const QStringList labels = testutil::readPdfDataMatrix(pdf);
    ASSERT_EQ(labels.size(), 10); // one label a page
    EXPECT_TRUE(labels.first().contains("010460123456789321DEMO001")) << labels.first().toStdString();
    EXPECT_TRUE(labels.last().contains("010460123456789321DEMO010")) << labels.last().toStdString();

    // "Честный знак": the setup with the demo certificate, in the second product group.
    auto* group = find<QComboBox>("cbMyPg");
    group->setCurrentIndex(1);
    emit group->activated(1);
    act("nGisMt")->trigger();
    auto* form = w->findChild<TSUZ_Form*>("TSUZ_Form");
    ASSERT_NE(form, nullptr);
    form->findChild<QPushButton*>("btnGetToken")->click();
    EXPECT_EQ(form->error(), QString());
    EXPECT_TRUE(form->findChild<QPushButton*>("btnToken")->isVisible());
    EXPECT_EQ(w->participantInn(), QStringLiteral("7707083893"));
    EXPECT_EQ(CrptSettings(IniFile(paths().iniFile())).productGroup(), 1) << "stored with the sign-in";
    group->setCurrentIndex(0);
    emit group->activated(0);

    // Restart the program, and the stand too, which forgets the tokens it gave.
    stopProgram();
    QFile::remove(dir.filePath("stand/tokens.json"));
    ASSERT_TRUE(demoStand(dir.path(), &err)) << err.toStdString();
    dialogs.messages.clear();
    startProgram();
    openSample();
    ASSERT_EQ(w->table().rowCount(), 10);
    act("btnCheck")->trigger();
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.lastText().toStdString();
    EXPECT_EQ(statuses(), kExpected);
    auto* again = w->findChild<TSUZ_Form*>("TSUZ_Form");
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->findChild<QPushButton*>("btnToken")->isVisibleTo(again));

    // "Очистить таблицу" leaves no file name behind in the status bar.
    act("sbClear")->trigger();
    for (QLabel* panel : w->statusBar()->findChildren<QLabel*>())
        EXPECT_EQ(panel->text(), QString());
}
