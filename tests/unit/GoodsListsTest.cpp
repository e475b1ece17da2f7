// The fixed lists of the GTIN description window.
#include "catalogue/GoodsLists.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>

using namespace catalogue;

TEST(GoodsLists, Okpd2ListsHoldTheWholeSubClassesInCodeOrder)
{
    struct Case
    {
        int group;
        qsizetype count;
        QString first;
        QString lastCode;
        QString prefix;
    };
    const Case cases[] = {
        {0, 15, "14.11.10.111 Пальто и плащи мужские из кожи", "14.11.10.190", "14.11.10.1"},
        {4, 56, "13.92.12.111 Простыни из хлопчатобумажных тканей", "13.92.14.120", "13.92.1"},
    };
    const QRegularExpression entry(QStringLiteral("^(\\d\\d\\.\\d\\d\\.\\d\\d\\.\\d\\d\\d) \\S.*$"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        const QStringList* list = okpd2ForGroup(c.group);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->size(), c.count);
        EXPECT_EQ(list->first(), c.first);
        EXPECT_TRUE(list->last().startsWith(c.lastCode + QLatin1Char(' ')));
        QStringList codes;
        for (const QString& e : *list) {
            const QRegularExpressionMatch m = entry.match(e);
            ASSERT_TRUE(m.hasMatch()) << e.toStdString();
            EXPECT_TRUE(e.startsWith(c.prefix)) << e.toStdString();
            codes << m.captured(1);
        }
        EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
        EXPECT_EQ(std::adjacent_find(codes.begin(), codes.end()), codes.end());
    }
    EXPECT_TRUE(linenOkpd2().contains("13.92.12.113 Наволочки из хлопчатобумажных тканей"));
    EXPECT_TRUE(linenOkpd2().contains("13.92.12.154 Комплекты постельного белья из синтетических тканей"));
    EXPECT_TRUE(linenOkpd2().contains("13.92.12.191 Простыни из прочих тканей"));
    EXPECT_TRUE(leatherOkpd2().contains("14.11.10.112 Куртки мужские из кожи"));
    for (int group : {1, 2, 3}) // these groups keep whatever list is there
        EXPECT_EQ(okpd2ForGroup(group), nullptr);
    EXPECT_EQ(goodsGroups().size(), 5);
    EXPECT_EQ(textileKinds().size(), 33);
    EXPECT_EQ(textileKinds().last(), "НЕТ В СПРАВОЧНИКЕ");
}

TEST(GoodsLists, ColoursAreUpperCaseAlphabeticalAndSizesNumberedConsecutively)
{
    const QStringList& colours = goodsColours();
    EXPECT_TRUE(colours.contains("БЕЖЕВЫЙ"));
    EXPECT_TRUE(colours.contains("БЕЛЫЙ"));
    EXPECT_TRUE(std::is_sorted(colours.begin(), colours.end()));
    EXPECT_EQ(std::adjacent_find(colours.begin(), colours.end()), colours.end());
    for (const QString& c : colours)
        EXPECT_EQ(c, c.toUpper());

    const QStringList& sizes = goodsSizes();
    ASSERT_GT(sizes.size(), 20);
    EXPECT_EQ(sizes.first(), "<390000071> 16");
    EXPECT_TRUE(sizes.contains("<390000072> 18"));
    const QRegularExpression entry(QStringLiteral("^<(\\d{9})> (\\S.*)$"));
    QStringList plain;
    for (int i = 0; i < sizes.size(); ++i) {
        const QRegularExpressionMatch m = entry.match(sizes[i]);
        ASSERT_TRUE(m.hasMatch()) << sizes[i].toStdString();
        EXPECT_EQ(m.captured(1).toInt(), 390000071 + i);
        // The description file keeps what follows the 12 characters of the bracketed number.
        EXPECT_EQ(sizes[i].mid(12), m.captured(2));
        plain << m.captured(2);
    }
    EXPECT_EQ(plain.removeDuplicates(), 0);
}
