// The packing tab's files judged by outside readers: the aggregation workbook by openpyxl (and
// read back by our own workbook import), the upload files by xmllint.
#include "circulation/AggregationDocuments.h"
#include "circulation/PackTable.h"
#include "codes/CodeTable.h"
#include "codes/XlsxTableReader.h"
#include "support/TestUtil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace circulation;

namespace {
// Judges the packing tab's files with outside readers. The aggregation workbook from
// saveAggregationXlsx is dumped to JSON by the embedded Python script kReader through openpyxl:
// sheet names, every cell of the first sheet with None as an empty string, page orientation, paper
// size and column B width. The same file is then read back through xlsx::readSheet and
// aggregationRowsOfSheet and must give the same packs. The aggregation, transformation and
// disaggregation XML files must each pass xmllint, including one code with characters that XML
// must escape.
const char* kReader = R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
cells = [[c.value if c.value is not None else "" for c in row] for row in ws.iter_rows()]
print(json.dumps({"sheets": wb.sheetnames, "cells": cells, "landscape": ws.page_setup.orientation,
                  "paper": ws.page_setup.paperSize, "widthB": ws.column_dimensions["B"].width},
                 ensure_ascii=False))
)";
} // namespace

TEST(PackingFilesJudge, AggregationWorkbookReadsBackAsTheSamePacks)
{
    QTemporaryDir dir;
    CodeTable t;
    const QString gs(QChar(0x1D));
    // Three unit codes, two in SSCC ...012 and one in ...029; only the first carries a GS tail.
    fillMultiPack(t,
                  {{"0104601234567893215abc001", gs + "93dGVz", "00046012345000000012", ""},
                   {"0104601234567893215abc002", "", "00046012345000000012", ""},
                   {"0104601234567893215abc003", "", "00046012345000000029", ""}},
                  "Упаковки SSCC");
    const QString path = dir.filePath("Таблица для агрегации.xlsx");
    ASSERT_TRUE(saveAggregationXlsx(t, path).ok);
    testutil::writeAll(dir.filePath("read.py"), kReader);
    const auto r = testutil::run({dir.filePath("read.py"), path}, testutil::python());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(o["sheets"].toArray().first().toString(), "Описания упаковок");
    const QJsonArray cells = o["cells"].toArray();
    ASSERT_EQ(cells.size(), 3); // no header row
    EXPECT_EQ(cells[0].toArray()[0].toString(), "0104601234567893215abc001");
    // The sheet's column order is code, SSCC, tail, which differs from the order the rows were
    // given in.
    EXPECT_EQ(cells[0].toArray()[1].toString(), "00046012345000000012");
    // As the expected text shows, the GS control character is stored as the escape _x001D_, which
    // openpyxl returns as literal text.
    EXPECT_EQ(cells[0].toArray()[2].toString(), "_x001D_93dGVz");
    EXPECT_EQ(o["landscape"].toString(), "landscape");
    EXPECT_EQ(o["paper"].toInt(), 9);

    // The tab's own import takes it back as the same packs.
    const auto sheet = xlsx::readSheet(path, "Описания упаковок");
    ASSERT_TRUE(sheet.has_value());
    CodeTable back;
    fillMultiPack(back, aggregationRowsOfSheet(sheet->rows), "Упаковки SSCC");
    const QVector<Pack> packs = packsOfTable(back);
    // The two distinct SSCCs give two packs, and the first holds the two codes that share ...012.
    ASSERT_EQ(packs.size(), 2);
    EXPECT_EQ(packs[0].items.size(), 2);
}

TEST(PackingFilesJudge, UploadFilesAreWellFormedXml)
{
    if (!testutil::haveProgram("xmllint"))
        GTEST_SKIP() << "xmllint missing";
    QTemporaryDir dir;
    // The first code holds "<" and "]]>", so the writer must escape them whether it uses entities
    // or CDATA sections.
    const QStringList codes = {"0104601234567893215a<c]]>1", "0104601234567893215abc002"};
    const QVector<QByteArray> files = {aggregationXml("7707083893", {{"00046012345000000012", codes}}),
                                       transformationXml("7707083893", true, codes, "046012345000000012"),
                                       disaggregationXml("7707083893", "046012345000000012")};
    for (int i = 0; i < files.size(); ++i) {
        const QString path = dir.filePath(QStringLiteral("f%1.xml").arg(i));
        testutil::writeAll(path, files[i]);
        const auto r = testutil::run({"--noout", path}, "xmllint");
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    // The XPath string of the first cis element is the parsed text, so matching the raw code shows
    // the escaping round-trips.
    const auto r = testutil::run({"--xpath", "string(//cis[1])", dir.filePath("f0.xml")}, "xmllint");
    EXPECT_EQ(QString::fromUtf8(r.out).trimmed(), codes[0]);
}
