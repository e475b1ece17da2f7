// Product cards: the form's checks, the request body, the table of prepared cards, card files.
#include "catalogue/Card.h"
#include "catalogue/CardFile.h"
#include "catalogue/TnvedTree.h"
#include "support/TestUtil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace catalogue;

namespace {

const QDate kToday(2026, 3, 5);

Card liquid()
{
    Card c = Card::opened(kToday);
    c.gtin = QStringLiteral("04600000000017");
    c.name = QStringLiteral("Жидкость \"Мята\"");
    c.volume = QStringLiteral("10,5");
    c.quantity = QStringLiteral("1");
    c.nicotine = QStringLiteral("20,5");
    c.aroma = QStringLiteral("МЕНТОЛОВЫЙ");
    return c;
}

QJsonObject parsed(const QString& json)
{
    QJsonParseError e;
    const QJsonDocument d = QJsonDocument::fromJson(json.toUtf8(), &e);
    EXPECT_EQ(e.error, QJsonParseError::NoError) << json.toStdString();
    return d.object();
}

QJsonObject attrById(const QJsonObject& card, int id)
{
    for (const QJsonValue& v : card.value("good_attrs").toArray())
        if (v.toObject().value("attr_id").toInt() == id)
            return v.toObject();
    return {};
}

QList<int> attrIds(const QJsonObject& card)
{
    QList<int> ids;
    for (const QJsonValue& v : card.value("good_attrs").toArray())
        ids << v.toObject().value("attr_id").toInt();
    return ids;
}

} // namespace

TEST(CatalogueCard, UnitCardBodyCarriesTheAttributesInTheirForm)
{
    Card c = liquid();
    c.excise = kNotExcisable;
    c.declaration = QStringLiteral("ЕАЭС N RU Д-RU.001");
    c.declarationDate = QDate(2024, 3, 1);
    const QString json = cardJson(c, 1);
    // The escapes the catalogue expects, as written.
    EXPECT_TRUE(json.contains(QStringLiteral("\"attr_value_type\":\"см\\u00B3\""))) << json.toStdString();
    EXPECT_TRUE(json.contains(QStringLiteral("\"мг\\/мл\"")));
    const QJsonObject o = parsed(json);
    EXPECT_EQ(o.keys().size(), 7);
    EXPECT_TRUE(json.startsWith(
        QStringLiteral("{\"gtin\":\"04600000000017\",\"moderation\":1,\"tnved\":\"2404120000\"")));
    EXPECT_EQ(o.value("categories").toArray().at(0).toInt(), 237327);
    EXPECT_EQ(o.value("good_name").toString(), c.name);
    EXPECT_EQ(attrById(o, 22488).value("attr_value").toString(), "10.5");
    EXPECT_EQ(attrById(o, 22488).value("attr_value_type").toString(), QStringLiteral("см³"));
    EXPECT_EQ(attrById(o, 23).value("attr_value").toString(), "20.5");
    EXPECT_EQ(attrById(o, 13796).value("attr_value").toString(),
              QStringLiteral("НЕ ЯВЛЯЕТСЯ ПОДАКЦИЗНЫМ ТОВАРОМ"));
    EXPECT_EQ(attrById(o, 2630).value("attr_value").toString(), "RU");
    EXPECT_EQ(attrById(o, 23557).value("attr_value").toString(),
              QStringLiteral("ЕАЭС N RU Д-RU.001:::2024-03-01"));
    EXPECT_EQ(attrIds(o), (QList<int>{12, 22488, 25, 3961, 677, 23, 13796, 2630, 23557}));
    EXPECT_TRUE(attrById(o, 12).value("attr_value").isString());
}

TEST(CatalogueCard, OtherTnvedHidesAromaAndNicotineAndUsesTheUnit)
{
    Card c = liquid();
    c.chooseTnved(kTnvedEntries[2]); // heated tobacco: no aroma, no nicotine
    c.aroma = QStringLiteral("МЕНТОЛОВЫЙ");
    c.nicotine = QStringLiteral("5");
    c.volume = QStringLiteral("20");
    c.volumeUnit = QStringLiteral("мл");
    c.excise = QStringLiteral("472 - Табак, предназначенный для потребления путем нагревания");
    const QJsonObject o = parsed(cardJson(c, 0));
    EXPECT_EQ(attrIds(o), (QList<int>{12, 15448, 25, 3961, 13796, 2630}));
    EXPECT_EQ(attrById(o, 15448).value("attr_value_type").toString(), QStringLiteral("мл"));
    EXPECT_EQ(attrById(o, 13796).value("attr_value").toString(), "472");
    EXPECT_EQ(o.value("categories").toArray().at(0).toInt(), 552595);
}

TEST(CatalogueCard, SetTechnicalAndChangedCardsHaveTheirOwnHeaders)
{
    Card set = liquid();
    set.sign = CardSign::Set;
    set.set = {{QStringLiteral("04600000000024"), QStringLiteral("2")},
               {QStringLiteral("04600000000031"), QStringLiteral("3")}};
    const QJsonObject s = parsed(cardJson(set, 0));
    EXPECT_EQ(s.keys(),
              (QStringList{"brand", "good_name", "gtin", "is_set", "moderation", "set_gtins", "tnved"}));
    EXPECT_EQ(s.value("is_set").toInt(), 1);
    EXPECT_EQ(s.value("set_gtins").toArray().at(1).toObject().value("quantity").toInt(), 3);
    EXPECT_TRUE(s.value("set_gtins").toArray().at(1).toObject().value("quantity").isDouble());

    Card tech = liquid();
    tech.sign = CardSign::Technical;
    const QJsonObject t = parsed(cardJson(tech, 0));
    EXPECT_FALSE(t.contains("gtin"));
    EXPECT_FALSE(t.contains("categories"));
    EXPECT_TRUE(cardJson(tech, 0).startsWith(QStringLiteral("{\"is_tech_gtin\":1,\"moderation\":0")));

    Card changed = liquid();
    changed.goodId = QStringLiteral("12345");
    const QString json = cardJson(changed, 1);
    EXPECT_TRUE(json.startsWith(QStringLiteral("{\"good_id\":12345,\"moderation\":1,\"good_name\":")))
        << json.toStdString();
    EXPECT_FALSE(parsed(json).contains("gtin"));
}

TEST(CatalogueCard, TypedTextStaysExactInTheBody)
{
    Card c = liquid();
    c.name = QStringLiteral("Путь C:\\жидкость \"А\"\tи\x01конец");
    c.brand = QStringLiteral("Бренд \\ \"Б\"");
    const QJsonObject o = parsed(cardJson(c, 0));
    EXPECT_EQ(o.value("good_name").toString(), c.name);
    EXPECT_EQ(o.value("brand").toString(), c.brand);
    EXPECT_TRUE(cardJson(c, 0).contains(QStringLiteral("\\\"А\\\"")));
}

TEST(CatalogueCard, ChecksRunInTheFormsOrder)
{
    struct Case
    {
        std::function<void(Card&)> change;
        QString message;
    };
    const QList<Case> cases{
        {[](Card& c) { c.tnved.clear(); }, "Необходимо выбрать ТН ВЭД товара"},
        {[](Card& c) { c.tnved = "240412"; }, "ТН ВЭД товара должен быть десятизначным"},
        {[](Card& c) { c.tnved = "24041200AB: x"; },
         "ТН ВЭД товара должен содержать десятизначное числовое значение"},
        {[](Card& c) {
             c.name = " ";
             c.brand.clear();
         },
         "Необходимо указать название товара"},
        {[](Card& c) {
             c.brand.clear();
             c.quantity.clear();
         },
         "Необходимо указать товарный знак"},
        {[](Card& c) {
             c.quantity.clear();
             c.volume.clear();
         },
         "Необходимо указать количество единиц в упаковке"},
        {[](Card& c) {
             c.volume.clear();
             c.nicotine.clear();
         },
         "Необходимо указать объем  жидкости"},
        {[](Card& c) {
             c.nicotine.clear();
             c.aroma.clear();
         },
         "Необходимо указать концентрацию никотина"},
        {[](Card& c) { c.aroma.clear(); }, "Необходимо выбрать аромат/вкус изделия"},
        {[](Card& c) {
             c.sign = CardSign::Set;
             c.name.clear();
         },
         "Необходимо указать название набора"},
        {[](Card& c) {
             c.sign = CardSign::Set;
             c.set = {{"04600000000024", "два"}};
         },
         "Количество в строке 1 состава набора должно быть целым числом больше нуля"},
        {[](Card& c) {
             c.chooseTnved(kTnvedEntries[0]);
             c.aroma.clear();
             c.nicotine.clear();
         },
         ""},
        {[](Card&) {}, ""},
    };
    for (const Case& k : cases) {
        Card c = liquid();
        k.change(c);
        EXPECT_EQ(cardProblem(c), k.message);
    }
}

TEST(CatalogueCard, TnvedRulesSetTheLists)
{
    const TnvedRules a = tnvedRules("2403999008");
    EXPECT_TRUE(a.categoriesLocked);
    EXPECT_EQ(a.categories, QStringList{"Нагреваемый табак"});
    EXPECT_EQ(a.okpd.size(), 3);
    EXPECT_FALSE(a.liquid);
    const TnvedRules b = tnvedRules("2404190009");
    EXPECT_TRUE(b.liquid);
    EXPECT_EQ(b.volumeUnits, QStringList{"см3"});
    EXPECT_EQ(b.okpd.size(), 2);
    EXPECT_EQ(b.excise.size(), 3);
    EXPECT_EQ(tnvedRules("2404190001").categories, QStringList{"Бестабачные смеси для кальяна"});
    EXPECT_EQ(tnvedRules("2403999009").categories.size(), 3);
    EXPECT_EQ(tnvedIndex("2404110009"), 3);
    EXPECT_EQ(tnvedIndex(kTnvedEntries[6] + "  "), 6);
    EXPECT_EQ(tnvedIndex("3303000000"), -1);
}

TEST(CatalogueCard, BatchRowsPutTheKindLastAndCheckInOrder)
{
    QVector<QStringList> rows;
    Card c = liquid();
    rows << tkRow(c);
    Card second = liquid();
    second.name = QStringLiteral("Вторая");
    second.gtin.clear();
    second.country = QStringLiteral("Неизвестная страна");
    bool lost = false;
    rows << tkRow(second, &lost);
    EXPECT_TRUE(lost);
    EXPECT_EQ(rows[1][15], "");
    EXPECT_EQ(addRowProblem(rows, c), "Вы пытаетесь добавить товар, который уже есть в таблице");
    Card sameGtin = liquid();
    sameGtin.name = "Другое";
    EXPECT_EQ(addRowProblem(rows, sameGtin),
              "Вы пытаетесь добавить GTIN, который уже есть в таблице. Сгенерируйте новый!");

    rows[0][3] = QStringLiteral("Имя\\с\\чертой");
    QVector<QStringList> checked = rows;
    const BatchCheck b = checkBatch(checked);
    EXPECT_EQ(b.error, "");
    EXPECT_EQ(b.missingGtins, 1);
    EXPECT_EQ(checked[0][6], "10.5");
    EXPECT_EQ(checked[0][11], "20.5");
    EXPECT_EQ(checked[0][3], "Имя/с/чертой");
    const QJsonObject o = parsed(rowJson(checked[0], 0));
    EXPECT_EQ(attrIds(o).last(), 12);
    EXPECT_EQ(attrIds(o).first(), 22488);
    EXPECT_FALSE(attrIds(parsed(rowJson(checked[1], 0))).contains(2630));

    struct Case
    {
        std::function<void(QVector<QStringList>&)> change;
        QString message;
    };
    const QString fix = "Устраните ошибки и попробуйте снова";
    const QList<Case> cases{
        {[](QVector<QStringList>& r) {
             r[1][2].clear();
             r[0][1] = "1";
         },
         "Не во всех строках таблицы указана категория\r\nПервая строка с ошибкой = 2\r\n" + fix},
        {[](QVector<QStringList>& r) {
             r[0][1] = "240412";
             r[1][8].clear();
         },
         "Не все строки в таблице содержат корректный ТН ВЭД\r\n" + fix},
        {[](QVector<QStringList>& r) { r[1][7].clear(); },
         "Не во всех строках указано количество или единица его измерения (первая строка=2)\r\n" + fix},
        {[](QVector<QStringList>& r) { r[0][11].clear(); },
         "Не во всех строках указана концентрация никотина\r\n" + fix},
        {[](QVector<QStringList>& r) { r.resize(501, QStringList(r[0])); },
         "Количество карточек в одном пакете не может превышать 500\r\nРазделите таблицу на части и "
         "попробуйте снова"},
    };
    for (const Case& k : cases) {
        QVector<QStringList> r = rows;
        k.change(r);
        const QVector<QStringList> before = r;
        EXPECT_EQ(checkBatch(r).error, k.message);
        EXPECT_EQ(r, before); // a refusal leaves the table as it was
    }
}

TEST(CatalogueCard, SimilarProductTakesTheGtinOfTheCode)
{
    QString error;
    EXPECT_EQ(similarProductGtin("046000000000170000000", &error), "04600000000017");
    EXPECT_EQ(similarProductGtin("0114600000000017215abcdefg93abcd", &error), "14600000000017");
    EXPECT_EQ(similarProductGtin("4600000000017", &error), "04600000000017");
    EXPECT_EQ(similarProductGtin("46000001", &error), "00000046000001");
    EXPECT_EQ(error, "");
    EXPECT_EQ(similarProductGtin("123456789012345678", &error), "");
    EXPECT_TRUE(error.startsWith("В ГС1 rus отсутствует информация о транспортных упаковках."));
}

TEST(CatalogueCardFile, ReadsKeysAsTheFormTakesThem)
{
    const QByteArray text = "\xEF\xBB\xBF"
                            "sign=Единица товара\r\n"
                            "kind=НАГРЕВАЕМЫЙ ТАБАК\r\n"
                            "tnved=2404110009\r\n"
                            "okpd2=12.00.19.600\r\n"
                            "excise=472\r\n"
                            "volume_unit=г\r\n"
                            "volume=15,5\r\n"
                            "quantity=20\r\n"
                            "name=Стики\r\n"
                            "brand=\r\n"
                            "declaration=Д-1\r\n"
                            "declaration_date=01.03.2024\r\n";
    const CardFile f = readCardFile(text, kToday);
    ASSERT_EQ(f.error, "");
    EXPECT_EQ(f.card.tnvedCode(), "2404110009");
    EXPECT_EQ(f.card.kind, "НАГРЕВАЕМЫЙ ТАБАК"); // named before the TN VED, kept after its rules ran
    EXPECT_TRUE(f.card.okpd2.startsWith("12.00.19.600 "));
    EXPECT_TRUE(f.card.excise.startsWith("472 - "));
    EXPECT_EQ(f.card.volumeUnit, "г");
    EXPECT_EQ(f.card.brand, "");
    EXPECT_EQ(f.card.country, kDefaultCountry); // left out: as the window opens
    EXPECT_EQ(f.card.declarationDate, QDate(2024, 3, 1));

    EXPECT_EQ(readCardFile("tnved=2404120000\nvolume_unit=г\n", kToday).error,
              "Значения \"г\" нет в списке поля volume_unit");
    EXPECT_EQ(readCardFile("colour=red\n", kToday).error, "Неизвестный ключ в файле карточки: colour");
    EXPECT_EQ(
        readCardFile("sign=Набор\nset=04600000000024;2\nset=04600000000031;1\n", kToday).card.set.size(), 2);
}

TEST(CatalogueCardFile, GeneratedGtinIsWrittenBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("card.txt");
    testutil::writeAll(path, "name=A\r\ngtin=\r\nbrand=B\r\n");
    ASSERT_TRUE(writeCardGtin(path, "04600000000017", nullptr));
    EXPECT_EQ(testutil::readAll(path), "name=A\r\ngtin=04600000000017\r\nbrand=B\r\n");
    testutil::writeAll(path, "name=A\n");
    ASSERT_TRUE(writeCardGtin(path, "04600000000024", nullptr));
    EXPECT_EQ(testutil::readAll(path), "name=A\ngtin=04600000000024\n");
}

// One directory for the reference tree and the introduction's check: each leaf under its own
// heading, no code twice, and every entry of the card form's list among the leaves.
TEST(CatalogueCard, TnvedDirectoryHoldsTheHeadingsAndEveryCardEntryOnce)
{
    const QList<TnvedHeading>& tree = tnvedTree();
    ASSERT_EQ(tree.size(), 3);
    QStringList codes;
    QStringList leaves;
    for (const TnvedHeading& h : tree) {
        codes << h.text.left(4);
        EXPECT_TRUE(tnvedNodeCode(h.text).isEmpty()) << h.text.toStdString();
        for (const QString& leaf : h.leaves) {
            EXPECT_TRUE(leaf.startsWith(h.text.left(4))) << leaf.toStdString();
            EXPECT_EQ(leaf.mid(10, 2), ": ") << leaf.toStdString();
            leaves << leaf;
        }
    }
    EXPECT_EQ(codes, (QStringList{"2402", "2403", "2404"}));
    QStringList leafCodes;
    for (const QString& leaf : leaves)
        leafCodes << tnvedNodeCode(leaf);
    EXPECT_EQ(leafCodes.removeDuplicates(), 0);
    for (const QString& entry : kTnvedEntries)
        EXPECT_TRUE(leaves.contains(entry)) << entry.toStdString();
    // The text above the tree still describes 2403 and 2404 only.
    EXPECT_TRUE(tnvedReferenceText().contains(tree[1].text));
    EXPECT_TRUE(tnvedReferenceText().contains(tree[2].text));
    EXPECT_FALSE(tnvedReferenceText().contains("2402"));
}
