// The introduction upload files of each kind, the documents sent directly and the checks.
#include "circulation/Introduction.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace circulation;

namespace {

IntroFields base(IntroKind kind)
{
    IntroFields f;
    f.kind = kind;
    f.participantInn = " 7707083893 ";
    f.date = QDate(2026, 2, 3);
    f.tnved = "2402209000";
    f.permitDate = QDate(2025, 12, 31);
    f.primaryDocDate = QDate(2026, 1, 2);
    f.declarationDate = QDate(2026, 1, 5);
    f.now = QTime(13, 4, 5, 67);
    return f;
}

bool wellFormed(const QByteArray& xml)
{
    QXmlStreamReader r(xml);
    while (!r.atEnd())
        r.readNext();
    return !r.hasError();
}

} // namespace

TEST(IntroductionFile, ProductionLayoutLineByLine)
{
    IntroFields f = base(IntroKind::Production);
    f.permitKind = 1;
    f.permitNumber = "ЕАЭС N RU Д-1 & <2>";
    const QString pack(18, '0');
    const QByteArray file = introductionFile(f, {"0104600000000017215a\"<&>", pack});
    EXPECT_FALSE(file.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(file.endsWith("</vvod>\r\n"));
    EXPECT_FALSE(QString::fromUtf8(file).remove("\r\n").contains('\n'));
    const QStringList lines = QString::fromUtf8(file).split("\r\n");
    const QStringList expected = {
        R"(<?xml version="1.0" encoding="UTF-8"?>)",
        R"(<vvod action_id="05" version="5">)",
        "  <trade_participant_inn>7707083893</trade_participant_inn>",
        "  <producer_inn>7707083893</producer_inn>",
        "  <owner_inn>7707083893</owner_inn>",
        "  <product_date>03.02.2026</product_date>",
        "  <production_order>OWN_PRODUCTION</production_order>",
        "  <products_list>",
        "    <product>",
        "      <kit><![CDATA[0104600000000017215a\"<&>]]></kit>",
        "      <product_date>03.02.2026</product_date>",
        "      <tnved_code>2402209000</tnved_code>",
        "      <certificate_type>CONFORMITY_DECLARATION</certificate_type>",
        "      <certificate_number>ЕАЭС N RU Д-1 &amp; &lt;2&gt;</certificate_number>",
        "      <certificate_date>31.12.2025</certificate_date>",
        "    </product>",
        "    <product>",
        "      <kitu><![CDATA[" + pack + "]]></kitu>",
        "      <product_date>03.02.2026</product_date>",
        "      <tnved_code>2402209000</tnved_code>",
        "      <certificate_type>CONFORMITY_DECLARATION</certificate_type>",
        "      <certificate_number>ЕАЭС N RU Д-1 &amp; &lt;2&gt;</certificate_number>",
        "      <certificate_date>31.12.2025</certificate_date>",
        "    </product>",
        "  </products_list>",
        "</vvod>",
        ""};
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(wellFormed(file));
}

TEST(IntroductionFile, HeadsAndProductsOfTheOtherKinds)
{
    const QString pack(18, '1'), unit = "0104600000000017215abc";
    struct Case
    {
        IntroKind kind;
        QStringList contains;
    } cases[] = {
        {IntroKind::Contract,
         {R"(<vvod_contract_production action_id="5.2" version="3">)",
          "  <producer_inn>7707083893</producer_inn>", "      <ki><![CDATA[" + unit + "]]></ki>",
          "</vvod_contract_production>"}},
        {IntroKind::Individuals,
         {R"(<vvod_individuals action_id="5.3" version="3">)",
          "  <product_receiving_date>03.02.2026</product_receiving_date>",
          "      <kitu><![CDATA[" + pack + "]]></kitu>",
          "      <product_receiving_date>03.02.2026</product_receiving_date>"}},
        {IntroKind::Crossborder,
         {R"(<introduce_crossborder version="3">)", "  <sender_tax_number>KZ&amp;1</sender_tax_number>",
          "  <exporter_name>ТОО &lt;Степь&gt;</exporter_name>", "  <country_oksm>051</country_oksm>",
          "  <import_date>2026-02-03</import_date>",
          "  <primary_document_date>2026-01-02</primary_document_date>",
          "      <kitu><![CDATA[" + pack + "]]></kitu>", "      <ki><![CDATA[" + unit + "]]></ki>",
          "      <tnved_code>2402209000</tnved_code>", "      <cost>0</cost>",
          "      <vat_value>0</vat_value>",
          "      <certificate_type>CONFORMITY_CERTIFICATE</certificate_type>",
          "      <certificate_date>2025-12-31</certificate_date>"}},
        {IntroKind::Fts,
         {R"(<vvod_import_fts version="1">)",
          "  <declaration_number>12345678/123456/1234567</declaration_number>",
          "  <declaration_date>2026-01-05</declaration_date>", "      <ki><![CDATA[" + pack + "]]></ki>"}},
        {IntroKind::Remains,
         {R"(<vvod_ostatky version="2" action_id="5.4">)",
          "  <trade_participant_inn>7707083893</trade_participant_inn>",
          "      <ki><![CDATA[" + unit + "]]></ki>", "</vvod_ostatky>"}},
    };
    for (const Case& c : cases) {
        IntroFields f = base(c.kind);
        f.country = 3;
        f.exporterInn = "KZ&1";
        f.exporterName = "ТОО <Степь>";
        f.permitNumber = "C-1";
        f.declaration = "12345678/123456/1234567";
        const QByteArray file = introductionFile(f, {unit, pack});
        const QStringList lines = QString::fromUtf8(file).split("\r\n");
        for (const QString& want : c.contains)
            EXPECT_TRUE(lines.contains(want)) << int(c.kind) << " " << want.toStdString();
        EXPECT_TRUE(wellFormed(file)) << int(c.kind);
    }
}

TEST(IntroductionBody, DocumentsOfTheSentKinds)
{
    const QStringList codes = {"0104600000000017215a\"b", QString(18, '2')};
    IntroFields f = base(IntroKind::Production);
    f.permitNumber = "RU C-1 2";
    f.permitKind = 1;
    const QByteArray production = introductionBody(f, codes);
    EXPECT_FALSE(production.contains(' ') || production.contains('\r') || production.contains('\n'));
    const QJsonObject p = QJsonDocument::fromJson(production).object();
    EXPECT_TRUE(production.startsWith(R"({"participant_inn":"7707083893","production_date":"2026-02-03",)"
                                      R"("producer_inn":"7707083893","owner_inn":"7707083893",)"
                                      R"("production_type":"OWN_PRODUCTION","doc_type")"));
    EXPECT_EQ(p["doc_type"].toString(), "Promotion_Inform_Selfmade");
    const QJsonObject first = p["products"].toArray()[0].toObject();
    EXPECT_EQ(first["uit_code"].toString(), codes[0]);
    EXPECT_EQ(first["certificate_document"].toString(), "CONFORMITY_DECLARATION");
    EXPECT_EQ(first["certificate_document_number"].toString(), "RUC-12");
    EXPECT_EQ(first["certificate_document_date"].toString(), "2025-12-31");
    f.permitNumber.clear();
    EXPECT_FALSE(QJsonDocument::fromJson(introductionBody(f, codes))
                     .object()["products"]
                     .toArray()[0]
                     .toObject()
                     .contains("certificate_document"));

    IntroFields i = base(IntroKind::Individuals);
    const QJsonObject individuals = QJsonDocument::fromJson(introductionBody(i, codes)).object();
    EXPECT_EQ(individuals["product_receiving_date"].toString(), "2026-02-03T13:04:05.067Z");
    EXPECT_FALSE(individuals["products_list"].toArray()[0].toObject().contains("productName"));
    i.productName = "Сигареты \"Тест\"";
    EXPECT_EQ(QJsonDocument::fromJson(introductionBody(i, codes))
                  .object()["products_list"]
                  .toArray()[1]
                  .toObject()["productName"]
                  .toString(),
              "Сигареты \"Тест\"");

    IntroFields t = base(IntroKind::Fts);
    t.declaration = "12345678/123456/1234567";
    EXPECT_EQ(
        introductionBody(t, {"c"}),
        QByteArray(R"({"trade_participant_inn":"7707083893","declaration_number":"12345678/123456/1234567",)"
                   R"("declaration_date":"05.01.2026","products_list":[{"cis":"c","packType":"UNIT"}]})"));
    EXPECT_EQ(
        introductionBody(base(IntroKind::Remains), {"a", "b"}),
        QByteArray(R"({"products_list":[{"ki":"a"},{"ki":"b"}],"trade_participant_inn":"7707083893"})"));
    EXPECT_TRUE(introductionBody(base(IntroKind::Contract), codes).isEmpty());
    EXPECT_TRUE(introductionBody(base(IntroKind::Crossborder), codes).isEmpty());
}

TEST(IntroductionChecks, DeclarationInnTnvedAndNames)
{
    bool clear = true;
    EXPECT_TRUE(declarationProblem("12345678/123456/1234567", &clear).isEmpty());
    EXPECT_FALSE(clear);
    EXPECT_EQ(declarationProblem(""), "Необходимо заполнить номер таможенной декларации");
    EXPECT_TRUE(declarationProblem("12345678/123456/123456").startsWith("  Неверная длина номера"));
    EXPECT_TRUE(declarationProblem("12345678/12345601234567", &clear)
                    .startsWith(" Введен неверный номер таможенной декларации"));
    EXPECT_TRUE(clear);
    EXPECT_FALSE(declarationProblem("123456780123456/1234567").isEmpty());

    EXPECT_EQ(introductionInnProblem("123"),
              "Для формирования файла ввода в оборот необходимо ввести корректный ИНН собственника.");
    EXPECT_EQ(introductionInnProblem("7707083894"), "Введен некорректный ИНН собственника");
    EXPECT_TRUE(introductionInnProblem("7707083893").isEmpty());

    EXPECT_TRUE(tnvedKnown("2402209000"));
    EXPECT_TRUE(tnvedKnown("2404910000"));
    EXPECT_FALSE(tnvedKnown("2202100000"));
    EXPECT_EQ(countryCode(3), "051");
    EXPECT_EQ(permitValue("Декларация соответствия"), "CONFORMITY_DECLARATION");
    EXPECT_TRUE(permitValue("Паспорт").isEmpty());
    EXPECT_EQ(withXmlSuffix("/t/Ввод"), "/t/Ввод.xml");
    EXPECT_EQ(withXmlSuffix("/t/a.XML"), "/t/a.XML");
}
