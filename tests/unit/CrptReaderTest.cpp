/*
 * Checks fiscal::parseCrpt, which turns a CRPT export into report lines and a list of marking
 * codes. Also checks the helpers that build the code table, the report tree and the report file
 * from that result. Inputs are built with the CrptBuilder helpers, and most checks compare whole
 * report lines, where the label is padded to a fixed column (usually 40) before the value. The
 * tests cover how each value type is printed and how coded values are named. They also cover how
 * broken headers, offsets and records are reported, and how the parse then goes on with the next
 * document where it can.
 */
#include "fiscal/CrptReader.h"
#include "codes/CodeTable.h"
#include "core/Cp1251.h"
#include "support/CrptBuilder.h"

#include <gtest/gtest.h>

using namespace crptfix;

namespace {

// The GS character (0x1D). Report lines print it as '?', while collected codes keep it.
const QString kGs(QChar(0x1D));

QString pad(const QString& s, int width = 40)
{
    return s.leftJustified(width);
}

// The report lines of one receipt holding the given records, without the document heading.
QStringList bodyOf(const QByteArray& records)
{
    // Wraps the records in one type-3 document and drops the four lines that open every document:
    // the blank line, the rule, the heading and the length line.
    const fiscal::CrptReport r = fiscal::parseCrpt(file({document(3, records)}));
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    return r.lines.toList().mid(4);
}

QString lineOf(int tag, const QByteArray& value)
{
    // value(0) yields an empty string rather than failing when the record produced no line.
    return bodyOf(tlv(tag, value)).value(0);
}

QStringList errorsOf(const QStringList& lines)
{
    // Error lines are found only by their prefix, so this also catches errors that let the parse
    // continue.
    QStringList out;
    for (const QString& l : lines)
        if (l.startsWith(QStringLiteral("ОШИБКА: ")))
            out << l;
    return out;
}

} // namespace

TEST(CrptReader, FormatsEachValueType)
{
    // Integers are little-endian: 0x34 0x12 is 0x1234, which is 4660. Tag 1020 is in kopecks, so
    // 0x2710 = 10000 shows as 100.00, and the five-byte 2^40-1 shows as 10995116277.75. For 1023
    // the first byte is the number of decimals: 3 with 0x03E8 = 1000 gives 1.000, and 0 with 7
    // gives 7.
    struct Case
    {
        int tag;
        QByteArray value;
        QString line;
    } cases[] = {
        {1038, bytes({5}), pad("Номер смены") + "5"},
        {1038, bytes({0x34, 0x12}), pad("Номер смены") + "4660"},
        {1040, bytes({0x78, 0x56, 0x34, 0x12}), pad("Номер фискального документа") + "305419896"},
        {1020, bytes({0x10, 0x27}), pad("ИТОГ") + "100.00"},
        {1020, bytes({5}), pad("ИТОГ") + "0.05"},
        {1020, le(1099511627775ULL, 5), pad("ИТОГ") + "10995116277.75"},
        {1023, bytes({0x03, 0xE8, 0x03}), pad("Количество") + "1.000"},
        {1023, bytes({0x00, 0x07}), pad("Количество") + "7"},
        {1023, bytes({0x03, 0x05}), pad("Количество") + "0.005"},
        {1012, le(1700000000, 4), pad("Дата, время") + "14.11.2023  22:13:20"},
        {1021, bytes({0x8F, 0xE0, 0xA8, 0xA2, 0xA5, 0xE2}), pad("Кассир") + "Привет"},
        {1021, bytes({'A', 0x01, 'B', 0xB0, 0xF0}), pad("Кассир") + "A?B?Ё"},
        {1021, bytes({0, 'A', 'B'}), pad("Кассир")},
        {1021, bytes({'A', 0, 'B'}), pad("Кассир") + "A"},
        {1171, dos("123"), pad("Телефон поставщика", 38) + "123"},
        {1225, dos("ООО"), pad("Наименование поставщика", 38) + "ООО"},
        {4321, dos("xyz"), pad("Неизвестный ТЕГ (4321)") + "xyz"},
        {1032, bytes({0x01, 0xAB}), pad("Налог") + "01 AB"},
        {1077, bytes({0, 0, 0, 0, 4, 0xD2}), pad("Фискальный признак документа") + "0000001234"},
    };
    // Tag 1012 holds Unix seconds, shown as date and time with two spaces between. Text tags end
    // at the first zero byte, so a leading zero leaves only the padded label. 1032 prints
    // space-separated hex bytes. 1077 reads 00 00 00 00 04 D2 as 1234, zero-padded to ten digits.
    // 1171 and 1225 pad their labels to 38 instead of 40, and an unknown tag still prints its
    // value as text.
    for (const Case& c : cases)
        EXPECT_EQ(lineOf(c.tag, c.value), c.line) << c.tag;
}

TEST(CrptReader, TranslatesCodedValues)
{
    // Bit-field tags list one name per set bit: 1055 with 0x03 names two tax systems, and 1057
    // with 0x05 names bits 0 and 2, each name followed by a space. 1055 and 1062 share one label.
    // Values with no name get a fixed fallback word, while 1221 with value 2 prints an empty
    // value.
    struct Case
    {
        int tag;
        QByteArray value;
        QString line;
    } cases[] = {
        {1055, bytes({0x03}), pad("Системы налогообложения:") + "0x03  Общая (ОСН), Упрощенная доход (6%)"},
        {1062, bytes({0x20}), pad("Системы налогообложения:") + "0x20  Патент(ПСН)"},
        {1001, bytes({1}), pad("Торговый автомат (Тег 1001)") + "1-Да"},
        {1108, bytes({0}), pad("Только Интернет  (Тег 1108)") + "0-Нет"},
        {1221, bytes({2}), pad("Установлен в торговом автомате")},
        {1054, bytes({2}), pad("Признак расчета:") + "Возврат прихода"},
        {1057, bytes({0x05}), pad("Признак агента (субагента):") + "Банковский агент Платежный агент "},
        {1101, bytes({9}), pad("Код причины перерегистрации:") + "Неизвестная причина"},
        {1173, bytes({1}), pad("Тип коррекции:") + "По предписанию"},
        {1190, bytes({2}), pad("Версия ФФД ФН  (Тег 1190)") + "1.05"},
        {1209, bytes({9}), pad("Версия ФФД (Тег 1209)") + "Не известно"},
        {1199, bytes({6}), pad("Cтавка НДС") + "Без НДС"},
        {1199, bytes({7}), pad("Cтавка НДС") + "Не известная ставка"},
        {1212, bytes({33}), pad("Признак предмета расчета") + "Маркированный товар (ТМ)"},
        {1212, bytes({28}), pad("Признак предмета расчета") + "Неизвестный предмет расчета"},
        {1214, bytes({4}), pad("Признак способа расчета") + "Полный расчет"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lineOf(c.tag, c.value), c.line) << c.tag;
}

TEST(CrptReader, ValuesLongerThanTheirTypeAreNotShownAndTheDocumentGoesOn)
{
    // Each value has a length its tag's type does not take (1077 gets two bytes instead of six).
    // The value column then holds a note naming the length, no error line is written, and the 1038
    // record after it is still read.
    for (const auto& [tag, value] : {std::pair{1038, bytes({1, 2, 3})},
                                     {1020, le(1, 6)},
                                     {1023, le(1, 7)},
                                     {1012, le(1, 5)},
                                     {1055, le(1, 3)},
                                     {1077, bytes({1, 2})}}) {
        const QStringList lines = bodyOf(tlv(tag, value) + tlv(1038, bytes({7})));
        ASSERT_EQ(lines.size(), 2) << tag;
        EXPECT_TRUE(
            lines[0].mid(40).startsWith("(значение не показано: длина " + QString::number(value.size())))
            << lines[0].toStdString();
        EXPECT_EQ(lines[1], pad("Номер смены") + "7");
        EXPECT_TRUE(errorsOf(lines).isEmpty());
    }
}

TEST(CrptReader, DocumentHeadingAndTypes)
{
    // Each document starts with a blank line, a 58-character '=' rule, the heading padded to 39
    // plus a space, and the records' length. That length is 5 for one one-byte tag: 2 tag bytes, 2
    // length bytes and 1 value byte. Type 99 has no name and is shown by its number.
    const fiscal::CrptReport r =
        fiscal::parseCrpt(file({document(3, {}), document(105, tlv(1038, bytes({1}))), document(99, {})}));
    ASSERT_TRUE(r.ok);
    const QString rule(58, '=');
    EXPECT_EQ(
        r.lines.toList(),
        (QStringList{"", rule, pad("Документ:", 39) + " Кассовый чек", pad("Длина документа:") + "0", "",
                     rule, pad("Документ:", 39) + " Отчёт о закрытии смены", pad("Длина документа:") + "5",
                     pad("Номер смены") + "1", "", rule, pad("Документ:", 39) + " Неизвестный документ (99)",
                     pad("Длина документа:") + "0"}));
}

TEST(CrptReader, OneOffsetOrNoneDescribesNoDocument)
{
    // Offsets are document boundaries, so n offsets describe n-1 documents. With one offset or
    // none the result is ok and empty, and the bytes after the table are not read.
    for (const QList<quint32>& offsets : {QList<quint32>{0}, QList<quint32>{}}) {
        const fiscal::CrptReport r = fiscal::parseCrpt(fileWithOffsets(offsets, QByteArray("junk")));
        EXPECT_TRUE(r.ok);
        EXPECT_TRUE(r.lines.toList().isEmpty());
        EXPECT_TRUE(r.codes.isEmpty());
    }
}

TEST(CrptReader, RejectsAWrongMagicInAnyPosition)
{
    const QByteArray good = file({document(3, {})});
    ASSERT_TRUE(fiscal::parseCrpt(good).ok);
    // XOR with 0x20 flips the letter case of one magic byte at a time, so the comparison is
    // case-sensitive at every position. Three bytes or an empty input fail with the same message.
    for (int i = 0; i < 4; ++i) {
        QByteArray bad = good;
        bad[i] = char(bad[i] ^ 0x20); // "cRPT", "CrPT", ...
        const fiscal::CrptReport r = fiscal::parseCrpt(bad);
        EXPECT_FALSE(r.ok) << i;
        EXPECT_EQ(r.error, fiscal::kNotExportMessage);
        EXPECT_TRUE(r.lines.toList().isEmpty());
    }
    EXPECT_EQ(fiscal::parseCrpt(QByteArray("CRP")).error, fiscal::kNotExportMessage);
    EXPECT_EQ(fiscal::parseCrpt(QByteArray()).error, fiscal::kNotExportMessage);
}

TEST(CrptReader, AnOffsetTablePastTheEndIsAStreamError)
{
    // A header that is cut short, or that claims more offset data than the file holds (up to
    // 0xFFFFFFFF), ends the parse with the stream error rather than the not-export message.
    for (const QByteArray& f :
         {QByteArray("CRPT"), QByteArray("CRPT\x01\x00"), QByteArray("CRPT\x03\x00\x00\x00", 8),
          QByteArray("CRPT\xFF\xFF\xFF\xFF\x00\x00\x00\x00", 12)}) {
        const fiscal::CrptReport r = fiscal::parseCrpt(f);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.startsWith(fiscal::kStreamErrorPrefix)) << r.error.toStdString();
    }
}

TEST(CrptReader, ReceiptWithTwoItemsSoldGivesTwoCodes)
{
    // item() puts this string into tag 1163. Its GS characters are kept as they are in the
    // collected code.
    const QByteArray gs1m = "0104601234567893215abcdefg\x1D"
                            "91EE06\x1D"
                            "92abcdef==";
    // The second item carries its code as tag 1162: type 44 4D, 13-digit GTIN, 13-character serial.
    const QByteArray second =
        tlv(1059, tlv(1030, dos("Сигареты Б")) + tlv(1079, le(21950, 4)) +
                      tlv(1162, productCode(0x444D, 4601234567893ULL, "ABCDEFGHIJKLM")));
    const fiscal::CrptReport r =
        fiscal::parseCrpt(file({receipt(1700000000, 42, item("Сигареты А", 18900, gs1m) + second)}));
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.codes.size(), 2);
    EXPECT_EQ(r.codes[0].code, QString::fromLatin1(gs1m));
    EXPECT_EQ(r.codes[0].name, "Сигареты А");
    EXPECT_EQ(r.codes[0].price, "189.00");
    EXPECT_EQ(r.codes[0].date, "14.11.2023");
    EXPECT_EQ(r.codes[0].number, "42");
    // For 1162 the code is built from 01, the GTIN padded to 14 digits, 21 and the serial: 01 +
    // 04601234567893 + 21 + ABCDEFGHIJKLM, 31 characters.
    EXPECT_EQ(r.codes[1].code, "01046012345678932"
                               "1ABCDEFGHIJKLM");
    // The price comes from tag 1079 in kopecks: 21950 becomes 219.50.
    EXPECT_EQ(r.codes[1].price, "219.50");

    const QString dashes = "   ----------------------";
    // An item heading is padded to 42, and a dashed line opens and closes the item. Its fields are
    // prefixed with '  | ', and the fields nested in 1163 or 1162 with '  | | '.
    const int first = int(r.lines.toList().indexOf(pad("Предмет расчета(тег 1059)", 42)));
    ASSERT_GT(first, 0);
    EXPECT_EQ(r.lines.toList().mid(first, 9),
              (QStringList{pad("Предмет расчета(тег 1059)", 42), dashes,
                           "  | " + pad("Наименование товара") + "Сигареты А",
                           "  | " + pad("Цена за единицу") + "189.00", "  | " + pad("Количество") + "1.000",
                           "  | " + pad("| Код товара (1163)", 39),
                           "  | | " + pad("КТ GS1.М") + QString::fromLatin1(gs1m).replace(kGs, "?"),
                           "  | " + pad("Общая стоимость позиции") + "189.00", dashes}));
    const int second1162 =
        int(r.lines.toList().indexOf("  | " + pad("| Код товарной номенклатуры (1162)", 39)));
    ASSERT_GT(second1162, first);
    EXPECT_EQ(r.lines.toList().mid(second1162 + 1, 3),
              (QStringList{"  | | " + pad("Код типа маркировки") + "GS1 Data Matrix (44 4D)",
                           "  | | " + pad("Идентификатор продукта GTIN") + "04601234567893",
                           "  | | " + pad("Код идентификации экземпляра") + "ABCDEFGHIJKLM"}));

    // Setting a kind first shows that fillCodeTable replaces it with CZ rather than keeping it.
    CodeTable table;
    table.setKind("TACK");
    fiscal::fillCodeTable(table, r.codes);
    EXPECT_EQ(table.kind(), "CZ");
    EXPECT_EQ(table.headers(),
              (QStringList{"№", "КИ (код идентификации)", "Дата", "Номер", "Цена", "Наименование"}));
    ASSERT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.row(1), (QStringList{"2", "010460123456789321ABCDEFGHIJKLM", "14.11.2023", "42", "219.50",
                                         "Сигареты Б"}));
    EXPECT_GE(table.width(3), 60);
}

TEST(CrptReader, CodesTakeTheirOwnDocumentsDateAndNumber)
{
    // Date and number after the items, and a second receipt without them.
    const QByteArray late = document(3, item("A", 100, "0104601234567893215aaaaaaa") +
                                            tlv(1012, le(86400, 4)) + tlv(1040, le(7, 4)));
    const QByteArray bare = document(3, item("B", 100, "0104601234567893215bbbbbbb"));
    const fiscal::CrptReport r = fiscal::parseCrpt(file({late, bare}));
    // A code takes the date and number of its own document even when 1012 and 1040 come after the
    // item. 86400 seconds is 02.01.1970, and the second receipt gets empty fields, not the first
    // one's values.
    ASSERT_EQ(r.codes.size(), 2);
    EXPECT_EQ(r.codes[0].date, "02.01.1970");
    EXPECT_EQ(r.codes[0].number, "7");
    EXPECT_EQ(r.codes[1].date, "");
    EXPECT_EQ(r.codes[1].number, "");
}

TEST(CrptReader, ProductCodeOfTag1162)
{
    // 1162 names the marking type from its first two bytes, shown in hex; an unknown type shows
    // the decimal form, 4660 for 0x1234. A code is collected only when the built code has 31
    // characters, so a seven-character serial, or a value built from zeros, is printed but not
    // taken.
    struct Case
    {
        QByteArray value;
        QString type;
        bool taken;
    } cases[] = {
        {productCode(0x444D, 4601234567893ULL, "1234567890123"), "GS1 Data Matrix (44 4D)", true},
        {productCode(0x450D, 4601234567893ULL, "1234567890123"), "EAN-13 или UPC-A (45 0D", true},
        {productCode(0x444D, 4601234567893ULL, "1234567"), "GS1 Data Matrix (44 4D)", false}, // not 31 long
        {productCode(0x1234, 4601234567893ULL, "1234567890123"), "Неизвестно (4660)", true},
        {productCode(0, 0, ""), "Не распознан", false},
    };
    for (const Case& c : cases) {
        const fiscal::CrptReport r = fiscal::parseCrpt(file({document(3, tlv(1059, tlv(1162, c.value)))}));
        ASSERT_TRUE(r.ok);
        EXPECT_TRUE(r.lines.toList().contains("  | | " + pad("Код типа маркировки") + c.type))
            << c.type.toStdString();
        EXPECT_EQ(r.codes.size(), c.taken ? 1 : 0) << c.type.toStdString();
    }
    // A one-byte 1162 value is too short and gets the length note, with no code collected.
    const fiscal::CrptReport shortValue =
        fiscal::parseCrpt(file({document(3, tlv(1059, tlv(1162, bytes({0x44}))))}));
    EXPECT_TRUE(shortValue.lines.toList().filter("(значение не показано: длина 1").size() == 1);
    EXPECT_TRUE(shortValue.codes.isEmpty());
}

TEST(CrptReader, BrokenOffsetsSkipTheDocumentAndTheNextOneIsRead)
{
    // The good document is 9 bytes, so n is 9. Each pair of consecutive offsets bounds one
    // document, and every case ends with the pair 0 to 9, so the last report line is that
    // document's 1038 value.
    const QByteArray good = document(3, tlv(1038, bytes({9})));
    const quint32 n = quint32(good.size());
    // The data area holds the good document alone; the last pair of offsets points at it.
    struct Case
    {
        QList<quint32> offsets;
        QString error;
    } cases[] = {
        {{0, 500, 0, n}, "документ 1: смещения 0–500 выходят за конец файла (данных 9 байт)"},
        {{n, 0, n}, "документ 1: смещение конца 0 меньше смещения начала 9"},
        {{0, 2, 0, n}, "документ 1: длина 2 байт меньше заголовка документа"},
        {{0, 0, n}, "документ 1: длина 0 байт меньше заголовка документа"},
    };
    // A bad span is reported with its document number and a skip notice, and the result stays ok.
    // A length below the document header size, such as 2 or 0, is rejected before any record is
    // read.
    for (const Case& c : cases) {
        const fiscal::CrptReport r = fiscal::parseCrpt(fileWithOffsets(c.offsets, good));
        ASSERT_TRUE(r.ok);
        const QStringList errors = errorsOf(r.lines.toList());
        ASSERT_FALSE(errors.isEmpty()) << c.error.toStdString();
        EXPECT_TRUE(errors.first().startsWith("ОШИБКА: " + c.error)) << errors.first().toStdString();
        EXPECT_TRUE(errors.first().endsWith("Документ пропущен"));
        EXPECT_EQ(r.lines.toList().last(), pad("Номер смены") + "9") << c.error.toStdString();
    }
}

TEST(CrptReader, BrokenRecordsStopTheirDocument)
{
    // A good type-5 document holding 1038 = 9 follows each broken one and must still be reported.
    const QByteArray after = tlv(1038, bytes({9}));
    struct Case
    {
        QByteArray records;
        QString error;
    } cases[] = {
        {tlv(1038, bytes({1})) + le(1038, 2) + le(200, 2) + "ab",
         "тег 1038: длина значения 200 больше остатка документа (2 байт)"},
        {tlv(1038, bytes({1})) + bytes({0x0E, 0x04, 0x02}),
         "запись TLV обрезана: в конце документа осталось 3 байт"},
        {le(1021, 2) + le(0xFFFF, 2) + "abc",
         "тег 1021: длина значения 65535 больше остатка документа (3 байт)"},
        // a record inside an item longer than the item
        {tlv(1059, le(1030, 2) + le(50, 2) + "abc") + after,
         "тег 1030: длина значения 50 больше остатка структуры 1059"},
        // a record inside 1163 longer than 1163
        {tlv(1059, tlv(1163, le(1305, 2) + le(30, 2) + "0104601234567893215aaaaaaa")) + after,
         "тег 1305: длина значения 30 больше остатка структуры 1163"},
        {tlv(1059, tlv(1030, "x") + bytes({1})) + after,
         "запись TLV обрезана: в конце структуры 1059 осталось 1 байт"},
    };
    // A record whose length runs past the end of its document, or past the enclosing 1059 or 1163,
    // stops that document with one error. So does a tail shorter than a tag-and-length header. A
    // length of 0xFFFF is measured against the 3 bytes left.
    for (const Case& c : cases) {
        const fiscal::CrptReport r = fiscal::parseCrpt(file({document(3, c.records), document(5, after)}));
        ASSERT_TRUE(r.ok);
        const QStringList errors = errorsOf(r.lines.toList());
        ASSERT_EQ(errors.size(), 1) << c.error.toStdString();
        EXPECT_TRUE(errors[0].startsWith("ОШИБКА: " + c.error)) << errors[0].toStdString();
        EXPECT_TRUE(errors[0].endsWith("Разбор документа остановлен"));
        // Nothing after the broken record is read; the next document is.
        const int at = int(r.lines.toList().indexOf(errors[0]));
        EXPECT_EQ(r.lines.toList()[at + 1], "");
        EXPECT_EQ(r.lines.toList().last(), pad("Номер смены") + "9");
        // No codes come from a document whose parse stopped, even when the 1163 value itself was
        // complete.
        EXPECT_TRUE(r.codes.isEmpty());
    }
}

TEST(CrptReader, ADamagedOffsetTableStopsAfterAHundredBrokenDocuments)
{
    // Every offset is 0, so each of the 299 documents has length 0 and fails. After 100 failures
    // in a row the parse stops with one summary error naming the 199 left, which gives 101 error
    // lines while the result stays ok.
    const QList<quint32> offsets(300, 0); // 299 empty documents
    const fiscal::CrptReport r = fiscal::parseCrpt(fileWithOffsets(offsets, {}));
    ASSERT_TRUE(r.ok);
    const QStringList errors = errorsOf(r.lines.toList());
    ASSERT_EQ(errors.size(), 101);
    EXPECT_EQ(errors.last(),
              "ОШИБКА: таблица смещений повреждена: 100 документов подряд не прочитаны, остальные 199 "
              "не читаются");
}

TEST(CrptReader, TreeHasOneNodePerDocumentWithItsDate)
{
    // The tree has one node per document. Its text is the heading, the type and, when the document
    // has tag 1012, its date and time. Children start with the length line (report index 3) and
    // leave out the blank separator lines.
    const fiscal::CrptReport r = fiscal::parseCrpt(
        file({receipt(1700000000, 42, item("A", 100, {})), document(2, tlv(1038, bytes({1})))}));
    const QVector<fiscal::TreeNode> tree = fiscal::reportTree(r.lines);
    ASSERT_EQ(tree.size(), 2);
    EXPECT_EQ(tree[0].text, "Документ: Кассовый чек  14.11.2023  22:13:20");
    EXPECT_EQ(tree[0].children.first(), r.lines.toList()[3]);
    EXPECT_FALSE(tree[0].children.contains(""));
    EXPECT_EQ(tree[1].text, "Документ: Отчёт об открытии смены");
    EXPECT_EQ(tree[1].children, (QStringList{pad("Длина документа:") + "5", pad("Номер смены") + "1"}));
}

TEST(CrptReader, ReportFileIsWindows1251WithCrLf)
{
    // The report file is Windows-1251 text with CR LF after every line, the last one included, and
    // blank lines kept.
    EXPECT_EQ(fiscal::reportFileBytes(fiscal::ReportLines::fromList({"Кассир", "", "x"})),
              cp1251::encode("Кассир") + "\r\n\r\nx\r\n");
}
