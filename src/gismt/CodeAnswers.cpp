/*
 * Requests code information from GIS MT and turns the answers into rows of the code table. GisLink
 * takes a snapshot of a GisSession: its transport, hosts, bearer header and answer callback. Each
 * request goes through the session's authorizedRequest, or through the transport alone when no
 * session is set, and every result is handed to the callback. codeInfoBody builds the JSON array
 * of codes and GetInfoCIS posts it. readInfoAnswer accepts either a bare array or an object with
 * results and error_message, and fillStatusCells turns one result into the 25 cells headed by
 * kStatusCaptions. RowMatcher finds the table row that a returned code belongs to.
 */
#include "gismt/CodeInfo.h"

#include "codes/CodeTable.h"
#include "gismt/CodeDictionaries.h"
#include "gismt/CodeJson.h"
#include "gismt/Endpoints.h"
#include "gismt/GisSession.h"

#include <QHash>

namespace gismt {

using namespace json;

// ---------------------------------------------------------------------------------------------
// The link to GIS MT

GisLink GisLink::of(GisSession& session)
{
    // The transport and session are kept as pointers, so the session must outlive the link; the
    // other fields are taken by value.
    GisLink l;
    l.transport = &session.transport();
    l.hosts = session.hosts();
    l.bearer = session.bearerHeader();
    l.productGroup = session.productGroup();
    l.participantInn = session.participantInn();
    l.shown = session.answerShown;
    l.session = &session;
    return l;
}

ApiResult GisLink::post(const QString& url, const QByteArray& body, int keepAlive) const
{
    ApiCall c;
    c.method = QStringLiteral("POST");
    c.url = url;
    c.headers = QStringList{bearer};
    c.body = body;
    c.keepAlive = keepAlive;
    // Every result, failed ones included, reaches the shown callback when one is set.
    const ApiResult r = session ? session->authorizedRequest(c) : transport->ApiRequest(c);
    if (shown)
        shown(r);
    return r;
}

ApiResult GisLink::get(const QString& url, int keepAlive, const QStringList& extra) const
{
    ApiCall c;
    c.url = url;
    // Extra headers follow the bearer header.
    c.headers = QStringList{bearer} + extra;
    c.keepAlive = keepAlive;
    const ApiResult r = session ? session->authorizedRequest(c) : transport->ApiRequest(c);
    if (shown)
        shown(r);
    return r;
}

// ---------------------------------------------------------------------------------------------
// Bodies and answers

QString codeForBody(const QString& code)
{
    // The code is trimmed, an 18-character code gets "00" in front (20 characters), and quotes are
    // escaped for the JSON string; other lengths stay as they are.
    QString c = code.trimmed();
    if (c.size() == 18)
        c.prepend(QLatin1String("00"));
    return escapeQuotes(c);
}

// Codes {"a", "b"} give ["a","b"] in UTF-8, and an empty list gives "[]".
QByteArray codeInfoBody(const QStringList& codes)
{
    QString body;
    body.reserve(codes.size() * 40 + 2);
    body += QLatin1Char('[');
    bool first = true;
    for (const QString& code : codes) {
        if (!first)
            body += QLatin1Char(',');
        first = false;
        body += QLatin1Char('"') + codeForBody(code) + QLatin1Char('"');
    }
    body += QLatin1Char(']');
    return body.toUtf8();
}

InfoAnswer readInfoAnswer(const QString& body)
{
    InfoAnswer a;
    const QJsonDocument doc = parse(body);
    // json is true for any parsed document, even one that is neither an array nor an object.
    a.json = !doc.isNull();
    QJsonArray raw;
    if (doc.isArray()) {
        raw = doc.array();
    } else if (doc.isObject()) {
        const QJsonObject o = doc.object();
        a.errorMessage = str(o, "error_message");
        raw = o.value(QLatin1String("results")).toArray();
    }
    // Only object elements are kept; anything else in the array is dropped.
    for (const QJsonValue& v : raw)
        if (v.isObject())
            a.results.append(v);
    return a;
}

ApiResult GetInfoCIS(const GisLink& link, const QByteArray& body)
{
    return link.post(link.hosts.gismt + endpoint::kCisesInfo, body);
}

const QStringList kStatusCaptions = {
    "№",
    "КИ (код идентификации)",
    "Ключ и код проверки",
    "Статус",
    "Расширинный статус",
    "Наименование (Pr3)",
    "Брэнд (4)",
    "ГТИН (5)",
    "Тип эмиссии",
    "Вид оборота",
    "Упаковка",
    "Владелец (9)",
    "ИНН владельца (10)",
    "Производитель (11)",
    "ИНН производителя (12)",
    "МРЦ",
    "ТН ВЭД 10 (14)",
    "Разрешительный документ",
    "№ разрешительного документа",
    "Дата РД",
    "ТГ",
    "Выбыл не от владельца",
    "Вложения",
    "Дата эмиссии",
    "Срок годности",
};

void fillStatusCells(QStringList& row, const QJsonObject& result)
{
    // The row is padded to 25 cells; cells 0..2 are left as they are.
    if (row.size() < 25)
        row.resize(25);
    const QJsonObject i = result.value(QLatin1String("cisInfo")).toObject();
    const QString status = str(i, "status");
    row[3] = StatusKM(status);
    QString ex = StatusExText(str(i, "statusEx"));
    const QString parent = str(i, "parent");
    // The extended status is replaced by the packaging text when a parent exists (a 25-character
    // parent gives the aggregate form), and both give way to the withdrawal reason for RETIRED or
    // WRITTEN_OFF codes.
    if (parent.size() == 25)
        ex = QStringLiteral("УПАКОВАН! ATK=") + parent;
    else if (!parent.isEmpty())
        ex = QStringLiteral("В УПАКОВКЕ (") + parent + QLatin1Char(')');
    if (status == QLatin1String("RETIRED") || status == QLatin1String("WRITTEN_OFF"))
        ex = LK_Prichina(str(i, "withdrawReason"));
    row[4] = ex;
    const QString error = str(result, "errorMessage");
    // An error message from the answer replaces the product name.
    row[5] = error.isEmpty() ? str(i, "productName") : error;
    row[6] = str(i, "brand");
    row[7] = str(i, "gtin");
    row[8] = EmissionType(str(i, "emissionType"));
    row[9] = str(i, "turnoverType");
    row[10] = TipUpak(str(i, "packageType"));
    row[11] = str(i, "ownerName");
    row[12] = str(i, "ownerInn");
    row[13] = str(i, "producerName");
    row[14] = str(i, "producerInn");
    double price = 0;
    // The price is in kopecks: 12345 is shown as "   123.45", nine characters wide.
    row[15] = readPrice(i, &price) ? QString::asprintf("%9.2f", price / 100) : QString();
    row[16] = str(i, "tnVedEaes");
    const QJsonArray certs = i.value(QLatin1String("certDoc")).toArray();
    // Only the first certificate is shown.
    const QJsonObject cert = certs.isEmpty() ? QJsonObject() : certs.first().toObject();
    row[17] = certs.isEmpty() ? QString() : CertDocTypeText(str(cert, "type"));
    row[18] = str(cert, "number");
    row[19] = isoDate(str(cert, "date"));
    row[20] = str(i, "productGroup");
    const QJsonValue withdraw = i.value(QLatin1String("markWithdraw"));
    // Filled only when markWithdraw is a boolean; a missing value leaves the cell empty.
    row[21] =
        withdraw.isBool() ? (withdraw.toBool() ? QStringLiteral("ДА") : QStringLiteral("НЕТ")) : QString();
    const qsizetype children = i.value(QLatin1String("child")).toArray().size();
    row[22] = children > 0 ? QString::number(children) : QString();
    row[23] = isoDate(str(i, "emissionDate"));
    row[24] = isoDate(str(i, "expirationDate"));
}

// The range is clipped to the last table row. m_exact keeps the first row of each code, and
// m_byLength groups the rows by code length, each in ascending order; empty codes are skipped.
RowMatcher::RowMatcher(const CodeTable& table, int first, int last) : m_first(first)
{
    QHash<int, int> slot;
    last = std::min(last, table.rowCount() - 1);
    m_codes.reserve(std::max(0, last - first + 1));
    for (int r = first; r <= last; ++r)
        m_codes << table.cell(r, CodeTable::Id);
    m_exact.reserve(m_codes.size());
    for (int r = first; r <= last; ++r) {
        const QString& code = m_codes[r - first];
        if (code.isEmpty())
            continue;
        if (!m_exact.contains(code))
            m_exact.insert(code, r);
        auto it = slot.find(int(code.size()));
        if (it == slot.end()) {
            it = slot.insert(int(code.size()), int(m_byLength.size()));
            m_byLength.push_back({int(code.size()), {}});
        }
        m_byLength[*it].second.append(r);
    }
}

int RowMatcher::find(const QString& code) const
{
    if (code.isEmpty())
        return -1;
    // The result is the lowest row whose code equals the given one or is longer and contains it.
    // Within each longer group the scan stops at the first containing row or at the current best.
    // For example, row 5 "ABC" and row 2 "xxABCxx" give row 2 for "ABC".
    int best = m_exact.value(code, -1);
    // A longer row holding the code earlier in the range wins over the exact one.
    for (const auto& group : m_byLength) {
        if (group.first <= code.size())
            continue;
        for (int r : group.second) {
            if (best >= 0 && r >= best)
                break;
            if (m_codes[r - m_first].contains(code)) {
                best = r;
                break;
            }
        }
    }
    return best;
}

QString RowMatcher::withoutBrackets(const QString& code)
{
    // "(01)04601234567890(21)ABC" becomes "010460123456789021ABC". Anything else, including a code
    // with nothing after "(21)", gives an empty string.
    if (code.size() > 22 && code.startsWith(QLatin1String("(01)")) &&
        code.mid(18, 4) == QLatin1String("(21)"))
        return QStringLiteral("01") + code.mid(4, 14) + QStringLiteral("21") + code.mid(22);
    return {};
}

} // namespace gismt
