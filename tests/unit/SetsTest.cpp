// Sets of nicotine products without a network: set codes and their GTIN, the composition read
// from catalogue answers, matching items, the print run, the GIS MT answers and the documents.
#include "circulation/Sets.h"
#include "codes/CodeTable.h"
#include "core/Cp1251.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace circulation;

namespace {

const QChar GS(0x1D);
const QString kSetGtin = QStringLiteral("4601234500009"); // 13 digits inside the set code
const QString kA = QStringLiteral("04601234500016");
const QString kB = QStringLiteral("04601234500023");

QString setCode(int i, const QString& gtin13 = kSetGtin)
{
    return QStringLiteral("010") + gtin13 + QStringLiteral("21S%1").arg(i, 6, 10, QLatin1Char('0')) + GS +
           QStringLiteral("93abcd");
}
QString itemOf(const QString& gtin, int i)
{
    return QStringLiteral("01") + gtin + QStringLiteral("21i%1").arg(i, 6, 10, QLatin1Char('0'));
}

QString card(bool set, const QString& name, const QJsonArray& parts = {})
{
    QJsonObject c{{"good_name", name}, {"is_set", set}};
    if (set)
        c.insert("set_gtins", parts);
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{"result", QJsonArray{c}}}).toJson(QJsonDocument::Compact));
}

QJsonObject part(const QJsonValue& gtin, const QJsonValue& quantity)
{
    return QJsonObject{{"gtin", gtin}, {"quantity", quantity}};
}

SetGrid gridOf(const QStringList& codes)
{
    SetGrid g;
    for (const QString& c : codes)
        g.append(setRowOf(c));
    return g;
}

// Items with keys, as a code file leaves them.
void fillItems(CodeTable& t, const QStringList& ids)
{
    QVector<QStringList> rows;
    for (const QString& id : ids)
        rows.append({QString(), id, GS + QStringLiteral("93k") + id.right(3)});
    t.reset(CodeTable::kDefaultHeaders, CodeTable::kDefaultWidths, rows);
}

} // namespace

TEST(Sets, SetCodeKeepsItsIdentificationPartAndGtin)
{
    struct Case
    {
        QString code, id, key;
    };
    const QString c25 = QStringLiteral("0104601234500009215abcdef");
    const QList<Case> cases = {
        {c25, c25, {}},
        {c25 + GS + "93abcd", c25, GS + QStringLiteral("93abcd")},
        {c25 + "93abcd", c25, QStringLiteral("93abcd")}, // GS lost on the way
        {c25 + "xyzabc", c25 + "xyzabc", {}},            // 31 characters of something else
    };
    for (const Case& c : cases) {
        const SetRow r = setRowOf(c.code);
        EXPECT_EQ(r.code, c.id) << c.code.toStdString();
        EXPECT_EQ(r.key, c.key) << c.code.toStdString();
    }
    EXPECT_EQ(setGtin(c25), QStringLiteral("4601234500009"));
}

TEST(Sets, ReadsSetCodeFilesDroppingShortLinesAndTheBom)
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a.csv");
    testutil::writeAll(a, "\xEF\xBB\xBF" + setCode(1).toLatin1() + "\r\nshort line\r\n\r\n" +
                              setCode(2).toLatin1() + "\n");
    const SetCodeFiles read = readSetCodeFiles({a});
    EXPECT_TRUE(read.error.isEmpty());
    EXPECT_EQ(read.codes, QStringList({setCode(1), setCode(2)}));
    EXPECT_EQ(readSetCodeFiles({a, dir.filePath("none.csv")}).error,
              QStringLiteral("Не удалось открыть файл с кодами наборов"));
}

TEST(Sets, OneCatalogueReadPerRunOfOneGtinAndPlacesByQuantity)
{
    const QString other = QStringLiteral("4601234599999");
    SetGrid grid = gridOf({setCode(1), setCode(2), setCode(3, other), setCode(4)});
    QStringList asked;
    const bool any = identifySets(grid, [&](const QString& gtin) {
        asked << gtin;
        if (gtin == other)
            return ProductAnswer{true, card(false, "Жидкость")};
        return ProductAnswer{
            true, card(true, "Набор \"Лето\"", {part(kA, 2), part("", 3), part(kB, "x"), part(kB, 0)})};
    });
    EXPECT_TRUE(any);
    // Rows 1 and 2 share one read; row 4 follows another GTIN and is asked again.
    EXPECT_EQ(asked, QStringList({kSetGtin, other, kSetGtin}));
    EXPECT_EQ(grid[0].gtins, QStringList({kA, kA, kB, kB})); // unreadable quantities count once
    EXPECT_EQ(grid[1].gtins, grid[0].gtins);
    EXPECT_EQ(grid[1].name, QStringLiteral("Набор \"Лето\""));
    EXPECT_EQ(grid[2].status, kSetErrorWord);
    EXPECT_EQ(grid[2].name, QStringLiteral("Жидкость"));
    EXPECT_TRUE(grid[2].gtins.isEmpty());

    SetGrid missing = gridOf({setCode(1)});
    EXPECT_FALSE(identifySets(missing, [](const QString&) { return ProductAnswer{false, {}}; }));
    EXPECT_EQ(missing[0].status, kSetErrorWord);
    EXPECT_EQ(missing[0].name, kSetNameMissing);
    EXPECT_EQ(setGridRows(missing).first(),
              QStringList({"1", setRowOf(setCode(1)).code, GS + QStringLiteral("93abcd"), kSetErrorWord,
                           kSetNameMissing}));
}

TEST(Sets, MatchingTakesCodesInTableOrderAndAnIncompleteSetGivesThemBack)
{
    SetGrid grid = gridOf({setCode(1), setCode(2)});
    identifySets(grid, [](const QString&) {
        return ProductAnswer{true, card(true, "Набор", {part(kA, 2), part(kB, 1)})};
    });
    // Two sets want A, A, B each; three A and two B are there: the second set lacks an A.
    CodeTable table;
    fillItems(table, {itemOf(kB, 1), itemOf(kA, 1), itemOf(kA, 2), itemOf(kB, 2), itemOf(kA, 3)});
    const QVector<int> unused = matchItems(grid, table);
    EXPECT_EQ(grid[0].matched, QStringList({itemOf(kA, 1), itemOf(kA, 2), itemOf(kB, 1)}));
    EXPECT_TRUE(grid[0].isSet());
    EXPECT_EQ(grid[1].status, kSetErrorWord);
    EXPECT_EQ(setCount(grid), 1);
    // The codes the failed set took are not lost.
    EXPECT_EQ(unused, QVector<int>({3, 4}));
    EXPECT_EQ(partialSetsQuestion(1, 2),
              QStringLiteral(
                  "ВНИМАНИЕ!!!\r\nПолучится сформировать 1 наборов из 2 возможных\r\nСоздаем 1 наборов?"));

    // The print run: the set code whole, then each item with its key; split back by length.
    const QStringList run = setPrintSequence(grid, table);
    ASSERT_EQ(run.size(), 4);
    EXPECT_EQ(run[0], setCode(1));
    EXPECT_EQ(run[1], table.cell(1, 1) + table.cell(1, 2));
    fillSetPrintTable(table, run);
    EXPECT_EQ(table.kind(), kKindNabor);
    EXPECT_EQ(table.rowCount(), 4);
    EXPECT_EQ(table.cell(0, 1), setCode(1)); // 32 characters: not one of the split lengths
    EXPECT_EQ(table.cell(3, 0), QStringLiteral("4"));

    // Matching again starts from the GTINs, not from the codes of the last run.
    SetGrid again = grid;
    again[1].status = kSetWord;
    CodeTable more;
    fillItems(more,
              {itemOf(kA, 7), itemOf(kA, 8), itemOf(kB, 7), itemOf(kA, 9), itemOf(kA, 10), itemOf(kB, 8)});
    EXPECT_TRUE(matchItems(again, more).isEmpty());
    EXPECT_EQ(setCount(again), 2);
}

TEST(Sets, PrintEntriesSplitByLength)
{
    const QString c21 = QStringLiteral("046012345000162ABCDEF");
    const QString c25 = QStringLiteral("0104601234500016215ABCDEF");
    const struct
    {
        QString entry, id, key;
    } cases[] = {
        {c21, c21, {}},
        {c25, c25, {}},
        {c21 + "AAAA", c21, "AAAA"},
        {c21 + "abcdefgh", c21, "abcdefgh"},
        {c25 + GS + "93abcd" + "xxxx", c25, GS + QStringLiteral("93abcdxxxx")},
        {c25 + "123456789012345678", c25, "123456789012345678"},
        {c25 + GS + "93ab", c25 + GS + "93ab", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitPrintEntry(c.entry), QStringList({c.id, c.key})) << c.entry.toStdString();
}

TEST(Sets, PrintOrderColumnNumbersSetsAndTheirItems)
{
    CodeTable t;
    QVector<QStringList> rows;
    for (const bool set : {true, false, false, true, false}) {
        QStringList r(25);
        r[1] = QStringLiteral("c");
        r[10] = set ? QStringLiteral("Набор (SET)") : QStringLiteral("Единица товара (пачка) (UNIT)");
        rows.append(r);
    }
    t.reset(QStringList(25), {}, rows);
    addPrintOrderColumn(t);
    ASSERT_EQ(t.columnCount(), 26);
    EXPECT_EQ(t.header(25), QStringLiteral("[Pr23]"));
    QStringList col;
    for (int r = 0; r < t.rowCount(); ++r)
        col << t.cell(r, 25);
    EXPECT_EQ(col, QStringList({"Набор 1", "1/1", "1/2", "Набор 2", "2/1"}));
    addPrintOrderColumn(t); // again: the same column
    EXPECT_EQ(t.columnCount(), 26);
}

TEST(Sets, SetCodeAnswersAreJudgedInOrder)
{
    auto info = [](const QString& type, const QString& status, bool child = false) {
        QJsonObject i{{"packageType", type}, {"status", status}};
        if (child)
            i.insert("child", QJsonArray{"x"});
        return QJsonObject{{"cisInfo", i}};
    };
    const QJsonObject ok = info("SET", "APPLIED");
    const struct
    {
        QJsonArray results;
        QString start;
    } cases[] = {
        {{ok, ok}, {}},
        {{}, "ОШИБКА!\r\nНе удалось получить информацию по наборам"},
        {{ok, info("UNIT", "EMITTED")}, "ОШИБКА!\r\nВ таблице наборов найдены коды единиц (всего 1 шт.)"},
        {{ok, info("SET", "EMITTED")}, "ОШИБКА!\r\nНе все коды в таблице наборов (всего 1 шт.) готовы"},
        {{info("SET", "INTRODUCED"), info("SET", "INTRODUCED")},
         "ОШИБКА!\r\nВсе коды в таблице наборов уже в обороте"},
        {{ok, info("SET", "INTRODUCED")},
         "ОШИБКА!\r\nЧасть кодов в таблице наборов (всего 1 шт.) уже в обороте"},
        {{info("SET", "APPLIED", true)}, "ОШИБКА!\r\nВсе коды наборов уже сформированы"},
        {{ok, info("SET", "APPLIED", true)}, "ОШИБКА!\r\nЧасть кодов наборов (всего 1 шт.) уже сформирована"},
    };
    for (const auto& c : cases) {
        const QString problem = setCodesAnswerProblem(c.results);
        if (c.start.isEmpty())
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
        else
            EXPECT_TRUE(problem.startsWith(c.start)) << problem.toStdString();
    }
}

TEST(Sets, ItemStatusesAfterTheCheck)
{
    CodeTable t;
    auto table = [&t](const QList<QStringList>& cells) -> const CodeTable& {
        QVector<QStringList> rows;
        for (const QStringList& c : cells) {
            QStringList r(25);
            r[1] = QStringLiteral("i");
            r[3] = c.value(0);
            r[4] = c.value(1);
            r[10] = c.value(2);
            rows.append(r);
        }
        t.reset(QStringList(25), {}, rows);
        return t;
    };
    bool applied = false;
    const QString in = QStringLiteral("В ОБОРОТЕ");
    EXPECT_TRUE(itemStatusProblem(table({{in}, {in}}), &applied).isEmpty());
    // GIS MT's EMITTED reads "ВЫПУЩЕН" in the table; it still means "wait a minute".
    EXPECT_TRUE(itemStatusProblem(table({{in}, {"ВЫПУЩЕН"}}), &applied).contains("в статусе ЭМИТИРОВАН"));
    EXPECT_TRUE(itemStatusProblem(table({{"НАНЕСЕН"}, {"НАНЕСЕН"}}), &applied).startsWith("ВНИМАНИЕ!"));
    EXPECT_TRUE(applied);
    EXPECT_EQ(itemStatusProblem(table({{"СПИСАН"}, {in}, {"НАНЕСЕН"}, {"СПИСАН"}}), &applied),
              QStringLiteral("ОШИБКА! В таблице найдены коды в статусе НАНЕСЕН, СПИСАН\r\nУдалите эти коды и "
                             "попробуйте заново"));
    EXPECT_FALSE(applied);
    EXPECT_TRUE(
        itemStatusProblem(table({{in, "УПАКОВАН! ATK=x"}}), &applied).contains("уже состоящие в наборе"));
    EXPECT_TRUE(
        itemStatusProblem(table({{in, "", "Набор (SET)"}}), &applied).contains("найдены коды наборов"));
}

TEST(Sets, DocumentsHoldCompleteSetsWithEveryValueEscaped)
{
    SetGrid grid = gridOf({QStringLiteral("0104601234500009215a\"b\\cd"), setCode(2)});
    grid[0].status = kSetWord;
    grid[0].gtins = {kA, kA};
    grid[0].matched = {itemOf(kA, 1) + "\"", itemOf(kA, 2) + GS};
    grid[1].status = kSetErrorWord;
    const QJsonObject body = QJsonDocument::fromJson(setsAggregationBody("7707083893", grid)).object();
    EXPECT_EQ(body.value("participantId").toString(), QStringLiteral("7707083893"));
    const QJsonArray units = body.value("aggregationUnits").toArray();
    ASSERT_EQ(units.size(), 1);
    const QJsonObject u = units[0].toObject();
    EXPECT_EQ(u.keys().size(), 5);
    EXPECT_EQ(u.value("aggregationType").toString(), QStringLiteral("SETS_AGGREGATION"));
    EXPECT_EQ(u.value("aggregatedItemsCount").toInt(), 2);
    EXPECT_EQ(u.value("aggregationUnitCapacity").toInt(), 2);
    EXPECT_EQ(u.value("sntins").toArray()[1].toString(), itemOf(kA, 2) + GS);
    EXPECT_EQ(u.value("unitSerialNumber").toString(), grid[0].code);
    EXPECT_TRUE(setsAggregationBody("1", grid).startsWith("{\"participantId\":\"1\",\"aggregationUnits\":[{"
                                                          "\"aggregationType\":\"SETS_AGGREGATION\","));

    const QString xml = QString::fromUtf8(setsXml("7707083893", grid));
    EXPECT_EQ(xml, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                  "<unit_pack action_id=\"30\" version=\"1\">\r\n"
                                  "<organisation>\r\n<id_info>\r\n<LP_info LP_TIN=\"7707083893\"/>\r\n"
                                  "</id_info>\r\n</organisation>\r\n"
                                  "<pack_content>\r\n<pack_code><![CDATA[") +
                       grid[0].code + "]]></pack_code>\r\n      <cis><![CDATA[" + grid[0].matched[0] +
                       "]]></cis>\r\n      <cis><![CDATA[" + grid[0].matched[1] +
                       "]]></cis>\r\n</pack_content>\r\n</unit_pack>\r\n");
    EXPECT_EQ(setsXmlName(" 7707083893", QDate(2026, 3, 5)),
              QStringLiteral("Наборы ИНН7707083893_05.03.2026"));

    const QJsonObject packed =
        QJsonDocument::fromJson(packedSetsBody(" 7707083893 ", {{QStringLiteral("set\"1"), {"a", "b\""}}}))
            .object();
    const QJsonObject pu = packed.value("aggregationUnits").toArray()[0].toObject();
    EXPECT_EQ(packed.value("participantId").toString(), QStringLiteral("7707083893"));
    EXPECT_EQ(pu.value("unitSerialNumber").toString(), QStringLiteral("set\"1"));
    EXPECT_EQ(pu.value("sntins").toArray().last().toString(), QStringLiteral("b\""));
}

TEST(Sets, FilesBesideTheProgramAreWindows1251)
{
    QTemporaryDir dir;
    const QDateTime now(QDate(2026, 12, 13), QTime(21, 5, 9));
    EXPECT_EQ(unusedSetCodesName(now),
              QStringLiteral("Не использованные в наборах коды_13.12.2026_21.05.09.txt"));
    EXPECT_EQ(setPrintCodesName(now), QStringLiteral("Коды для печати наборов_13.12.2026_21.05.09.txt"));
    const QString path =
        saveBesideProgram(dir.path(), unusedSetCodesName(now), {"a" + QString(GS) + "b", "Ж"});
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(testutil::readAll(path), QByteArray("a\x1D"
                                                  "b\r\n") +
                                           cp1251::encode("Ж") + "\r\n");
    EXPECT_TRUE(saveBesideProgram(dir.filePath("missing/folder"), "x.txt", {"a"}).isEmpty());
}
