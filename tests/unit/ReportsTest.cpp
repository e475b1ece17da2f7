// The report bodies, the row checks, the register of sent reports and the receipt document.
#include "circulation/Reports.h"
#include "codes/CodeTable.h"
#include "core/AppPaths.h"
#include "core/Cp1251.h"
#include "support/TestUtil.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace circulation;

// The expected bytes fix the member order productGroup, sntins, attributes. INN and KPP are
// trimmed before use, and a ten-digit INN puts only the kpp into attributes.
TEST(ReportBodies, MembersInOrderWithTheAttributeOfTheInnAndEveryStringEscaped)
{
    const QStringList codes = {QStringLiteral("0104600000000017215\"a\\b") + QChar(0x1D) + "93Ab1c",
                               QStringLiteral("010460000000001721XYZ")};
    EXPECT_EQ(
        applicationBody("tobacco", codes, " 7707083893 ", " 770101001 ", "fias"),
        QByteArray("{\"productGroup\":\"tobacco\",\"sntins\":[\"0104600000000017215\\\"a\\\\b\\u001d93Ab1c\","
                   "\"010460000000001721XYZ\"],\"attributes\":{\"kpp\":\"770101001\"}}"));
    // With a twelve-character INN, attributes hold only fiasId, trimmed from " f-1 " to "f-1", and
    // the kpp is dropped. Reading sntins back shows the escaped first code returns unchanged.
    const QJsonObject twelve =
        QJsonDocument::fromJson(applicationBody("otp", codes, "500100732259", "kpp", " f-1 ")).object();
    EXPECT_EQ(twelve["attributes"].toObject(), (QJsonObject{{"fiasId", "f-1"}}));
    EXPECT_EQ(twelve["sntins"].toArray()[0].toString(), codes[0]);

    // Reason index 11 becomes CONFISCATION. The address loses its outer spaces while its inner
    // quotes and CR LF are escaped. participantId is the INN as given, and withChild follows the
    // last argument.
    const QByteArray dropout = dropoutBody("tobacco", 11, {"c"}, " ул. \"Новая\"\r\n1 ", "7707083893", false);
    EXPECT_EQ(dropout,
              QStringLiteral("{\"productGroup\":\"tobacco\",\"dropoutReason\":\"CONFISCATION\",\"sntins\":"
                             "[\"c\"],\"attributes\":{\"address\":\"ул. \\\"Новая\\\"\\r\\n1\","
                             "\"participantId\":\"7707083893\",\"withChild\":false}}")
                  .toUtf8());
    // withChild stays the last member of attributes, so the body ends with it followed by the
    // closing braces.
    EXPECT_TRUE(dropoutBody("tobacco", 0, {"c"}, "a", "1", true).contains("\"withChild\":true}"));
    // Twelve reasons, so index 11 used above is the last one.
    EXPECT_EQ(kDropoutReasons.size(), 12);
}

// Codes are 21, 25 or 29 characters long with keys of different lengths. Keys of 7, 8 and 18
// characters pass, while the 29-character code with an empty key and the 25-character code with a
// five-character key are marked. The return value is the count of marked rows.
TEST(ReportRows, CodeAndKeyLengthsAreChecked)
{
    CodeTable table;
    const QString id21(21, 'A'), id25(25, 'B'), id29(29, 'C');
    table.reset(CodeTable::kDefaultHeaders, {},
                {{"1", id21, "1234567"},
                 {"2", id25, QString(18, 'k')},
                 {"3", id29, ""},
                 {"4", id25, "12345"},
                 {"5", id21, "12345678"}});
    EXPECT_EQ(markMalformedRows(table), 2);
    // Marking adds a column headed Статус at index 3, and failing rows get ERROR there.
    EXPECT_EQ(table.header(3), "Статус");
    QStringList status;
    for (int r = 0; r < 5; ++r)
        status << table.cell(r, 3);
    EXPECT_EQ(status, (QStringList{"", "", "ERROR", "ERROR", ""}));
    // The count goes in parentheses, and the two sentences are joined with CR LF.
    EXPECT_EQ(malformedRowsText(2), "Не все коды в таблице (2) корректны или не содержат криптографическую "
                                    "часть\r\nУдалите ошибочные и попробуйте снова");
}

// The register file is absent until the first add. Entries keep call order, so b stays ahead of a
// even though a sorts first. The letter case of each id is kept. Each entry is
// id=dd.MM.yyyy_HH:mm:ss under a single section line, with CR LF line ends.
TEST(ReportRegister, PlainIdsInSendingOrderWindows1251CrLf)
{
    QTemporaryDir dir;
    const AppPaths paths(dir.path());
    ReportRegister reg(paths);
    EXPECT_FALSE(reg.exists());
    EXPECT_TRUE(reg.items().isEmpty());
    const QString a = "0b6e4e8c-8a7d-4c4e-9e43-2f0d5d1c9a11", b = "1B6E4E8C-8A7D-4C4E-9E43-2F0D5D1C9A12";
    const QDateTime t(QDate(2026, 3, 4), QTime(5, 6, 7));
    ASSERT_TRUE(reg.add(b, t));
    ASSERT_TRUE(reg.add(a, t.addSecs(1)));
    // Rejected ids are one carrying a bracket and line-break sequence, ids of 35 and 37
    // characters, and 36 non-ASCII characters. None of them reach the file read below.
    for (const QString& bad : {QStringLiteral("x]\r\n[y"), a.left(35), a + "0", QString(36, QChar(u'ж'))})
        EXPECT_FALSE(reg.add(bad, t)) << bad.toStdString();
    QFile f(reg.path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Every byte written is ASCII, so Latin-1 text equals the Windows-1251 bytes.
    EXPECT_EQ(
        f.readAll(),
        ("[active report]\r\n" + b + "=04.03.2026_05:06:07\r\n" + a + "=04.03.2026_05:06:08\r\n").toLatin1());
    EXPECT_EQ(reg.items(), (QStringList{b + "=04.03.2026_05:06:07", a + "=04.03.2026_05:06:08"}));
    // reportIdOf skips leading spaces and returns the 36-character id before "=". A 35-character
    // input yields an empty string.
    EXPECT_EQ(reportIdOf("  " + a + "=04.03.2026_05:06:08"), a);
    EXPECT_TRUE(reportIdOf(a.left(35)).isEmpty());
}

TEST(ReceiptDocument, ContentListIsReadAndResultsLandInTheirRows)
{
    struct Case
    {
        QString document;
        ReceiptCodes::State state;
    } cases[] = {{"", ReceiptCodes::NoDocument},
                 {R"({"docId":"d"})", ReceiptCodes::NoContent},
                 {R"({"content":"  "})", ReceiptCodes::NoContent},
                 {R"({"content":"{\"cisList\":[]}"})", ReceiptCodes::NoCodes},
                 {R"({"content":"{\"other\":1}"})", ReceiptCodes::NoCodes}};
    for (const Case& c : cases)
        EXPECT_EQ(readReceiptDocument(c.document).state, c.state) << c.document.toStdString();
    EXPECT_EQ(readReceiptDocument("").message(),
              "Не удалось получить отчет по идентификатору, попробуйте позже");

    const QString a(25, 'A'), b(21, 'B');
    // The cisList has four entries: two proper objects, the number 7 and an object whose cis is
    // "x". Only two codes are kept, and the malformed flag is set.
    const ReceiptCodes read = readReceiptDocument(
        QStringLiteral(R"({"content":"{\"cisList\":[{\"cis\":\"%1\",\"description\":\"ok\"},{\"cis\":\"%2\",)"
                       R"(\"description\":\"Код был нанесен ранее\"},7,{\"cis\":\"x\"}]}"})")
            .arg(a, b));
    ASSERT_EQ(read.state, ReceiptCodes::Read);
    EXPECT_TRUE(read.malformed);
    ASSERT_EQ(read.codes.size(), 2);

    CodeTable table;
    table.reset(CodeTable::kDefaultHeaders, {},
                {{"1", b, "k1", "НАНЕСЕН"}, {"2", a, "k2", "ВЫПУЩЕН"}, {"3", a, "k3"}});
    // Results are matched to rows by code. Row 2 holds the same code as row 1 but stays empty, so
    // one result fills only the first matching row. Column 4 gets its caption, and the existing
    // column-3 statuses are untouched.
    putResults(table, read.codes);
    EXPECT_EQ(table.header(4), "Статус обработки");
    EXPECT_EQ(table.cell(0, 4), "Код был нанесен ранее");
    EXPECT_EQ(table.cell(1, 4), "ok");
    EXPECT_EQ(table.cell(2, 4), "");
    EXPECT_EQ(table.cell(0, 3), "НАНЕСЕН");

    // The table is rebuilt from the receipt pairs, numbered from 1. A 25-character code splits
    // 21+4, while the longer codes split at 25, giving 25+10 for 35 characters and 25+5 for 30. A
    // short code keeps one space as its key. Column 3 holds two spaces.
    fillFromReceipt(table, {{a, "r1"}, {QString(35, 'C'), "r2"}, {QString(30, 'D'), "r3"}, {"short", "r4"}});
    ASSERT_EQ(table.rowCount(), 4);
    EXPECT_EQ(table.header(0), " № ");
    EXPECT_EQ(table.header(4), "Результат обработки");
    EXPECT_EQ(table.row(0), (QStringList{"1", a.left(21), a.mid(21), "  ", "r1"}));
    EXPECT_EQ(table.row(1), (QStringList{"2", QString(25, 'C'), QString(10, 'C'), "  ", "r2"}));
    EXPECT_EQ(table.row(2).mid(1, 2), (QStringList{QString(25, 'D'), QString(5, 'D')}));
    EXPECT_EQ(table.row(3), (QStringList{"4", "short", " ", "  ", "r4"}));
}

TEST(ReportTexts, FinalStatusesAndTheFiasOfASuggestion)
{
    // Five statuses count as final. Anything else, including the empty string, does not.
    for (const char* s : {"PROCESSED", "SUCCESS", "FAILED", "PARTIALLY", "REJECTED"})
        EXPECT_TRUE(finalReportStatus(s)) << s;
    for (const char* s : {"SENT", "", "IN_PROGRESS", "CHECK"})
        EXPECT_FALSE(finalReportStatus(s)) << s;
    // Only the first fias_id is taken, trimmed. A missing fias_id or text that is not XML gives an
    // empty string.
    EXPECT_EQ(fiasOfSuggestion("<r><suggestions><data><fias_id> f-1 </fias_id></data></suggestions>"
                               "<suggestions><data><fias_id>f-2</fias_id></data></suggestions></r>"),
              "f-1");
    EXPECT_TRUE(fiasOfSuggestion("<SuggestResponse/>").isEmpty());
    EXPECT_TRUE(fiasOfSuggestion("not xml").isEmpty());
}
