#include "circulation/AggregationDocuments.h"

#include "circulation/Sscc.h"
#include "codes/CodeTable.h"
#include "gismt/DocumentApi.h"

namespace circulation {

using gismt::jsonText;

namespace {

const QString kCrlf = QStringLiteral("\r\n");

QString xmlText(const QString& text)
{
    return text.toHtmlEscaped();
}

QByteArray lines(const QStringList& l)
{
    return (l.join(kCrlf) + kCrlf).toUtf8();
}

bool lengthSuits(PackKind kind, qsizetype n)
{
    switch (kind) {
    case PackKind::Sscc:
        return n == 20;
    case PackKind::Kitu:
        return n >= 18 && n <= 74;
    default:
        return n == 24 || n == 25 || n == 31;
    }
}

} // namespace

QString singlePackProblem(PackKind kind, const QString& field, QString* code)
{
    QString v = field.trimmed();
    if (v.isEmpty())
        return QStringLiteral("Вы не указали код упаковки для агрегации");
    if (kind == PackKind::Sscc) {
        if (v.size() == 18)
            v = QStringLiteral("00") + v;
        if (v.size() != 20)
            return QStringLiteral("SSCC-код для агрегации транспортной упаковки должен состоять 20 цифр");
    } else if (!lengthSuits(kind, v.size())) {
        return kind == PackKind::Kitu
                   ? QStringLiteral("Длина кода транспортной упаковки должна быть от 18 до 74 символов")
                   : QStringLiteral("Код групповой упаковки должен состоять из 31, 24 или 25 символов");
    }
    *code = v;
    return {};
}

QString multiPackProblem(PackKind kind, const CodeTable& table, int* row)
{
    const int n = table.isFilled() ? table.rowCount() : 0;
    for (int r = 0; r < n; ++r) {
        if (lengthSuits(kind, table.cell(r, 2).trimmed().size()))
            continue;
        *row = r;
        QString head;
        switch (kind) {
        case PackKind::Sscc:
            head =
                QStringLiteral("Код SSCC транспортной упаковки должен состоять из 20 цифр (00 в начале)\r\n"
                               "Первая строка с неверной длиной  ");
            break;
        case PackKind::Kitu:
            head = QStringLiteral("Длина кода транспортной упаковки должна быть от 18 до 74 символов\r\n"
                                  "Первая строка с неверной длиной ");
            break;
        default:
            head = QStringLiteral("Код групповой упаковки должен состоять из 31, 24 или 25 символов\r\n"
                                  "Первая строка с неверной длинной ");
        }
        return head + QString::number(r + 1) + kCrlf +
               QStringLiteral("Исправьте ошибки в шаблоне и откройте его заново");
    }
    return {};
}

QString transformationPackProblem(const QString& pack, bool send)
{
    const QString p = pack.trimmed();
    if (p.isEmpty())
        return QStringLiteral("Вы не выбрали упаковку для трансформирования");
    if (p.size() < 18 || p.size() > 74)
        return QStringLiteral("Длина кода упаковки должна быть от 18 или 74 символов");
    if (send && p.size() != 18)
        return QStringLiteral("Вы не выбрали упаковку для трансформирования");
    return {};
}

QString disaggregationPackProblem(const QString& pack)
{
    return pack.trimmed().size() == 18 ? QString()
                                       : QStringLiteral("Вы не выбрали упаковку для расформирования");
}

QByteArray aggregationBody(const QString& inn, const QVector<Pack>& packs)
{
    QString b =
        QStringLiteral("{\"participantId\":") + jsonText(inn) + QStringLiteral(",\"aggregationUnits\":[");
    for (qsizetype i = 0; i < packs.size(); ++i) {
        const Pack& p = packs[i];
        if (i)
            b += QLatin1Char(',');
        b += QStringLiteral("{\"aggregatedItemsCount\":1,\"aggregationType\":\"AGGREGATION\","
                            "\"aggregationUnitCapacity\":") +
             QString::number(p.items.size()) + QStringLiteral(",\"sntins\":[");
        for (qsizetype j = 0; j < p.items.size(); ++j)
            b += (j ? QStringLiteral(",") : QString()) + jsonText(p.items[j]);
        b += QStringLiteral("],\"unitSerialNumber\":") + jsonText(completeSscc(p.code)) + QLatin1Char('}');
    }
    b += QStringLiteral("]}");
    return b.toUtf8();
}

QByteArray reaggregationBody(const QString& inn, bool adding, const QStringList& codes, const QString& pack)
{
    QString b = QStringLiteral("{\"participant_inn\":") + jsonText(inn) +
                QStringLiteral(",\"reaggregation_type\":") +
                jsonText(adding ? QStringLiteral("ADDING") : QStringLiteral("REMOVING")) +
                QStringLiteral(",\"uit_uitu_list\":[");
    for (qsizetype i = 0; i < codes.size(); ++i)
        b += (i ? QStringLiteral(",") : QString()) + QStringLiteral("{\"uit_uitu\":") + jsonText(codes[i]) +
             QLatin1Char('}');
    b += QStringLiteral("],\"uitu\":") + jsonText(pack) + QLatin1Char('}');
    QByteArray bytes = b.toUtf8();
    bytes.replace("\r", "").replace("\n", "").replace(" ", "");
    return bytes;
}

QByteArray disaggregationBody(const QString& inn, const QString& pack)
{
    QByteArray bytes =
        (QStringLiteral("{\"participant_inn\":") + jsonText(inn) +
         QStringLiteral(",\"products_list\":[{\"uitu\":") + jsonText(pack) + QStringLiteral("}]}"))
            .toUtf8();
    bytes.replace("\r", "");
    return bytes;
}

QByteArray aggregationXml(const QString& inn, const QVector<Pack>& packs)
{
    QStringList l = {QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"),
                     QStringLiteral("<unit_pack>"),
                     QStringLiteral("   <Document>"),
                     QStringLiteral("      <organisation>"),
                     QStringLiteral("         <id_info>"),
                     QStringLiteral("            <LP_info LP_TIN=\"") + xmlText(inn) + QStringLiteral("\"/>"),
                     QStringLiteral("         </id_info>"),
                     QStringLiteral("      </organisation>")};
    for (const Pack& p : packs) {
        l << QStringLiteral("      <pack_content>");
        l << QStringLiteral("         <pack_code>") + gismt::cdataSection(p.code) +
                 QStringLiteral("</pack_code>");
        for (const QString& item : p.items)
            l << QStringLiteral("         <cis>") + gismt::cdataSection(item) + QStringLiteral("</cis>");
        l << QStringLiteral("      </pack_content>");
    }
    l << QStringLiteral("   </Document>") << QStringLiteral("</unit_pack>");
    return lines(l);
}

QByteArray transformationXml(const QString& inn, bool adding, const QStringList& codes, const QString& pack)
{
    QStringList l = {
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"),
        QStringLiteral("<reaggregation action_id=\"32\" version=\"2\">"),
        QStringLiteral("<trade_participant_inn>") + xmlText(inn) + QStringLiteral("</trade_participant_inn>"),
        QStringLiteral("<reaggregation_type>") +
            (adding ? QStringLiteral("ADDING") : QStringLiteral("REMOVING")) +
            QStringLiteral("</reaggregation_type>"),
        QStringLiteral("<reaggregating_kitu>") + xmlText(pack) + QStringLiteral("</reaggregating_kitu>"),
        QStringLiteral("<product_list>")};
    for (const QString& c : codes) {
        l << QStringLiteral("    <packing_product>");
        l << QStringLiteral("      <kit>") + gismt::cdataSection(c) + QStringLiteral("</kit>");
        l << QStringLiteral("    </packing_product>");
    }
    l << QStringLiteral("</product_list>") << QStringLiteral("</reaggregation>");
    return lines(l);
}

QByteArray disaggregationXml(const QString& inn, const QString& pack)
{
    return lines({QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"),
                  QStringLiteral("<disaggregation action_id=\"31\" version=\"2\">"),
                  QStringLiteral("<trade_participant_inn>") + xmlText(inn) +
                      QStringLiteral("</trade_participant_inn>"),
                  QStringLiteral("<packings_list>"), QStringLiteral("<packing>"),
                  QStringLiteral("<kitu>") + xmlText(pack) + QStringLiteral("</kitu>"),
                  QStringLiteral("</packing>"), QStringLiteral("</packings_list>"),
                  QStringLiteral("</disaggregation>")});
}

} // namespace circulation
