// The sets verb against the stand over HTTPS: set codes identified in the National Catalogue,
// items matched to them, the GIS MT checks, SETS_AGGREGATION through the aggregation upload, the
// upload file and the workbook; and the packing tab's set kind through the document submission.
#include "app/Cli.h"
#include "circulation/PackTable.h"
#include "circulation/PackingSend.h"
#include "codes/CodeTable.h"
#include "codes/XlsxTableReader.h"
#include "core/Cp1251.h"
#include "gismt/DocumentApi.h"
#include "signature/CryptoSettings.h"
#include "support/GisStand.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace circulation;
using testutil::GisSessionEnv;
using testutil::GisStandShared;

namespace {

// Drives the sets verb through runVerb against a shared stand and checks what it sends and writes.
// Each SetUp resets the stand's documents and code register, and holds a token for kInn in a fresh
// GisSessionEnv. It also registers the signing participant with kInn as an organisation it may act
// for, writes the INI keys the verb reads, loads a catalogue card for kSetGtin, and writes a
// set-code file and an item file. registerCodes fills the GIS MT register only in tests that need
// the checks. The tests then compare the stand's request journal, the documents read back and the
// files written beside the program.
const QString kInn = QStringLiteral("7707083893");
// The ASCII group separator, which tail() puts between each code and the suffix that follows it in
// the input files.
const QChar GS(0x1D);
const QString kSetGtin = QStringLiteral("4601234500009");
const QString kA = QStringLiteral("04601234500016");
const QString kB = QStringLiteral("04601234500023");
// The aggregation upload endpoint, looked up in the journal to tell whether the verb used the
// upload or nothing went out.
const QString kAggregationPath = QStringLiteral("/gismt/api/v3/true-api/documents/aggregation/create");

// Builds a set code from "010" and the 13-digit kSetGtin, which together give 01 and a 14-digit
// GTIN, then 21S and i padded to six digits; setId(2) is "0104601234500009" followed by
// "21S000002".
QString setId(int i)
{
    return QStringLiteral("010") + kSetGtin + QStringLiteral("21S%1").arg(i, 6, 10, QLatin1Char('0'));
}
// Builds an item code from 01, a 14-digit GTIN and a six-digit serial after 21i; itemId(kA, 3)
// ends in "21i000003".
QString itemId(const QString& gtin, int i)
{
    return QStringLiteral("01") + gtin + QStringLiteral("21i%1").arg(i, 6, 10, QLatin1Char('0'));
}
// The suffix written after every code in the files; the cises/info check in the first test expects
// the codes without it.
QString tail()
{
    return GS + QStringLiteral("93abcd");
}

// Fixture shared by all tests here; run dereferences env, so SetUp must have finished without a
// failed assertion.
class SetsStand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Ends the test before any control call if the shared stand could not be started.
        ASSERT_TRUE(shared().ok) << "the stand did not start";
        // Documents and registered codes are cleared so that earlier tests' uploads and register
        // entries cannot satisfy this test's checks.
        testutil::resetDocumentStand(shared().stand);
        shared().stand.control("POST", "/control/codes/clear");
        env = std::make_unique<GisSessionEnv>(shared().stand, shared().certFolder, shared().thumbprint, 90,
                                              QStringLiteral("2"));
        // A token issued by the stand for kInn is held in the session, so the tests' own
        // GetDocForIdTrueApi and sendPacking calls need no sign-in of their own.
        const net::ApiResult r = shared().stand.control(
            "POST", "/control/token", QStringLiteral("{\"inn\":\"%1\"}").arg(kInn).toUtf8());
        env->session->holdToken(QJsonDocument::fromJson(r.body.toUtf8()).object().value("token").toString(),
                                false);
        // The verb signs in on its own, for the organisation under a power of attorney.
        shared().stand.control(
            "POST", "/control/participant",
            QStringLiteral("{\"inn\":\"%1\",\"registered\":true,\"organisations\":[{\"inn\":\"%2\","
                           "\"fullName\":\"ООО Тест\"}]}")
                .arg(testutil::kParticipantInn, kInn)
                .toUtf8());
        // These are the settings the verb reads: the owner INN, the INN it acts for under the
        // power of attorney, and the certificate folder; the secrets file path reaches it through
        // the environment, which TearDown unsets.
        IniFile ini(env->paths.iniFile());
        ini.writeString("Ovner", "INN", kInn);
        ini.writeString("CRPT", "MCHdINN", kInn);
        CryptoSettings(ini).setCertDir(shared().certFolder);
        qputenv("TARVENKOL_SECRETS", env->dir.filePath("secrets/cli.json").toUtf8());

        // The catalogue: the set holds two of A and one of B.
        env->control(
            "/control/products",
            QJsonObject{{kSetGtin, QJsonObject{{"good_name", "Набор \"Вечер\""},
                                               {"is_set", true},
                                               {"set_gtins",
                                                QJsonArray{QJsonObject{{"gtin", kA}, {"quantity", 2}},
                                                           QJsonObject{{"gtin", ""}, {"quantity", 5}},
                                                           QJsonObject{{"gtin", kB}, {"quantity", 1}}}}}}});
        setFile = env->dir.filePath("sets.csv");
        // Two set codes, each followed by tail() and CRLF, written as Latin-1 bytes.
        testutil::writeAll(setFile, (setId(1) + tail() + "\r\n" + setId(2) + tail() + "\r\n").toLatin1());
        // Enough items for one set and a half: the second set lacks an A.
        itemFile = env->dir.filePath("items.txt");
        // Three A items and one B: set 1 takes A1, A2 and B1, and the remaining A3 cannot fill set
        // 2, which needs two A and one B.
        QByteArray lines;
        for (const QString& id : {itemId(kA, 1), itemId(kB, 1), itemId(kA, 2), itemId(kA, 3)})
            lines += (id + tail() + "\r\n").toLatin1();
        testutil::writeAll(itemFile, lines);
    }
    // Unsets the secrets path so that later tests in the same process cannot pick it up.
    void TearDown() override { qunsetenv("TARVENKOL_SECRETS"); }
    // The stand is started once per process and reused by every test in this file.
    static GisStandShared& shared() { return GisStandShared::instance(); }

    // GIS MT's register: the set codes applied and not yet formed, the items in circulation.
    void registerCodes(const QJsonObject& setExtra = {})
    {
        // Both set codes are entered as APPLIED packages of type SET owned by kInn.
        QJsonArray codes;
        for (int i = 1; i <= 2; ++i) {
            QJsonObject c{
                {"cis", setId(i)}, {"status", "APPLIED"}, {"packageType", "SET"}, {"ownerInn", kInn}};
            // QJsonObject::insert replaces an existing key, so setExtra can add fields or override
            // the defaults; the refusal test adds a child this way.
            for (auto it = setExtra.begin(); it != setExtra.end(); ++it)
                c.insert(it.key(), it.value());
            codes.append(c);
        }
        // The four items are entered as INTRODUCED units and match the item file one for one.
        for (const QString& id : {itemId(kA, 1), itemId(kB, 1), itemId(kA, 2), itemId(kA, 3)})
            codes.append(QJsonObject{
                {"cis", id}, {"status", "INTRODUCED"}, {"packageType", "UNIT"}, {"ownerInn", kInn}});
        env->control("/control/codes", QJsonObject{{"codes", codes}});
    }
    // Runs the sets verb with args in a new CliContext kept in ctx, which err() and the tests read
    // afterwards; out, when given, receives the same pointer. Returns the verb's status: 0 on
    // success and 1 on each refusal below.
    int run(const QStringList& args, CliContext** out = nullptr)
    {
        ctx = std::make_unique<CliContext>(CliContext{env->paths, args, {}, {}, {}, {}});
        const int status = runVerb(*findVerb("sets"), *ctx);
        if (out)
            *out = ctx.get();
        return status;
    }
    // Decodes the verb's stderr bytes as UTF-8; valid only after run, since ctx is null before it.
    QString err() const { return QString::fromUtf8(ctx->err); }

    std::unique_ptr<GisSessionEnv> env;
    std::unique_ptr<CliContext> ctx;
    QString setFile, itemFile;
};

} // namespace

TEST_F(SetsStand, SendsTheCompleteSetAfterTheChecksAndKeepsTheLeftovers)
{
    // Registers the codes so that --check finds the sets not yet formed and the items in
    // circulation.
    registerCodes();
    // Clears the journal so that the request counts below cover only this run.
    env->stand.clearJournal();
    // --partial answers the question about forming fewer sets with yes, so the one complete set is
    // sent instead of refused.
    ASSERT_EQ(run({"--set-codes", setFile, "--check", "--partial", "--send", itemFile}), 0)
        << err().toStdString();
    // The verb prints the new document's id on stdout.
    const QString id = QString::fromUtf8(ctx->out).trimmed();
    ASSERT_FALSE(id.isEmpty());

    // Two set codes of one GTIN: one catalogue read, for the 13 digits.
    const QJsonArray reads = env->requests("/nk/v3/product");
    // Both set codes share kSetGtin, so the catalogue is read once, and with the 13-digit form of
    // the GTIN.
    ASSERT_EQ(reads.size(), 1);
    EXPECT_TRUE(reads[0].toObject().value("target").toString().endsWith("gtin=" + kSetGtin));
    // The set codes were asked about without their tails.
    const QJsonArray infos = env->requests("/gismt/api/v3/true-api/cises/info");
    ASSERT_FALSE(infos.isEmpty());
    EXPECT_EQ(QJsonDocument::fromJson(infos[0].toObject().value("body").toString().toUtf8()).array(),
              QJsonArray({setId(1), setId(2)}));

    // The last aggregation upload is addressed with the pg=ncp query.
    const QJsonObject upload = env->requests(kAggregationPath).last().toObject();
    EXPECT_TRUE(upload.value("target").toString().endsWith("?pg=ncp"));
    // Reads the document back with the held token and parses its content JSON.
    const net::ApiResult info = gismt::GetDocForIdTrueApi(*env->session, id, true);
    const QJsonObject doc = QJsonDocument::fromJson(info.body.toUtf8()).array().first().toObject();
    EXPECT_EQ(doc.value("type").toString(), QStringLiteral("SETS_AGGREGATION"));
    const QJsonObject body = QJsonDocument::fromJson(doc.value("content").toString().toUtf8()).object();
    const QJsonArray units = body.value("aggregationUnits").toArray();
    // Only the complete set is aggregated; set 2 is left out.
    ASSERT_EQ(units.size(), 1);
    const QJsonObject unit = units[0].toObject();
    EXPECT_EQ(unit.value("unitSerialNumber").toString(), setId(1));
    // The expected order puts both A items before B1, although B1 was read second from the file.
    EXPECT_EQ(unit.value("sntins").toArray(), QJsonArray({itemId(kA, 1), itemId(kA, 2), itemId(kB, 1)}));

    // The warning counts 1 set that can be formed out of 2 possible.
    EXPECT_TRUE(err().contains(
        "ВНИМАНИЕ!!!\r\nПолучится сформировать 1 наборов из 2 возможных\r\nСоздаем 1 наборов?"));
    EXPECT_TRUE(err().contains("Документ \"формирование наборов\" № " + id + " успешно обработан"));
    // The item the second set could not use is saved whole, beside the program.
    const QStringList unused =
        QDir(env->paths.programDir()).entryList({"Не использованные в наборах коды_*.txt"}, QDir::Files);
    // The leftover A3 is written back as read, with its tail and CRLF.
    ASSERT_EQ(unused.size(), 1);
    EXPECT_EQ(testutil::readAll(QDir(env->paths.programDir()).filePath(unused[0])),
              (itemId(kA, 3) + tail() + "\r\n").toLatin1());
    const QStringList print =
        QDir(env->paths.programDir()).entryList({"Коды для печати наборов_*.txt"}, QDir::Files);
    ASSERT_EQ(print.size(), 1);
    // The print file has four CRLF-terminated lines.
    EXPECT_EQ(testutil::readAll(QDir(env->paths.programDir()).filePath(print[0])).count("\r\n"), 4);
}

TEST_F(SetsStand, RefusalsStopBeforeAnythingIsSent)
{
    // Another product group: no request at all.
    IniFile(env->paths.iniFile()).writeString("CRPT", "TG", "0");
    env->stand.clearJournal();
    // With TG set to 0 the verb refuses before any network call, so the journal stays empty.
    EXPECT_EQ(run({"--set-codes", setFile, "--send", itemFile}), 1);
    EXPECT_TRUE(err().startsWith("Наборы формируются только для никотиносодержащей продукции"));
    EXPECT_TRUE(env->stand.journal().isEmpty());
    // Restores the group so that the later refusals come from the later checks.
    IniFile(env->paths.iniFile()).writeString("CRPT", "TG", "2");

    // Without --partial the question about fewer sets is answered Cancel.
    EXPECT_EQ(run({"--set-codes", setFile, "--send", itemFile}), 1);
    // Nothing is registered and --check is absent, so the question comes from the file contents
    // alone; without --partial it is answered Cancel and no upload follows.
    EXPECT_TRUE(err().contains("Создаем 1 наборов?"));
    EXPECT_TRUE(env->requests(kAggregationPath).isEmpty());

    // Set codes already formed: the check says so and nothing goes out.
    registerCodes(QJsonObject{{"child", QJsonArray{itemId(kA, 9)}}});
    EXPECT_EQ(run({"--set-codes", setFile, "--check", "--partial", "--send", itemFile}), 1);
    EXPECT_TRUE(err().contains(
        "ОШИБКА!\r\nВсе коды наборов уже сформированы\r\nСформировать наборы повторно не возможно"))
        << err().toStdString();
    EXPECT_TRUE(env->requests(kAggregationPath).isEmpty());

    // A catalogue card that is no set: nothing to assemble.
    env->control("/control/products",
                 QJsonObject{{kSetGtin, QJsonObject{{"good_name", "Жидкость"}, {"is_set", false}}}});
    // With is_set false on the card, no code in the file counts as a set code.
    EXPECT_EQ(run({"--set-codes", setFile, "--partial", "--send", itemFile}), 1);
    EXPECT_TRUE(err().contains("В выбранном файле отсутствуют КИН (коды идентификации наборов)"));
}

TEST_F(SetsStand, WritesTheUploadFileAndTheWorkbookWithoutAskingGisMt)
{
    const QString xml = env->dir.filePath("sets.xml");
    env->stand.clearJournal();
    // Without --send or --check the verb only writes the file named by --out.
    ASSERT_EQ(run({"--set-codes", setFile, "--partial", "--out", xml, itemFile}), 0) << err().toStdString();
    const QString text = QString::fromUtf8(testutil::readAll(xml));
    // One pack_content for the one complete set, holding its three items as cis elements.
    EXPECT_EQ(text.count("<pack_content>"), 1);
    EXPECT_EQ(text.count("<cis>"), 3);
    // LP_TIN carries the owner INN written to the INI in SetUp.
    EXPECT_TRUE(text.contains("<LP_info LP_TIN=\"" + kInn + "\"/>"));

    const QString xlsx = env->dir.filePath("sets.xlsx");
    ASSERT_EQ(run({"--set-codes", setFile, "--partial", "--out", xlsx, itemFile}), 0) << err().toStdString();
    // The sheet has one row per set code, and its columns are compared by index.
    const auto sheet = xlsx::readSheet(xlsx, QStringLiteral("Описание наборов"));
    ASSERT_TRUE(sheet.has_value());
    ASSERT_EQ(sheet->rows.size(), 2);
    // Row 0 is set 1: its code, the kind НАБОР, the catalogue name and B1 in column 7.
    EXPECT_EQ(sheet->rows[0].value(1), setId(1));
    EXPECT_EQ(sheet->rows[0].value(3), QStringLiteral("НАБОР"));
    EXPECT_EQ(sheet->rows[0].value(4), QStringLiteral("Набор \"Вечер\""));
    EXPECT_EQ(sheet->rows[0].value(7), itemId(kB, 1));
    // Row 1 is set 2, marked ОШИБКА because it could not be assembled.
    EXPECT_EQ(sheet->rows[1].value(3), QStringLiteral("ОШИБКА"));
}

TEST_F(SetsStand, PackingTabSendsSetsThroughTheDocumentSubmission)
{
    // Builds a code table with the three items in its second column.
    CodeTable table;
    table.reset(CodeTable::kDefaultHeaders, CodeTable::kDefaultWidths,
                {{"", itemId(kA, 1), ""}, {"", itemId(kA, 2), ""}, {"", itemId(kB, 1), ""}});
    PackingRequest request;
    request.inn = kInn;
    // The set kind goes through the document submission; the last check confirms the aggregation
    // upload was not used.
    request.kind = PackKind::Set;
    request.pack = setId(1);
    const PackingSent sent = sendPacking(*env->session, table, request);
    // On failure, the last dialog text says why nothing was sent.
    ASSERT_EQ(sent.ids.size(), 1) << env->dialogs.lastText().toStdString();
    EXPECT_TRUE(sent.followedOk);
    const net::ApiResult info = gismt::GetDocForIdTrueApi(*env->session, sent.ids[0], true);
    const QJsonObject doc = QJsonDocument::fromJson(info.body.toUtf8()).array().first().toObject();
    EXPECT_EQ(doc.value("type").toString(), QStringLiteral("SETS_AGGREGATION"));
    const QJsonObject body = QJsonDocument::fromJson(doc.value("content").toString().toUtf8()).object();
    const QJsonObject unit = body.value("aggregationUnits").toArray()[0].toObject();
    EXPECT_EQ(unit.value("unitSerialNumber").toString(), setId(1));
    EXPECT_EQ(unit.value("aggregationType").toString(), QStringLiteral("SETS_AGGREGATION"));
    EXPECT_EQ(unit.value("sntins").toArray().size(), 3);
    EXPECT_TRUE(env->requests(kAggregationPath).isEmpty());
    // Before sending, the user is asked to confirm, and this question is the first message
    // recorded.
    EXPECT_EQ(env->dialogs.messages.first().text,
              QStringLiteral("Вы уверены, что хотите отправить документ агрегации в ГИС МТ?"));
}
