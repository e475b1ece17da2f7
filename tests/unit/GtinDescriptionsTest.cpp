// The per-participant GTIN description file.
#include "catalogue/GtinDescriptions.h"
#include "core/Cp1251.h"
#include "support/TestUtil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace catalogue;

namespace {

GtinDescription described()
{
    GtinDescription d;
    d.name = QStringLiteral("Жидкость");
    d.producerInn = QStringLiteral("7707083893");
    d.made = kNoMadeDate;
    return d;
}

} // namespace

TEST(GtinDescriptions, ChecksInTheWindowsOrder)
{
    GtinDescription d = described();
    EXPECT_EQ(GtinDescriptions::problem("", d), "Ошибка! Вы не указали GTIN");
    EXPECT_EQ(GtinDescriptions::problem("4600000000017", d),
              "Ошибка! Длина GTIN должна быть равна 14 символам");
    QString field;
    EXPECT_EQ(GtinDescriptions::problem("0460000000001A", d, &field),
              "Ошибка! GTIN должен состоять только из цифр");
    EXPECT_EQ(field, "gtin");
    EXPECT_EQ(GtinDescriptions::problem("046000000000١٧", d), "Ошибка! GTIN должен состоять только из цифр");
    d.name.clear();
    EXPECT_EQ(GtinDescriptions::problem("04600000000017", d), "Ошибка! Вы не указали наименование товара");
    d = described();
    d.producerInn = "7707083890";
    EXPECT_EQ(GtinDescriptions::problem("04600000000017", d, &field),
              "Ошибка! Вы указали некорректный ИНН производителя/импортера");
    EXPECT_EQ(field, "inn");

    QTemporaryDir dir;
    GtinDescriptions store(dir.path(), "7700000000");
    EXPECT_FALSE(store.save("4600000000017", described()).isEmpty());
    EXPECT_FALSE(QFile::exists(store.path())); // nothing written on a refusal
}

TEST(GtinDescriptions, WritesRealValuesInWindows1251AndKeepsAnEarlierPrice)
{
    QTemporaryDir dir;
    GtinDescriptions store(dir.path(), "7700000000");
    EXPECT_EQ(QFileInfo(store.path()).fileName(), "GTINTarvenkol_7700000000.ini");
    GtinDescription d = described();
    d.price = "12.5";
    d.kind = QStringLiteral("ПРОСТЫНЯ (бязь)");
    d.brand = kBrandPrompt;
    d.size = QStringLiteral("<390000071> 16");
    d.country = QStringLiteral("036: АВСТРАЛИЯ (AU|AUS)");
    d.text = {QStringLiteral("строка 1"), QStringLiteral("строка 2"), QStringLiteral("строка 3")};
    d.made = QDate(2025, 2, 3);
    d.extraNames[0] = "Сорт";
    d.extraValues[0] = "Высший";
    ASSERT_EQ(store.save("04600000000017", d), "");
    EXPECT_EQ(
        testutil::readAll(store.path()),
        cp1251::encode("[04600000000017]\r\nname=Жидкость\r\nproductTypeDesc=ПРОСТЫНЯ\r\nproductSize=16\r\n"
                       "country=АВСТРАЛИЯ\r\ninn=7707083893\r\nPrice=12,50\r\nDeskription_0=строка 1\r\n"
                       "Deskription_1=строка 2\r\nDeskription_2=строка 3\r\nDateMade=03.02.2025\r\n"
                       "edDp1Name=Сорт\r\nedDp1Value=Высший\r\n"));

    d.price = "0,00";
    d.text = {QStringLiteral("одна строка")};
    ASSERT_EQ(store.save("04600000000017", d), "");
    const auto back = store.find("04600000000017");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->price, "12,50");
    EXPECT_EQ(store.price("04600000000017"), "12,50");
    EXPECT_EQ(back->text, QStringList{"одна строка"}); // the stale lines went
    EXPECT_EQ(back->sno, "без НДС");
    EXPECT_EQ(store.name("04600000000017"), "Жидкость");

    GtinDescriptions other(dir.path(), "7707083893");
    EXPECT_EQ(other.name("04600000000017"), "");
    ASSERT_EQ(other.save("04600000000017", described()), "");
    EXPECT_NE(other.path(), store.path());

    EXPECT_TRUE(store.erase("04600000000017"));
    EXPECT_FALSE(store.find("04600000000017"));
    EXPECT_TRUE(store.gtins().isEmpty());
}

TEST(GtinDescriptions, PriceIsStoredWithACommaAndTwoDecimals)
{
    EXPECT_EQ(normalPrice("12.5"), "12,50");
    EXPECT_EQ(normalPrice("7"), "7,00");
    EXPECT_EQ(normalPrice("1,239"), "1,24");
    EXPECT_EQ(normalPrice("abc"), "abc");
}
