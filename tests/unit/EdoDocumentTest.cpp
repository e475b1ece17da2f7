// A UPD read back for the viewer: parties, composed addresses, lines and their codes; how codes
// are split for the table.
#include "edo/EdoDocument.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

using namespace edo;

TEST(EdoDocument, ReadsPartiesLinesAndCodesOfAWindows1251Upd)
{
    const ViewDocument d =
        parseDocument(testutil::readAll(QStringLiteral(TARVENKOL_FIXTURES "/edo/incoming_upd.xml")));
    EXPECT_TRUE(d.fileId.startsWith("ON_NSCHFDOPPR_2LT-7707083893"));
    EXPECT_EQ(d.caption(false), "  Счет-фактура № 77 от 01.02.2024");
    EXPECT_EQ(d.currency, "Валюта: российский рубль, 643");
    EXPECT_EQ(d.seller.name, "ООО \"Поставщик\"");
    EXPECT_EQ(d.seller.innKpp, "7700000000/770001001");
    EXPECT_EQ(d.seller.address, "Москва город, 125009, Москва, ул. Тверская, д.7");
    EXPECT_EQ(d.buyer.name, "Петров Пётр Петрович");
    EXPECT_EQ(d.buyer.innKpp, "500100732259");
    EXPECT_EQ(d.buyer.address, "г. Москва, ул. Лесная, д. 1");
    ASSERT_EQ(d.lines.size(), 3);
    EXPECT_EQ(lineCells(d.lines[0]),
              (QStringList{"3", "Сигареты \"Ява; классика\"", "796", "", "2", "   100.00", "   200.00", "22%",
                           "    44.00", "   244.00", "2"}));
    EXPECT_EQ(lineCells(d.lines[1])[8], "0,00"); // БезНДС
    EXPECT_EQ(d.codeCount(), 4);
    EXPECT_EQ(d.lines[2].codes, QStringList{"046000000000000017"});
    EXPECT_EQ(viewRegionName(92), "Севастополь город ");
    EXPECT_EQ(viewRegionName(80), "Не известный регион");
}

TEST(EdoDocument, CodesAreSplitAsEachCheckWantsThem)
{
    const QChar gs(29);
    const QString tail21 = QString(21, 'x');
    struct Case
    {
        QString code;
        CodeSplit split;
        QString kept, rest;
    };
    const QList<Case> cases = {
        {"0104600000000017215abc001", CodeSplit::Viewer, "0104600000000017215abc001", ""},
        {"0000000000000000000000abc", CodeSplit::Viewer, "000000000000000000000", "0abc"},
        {"0104600000000017215abc001XYZ", CodeSplit::Viewer, "0104600000000017215abc001", "XYZ"},
        {"short", CodeSplit::Viewer, "short", ""},
        {"0104600000000017215abc0010000000", CodeSplit::Sent, "0104600000000017215abc001000000", "0"},
        {"0104600000000017215abc001000000" + tail21, CodeSplit::Sent, "0104600000000017215abc001000000",
         gs + tail21.left(6) + gs + tail21.mid(6)},
        {"0104600000000017215abc001", CodeSplit::Sent, "0104600000000017215abc001", ""},
    };
    for (const Case& c : cases) {
        const auto [kept, rest] = splitCode(c.code, c.split);
        EXPECT_EQ(kept, c.kept) << c.code.toStdString();
        EXPECT_EQ(rest, c.rest) << c.code.toStdString();
    }
}
