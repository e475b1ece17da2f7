#include "gismt/CodeInfo.h"

#include "codes/CodeTable.h"
#include "gismt/CodeDictionaries.h"
#include "gismt/GisSession.h"
#include "net/HttpTexts.h"
#include "platform/Dialogs.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace gismt {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString str(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isString())
        return v.toString();
    if (v.isDouble()) // numbers that some answers send unquoted (INNs, GTINs)
        return QString::number(v.toDouble(), 'f', 0);
    return {};
}

// The code a result answers for: its cis, or the one asked when the register has none.
QString answeredCis(const QJsonObject& info)
{
    const QString cis = str(info, "cis");
    return cis.isEmpty() ? str(info, "requestedCis") : cis;
}

QString escapeQuotes(QString s)
{
    return s.replace(QLatin1Char('"'), QLatin1String("\\\""));
}

QString jsonString(const QString& s)
{
    QString out = s;
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    return QLatin1Char('"') + escapeQuotes(out) + QLatin1Char('"');
}

QJsonDocument parse(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8());
}

bool blankAnswer(const QString& s)
{
    const QString t = s.trimmed();
    return t.isEmpty() || t == QLatin1String("{}");
}

// The price member: kopecks as a number or a numeric text; nullopt-like flag when absent.
bool readPrice(const QJsonObject& o, double* kopecks)
{
    const QJsonValue v = o.value(QLatin1String("maxRetailPrice"));
    if (v.isUndefined() || v.isNull())
        return false;
    if (v.isDouble())
        *kopecks = v.toDouble();
    else
        *kopecks = v.toString().toDouble(); // 0 when not a number
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------

GisLink GisLink::of(GisSession& session)
{
    GisLink l;
    l.transport = &session.transport();
    l.hosts = session.hosts();
    l.bearer = session.bearerHeader();
    l.productGroup = session.productGroup();
    l.participantInn = session.participantInn();
    l.shown = session.answerShown;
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
    const ApiResult r = transport->ApiRequest(c);
    if (shown)
        shown(r);
    return r;
}

ApiResult GisLink::get(const QString& url, int keepAlive, const QStringList& extra) const
{
    ApiCall c;
    c.url = url;
    c.headers = QStringList{bearer} + extra;
    c.keepAlive = keepAlive;
    const ApiResult r = transport->ApiRequest(c);
    if (shown)
        shown(r);
    return r;
}

// ---------------------------------------------------------------------------------------------
// Bodies and answers

QString codeForBody(const QString& code)
{
    QString c = code.trimmed();
    if (c.size() == 18)
        c.prepend(QLatin1String("00"));
    return escapeQuotes(c);
}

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
    a.json = !doc.isNull();
    QJsonArray raw;
    if (doc.isArray()) {
        raw = doc.array();
    } else if (doc.isObject()) {
        const QJsonObject o = doc.object();
        a.errorMessage = str(o, "error_message");
        raw = o.value(QLatin1String("results")).toArray();
    }
    for (const QJsonValue& v : raw)
        if (v.isObject())
            a.results.append(v);
    return a;
}

ApiResult GetInfoCIS(const GisLink& link, const QByteArray& body)
{
    return link.post(link.hosts.gismt + QStringLiteral("/api/v3/true-api/cises/info"), body);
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
    if (row.size() < 25)
        row.resize(25);
    const QJsonObject i = result.value(QLatin1String("cisInfo")).toObject();
    const QString status = str(i, "status");
    row[3] = StatusKM(status);
    QString ex = StatusExText(str(i, "statusEx"));
    const QString parent = str(i, "parent");
    if (parent.size() == 25)
        ex = QStringLiteral("УПАКОВАН! ATK=") + parent;
    else if (!parent.isEmpty())
        ex = QStringLiteral("В УПАКОВКЕ (") + parent + QLatin1Char(')');
    if (status == QLatin1String("RETIRED") || status == QLatin1String("WRITTEN_OFF"))
        ex = LK_Prichina(str(i, "withdrawReason"));
    row[4] = ex;
    const QString error = str(result, "errorMessage");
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
    row[15] = readPrice(i, &price) ? QString::asprintf("%9.2f", price / 100) : QString();
    row[16] = str(i, "tnVedEaes");
    const QJsonArray certs = i.value(QLatin1String("certDoc")).toArray();
    const QJsonObject cert = certs.isEmpty() ? QJsonObject() : certs.first().toObject();
    row[17] = certs.isEmpty() ? QString() : CertDocTypeText(str(cert, "type"));
    row[18] = str(cert, "number");
    row[19] = isoDate(str(cert, "date"));
    row[20] = str(i, "productGroup");
    const QJsonValue withdraw = i.value(QLatin1String("markWithdraw"));
    row[21] =
        withdraw.isBool() ? (withdraw.toBool() ? QStringLiteral("ДА") : QStringLiteral("НЕТ")) : QString();
    const qsizetype children = i.value(QLatin1String("child")).toArray().size();
    row[22] = children > 0 ? QString::number(children) : QString();
    row[23] = isoDate(str(i, "emissionDate"));
    row[24] = isoDate(str(i, "expirationDate"));
}

RowMatcher::RowMatcher(const QVector<QStringList>& rows, int first, int last) : m_rows(rows)
{
    QHash<int, int> slot;
    for (int r = first; r <= last && r < rows.size(); ++r) {
        const QString code = rows[r].value(1);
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
    int best = m_exact.value(code, -1);
    // A longer row holding the code earlier in the range wins over the exact one.
    for (const auto& group : m_byLength) {
        if (group.first <= code.size())
            continue;
        for (int r : group.second) {
            if (best >= 0 && r >= best)
                break;
            if (m_rows[r].value(1).contains(code)) {
                best = r;
                break;
            }
        }
    }
    return best;
}

QString RowMatcher::withoutBrackets(const QString& code)
{
    if (code.size() > 22 && code.startsWith(QLatin1String("(01)")) &&
        code.mid(18, 4) == QLatin1String("(21)"))
        return QStringLiteral("01") + code.mid(4, 14) + QStringLiteral("21") + code.mid(22);
    return {};
}

// ---------------------------------------------------------------------------------------------
// Status check

RangeResult InfoRangeCISTrueApi(const GisLink& link, CodeTable& table, int first, int last, Dialogs& dialogs)
{
    RangeResult out;
    last = std::min(last, table.rowCount() - 1);
    QStringList codes;
    for (int r = first; r <= last; ++r) {
        const QString c = table.cell(r, 1);
        if (!c.isEmpty())
            codes << c;
    }
    const ApiResult res = GetInfoCIS(link, codeInfoBody(codes));
    out.status = res.status;
    if (res.status == 0)
        return out;
    if (res.status == 200) {
        if (res.body.trimmed().isEmpty()) {
            out.status = 998;
            return out;
        }
        const InfoAnswer a = readInfoAnswer(res.body);
        if (a.results.isEmpty()) {
            out.status = 999;
            return out;
        }
        if (table.columnCount() < 25)
            table.setColumnCount(25);
        QVector<QStringList> rows = table.rows();
        const RowMatcher match(rows, first, last);
        for (const QJsonValue& v : a.results) {
            const QJsonObject o = v.toObject();
            const QJsonObject info = o.value(QLatin1String("cisInfo")).toObject();
            const QString cis = answeredCis(info);
            int row = match.find(cis);
            if (row < 0) {
                const QString variant = RowMatcher::withoutBrackets(cis);
                if (!variant.isEmpty())
                    row = match.find(variant);
            }
            if (row < 0)
                continue;
            fillStatusCells(rows[row], o);
        }
        table.setRows(std::move(rows));
        out.ok = true;
        return out;
    }
    const InfoAnswer a = readInfoAnswer(res.body);
    if (!a.errorMessage.isEmpty()) {
        dialogs.error(QStringLiteral("Ошибка (%1): ").arg(res.status) + a.errorMessage);
    } else if (!a.results.isEmpty()) {
        table.setColumnCount(5);
        table.setHeader(3, QStringLiteral("Статус"));
        table.setHeader(4, QStringLiteral("Описание ошибки"));
        QVector<QStringList> rows = table.rows();
        const RowMatcher match(rows, first, last);
        for (const QJsonValue& v : a.results) {
            const QJsonObject o = v.toObject();
            const QJsonObject info = o.value(QLatin1String("cisInfo")).toObject();
            const QString cis = answeredCis(info);
            const int row = match.find(cis);
            if (row < 0)
                continue;
            QString group = str(o, "productGroup");
            if (group.isEmpty())
                group = str(info, "productGroup");
            rows[row][3] = QStringLiteral("ERROR");
            rows[row][4] = str(o, "errorMessage") + QLatin1Char(' ') + group;
        }
        table.setRows(std::move(rows));
    }
    return out;
}

void checkWholeTable(const GisLink& link, CodeTable& table, Dialogs& dialogs, const CheckHooks& hooks)
{
    const bool wb = table.kind() == QLatin1String("WB");
    if (!wb) {
        if (table.columnCount() < 4)
            table.setColumnCount(4);
        QVector<QStringList> rows = table.rows();
        const bool tack = table.kind() == QLatin1String("TACK");
        for (QStringList& r : rows) {
            for (int c = 3; c < r.size(); ++c)
                r[c].clear();
            if (tack)
                r[2].clear();
        }
        table.setRows(std::move(rows));
        table.setWidth(2, -1);
        table.setWidth(3, 2000);
    }
    auto select = [&](int row) {
        if (hooks.selectRow)
            hooks.selectRow(row);
    };
    select(0);
    const int n = table.rowCount();
    if (n <= kCheckBatch) {
        const RangeResult r = InfoRangeCISTrueApi(link, table, 0, n - 1, dialogs);
        if (!r.ok) {
            if (r.status == 0) {
                dialogs.error(kMsgServerDown);
                return;
            }
            const QString bad = table.checkCharset();
            if (!bad.isEmpty()) {
                dialogs.error(
                    QStringLiteral("В кодах маркировки ") + bad +
                    QStringLiteral(" обнаружены не допустимые символы") + kCrLf +
                    QStringLiteral("Удалите эти коды или устраните ошибки. Далее проверьте коды заново"));
                return;
            }
            dialogs.error(
                QStringLiteral("Ошибка %1 получения информации о кодах. Попробуйте позже").arg(r.status));
        }
    } else {
        const int maximum = n / kCheckBatch + 1;
        auto progress = [&](int v, int m) {
            if (hooks.progress)
                hooks.progress(v, m);
        };
        progress(0, maximum);
        int batch = 0;
        for (int first = 0; first < n; first += kCheckBatch) {
            const int last = std::min(first + kCheckBatch - 1, n - 1);
            const RangeResult r = InfoRangeCISTrueApi(link, table, first, last, dialogs);
            progress(++batch, maximum);
            if (last + 1 < n)
                select(last + 1);
            if (!r.ok) {
                if (r.status == 0) {
                    dialogs.error(kMsgServerDown);
                    progress(0, 0);
                    return;
                }
                const Answer go =
                    dialogs.message(MessageKind::Error, QStringLiteral("Ошибка проверки статуса"),
                                    QStringLiteral("ОШИБКА %1").arg(r.status) + kCrLf +
                                        QStringLiteral("Не удалось проверить статус 1000 кодов") + kCrLf +
                                        QStringLiteral("Продолжить проверку?"),
                                    Buttons::YesNo);
                if (go != Answer::Yes)
                    break;
            }
            if (hooks.between)
                hooks.between();
        }
        if (hooks.pause)
            hooks.pause(500);
        progress(0, 0);
    }
    // Codes GIS MT said nothing about.
    QVector<QStringList> rows = table.rows();
    bool changed = false;
    for (QStringList& r : rows) {
        if (r.size() < 4)
            r.resize(4);
        if (r[3].isEmpty()) {
            r[3] = kNotFound;
            changed = true;
        }
    }
    if (changed)
        table.setRows(std::move(rows));
    if (!wb)
        for (int c = 0; c < std::min<int>(table.columnCount(), int(kStatusCaptions.size())); ++c)
            if (table.width(c) != 0)
                table.setHeader(c, kStatusCaptions[c]);
    if (table.kind() == QLatin1String("TACK"))
        table.setKind(QStringLiteral("CZ"));
}

bool fillProductNames(const GisLink& link, CodeTable& table, Dialogs& dialogs)
{
    if (!table.isFilled())
        return false;
    checkWholeTable(link, table, dialogs);
    return table.columnCount() >= 6;
}

// ---------------------------------------------------------------------------------------------
// Printed information

QString padLabel(const QString& label, int width)
{
    return label.leftJustified(width, QLatin1Char(' '));
}

void addLabelled(InfoLines& out, const QString& label, const QString& value, bool wrapped, Ink ink, int width)
{
    if (value.isEmpty())
        return;
    if (!wrapped || value.size() <= 100) {
        out.push_back({padLabel(label, width) + value, ink});
        return;
    }
    out.push_back({padLabel(label, width) + value.left(100), ink});
    for (qsizetype p = 100; p < value.size(); p += 100)
        out.push_back({QString(40, QLatin1Char(' ')) + value.mid(p, 100), ink});
}

QString eanOfCode(const QString& code)
{
    return code.size() == 21 ? code.mid(1, 13) : code.mid(3, 13);
}

QString encodeHistoryCode(const QString& code)
{
    static const QVector<QPair<QString, QString>> steps = {
        {"%", "%25"}, {"!", "%21"}, {"\\", "%5C"}, {"\"", "%22"}, {"&", "%26"}, {"'", "%27"}, {"*", "%2A"},
        {"+", "%2B"}, {"-", "%2D"}, {".", "%2E"},  {"/", "%2F"},  {"_", "%5F"}, {",", "%2C"}, {":", "%3A"},
        {";", "%3B"}, {"=", "%3D"}, {"<", "%3C"},  {">", "%3E"},  {"?", "%3F"}, {"(", "%28"}, {")", "%29"},
    };
    QString s = code;
    for (const auto& [from, to] : steps)
        s.replace(from, to);
    // GS and other control characters cannot travel raw in a request line.
    QString out;
    for (const QChar ch : s) {
        if (ch.unicode() < 0x20 || ch == QLatin1Char(' ') || ch == QLatin1Char('#'))
            out += QString::fromLatin1(QUrl::toPercentEncoding(QString(ch)));
        else
            out += ch;
    }
    return out;
}

InfoLines codeInfoLines(const QString& answer)
{
    InfoLines out;
    const InfoAnswer a = readInfoAnswer(answer);
    if (blankAnswer(answer) || a.results.isEmpty()) {
        out.push_back({QStringLiteral("КОД МАРКИРОВКИ НЕ НАЙДЕН В СИСТЕМЕ ИЛИ СОДЕРЖИТ ОШИБКУ!"), Ink::Red});
        out.push_back({});
        return out;
    }
    const QJsonObject first = a.results.first().toObject();
    const QString error = str(first, "errorMessage");
    if (!error.isEmpty())
        out.push_back(
            {QStringLiteral("ОШИБКА (") + str(first, "errorCode") + QStringLiteral(") ") + error, Ink::Red});
    const QJsonObject i = first.value(QLatin1String("cisInfo")).toObject();
    addLabelled(out, QStringLiteral("Код идентификации (cis):"), str(i, "cis"));
    const QString parent = str(i, "parent");
    if (!parent.isEmpty())
        addLabelled(out, QStringLiteral("АГРЕГИРОВАН В УПАКОВКУ:"),
                    parent.size() == 25 ? QStringLiteral("ATK=") + parent : parent);
    addLabelled(out, QStringLiteral("Код товара (GTIN):"), str(i, "gtin"));
    addLabelled(out, QStringLiteral("Наименование товара:"), str(i, "productName"), true);
    addLabelled(out, QStringLiteral("Брэнд:"), str(i, "brand"), true);
    const QString status = str(i, "status");
    if (!status.isEmpty())
        addLabelled(out, QStringLiteral("Статус товара/КИ:"),
                    StatusKM(status) + QStringLiteral(" (") + status + QLatin1Char(')'), false,
                    status == QLatin1String("INTRODUCED") ? Ink::Green : Ink::Red);
    const QString statusEx = str(i, "statusEx");
    if (!statusEx.isEmpty() && statusEx != QLatin1String("EMPTY"))
        addLabelled(out, QStringLiteral("Расширенный статус КИ:"),
                    QLatin1Char('(') + statusEx + QStringLiteral(") ") + StatusExText(statusEx));
    const QString reason = str(i, "withdrawReason");
    if (!reason.isEmpty())
        addLabelled(out, QStringLiteral("Причина выбытия:"), LK_Prichina(reason), true);
    const QString group = str(i, "productGroup");
    if (!group.isEmpty())
        addLabelled(out, QStringLiteral("Товарная группа:"), TovarGruppa(group));
    addLabelled(out, QStringLiteral("ТН ВЭД:"), str(i, "tnVedEaes"));
    const QString pack = str(i, "packageType");
    if (!pack.isEmpty())
        addLabelled(out, QStringLiteral("Тип упаковки:"), TipUpak(pack));
    addLabelled(out, QStringLiteral("Производитель товара:"), str(i, "producerName"), true);
    addLabelled(out, QStringLiteral("ИНН производителя товара:"), str(i, "producerInn"));
    addLabelled(out, QStringLiteral("Cобственник товара:"), str(i, "ownerName"), true);
    addLabelled(out, QStringLiteral("ИНН собственника товара:"), str(i, "ownerInn"));
    addLabelled(out, QStringLiteral("Текущий владелец товара (агент):"), str(i, "agentName"), true);
    addLabelled(out, QStringLiteral("ИНН агента:"), str(i, "agentInn"));
    addLabelled(out, QStringLiteral("Экспортер:"), str(i, "exporterName"), true);
    const QJsonObject app = i.value(QLatin1String("applicationMod")).toObject();
    addLabelled(out, QStringLiteral("Адрес осуществления деятельности:"), str(app, "address"), true);
    addLabelled(out, QStringLiteral("Идентификатор ФИАС:"), str(app, "fiasId"), true);
    addLabelled(out, QStringLiteral("КПП:"), str(app, "kpp"), true);
    addLabelled(out, QStringLiteral("Дата эмиссии КИ:"), isoDateTimeWide(str(i, "emissionDate")));
    const QString emission = str(i, "emissionType");
    if (!emission.isEmpty())
        addLabelled(out, QStringLiteral("Тип эмиссии:"), EmissionType(emission));
    addLabelled(out, QStringLiteral("Дата производства:"), isoDateTimeWide(str(i, "producedDate")));
    addLabelled(out, QStringLiteral("Дата нанесения:"), isoDateTimeWide(str(i, "applicationDate")));
    addLabelled(out, QStringLiteral("Дата ввода в оборот:"), isoDateTimeWide(str(i, "introducedDate")));
    addLabelled(out, QStringLiteral("Дата окончания срока годности:"),
                isoDateTimeWide(str(i, "expirationDate")));
    addLabelled(out, QStringLiteral("Ветеринарно-сопроводительный документ:"), str(i, "prVetDocument"));
    if (i.value(QLatin1String("markWithdraw")).toBool())
        out.push_back({QStringLiteral("ПРОДАН ПО ЧЕКУ НЕ ОТ ВЛАДЕЛЬЦА!         ДА"), Ink::Red});
    const QJsonArray children = i.value(QLatin1String("child")).toArray();
    if (!children.isEmpty()) {
        out.push_back({});
        out.push_back({QStringLiteral("---------------------------------------- ")});
        out.push_back({padLabel(QStringLiteral("Дочерние коды в упаковке:"))});
        for (const QJsonValue& c : children)
            out.push_back({QString(40, QLatin1Char(' ')) + c.toString()});
    }
    const QJsonArray certs = i.value(QLatin1String("certDoc")).toArray();
    if (!certs.isEmpty()) {
        out.push_back(
            {QStringLiteral("               СВЕДЕНИЯ О РАЗРЕШИТЕЛЬНОЙ ДОКУМЕНТАЦИИ   "), Ink::Maroon});
        for (const QJsonValue& c : certs) {
            const QJsonObject d = c.toObject();
            out.push_back({padLabel(CertDocTypeText(str(d, "type"))) + str(d, "number") +
                           QStringLiteral(" от ") + str(d, "date")});
        }
    }
    return out;
}

InfoLines historyLines(const QString& answer, const std::function<QString(const QString&)>& documentType)
{
    InfoLines out;
    out.push_back({QString(87, QLatin1Char('-'))});
    out.push_back({QStringLiteral("           ИСТОРИЯ КОДА МАРКИРОВКИ")});
    const QJsonDocument doc = parse(answer);
    QJsonArray items = doc.isArray() ? doc.array() : doc.object().value(QLatin1String("results")).toArray();
    if (blankAnswer(answer) || items.isEmpty()) {
        out.push_back({QStringLiteral("ИСТОРИЯ КОДА МАРКИРОВКИ НЕ НАЙДЕНА В СИСТЕМЕ"), Ink::Red});
        return out;
    }
    struct Entry
    {
        QString key; // yyyy-mm-ddThh:mm for ordering
        QString text;
    };
    QVector<Entry> entries;
    bool applied = false;
    for (const QJsonValue& v : items) {
        const QJsonObject e = v.toObject();
        const QString date = str(e, "operationDate");
        QString text =
            isoDateTimeNarrow(date) + QStringLiteral("  Статус:               ") + StatusKM(str(e, "status"));
        if (text.contains(QStringLiteral("НАНЕСЕН"))) {
            text += applied ? QStringLiteral(" (ПОЛУЧЕН)") : QStringLiteral(" (ОПЛАЧЕН)");
            applied = true;
        }
        const QString docId = str(e, "docId");
        if (!docId.isEmpty()) {
            const QString type = documentType ? documentType(docId) : QString();
            if (!type.isEmpty())
                text += kCrLf + QStringLiteral("                  Документ:             ") + type;
            text += kCrLf + QStringLiteral("                  ID документа:         ") + docId.left(100);
            for (qsizetype p = 100; p < docId.size(); p += 100)
                text += kCrLf + QString(40, QLatin1Char(' ')) + docId.mid(p, 100);
        }
        entries.push_back({date.left(16), text});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.key < b.key; });
    for (const Entry& e : entries)
        for (const QString& line : e.text.split(kCrLf))
            out.push_back({line});
    return out;
}

SingleInfo InfoOneKM(const GisLink& link, const QString& code, Dialogs& dialogs,
                     const std::function<QString(const QString&)>& typeDocument)
{
    SingleInfo s;
    const ApiResult res = link.post(link.hosts.gismt + QStringLiteral("/api/v3/true-api/cises/info"),
                                    codeInfoBody({code}), kKeepAliveCodeInfo);
    if (res.status == 0) {
        dialogs.error(QStringLiteral("Сервер честного знака не отвечает или отсутствует интернет"));
        return s;
    }
    if (res.status != 200) {
        const QString msg = readInfoAnswer(res.body).errorMessage;
        if (!msg.isEmpty()) {
            dialogs.error(QStringLiteral("Ошибка: ") + msg);
            return s;
        }
    }
    s.shown = true;
    s.lines.push_back({QStringLiteral("           ИНФОРМАЦИЯ О КОДЕ МАРКИРОВКИ")});
    s.lines.push_back({QString(9, QLatin1Char(' ')) + code});
    s.lines.push_back({});
    s.lines += codeInfoLines(res.status == 200 ? res.body : QString());
    s.ean = eanOfCode(code);
    const ApiResult hist = link.post(
        link.hosts.gismt + QStringLiteral("/api/v3/true-api/cises/history?cis=") + encodeHistoryCode(code),
        {}, kKeepAliveCodeInfo);
    if (hist.status == 200) {
        auto docType = [&](const QString& docId) -> QString {
            const ApiResult d =
                link.get(link.hosts.gismt + QStringLiteral("/api/v4/true-api/doc/") +
                             QString::fromLatin1(QUrl::toPercentEncoding(docId)) + QStringLiteral("/info"),
                         kKeepAliveShort);
            if (d.status != 200)
                return {};
            QString body = d.body.trimmed();
            if (body.startsWith(QLatin1Char('[')) && body.size() >= 2)
                body = body.mid(1, body.size() - 2);
            const QJsonObject o = parse(body).object();
            QString type = str(o, "type");
            if (type.isEmpty())
                type = str(o, "docType");
            if (type.isEmpty())
                return {};
            return typeDocument ? typeDocument(type) : type;
        };
        s.lines += historyLines(hist.body, docType);
    }
    return s;
}

// ---------------------------------------------------------------------------------------------
// Scanned codes

InfoLines scannedInfoLines(const QString& answer)
{
    InfoLines body;
    const InfoAnswer a = readInfoAnswer(answer);
    if (a.results.isEmpty()) {
        return {{QStringLiteral("КОД МАРКИРОВКИ НЕ НАЙДЕН В СИСТЕМЕ, ИЛИ СОДЕРЖИТ ОШИБКУ"), Ink::Red}};
    }
    const QJsonObject i = a.results.first().toObject().value(QLatin1String("cisInfo")).toObject();
    auto line = [&](const QString& label, const QString& value) {
        body.push_back({padLabel(label, 45) + value});
    };
    auto date = [&](const char* key) {
        const QString d = str(i, key);
        return d.size() > 15 ? isoDateTimeWide(d) : d;
    };
    line(QStringLiteral("Код идентификации (cis):"), str(i, "requestedCis"));
    const QString group = str(i, "productGroup");
    line(QStringLiteral("Товарная группа:"),
         TovarGruppa(group) + QStringLiteral(" (") + group + QLatin1Char(')'));
    const QString status = str(i, "status");
    body.push_back({padLabel(QStringLiteral("Статус товара/КИ:"), 45) + StatusKM(status) +
                        QStringLiteral(" (") + status + QLatin1Char(')'),
                    status.contains(QLatin1String("INTRODUCED")) ? Ink::Green : Ink::Red});
    const QString ex = str(i, "statusEx");
    line(QStringLiteral("Расширенный статус:"),
         StatusExText(ex) + QStringLiteral(" (") + ex + QLatin1Char(')'));
    line(QStringLiteral("Тип упаковки:"), TipUpak(str(i, "packageType")));
    line(QStringLiteral("Общий вид упаковки:"), TipUpak(str(i, "generalPackageType")));
    line(QStringLiteral("Наименование товара:"), str(i, "productName"));
    line(QStringLiteral("Товарный знак:"), str(i, "brand"));
    line(QStringLiteral("Глобальный код (GTIN):"), str(i, "gtin"));
    line(QStringLiteral("Группа ТНВЭД:"), str(i, "tnVedEaesGroup"));
    line(QStringLiteral("Код ТНВЭД:"), str(i, "tnVedEaes"));
    line(QStringLiteral("Производитель:"), str(i, "producerName"));
    line(QStringLiteral("ИНН производителя:"), str(i, "producerInn"));
    line(QStringLiteral("Собственник:"), str(i, "ownerName"));
    line(QStringLiteral("ИНН собственника:"), str(i, "ownerInn"));
    line(QStringLiteral("Дата эмиссии:"), date("emissionDate"));
    line(QStringLiteral("Тип эмиссии:"), EmissionType(str(i, "emissionType")));
    line(QStringLiteral("Дата производства:"), date("producedDate"));
    line(QStringLiteral("Дата нанесения:"), date("applicationDate"));
    line(QStringLiteral("Дата ввода в оборот:"), date("introducedDate"));
    const QJsonValue w = i.value(QLatin1String("markWithdraw"));
    line(QStringLiteral("Выведен не владельцем:"),
         w.isBool() ? (w.toBool() ? QStringLiteral("Да") : QStringLiteral("Нет"))
                    : QStringLiteral("Не известно"));
    double price = 0;
    if (readPrice(i, &price) && price != 0)
        line(QStringLiteral("Максимальная розничная цена (МРЦ):"), QString::asprintf("%.2f", price / 100));
    else
        body.push_back({QStringLiteral("Максимальная розничная цена (МРЦ):           не указана")});
    const QJsonArray children = i.value(QLatin1String("child")).toArray();
    line(QStringLiteral("Состав упаковки, (количество) шт:"), QString::number(children.size()));
    for (const QJsonValue& c : children)
        body.push_back({QString(45, QLatin1Char(' ')) + c.toString()});
    InfoLines out{{}, {QStringLiteral("       ИНФОРМАЦИЯ О КОДЕ МАРКИРОВКИ ИЗ ГИС МТ")}};
    return out + body;
}

QString gtinOfScannedCode(const QString& code)
{
    if (code.size() == 21)
        return code.mid(1, 13);
    if (code.size() == 42)
        return code.left(25).mid(3, 13);
    QString c = code;
    c.remove(QStringLiteral("(01)")).remove(QStringLiteral("(21)"));
    c = c.left(25);
    if (c.startsWith(QLatin1String("010")))
        c = c.mid(3);
    else if (c.startsWith(QLatin1Char('0')) && !c.startsWith(QLatin1String("01")))
        c = c.mid(1);
    return c.left(13);
}

ScannedInfo InfoOneCIS(const GisLink& link, const QString& code, Dialogs& dialogs)
{
    ScannedInfo s;
    const ApiResult res =
        link.post(link.hosts.gismtAlt + QStringLiteral("/api/v3/true-api/cises/info"), codeInfoBody({code}));
    s.lines = res.status == 200
                  ? scannedInfoLines(res.body)
                  : InfoLines{{QStringLiteral("КОД МАРКИРОВКИ НЕ НАЙДЕН В СИСТЕМЕ, ИЛИ СОДЕРЖИТ ОШИБКУ"),
                               Ink::Red}};
    const ProductInfo p = InfoOneTovarGS1(link, gtinOfScannedCode(code), -1, dialogs);
    s.lines += p.lines;
    s.ean = p.ean;
    const ApiResult hist =
        link.post(link.hosts.gismtAlt + QStringLiteral("/api/v3/true-api/cises/history?cis=") + code, {});
    if (hist.status == 200) {
        s.lines += InfoLines{{}, {QStringLiteral("             ИСТОРИЯ КОДА МАРКИРОВКИ")}, {}};
        const QString t = hist.body.trimmed();
        const QJsonDocument doc = parse(t);
        const QJsonArray items =
            doc.isArray() ? doc.array() : doc.object().value(QLatin1String("results")).toArray();
        if (t == QLatin1String("{}") || t == QLatin1String("[]") || items.isEmpty()) {
            s.lines.push_back({padLabel(QStringLiteral("Код идентификации (cis):"), 45) + code});
            s.lines.push_back({QStringLiteral("ИСТОРИЯ КОДА МАРКИРОВКИ НЕ НАЙДЕНА"), Ink::Red});
        }
        for (const QJsonValue& v : items) {
            const QJsonObject e = v.toObject();
            auto line = [&](const QString& label, const QString& value, Ink ink = Ink::Black) {
                s.lines.push_back({padLabel(label, 45) + value, ink});
            };
            const QString status = str(e, "status");
            line(QStringLiteral("Код идентификации (cis):"), str(e, "cis"));
            line(QStringLiteral("Код товара (GTIN):"), str(e, "gtin"));
            line(QStringLiteral("Товарная группа:"), TovarGruppa(str(e, "productGroup")));
            line(QStringLiteral("Статус товара/КИ:"),
                 StatusKM(status) + QStringLiteral(" (") + status + QLatin1Char(')'),
                 status.contains(QLatin1String("INTRODUCED")) ? Ink::Green : Ink::Red);
            line(QStringLiteral("Производитель товара:"), str(e, "producerName"));
            line(QStringLiteral("ИНН производителя товара:"), str(e, "producerInn"));
            line(QStringLiteral("Cобственник товара:"), str(e, "ownerName"));
            line(QStringLiteral("ИНН собственника товара:"), str(e, "ownerInn"));
            line(QStringLiteral("Текущий владелец товара (агент):"), str(e, "agentName"));
            line(QStringLiteral("ИНН агента:"), str(e, "agentInn"));
            line(QStringLiteral("Тип упаковки:"), TipUpak(str(e, "packageType")));
            double price = 0;
            readPrice(e, &price);
            line(QStringLiteral("Максимальная цена продажи:"), QString::asprintf("%.2f", price / 100));
            const QJsonArray children = e.value(QLatin1String("child")).toArray();
            line(QStringLiteral("Состав упаковки, (количество) шт:"), QString::number(children.size()));
            for (const QJsonValue& c : children)
                s.lines.push_back({QString(45, QLatin1Char(' ')) + c.toString()});
            line(QStringLiteral("Дата эмиссии КИ:"), isoDateTimeWide(str(e, "emissionDate")));
            line(QStringLiteral("Дата последнего статуса:"), isoDateTimeWide(str(e, "operationDate")));
            s.lines.push_back({QString(40, QLatin1Char(' '))});
            line(QStringLiteral("Последний документ в ГИС МТ:"), str(e, "docId"));
            line(QStringLiteral("Последний документ в ГИС МТ:"), str(e, "lastDocId"));
            s.lines.push_back({QString(40, QLatin1Char(' '))});
        }
    }
    return s;
}

// ---------------------------------------------------------------------------------------------
// GS1 RUS

QString nkProductUrl(const Hosts& hosts, const QString& gtin)
{
    // The host may be an internationalised name; only its host part goes to Punycode.
    QString host = hosts.nk;
    if (host.startsWith(QLatin1String("https://")))
        host = host.mid(8);
    const qsizetype cut = host.indexOf(QRegularExpression(QStringLiteral("[:/]")));
    const QString name = cut < 0 ? host : host.left(cut);
    const QString rest = cut < 0 ? QString() : host.mid(cut);
    return QStringLiteral("https://") + QString::fromLatin1(QUrl::toAce(name)) + rest +
           QStringLiteral("/v3/product?gtin=") + QString::fromLatin1(QUrl::toPercentEncoding(gtin));
}

int retryAfterSeconds(const QString& headers)
{
    for (const QString& line : headers.split(QLatin1Char('\n'))) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0 &&
            line.left(colon).trimmed().compare(QLatin1String("retry-after"), Qt::CaseInsensitive) == 0) {
            bool ok = false;
            const int s = line.mid(colon + 1).trimmed().toInt(&ok);
            return ok && s >= 0 ? s : 0;
        }
    }
    return 0;
}

ProductInfo productInfoLines(int status, const QString& answer, const QString& headers, const QString& gtin,
                             bool withRow)
{
    ProductInfo p;
    if (status == 429) {
        const int s = retryAfterSeconds(headers);
        p.message =
            QStringLiteral("Информация по GTIN, не принадлежащих производителю, ограничена со стороны GS1\r\n"
                           "Следующий запрос будет возможен через ") +
            QString::number(s) + QStringLiteral(" сек.");
        p.clearFirst = true;
        p.lines.push_back(
            {QStringLiteral("ВНИМАНИЕ! ОГРАНИЧЕНИЕ GS1 Rus!!! СЛЕДУЮЩИЙ ЗАПРОС ВОЗМОЖЕН ЧЕРЕЗ ") +
                 QString::number(s) + QStringLiteral(" сек."),
             Ink::Red});
        return p;
    }
    if (status != 200) {
        p.message = QStringLiteral("Ошибка получения данных из GS1 rus (%1). ").arg(status) +
                    HttpStatusMessage(status);
        return p;
    }
    p.ok = true;
    p.ean = gtin.size() == 14 && gtin.startsWith(QLatin1Char('0')) ? gtin.mid(1) : gtin;
    p.clearFirst = withRow;
    if (!withRow)
        p.lines += InfoLines{{}, {}};
    p.lines.push_back({QStringLiteral("         ПОЛНАЯ ИНФОРМАЦИЯ О ТОВАРЕ ИЗ ГС1")});
    p.lines.push_back({});
    if (answer.trimmed() == QLatin1String("{}")) {
        p.lines.push_back({QStringLiteral("Глобальный код (штрих-код):         ") + gtin});
        p.lines.push_back({});
        p.lines.push_back({QStringLiteral("ГЛОБАЛЬНЫЙ КОД ТОВАРА НЕ ЗАРЕГИСТРИРОВАН В ГС1!"), Ink::Red});
        return p;
    }
    const QJsonDocument doc = parse(answer);
    const QJsonValue result = doc.object().value(QLatin1String("result"));
    if (!doc.isObject() || !result.isArray()) {
        p.ok = false;
        p.message = QStringLiteral("Ошибка в структуре принятых данных");
        return p;
    }
    for (const QJsonValue& v : result.toArray()) {
        const QJsonObject g = v.toObject();
        addLabelled(p.lines, QStringLiteral("Наименование товара:"), str(g, "good_name"), true);
        addLabelled(p.lines, QStringLiteral("ID товара в каталоге:"), str(g, "good_id"), true);
        const QJsonArray ids = g.value(QLatin1String("identified_by")).toArray();
        if (!ids.isEmpty()) {
            p.lines.push_back(
                {QStringLiteral(
                     "-----------------------  Информация о кодах товара --------------------------"),
                 Ink::Maroon});
            for (const QJsonValue& idv : ids) {
                const QJsonObject id = idv.toObject();
                addLabelled(p.lines, CodeTypeText(str(id, "type")) + QLatin1Char(':'), str(id, "value"),
                            true);
                addLabelled(p.lines, QStringLiteral("Уровень упаковки:"),
                            PackLevelText(str(id, "level")) + QLatin1Char(' ') + str(id, "multiplier") +
                                QStringLiteral(" шт."),
                            true);
            }
            p.lines.push_back({QStringLiteral("-----------------------"), Ink::Maroon});
        }
        for (const QJsonValue& av : g.value(QLatin1String("good_attrs")).toArray()) {
            const QJsonObject a = av.toObject();
            addLabelled(p.lines, str(a, "attr_name") + QLatin1Char(':'), str(a, "attr_value"), true);
        }
        p.lines.push_back({QString(77, QLatin1Char('='))});
        p.lines.push_back({});
    }
    return p;
}

ProductInfo InfoOneTovarGS1(const GisLink& link, const QString& gtin, int row, Dialogs& dialogs)
{
    const ApiResult res = link.get(nkProductUrl(link.hosts, gtin));
    ProductInfo p = productInfoLines(res.status, res.body, res.headers, gtin, row >= 0);
    if (res.status == 429)
        dialogs.warning(p.message);
    else if (!p.message.isEmpty())
        dialogs.error(p.message);
    return p;
}

QString GetNameTovarGS1(const GisLink& link, const QString& gtin)
{
    const ApiResult res = link.get(nkProductUrl(link.hosts, gtin));
    if (res.status != 200)
        return {};
    const QJsonArray result = parse(res.body).object().value(QLatin1String("result")).toArray();
    return result.isEmpty() ? QString() : str(result.last().toObject(), "good_name");
}

QString gtinForGs1Check(const QString& code, QString* refusal)
{
    if (code.size() == 18) {
        *refusal = QStringLiteral("В ГС1 rus отсутствует информация о транспортных упаковках.\r\n"
                                  "      Проверка возможна только по GTIN или штрих-коду!");
        return {};
    }
    if (code.size() == 21)
        return code.left(14);
    if (code.size() > 16)
        return code.mid(3, 13);
    return code;
}

// ---------------------------------------------------------------------------------------------
// Code search

QString statusFilterText(int index)
{
    static const QStringList items = {"Любой статус", "Эмитирован", "Нанесен",        "В обороте",
                                      "Выбыл",        "Списан",     "Дезагрегирован", "Нанесен, не оплачен"};
    return items.value(index);
}

QByteArray searchBody(const SearchFilter& f, const QString& lastEmissionDate, const QString& sgtin)
{
    static const QStringList states = {"",          "EMITTED",     "APPLIED",       "INTRODUCED",
                                       "WITHDRAWN", "WRITTEN_OFF", "DISAGGREGATED", "APPLIED_NOT_PAID"};
    static const QStringList emissions = {"",       "LOCAL",      "FOREIGN", "REMAINS", "CROSSBORDER",
                                          "REMARK", "COMMISSION", "REAPPLY"};
    QStringList filter;
    if (f.status > 0 && f.status < states.size())
        filter << QStringLiteral("\"states\":[{\"status\":\"%1\"}]").arg(states[f.status]);
    if (f.emissionType > 0 && f.emissionType < emissions.size())
        filter << QStringLiteral("\"emissionTypes\":[\"%1\"]").arg(emissions[f.emissionType]);
    if (!f.gtin.isEmpty())
        filter << QStringLiteral("\"gtins\":[%1]").arg(jsonString(f.gtin));
    if (f.onlyPackages)
        filter << QStringLiteral("\"haveChildren\":true");
    if (f.aggregated == 1)
        filter << QStringLiteral("\"isAggregated\":true");
    else if (f.aggregated == 2)
        filter << QStringLiteral("\"isAggregated\":false");
    if (f.byEmissionDate)
        filter << QStringLiteral(
                      "\"emissionDatePeriod\":{\"from\":\"%1T00:00:00.001Z\",\"to\":\"%2T23:59:59.999Z\"}")
                      .arg(f.from.toString(QStringLiteral("yyyy-MM-dd")),
                           f.to.toString(QStringLiteral("yyyy-MM-dd")));
    // The INN goes unquoted as the service wants a number: digits only, so nothing else slips in.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,12}$"));
    if (digits.match(f.inn).hasMatch())
        filter << QStringLiteral("\"%1\":[%2]")
                      .arg(f.byProducer ? QStringLiteral("producerInns") : QStringLiteral("ownerInns"),
                           f.inn);
    filter << QStringLiteral("\"productGroups\":[%1]").arg(jsonString(f.productGroup));
    const QString body = QStringLiteral("{\"filter\":{") + filter.join(QLatin1Char(',')) +
                         QStringLiteral("},\"pagination\":{\"perPage\":1000,\"lastEmissionDate\":") +
                         jsonString(lastEmissionDate) + QStringLiteral(",\"sgtin\":\"") +
                         escapeQuotes(sgtin) + QStringLiteral("\",\"direction\":1}}");
    return body.toUtf8();
}

const QStringList kSearchCaptions = {"№",
                                     "КИ (код идентификации)",
                                     "Ключ и код проверки",
                                     "Статус",
                                     "Расширинный статус",
                                     "Наименование (Pr3)",
                                     "Владелец (4)",
                                     "ИНН (5)",
                                     "Тип эмиссии",
                                     "Дата эмиссии"};

SearchPage readSearchPage(const QString& answer)
{
    SearchPage p;
    const QJsonDocument doc = parse(answer);
    if (!doc.isObject())
        return p;
    p.ok = true;
    const QJsonObject o = doc.object();
    p.last = o.value(QLatin1String("isLastPage")).toBool(false);
    const QJsonArray result = o.value(QLatin1String("result")).toArray();
    p.rows.reserve(result.size());
    for (const QJsonValue& v : result) {
        const QJsonObject e = v.toObject();
        QString cis = str(e, "cis");
        if (cis.isEmpty())
            cis = str(e, "uitu");
        const QString parent = str(e, "parent");
        QString packed;
        if (parent.size() == 25)
            packed = QStringLiteral("УПАКОВАН! АТК=") + parent;
        else if (!parent.isEmpty())
            packed = QStringLiteral("УПАКОВАН! КИТУ=") + parent;
        const QString date = str(e, "emissionDate");
        const QString when = date.size() <= 16 ? isoDate(date) + QLatin1Char(' ') : isoDateTimeNarrow(date);
        p.rows.push_back({QString(), cis, QString(), StatusKM(str(e, "status")), packed,
                          str(e, "productName"), str(e, "ownerName"), str(e, "ownerInn"),
                          EmissionType(str(e, "emissionType")), when});
    }
    if (!result.isEmpty()) {
        const QJsonObject f = result.first().toObject();
        p.firstEmissionDate = str(f, "emissionDate");
        p.firstSgtin = str(f, "sgtin");
    }
    return p;
}

// ---------------------------------------------------------------------------------------------
// Packages and aggregates

QString LoadPackageChildren(const GisLink& link, CodeTable& table, const QString& code)
{
    const ApiResult res = link.post(link.hosts.gismtAlt + QStringLiteral("/api/v3/true-api/cises/info"),
                                    QByteArray("[\"") + escapeQuotes(code.trimmed()).toUtf8() + "\"]");
    if (res.status == 0)
        return kMsgServerDown;
    if (res.status != 200)
        return QStringLiteral("Ошибка получения кодов из упаковок (%1)").arg(res.status);
    if (res.body.trimmed() == QLatin1String("{}"))
        return QStringLiteral("КИТУ ") + code + QStringLiteral(" не найден в системе");
    const InfoAnswer a = readInfoAnswer(res.body);
    QVector<QStringList> rows = table.isFilled() ? table.rows() : QVector<QStringList>();
    for (const QJsonValue& v : a.results) {
        const QJsonArray children =
            v.toObject().value(QLatin1String("cisInfo")).toObject().value(QLatin1String("child")).toArray();
        if (children.isEmpty())
            return QStringLiteral("В упаковке ") + code + QStringLiteral(" отсутствуют дочерние коды");
        for (const QJsonValue& c : children)
            rows.push_back({QString::number(rows.size() + 1), c.toString()});
    }
    table.setRows(std::move(rows));
    return {};
}

QString InfoOneAgregat(const GisLink& link, CodeTable& table, const QString& code)
{
    const QByteArray body = QByteArray("{\"cises\":[") + jsonString(code.trimmed()).toUtf8() + "]}";
    const ApiResult res = link.post(link.hosts.gismt + QStringLiteral("/api/v3/facade/cis/cis_list"), body);
    if (res.status == 0)
        return kMsgServerDown;
    if (res.status != 200 || res.body.trimmed() == QLatin1String("{}"))
        return {};
    const QJsonObject o = parse(res.body).object();
    if (o.isEmpty())
        return {};
    const QJsonObject record = o.value(o.keys().first()).toObject();
    QVector<QStringList> rows;
    for (const QJsonValue& c : record.value(QLatin1String("children")).toArray())
        rows.push_back({QString::number(rows.size() + 1), c.toString()});
    table.clear();
    table.setRows(std::move(rows));
    return {};
}

QStringList aggregateList(const GisLink& link, QString* error)
{
    const ApiResult res = link.get(
        link.hosts.gismt +
        QStringLiteral(
            "/api/v3/facade/doc/listV2?limit=10000&order=DESC&orderColumn=docDate&pageDir=NEXT&pg=tobacco"
            "&documentType=AGGREGATION_DOCUMENT&documentType=AGGREGATION_DOCUMENT_XML"
            "&documentType=AGGREGATION_DOCUMENT_CSV"));
    QStringList list;
    if (res.status == 0) {
        *error = kMsgServerDown;
        return list;
    }
    if (res.status != 200)
        return list;
    for (const QJsonValue& v : parse(res.body).object().value(QLatin1String("results")).toArray()) {
        const QJsonObject d = v.toObject();
        if (str(d, "status") != QLatin1String("CHECKED_OK"))
            continue;
        const QJsonObject data = parse(str(d, "documentDataDto")).object();
        for (const QJsonValue& a : data.value(QLatin1String("atkList")).toArray())
            if (!a.toString().isEmpty())
                list << a.toString();
    }
    return list;
}

// ---------------------------------------------------------------------------------------------
// Export tasks

int numericGroup(const QString& productGroup)
{
    if (productGroup == QLatin1String("otp"))
        return 12;
    if (productGroup == QLatin1String("ncp"))
        return 16;
    return 3;
}

QByteArray taskBody(const TaskRequest& t, const QString& inn, const QString& productGroup, QString* message,
                    bool* clearGtin)
{
    *clearGtin = false;
    if (!t.unit && !t.level1 && !t.level2) {
        *message = QStringLiteral("Вы не указали упаковки, по которым хотите получить остатки");
        return {};
    }
    QString gtin = t.gtin.trimmed();
    if (gtin.size() > 7) {
        gtin = gtin.rightJustified(14, QLatin1Char('0'));
        static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
        if (!digits.match(gtin).hasMatch()) {
            *message = QStringLiteral("Введенный GTIN должен быть числом");
            *clearGtin = true;
            return {};
        }
    } else {
        if (!gtin.isEmpty())
            *clearGtin = true;
        gtin.clear();
    }
    static const QStringList statuses = {"EMITTED",   "APPLIED",          "INTRODUCED",   "WRITTEN_OFF",
                                         "WITHDRAWN", "APPLIED_NOT_PAID", "DISAGGREGATED"};
    QStringList kinds;
    if (t.unit)
        kinds << QStringLiteral("\"UNIT\"");
    if (t.level1)
        kinds << QStringLiteral("\"LEVEL1\"");
    if (t.level2)
        kinds << QStringLiteral("\"LEVEL2\"");
    QString params = QStringLiteral("{\"participantInn\":") + jsonString(inn) +
                     QStringLiteral(",\"packageType\":[") + kinds.join(QLatin1Char(',')) + QLatin1Char(']');
    if (!gtin.isEmpty())
        params += QStringLiteral(",\"includeGtin\":[\"") + gtin + QStringLiteral("\"]");
    if (t.byApplied)
        params +=
            QStringLiteral(
                ",\"appliedPeriod\":{\"start\":\"%1T00:00:00.577395Z\",\"end\":\"%2T23:59:59.577395Z\"}")
                .arg(t.from.toString(QStringLiteral("yyyy-MM-dd")),
                     t.to.toString(QStringLiteral("yyyy-MM-dd")));
    params +=
        QStringLiteral(",\"status\":\"") + statuses.value(t.status, statuses[0]) + QStringLiteral("\"}");
    const QString body =
        QStringLiteral("{\"format\":\"CSV\",\"name\":\"FILTERED_CIS_REPORT\",\"periodicity\":\"SINGLE\","
                       "\"productGroupCode\":\"%1\",\"params\":")
            .arg(numericGroup(productGroup)) +
        jsonString(params) + QStringLiteral("}\r\n");
    return body.toUtf8();
}

const QStringList kTaskCaptions = {
    "Идентификатор задания", "Наименование", "Дата создания", "Статус выгрузки", "ИНН УОТ",
    "Периодичность",         "Код группы",   "Таймаут (сек)"};

QStringList taskRow(const QString& answer)
{
    const QJsonObject o = parse(answer).object();
    return {str(o, "id"),     str(o, "name"),        str(o, "createDate"),       str(o, "currentStatus"),
            str(o, "orgInn"), str(o, "periodicity"), str(o, "productGroupCode"), str(o, "timeoutSecs")};
}

TaskList readTaskList(const QString& answer, bool all)
{
    TaskList t;
    t.captions = {
        "№", "ID задания", "Статус", "Размер архива", "Результирующий ID", "Дата создания", "Дата удаления",
        ""};
    bool anyError = false;
    for (const QJsonValue& v : parse(answer).object().value(QLatin1String("list")).toArray()) {
        const QJsonObject e = v.toObject();
        if (!all && str(e, "available") != QLatin1String("AVAILABLE"))
            continue;
        const QString error = str(e, "errorMessage");
        anyError |= !error.isEmpty();
        t.rows.push_back({QString::number(t.rows.size() + 1), str(e, "id"), str(e, "available"),
                          str(e, "archiveSize"), str(e, "taskId"),
                          isoDateTimeWide(str(e, "generationStartDate")),
                          isoDateTimeWide(str(e, "fileDeleteDate")), error});
    }
    if (anyError)
        t.captions.last() = QStringLiteral("Ошибка");
    return t;
}

QString taskArchiveName(const QString& id)
{
    QString safe;
    for (const QChar ch : id)
        if ((ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) ||
            (ch >= QLatin1Char('a') && ch <= QLatin1Char('z')) ||
            (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z')) || ch == QLatin1Char('-') ||
            ch == QLatin1Char('_'))
            safe += ch;
    if (safe.isEmpty())
        return {};
    return QStringLiteral("Task_") + safe.left(100) + QStringLiteral(".zip");
}

} // namespace gismt
