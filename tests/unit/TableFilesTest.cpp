#include "codes/Barcode.h"
#include "codes/CodeFiles.h"
#include "codes/CodeRules.h"
#include "codes/CodeTable.h"
#include "codes/RowColours.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

TEST(SplitCodeFile, BlocksOfExactSizeWithPaddedNumbers)
{
    struct C
    {
        int lines, size, parts;
        const char* first;
        const char* last;
    };
    for (const C& c : std::vector<C>{{10000, 5000, 2, "_N1.csv", "_N2.csv"},
                                     {10001, 5000, 3, "_N1.csv", "_N3.csv"},
                                     {12, 1, 12, "_N01.csv", "_N12.csv"}}) {
        SCOPED_TRACE(c.lines);
        QTemporaryDir dir;
        QByteArray bytes;
        for (int i = 0; i < c.lines; ++i)
            bytes += "code" + QByteArray::number(i) + (i % 7 == 0 ? "\r\n\r\n" : "\n");
        const QString path = dir.filePath("Коды маркировки большой.csv");
        testutil::writeAll(path, bytes);
        const codes::SplitResult r = codes::splitCodeFile(path, c.size);
        EXPECT_EQ(r.status, codes::SplitResult::Ok);
        EXPECT_EQ(r.partsWritten, c.parts);
        const QString stem = dir.filePath("Коды маркировк");
        EXPECT_TRUE(QFile::exists(stem + c.first));
        EXPECT_TRUE(QFile::exists(stem + c.last));
        const QByteArray last = testutil::readAll(stem + c.last);
        EXPECT_EQ(last.count('\n'), c.lines - (c.parts - 1) * c.size);
        EXPECT_FALSE(last.contains("\r\n\r\n"));
    }
    QTemporaryDir dir;
    testutil::writeAll(dir.filePath("empty.csv"), "\r\n\r\n");
    EXPECT_EQ(codes::splitCodeFile(dir.filePath("empty.csv"), 5000).status, codes::SplitResult::ReadFailed);
    EXPECT_EQ(codes::splitCodeFile(dir.filePath("absent.csv"), 5000).status, codes::SplitResult::ReadFailed);
}

TEST(RowColours, LaterTestsOverrideEarlierOnes)
{
    CodeTable t;
    QStringList row(17);
    row[1] = "code";
    auto with = [&](int col3, const QString& s3, int col4 = -1, const QString& s4 = {}) {
        QStringList r = row;
        if (col3 >= 0)
            r[col3] = s3;
        if (col4 >= 0)
            r[col4] = s4;
        t.setRows({r, row});
        return rowColours(t, 0, 1).background;
    };
    EXPECT_FALSE(with(-1, {}).isValid());
    EXPECT_EQ(with(4, "КИТУ"), QColor(0xEC, 0xE2, 0xFE));
    EXPECT_EQ(with(16, "НАНЕСЕН"), QColor(0xFF, 0xFF, 0xAA));
    EXPECT_EQ(with(16, "ЛИШНИЙ", 4, "КИТУ"), QColor(0xFF, 0xFF, 0xAA));
    EXPECT_EQ(with(3, "СПИСАН"), QColor(0xFF, 0xAA, 0xAA));
    EXPECT_EQ(with(16, "В ОБОРОТЕ"), QColor(0xCC, 0xFF, 0xCC));
    EXPECT_EQ(with(3, "НАЙДЕН", 16, "НАНЕСЕН"), QColor(0xCC, 0xFF, 0xCC));
    EXPECT_EQ(with(3, "ERROR", 16, "В ОБОРОТЕ"), QColor(Qt::red));
    EXPECT_EQ(with(16, "НЕ НАЙДЕН"), QColor(Qt::red));
    EXPECT_EQ(with(16, "Ожидает приемку", 3, "ERROR"), QColor(0xED, 0xEF, 0xFE));
    EXPECT_EQ(with(3, "ВЫБЫЛ", 16, "СПИСАН"), QColor(0xFF, 0xDD, 0xDD));
    // The current row of a filled table is yellow with red text whatever its status.
    t.setRows({row, row});
    t.setCell(1, 3, "ERROR");
    EXPECT_EQ(rowColours(t, 1, 1).background, QColor(Qt::yellow));
    EXPECT_EQ(rowColours(t, 1, 1).text, QColor(Qt::red));
    // Fewer than four columns: no status colours.
    CodeTable small;
    small.setRows({{"", "a", "b"}, {"", "c", "d"}});
    EXPECT_FALSE(rowColours(small, 0, 1).background.isValid());
}

TEST(TableText, PrintsKindHeadersAndRows)
{
    CodeTable t;
    EXPECT_EQ(codes::tableAsText(t),
              QByteArray("kind\tCZ\n№\tКИ (код идентификации)\tКлюч\n").replace("№", "№"));
    t.setKind("TACK");
    t.setRows({{"", "A", QString(codes::GS) + "93x"}});
    EXPECT_EQ(QString::fromUtf8(codes::tableAsText(t)).toStdString(),
              QStringLiteral("kind\tTACK\n№\tКИ (код идентификации)\tКлюч\n1\tA\t\x1D"
                             "93x\n")
                  .toStdString());
}

TEST(Barcode, Gs1DataBecomesBracketedAis)
{
    const QString G(codes::GS);
    EXPECT_EQ(barcode::gs1Bracketed("0104601234567893215Ab!xyz" + G + "8005123456" + G + "93dGx4"),
              "[01]04601234567893[21]5Ab!xyz[8005]123456[93]dGx4");
    EXPECT_EQ(barcode::gs1Bracketed("00046012345678901234"), "[00]046012345678901234");
    EXPECT_EQ(barcode::gs1Bracketed("xx"), "");
    const barcode::Symbol gs1 =
        barcode::dataMatrix(QString(codes::FNC1) + "0104601234567893215Ab!xyz" + G + "93dGx4");
    ASSERT_TRUE(gs1.ok()) << gs1.error.toStdString();
    EXPECT_EQ(gs1.image.width(), gs1.image.height());
    // The finder pattern: a solid left column and bottom row.
    for (int i = 0; i < gs1.image.width(); ++i) {
        EXPECT_EQ(qGray(gs1.image.pixel(0, i)), 0) << i;
        EXPECT_EQ(qGray(gs1.image.pixel(i, gs1.image.height() - 1)), 0) << i;
    }
    const barcode::Symbol plain = barcode::dataMatrix("04601234567893ABCDEFG12345678");
    ASSERT_TRUE(plain.ok());
    // EAN-13: 95 modules, 30 bars (guards, 12 digits of two bars each, centre guard).
    const barcode::Symbol ean = barcode::ean13("460123456789");
    ASSERT_TRUE(ean.ok());
    int bars = 0;
    for (int x = 0; x < ean.image.width(); ++x)
        if (qGray(ean.image.pixel(x, 0)) < 128 && (x == 0 || qGray(ean.image.pixel(x - 1, 0)) >= 128))
            ++bars;
    EXPECT_EQ(bars, 30);
}
