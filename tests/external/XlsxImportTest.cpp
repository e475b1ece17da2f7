// XLSX tables: what the table saves comes back; workbooks of other programs are read too;
// broken and hostile workbooks give the message.
#include "codes/CodeFiles.h"
#include "codes/CodeImport.h"
#include "codes/CodeRules.h"
#include "codes/CodeTable.h"
#include "support/TestUtil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString GS = QString(codes::GS);

// The system's Python carries python3-openpyxl; a python3 earlier on PATH may not.
QString pythonProgram()
{
    static const QString program = [] {
        for (const QString& p : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")})
            if (testutil::run({"-c", "import openpyxl"}, p, 30000).exitCode == 0)
                return p;
        return QString();
    }();
    return program;
}

bool python(const QString& script)
{
    const testutil::RunResult r = testutil::run({"-c", script}, pythonProgram(), 120000);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return r.exitCode == 0;
}

} // namespace

TEST(XlsxImport, SavedTableComesBackWithHeadersAndGs)
{
    QTemporaryDir dir;
    CodeTable table;
    table.reset(
        {"№", "КИ (код идентификации)", "Ключ", "Статус", "Наименование"}, {62, 260, 790, 80, 120},
        {{"", "0104600000000017215abcdef", GS + "8005123456" + GS + "93ab12", "НАЙДЕН", "Сигареты \"Ява\""},
         {"", "0104600000000024215bcdefg", GS + "93cd34", "", "<&>"}});
    const QString path = dir.filePath("table.xlsx");
    ASSERT_TRUE(codes::saveTableXlsx(table, path).ok);

    const codes::ImportedTable t = codes::importXlsxTable(path);
    ASSERT_TRUE(t.ok) << t.error.toStdString();
    EXPECT_FALSE(t.statusBar);
    EXPECT_EQ(t.kind, QStringLiteral("CZ"));
    CodeTable back;
    codes::applyImport(back, t);
    EXPECT_EQ(back.headers(), table.headers());
    EXPECT_EQ(back.rows(), table.rows());
}

TEST(XlsxImport, ForeignWorkbookFirstSheetOnly)
{
    if (pythonProgram().isEmpty())
        GTEST_SKIP() << "python3-openpyxl missing";
    QTemporaryDir dir;
    const QString path = dir.filePath("foreign.xlsx");
    // openpyxl: shared strings, numbers, an empty cell, a gap row, 105 columns, a second sheet.
    ASSERT_TRUE(python(QStringLiteral(R"(
import openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Коды'
ws.append(['№', 'КИ', 'Ключ', 'Цена'] + ['h%d' % i for i in range(4, 105)])
ws.append([1, '0104600000000017215abcdef', '_x001D_93ab12', 123.45])
ws.append([2, '0104600000000024215bcdefg', None, 4601234567890])
ws.cell(row=5, column=2, value='0104600000000031215cdefgh')
ws.cell(row=5, column=104, value='far')
other = wb.create_sheet('Другой')
other.append(['не', 'этот'])
wb.save(r'%1')
)")
                           .arg(path)));
    const codes::ImportedTable t = codes::importXlsxTable(path);
    ASSERT_TRUE(t.ok) << t.error.toStdString();
    ASSERT_EQ(t.headers.size(), 100); // at most 100 columns
    EXPECT_EQ(t.headers.mid(0, 4), (QStringList{"№", "КИ", "Ключ", "Цена"}));
    ASSERT_EQ(t.rows.size(), 3); // the empty row 4 is left out
    EXPECT_EQ(t.rows[0].mid(0, 4), (QStringList{"1", "0104600000000017215abcdef", GS + "93ab12", "123.45"}));
    EXPECT_EQ(t.rows[1].mid(0, 4), (QStringList{"2", "0104600000000024215bcdefg", "", "4601234567890"}));
    EXPECT_EQ(t.rows[2][1], QStringLiteral("0104600000000031215cdefgh"));
}

TEST(XlsxImport, InlineStringsAndSheetOrderFromTheWorkbook)
{
    if (pythonProgram().isEmpty())
        GTEST_SKIP() << "python3-openpyxl missing";
    QTemporaryDir dir;
    const QString path = dir.filePath("inline.xlsx");
    // A minimal workbook as some exporters write it: inline strings, rich runs, no shared
    // strings, the first sheet stored as sheet2.xml.
    ASSERT_TRUE(python(QStringLiteral(R"(
import zipfile
z = zipfile.ZipFile(r'%1', 'w', zipfile.ZIP_DEFLATED)
z.writestr('[Content_Types].xml', '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>')
z.writestr('xl/workbook.xml', '<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="A" sheetId="1" r:id="rId7"/><sheet name="B" sheetId="2" r:id="rId1"/></sheets></workbook>')
z.writestr('xl/_rels/workbook.xml.rels', '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="x" Target="worksheets/sheet1.xml"/><Relationship Id="rId7" Type="x" Target="/xl/worksheets/sheet2.xml"/></Relationships>')
z.writestr('xl/worksheets/sheet1.xml', '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>wrong sheet</t></is></c></row></sheetData></worksheet>')
z.writestr('xl/worksheets/sheet2.xml', '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
  '<row><c t="inlineStr"><is><t>N</t></is></c><c t="inlineStr"><is><t>Code</t></is></c><c t="inlineStr"><is><t>Key</t></is></c></row>'
  '<row><c><v>1</v></c><c t="inlineStr"><is><r><t>0104600000000017</t></r><r><t xml:space="preserve">215abcdef</t></r></is></c><c t="str"><v>_X001d_93ab12</v></c><c t="b"><v>1</v></c></row>'
  '</sheetData></worksheet>')
z.close()
)")
                           .arg(path)));
    const codes::ImportedTable t = codes::importXlsxTable(path);
    ASSERT_TRUE(t.ok) << t.error.toStdString();
    EXPECT_EQ(t.headers.mid(0, 3), (QStringList{"N", "Code", "Key"}));
    ASSERT_EQ(t.rows.size(), 1);
    EXPECT_EQ(t.rows[0], (QStringList{"1", "0104600000000017215abcdef", GS + "93ab12", "1"}));
}

TEST(XlsxImport, BrokenAndHostileWorkbooksGiveTheMessage)
{
    QTemporaryDir dir;
    CodeTable table;
    table.setRows({{"", "0104600000000017215abcdef", ""}});
    const QString good = dir.filePath("good.xlsx");
    ASSERT_TRUE(codes::saveTableXlsx(table, good).ok);
    const QByteArray bytes = testutil::readAll(good);

    QStringList bad;
    const auto add = [&](const char* name, const QByteArray& content) {
        const QString p = dir.filePath(QLatin1String(name));
        testutil::writeAll(p, content);
        bad << p;
    };
    add("truncated.xlsx", bytes.left(bytes.size() / 2));
    add("text.xlsx", "this is not a zip file at all\n");
    add("empty.xlsx", "");
    bad << dir.filePath("missing.xlsx");
    if (!pythonProgram().isEmpty()) {
        // A sheet of 300 MB of blanks packed into a few hundred kilobytes, and a workbook whose
        // entries claim sizes far beyond what they hold.
        const QString bomb = dir.filePath("bomb.xlsx"), liar = dir.filePath("liar.xlsx"),
                      lol = dir.filePath("lol.xlsx");
        ASSERT_TRUE(python(QStringLiteral(R"(
import zipfile, struct
z = zipfile.ZipFile(r'%1', 'w', zipfile.ZIP_DEFLATED)
z.writestr('xl/workbook.xml', '<workbook/>')
with z.open('xl/worksheets/sheet1.xml', 'w', force_zip64=True) as f:
    f.write(b'<worksheet><sheetData>')
    chunk = b' ' * (1 << 20)
    for i in range(300):
        f.write(chunk)
    f.write(b'</sheetData></worksheet>')
z.close()
data = bytearray(open(r'%2', 'rb').read())
i = 0
while True:
    i = data.find(b'PK\x03\x04', i)
    if i < 0: break
    data[i+22:i+26] = struct.pack('<I', 0xFFFFFFF0)
    i += 4
i = 0
while True:
    i = data.find(b'PK\x01\x02', i)
    if i < 0: break
    data[i+24:i+28] = struct.pack('<I', 0xFFFFFFF0)
    i += 4
open(r'%3', 'wb').write(data)
ents = '<!ENTITY a0 "lollollollol">' + ''.join('<!ENTITY a%d "%s">' % (i, ('&a%d;' % (i - 1)) * 10) for i in range(1, 10))
z = zipfile.ZipFile(r'%4', 'w', zipfile.ZIP_DEFLATED)
z.writestr('xl/worksheets/sheet1.xml', '<?xml version="1.0"?><!DOCTYPE w [' + ents + ']><worksheet><sheetData>'
           '<row r="1"><c r="A1" t="inlineStr"><is><t>&a9;</t></is></c></row></sheetData></worksheet>')
z.close()
)")
                               .arg(bomb, good, liar, lol)));
        bad << bomb << liar << lol;
    }
    for (const QString& p : bad) {
        const codes::ImportedTable t = codes::importXlsxTable(p);
        EXPECT_FALSE(t.ok) << p.toStdString();
        EXPECT_TRUE(t.clearOnError);
        EXPECT_EQ(t.error, QStringLiteral("Ошибка! Не удалось открыть таблицу excel"));
    }
}
