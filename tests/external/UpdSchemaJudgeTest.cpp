// The UPD in format 5.03 judged by xmllint against the tax service's official schema.
#include "codes/CodeTable.h"
#include "edo/UpdLines.h"
#include "edo/UpdXml.h"
#include "support/TestUtil.h"
#include "support/UpdSamples.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace edo;

namespace {

// Empty when xmllint accepts the file, else its complaint.
QString schemaComplaint(const UpdFile& f)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(f.fileName);
    testutil::writeAll(path, f.bytes);
    const auto r = testutil::run(
        {"--noout", "--schema", testutil::fixture("upd/ON_NSCHFDOPPR_1_997_01_05_03_05.xsd"), path},
        "xmllint");
    return r.exitCode == 0 ? QString() : QString::fromUtf8(r.err);
}

} // namespace

TEST(UpdSchemaJudge, ShipmentFromTheCodeTableIsValid)
{
    if (!testutil::haveProgram("xmllint"))
        GTEST_SKIP() << "xmllint missing";
    CodeTable t;
    testutil::fillShipmentTable(t);
    UpdDocument d = testutil::sampleDocument();
    d.lines = buildLines(t, false).lines;
    ASSERT_EQ(d.lines.size(), 2);
    d.lines[0].price = 1050;
    d.lines[1].price = 0;
    d.lines[1].rate = "0%";
    for (UpdLine& l : d.lines)
        recalc(l);
    const UpdFile f = buildUpdXml(d, QDateTime(QDate(2026, 12, 13), QTime(9, 0)), newFileGuid());
    EXPECT_EQ(schemaComplaint(f), "");
}

TEST(UpdSchemaJudge, EveryVariantOfTheDocumentIsValid)
{
    if (!testutil::haveProgram("xmllint"))
        GTEST_SKIP() << "xmllint missing";
    struct Variant
    {
        const char* what;
        std::function<void(UpdDocument&)> change;
    };
    const Variant variants[] = {
        {"primary with turnover, withdrawal and basis",
         [](UpdDocument& d) {
             d.header.kind = DocKind::Primary;
             d.header.turnover = "Передача на хранение";
             d.header.withdrawal = 2;
             d.header.basisNumber = "Д-1";
         }},
        {"entrepreneurs on both sides, addresses as text",
         [](UpdDocument& d) {
             for (Party* p : {&d.seller, &d.buyer}) {
                 p->inn = "500100732259";
                 p->surname = "Петров";
                 p->firstName = "Пётр";
                 p->addressAsLine = true;
             }
             d.seller.ogrn = "304500100012345";
         }},
        {"single-digit region, no region name, pack codes and an SSCC line",
         [](UpdDocument& d) {
             d.seller.regionCode = "2";
             d.lines[0].packType = "GROUP";
             UpdLine s;
             s.key = "046000000000170012";
             s.name = "Короб";
             s.quantity = 1000;
             s.unit = "кор";
             s.codes = {"046000000000170012"};
             recalc(s);
             d.lines << s;
         }},
        {"no region code at all", [](UpdDocument& d) { d.buyer.regionCode.clear(); }},
    };
    for (const Variant& v : variants) {
        UpdDocument d = testutil::sampleDocument();
        v.change(d);
        EXPECT_EQ(schemaComplaint(buildUpdXml(d, QDateTime::currentDateTime(), newFileGuid())), "") << v.what;
    }
}
