// The verbs of the write-off, correction and withdrawal tabs and of the document viewer against
// the stand: what they send, what they print and how they refuse.
#include "core/IniFile.h"
#include "support/GisStand.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using testutil::GisStandShared;

namespace {

// The participant's INN. It is written into the ini and used both to get the token and for every
// seeded document.
const QString kInn = QStringLiteral("7707083893");
// The true-api create path. createdBodies reads documents from it by default, while cancelling a
// GTIN withdrawal goes to a different path.
const QString kCreate = QStringLiteral("/gismt/api/v3/true-api/lk/documents/create");

// Fixture for verbs run as a separate program against the shared stand. Each test gets its own
// temporary data folder holding the ini, secrets and written files.
class CirculationVerbs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(shared().ok) << "the stand did not start";
        // Resets the stand's documents and deletes its places, so the places test starts from an
        // empty list.
        testutil::resetDocumentStand(stand());
        stand().control("DELETE", "/control/mods");
        // The stand writes its host addresses into the ini the program reads. The owner INN,
        // certificate thumbprint and certificate folder are added to the same file.
        stand().writeHosts(dir.filePath("Tarvenkol.ini"));
        IniFile ini(dir.filePath("Tarvenkol.ini"));
        ini.writeString("Ovner", "INN", kInn);
        ini.writeString("CRPT", "TG", "0");
        ini.writeString("CRPT", "ThumbPrint", shared().thumbprint);
        ini.writeString("Crypto", "CertDir", shared().certFolder);
        // A token of the participant stored as the window stores it: the verbs take it silently.
        AppPaths paths(dir.path());
        // These objects exist only to store a token. They go out of scope at the end of SetUp,
        // leaving what holdToken stored for the child processes.
        ManualClock clock{QDateTime::currentDateTime()};
        ScriptedDialogs dialogs;
        net::Network net(
            paths, clock,
            std::make_unique<net::FileSecretStore>(dir.filePath(QStringLiteral("secrets/s.json"))));
        CertificateStore certs(shared().certFolder, dialogs);
        gismt::GisSession session(net, certs, dialogs, clock);
        // The stand issues a token for the INN through its control endpoint, and the session holds
        // it.
        const net::ApiResult r =
            stand().control("POST", "/control/token", QStringLiteral("{\"inn\":\"%1\"}").arg(kInn).toUtf8());
        session.holdToken(QJsonDocument::fromJson(r.body.toUtf8()).object().value("token").toString(), true);
    }
    static GisStandShared& shared() { return GisStandShared::instance(); }
    static testutil::StandProcess& stand() { return shared().stand; }

    // Each run points the child at this test's folder and secrets file. The variable is unset
    // afterwards so later runs in this process do not inherit it.
    testutil::RunResult run(QStringList args)
    {
        qputenv("TARVENKOL_SECRETS", dir.filePath("secrets/s.json").toUtf8());
        const testutil::RunResult r = testutil::run(QStringList{"--data-dir", dir.path()} + args);
        qunsetenv("TARVENKOL_SECRETS");
        return r;
    }
    // Writes one code per line with CRLF endings and a final line break. An empty list gives a
    // file holding just CRLF.
    QString codeFile(const QStringList& codes, const QString& name = "codes.txt")
    {
        const QString path = dir.filePath(name);
        testutil::writeAll(path, codes.join("\r\n").toUtf8() + "\r\n");
        return path;
    }
    // The bodies of the documents created on the stand, in order.
    QList<QJsonObject> createdBodies(const QString& path = kCreate)
    {
        // Walks the stand's journal. Each create request carries an envelope whose
        // product_document is the document JSON in base64, which is decoded here so it can be
        // compared field by field.
        QList<QJsonObject> out;
        for (const QJsonValue& v : stand().journal()) {
            const QJsonObject e = v.toObject();
            if (e.value("path").toString() != path)
                continue;
            const QJsonObject envelope =
                QJsonDocument::fromJson(e.value("body").toString().toUtf8()).object();
            out << QJsonDocument::fromJson(
                       QByteArray::fromBase64(envelope.value("product_document").toString().toLatin1()))
                       .object();
        }
        return out;
    }
    void control(const QString& path, const QJsonObject& body)
    {
        // Fails the test if the stand does not accept the seeding with 200.
        ASSERT_EQ(stand().control("POST", path, QJsonDocument(body).toJson(QJsonDocument::Compact)).status,
                  200);
    }
    static QString text(const QByteArray& bytes) { return QString::fromUtf8(bytes); }

    QTemporaryDir dir;
};

// Two codes that differ only in their last character, enough for two rows in one document.
const QString kItem1 = QStringLiteral("0104601234567893215abcdef");
const QString kItem2 = QStringLiteral("0104601234567893215abcdeg");

} // namespace

TEST_F(CirculationVerbs, WriteOffSendsTheDocumentAndPrintsItsId)
{
    // The date typed as dd.MM.yyyy is sent as yyyy-MM-dd, so 05.01.2026 becomes 2026-01-05.
    const auto r = run({"write-off", "--reason", "Утрата", "--doc-number", "АКТ 1", "--doc-date",
                        "05.01.2026", "--no-nested", "--send", codeFile({kItem1, kItem2})});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList out = text(r.out).split('\n', Qt::SkipEmptyParts);
    // Standard output holds a single line, the document id; progress texts go to standard error.
    ASSERT_EQ(out.size(), 1);
    const QList<QJsonObject> bodies = createdBodies();
    ASSERT_EQ(bodies.size(), 1);
    // The reason typed as text is sent as its API code, and --no-nested is sent as withChild
    // false.
    EXPECT_EQ(bodies[0].value("dropoutReason").toString(), "DAMAGE_LOSS");
    EXPECT_EQ(bodies[0].value("withChild"), QJsonValue(false));
    EXPECT_EQ(bodies[0].value("sourceDocDate").toString(), "2026-01-05");
    EXPECT_EQ(bodies[0].value("sntins").toArray(), (QJsonArray{kItem1, kItem2}));
    EXPECT_TRUE(text(r.err).contains(" успешно обработан"));
}

TEST_F(CirculationVerbs, WriteOffRefusalSendsNothingAndTheWorkbookGoesIntoAFolder)
{
    // This reason needs a KPP for the write-off address, which is not given. The verb exits 1
    // before anything is created.
    auto r = run({"write-off", "--reason", "Экспорт за пределы стран ЕАЭС", "--doc-number", "1", "--send",
                  codeFile({kItem1})});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(text(r.err), "Вы не указали КПП по адресу списания\n");
    EXPECT_TRUE(createdBodies().isEmpty());

    // When --out names a folder, the verb builds the workbook name itself from the INN, writes the
    // file there and prints its full path.
    QDir(dir.path()).mkdir("out");
    r = run({"write-off", "--out", dir.filePath("out"), codeFile({kItem1})});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString expected =
        QDir(dir.filePath("out")).filePath("Списание блоков Tarvenkol ИНН " + kInn + ".xlsx");
    EXPECT_EQ(text(r.out), expected + "\n");
    EXPECT_TRUE(QFile::exists(expected));

    // An empty code list is refused with exit 1, and no workbook is written even though a file
    // path was given.
    r = run({"write-off", "--out", dir.filePath("out/empty.xlsx"), codeFile({}, "empty.txt")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(QFile::exists(dir.filePath("out/empty.xlsx")));
}

TEST_F(CirculationVerbs, CorrectCodesSendsEachPressOfPlusAndTheTypedPermit)
{
    // Two permits with the same number that differ only in date. The second is refused with the
    // duplicate-number message.
    auto r = run({"correct-codes", "--add-permit", "0;RU C-1;05.06.2025", "--add-permit",
                  "0;RU C-1;06.06.2025", "--send", codeFile({kItem1})});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(text(r.err), "Документ с таким номером уже присутствует в таблице. Укажите другой номер\n");

    // One permit is added with --add-permit and a second one is typed with --permit-kind and
    // --permit-number. It goes out after the first, and --replace is expected as operation 1.
    r = run({"correct-codes", "--emission", "2", "--add-permit", "0;RU C-1;05.06.2025", "--permit-kind", "2",
             "--permit-number", "СГР 7", "--replace", "--send", codeFile({kItem1, kItem2})});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QList<QJsonObject> bodies = createdBodies();
    ASSERT_EQ(bodies.size(), 1);
    // Both codes go into one group that carries the emission type and the permits.
    const QJsonObject group = bodies[0].value("codes").toArray()[0].toObject();
    EXPECT_EQ(group.value("code").toArray(), (QJsonArray{kItem1, kItem2}));
    EXPECT_EQ(group.value("emissionType"), QJsonValue(2));
    EXPECT_EQ(group.value("permitDocsOperation"), QJsonValue(1));
    const QJsonArray permits = group.value("permitDocs").toArray();
    ASSERT_EQ(permits.size(), 2);
    EXPECT_EQ(permits[0].toObject().value("permitDocDate").toString(), "05.06.2025");
    // The typed permit has no date and is sent with the dashes checked here. Kind 2 goes out as
    // permitDocType 4.
    EXPECT_EQ(permits[1].toObject().value("permitDocDate").toString(), "----------");
    EXPECT_EQ(permits[1].toObject().value("permitDocType"), QJsonValue(4));

    // With no parameter chosen for correction, the verb refuses before sending anything.
    r = run({"correct-codes", "--send", codeFile({kItem1})});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(text(r.err), "Не выбрано ни одного параметра для корректировки\n");
}

TEST_F(CirculationVerbs, ShowDocPrintsTheViewerAndCancelsWithdrawals)
{
    // A retail receipt whose single product costs 1250 in hundredths; the viewer prints it as
    // 12,50.
    const QJsonObject receipt{
        {"action", "RETAIL"},
        {"document_type", "RECEIPT"},
        {"document_number", "5"},
        {"document_date", "2026-03-01"},
        {"products", QJsonArray{QJsonObject{{"cis", kItem1}, {"product_cost", "1250"}}}}};
    // A withdrawal by GTIN with a quantity. Its cancellation goes to a different create path than
    // the receipt's.
    const QJsonObject gtin{
        {"products", QJsonArray{QJsonObject{{"gtin", "04601234567893"}, {"gtin_quantity", 3}}}}};
    // Three documents for the same INN: two checked withdrawals and one acceptance still waiting,
    // which cannot be cancelled.
    control("/control/documents",
            {{"documents",
              QJsonArray{QJsonObject{{"inn", kInn},
                                     {"number", "rec-1"},
                                     {"docDate", "2026-03-04T10:20:30.000Z"},
                                     {"type", "LK_RECEIPT"},
                                     {"status", "CHECKED_OK"},
                                     {"content", QString::fromUtf8(QJsonDocument(receipt).toJson())}},
                         QJsonObject{{"inn", kInn},
                                     {"number", "gtin-1"},
                                     {"docDate", "2026-03-04T10:20:30.000Z"},
                                     {"type", "LK_GTIN_RECEIPT"},
                                     {"status", "CHECKED_OK"},
                                     {"content", QString::fromUtf8(QJsonDocument(gtin).toJson())}},
                         QJsonObject{{"inn", kInn},
                                     {"number", "acc-1"},
                                     {"docDate", "2026-03-04T10:20:30.000Z"},
                                     {"type", "LP_ACCEPT_GOODS"},
                                     {"status", "WAIT_ACCEPTANCE"},
                                     {"content", "{}"}}}}});

    auto r = run({"show-doc", "rec-1"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = text(r.out).split('\n');
    EXPECT_EQ(lines.value(0), "Документ № rec-1");
    // The header line gives the type name with its code, and the date as dd.MM.yyyy hh:mm:
    // 2026-03-04T10:20:30 is shown as 04.03.2026 10:20.
    EXPECT_EQ(lines.value(1), "Документ: Вывод из оборота (LK_RECEIPT)  от 04.03.2026 10:20");
    EXPECT_TRUE(lines.contains("№\tКИ (Код идентификации)\tЦена"));
    EXPECT_TRUE(lines.contains("1\t" + kItem1 + "\t12,50"));

    r = run({"show-doc", "--cancel-withdrawal", "rec-1"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Cancelling a receipt creates a document that carries only the INN and the receipt id.
    const QList<QJsonObject> cancels = createdBodies();
    ASSERT_EQ(cancels.size(), 1);
    EXPECT_EQ(cancels[0], (QJsonObject{{"inn", kInn}, {"lk_receipt_id", "rec-1"}}));
    // The last printed line is the id of the cancelling document, not a row of the viewer's table.
    const QString newId = text(r.out).split('\n', Qt::SkipEmptyParts).last();
    EXPECT_NE(newId, "1\t" + kItem1 + "\t12,50");

    r = run({"show-doc", "--cancel-withdrawal", "gtin-1"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // A GTIN withdrawal is cancelled through the v3 lk path, with version 1 and the withdrawal's
    // id.
    const QList<QJsonObject> gtinCancels = createdBodies("/gismt/api/v3/lk/documents/create");
    ASSERT_EQ(gtinCancels.size(), 1);
    EXPECT_EQ(gtinCancels[0].value("version"), QJsonValue(1));
    EXPECT_EQ(gtinCancels[0].value("lk_gtin_receipt_id").toString(), "gtin-1");
    EXPECT_TRUE(text(r.err).startsWith("Документ \"Отмена вывода из оборота ОСУ\" № "));

    // The refused cancel of acc-1 must create nothing, so the count of created bodies stays at
    // one.
    const int before = int(stand().journal().size());
    r = run({"show-doc", "--cancel-withdrawal", "acc-1"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(text(r.out).contains("СТАТУС: Ожидает приемку"));
    EXPECT_EQ(createdBodies().size(), 1);
    // This only checks that the journal did not shrink, since the viewer's reads may still add
    // entries.
    EXPECT_GE(int(stand().journal().size()), before);
}

TEST_F(CirculationVerbs, WithdrawWritesTheBodyItWouldSignAndSendsIt)
{
    const QString fias = "0c5b2444-70a0-4932-980c-b4dc0d3f02b5";
    const QString out = dir.filePath("receipt.json");
    // With --out the verb writes the body it would sign instead of sending it. The price 12,5 is
    // written as 1250, in hundredths.
    auto r = run({"withdraw", "--reason", "1", "--doc-number", "ЧЕК 1", "--price", "12,5", "--fias", fias,
                  "--kpp", "770701001", "--out", out, codeFile({kItem1, kItem2})});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject body = QJsonDocument::fromJson(testutil::readAll(out)).object();
    EXPECT_EQ(body.value("action").toString(), "RETAIL");
    EXPECT_EQ(body.value("products").toArray()[1].toObject().value("product_cost").toString(), "1250");
    EXPECT_EQ(body.value("kpp").toString(), "770701001");

    // Without a place the question stops the send and the file stays as it was.
    r = run({"withdraw", "--reason", "4", "--doc-number", "А-1", "--out", out, codeFile({kItem1})});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(text(r.err).startsWith("Вы не указали КПП места осуществления деятельности"));
    // The refused run leaves the earlier file unchanged.
    EXPECT_EQ(QJsonDocument::fromJson(testutil::readAll(out)).object(), body);

    // Reason 7 with a contract number needs no place, so the body is sent without a kpp.
    r = run({"withdraw", "--reason", "7", "--contract", "1234567890121234567890123", "--send",
             codeFile({kItem1})});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QList<QJsonObject> sent = createdBodies();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_FALSE(sent[0].contains("kpp"));
    // The reason used is kept in the ini under RECEIPT/VidReceipt.
    EXPECT_EQ(IniFile(dir.filePath("Tarvenkol.ini")).readString("RECEIPT", "VidReceipt"), "7");
}

TEST_F(CirculationVerbs, PlacesListsTheServiceOrderAndAnEmptyListFails)
{
    // A closed connection on the places list makes the verb report the server as unreachable, with
    // nothing on standard output.
    stand().fault(R"({"path": "/gismt/api/v3/true-api/mods/list", "close": true})");
    auto r = run({"places"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(text(r.err).startsWith("Сервер честного знака не отвечает или отсутствует интернет"))
        << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());

    // Here the fault no longer applies and no places are seeded, so the list comes back empty and
    // the verb fails with the not-found message.
    r = run({"places"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(text(r.err).startsWith("ОШИБКА!   Места осуществления деятельности не найдены"));
    // Three places: two for tobacco, one of them without a KPP, and one for another product group.
    control(
        "/control/mods",
        {{"inn", kInn},
         {"mods",
          QJsonArray{
              QJsonObject{{"fiasId", "f-2"},
                          {"address", "Москва"},
                          {"kpp", "770701001"},
                          {"productGroups", QJsonArray{"tobacco"}}},
              QJsonObject{{"fiasId", "f-1"}, {"address", "Тверь"}, {"productGroups", QJsonArray{"tobacco"}}},
              QJsonObject{{"fiasId", "f-3"}, {"address", "Сочи"}, {"productGroups", QJsonArray{"ncp"}}}}}});
    r = run({"places"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Only tobacco places are printed, in the order the stand returned them rather than sorted by
    // fias id. A place with no KPP is printed as a single space.
    EXPECT_EQ(text(r.out), "Код ФИАС\tКПП\tАдрес\nf-2\t770701001\tМосква\nf-1\t \tТверь\n");
}
