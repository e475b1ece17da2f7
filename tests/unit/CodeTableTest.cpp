#include "codes/CodeTable.h"

#include <gtest/gtest.h>

namespace {
QVector<QStringList> rowsOf(const QStringList& ids)
{
    QVector<QStringList> rows;
    for (const QString& id : ids)
        rows.append({QString(), id, QStringLiteral("k") + id});
    return rows;
}
QStringList column(const CodeTable& t, int c)
{
    QStringList out;
    for (const QStringList& r : t.rows())
        out << r.value(c);
    return out;
}
} // namespace

TEST(CodeTable, StartsWithOneEmptyRowAndThreeColumns)
{
    CodeTable t;
    EXPECT_EQ(t.rowCount(), 1);
    EXPECT_FALSE(t.isFilled());
    EXPECT_EQ(t.headers(), (QStringList{"№", "КИ (код идентификации)", "Ключ"}));
    EXPECT_EQ(t.width(0), 62);
    EXPECT_EQ(t.width(2), 790);
    EXPECT_EQ(t.kind(), "CZ");
    t.appendRow({"", "A", "k"});
    EXPECT_EQ(t.rowCount(), 1);
    EXPECT_EQ(t.cell(0, 0), "1");
}

TEST(CodeTable, SortIsDescendingByteWiseWithWholeRowTies)
{
    CodeTable t;
    t.setRows(rowsOf({"b", "A", "a", "b", "Ё", "Я"}));
    t.sortByColumn(1);
    // Windows-1251 bytes: Я=0xDF, Ё=0xA8, then ASCII; equal "b" rows ordered by row text descending.
    EXPECT_EQ(column(t, 1), (QStringList{"Я", "Ё", "b", "b", "a", "A"}));
    EXPECT_EQ(column(t, 0), (QStringList{"1", "2", "3", "4", "5", "6"}));
    EXPECT_EQ(t.cell(2, 2), "kb");
}

TEST(CodeTable, DuplicatesWalkFollowsAnswers)
{
    using A = CodeTable::DuplicateAnswer;
    {
        CodeTable t;
    t.setRows(rowsOf({"x", "y", "x", "y", "x"}));
        QList<CodeTable::DuplicateQuestion> asked;
        const int n = t.findDuplicates(1, [&](const auto& q) {
            asked << q;
            return A::Stop;
        });
        EXPECT_EQ(n, 1);
        EXPECT_EQ(asked.size(), 1);
        EXPECT_EQ(t.rowCount(), 5);
        EXPECT_EQ(asked[0].cell, "y");
    }
    {
        CodeTable t;
    t.setRows(rowsOf({"x", "y", "x", "y", "x"}));
        int asked = 0;
        const int n = t.findDuplicates(1, [&](const auto&) {
            ++asked;
            return A::DeleteAll;
        });
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(n, 3);
        EXPECT_EQ(column(t, 1), (QStringList{"y", "x"}));
        EXPECT_EQ(column(t, 0), (QStringList{"1", "2"}));
    }
    {
        CodeTable t;
    t.setRows(rowsOf({"x", "y", "x", "y"}));
        QList<A> answers{A::Keep, A::Delete};
        t.findDuplicates(1, [&](const auto&) { return answers.takeFirst(); });
        EXPECT_EQ(column(t, 1), (QStringList{"y", "y", "x"}));
    }
    {
        CodeTable t;
    t.setRows(rowsOf({"a", "a", "a", "b"}));
        EXPECT_EQ(t.findDuplicates(1), 2);
        EXPECT_EQ(column(t, 1), (QStringList{"b", "a"}));
    }
}

TEST(CodeTable, DeletingRowsAndRanges)
{
    CodeTable one;
    one.setRows(rowsOf({"a"}));
    EXPECT_EQ(one.deleteRow(0), 0);
    EXPECT_EQ(one.rowCount(), 1);
    EXPECT_FALSE(one.isFilled());
    EXPECT_EQ(one.cell(0, 0), "");

    CodeTable t;
    t.setRows(rowsOf({"a", "b", "c", "d"}));
    EXPECT_EQ(t.deleteRow(3), 2);
    EXPECT_EQ(t.deleteRow(1), 1);
    EXPECT_EQ(column(t, 1), (QStringList{"a", "c"}));
    EXPECT_EQ(column(t, 0), (QStringList{"1", "2"}));

    CodeTable r;
    r.setRows(rowsOf({"a", "b", "c", "d", "e"}));
    r.setCell(0, 5, "extra");
    r.deleteRange(2, 4);
    EXPECT_EQ(column(r, 1), (QStringList{"a", "e"}));
    r.deleteRange(1, 2);
    EXPECT_FALSE(r.isFilled());
    EXPECT_EQ(r.columnCount(), 3);
}

TEST(CodeTable, FindSearchesColumnsFromOne)
{
    CodeTable t;
    t.setRows(rowsOf({"abc", "xyz", "abd"}));
    t.setCell(1, 3, "НАЙДЕН");
    EXPECT_EQ(t.find("ab", 0), 0);
    EXPECT_EQ(t.find("ab", 1), 2);
    EXPECT_EQ(t.find("ab", 3), -1);
    EXPECT_EQ(t.find("НАЙ", 0), 1);
    EXPECT_EQ(t.find("AB", 0), -1);
    EXPECT_EQ(t.find("1", 0), -1); // the row number is not searched
    EXPECT_EQ(t.find("kxyz", 0), 1);
}

TEST(CodeTable, ChecksMarkErrorRows)
{
    const QString gs(QChar(0x1D));
    CodeTable t;
    t.setRows({{"", "AB C", gs + "8005123456" + gs + "93ab"},
               {"", "ABC", gs + "8005123456" + "93ab"},
               {"", "ABC", "12345678"},
               {"", "AB#", "x123456789"}});
    EXPECT_EQ(t.checkCharset(), "1, 4, ");
    EXPECT_EQ(t.cell(0, 3), "ERROR");
    EXPECT_EQ(t.cell(1, 3), "");
    CodeTable k;
    k.setRows(t.rows());
    EXPECT_EQ(k.checkTailSeparators(), "2, 4, ");
    // A short key that starts with GS has no 12th place to look at.
    CodeTable shortKey;
    shortKey.setRows({{"", "ABC", gs + "80051234"}, {"", "ABC", gs + "8005123456"}});
    EXPECT_EQ(shortKey.checkTailSeparators(), "1, 2, ");
}
