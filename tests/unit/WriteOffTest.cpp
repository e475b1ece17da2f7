// The write-off document: member order and JSON types, the checks in the tab's order, and the
// name and header of the upload table.
#include "circulation/WriteOff.h"
#include "circulation/OutOfCirculation.h"
#include "codes/CodeTable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace circulation;

namespace {

const QString kInn10 = QStringLiteral("7707083893");
const QString kInn12 = QStringLiteral("500100732259");
const QString kItem = QStringLiteral("0104601234567893215abcdef"); // 25: an item with its GTIN
const QString kPack = QStringLiteral("010460123456789321abcdefg"); // 25

WriteOffFields base()
{
    WriteOffFields f;
    f.inn = kInn10;
    f.reason = QStringLiteral("Демонстрационные образцы");
    f.docNumber = QStringLiteral(" 15 ");
    f.docDate = QStringLiteral("03.02.2026");
    return f;
}

QJsonObject parsed(const QByteArray& body)
{
    QJsonParseError e;
    const QJsonDocument d = QJsonDocument::fromJson(body, &e);
    EXPECT_EQ(e.error, QJsonParseError::NoError) << body.toStdString();
    return d.object();
}

} // namespace

TEST(WriteOff, BodyKeepsTheMemberOrderAndLeavesWithChildOutWhileTicked)
{
    const QByteArray body = writeOffBody(base(), {kItem});
    EXPECT_EQ(body, QStringLiteral(
                        "{\"participantId\":\"7707083893\",\"dropoutReason\":\"DEMO_SAMPLES\","
                        "\"sntins\":[\"0104601234567893215abcdef\"],\"sourceDocType\":\"DESTRUCTION_ACT\","
                        "\"sourceDocDate\":\"2026-02-03\",\"sourceDocNum\":\"15\"}")
                        .toUtf8());
}

TEST(WriteOff, UntickedNestedCodesIsJsonFalseExceptForExportReasons)
{
    WriteOffFields f = base();
    f.withChild = false;
    EXPECT_EQ(parsed(writeOffBody(f, {kItem})).value("withChild"), QJsonValue(false));

    f.reason = QStringLiteral("Экспорт за пределы стран ЕАЭС");
    f.kpp = QStringLiteral("770701001");
    const QJsonObject o = parsed(writeOffBody(f, {kItem}));
    EXPECT_FALSE(o.contains("withChild"));
    EXPECT_EQ(o.value("kpp").toString(), "770701001");
    EXPECT_FALSE(o.contains("fiasId"));
    EXPECT_FALSE(o.contains("buyerId"));
}

TEST(WriteOff, EaeuSaleNamesThePlaceTheCountryAndTheBuyer)
{
    WriteOffFields f = base();
    f.inn = kInn12;
    f.reason = QStringLiteral("Трансграничная продажа в страны ЕАЭС");
    f.kind = 1;
    f.docName = QStringLiteral(" ДТ \"особая\" ");
    f.fias = QStringLiteral("0c5b2444-70a0-4932-980c-b4dc0d3f02b5");
    f.country = 3;
    f.buyerId = QStringLiteral("12345678");
    const QJsonObject o = parsed(writeOffBody(f, {kItem}));
    EXPECT_EQ(o.value("dropoutReason").toString(), "EAS_TRADE");
    EXPECT_EQ(o.value("sourceDocType").toString(), "OTHER");
    EXPECT_EQ(o.value("sourceDocName").toString(), "ДТ \"особая\"");
    EXPECT_EQ(o.value("fiasId").toString(), f.fias);
    EXPECT_FALSE(o.contains("kpp"));
    EXPECT_EQ(o.value("destinationCountryCode").toString(), "051");
    EXPECT_EQ(o.value("buyerId").toString(), "12345678");
    EXPECT_EQ(o.keys().size(), 10);
}

TEST(WriteOff, CodesWithQuotesBackslashesAndGsStayOneValueEach)
{
    const QString odd = QStringLiteral("0104601234567893215a\"b\\c") + QChar(0x1D) + QStringLiteral("\t");
    const QJsonArray sntins = parsed(writeOffBody(base(), {odd, kPack})).value("sntins").toArray();
    ASSERT_EQ(sntins.size(), 2);
    EXPECT_EQ(sntins[0].toString(), odd);
    EXPECT_EQ(sntins[1].toString(), kPack);
}

TEST(WriteOff, ReasonCaptionsAndTypedTexts)
{
    const struct
    {
        const char* text;
        const char* code;
    } cases[] = {{"Выбытие до обязательности маркировки", "BEFORE_MARKING"},
                 {"Повреждение / брак", "DEFECT"},
                 {"Списание для собственных нужд с уплатой акциза", "OWN_USE_EXCISE"},
                 {"Утрата", "DAMAGE_LOSS"},
                 {"Иная", "OTHER"},
                 {"Съедено мышами", "OTHER"}};
    for (const auto& c : cases)
        EXPECT_EQ(writeOffReasonCode(QString::fromUtf8(c.text)), QLatin1String(c.code)) << c.text;
    EXPECT_EQ(writeOffReasons().size(), 16);
}

TEST(WriteOff, ChecksRefuseInTheTabsOrder)
{
    const struct
    {
        std::function<void(WriteOffFields&)> change;
        const char* message;
        const char* focus;
    } cases[] = {
        {[](WriteOffFields& f) { f.inn = "77070838"; },
         "Необходимо указать ИНН УОТ (участника оборота торговли)", ""},
        {[](WriteOffFields& f) { f.inn = "7707083894"; },
         "Введен некорректный ИНН УОТ (участника оборота торговли)", ""},
        {[](WriteOffFields& f) { f.docNumber = "  "; }, "Вы не указали номер первичного документа",
         "DocKill"},
        {[](WriteOffFields& f) { f.kind = 1; }, "Вы не указали название первичного документа", "edNamePD"},
        {[](WriteOffFields& f) { f.reason = "Экспорт за пределы стран ЕАЭС"; },
         "Вы не указали КПП по адресу списания", "cbKppVib"},
        {[](WriteOffFields& f) {
             f.inn = kInn12;
             f.reason = "Экспорт за пределы стран ЕАЭС";
         },
         "Вы не указали код ФИАС места списания", "cbAdres"},
        {[](WriteOffFields& f) {
             f.reason = "Трансграничная продажа в страны ЕАЭС";
             f.kpp = "770701001";
         },
         "Вы не указали ИНН (или аналог) экспортера", "edINNexpVib"},
    };
    for (const auto& c : cases) {
        WriteOffFields f = base();
        c.change(f);
        QString focus;
        EXPECT_EQ(writeOffProblem(f, &focus), QString::fromUtf8(c.message));
        EXPECT_EQ(focus, QLatin1String(c.focus)) << c.message;
    }
    EXPECT_TRUE(writeOffProblem(base()).isEmpty());
}

TEST(WriteOff, FileNameAndHeaderFollowTheCodeLengths)
{
    const QString item21 = QStringLiteral("04601234567893abcdefg"); // 21 characters
    ASSERT_EQ(item21.size(), 21);
    EXPECT_EQ(writeOffFileName({item21, item21}, kInn10), "Списание пачек Tarvenkol ИНН 7707083893");
    EXPECT_EQ(writeOffFileName({kPack}, kInn10), "Списание блоков Tarvenkol ИНН 7707083893");
    EXPECT_EQ(writeOffFileName({item21, kPack}, kInn10), "Списание кодов Tarvenkol ИНН 7707083893");
    EXPECT_EQ(writeOffHeader({item21, kPack}), "Код идентификации");
    EXPECT_EQ(writeOffHeader({kPack}), "Код агрегата");
}

TEST(WriteOff, RowsWithoutACodeStayOutOfTheDocument)
{
    CodeTable t;
    t.setRows({{"1", kItem, ""}, {"2", "  ", ""}, {"3", kPack, "tail"}});
    EXPECT_EQ(documentCodes(t), (QStringList{kItem, kPack}));
}
