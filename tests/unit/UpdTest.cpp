// The UPD's amounts, lines and XML text.
#include "core/Cp1251.h"
#include "edo/EdoLite.h"
#include "edo/Money.h"
#include "edo/UpdLines.h"
#include "edo/UpdXml.h"
#include "support/TestUtil.h"
#include "support/UpdSamples.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace edo;

namespace {

const QDateTime kNow(QDate(2026, 12, 13), QTime(21, 5, 9));
const QString kGuid = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

QString xmlOf(const UpdDocument& d)
{
    return buildUpdXml(d, kNow, kGuid).text;
}

UpdLine priced(const QString& price, qint64 quantity, const QString& rate)
{
    UpdLine l;
    l.price = *parseKopecks(price);
    l.quantity = quantity * 1000;
    l.rate = rate;
    recalc(l);
    return l;
}

} // namespace

TEST(UpdMoney, TextIsReadExactlyAndWrittenWithEitherSeparator)
{
    const struct
    {
        const char* text;
        std::optional<qint64> kopecks;
    } cases[] = {{"10", 1000},       {"10,5", 1050},        {"10.50", 1050},         {" 7 ", 700},
                 {"0,005", 1},       {"0,004", 0},          {"1 234,56", 123456},    {",5", 50},
                 {"", std::nullopt}, {"abc", std::nullopt}, {"1,2,3", std::nullopt}, {"-5", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(parseKopecks(QString::fromUtf8(c.text)), c.kopecks) << c.text;
    EXPECT_EQ(kopecksText(123456), "1234,56");
    EXPECT_EQ(kopecksText(5, QLatin1Char('.')), "0.05");
    EXPECT_EQ(milliText(2000, QLatin1Char('.')), "2.000");
}

TEST(UpdMoney, LineAmountsRoundHalvesAwayFromZeroOnTheKopeck)
{
    // 15.75 × 22% = 3.465: binary floating point gives 3.46.
    const UpdLine a = priced("5,25", 3, "22%");
    EXPECT_EQ(kopecksText(a.cost), "15,75");
    EXPECT_EQ(kopecksText(a.vat), "3,47");
    EXPECT_EQ(kopecksText(a.total), "19,22");
    const UpdLine b = priced("10,00", 3, "22%");
    EXPECT_EQ(kopecksText(b.cost), "30,00");
    EXPECT_EQ(kopecksText(b.vat), "6,60");
    EXPECT_EQ(kopecksText(b.total), "36,60");
    EXPECT_EQ(priced("10", 3, "0%").vat, 0);
    EXPECT_EQ(priced("10", 3, "без НДС").vat, 0);
}

TEST(UpdLines, CodesGroupByGtinAndWrittenOffCodesDrop)
{
    CodeTable t;
    testutil::fillShipmentTable(t);
    const BuiltLines b = buildLines(t, false);
    ASSERT_EQ(b.lines.size(), 2);
    EXPECT_EQ(b.codeCount, 4);
    EXPECT_EQ(b.lines[0].key, "04600000000017"); // ascending
    EXPECT_EQ(b.lines[0].quantity, 2000);
    EXPECT_EQ(b.lines[0].name, "Сигареты \"Ява\" & Co");
    EXPECT_EQ(b.lines[0].packType, "UNIT");
    EXPECT_EQ(b.lines[0].codes.size(), 2);
    EXPECT_EQ(b.lines[1].key, "04600000000024");
    EXPECT_EQ(b.lines[1].quantity, 2000);
    EXPECT_EQ(b.lines[1].packType, "GROUP");
    EXPECT_TRUE(t.cell(2, 7).isEmpty()); // the written-off row lost its GTIN
    EXPECT_EQ(rowsNotShippable(t), 1);
}

TEST(UpdLines, GroupingKeysAndBracketForm)
{
    EXPECT_EQ(groupingKey("0104600000000017215abcDEF"), "04600000000017");
    EXPECT_EQ(groupingKey("046000000000170012"), "046000000000170012"); // an SSCC is its own line
    EXPECT_EQ(groupingKey("04600000000017ABCDEFGHIJK"), "04600000000017");
    EXPECT_EQ(listedCode("(01)04600000000017(21)5abcDEF"), "0104600000000017215abcDEF");
    EXPECT_EQ(listedCode("0104600000000017215abcDEF" + testutil::kGs + "93dGVz"),
              "0104600000000017215abcDEF");
}

TEST(UpdLines, PriceFileMatchesTheGtinFieldExactly)
{
    QTemporaryDir dir;
    QVector<UpdLine> lines(2);
    lines[0].key = "04600000000017";
    lines[0].quantity = 2000;
    lines[1].key = "14600000000017";
    lines[1].quantity = 1000;
    // "4600000000017" is also a substring of the second GTIN's line: it must not take its price.
    const QString path = dir.filePath("prices.csv");
    testutil::writeAll(path, "14600000000017;99,90\r\n4600000000017;12.5\r\n");
    QString error;
    ASSERT_TRUE(applyPriceFile(lines, path, &error)) << error.toStdString();
    EXPECT_EQ(lines[0].price, 1250);
    EXPECT_EQ(lines[0].cost, 2500);
    EXPECT_EQ(lines[1].price, 9990);
    EXPECT_FALSE(applyPriceFile(lines, dir.filePath("none.txt"), &error));
    EXPECT_EQ(error, "Не удалось открыть файл с ценами");
}

TEST(UpdLines, BulkEditAppliesPriceThenDiscountThenRate)
{
    QVector<UpdLine> lines = {priced("0", 2, "без НДС"), priced("100", 1, "без НДС")};
    BulkEdit e;
    e.setPrice = true;
    e.price = 5000;
    e.zeroOnly = true;
    e.discount = 10;
    e.rate = "10%";
    applyBulkEdit(lines, e);
    EXPECT_EQ(lines[0].price, 4500);
    EXPECT_EQ(lines[1].price, 9000);
    EXPECT_EQ(lines[1].vat, 900);
    EXPECT_EQ(lines[0].total, 9900);
}

TEST(UpdXml, Format503ListsEveryCodeUnderItsLine)
{
    UpdDocument d = testutil::sampleDocument();
    UpdLine sscc;
    sscc.key = "046000000000170012";
    sscc.name = "Короб";
    sscc.quantity = 1000;
    sscc.unit = "кор";
    sscc.codes = {"046000000000170012"};
    recalc(sscc);
    UpdLine packs = d.lines[0];
    packs.key = "04600000000024";
    packs.packType = "GROUP";
    packs.codes = {"0104600000000024215zzz001"};
    d.lines << packs << sscc;
    const UpdFile f = buildUpdXml(d, kNow, kGuid);
    EXPECT_EQ(f.fileName,
              "ON_NSCHFDOPPR_2LT-7720123457-772001001-202401010000000000003_2LT-7707083893-770701001-"
              "202401010000000000002_20261210_" +
                  kGuid + "_0_1_0_1_0_00.xml");
    EXPECT_TRUE(f.bytes.startsWith("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"));
    EXPECT_EQ(cp1251::decode(f.bytes), f.text);
    const QString& x = f.text;
    EXPECT_TRUE(x.contains("<КИЗ>0104600000000017215abcDEF</КИЗ>\n"));
    EXPECT_FALSE(x.contains(testutil::kGs));
    EXPECT_TRUE(x.contains("<НомУпак>0104600000000024215zzz001</НомУпак>"));
    EXPECT_TRUE(x.contains("<НомСредИдентТов ИдентТрансУпак=\"046000000000170012\"/>"));
    EXPECT_TRUE(x.contains("ОКЕИ_Тов=\"8751\" НаимЕдИзм=\"Коробка\" КолТов=\"1.000\" СтТовБезНДС"));
    EXPECT_TRUE(x.contains("КолТов=\"2.000\" ЦенаТов=\"100.00\" СтТовБезНДС=\"200.00\" НалСт=\"22%\" "
                           "СтТовУчНал=\"244.00\""));
    EXPECT_TRUE(
        x.contains("<СвЮЛУч НаимОрг=\"ООО &quot;РОМАШКА&quot;\" ИННЮЛ=\"7707083893\" КПП=\"770701001\"/>"));
    EXPECT_TRUE(
        x.contains("<СвЮЛУч ИННЮЛ=\"7720123457\" КПП=\"772001001\" НаимОрг=\"АО &quot;СЕВЕРНАЯ&quot;\"/>"));
    EXPECT_TRUE(x.contains("КодРегион=\"77\" НаимРегион=\"г. Москва\" Город=\"Москва\""));
    EXPECT_TRUE(x.contains("ДатаИнфПр=\"13.12.2026\" ВремИнфПр=\"21.05.09\""));
    EXPECT_TRUE(x.contains("<БезДокОснПер>1</БезДокОснПер>"));
    EXPECT_LT(x.indexOf("<ГрузОт>"), x.indexOf("<ГрузПолуч>"));
    EXPECT_LT(x.indexOf("<ДокПодтвОтгрНом"), x.indexOf("<СвПокуп>"));
}

TEST(UpdXml, PriceZeroRateZeroAndFormats)
{
    UpdDocument d = testutil::sampleDocument();
    d.lines[0].price = 0;
    d.lines[0].rate = "0%";
    recalc(d.lines[0]);
    const QString x503 = xmlOf(d);
    EXPECT_FALSE(x503.contains("ЦенаТов"));
    EXPECT_TRUE(x503.contains("<СумНал>0.00</СумНал>"));
    EXPECT_TRUE(x503.contains(QRegularExpression("<СумНалВсего>\\s*<БезНДС>без НДС</БезНДС>")));
    d.header.format = "5.01";
    const QString x501 = xmlOf(d);
    EXPECT_TRUE(x501.contains("ЦенаТов=\"0.00\""));
    EXPECT_TRUE(
        x501.contains("<Файл ИдФайл=\"ON_NSCHFDOPPRMARK_2LT-7720123457-772001001-202401010000000000003_"
                      "2LT-7707083893-770701001-202401010000000000002_20261210_" +
                      kGuid + "\" ВерсФорм=\"5.01\""));
    // The 5.01 seller: ИННЮЛ, КПП, НаимОрг; no region name; the shipper "он же".
    EXPECT_TRUE(x501.contains(
        "<СвЮЛУч ИННЮЛ=\"7707083893\" КПП=\"770701001\" НаимОрг=\"ООО &quot;РОМАШКА&quot;\"/>"));
    EXPECT_FALSE(x501.contains("НаимРегион"));
    EXPECT_TRUE(x501.contains("<ОнЖе>он же</ОнЖе>"));
    EXPECT_TRUE(x501.contains(
        "<СвОЭДОтпр НаимОрг=\"ООО &quot;Оператор-ЦРПТ&quot;\" ИННЮЛ=\"7731376812\" ИдЭДО=\"2LT\"/>"));
    EXPECT_TRUE(x501.contains("<ОснПер НаимОсн=\"Без документа-основания\"/>"));
    EXPECT_TRUE(x501.contains(
        "<ЮЛ ИННЮЛ=\"7707083893\" НаимОрг=\"ООО &quot;РОМАШКА&quot;\" Должн=\"Генеральный директор\">"));
}

TEST(UpdXml, EntrepreneursAddressesAndEscapes)
{
    UpdDocument d = testutil::sampleDocument();
    d.seller.inn = "500100732259";
    d.seller.ogrn.clear();
    d.seller.surname = "Петров";
    d.seller.firstName = "Пётр";
    d.seller.patronymic = " ";
    d.buyer.addressAsLine = true;
    d.lines[0].name = "A&B \"C\" <D> 'E'";
    const QString x = xmlOf(d);
    EXPECT_TRUE(x.contains("<СвИП ИННФЛ=\"500100732259\">\n"));
    EXPECT_TRUE(x.contains("<ФИО Фамилия=\"Петров\" Имя=\"Пётр\"/>"));
    EXPECT_TRUE(x.contains(
        "<АдрИнф НаимСтран=\"РОССИЯ\" КодСтр=\"643\" АдрТекст=\"125009, г Москва, ул Тверская, д 7\"/>"));
    EXPECT_TRUE(x.contains("НаимТов=\"A&amp;B &quot;C&quot; &lt;D&gt; &apos;E&apos;\""));
    d.header.format = "5.01";
    const QString x501 = xmlOf(d);
    EXPECT_TRUE(x501.contains("<Подписант ОблПолн=\"5\" Статус=\"4\" ОснПолн=\"Должностные обязанности\">"));
    EXPECT_TRUE(x501.contains("<АдрИнф КодСтр=\"643\" АдрТекст="));
}

TEST(UpdXml, UnitsAndRegions)
{
    EXPECT_EQ(unitCode("кор").code, "8751");
    EXPECT_EQ(unitCode("Кор").name, "Коробка");
    EXPECT_EQ(unitCode("").code, "796");
    EXPECT_EQ(unitCode("шт").name, "Штука");
    EXPECT_EQ(regionName(77), "г. Москва");
    EXPECT_EQ(regionName(80), "");
}

TEST(EdoLiteUpload, BodyAndErrorTexts)
{
    const QByteArray body = uploadBody("ON_X.xml", "<?xml?>\xC0");
    EXPECT_EQ(body,
              "------WebKitFormBoundary7MA4YWxkTrZu0gW\r\nContent-Disposition: form-data; name=\"content\"; "
              "filename=\"ON_X.xml\"\r\ncontent-type: application/xml\r\n\r\n<?xml?>\xC0\r\n"
              "------WebKitFormBoundary7MA4YWxkTrZu0gW--\r\n");
    const struct
    {
        int status;
        const char* body;
        const char* text;
    } cases[] = {
        {0, "", "Ошибка (0)!  Нет ответа от сервера ЭДО лайт. Проверьте доступность интернета"},
        {400, R"([{"err_message":"a"},{"err_message":"b"}])", "Ошибка (400)! a\r\nb\r\n"},
        {422, R"({"errors":[{"error_message":"c"}]})", "Ошибка (422)! c\r\n"},
        {502, "<html>Bad gateway</html>",
         "Ошибка (502)!  Не удалось расшифровать содержание ошибки\r\n<html>Bad gateway</html>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(uploadErrorText(net::ApiResult(c.status, QString::fromUtf8(c.body))),
                  QString::fromUtf8(c.text))
            << c.body;
}
