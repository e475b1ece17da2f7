/*
 * Checks the label printing path end to end, from code rows to what a scanner or PDF reader gets
 * back. LabelSource turns rows and LabelOptions into per-label values. Layouts, built in or loaded
 * from templates, place objects, and the renderer draws them as images, pages or PDF files. The
 * tests decode those again with ZXing or open them with Poppler to prove each code survived
 * intact. Test rows are laid out as ordinal, id and key, so columns 1 and 2 together are the full
 * code a symbol must carry. Geometry checks turn pixels back into millimetres at a known dpi.
 */
#include "codes/Barcode.h"
#include "codes/CodeRules.h"
#include "core/IniFile.h"
#include "labels/LabelLayout.h"
#include "labels/LabelRenderer.h"
#include "labels/LabelSource.h"
#include "labels/LabelTemplate.h"
#include "labels/PrintSettings.h"
#include "labels/Printers.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <ZXing/DecodeHints.h>
#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>
#include <poppler-qt6.h>

using namespace labels;

namespace {

// G holds the group separator as a one-character string, so it can be spliced into the keys below.
const QString G(codes::GS);
// A block code with AIs and its two GS separators (43 characters) and a pack code (29).
const QString kBlockId =
    QStringLiteral("0104601234567893") + QStringLiteral("21") + QStringLiteral("AbC!x+z");
// The key adds 18 characters: GS, "8005123456" (10), GS and "93dGx4" (6). With the 25-character id
// (16 + 2 + 7) that makes the 43.
const QString kBlockKey = G + QStringLiteral("8005123456") + G + QStringLiteral("93dGx4");
// The pack id has no AI prefix: 14 digits plus a 7-character serial, 21 in all. With the
// 8-character key the code has 29.
const QString kPackId = QStringLiteral("04601234567893") + QStringLiteral("XyZ-123");
const QString kPackKey = QStringLiteral("AB12cd34");

// Decoded text and symbology identifier. Both stay empty when nothing was found, which tests use
// to assert that no symbol was drawn.
struct Read
{
    QString text;
    QString symbology;
};

QString toQString(const std::wstring& t)
{
    return QString::fromStdWString(t);
}

// Decodes at most one symbol of the given format from a rendered image. It returns an empty Read
// when ZXing finds nothing valid.
Read readSymbol(const QImage& image, ZXing::BarcodeFormat format = ZXing::BarcodeFormat::DataMatrix)
{
    // Grayscale8 gives one byte per pixel, matching the Lum image format handed to ZXing.
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    // Only the requested format is tried, so an EAN-13 search is not confused by the DataMatrix on
    // the same label.
    hints.setFormats(format);
    // Qt pads each scanline, so bytesPerLine is passed as the row stride instead of assuming width
    // bytes per row.
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                int(gray.bytesPerLine()));
    const ZXing::Result r = ZXing::ReadBarcode(view, hints);
    if (!r.isValid())
        return {};
    return {toQString(r.text()), QString::fromStdString(r.symbologyIdentifier())};
}

// Builds rows of ordinal, id and key. The ordinal is out.size() + 1 taken before the append, so
// the first row is numbered "1".
QVector<QStringList> rows(const QList<QPair<QString, QString>>& codes)
{
    QVector<QStringList> out;
    for (const auto& [id, key] : codes)
        out.append({QString::number(out.size() + 1), id, key});
    return out;
}

// The box of dark pixels inside `area` (pixels), for measuring where a symbol was drawn.
QRect darkBox(const QImage& img, const QRect& area)
{
    // x1 stays -1 while no dark pixel has been seen, which the return tests to give an empty
    // QRect.
    int x0 = INT_MAX, y0 = INT_MAX, x1 = -1, y1 = -1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(img.pixel(x, y)) < 128) {
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
    // QRect(QPoint, QPoint) includes both corners, so callers add 1 to right() and bottom() to
    // reach the far edge.
    return x1 < 0 ? QRect() : QRect(QPoint(x0, y0), QPoint(x1, y1));
}

} // namespace

// Row 0 is the block code, which must read back as GS1 with FNC1 first. Row 1 is the pack code
// without AIs. Both must carry their keys and GS separators unchanged, at 600 dpi, in every
// built-in layout.
TEST(Labels, EveryBuiltinLayoutCarriesTheFullCode)
{
    const LabelSource src(rows({{kBlockId, kBlockKey}, {kPackId, kPackKey}}), LabelOptions{});
    for (int layout = 0; layout < kBuiltinCount; ++layout) {
        SCOPED_TRACE(layout);
        const LabelLayout l = builtinLayout(layout);
        const Read block = readSymbol(renderLabelImage(l, src, 0, 600));
        EXPECT_EQ(block.text, kBlockId + kBlockKey);
        EXPECT_EQ(block.symbology, QStringLiteral("]d2")) << "GS1 DataMatrix with FNC1 first";
        const Read pack = readSymbol(renderLabelImage(l, src, 1, 600));
        EXPECT_EQ(pack.text, kPackId + kPackKey);
        EXPECT_EQ(pack.symbology, QStringLiteral("]d1")) << "plain DataMatrix";
    }
}

// Prints labels 2 to 3 of a three-row run to PDF and checks that each page is one label of layout
// 2.
TEST(Labels, PdfRunReadsBackLabelByLabel)
{
    QTemporaryDir dir;
    const QVector<QStringList> r = rows({{kBlockId, kBlockKey}, {kPackId, kPackKey}, {kBlockId, kBlockKey}});
    const LabelSource src(r, LabelOptions{});
    PdfPrinters printers(dir.path());
    // An empty QString from print() means success; the written file is then found in
    // printers.jobs.
    ASSERT_EQ(printers.print(QStringLiteral("PDF"), builtinLayout(2), src, 2, 3), QString());
    std::unique_ptr<Poppler::Document> doc(Poppler::Document::load(printers.jobs.at(0).file));
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->numPages(), 2) << "pages 2-3 of the run";
    for (int p = 0; p < 2; ++p) {
        std::unique_ptr<Poppler::Page> page(doc->page(p));
        // 43 mm by 25 mm in PDF points is 43 / 25.4 × 72 ≈ 121.9 by 25 / 25.4 × 72 ≈ 70.9, checked
        // to half a point.
        EXPECT_NEAR(page->pageSizeF().width(), 43 / 25.4 * 72, 0.5);
        EXPECT_NEAR(page->pageSizeF().height(), 25 / 25.4 * 72, 0.5);
        const QImage img = page->renderToImage(600, 600);
        // Page p holds row p + 1 because the run starts at label 2. Columns 1 and 2 of that row
        // form the expected text.
        EXPECT_EQ(readSymbol(img).text, r[p + 1][1] + r[p + 1][2]);
    }
}

TEST(Labels, Layout2SymbolSitsWhereTheLayoutSays)
{
    const LabelSource src(rows({{kBlockId, kBlockKey}}), LabelOptions{});
    // At 1200 dpi one millimetre is about 47.2 px, so the 0.2 mm tolerance below allows about 9
    // px.
    const double dpi = 1200, perMm = dpi / 25.4;
    const QImage page = renderPageImage(builtinLayout(2), src, 0, dpi);
    EXPECT_NEAR(page.width() / perMm, 43, 0.05);
    EXPECT_NEAR(page.height() / perMm, 25, 0.05);
    // The search stops at 23 mm, so objects further right on the label are kept out of the
    // measured box.
    const QRect box = darkBox(page, QRect(0, 0, int(23 * perMm), page.height()));
    // The symbol must span 2.5 mm to 22.5 mm on both axes, a 20 mm square.
    EXPECT_NEAR(box.left() / perMm, 2.5, 0.2);
    EXPECT_NEAR(box.top() / perMm, 2.5, 0.2);
    EXPECT_NEAR((box.right() + 1) / perMm, 22.5, 0.2);
    EXPECT_NEAR((box.bottom() + 1) / perMm, 22.5, 0.2);
}

// pageCount rounds up: 144 labels need 2 sheets of 143, while the one-label layout 2 needs one
// page per label.
TEST(Labels, A4SheetHolds143LabelsPerPage)
{
    const LabelLayout sheet = builtinLayout(4);
    EXPECT_EQ(sheet.labelsPerPage(), 143);
    EXPECT_EQ(pageCount(sheet, 143), 1);
    EXPECT_EQ(pageCount(sheet, 144), 2);
    EXPECT_EQ(pageCount(builtinLayout(2), 144), 144);
    QVector<QStringList> many;
    for (int i = 0; i < 144; ++i)
        many.append({QString::number(i + 1), kBlockId, kBlockKey});
    const LabelSource src(many, LabelOptions{});
    const double dpi = 600, perMm = dpi / 25.4;
    const QImage page = renderPageImage(sheet, src, 0, dpi);
    // The last cell of the sheet (column 11, row 13) carries label 143.
    const QRect cell(int((5 + 10 * 18) * perMm), int((10 + 12 * 21) * perMm), int(18 * perMm),
                     int(14 * perMm));
    // Columns start at 5 mm with an 18 mm pitch and rows at 10 mm with a 21 mm pitch. Column 11
    // starts at 5 + 10 × 18 = 185 mm and row 13 at 10 + 12 × 21 = 262 mm, and the crop is 18 by 14
    // mm.
    EXPECT_EQ(readSymbol(page.copy(cell)).text, kBlockId + kBlockKey);
}

TEST(Labels, VariablesFollowTheRow)
{
    QVector<QStringList> r = rows({{kBlockId, kBlockKey}, {kPackId, kPackKey}, {kBlockId, kBlockKey}});
    for (int i = 0; i < r.size(); ++i) {
        // Column 0 is overwritten with 100, 101 and 102, so Nm is seen to read the row's own cell
        // rather than count labels.
        r[i][0] = QString::number(100 + i);
        r[i] << QStringLiteral("статус") << QStringLiteral("реквизит 1") << QStringLiteral("реквизит 2");
    }
    LabelOptions o;
    o.vid = QStringLiteral("Вид");
    o.prz = QStringLiteral("Производство");
    o.inn = QStringLiteral("7707083893");
    o.company = QStringLiteral("ООО Ромашка");
    LabelSource src(r, o);
    EXPECT_EQ(src.variable(2, QStringLiteral("Nm")), QStringLiteral("102"));
    // GTIN comes from the digits after AI 01 in the block code and from the first 14 characters of
    // the pack code. KM is the serial after AI 21, or the 7 characters that follow those 14.
    EXPECT_EQ(src.variable(0, QStringLiteral("GTIN")), QStringLiteral("04601234567893"));
    EXPECT_EQ(src.variable(0, QStringLiteral("KM")), QStringLiteral("AbC!x+z"));
    EXPECT_EQ(src.variable(1, QStringLiteral("GTIN")), QStringLiteral("04601234567893"));
    EXPECT_EQ(src.variable(1, QStringLiteral("KM")), QStringLiteral("XyZ-123"));
    // Bracketed names are replaced by option values. [Ost] is empty while remains is off, and the
    // lower-case [gtin] does not give the GTIN, so both leave nothing between the slashes.
    EXPECT_EQ(src.substitute(0, QStringLiteral("[Vid]/[Prz]/[INN]/[User]/[Ost]/[gtin]")),
              QStringLiteral("Вид/Производство/7707083893/ООО Ромашка//"));
    EXPECT_EQ(src.variable(0, QStringLiteral("Pr2")), QStringLiteral("реквизит 1")); // column 4
    EXPECT_EQ(src.variable(0, QStringLiteral("Pr3")), QStringLiteral("реквизит 2")); // column 5
    // A Pr number beyond the row's last column gives an empty string rather than failing.
    EXPECT_EQ(src.variable(0, QStringLiteral("Pr9")), QString());
    // Prz is not one of the Pr column variables; it reads the option.
    EXPECT_EQ(src.variable(0, QStringLiteral("Prz")), QStringLiteral("Производство"));
    o.numbering = false;
    o.remains = true;
    const LabelSource off(r, o);
    // Turning numbering off empties Nm, and turning remains on gives Ost its fixed text.
    EXPECT_EQ(off.variable(2, QStringLiteral("Nm")), QString());
    EXPECT_EQ(off.variable(2, QStringLiteral("Ost")), QStringLiteral("МАРКИРОВКА ОСТАТКОВ"));
    // Wide SSCC/GS1 fields of user layouts read column 1.
    const LabelSource sscc(rows({{QStringLiteral("00146012345678901234"), QString()}}), LabelOptions{});
    // The leading "00" of the 20-digit code is dropped, leaving 18 digits.
    EXPECT_EQ(sscc.variable(0, QStringLiteral("SSCC")), QStringLiteral("146012345678901234"));
}

TEST(Labels, EanOfBarCode1FollowsTheMode)
{
    // "1" after prefix "20" is padded to the 12-digit body 200000000001. The EAN-13 check digit
    // follows: 2×1 + 1×3 = 5, and 10 − 5 = 5.
    EXPECT_EQ(composeEan(QStringLiteral("20"), QStringLiteral("1")), QStringLiteral("2000000000015"));
    // The body steps to 200000000002 and the check digit is recomputed: 2 + 2×3 = 8, so the check
    // is 2.
    EXPECT_EQ(nextEan(QStringLiteral("2000000000015")), QStringLiteral("2000000000022"));
    const QVector<QStringList> r =
        rows({{kBlockId, kBlockKey}, {kBlockId, kBlockKey}, {kBlockId, kBlockKey}});
    LabelOptions o;
    o.userLayout = true;
    o.printEan = true;
    o.eanField = QStringLiteral("2000000000015");
    o.eanMode = EanMode::FromGtin;
    // FromGtin drops the leading zero of the 14-digit GTIN to get 13 digits.
    EXPECT_EQ(LabelSource(r, o).barcodeText(0), QStringLiteral("4601234567893"));
    o.eanMode = EanMode::Fixed;
    // Fixed prints eanField on every label, row 2 included.
    EXPECT_EQ(LabelSource(r, o).barcodeText(2), QStringLiteral("2000000000015"));
    o.eanMode = EanMode::Counted;
    const LabelSource counted(r, o);
    // Counted starts at eanField and steps once per row. Row 2 is two steps on: 200000000003 gives
    // 2 + 3×3 = 11, so the check digit is 9.
    EXPECT_EQ(counted.barcodeText(0), QStringLiteral("2000000000015"));
    EXPECT_EQ(counted.barcodeText(2), QStringLiteral("2000000000039"));
    // After this three-label run the stored value equals the last label's EAN, not the one after
    // it.
    EXPECT_EQ(counted.eanFieldAfterRun(), QStringLiteral("2000000000039"));
    o.eanMode = EanMode::Sscc;
    const LabelSource sscc(rows({{QStringLiteral("146012345678901234"), {}}, {QStringLiteral("12"), {}}}), o);
    // Sscc mode puts "00" before an 18-digit id. The 2-character id "12" gives "0", and the
    // DataMatrix carries the same 20 digits.
    EXPECT_EQ(sscc.barcodeText(0), QStringLiteral("00146012345678901234"));
    EXPECT_EQ(sscc.barcodeText(1), QStringLiteral("0"));
    EXPECT_EQ(sscc.dataMatrixData(0), QStringLiteral("00146012345678901234"));

    // Drawn on a user layout with an EAN-13 object, the bars read back as the digits.
    LabelLayout user = builtinLayout(kUserLayout);
    // Switching BarCode1 to EAN13 makes the user layout draw linear bars that the EAN-13 reader
    // can decode.
    for (LabelObject& obj : user.objects)
        if (obj.name == QLatin1String("BarCode1"))
            obj.symbology = QStringLiteral("EAN13");
    o.eanMode = EanMode::Fixed;
    o.eanField = QStringLiteral("4601234567893");
    const Read ean =
        readSymbol(renderLabelImage(user, LabelSource(r, o), 0, 600), ZXing::BarcodeFormat::EAN13);
    EXPECT_EQ(ean.text, QStringLiteral("4601234567893"));
    o.printEan = false; // unchecked: no linear barcode on the label
    EXPECT_EQ(readSymbol(renderLabelImage(user, LabelSource(r, o), 0, 600), ZXing::BarcodeFormat::EAN13).text,
              QString());
}

TEST(Labels, ValidityCheckListsBadRowsAndCutsLongLists)
{
    const QVector<QStringList> r = rows({{kBlockId, kBlockKey},
                                         {QStringLiteral("04601234567893XyZ-123"), QStringLiteral("AB12cd3")},
                                         {QStringLiteral("00146012345678901234"), {}},
                                         {kBlockId, QStringLiteral("8005123456")}});
    // Numbers are 1-based. Row 2's key is one character shorter than kPackKey, and row 4's key
    // lacks the GS parts and the 93 tail of kBlockKey. The SSCC in row 3 passes without a key.
    const QList<int> bad = unprintableRows(r);
    EXPECT_EQ(bad, (QList<int>{2, 4}));
    // The wording, the CRLF breaks and the double spaces around the list are compared exactly.
    EXPECT_TRUE(printImpossibleText(bad).startsWith(
        QStringLiteral("ПЕЧАТЬ НЕ ВОЗМОЖНА!\r\n\r\nВ кодах  2, 4,  обнаружены ошибки\r\n")));
    QList<int> many;
    for (int i = 1; i <= 30; ++i)
        many << i;
    // With 30 bad rows the list is cut after 15 numbers, and the total count follows it.
    const QString text = printImpossibleText(many);
    const QString list = QStringLiteral("1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15"); // 49 characters
    EXPECT_TRUE(text.contains(QStringLiteral("В кодах  ") + list +
                              QStringLiteral(" ... и других (всего 30) обнаружены ошибки")))
        << text.toStdString();
}

TEST(Labels, TemplatesRoundTripAndRefuseForeignFiles)
{
    QTemporaryDir dir;
    // A Cyrillic file name checks that both the path and the layout name taken from it survive the
    // round trip.
    const QString path = dir.filePath(QStringLiteral("Мой макет.fr3"));
    LabelLayout l = builtinLayout(5);
    ASSERT_EQ(saveTemplate(path, l), QString());
    const TemplateResult back = loadTemplate(path);
    ASSERT_TRUE(back.ok) << back.error.toStdString();
    // The loaded layout is named after the file's base name without its .fr3 suffix.
    EXPECT_EQ(back.layout.name, QStringLiteral("Мой макет"));
    EXPECT_NEAR(back.layout.page.width(), 58, 0.01);
    ASSERT_EQ(back.layout.objects.size(), l.objects.size());
    for (int i = 0; i < l.objects.size(); ++i) {
        EXPECT_EQ(back.layout.objects[i].name, l.objects[i].name);
        EXPECT_EQ(back.layout.objects[i].text, l.objects[i].text);
        EXPECT_EQ(back.layout.objects[i].fontPx, l.objects[i].fontPx);
        EXPECT_NEAR(back.layout.objects[i].rect.x(), l.objects[i].rect.x(), 0.01);
    }
    const LabelSource src(rows({{kBlockId, kBlockKey}}), LabelOptions{});
    // The reloaded layout must still render a symbol that reads back as the full code.
    EXPECT_EQ(readSymbol(renderLabelImage(back.layout, src, 0, 600)).text, kBlockId + kBlockKey);
    // The A4 sheet keeps its columns and 143 cells.
    ASSERT_EQ(saveTemplate(path, builtinLayout(4)), QString());
    EXPECT_EQ(loadTemplate(path).layout.labelsPerPage(), 143);

    const TemplateResult odd = readTemplate(
        "<?xml version=\"1.0\"?><TfrxReport><Datasets/><TfrxReportPage PaperWidth=\"30\" PaperHeight=\"20\">"
        "<TfrxMasterData Top=\"0\" Height=\"75.59\"><TfrxRichView Name=\"Rich1\" Left=\"1\" Top=\"1\" "
        "Width=\"5\" Height=\"5\"/>"
        "<TfrxMemoView Name=\"Memo1\" Left=\"0\" Top=\"0\" Width=\"50\" Height=\"20\" "
        "Text=\"[GTIN]\"><TfrxFormat/></TfrxMemoView>"
        "<TfrxShapeView Name=\"Shape1\" Left=\"2\" Top=\"2\" Width=\"40\" Height=\"30\" Shape=\"skEllipse\"/>"
        "<TfrxLineView Name=\"Line1\" Left=\"0\" Top=\"37.8\" Width=\"113.39\" Height=\"0\"/>"
        "</TfrxMasterData></TfrxReportPage></TfrxReport>",
        QStringLiteral("odd"));
    ASSERT_TRUE(odd.ok);
    // The rich view is skipped, so only the memo, the ellipse and the line remain.
    ASSERT_EQ(odd.layout.objects.size(), 3);
    EXPECT_EQ(odd.layout.objects[1].kind, LabelObject::Frame); // other shapes come out as frames
    EXPECT_EQ(odd.layout.objects[2].kind, LabelObject::Line);
    // Top="37.8" must load as y = 10, which is 37.8 / (96 / 25.4).
    EXPECT_NEAR(odd.layout.objects[2].rect.y(), 10, 0.01);
    // Each skipped or downgraded element adds one warning naming it.
    EXPECT_EQ(odd.warnings, (QStringList{QStringLiteral("Пропущен элемент TfrxRichView Rich1"),
                                         QStringLiteral("Фигура Shape1 печатается как рамка")}));

    // Truncated XML, JSON, HTML, a page of negative width and absurd height, and empty input must
    // each fail with a non-empty error.
    for (const QByteArray& bad :
         {QByteArray("<TfrxReport><TfrxReportPage PaperWidth=\"43\""), QByteArray("{\"json\": true}"),
          QByteArray("<html><body/></html>"),
          QByteArray("<TfrxReport><TfrxReportPage PaperWidth=\"-5\" PaperHeight=\"1e9\"/></TfrxReport>"),
          QByteArray()}) {
        const TemplateResult r = readTemplate(bad, QStringLiteral("bad"));
        EXPECT_FALSE(r.ok) << bad.constData();
        EXPECT_FALSE(r.error.isEmpty());
    }
}

TEST(Labels, SettingsDefaultsAndRoundTrip)
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("Tarvenkol.ini")));
    // An ini file that does not exist yet gives the defaults checked below.
    PrintSettings p = PrintSettings::read(ini);
    EXPECT_EQ(p.tipLabel, 0);
    EXPECT_EQ(p.tnved, 2);
    EXPECT_EQ(p.printStart, QStringLiteral("1"));
    EXPECT_TRUE(p.printCz && p.printNom && p.preview);
    ini.writeString(kPrintSection, QStringLiteral("TipLabel"), QStringLiteral("7"));
    ini.writeString(kPrintSection, QStringLiteral("PrintStop"), QString());
    // An out-of-range TipLabel of 7 falls back to 0, and an empty PrintStop reads as "1".
    EXPECT_EQ(PrintSettings::read(ini).tipLabel, 0);
    EXPECT_EQ(PrintSettings::read(ini).printStop, QStringLiteral("1"));
    p.tipLabel = 5;
    p.purpose = QStringLiteral("Сигареты");
    p.preview = false;
    p.path = QStringLiteral("/x/Шаблоны/a.fr3");
    ASSERT_TRUE(p.write(ini));
    const PrintSettings back = PrintSettings::read(ini);
    EXPECT_EQ(back.tipLabel, 5);
    EXPECT_EQ(back.purpose, QStringLiteral("Сигареты"));
    EXPECT_FALSE(back.preview);
    EXPECT_EQ(back.path, p.path);
    // A false preview is stored as the text "0".
    EXPECT_EQ(ini.readString(kPrintSection, QStringLiteral("Preview")), QStringLiteral("0"));

    ini.writeString(QStringLiteral("7707083893"), QStringLiteral("EAN13"), QStringLiteral("29"));
    // The stored "29" is not taken as an EAN, so reading that section returns kDefaultEan.
    EXPECT_EQ(EanSettings::read(ini, QStringLiteral("7707083893")).ean, kDefaultEan);
    // storeNextEan stores the successor of the given EAN, 2000000000022, under the empty section
    // key.
    EXPECT_TRUE(storeNextEan(ini, QString(), QStringLiteral("2000000000015")));
    EXPECT_EQ(EanSettings::read(ini, QString()).ean, QStringLiteral("2000000000022"));

    const QVector<QStringList> ok = {{"1", "a", "b", "4601234567893"}, {"2", "a", "b", "460123456789312"}};
    // The column at index 3 is checked. A 15-digit second row still passes, while a 12-digit cell
    // or one with a letter fails with its own message.
    EXPECT_EQ(checkEanColumn(ok, 3), QString());
    const QVector<QStringList> shortCell = {{"1", "a", "b", "460123456789"}};
    EXPECT_TRUE(
        checkEanColumn(shortCell, 3)
            .startsWith(QStringLiteral("Не все данные в выбранной Вами колонке равны 13 символам\r\n")));
    const QVector<QStringList> letters = {{"1", "a", "b", "46012345678X3"}};
    EXPECT_TRUE(checkEanColumn(letters, 3)
                    .startsWith(QStringLiteral("Выбранная Вами колонка содержит не числовые данные")));
}

TEST(Labels, DataThatCannotBeEncodedIsReportedNotLeftOut)
{
    // The barcode wrapper names what it could not encode; no data is not a fault.
    const struct
    {
        const char* what;
        barcode::Symbol symbol;
    } refused[] = {
        {"Cyrillic in a DataMatrix", barcode::dataMatrix(QStringLiteral("0104601234567893215Код"))},
        {"longer than a DataMatrix holds", barcode::dataMatrix(QString(4000, QLatin1Char('A')))},
        {"EAN-13 of letters", barcode::ean13(QStringLiteral("46012345ABCD9"))},
        {"EAN-13 too short", barcode::ean13(QStringLiteral("29"))},
    };
    // Each refusal must carry a message that starts by quoting the data, rather than silently
    // giving no symbol.
    for (const auto& c : refused) {
        EXPECT_FALSE(c.symbol.ok()) << c.what;
        EXPECT_TRUE(c.symbol.error.startsWith(QStringLiteral("Данные \""))) << c.what;
    }
    EXPECT_TRUE(barcode::dataMatrix(kPackId + kPackKey).ok());
    EXPECT_TRUE(barcode::ean13(QStringLiteral("4601234567893")).ok());
    // Empty input is not ok but carries no error, so callers can tell "nothing to draw" from a
    // failure.
    const barcode::Symbol none = barcode::dataMatrix(QString());
    EXPECT_FALSE(none.ok());
    EXPECT_TRUE(none.error.isEmpty());

    // A run with such a code still writes every label, the bad one crossed out, and says which.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("run.pdf"));
    const LabelSource src(rows({{kPackId, kPackKey}, {QStringLiteral("04601234567893Код"), QString()}}),
                          LabelOptions{});
    // writePdf returns a report of problems. Labels 1 to 2 are written, and only label 2, with its
    // Cyrillic data, is named.
    const QString report = writePdf(pdf, builtinLayout(2), src, 1, 2);
    EXPECT_TRUE(report.contains(QStringLiteral("Этикетка 2: Данные \"04601234567893Код")))
        << report.toStdString();
    EXPECT_FALSE(report.contains(QStringLiteral("Этикетка 1"))) << report.toStdString();
    EXPECT_TRUE(QFileInfo::exists(pdf));
    QStringList onPage;
    // Page 1 is the bad label. Its problem goes into onPage, and no symbol can be read from it.
    const QImage page = renderPageImage(builtinLayout(2), src, 1, 150, &onPage);
    EXPECT_EQ(onPage.size(), 1);
    EXPECT_TRUE(readSymbol(page).text.isEmpty());
}
