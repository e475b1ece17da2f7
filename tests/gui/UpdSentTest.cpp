// A document of the outgoing EDO journal in the UPD window, through the controls against the
// stand: read back into the fields (both formats) and shown read-only, a draft signed from the
// window, its codes into the code table, the roaming error and the printable form.
#include "codes/CodeTable.h"
#include "edo/UpdXml.h"
#include "edo/ui/EdoPage.h"
#include "edo/ui/TEDO_OutForm.h"
#include "gismt/ui/TSUZ_Form.h"
#include "support/GisStand.h"
#include "support/UpdSamples.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

using testutil::GisSessionEnv;
using testutil::GisStandShared;

namespace {

const QString kSellerEdo = QStringLiteral("2LT-7707083893-770701001-202401010000000000002");
const QString kBuyerEdo = QStringLiteral("2LT-500100732259-202401010000000000007");

// The document as the window built it, shipped to an entrepreneur through an agent, with a basis
// and a reason of withdrawal; a line of two item codes and a line of one SSCC.
edo::UpdDocument shipment(const QString& format)
{
    edo::UpdDocument d = testutil::sampleDocument();
    d.header.format = format;
    d.header.number = QStringLiteral("42");
    d.header.date = QDate(2024, 3, 5);
    d.header.kind = edo::DocKind::Primary;
    d.header.turnover = QStringLiteral("Передача агенту");
    d.header.basisNumber = QStringLiteral("Д-7");
    d.header.basisDate = QDate(2024, 1, 10);
    d.header.withdrawal = 2;
    d.buyer = edo::Party{};
    d.buyer.inn = QStringLiteral("500100732259");
    d.buyer.edoId = kBuyerEdo;
    d.buyer.surname = QStringLiteral("Петров");
    d.buyer.firstName = QStringLiteral("Пётр");
    d.buyer.patronymic = QStringLiteral("Петрович");
    d.buyer.addressAsLine = true;
    d.buyer.addressLine = QStringLiteral("г. Москва, ул. Лесная, д. 1");
    edo::UpdLine& items = d.lines.first();
    items.price = 100000; // 1 000,00: the total shows the locale's grouping
    items.codes.first() += testutil::kGs + QStringLiteral("93dGVz");
    edo::recalc(items);
    edo::UpdLine pallet;
    pallet.key = QStringLiteral("046000000000000017");
    pallet.name = QStringLiteral("Короб");
    pallet.unit = QStringLiteral("кор");
    pallet.quantity = 1000;
    pallet.price = 1050;
    pallet.codes = {QStringLiteral("046000000000000017")};
    edo::recalc(pallet);
    d.lines << pallet;
    return d;
}

class UpdSent : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(shared().ok) << "the stand did not start";
        shared().stand.clearFaults();
        env = std::make_unique<GisSessionEnv>(shared().stand, shared().certFolder, shared().thumbprint);
        form = std::make_unique<TSUZ_Form>(*env->session, codes);
        page = installEdoPage(*form);
        upd = std::make_unique<TEDO_OutForm>(env->dialogs, env->paths.programDir());
        upd->edoSession = env->session.get();
        upd->codeTable = &codes;
        upd->codesLoaded = [this] { ++codesLoaded; };
        upd->openPdf = [this](const QString& path) { openedPdf = path; };
        page->openOutgoing = [this](const QString& id, const QString& status) { upd->showSent(id, status); };
        page->findChild<QDateEdit*>("dtEdoFrom")->setDate(QDate(2024, 3, 1));
        page->findChild<QDateEdit*>("dtEdoTo")->setDate(QDate(2024, 3, 31));
    }
    static GisStandShared& shared() { return GisStandShared::instance(); }

    // An outgoing document of the participant in EDO Lite.
    void seed(const QString& id, const edo::UpdDocument& d, int status)
    {
        const edo::UpdFile file = edo::buildUpdXml(d, QDateTime(QDate(2024, 3, 5), QTime(10, 0)), "a1");
        const QJsonObject doc{
            {"inn", testutil::kParticipantInn},
            {"id", id},
            {"number", d.header.number},
            {"date", QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC).toSecsSinceEpoch()},
            {"status", status},
            {"recipient", QJsonObject{{"name", "Петров Пётр Петрович"}, {"inn", d.buyer.inn}}},
            {"content", QString::fromLatin1(file.bytes.toBase64())}};
        env->control("/control/edo/documents", {{"outgoing", QJsonArray{doc}}});
    }
    // "Просмотр" on the journal row of the document.
    void openFromJournal(const QString& id)
    {
        page->findChild<QPushButton*>("btnEdoOut")->click();
        ResultGrid* grid = form->sgZakaz();
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->cellText(r, 9) == id)
                grid->selectRow(r);
        ASSERT_EQ(grid->cellText(grid->currentRow(), 9), id);
        page->findChild<QPushButton*>("btnEdoView")->click();
    }
    int outgoingStatus(const QString& id)
    {
        const net::ApiResult r = shared().stand.control("GET", "/control/edo/outgoing");
        for (const QJsonValue& v :
             QJsonDocument::fromJson(r.body.toUtf8()).object().value("documents").toArray())
            if (v.toObject().value("id").toString() == id)
                return v.toObject().value("status").toInt();
        return -1;
    }
    template <class W> W* in(const char* name)
    {
        W* w = upd->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString text(const char* name) { return in<QLineEdit>(name)->text(); }

    CodeTable codes;
    std::unique_ptr<GisSessionEnv> env;
    std::unique_ptr<TSUZ_Form> form;
    EdoPage* page = nullptr;
    std::unique_ptr<TEDO_OutForm> upd;
    int codesLoaded = 0;
    QString openedPdf;
};

} // namespace

TEST_F(UpdSent, SentDocumentIsReadBackReadOnlyAndItsCodesGoToTheTable)
{
    for (const char* f : {"5.03", "5.01"}) {
        const QString format = QString::fromLatin1(f);
        SCOPED_TRACE(f);
        const QString id = "sent-" + format;
        seed(id, shipment(format), 4);
        openFromJournal(id);
        ASSERT_TRUE(upd->isVisible()) << env->dialogs.lastText().toStdString();
        EXPECT_EQ(upd->edoId(), id);
        EXPECT_EQ(upd->edoStatus(), "Подписан");

        EXPECT_EQ(in<QComboBox>("cbFormatSF")->currentText(), format);
        EXPECT_EQ(in<QComboBox>("cbVidDoc")->currentIndex(), 1);
        EXPECT_EQ(in<QComboBox>("cbOborot")->currentText(), "Передача агенту");
        EXPECT_EQ(text("edNamberSF"), "42");
        EXPECT_EQ(in<QDateEdit>("dpDateSF")->date(), QDate(2024, 3, 5));
        EXPECT_EQ(text("edNamedok"), "Договор");
        EXPECT_EQ(text("edNamberdok"), "Д-7");
        EXPECT_EQ(in<QDateEdit>("dtpDateDok")->date(), QDate(2024, 1, 10));
        EXPECT_EQ(in<QComboBox>("cbReasonVib")->currentIndex(), 2);
        EXPECT_EQ(text("edEdo"), kSellerEdo);
        EXPECT_EQ(text("edEdoB"), kBuyerEdo);
        EXPECT_EQ(text("edSellerINN"), "7707083893");
        EXPECT_EQ(text("edSellerKPP"), "770701001");
        EXPECT_EQ(text("edSeller"), "ООО \"РОМАШКА\"");
        EXPECT_EQ(text("edRegionKod"), "77");
        EXPECT_EQ(text("edUlica"), "ул Тверская");
        EXPECT_EQ(text("edClientINN"), "500100732259");
        EXPECT_EQ(text("edSurnameB"), "Петров");
        EXPECT_EQ(text("edClientAdres"), "г. Москва, ул. Лесная, д. 1");
        EXPECT_TRUE(in<QCheckBox>("KlientAdrStr")->isChecked());
        EXPECT_EQ(text("edSurnameP"), "Иванов");
        EXPECT_EQ(text("edPost"), "Генеральный директор");

        auto* grid = in<QTableWidget>("sgEDO");
        ASSERT_EQ(grid->rowCount(), 2);
        EXPECT_EQ(grid->item(0, 1)->text(), "04600000000017");
        EXPECT_EQ(grid->item(0, 2)->text(), "Сигареты");
        EXPECT_EQ(grid->item(0, 3)->text(), "2,000");
        EXPECT_EQ(grid->item(0, 8)->text(), "440,00");
        EXPECT_EQ(grid->item(0, 10)->text(), "2");
        EXPECT_EQ(grid->item(1, 1)->text(), "046000000000000017");
        EXPECT_EQ(grid->item(1, 4)->text(), "кор");
        EXPECT_EQ(grid->item(1, 10)->text(), "1");
        EXPECT_EQ(in<QLabel>("lbSum")->text(), QLocale().toString(2450.50, 'f', 2));
        EXPECT_EQ(in<QLabel>("lbCodes")->text(), "Кодов маркировки в документе: 3");

        // Nothing of a sent document can be changed, looked up or sent again.
        for (const char* name :
             {"edNamberSF", "edSellerINN", "edClientKPP", "edClient", "edEdoB", "edClientAdres"})
            EXPECT_FALSE(in<QWidget>(name)->isEnabled()) << name;
        for (const char* name : {"cbVidDoc", "cbOborot", "dpDateSF", "btnSend"})
            EXPECT_FALSE(in<QWidget>(name)->isEnabled()) << name;
        for (const char* name : {"bbInfoSeller", "bbInfoClient", "lbStatus", "lbGeoB"})
            EXPECT_TRUE(in<QWidget>(name)->isHidden()) << name;
        EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
        EXPECT_TRUE(in<QWidget>("pError")->isHidden());
        EXPECT_FALSE(in<QPushButton>("btnViewPdf")->isHidden());
    }

    // "Просмотр кодов": every code of the document, a sent code's tail beside it.
    ASSERT_FALSE(in<QPushButton>("btnViewCodes")->isHidden());
    in<QPushButton>("btnViewCodes")->click();
    EXPECT_EQ(codesLoaded, 1);
    ASSERT_EQ(codes.rowCount(), 3);
    EXPECT_EQ(codes.cell(0, 1), "0104600000000017215abcDEF");
    EXPECT_EQ(codes.cell(0, 3), "Сигареты");
    EXPECT_EQ(codes.cell(2, 1), "046000000000000017");
    EXPECT_EQ(codes.cell(2, 5), "2");
    EXPECT_EQ(codes.header(5), "№ стр");
}

TEST_F(UpdSent, DraftIsSignedFromTheWindow)
{
    seed("draft-w", shipment("5.03"), 0);
    ASSERT_TRUE(upd->showSent("draft-w", "Черновик"));
    EXPECT_TRUE(in<QWidget>("edSellerINN")->isEnabled());
    ASSERT_TRUE(in<QPushButton>("btnSend")->isEnabled());
    in<QPushButton>("btnSend")->click();
    EXPECT_EQ(env->dialogs.lastText(), "Документ отгрузки успешно подписан и отправлен по ЭДО");
    EXPECT_EQ(outgoingStatus("draft-w"), 1);
    EXPECT_EQ(upd->edoStatus(), "Отправлен");
    EXPECT_FALSE(in<QPushButton>("btnSend")->isEnabled());

    // A document EDO Lite does not know stays out of the window.
    EXPECT_FALSE(upd->showSent("missing-w", "Подписан"));
    EXPECT_EQ(env->dialogs.lastText(), "Не удалось скачать xml-документ. Попробуйте позже");
}

TEST_F(UpdSent, RoamingErrorNamesTheSupportAddressAndThePrintableFormOpens)
{
    seed("roaming-w", shipment("5.03"), 44);
    openFromJournal("roaming-w");
    EXPECT_EQ(upd->edoStatus(), "Ошибка обработки (Ошибка роуминга)");
    ASSERT_FALSE(in<QGroupBox>("pError")->isHidden());
    EXPECT_EQ(in<QGroupBox>("pError")->title(), "ОШИБКА ОБРАБОТКИ: ");
    EXPECT_EQ(in<QLabel>("lbErrorText")->text(),
              "Ошибка роуминга. На стороне провайдера получателя не настроен обмен по ЭДО. ");
    EXPECT_EQ(in<QLabel>("lbErrorHelp")->text(),
              "Для настройки заполните письмо о выборе провайдера и отправьте его на почту support@crpt.ru");
    IniFile(env->paths.iniFile()).writeString("EDO", "RoamingSupport", "roaming@example.org");
    upd->showSent("roaming-w", "Ошибка обработки (Ошибка роуминга)");
    EXPECT_TRUE(in<QLabel>("lbErrorHelp")->text().endsWith("почту roaming@example.org"));

    in<QPushButton>("btnViewPdf")->click();
    EXPECT_EQ(openedPdf, QDir(env->paths.programDir()).filePath("roaming-w.pdf"));
    EXPECT_TRUE(testutil::readAll(openedPdf).startsWith("%PDF-1.4"));
}
