// The saved workbook is judged by an outside reader (openpyxl).
#include "codes/CodeFiles.h"
#include "codes/CodeRules.h"
#include "codes/CodeTable.h"
#include "support/TestUtil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {
const char* kReader = R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
cells = [[c.value if c.value is not None else "" for c in row] for row in ws.iter_rows()]
out = {"sheets": wb.sheetnames, "cells": cells,
       "bold": ws["A1"].font.b, "centred": ws["A1"].alignment.horizontal,
       "border": ws["B2"].border.left.style,
       "landscape": ws.page_setup.orientation, "paper": ws.page_setup.paperSize,
       "company": wb.properties.creator is not None,
       "widthB": ws.column_dimensions["B"].width, "hiddenC": ws.column_dimensions["C"].width}
print(json.dumps(out, ensure_ascii=False))
)";
}

TEST(XlsxSave, OpenpyxlReadsTheSameCells)
{
    QTemporaryDir dir;
    CodeTable t;
    const QString G(codes::GS);
    t.reset({"№", "КИ (код идентификации)", "Ключ", "Статус"}, {62, 260, -1, 100},
            {{"", "0104601234567893215Ab!xyz", G + "8005123456" + G + "93dGx4", "В ОБОРОТЕ"},
             {"", "04601234567893ABCDEFG", "12345678", ""}});
    const QString path = dir.filePath("Описание кодов.xlsx");
    testutil::writeAll(path, "earlier");
    ASSERT_TRUE(codes::saveTableXlsx(t, path).ok);
    testutil::writeAll(dir.filePath("read.py"), kReader);
    const auto r = testutil::run({dir.filePath("read.py"), path}, testutil::python());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(o["sheets"].toArray().first().toString(), "Описания товаров");
    const QJsonArray cells = o["cells"].toArray();
    ASSERT_EQ(cells.size(), 3);
    EXPECT_EQ(cells[0].toArray()[1].toString(), "КИ (код идентификации)");
    EXPECT_EQ(cells[1].toArray()[0].toString(), "1");
    EXPECT_EQ(cells[1].toArray()[2].toString(), "_x001D_8005123456_x001D_93dGx4");
    EXPECT_EQ(cells[1].toArray()[3].toString(), "В ОБОРОТЕ");
    EXPECT_EQ(cells[2].toArray()[2].toString(), "12345678");
    EXPECT_TRUE(o["bold"].toBool());
    EXPECT_EQ(o["centred"].toString(), "center");
    EXPECT_EQ(o["border"].toString(), "thin");
    EXPECT_EQ(o["landscape"].toString(), "landscape");
    EXPECT_EQ(o["paper"].toInt(), 9);
    EXPECT_GT(o["widthB"].toDouble(), 30.0);
    EXPECT_EQ(o["hiddenC"].toDouble(), 0.0);

    // The Company property sits in docProps/app.xml.
    const auto unzip = testutil::run(
        {"-c", "import zipfile,sys; print(zipfile.ZipFile(sys.argv[1]).read('docProps/app.xml').decode())",
         path},
        testutil::python());
    EXPECT_TRUE(unzip.out.contains("<Company>Tarvenkol</Company>")) << unzip.out.toStdString();
}
