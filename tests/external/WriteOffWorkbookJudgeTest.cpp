// The write-off upload workbook judged by openpyxl: sheet, bold centred header, bordered codes
// with GS written as _x001D_, A4 landscape.
#include "circulation/WriteOff.h"
#include "support/TestUtil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
const char* kReader = R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
col = [ws.cell(row=r, column=1) for r in range(1, ws.max_row + 1)]
print(json.dumps({"sheets": wb.sheetnames, "values": [c.value for c in col],
                  "bold": col[0].font.b, "align": col[0].alignment.horizontal,
                  "borders": [c.border.left.style for c in col[1:]],
                  "landscape": ws.page_setup.orientation, "paper": ws.page_setup.paperSize,
                  "columns": ws.max_column}, ensure_ascii=False))
)";
} // namespace

TEST(WriteOffWorkbookJudge, OpenpyxlReadsTheHeaderAndEveryCode)
{
    QTemporaryDir dir;
    const QString gsCode = QStringLiteral("010460123456789321ab") + QChar(0x1D) + QStringLiteral("cd");
    const QStringList codes = {QStringLiteral("04601234567893abcdefg"), gsCode};
    const QString path = dir.filePath(circulation::writeOffFileName(codes, "7707083893") + ".xlsx");
    ASSERT_TRUE(circulation::saveWriteOffXlsx(codes, 220, path).ok);
    testutil::writeAll(dir.filePath("read.py"), kReader);
    const auto r = testutil::run({dir.filePath("read.py"), path}, testutil::python());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(o["sheets"].toArray(), QJsonArray{"Список кодов"});
    EXPECT_EQ(o["values"].toArray(),
              (QJsonArray{"Код идентификации", "04601234567893abcdefg", "010460123456789321ab_x001D_cd"}));
    EXPECT_TRUE(o["bold"].toBool());
    EXPECT_EQ(o["align"].toString(), "center");
    EXPECT_EQ(o["borders"].toArray(), (QJsonArray{"thin", "thin"}));
    EXPECT_EQ(o["landscape"].toString(), "landscape");
    EXPECT_EQ(o["paper"].toInt(), 9);
    EXPECT_EQ(o["columns"].toInt(), 1);
}
