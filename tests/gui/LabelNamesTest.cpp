// Layout 5 prints product names: the print run fetches them by the status check first.
#include "support/MainWindowFixture.h"
#include "support/Stand.h"

#include "gismt/GisSession.h"
#include "labels/ui/LabelPrintController.h"
#include "labels/ui/TLabelPreview.h"
#include "net/Network.h"
#include "net/SecretStore.h"
#include "signature/CertificateStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>

namespace {

TEST_F(MainWindowTest, Layout5FetchesProductNamesBeforeThePreview)
{
    static QTemporaryDir standDir;
    static const testutil::TestCerts certs = testutil::makeTestCerts(standDir.filePath("tls"));
    static testutil::StandProcess stand;
    if (!stand.running()) {
        ASSERT_TRUE(stand.start(certs, {}, {certs.caCert}));
    }
    stand.control("POST", "/control/codes/clear", "{}");
    ASSERT_TRUE(stand.writeHosts(paths().iniFile()));
    const net::ApiResult made = stand.control(
        "POST", "/control/codes", R"({"generate": 3, "productName": "Сигареты \"Ромашка\" синие"})");
    QStringList codes;
    for (const QJsonValue& v : QJsonDocument::fromJson(made.body.toUtf8()).object().value("codes").toArray())
        codes << v.toString();
    ASSERT_EQ(codes.size(), 3);

    open();
    net::Network net(paths(), clock, std::make_unique<net::FileSecretStore>(dir.filePath("s/s.json")));
    QDir().mkpath(dir.filePath("certs"));
    CertificateStore store(dir.filePath("certs"), dialogs);
    gismt::GisSession session(net, store, dialogs, clock);
    const net::ApiResult r = stand.control("POST", "/control/token", R"({"inn":"7700000000"})");
    session.holdToken(QJsonDocument::fromJson(r.body.toUtf8()).object().value("token").toString(), false);
    w->setGisSession(&session);

    QList<QPair<QString, QString>> rows;
    for (const QString& c : codes)
        rows.append({c, QChar(0x1D) + QStringLiteral("93dGx4")});
    fill(rows);
    find<QComboBox>("cbRazm")->setCurrentIndex(5);
    find<QCheckBox>("cbView")->setChecked(true);
    find<QPushButton>("btnPrint")->click();

    for (const auto& m : dialogs.messages)
        ADD_FAILURE() << m.text.toStdString();
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(w->table().cell(row, 5), QStringLiteral("Сигареты \"Ромашка\" синие")) << row;
    auto* controller = w->findChild<LabelPrintController*>();
    ASSERT_TRUE(controller && controller->lastPreview);
    EXPECT_EQ(controller->lastPreview->pageCount(), 3);
    controller->lastPreview->close();
    w.reset(); // before the session it points to
}

} // namespace
