/*
 * Exercises CodeTable, a grid of row number, identification code and key, and the CodeRows store.
 * A table never drops to zero rows: it starts with, and returns to, one unnumbered empty row that
 * the next appendRow fills in place. Column 0 holds position numbers that sorting, duplicate
 * removal and deletion rewrite, while a number set by hand stays until the next such rewrite.
 * Duplicate removal walks groups in descending order and can ask a callback what to do, and the
 * checks report bad rows as 1-based numbers.
 */
#include "codes/CodeTable.h"

#include <gtest/gtest.h>

namespace {
// Each row gets an empty number, the id, and the key "k" + id, so keys differ exactly when ids do.
QVector<QStringList> rowsOf(const QStringList& ids)
{
    QVector<QStringList> rows;
    for (const QString& id : ids)
        rows.append({QString(), id, QStringLiteral("k") + id});
    return rows;
}
// value(c) gives empty text for rows that have no column c.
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
    // Appending to the lone empty row fills it instead of adding a second row, and numbers it 1.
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
    // Sorting rewrites the numbers to match the new positions.
    EXPECT_EQ(column(t, 0), (QStringList{"1", "2", "3", "4", "5", "6"}));
    // Row 2 is one of the two "b" rows, and its key came through with it.
    EXPECT_EQ(t.cell(2, 2), "kb");
}

TEST(CodeTable, DuplicatesWalkFollowsAnswers)
{
    using A = CodeTable::DuplicateAnswer;
    {
        CodeTable t;
        t.setRows(rowsOf({"x", "y", "x", "y", "x"}));
        QList<CodeTable::DuplicateQuestion> asked;
        // The first question is about "y", the higher group in descending order. Stop ends the
        // walk with a count of 1, yet no row is removed.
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
        // A single DeleteAll answer settles every later group without asking: it removes one "y"
        // and two "x". The rows that are left are sorted and renumbered.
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
        // Keep leaves both "y" rows; the next question, about "x", is answered with Delete, which
        // removes the extra "x".
        t.findDuplicates(1, [&](const auto&) { return answers.takeFirst(); });
        EXPECT_EQ(column(t, 1), (QStringList{"y", "y", "x"}));
    }
    {
        CodeTable t;
        t.setRows(rowsOf({"a", "a", "a", "b"}));
        // With no callback, every duplicate is removed: two of the three "a" rows.
        EXPECT_EQ(t.findDuplicates(1), 2);
        EXPECT_EQ(column(t, 1), (QStringList{"b", "a"}));
    }
}

TEST(CodeTable, DeletingRowsAndRanges)
{
    CodeTable one;
    one.setRows(rowsOf({"a"}));
    // Deleting the only row returns 0 and leaves the unnumbered empty row.
    EXPECT_EQ(one.deleteRow(0), 0);
    EXPECT_EQ(one.rowCount(), 1);
    EXPECT_FALSE(one.isFilled());
    EXPECT_EQ(one.cell(0, 0), "");

    CodeTable t;
    t.setRows(rowsOf({"a", "b", "c", "d"}));
    // Deleting the last of four rows returns 2, and deleting index 1 of the three left returns 1;
    // both are indices of rows that remain.
    EXPECT_EQ(t.deleteRow(3), 2);
    EXPECT_EQ(t.deleteRow(1), 1);
    EXPECT_EQ(column(t, 1), (QStringList{"a", "c"}));
    EXPECT_EQ(column(t, 0), (QStringList{"1", "2"}));

    CodeTable r;
    r.setRows(rowsOf({"a", "b", "c", "d", "e"}));
    r.setCell(0, 5, "extra");
    // The bounds are 1-based and inclusive, so rows b, c and d go.
    r.deleteRange(2, 4);
    EXPECT_EQ(column(r, 1), (QStringList{"a", "e"}));
    r.deleteRange(1, 2);
    EXPECT_FALSE(r.isFilled());
    // Once every row is gone, the column count is back to 3, even though setCell(0, 5) had written
    // past column 2.
    EXPECT_EQ(r.columnCount(), 3);
}

TEST(CodeTable, FindSearchesColumnsFromOne)
{
    CodeTable t;
    t.setRows(rowsOf({"abc", "xyz", "abd"}));
    t.setCell(1, 3, "НАЙДЕН");
    // Returns the first row at or after the start whose columns from 1 onward contain the text.
    // The match is case-sensitive, and the result is -1 once no row is left.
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
    // Row 1 has a space and row 4 has a '#' in the id. Row 2's key lacks its second GS, and row
    // 4's key does not start with GS.
    t.setRows({{"", "AB C", gs + "8005123456" + gs + "93ab"},
               {"", "ABC", gs + "8005123456" + "93ab"},
               {"", "ABC", "12345678"},
               {"", "AB#", "x123456789"}});
    // The rows are listed 1-based, each followed by ", ", and bad rows get "ERROR" in a new column
    // 3.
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

TEST(CodeTable, DuplicateRemovalWithoutQuestionsKeepsWhatTheWalkKeeps)
{
    using A = CodeTable::DuplicateAnswer;
    // Groups spread over more than nine rows, so that "10" and "9" meet as row texts; ASCII
    // keys, keys that need converting, and row numbers written by hand.
    const QStringList ascii = {"x", "y", "x", "z", "y", "x", "w", "q", "x", "y", "z", "x", "q"};
    const QStringList cyrillic = {"ж", "Ё", "ж", "b", "Ё", "ж", "b", "ж", "a", "Ё", "ж"};
    for (const QStringList& ids : {ascii, cyrillic}) {
        for (bool ownNumbers : {false, true}) {
            CodeTable quiet, asked;
            quiet.setRows(rowsOf(ids));
            asked.setRows(rowsOf(ids));
            if (ownNumbers)
                for (int r = 0; r < quiet.rowCount(); ++r) {
                    // Since 7 and 13 share no factor, (r * 7) % 13 gives distinct numbers for up
                    // to 13 rows: 0, 7, 1, 8, 2, …
                    quiet.setCell(r, 0, QString::number((r * 7) % 13));
                    asked.setCell(r, 0, QString::number((r * 7) % 13));
                }
            const int n = quiet.findDuplicates(1);
            EXPECT_EQ(n, asked.findDuplicates(1, [](const auto&) { return A::DeleteAll; }));
            EXPECT_EQ(quiet.rows(), asked.rows()) << ids.join(' ').toStdString() << ownNumbers;
            // The returned count equals the number of rows removed.
            EXPECT_EQ(n, ids.size() - quiet.rowCount());
        }
    }
}

TEST(CodeTable, NumbersFollowPositionsUntilOneIsWritten)
{
    CodeTable t;
    t.setRows(rowsOf({"a", "b", "c"}));
    // The "zzz" passed in is replaced by the position number 4.
    t.appendRow({"zzz", "d", "kd"});
    EXPECT_EQ(column(t, 0), (QStringList{"1", "2", "3", "4"}));
    t.setCell(1, 0, "7");
    EXPECT_EQ(column(t, 0), (QStringList{"1", "7", "3", "4"}));
    t.appendRow({"", "e", "ke"});
    // After the hand-written 7, appending still numbers by position, giving 5.
    EXPECT_EQ(t.cell(4, 0), "5");
    // Sorting renumbers; ties of the key are broken by the written number.
    t.setCell(2, 1, "b");
    t.setCell(2, 0, "8");
    t.sortByColumn(1);
    EXPECT_EQ(column(t, 1), (QStringList{"e", "d", "b", "b", "a"}));
    EXPECT_EQ(t.cell(2, 2), "kc"); // the row numbered 8 before the one numbered 7
    EXPECT_EQ(column(t, 0), (QStringList{"1", "2", "3", "4", "5"}));
    // The lone empty row has no number; filling it through appendRow gives it one.
    CodeTable e;
    e.setCell(0, 1, "x");
    EXPECT_EQ(e.cell(0, 0), "");
    CodeTable f;
    f.appendRow({"", "x", ""});
    EXPECT_EQ(f.cell(0, 0), "1");
}

TEST(CodeRows, RewrittenCellsKeepTheirTextAcrossCompaction)
{
    // Three columns per row.
    CodeRows rows(3);
    for (int r = 0; r < 50; ++r)
        rows.append({QString(), QStringLiteral("id%1").arg(r), QString()});
    // Enough rewrites to leave far more dead text than live text behind.
    for (int round = 0; round < 4000; ++round)
        rows.setCell(round % 50, 2, QStringLiteral("ключ %1 ").arg(round).repeated(1 + round % 5));
    // Removes 5 rows starting at index 10, so original rows 10 to 14 go.
    rows.remove(10, 5);
    std::vector<qsizetype> backwards;
    for (qsizetype r = rows.size() - 1; r >= 0; --r)
        backwards.push_back(r);
    // The permutation lists positions from last to first, so the order is reversed.
    rows.reorder(backwards);
    ASSERT_EQ(rows.size(), 45);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // j = size − 1 − i is the position before reversing; positions from 10 on skip the 5
        // removed rows. For example, i = 0 gives j = 44 and r = 49.
        const int r = int(rows.size() - 1 - i) < 10 ? int(rows.size() - 1 - i) : int(rows.size() - 1 - i) + 5;
        // The 4000 rounds cycle over the 50 rows, so row r was last written in round 3950 + r. For
        // example, r = 49 gives round 3999, and 3999 % 5 = 4 means five repeats.
        const int lastRound = 3950 + r;
        EXPECT_EQ(rows.text(i, 1), QStringLiteral("id%1").arg(r));
        EXPECT_EQ(rows.text(i, 2), QStringLiteral("ключ %1 ").arg(lastRound).repeated(1 + lastRound % 5));
        // Column 0 was never written, so it still counts as empty after the rewrites, removal and
        // reordering.
        EXPECT_TRUE(rows.isEmptyCell(i, 0));
    }
}
