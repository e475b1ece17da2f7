// Code files into the code table: every kind of the code-file dialog, terminal exports,
// additional requisites and broken input.
#include "codes/CodeImport.h"
#include "codes/CodeRules.h"
#include "codes/CodeTable.h"
#include "core/Cp1251.h"
#include "support/TestUtil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString GS = QString(codes::GS);
const QString kInn = QStringLiteral("7707083893");

QString fx(const char* name)
{
    return testutil::fixture(QStringLiteral("import/") + QLatin1String(name));
}

codes::ImportedTable importFixture(const char* name, codes::CodeFileFilter filter, const QString& inn = kInn)
{
    return codes::importCodeFiles(codes::readCodeFiles({fx(name)}), filter, inn);
}

codes::ImportedTable importBytes(const QByteArray& bytes, codes::CodeFileFilter filter,
                                 const QString& inn = kInn)
{
    return codes::importCodeFiles({codes::CodeFile{QStringLiteral("x"), bytes, true}}, filter, inn);
}

// Columns 1 and 2 of every row.
QList<QPair<QString, QString>> idKey(const codes::ImportedTable& t)
{
    QList<QPair<QString, QString>> out;
    for (const QStringList& r : t.rows)
        out << qMakePair(r.value(1), r.value(2));
    return out;
}

using Pairs = QList<QPair<QString, QString>>;

} // namespace

TEST(CodeImport, PlainListBracketsInnAggregateBomAndShortLines)
{
    const codes::ImportedTable t = importFixture("plain_bracketed.txt", codes::CodeFileFilter::Account);
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.kind, QStringLiteral("CZ"));
    EXPECT_EQ(t.headers, CodeTable::kDefaultHeaders);
    EXPECT_TRUE(t.setPrintRange);
    EXPECT_EQ(idKey(t), (Pairs{
                            {"0104600000000017215abcdef", GS + "93ab12"},
                            {"0000770708389300000000001", ""}, // an aggregate of the participant
                            {"0460000000001752xYz9%", "1AbCd123"},
                            {"04600000000017aBcDeFg", "HiJkLmNo"},
                            {"0104600000000017215ghijkl", GS + "8005123456" + GS + "93zz99"},
                            {"0104600000000024215qwerty", ""},
                        }));
    // Without the participant's INN the same 25 characters split 21 + 4.
    const codes::ImportedTable other =
        importFixture("plain_bracketed.txt", codes::CodeFileFilter::Account, "");
    EXPECT_EQ(idKey(other)[1], qMakePair(QStringLiteral("000077070838930000000"), QStringLiteral("0001")));
}

TEST(CodeImport, SeveralFilesLoadInOrderAndEmptyOnesAreSkipped)
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a.txt"), b = dir.filePath("b.txt"), empty = dir.filePath("e.txt");
    testutil::writeAll(a, "0104600000000017215aaaaaa\r\n");
    testutil::writeAll(empty, "");
    testutil::writeAll(b, "0104600000000017215bbbbbb\n");
    const codes::ImportedTable t =
        codes::importCodeFiles(codes::readCodeFiles({a, empty, b}), codes::CodeFileFilter::Account, kInn);
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(idKey(t), (Pairs{{"0104600000000017215aaaaaa", ""}, {"0104600000000017215bbbbbb", ""}}));

    const codes::ImportedTable missing = codes::importCodeFiles(
        codes::readCodeFiles({a, dir.filePath("none.txt")}), codes::CodeFileFilter::Account, kInn);
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(missing.clearOnError); // the table stays as it was
    EXPECT_EQ(missing.error, QStringLiteral("Не удалось открыть файл с кодами маркировки"));
}

TEST(CodeImport, AccountExportSwitchesGroupAndShowsWords)
{
    // Whatever the filter: the export is recognised by its content.
    for (auto filter : {codes::CodeFileFilter::Account, codes::CodeFileFilter::Excel}) {
        const codes::ImportedTable t = importFixture("account_ncp.csv", filter);
        ASSERT_TRUE(t.ok);
        EXPECT_EQ(t.kind, QStringLiteral("TACK"));
        EXPECT_EQ(t.productGroup, 2);
        ASSERT_EQ(t.rows.size(), 3);
        ASSERT_EQ(t.headers.size(), 30);
        const QStringList& r1 = t.rows[0];
        EXPECT_EQ(r1[1], "0104600000000017215abcdef" + GS + "93ab12");
        EXPECT_EQ(r1[5], QStringLiteral("123.45"));
        EXPECT_EQ(r1[10], QStringLiteral("Жидкость \"Мята\", 10 мл"));
        EXPECT_EQ(r1[14], QStringLiteral("05.03.2024"));
        EXPECT_EQ(r1[15], QStringLiteral("06.03.2024"));
        EXPECT_EQ(r1[16], QStringLiteral("НАНЕСЕН"));
        EXPECT_EQ(r1[18], QStringLiteral("Производство РФ (LOCAL)"));
        EXPECT_EQ(r1[20], QStringLiteral("Единица товара (пачка) (UNIT)"));
        EXPECT_EQ(r1[22], QStringLiteral("07.03.2024"));
        EXPECT_EQ(r1[23], QStringLiteral("01.03.2024"));
        const QStringList& r2 = t.rows[1];
        EXPECT_EQ(r2[5], QStringLiteral("0"));
        EXPECT_EQ(r2[16], QStringLiteral("В ОБОРОТЕ"));
        EXPECT_EQ(r2[18], QStringLiteral("SOMEKIND")); // unknown kinds stay
        EXPECT_EQ(r2[20], QStringLiteral("Не определен (PALLET)"));
        const QStringList& r3 = t.rows[2];
        EXPECT_EQ(r3[5], QStringLiteral("0.00"));
        EXPECT_EQ(r3[14], QString()); // shorter than a date
        EXPECT_EQ(r3[16], QStringLiteral("NEW_STATUS"));
        EXPECT_EQ(r3[18], QStringLiteral("Ввезен в РФ (FOREIGN)"));
        EXPECT_EQ(r3[20], QStringLiteral("Транспортная упаковка (BOX)"));
        EXPECT_EQ(r3[25], QStringLiteral("0104600000000031215agg"));
        // Headers only above columns that hold text.
        EXPECT_EQ(t.headers[1], QStringLiteral("КИ"));
        EXPECT_EQ(t.headers[25], QStringLiteral("КИ в агрегате"));
        EXPECT_EQ(t.headers[4], QString());
        EXPECT_EQ(t.headers[17], QString());
    }
}

TEST(CodeImport, AccountExportWithoutCodesClearsTheTable)
{
    const codes::ImportedTable t = importFixture("account_empty.csv", codes::CodeFileFilter::Account);
    EXPECT_FALSE(t.ok);
    EXPECT_TRUE(t.clearOnError);
    EXPECT_EQ(t.error, QStringLiteral("В выбранной Вами выгрузке отсутствуют коды маркировки"));
    EXPECT_EQ(t.productGroup, 0);
}

TEST(CodeImport, AccountExportProgressEveryThousandLines)
{
    QByteArray bytes = "productGroup=OTP;a=b\nheader,line,of,names\n";
    for (int i = 0; i < 2500; ++i)
        bytes += "0104600000000017215" + QByteArray::number(100000 + i) + ",x\n";
    QList<int> steps;
    const codes::ImportedTable t =
        codes::importCodeFiles({codes::CodeFile{"x", bytes, true}}, codes::CodeFileFilter::Account, kInn,
                               [&](int done, int) { steps << done; });
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.productGroup, 1);
    EXPECT_EQ(t.rows.size(), 2500);
    EXPECT_EQ(steps, (QList<int>{1000, 2000, 2500}));
}

TEST(CodeImport, KonturAnd1CDialects)
{
    for (auto filter : {codes::CodeFileFilter::Account, codes::CodeFileFilter::Kontur}) {
        const codes::ImportedTable t = importFixture("kontur.csv", filter);
        ASSERT_TRUE(t.ok);
        ASSERT_EQ(t.headers.size(), 5);
        EXPECT_EQ(t.headers[3], QStringLiteral("Наименование (Pr3)"));
        EXPECT_EQ(t.headers[4], QStringLiteral("Код товара (GTIN)"));
        ASSERT_EQ(t.rows.size(), 2);
        EXPECT_EQ(t.rows[0].mid(1), (QStringList{"0104600000000017215ab\"defghijkl", GS + "93ab12",
                                                 "Жидкость \"Мята\"", "04600000000017"}));
        EXPECT_EQ(t.rows[1].mid(1), (QStringList{"0104600000000024215bcdefghijklm", GS + "93cd34", "Картридж",
                                                 "04600000000024"}));
    }
    const codes::ImportedTable c = importFixture("onec.csv", codes::CodeFileFilter::Account);
    ASSERT_TRUE(c.ok);
    ASSERT_EQ(c.rows.size(), 2);
    EXPECT_EQ(c.rows[0].mid(1),
              (QStringList{"0104600000000017215abcdefghijkl", GS + "91EE06" + GS + "92" + QString(44, 'A'),
                           "Сигареты", "04600000000017"}));
    EXPECT_EQ(c.rows[1][1], QStringLiteral("0104600000000017215abcdefghijkm"));
    EXPECT_EQ(c.headers[4], QStringLiteral("Код товара (GTIN)"));
}

TEST(CodeImport, OfdAndExcelLists)
{
    const codes::ImportedTable o = importFixture("ofd.csv", codes::CodeFileFilter::Ofd);
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(idKey(o), (Pairs{{"0104600000000017215ab\"def" + GS + "93ab1", "2"},
                               {"0104600000000024215bcdefg" + GS + "93cd3", "4"}}));
    EXPECT_FALSE(o.narrowKeyHidden);

    const codes::ImportedTable e = importFixture("excel.csv", codes::CodeFileFilter::Excel);
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(idKey(e), (Pairs{{"0104600000000017215ab\"def", ""},
                               {"04600000000017aBcDeFgAbCd", ""}, // 25 characters stay whole
                               {"0460000000001752xYz9%1AbCd", ""}}));
    EXPECT_TRUE(e.narrowKeyHidden);
    EXPECT_TRUE(e.clearNarrowKeyHeader);
    CodeTable table;
    codes::applyImport(table, e);
    codes::applyAfterFit(table, e);
    EXPECT_TRUE(table.isHidden(2));
    EXPECT_EQ(table.header(2), QString());
}

TEST(CodeImport, UpdAndGisMtXml)
{
    // Transport packs listed only as ИдентТрансУпак, in a windows-1251 file.
    const codes::ImportedTable upd = importFixture("upd_transport.xml", codes::CodeFileFilter::Xml);
    ASSERT_TRUE(upd.ok);
    EXPECT_EQ(idKey(upd), (Pairs{{"046070000000000017", ""}, {"046070000000000024", ""}}));
    EXPECT_TRUE(upd.narrowKeyHidden);

    // Packs first, then НомУпак, then КИЗ; unescaped once each in the fixed order.
    const codes::ImportedTable units = importFixture("upd_units.xml", codes::CodeFileFilter::Xml);
    EXPECT_EQ(idKey(units), (Pairs{{"046070000000000031", ""},
                                   {"0104600000000017215abcdef", "<&93ab12"},
                                   {"0104600000000024215bcdefg", ""},
                                   {"04600000000017aBc\"eFgHiJk", "LmNo"}}));

    const codes::ImportedTable gis = importFixture("gismt.xml", codes::CodeFileFilter::Xml);
    EXPECT_EQ(idKey(gis), (Pairs{{"0104600000000017215abcdef" + GS + "93ab1", ""},
                                 {"0104600000000024215bc&efg", ""},
                                 {"0104600000000031215cd<efg", ""}}));
}

TEST(CodeImport, XmlEntityBombIsNotExpanded)
{
    QByteArray bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [<!ENTITY lol \"lol\">";
    for (int i = 1; i < 10; ++i)
        bomb += "<!ENTITY lol" + QByteArray::number(i) + " \"" +
                QByteArray("&lol" + QByteArray::number(i - 1) + ";").repeated(10) + "\">";
    bomb += "]>\n<documents><ki>&lol9;</ki>\n<ki>0104600000000024215bcdefg</ki></documents>\n";
    const codes::ImportedTable t = importBytes(bomb, codes::CodeFileFilter::Xml);
    ASSERT_TRUE(t.ok);
    ASSERT_EQ(t.rows.size(), 2);
    EXPECT_EQ(t.rows[0][1], QStringLiteral("&lol9;"));
    EXPECT_EQ(t.rows[1][1], QStringLiteral("0104600000000024215bcdefg"));
}

TEST(CodeImport, BrokenInputGivesTheMessage)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        codes::CodeFileFilter filter;
    };
    QByteArray garbage;
    for (int i = 0; i < 4096; ++i)
        garbage += char((i * 7919) % 256);
    const QList<Case> cases = {
        {"binary garbage", garbage, codes::CodeFileFilter::Account},
        {"binary garbage as XML", garbage, codes::CodeFileFilter::Xml},
        {"50 MB line", QByteArray(50 * 1024 * 1024, 'A'), codes::CodeFileFilter::Account},
    };
    for (const Case& c : cases) {
        const codes::ImportedTable t = importBytes(c.bytes, c.filter);
        EXPECT_FALSE(t.ok) << c.name;
        EXPECT_EQ(t.error, QStringLiteral("Не удалось открыть файл с кодами маркировки")) << c.name;
    }
    // Invalid UTF-8 in a UTF-8 kind still loads, with replacement characters, and never crashes.
    const codes::ImportedTable bad = importBytes("0104600000000017215ab\xff\xfe"
                                                 "def\t04600000000017\t\xc3\n",
                                                 codes::CodeFileFilter::Kontur);
    ASSERT_TRUE(bad.ok);
    EXPECT_EQ(bad.rows.size(), 1);
}

TEST(CodeImport, Windows1251PlainList)
{
    // A list with a Russian note is read as Windows-1251; the code lines are unaffected.
    const QByteArray bytes =
        cp1251::encode(QStringLiteral("Коды маркировки партии\r\n0104600000000017215aaaaaa\r\n"));
    const codes::ImportedTable t = importBytes(bytes, codes::CodeFileFilter::Excel);
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(idKey(t), (Pairs{{"Коды маркировки партии", ""}, {"0104600000000017215aaaaaa", ""}}));
}

TEST(TsdImport, QuotesBracketsFnc1AndEmptyLines)
{
    const codes::ImportedTable t = codes::importTsdFile(fx("tsd.txt"));
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.kind, QStringLiteral("CZ"));
    EXPECT_TRUE(t.setPrintRange);
    EXPECT_EQ(idKey(t), (Pairs{{"0104600000000017215abcdefghijkl", GS + "93ab12"},
                               {"0104600000000024215bcdefghijklm", GS + "93cd34"},
                               {"0104600000000031215cdefghijklmn", GS + "93e"},
                               {"", ""},
                               {"0104600000000048215defghijklmno", GS + "93gh78"},
                               {"046070000000000017", ""}}));

    const codes::ImportedTable missing = codes::importTsdFile(fx("no-such-file.txt"));
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.clearOnError);
    EXPECT_EQ(missing.error, QStringLiteral("Не удалось открыть файл выгрузки из ТСД"));
}

TEST(LabelRequisites, NewColumnsFillRowsAndSurplusLinesAreDropped)
{
    CodeTable table;
    table.setRows({{"", "0104600000000017215aaaaaa", "k1"}, {"", "0104600000000017215bbbbbb", "k2"}});
    ASSERT_TRUE(codes::addLabelRequisites(table, fx("requisites.csv"))); // Windows-1251
    ASSERT_EQ(table.columnCount(), 6);
    EXPECT_EQ(table.headers().mid(3), (QStringList{"Вес", "Цвет", "Партия"}));
    EXPECT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.row(0).mid(3), (QStringList{"10 г", "красный", "П-1"}));
    EXPECT_EQ(table.row(1).mid(3), (QStringList{"20 г", "синий", "П-2"}));
    EXPECT_EQ(table.cell(1, 2), QStringLiteral("k2"));
    codes::requisitesAfterFit(table);
    EXPECT_TRUE(table.isHidden(2));
    EXPECT_EQ(table.header(2), QString());

    CodeTable untouched;
    untouched.setRows({{"", "0104600000000017215aaaaaa", "k1"}});
    EXPECT_FALSE(codes::addLabelRequisites(untouched, fx("no-such-file.csv")));
    QTemporaryDir dir;
    const QString huge = dir.filePath("huge.csv");
    testutil::writeAll(huge, QByteArray(3 << 20, ';')); // one line of three million empty names
    EXPECT_FALSE(codes::addLabelRequisites(untouched, huge));
    EXPECT_EQ(untouched.columnCount(), 3);

    // A header of more fields than a layout has variables adds at most 100 columns.
    codes::addLabelRequisitesText(untouched, QString(150, ';'));
    EXPECT_EQ(untouched.columnCount(), 103);
}

TEST(CodeImport, CsvRecordsAndUtf8Check)
{
    const QList<QPair<QString, QStringList>> records = {
        {"", {""}},
        {"a,b", {"a", "b"}},
        {"a,", {"a", ""}},
        {",,", {"", "", ""}},
        {"\"x,y\",z", {"x,y", "z"}},
        {"\"he said \"\"hi\"\"\",2", {"he said \"hi\"", "2"}},
        {"\"open", {"open"}},
        {"\"q\"tail,n", {"qtail", "n"}},
    };
    for (const auto& [line, fields] : records)
        EXPECT_EQ(codes::parseCsvRecord(line), fields) << line.toStdString();

    EXPECT_TRUE(codes::isUtf8(QStringLiteral("Код ✓ 😀").toUtf8()));
    for (const QByteArray& bad :
         {QByteArray("\xC0\xAF"), QByteArray("\xE0\x80\xAF"), QByteArray("\xED\xA0\x80"),
          QByteArray("\xF4\x90\x80\x80"), QByteArray("abc\xD0"), QByteArray("\xE8 code")})
        EXPECT_FALSE(codes::isUtf8(bad)) << bad.toHex().toStdString();
}

TEST(CodeImport, PlainFileLinesFollowTheSplitRules)
{
    // Lines read from a file's bytes give what the split rules give for the line's text, in
    // either encoding and with any line end.
    const QStringList lines = {
        "0104600000000017215abcdef\\u001d93ab12",
        "  0104600000000017215abcdef\\u001D8005123456\\u001d93ab12 \t",
        "(01)04600000000017(21)5abcdef" + GS + "93ab12",
        "(01)04600000000017(21)5abcdefghijk",
        "0104600000000017215abcdef",                             // 25, a unit code
        "xx04600000000017215abcdef",                             // 25, split at 21
        "abc7707083893defghijklmn",                              // 24: not split
        "abcd7707083893defghijklmn",                             // 25 with the participant's INN
        "0460000000001752xYz9%1AbCd",                            // 26: not split
        "04600000000017aBcDeFgHiJkLmNo",                         // 29
        "0104600000000017215abcdefgh1234567",                    // 31 after the 25
        "0104600000000017215abcdef12345678",                     // 32
        "0104600000000017215abcdef" + QString("9").repeated(18), // 43
        "0104600000000017215abcdef" + QString("9").repeated(29), // 54
        "\\u001d\\u001d" + QString("7").repeated(20),
        QStringLiteral("0104600000000017215абвгд") + GS + "93ab12",
        QStringLiteral("Код (01)04600000000017(21)5abcdef"),
    };
    for (const char* end : {"\r\n", "\n", "\r"}) {
        for (bool utf8 : {true, false}) {
            QString text;
            for (const QString& l : lines)
                text += l + QLatin1String(end);
            const QByteArray bytes = utf8 ? text.toUtf8() : cp1251::encode(text);
            const codes::ImportedTable t = importBytes(bytes, codes::CodeFileFilter::Account);
            ASSERT_TRUE(t.ok);
            Pairs expected;
            for (const QString& l : lines) {
                if (l.trimmed().size() <= 12)
                    continue;
                const codes::SplitCode c =
                    codes::splitFileCode(codes::replaceGsSubstitutes(l), kInn, codes::SplitSource::File);
                expected << qMakePair(c.id, c.key);
            }
            EXPECT_EQ(idKey(t), expected) << end << utf8;
        }
    }
}
