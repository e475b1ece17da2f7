// SSCC codes, the multi-pack table and the aggregation documents: what the packing tab and the
// sscc and pack verbs build, without a network.
#include "circulation/AggregationDocuments.h"
#include "circulation/PackTable.h"
#include "circulation/PackingSend.h"
#include "circulation/Sscc.h"
#include "codes/CodeTable.h"
#include "core/Cp1251.h"
#include "doubles/ScriptedDialogs.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace circulation;
using testutil::readAll;
using testutil::writeAll;

namespace {

// The group separator, character 29, between a code's id and its key.
const QChar GS(0x1D);

QString item(int i)
{
    // Builds a 25-character item code whose last three digits are i, zero-padded, so item(1) ends
    // in "abc001".
    return QStringLiteral("0104601234567893215abc%1").arg(i, 3, 10, QLatin1Char('0'));
}

// A table of n items with keys, as a code file leaves it.
void fillItems(CodeTable& t, int n)
{
    // Column 0 stays empty and column 2 holds GS + "93dGVz", the key as a code file leaves it.
    QVector<QStringList> rows;
    for (int i = 1; i <= n; ++i)
        rows.append({QString(), item(i), QString(GS) + QStringLiteral("93dGVz")});
    t.reset(CodeTable::kDefaultHeaders, CodeTable::kDefaultWidths, rows);
}

QStringList filesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

} // namespace

TEST(Sscc, BuildsTwentyDigitsWithTheGs1CheckDigit)
{
    // Extension 0, prefix 46012345 and serial 00000001 make the 17 data digits 04601234500000001.
    // Weighted 3,1,3… from the right they sum to 58, so the check digit is 2; "00" is put in
    // front.
    EXPECT_EQ(buildSscc("46012345", 0, 1), "00046012345000000012");
    // A 10-digit prefix leaves 6 serial digits, so 999999 is the largest serial that fits.
    EXPECT_EQ(buildSscc("4601234567", 3, 999999),
              QString("0034601234567999999") + QString::number(codes::ssccCheckDigit("34601234567999999")));
    QString none;
    // Every code of a generated range must pass isValidSscc.
    for (const QString& code : ssccRange("46012345", 7, 1, 50, &none))
        EXPECT_TRUE(isValidSscc(code)) << code.toStdString();
    EXPECT_TRUE(isValidSscc("046012345000000012"));    // 18 digits
    EXPECT_FALSE(isValidSscc("00046012345000000013")); // wrong check digit
    // completeSscc puts "00" before 18 digits and leaves a code of another shape as it is.
    EXPECT_EQ(completeSscc("046012345000000012"), "00046012345000000012");
    EXPECT_EQ(completeSscc("0104601234567893215abc001"), "0104601234567893215abc001");

    QString problem;
    EXPECT_TRUE(ssccRange("46012345", 0, 999999, 2, &problem).isEmpty());
    EXPECT_FALSE(problem.isEmpty()); // a seventh serial digit would make 21 digits
}

TEST(Sscc, PanelChecksSayWhatIsWrong)
{
    const struct
    {
        QString prefix, message;
    } cases[] = {{"4601234", "Номер GCP должен содержать от 8 до 10 цифр"},
                 {"46012345678", "Номер GCP должен содержать от 8 до 10 цифр"},
                 {"4601234A", "Номер GCP должен состоять только из цифр"},
                 {" 46012345 ", ""},
                 {"4601234567", ""}};
    // Prefixes are trimmed before checking, so " 46012345 " passes; 8 to 10 digits are accepted.
    for (const auto& c : cases)
        EXPECT_EQ(prefixProblem(c.prefix), c.message) << c.prefix.toStdString();
    // A zero start and a non-numeric start get the same prompt.
    EXPECT_EQ(startNumberProblem("0"), "Введите номер, с которого пойдет нумерация SSCC");
    EXPECT_EQ(startNumberProblem("x"), "Введите номер, с которого пойдет нумерация SSCC");
    EXPECT_EQ(countProblem(""), "Введите количество кодов, которые нужно сгенерировать");
    EXPECT_EQ(perPackProblem("0"), "Введите количество, которое будет в каждой упаковке");
    EXPECT_TRUE(countProblem("10").isEmpty());
}

TEST(Sscc, StoredNumberingPerParticipant)
{
    QTemporaryDir dir;
    const IniFile ini(dir.filePath("Tarvenkol.ini"));
    SsccSettings s(ini, "7707083893");
    // Numbering is read from a section per participant, and an absent or zero next number reads as
    // 1.
    EXPECT_EQ(s.nextNumber(), 1); // absent
    s.setPrefix("46012345");
    s.setExtension(4);
    s.setNextNumber(0);
    EXPECT_EQ(s.nextNumber(), 1); // 0 reads as 1
    s.setNextNumber(12);
    // A fresh SsccSettings on the same ini sees 12 and 4, so each setter writes through to the
    // file.
    EXPECT_EQ(SsccSettings(ini, "7707083893").nextNumber(), 12);
    EXPECT_EQ(SsccSettings(ini, "7707083893").extension(), 4);
    // Another participant's numbering starts independently at 1.
    EXPECT_EQ(SsccSettings(ini, "500100732259").nextNumber(), 1);
    EXPECT_TRUE(readAll(ini.path()).contains("[Agregation 7707083893]"));
}

TEST(PackTable, DistributionOverGeneratedSsccTakesSerialsFromTheStart)
{
    CodeTable t;
    fillItems(t, 10);
    qint64 next = 0;
    // Ten items at 4 per pack with serials from 5 give packs 5, 6 and 7 holding 4, 4 and 2 items,
    // and next becomes 8. An empty return means success.
    ASSERT_EQ(distributeOverSscc(t, "46012345", 0, 5, 4, &next), "");
    EXPECT_EQ(next, 8);
    // The table becomes the aggregation kind, with renamed headers and columns 3 and 4 hidden.
    EXPECT_EQ(t.kind(), kKindAgregat);
    EXPECT_EQ(t.header(1), "Вложения");
    EXPECT_EQ(t.header(2), "Упаковки SSCC");
    EXPECT_TRUE(t.isHidden(3));
    EXPECT_TRUE(t.isHidden(4));
    const QVector<Pack> packs = packsOfTable(t);
    ASSERT_EQ(packs.size(), 3);
    EXPECT_EQ(packs[0].items.size(), 4);
    EXPECT_EQ(packs[1].items.size(), 4);
    EXPECT_EQ(packs[2].items.size(), 2);
    EXPECT_EQ(packs[0].code, buildSscc("46012345", 0, 5));
    EXPECT_EQ(packs[2].code, buildSscc("46012345", 0, 7));
    // The item's key moved to the hidden column 3.
    EXPECT_EQ(t.cell(9, 1), item(10));
    EXPECT_EQ(t.cell(9, 3), QString(GS) + "93dGVz");
}

class PackCodeDistribution : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Twenty-five items and three pack codes whose last six digits run 000001 to 000003. The
        // fixed time makes the names of saved files predictable.
        fillItems(table, 25);
        for (int i = 1; i <= 3; ++i)
            packs.append(codes::SplitCode{
                QStringLiteral("0460123456789012345%1").arg(i, 6, 10, QLatin1Char('0')), {}});
    }
    CodeTable table;
    QVector<codes::SplitCode> packs;
    ScriptedDialogs dialogs;
    QTemporaryDir dir;
    const QDateTime now{QDate(2026, 3, 4), QTime(5, 6, 7)};
};

TEST_F(PackCodeDistribution, ShortageSavesTheSparePackAndItemsBeforeDroppingThem)
{
    // Three packs of 10 need 30 items but only 25 exist, so 5 are missing and only 2 packs are
    // filled. The spare pack code and items 21 to 25 are saved to files first.
    ASSERT_TRUE(distributeOverPackCodes(table, packs, 10, dialogs, dir.path(), now));
    ASSERT_GE(dialogs.messages.size(), 3);
    EXPECT_EQ(dialogs.messages[0].text,
              "ВНИМАНИЕ!!!\r\nНе хватает 5 кодов вложений для создания 3 упаковок\r\n"
              "Создаем 2 упаковок и сохраняем лишние коды упаковок?");
    const QString folder = dir.filePath("SSCC");
    // Each file name carries the count of saved codes and the fixed time; entryList sorts the
    // names.
    EXPECT_EQ(filesIn(folder),
              QStringList({"Не использованные в упаковках вложения_5шт_04.03.2026_05.06.07.txt",
                           "Не использованные коды упаковок_1шт_04.03.2026_05.06.07.txt"}));
    EXPECT_EQ(readAll(folder + "/Не использованные коды упаковок_1шт_04.03.2026_05.06.07.txt"),
              QByteArray("0460123456789012345000003\r\n"));
    EXPECT_EQ(packs.size(), 2);
    const QByteArray items =
        readAll(folder + "/Не использованные в упаковках вложения_5шт_04.03.2026_05.06.07.txt");
    // Saved items keep their key after GS, and each line ends with CRLF.
    EXPECT_TRUE(items.startsWith(item(21).toLatin1() + "\x1d"
                                                       "93dGVz\r\n"));
    EXPECT_EQ(items.count("\r\n"), 5);

    // Only the 20 packed rows remain. With pack codes supplied instead of generated SSCC, header 2
    // reads "Упаковки".
    EXPECT_EQ(table.rowCount(), 20);
    const QVector<Pack> made = packsOfTable(table);
    ASSERT_EQ(made.size(), 2);
    EXPECT_EQ(made[1].code, "0460123456789012345000002");
    EXPECT_EQ(made[1].items.size(), 10);
    EXPECT_EQ(table.header(2), "Упаковки");
}

TEST_F(PackCodeDistribution, SurplusAsksAndCancelKeepsEverything)
{
    // Two packs of 10 take 20 of 25 items, leaving 5 surplus. The scripted Cancel must abort with
    // the table unchanged.
    packs.resize(2);
    dialogs.queueAnswer(Answer::Cancel);
    EXPECT_FALSE(distributeOverPackCodes(table, packs, 10, dialogs, dir.path(), now));
    EXPECT_EQ(dialogs.lastText(),
              "ВНИМАНИЕ!!!\r\nПри формировании 2 упаковок остаются лишними 5 кодов вложений\r\n"
              "Создаем 2 упаковок и сохраняем лишние?");
    EXPECT_EQ(table.rowCount(), 25);
    EXPECT_NE(table.kind(), kKindAgregat);

    // Called again with no Cancel queued, the run builds both packs and drops the 5 surplus rows.
    ASSERT_TRUE(distributeOverPackCodes(table, packs, 10, dialogs, dir.path(), now));
    EXPECT_EQ(table.rowCount(), 20);
    EXPECT_EQ(packsOfTable(table).size(), 2);
}

TEST_F(PackCodeDistribution, AFailedSaveDropsNothing)
{
    // The program folder is a file: the SSCC folder cannot be made.
    const QString blocked = dir.filePath("blocked");
    writeAll(blocked, "x");
    // When the spare codes cannot be saved, the run stops before anything is removed from packs or
    // the table.
    EXPECT_FALSE(distributeOverPackCodes(table, packs, 10, dialogs, blocked, now));
    EXPECT_EQ(dialogs.lastText(),
              "Не использованные коды упаковок сохранить не удалось\r\nСохраните их самостоятельно");
    EXPECT_EQ(packs.size(), 3);
    EXPECT_EQ(table.rowCount(), 25);

    dialogs.messages.clear();
    // Thirty per pack is more than the 25 items and is refused with its own message.
    EXPECT_FALSE(distributeOverPackCodes(table, packs, 30, dialogs, dir.path(), now));
    EXPECT_EQ(dialogs.lastText(),
              "Количество в одной упаковке не может быть больше количества кодов вложений");
}

TEST(PackTable, PackCodeFilesKeepEighteenDigitsAsTyped)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("packs.csv");
    // A UTF-8 byte order mark precedes an 18-digit SSCC, a short line and an item code with its
    // key.
    writeAll(file, "\xEF\xBB\xBF"
                   "046012345000000012\r\nshort\r\n0104601234567893215abc0019\x1d"
                   "93dGVz\r\n");
    const PackCodes p = readPackCodeFiles({file}, "7707083893");
    // The short line is dropped, and the SSCC is kept as typed, without the "00" that completeSscc
    // would add.
    ASSERT_EQ(p.codes.size(), 2);
    EXPECT_EQ(p.codes[0].id, "046012345000000012");
    // A file that cannot be opened is reported in error rather than yielding no codes.
    EXPECT_TRUE(readPackCodeFiles({dir.filePath("none.csv")}, "").error.contains("Не удалось открыть"));
}

TEST(PackTable, TerminalExportLinesAreCutAndGroupedUnderTheirPack)
{
    // sscc18 is the SSCC without its leading "00", as a terminal may export it.
    const QString sscc18 = buildSscc("46012345", 0, 3).mid(2);
    const QString sscc20 = buildSscc("46012345", 0, 4);
    QByteArray bytes = "\xEF\xBB\xBF";
    bytes += (item(1) + "\r\n").toUtf8();           // above any pack
    bytes += (sscc18 + ";2026-01-01\r\n").toUtf8(); // ";" at 19
    bytes += (QString(GS) + item(2) +
              "\x1d"
              "93dGVz\t1\r\n")
                 .toUtf8();                                                // leading GS, GS cut
    bytes += (QStringLiteral("и") + item(3) + "93dGVz" + "\r\n").toUtf8(); // "и", 93 at 26
    bytes += "\r\nshort\r\n";
    bytes += (sscc20 + "\t5\r\n").toUtf8();
    bytes += (item(4) + "\r\n").toUtf8();
    // A pack-code line opens a group and is not a row itself. Blank and short lines are skipped,
    // which leaves four item rows.
    const QVector<PackRow> rows = aggregationRowsOfTsd(bytes);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].item, item(1));
    // An item that comes before any pack code has an empty pack.
    EXPECT_EQ(rows[0].pack, "");
    EXPECT_EQ(rows[1].item, item(2));
    // The 18-digit pack is completed with "00" for the items under it.
    EXPECT_EQ(rows[1].pack, "00" + sscc18);
    EXPECT_EQ(rows[2].item, item(3));
    EXPECT_EQ(rows[2].pack, "00" + sscc18);
    EXPECT_EQ(rows[3].pack, sscc20);

    // The code is cut before the "91" tail, whether the serial after 21 has 13 characters or 6.
    EXPECT_EQ(tsdItemCode("010460123456789321ABCDEFGHIJKLM"
                          "91EE10"
                          "92abcdefgh"),
              "010460123456789321ABCDEFGHIJKLM");
    EXPECT_EQ(tsdItemCode("010460123456789321abcdef"
                          "91EE10"
                          "92abcdefgh"),
              "010460123456789321abcdef");
}

TEST(PackTable, WorkbookValuesDecodeGsBeforeTheCutAndSkipShortRows)
{
    const QVector<QStringList> sheet = {
        {item(1) + "_x001D_93dGVz", "046012345000000012"},
        {"short", "046012345000000012"},
        {item(2), "0104601234567893215abcdefghij"}, // 29: the first 21
        {item(3) + "93dGVz", "0104601234567893215abc00193dGVz"},
    };
    // "_x001D_" becomes GS before the cut, so the key is removed. The short row is skipped,
    // leaving three rows.
    const QVector<PackRow> rows = aggregationRowsOfSheet(sheet);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].item, item(1));
    // The 18-digit pack is completed to 20 digits.
    EXPECT_EQ(rows[0].pack, "00046012345000000012");
    EXPECT_EQ(rows[1].pack, "0104601234567893215ab");
    EXPECT_EQ(rows[2].item, item(3));
    // A pack code with a 93 tail is cut back to its first 25 characters, which is item(1).
    EXPECT_EQ(rows[2].pack, item(1));
}

TEST(AggregationDocuments, BodiesEscapeEveryValueAndCompleteEighteenDigits)
{
    // The key holds GS and a quote, both of which the JSON must escape.
    const Pack sscc{"046012345000000012", {item(1) + GS + "93\"x"}};
    const Pack group{"0104601234567893215abc001", {item(2)}};
    EXPECT_EQ(
        QString::fromUtf8(aggregationBody("7707083893", {sscc, group})),
        "{\"participantId\":\"7707083893\",\"aggregationUnits\":["
        "{\"aggregatedItemsCount\":1,\"aggregationType\":\"AGGREGATION\",\"aggregationUnitCapacity\":1,"
        "\"sntins\":[\"" +
            item(1) +
            "\\u001d93\\\"x\"],\"unitSerialNumber\":\"00046012345000000012\"},"
            "{\"aggregatedItemsCount\":1,\"aggregationType\":\"AGGREGATION\",\"aggregationUnitCapacity\":1,"
            "\"sntins\":[\"" +
            item(2) + "\"],\"unitSerialNumber\":\"0104601234567893215abc001\"}]}");
    // false selects REMOVING. The space inside the code is removed while CR and LF stay as
    // escapes, and the 18-digit uitu is not completed.
    EXPECT_EQ(reaggregationBody("7707083893", false, {"01 2\"3\r\n"}, "046012345000000012"),
              "{\"participant_inn\":\"7707083893\",\"reaggregation_type\":\"REMOVING\",\"uit_uitu_list\":"
              "[{\"uit_uitu\":\"012\\\"3\\r\\n\"}],\"uitu\":\"046012345000000012\"}");
    EXPECT_EQ(disaggregationBody("7707083893", "046012345000000012"),
              "{\"participant_inn\":\"7707083893\",\"products_list\":[{\"uitu\":\"046012345000000012\"}]}");
}

TEST(AggregationDocuments, PackChecksFollowTheKind)
{
    QString code;
    // The trimmed and completed code is written to the out parameter.
    EXPECT_EQ(singlePackProblem(PackKind::Sscc, " 046012345000000012 ", &code), "");
    EXPECT_EQ(code, "00046012345000000012");
    EXPECT_EQ(singlePackProblem(PackKind::Sscc, "", &code), "Вы не указали код упаковки для агрегации");
    EXPECT_EQ(singlePackProblem(PackKind::Sscc, "1234", &code),
              "SSCC-код для агрегации транспортной упаковки должен состоять 20 цифр");
    // A KITU must have 18 to 74 characters, so 17 fails.
    EXPECT_EQ(singlePackProblem(PackKind::Kitu, "12345678901234567", &code),
              "Длина кода транспортной упаковки должна быть от 18 до 74 символов");
    // A KIGU may have 31, 24 or 25 characters. item(1) has 25, and its first 23 fail.
    EXPECT_EQ(singlePackProblem(PackKind::Kigu, item(1).left(23), &code),
              "Код групповой упаковки должен состоять из 31, 24 или 25 символов");
    EXPECT_EQ(singlePackProblem(PackKind::Kigu, item(1), &code), "");

    EXPECT_EQ(transformationPackProblem("00046012345000000012", false), "");
    // With the flag set, the check reports that no pack was chosen, even for a valid code.
    EXPECT_EQ(transformationPackProblem("00046012345000000012", true),
              "Вы не выбрали упаковку для трансформирования");
    EXPECT_EQ(transformationPackProblem("123", false),
              "Длина кода упаковки должна быть от 18 или 74 символов");
    EXPECT_EQ(disaggregationPackProblem("046012345000000012"), "");

    CodeTable t;
    t.setKind(kKindAgregat);
    t.reset({"№", "a", "b"}, {},
            {{"", item(1), "00046012345000000012"}, {"", item(2), "046012345000000012"}});
    int row = -1;
    // Only the 18-digit second row fails. The message shows its 1-based number 2, while row is set
    // to the 0-based index 1.
    EXPECT_EQ(multiPackProblem(PackKind::Sscc, t, &row),
              "Код SSCC транспортной упаковки должен состоять из 20 цифр (00 в начале)\r\n"
              "Первая строка с неверной длиной  2\r\nИсправьте ошибки в шаблоне и откройте его заново");
    EXPECT_EQ(row, 1);
    // The KITU check accepts both rows.
    EXPECT_EQ(multiPackProblem(PackKind::Kitu, t, &row), "");
}

TEST(AggregationDocuments, UploadFilesAreWrittenLineByLine)
{
    // Files use CRLF line ends, fixed space indentation and CDATA around codes. The 18-digit pack
    // code is written as given.
    EXPECT_EQ(aggregationXml("7707083893", {{"046012345000000012", {item(1)}}}),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<unit_pack>\r\n   <Document>\r\n      "
              "<organisation>\r\n"
              "         <id_info>\r\n            <LP_info LP_TIN=\"7707083893\"/>\r\n         </id_info>\r\n"
              "      </organisation>\r\n      <pack_content>\r\n"
              "         <pack_code><![CDATA[046012345000000012]]></pack_code>\r\n"
              "         <cis><![CDATA[" +
                  item(1).toLatin1() +
                  "]]></cis>\r\n      </pack_content>\r\n"
                  "   </Document>\r\n</unit_pack>\r\n");
    // true selects ADDING; action_id 32 marks reaggregation here and 31 marks disaggregation
    // below.
    EXPECT_EQ(
        transformationXml("7707083893", true, {item(1)}, "046012345000000012"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<reaggregation action_id=\"32\" version=\"2\">\r\n"
        "<trade_participant_inn>7707083893</trade_participant_inn>\r\n"
        "<reaggregation_type>ADDING</reaggregation_type>\r\n"
        "<reaggregating_kitu>046012345000000012</reaggregating_kitu>\r\n<product_list>\r\n"
        "    <packing_product>\r\n      <kit><![CDATA[" +
            item(1).toLatin1() +
            "]]></kit>\r\n"
            "    </packing_product>\r\n</product_list>\r\n</reaggregation>\r\n");
    EXPECT_EQ(
        disaggregationXml("7707083893", "046012345000000012"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<disaggregation action_id=\"31\" version=\"2\">\r\n"
        "<trade_participant_inn>7707083893</trade_participant_inn>\r\n<packings_list>\r\n<packing>\r\n"
        "<kitu>046012345000000012</kitu>\r\n</packing>\r\n</packings_list>\r\n</disaggregation>\r\n");
}

TEST(AggregationDocuments, MultipartCarriesTheJsonBetweenFixedBoundaries)
{
    // The JSON sits between a fixed boundary line and the same boundary followed by "--", with a
    // fixed file name and content type.
    EXPECT_EQ(aggregationMultipart("{}"),
              "------WebKitFormBoundary7MA4YWxkTrZu0gW\r\nContent-Disposition: form-data; name=\"jsonFile\"; "
              "filename=\"C:/Users/Desktop/XXX.json\"\r\ncontent-type:application/json\r\n\r\n{}\r\n"
              "------WebKitFormBoundary7MA4YWxkTrZu0gW--\r\n");
}

TEST(PackTable, PrintSequenceAndSsccLabels)
{
    CodeTable t;
    // Each row is item, key, pack and pack key: P1 holds i1 and i2, and P2 holds i3.
    fillMultiPack(t, {{"i1", "k1", "P1", "pk1"}, {"i2", "", "P1", "pk1"}, {"i3", "", "P2", ""}}, "Упаковки");
    // true puts each pack before its items and false puts it after them; each pack appears once.
    const auto pf = printSequence(t, true);
    const QVector<QStringList> packsFirst = {{"P1", "pk1"}, {"i1", "k1"}, {"i2", ""}, {"P2", ""}, {"i3", ""}};
    EXPECT_EQ(pf, packsFirst);
    const QVector<QStringList> itemsFirst = {{"i1", "k1"}, {"i2", ""}, {"P1", "pk1"}, {"i3", ""}, {"P2", ""}};
    EXPECT_EQ(printSequence(t, false), itemsFirst);

    fillMultiPack(
        t, {{"i1", "", "046012345000000012", ""}, {"i2", "", "046012345000000012", ""}, {"i3", "", "x", ""}},
        "Упаковки");
    // Only the SSCC-shaped pack is listed, once for both of its items and completed to 20 digits,
    // while "x" is left out.
    EXPECT_EQ(ssccOfTable(t), QStringList{"00046012345000000012"});
}

TEST(Sscc, CheckCountsFreeUsedAndUnanswered)
{
    CodeTable t;
    t.reset({"№", "SSCC", "", "Статус", "a", "b"}, {},
            {{"", "1", "", "НЕ НАЙДЕН", "", "КМ/КИ не найден"},
             {"", "2", "", "ERROR", "КМ/КИ не найден", ""},
             {"", "3", "", "НЕ НАЙДЕН", "", ""},
             {"", "4", "", "В ОБОРОТЕ", "", ""}});
    // Four rows split into 2 free, 1 unanswered and 1 used, judged by the status column and the
    // two text columns.
    const SsccCheck c = classifySsccRows(t);
    EXPECT_EQ(c.free, 2);
    EXPECT_EQ(c.unknown, 1);
    EXPECT_EQ(c.used, 1);
    // When any code is used, the text asks to remove those codes and gives their count.
    EXPECT_EQ(ssccCheckText(c), "В таблице присутствую коды, которые уже использованы\r\nВсего 1 шт. "
                                "Удалите эти коды из таблицы и добавьте новые");
    // Initialised as {0, 0, 3}, the check gives the all-available text.
    EXPECT_EQ(ssccCheckText({0, 0, 3}), "Все коды доступны для создания упаковок");
}
