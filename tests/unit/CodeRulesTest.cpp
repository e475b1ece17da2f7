/*
 * Pins down the free functions of the codes namespace that split, classify, normalise, check and
 * render marking codes. Most tests build inputs from a few shared pieces (a GTIN, a 25-character
 * unit code, a GS-led tail) and compare against exact strings, numbers or flags, so a changed
 * expectation here means a changed rule for every caller. Split results are SplitCode pairs of id
 * and key, where the key is the tail that may carry GS separators. The table-driven tests wrap
 * each row in SCOPED_TRACE so that a failure names its own case.
 */
#include "codes/CodeRules.h"

#include <gtest/gtest.h>

using namespace codes;

namespace {
// G wraps GS as a QString so it can be joined to other strings when building codes with
// separators.
const QString G(GS);
const QString kGtin = QStringLiteral("04601234567893");
// Laid out as AI "01", the 14-digit GTIN, AI "21", and a 7-character serial: 2 + 14 + 2 + 7.
const QString kUnit = QStringLiteral("01") + kGtin + QStringLiteral("21") + QStringLiteral("AbC!xyz"); // 25
// Starts with the separator, so the splitters keep it unchanged as a ready-made key.
const QString kBlockTail = G + QStringLiteral("8005123456") + G + QStringLiteral("93dGx4");
} // namespace

// One row of the split table: inn is passed on to splitFileCode, while id and key are the halves
// it must return.
struct SplitCase
{
    const char* name;
    QString line;
    QString inn;
    SplitSource source;
    QString id;
    QString key;
};

TEST(CodeRules, SplitFileCodeFollowsLengthTable)
{
    const QString pack = QStringLiteral("04601234567893ABCDEFG") + QStringLiteral("12345678"); // 29
    const QString other25 = QStringLiteral("X234567890123456789012345");
    const QString with7707 = QStringLiteral("AB7707083893CDEFGHIJKLMNO"); // 25, holds INN 7707083893
    const QString c31 = kUnit + QStringLiteral("910001");
    const QString c32 = kUnit + QStringLiteral("9100012");
    const QString c43 = kUnit + QStringLiteral("8005123456") + QStringLiteral("93dGx4XY");
    const QString c54 = c43 + QStringLiteral("ABCDEFGHIJK");
    // Once its brackets are dropped, this equals kUnit followed by G and "93dGx4".
    const QString bracketed = QStringLiteral("(01)") + kGtin + QStringLiteral("(21)") +
                              QStringLiteral("AbC!xyz") + G + QStringLiteral("93dGx4");
    // For File input the trimmed line splits at its first GS if it has one. Otherwise length
    // decides: 25 stays whole when it opens with the AIs or holds the given INN, and else splits
    // 21 + 4. 29 splits 21 + 8, while 31, 32, 43 and 54 split 25 + rest, and any other length
    // stays whole. Excel keeps 25 and 54 whole and keeps brackets, so bracketed.left(29) is split
    // by its raw length as 21 + 8.
    const std::vector<SplitCase> cases = {
        {"bracketed unit code with GS tail", bracketed, {}, SplitSource::File, kUnit, G + "93dGx4"},
        {"GS splits at the first GS", kUnit + kBlockTail, {}, SplitSource::File, kUnit, kBlockTail},
        {"25 with AIs stays whole", kUnit, {}, SplitSource::File, kUnit, {}},
        {"25 holding the INN stays whole", with7707, "7707083893", SplitSource::File, with7707, {}},
        {"25 other splits 21 + 4", other25, "7707083893", SplitSource::File, other25.left(21),
         other25.mid(21)},
        {"25 other with empty INN splits", other25, {}, SplitSource::File, other25.left(21), other25.mid(21)},
        {"29 pack code 21 + 8", pack, {}, SplitSource::File, pack.left(21), pack.mid(21)},
        {"31", c31, {}, SplitSource::File, kUnit, "910001"},
        {"32", c32, {}, SplitSource::File, kUnit, "9100012"},
        {"43", c43, {}, SplitSource::File, kUnit, c43.mid(25)},
        {"54", c54, {}, SplitSource::File, kUnit, c54.mid(25)},
        {"other length whole", "12345", {}, SplitSource::File, "12345", {}},
        {"line is trimmed", "  " + pack + " \r", {}, SplitSource::File, pack.left(21), pack.mid(21)},
        {"excel keeps 25 whole", other25, {}, SplitSource::Excel, other25, {}},
        {"excel does not split 54", c54, {}, SplitSource::Excel, c54, {}},
        {"excel splits 43", c43, {}, SplitSource::Excel, kUnit, c43.mid(25)},
        {"excel keeps brackets",
         bracketed.left(29),
         {},
         SplitSource::Excel,
         bracketed.left(29).left(21),
         bracketed.left(29).mid(21)},
        {"pdf splits 29 as 21 + 8", pack, {}, SplitSource::Pdf, pack.left(21), pack.mid(21)},
        {"pdf splits 25 + rest", c54, {}, SplitSource::Pdf, kUnit, c54.mid(25)},
        {"pdf 20-character SSCC whole",
         "00046012345678901234",
         {},
         SplitSource::Pdf,
         "00046012345678901234",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Results depend on the source as well as on the line, so the same text can split
        // differently per source.
        const SplitCode s = splitFileCode(c.line, c.inn, c.source);
        EXPECT_EQ(s.id, c.id);
        EXPECT_EQ(s.key, c.key);
    }
}

TEST(CodeRules, ScannerSplitPutsSeparatorsBack)
{
    // 25 + 10 + 6 characters with no separators; the expected key shows GS put back before the
    // "8005" and "93" segments.
    const QString block = kUnit + QStringLiteral("8005123456") + QStringLiteral("93dGx4"); // 41
    ASSERT_EQ(block.size(), 41);
    EXPECT_EQ(splitScannedCode(block), (SplitCode{kUnit, G + "8005123456" + G + "93dGx4"}));
    const QString pack = QStringLiteral("04601234567893ABCDEFG12345678");
    EXPECT_EQ(splitScannedCode(pack), (SplitCode{pack.left(21), pack.mid(21)}));
    // A short tail (9 characters or fewer) is kept as it comes.
    EXPECT_EQ(splitScannedCode(kUnit + "91ABCD"), (SplitCode{kUnit, "91ABCD"}));
    // A tail that already starts with GS is not touched.
    EXPECT_EQ(splitScannedCode(kUnit + kBlockTail), (SplitCode{kUnit, kBlockTail}));
    // 18 digits take none of the split rules and come back whole with an empty key.
    EXPECT_EQ(splitScannedCode("046012345678901234"), (SplitCode{"046012345678901234", {}}));
}

TEST(CodeRules, ScanLengthClasses)
{
    struct C
    {
        int len;
        ScanSource src;
        ScanClass cls;
    };
    // The window accepts a 21-character marking code, but the serial scanner needs 29: it rates
    // both 21 and 28 as TooShort. Window length 12 lies between the EAN and SSCC lengths and is
    // TooShort too.
    for (const C& c : std::vector<C>{{8, ScanSource::Window, ScanClass::Ean},
                                     {13, ScanSource::SerialScanner, ScanClass::Ean},
                                     {18, ScanSource::Window, ScanClass::Sscc},
                                     {20, ScanSource::SerialScanner, ScanClass::Sscc},
                                     {21, ScanSource::Window, ScanClass::MarkingCode},
                                     {21, ScanSource::SerialScanner, ScanClass::TooShort},
                                     {28, ScanSource::SerialScanner, ScanClass::TooShort},
                                     {29, ScanSource::SerialScanner, ScanClass::MarkingCode},
                                     {12, ScanSource::Window, ScanClass::TooShort}}) {
        SCOPED_TRACE(c.len);
        EXPECT_EQ(classifyScan(c.len, c.src), c.cls);
    }
}

TEST(CodeRules, MatchKeyAndBrackets)
{
    // matchKey cuts a 29-character code to its first 21 and a GS-tailed code to the part before
    // the first GS.
    EXPECT_EQ(matchKey(QString(29, 'A')), QString(21, 'A'));
    EXPECT_EQ(matchKey(kUnit + kBlockTail), kUnit);
    EXPECT_EQ(normaliseBracketed("(01)" + kGtin + "(21)AbC!xyz"), kUnit);
    EXPECT_EQ(normaliseBracketed(kUnit), kUnit);
    // An unclosed bracket is left as it is rather than half stripped.
    EXPECT_EQ(normaliseBracketed("(01"), "(01");
    EXPECT_EQ(dropLeadingFnc1(FNC1 + kUnit), kUnit);
    // A leading U+0438 is dropped in the same way as FNC1.
    EXPECT_EQ(dropLeadingFnc1(QChar(0x0438) + kUnit), kUnit);
    EXPECT_EQ(replaceGsSubstitutes(kUnit + "\\u001d93ab\\u001D"), kUnit + G + "93ab" + G);
}

TEST(CodeRules, CharsetAndDigits)
{
    // This string holds every accepted punctuation mark; each one in the rejected list below fails
    // on its own.
    EXPECT_TRUE(hasValidCharset("!\"%&'()*+,-./09:;<=>?AZ_az"));
    for (const char* bad : {"A B", "A#", "A$", "A@", "A[", "A\\", "A^", "A`", "A{", "A~"})
        EXPECT_FALSE(hasValidCharset(QString::fromLatin1(bad))) << bad;
    EXPECT_FALSE(hasValidCharset(QStringLiteral("АБВ")));
    // GS itself is outside the set, so this check suits ids, not keys that carry separators.
    EXPECT_FALSE(hasValidCharset(kUnit + G));
    EXPECT_TRUE(isDigits(""));
    EXPECT_TRUE(isDigits("0123456789"));
    EXPECT_FALSE(isDigits("12a"));
    EXPECT_FALSE(isDigits("١٢")); // other digit scripts are not 0–9
}

TEST(CodeRules, CheckDigits)
{
    // Worked trace: odd places 4+0+2+4+6+8 = 24, even places (6+1+3+5+7+9)·3 = 93, and the sum is
    // 117, so (10 − 7) = 3.
    EXPECT_EQ(ean13CheckDigit("460123456789"), 3);
    EXPECT_EQ(ean13CheckDigit("290000000001"), 8);
    // With 11 digits instead of 12, the result is -1 rather than a digit.
    EXPECT_EQ(ean13CheckDigit("46012345678"), -1);
    // kGtin is a 0 followed by the 13-digit code whose check digit is 3, so a last digit of 4
    // fails.
    EXPECT_TRUE(checkGtin(kGtin));
    EXPECT_FALSE(checkGtin("04601234567894"));
    // GS1 example SSCC (00) 1 0614141 123456789 7.
    EXPECT_EQ(ssccCheckDigit("10614141123456789"), 7);
    EXPECT_EQ(ssccCheckDigit("00000000000000000"), 0);
    // 16 digits instead of 17 give -1.
    EXPECT_EQ(ssccCheckDigit("1061414112345678"), -1);
}

TEST(CodeRules, InnCheck)
{
    struct C
    {
        const char* inn;
        bool ok;
    };
    // Only 10 or 12 plain digits with matching control digits pass. Eleven digits, a letter or a
    // leading space fail, so checkInn does no trimming of its own.
    for (const C& c : std::vector<C>{{"7707083893", true},
                                     {"7707083894", false},
                                     {"0000000000", true},
                                     {"500100732259", true},
                                     {"500100732250", false},
                                     {"000000000000", true},
                                     {"77070838931", false},
                                     {"770708389A", false},
                                     {"", false},
                                     {" 7707083893", false}}) {
        SCOPED_TRACE(c.inn);
        EXPECT_EQ(checkInn(QString::fromLatin1(c.inn)), c.ok);
    }
}

TEST(CodeRules, ParticipantInnProblemForTheDocuments)
{
    const QString missing = QStringLiteral("Необходимо указать ИНН УОТ (участника оборота торговли)");
    const QString wrong = QStringLiteral("Введен некорректный ИНН УОТ (участника оборота торговли)");
    // participantInnProblem trims first. Empty or wrong-length input gives the "missing" message,
    // a bad control digit or a letter gives the "wrong" one, and a valid INN gives an empty
    // string.
    for (const auto& [inn, problem] : std::vector<std::pair<const char*, QString>>{{" 7707083893 ", {}},
                                                                                   {"500100732259", {}},
                                                                                   {"", missing},
                                                                                   {"77070838931", missing},
                                                                                   {"7707083894", wrong},
                                                                                   {"770708389A", wrong}}) {
        SCOPED_TRACE(inn);
        EXPECT_EQ(participantInnProblem(QString::fromLatin1(inn)), problem);
    }
}

TEST(CodeRules, LabelValuesAndDataMatrixData)
{
    const QString pack = QStringLiteral("04601234567893ABCDEFG12345678");
    // For the 29-character pack, the GTIN is the first 14 characters, the serial the next 7, and
    // the DataMatrix data is the code unchanged.
    EXPECT_EQ(labelGtin(pack), "04601234567893");
    EXPECT_EQ(labelSerial(pack), "ABCDEFG");
    EXPECT_EQ(dataMatrixData(pack), pack);
    const QString block = kUnit + kBlockTail;
    EXPECT_EQ(labelGtin(block), kGtin);
    EXPECT_EQ(labelSerial(block), "AbC!xyz");
    // labelEan13 drops the leading 0 of the 14-digit GTIN.
    EXPECT_EQ(labelEan13(block), "4601234567893");
    // A code carrying GS separators gets FNC1 put in front.
    EXPECT_EQ(dataMatrixData(block), FNC1 + block);

    // The preview: brackets dropped for long bracketed cells, FNC1 from 30 characters on.
    EXPECT_EQ(previewData("(01)" + kGtin + "(21)AbC!xyz", kBlockTail, false), FNC1 + kUnit + kBlockTail);
    // A 21 + 8 pack is 29 characters long, so it gets no FNC1.
    EXPECT_EQ(previewData(pack.left(21), pack.mid(21), false), pack);
    // With the third argument true, only the id is returned, and without FNC1.
    EXPECT_EQ(previewData(kUnit, kBlockTail, true), kUnit);
    // Each of these toggle cases puts FNC1 first; the tail is kept only when the third argument is
    // false and the fourth is true.
    EXPECT_EQ(previewDataOnToggle(kUnit, kBlockTail, true, true), FNC1 + kUnit);
    EXPECT_EQ(previewDataOnToggle(kUnit, kBlockTail, false, true), FNC1 + kUnit + kBlockTail);
    EXPECT_EQ(previewDataOnToggle(kUnit, kBlockTail, false, false), FNC1 + kUnit);
}

TEST(CodeRules, PrintValidity)
{
    // A 21-character id needs an 8-character key. A 20-character SSCC passes with an empty key
    // even with spaces around it, and a 25-character unit passes only with a key that starts with
    // GS.
    EXPECT_TRUE(isPrintable(QString(21, 'A'), "12345678"));
    EXPECT_FALSE(isPrintable(QString(21, 'A'), "1234567"));
    EXPECT_TRUE(isPrintable(" 00046012345678901234 ", ""));
    EXPECT_TRUE(isPrintable(kUnit, kBlockTail));
    EXPECT_FALSE(isPrintable(kUnit, "93dGx4"));
    EXPECT_FALSE(isPrintable(kUnit, ""));
}

TEST(CodeRules, XmlUnescapeRunsEachPassOnce)
{
    // Each escape is undone in both its named and its numeric form.
    EXPECT_EQ(xmlUnescapeCode("a&lt;b&#62;c&amp;d&apos;e&quot;f&#34;g&#39;h&#38;i&#60;"),
              "a<b>c&d'e\"f\"g'h&i<");
    // &amp;lt; becomes &lt; and stays: the "<" pass ran before the "&" pass.
    EXPECT_EQ(xmlUnescapeCode("&amp;lt;"), "&lt;");
    // Here the "&" pass runs before the quote pass, so the leftover &quot; is decoded in the same
    // call.
    EXPECT_EQ(xmlUnescapeCode("&amp;quot;"), "\"");
}
