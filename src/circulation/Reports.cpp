#include "circulation/Reports.h"

#include "codes/CodeTable.h"
#include "core/AppPaths.h"
#include "core/AtomicFile.h"
#include "core/Cp1251.h"
#include "net/XmlTree.h"
#include "suz/SuzTexts.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace circulation {

const QStringList kDropoutReasons = {
    QStringLiteral("Брак"),
    QStringLiteral("Истек срок годности"),
    QStringLiteral("Лабораторные образцы "),
    QStringLiteral("Отзыв с рынка"),
    QStringLiteral("Рекламации"),
    QStringLiteral("Тестирование продукта"),
    QStringLiteral("Демонстрационные образцы"),
    QStringLiteral("Другие причины"),
    QStringLiteral("Утрата товаров"),
    QStringLiteral("Уничтожение товаров"),
    QStringLiteral("Ликвидация предприятия"),
    QStringLiteral("Конфискация товаров"),
};

namespace {

const QString kSection = QStringLiteral("[active report]");

QString member(const char* name, const QString& value)
{
    return QLatin1Char('"') + QLatin1String(name) + QStringLiteral("\":") + suz::jsonString(value);
}

QString codeArray(const QStringList& codes)
{
    QString out = QStringLiteral("\"sntins\":[");
    for (int i = 0; i < codes.size(); ++i) {
        if (i)
            out += QLatin1Char(',');
        out += suz::jsonString(codes[i]);
    }
    return out + QLatin1Char(']');
}

} // namespace

QStringList reportCodes(const CodeTable& table)
{
    QStringList out;
    out.reserve(table.rowCount());
    for (int r = 0; r < table.rowCount(); ++r)
        out << table.cell(r, CodeTable::Id) + table.cell(r, CodeTable::Key);
    return out;
}

QByteArray applicationBody(const QString& groupCode, const QStringList& codes, const QString& participantInn,
                           const QString& kpp, const QString& fiasId)
{
    const QString attribute = participantInn.trimmed().size() <= 10 ? member("kpp", kpp.trimmed())
                                                                    : member("fiasId", fiasId.trimmed());
    return (QLatin1Char('{') + member("productGroup", groupCode) + QLatin1Char(',') + codeArray(codes) +
            QStringLiteral(",\"attributes\":{") + attribute + QStringLiteral("}}"))
        .toUtf8();
}

QByteArray dropoutBody(const QString& groupCode, int reason, const QStringList& codes, const QString& address,
                       const QString& participantInn, bool withChild)
{
    return (QLatin1Char('{') + member("productGroup", groupCode) + QLatin1Char(',') +
            member("dropoutReason", suz::DropoutReason(reason)) + QLatin1Char(',') + codeArray(codes) +
            QStringLiteral(",\"attributes\":{") + member("address", address.trimmed()) + QLatin1Char(',') +
            member("participantId", participantInn.trimmed()) + QStringLiteral(",\"withChild\":") +
            (withChild ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral("}}"))
        .toUtf8();
}

int markMalformedRows(CodeTable& table)
{
    if (table.columnCount() < 4)
        table.setColumnCount(4);
    QVector<QStringList> rows = table.rows();
    int bad = 0;
    for (QStringList& r : rows) {
        const qsizetype id = r.value(CodeTable::Id).size(), key = r.value(CodeTable::Key).size();
        if ((id == 21 || id == 25) && (key == 7 || key == 8 || key == 18))
            continue;
        if (r.size() < 4)
            r.resize(4);
        r[CodeTable::Status] = QStringLiteral("ERROR");
        ++bad;
    }
    if (bad)
        table.setRows(std::move(rows));
    table.setHeader(CodeTable::Status, QStringLiteral("Статус"));
    return bad;
}

QString malformedRowsText(int count)
{
    return QStringLiteral("Не все коды в таблице (") + QString::number(count) +
           QStringLiteral(") корректны или не содержат криптографическую часть") + QStringLiteral("\r\n") +
           QStringLiteral("Удалите ошибочные и попробуйте снова");
}

QString reportIdOf(const QString& listText)
{
    const QString t = listText.trimmed();
    return t.size() < 36 ? QString() : t.left(36);
}

bool plainReportId(const QString& id)
{
    static const QRegularExpression re(QStringLiteral("^[0-9A-Fa-f-]{36}$"));
    return re.match(id).hasMatch();
}

bool finalReportStatus(const QString& status)
{
    static const QStringList final = {QStringLiteral("PROCESSED"), QStringLiteral("SUCCESS"),
                                      QStringLiteral("FAILED"), QStringLiteral("PARTIALLY"),
                                      QStringLiteral("REJECTED")};
    return final.contains(status);
}

// ---- reports.ini

ReportRegister::ReportRegister(const AppPaths& paths) : m_path(paths.file(QStringLiteral("reports.ini"))) {}

bool ReportRegister::exists() const
{
    return QFile::exists(m_path);
}

QStringList ReportRegister::items() const
{
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = cp1251::decode(f.readAll()).split(QStringLiteral("\r\n"));
    for (QString& l : lines)
        l.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    if (!lines.isEmpty())
        lines.removeFirst();
    lines.removeAll(QString());
    return lines;
}

QString ReportRegister::item(const QString& reportId, const QDateTime& sent)
{
    return reportId + QLatin1Char('=') + sent.toString(QStringLiteral("dd.MM.yyyy_hh:mm:ss"));
}

bool ReportRegister::add(const QString& reportId, const QDateTime& sent)
{
    if (!plainReportId(reportId))
        return false;
    QByteArray bytes;
    QFile f(m_path);
    if (f.open(QIODevice::ReadOnly))
        bytes = f.readAll();
    f.close();
    if (bytes.isEmpty())
        bytes = cp1251::encode(kSection) + "\r\n";
    else if (!bytes.endsWith("\r\n"))
        bytes += "\r\n";
    bytes += cp1251::encode(item(reportId, sent)) + "\r\n";
    return writeFileAtomically(m_path, bytes).ok;
}

// ---- Receipts

QString ReceiptCodes::message() const
{
    switch (state) {
    case NoDocument:
        return kMsgNoDocument;
    case NoContent:
        return kMsgNoContent;
    case NoCodes:
        return kMsgNoCodesInReceipt;
    case Read:
        break;
    }
    return {};
}

ReceiptCodes readReceiptDocument(const QString& document)
{
    ReceiptCodes out;
    if (document.trimmed().isEmpty())
        return out;
    const QJsonObject doc = QJsonDocument::fromJson(document.toUtf8()).object();
    const QJsonValue contentValue = doc.value(QStringLiteral("content"));
    QString content =
        contentValue.isString() ? contentValue.toString()
        : contentValue.isObject()
            ? QString::fromUtf8(QJsonDocument(contentValue.toObject()).toJson(QJsonDocument::Compact))
            : QString();
    if (content.trimmed().isEmpty()) {
        out.state = ReceiptCodes::NoContent;
        return out;
    }
    const QJsonValue list =
        QJsonDocument::fromJson(content.toUtf8()).object().value(QStringLiteral("cisList"));
    if (!list.isArray() || list.toArray().isEmpty()) {
        out.state = ReceiptCodes::NoCodes;
        return out;
    }
    out.state = ReceiptCodes::Read;
    for (const QJsonValue& v : list.toArray()) {
        if (!v.isObject()) {
            out.malformed = true;
            break;
        }
        const QJsonObject e = v.toObject();
        out.codes.append(
            {e.value(QStringLiteral("cis")).toString(), e.value(QStringLiteral("description")).toString()});
    }
    return out;
}

void putResults(CodeTable& table, const QList<CisResult>& results,
                const std::function<void(int value, int maximum)>& progress)
{
    if (table.columnCount() < 5)
        table.setColumnCount(5);
    table.setHeader(4, QStringLiteral("Статус обработки"));
    table.setWidth(4, 150);
    QVector<QStringList> rows = table.rows();
    QHash<QString, int> first;
    for (int r = int(rows.size()) - 1; r >= 0; --r)
        first.insert(rows[r].value(CodeTable::Id), r);
    const int steps = int(results.size()) / 1000 + 1;
    int done = 0;
    for (const CisResult& c : results) {
        if (progress && ++done % 1000 == 0)
            progress(done / 1000, steps);
        const auto it = first.constFind(c.cis);
        if (it == first.constEnd())
            continue;
        QStringList& row = rows[*it];
        if (row.size() < 5)
            row.resize(5);
        row[4] = c.description;
    }
    if (progress && done >= 1000)
        progress(0, 0);
    table.setRows(std::move(rows));
}

void fillFromReceipt(CodeTable& table, const QList<CisResult>& results)
{
    QVector<QStringList> rows;
    rows.reserve(results.size());
    int n = 0;
    for (const CisResult& c : results) {
        const QString& cis = c.cis;
        QString id, key;
        if (cis.size() == 25) {
            id = cis.left(21);
            key = cis.mid(21);
        } else if (cis.size() == 35 || cis.size() > 24) {
            id = cis.left(25);
            key = cis.mid(25);
        } else {
            id = cis;
            key = QStringLiteral(" ");
        }
        rows.append({QString::number(++n), id, key, QStringLiteral("  "), c.description});
    }
    QStringList headers = CodeTable::kDefaultHeaders;
    headers.resize(5);
    headers[0] = QStringLiteral(" № ");
    headers[3] = QStringLiteral("Статус");
    headers[4] = QStringLiteral("Результат обработки");
    QVector<int> widths = CodeTable::kDefaultWidths;
    widths.resize(5);
    widths[3] = 90;
    widths[4] = 150;
    table.reset(headers, widths, rows);
}

QString fiasOfSuggestion(const QString& xml)
{
    const std::optional<net::XmlNode> root = net::parseXml(xml);
    if (!root)
        return {};
    return root->textAt(QStringLiteral("suggestions/data/fias_id")).trimmed();
}

} // namespace circulation
