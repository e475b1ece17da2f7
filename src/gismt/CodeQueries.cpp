/*
 * Runs the code search, loads package and aggregate contents, lists aggregation documents, and
 * builds and reads the export task exchanges. A search posts a body from searchBody, turns each
 * answer into rows with readSearchPage, and pages on with the first result's emission date and
 * sgtin until the service says the page is the last one. The package and aggregate loads write
 * numbered rows straight into the CodeTable. The task functions only build request text or turn
 * answers into rows; the caller sends and shows them. Every answer is read leniently: JSON that is
 * not the expected shape gives empty values, not an error.
 */
#include "gismt/CodeInfo.h"

#include "codes/CodeImport.h"
#include "codes/CodeTable.h"
#include "gismt/CodeDictionaries.h"
#include "gismt/CodeJson.h"
#include "gismt/Endpoints.h"
#include "platform/Dialogs.h"

#include <QRegularExpression>

namespace gismt {

using namespace json;

// ---------------------------------------------------------------------------------------------
// Code search

QString statusFilterText(int index)
{
    // Index 0 is "any status" and indices 1..7 follow the order of searchBody's states list; an
    // index outside 0..7 gives an empty string.
    static const QStringList items = {"Любой статус", "Эмитирован", "Нанесен",        "В обороте",
                                      "Выбыл",        "Списан",     "Дезагрегирован", "Нанесен, не оплачен"};
    return items.value(index);
}

// Filter members appear only when set, but productGroups is always sent. Example: status 3 with
// group "tobacco" gives
// {"filter":{"states":[{"status":"INTRODUCED"}],"productGroups":["tobacco"]},"pagination":{...}}.
// lastEmissionDate is fully escaped by jsonString, while sgtin only has its quotes escaped.
QByteArray searchBody(const SearchFilter& f, const QString& lastEmissionDate, const QString& sgtin)
{
    static const QStringList states = {"",          "EMITTED",     "APPLIED",       "INTRODUCED",
                                       "WITHDRAWN", "WRITTEN_OFF", "DISAGGREGATED", "APPLIED_NOT_PAID"};
    static const QStringList emissions = {"",       "LOCAL",      "FOREIGN", "REMAINS", "CROSSBORDER",
                                          "REMARK", "COMMISSION", "REAPPLY"};
    QStringList filter;
    // A status of 0, or one past the end of the list, adds no states member, so the search takes
    // any status.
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
    // The INN goes as a JSON string (a number would lose a leading zero or not be JSON at all);
    // digits only, so nothing else slips in.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,12}$"));
    // An INN that is empty, longer than 12 characters or not all digits drops the INN filter
    // entirely rather than refusing the search.
    if (digits.match(f.inn).hasMatch())
        filter << QStringLiteral("\"%1\":[\"%2\"]")
                      .arg(f.byProducer ? QStringLiteral("producerInns") : QStringLiteral("ownerInns"),
                           f.inn);
    filter << QStringLiteral("\"productGroups\":[%1]").arg(jsonString(f.productGroup));
    const QString body = QStringLiteral("{\"filter\":{") + filter.join(QLatin1Char(',')) +
                         QStringLiteral("},\"pagination\":{\"perPage\":1000,\"lastEmissionDate\":") +
                         jsonString(lastEmissionDate) + QStringLiteral(",\"sgtin\":\"") +
                         escapeQuotes(sgtin) + QStringLiteral("\",\"direction\":1}}");
    return body.toUtf8();
}

// The order matches the 10 cells that readSearchPage puts in each row; columns 0 and 2 stay empty
// in the answer rows.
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

// ok is set only when the answer is a JSON object. Otherwise last keeps its default true, so a
// page loop stops. A missing isLastPage reads as false, meaning more pages follow.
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
        // A result without a cis is shown by its uitu.
        if (cis.isEmpty())
            cis = str(e, "uitu");
        const QString parent = str(e, "parent");
        QString packed;
        // A 25-character parent is labelled as an АТК and any other non-empty parent as a КИТУ; no
        // parent leaves the column empty.
        if (parent.size() == 25)
            packed = QStringLiteral("УПАКОВАН! АТК=") + parent;
        else if (!parent.isEmpty())
            packed = QStringLiteral("УПАКОВАН! КИТУ=") + parent;
        const QString date = str(e, "emissionDate");
        // Dates of up to 16 characters are shown as a date with a trailing blank; longer ones go
        // through isoDateTimeNarrow.
        const QString when = date.size() <= 16 ? isoDate(date) + QLatin1Char(' ') : isoDateTimeNarrow(date);
        p.rows.push_back({QString(), cis, QString(), StatusKM(str(e, "status")), packed,
                          str(e, "productName"), str(e, "ownerName"), str(e, "ownerInn"),
                          EmissionType(str(e, "emissionType")), when});
    }
    // The next page request is built from the first result of this page, not the last; an empty
    // result leaves both empty.
    if (!result.isEmpty()) {
        const QJsonObject f = result.first().toObject();
        p.firstEmissionDate = str(f, "emissionDate");
        p.firstSgtin = str(f, "sgtin");
    }
    return p;
}

namespace {

// A body that is not a JSON object yields an empty text, so the caller's message then ends with
// just the status.
QString searchError(const QString& answer, bool withDescription)
{
    const QJsonObject o = parse(answer).object();
    QString text = o.value(QLatin1String("error_message")).toString();
    const QString description = o.value(QLatin1String("description")).toString();
    if (withDescription && !description.isEmpty())
        text += QStringLiteral(". Описание: ") + description;
    return text;
}

} // namespace

// The first request starts from the fixed date and an sgtin of 28 zeros. Failures before any page
// arrives return a message and leave the table untouched, and *loaded stays false. A first page
// with no rows clears the table and returns the "none" text.
QString searchCodes(const GisLink& link, CodeTable& table, const SearchFilter& filter, Dialogs& dialogs,
                    const SearchHooks& hooks, bool* loaded)
{
    *loaded = false;
    const QString url = link.hosts.gismt + endpoint::kCisesSearch;
    if (hooks.busy)
        hooks.busy(true);
    ApiResult res = link.post(
        url, searchBody(filter, QStringLiteral("2019-01-01T00:00:00.000Z"), QString(28, QLatin1Char('0'))),
        kKeepAliveShort);
    if (hooks.busy)
        hooks.busy(false);
    if (res.status == 0)
        return kMsgServerDown;
    if (res.status != 200)
        return QStringLiteral("Ошибка получения кодов маркировки (%1):  ").arg(res.status) +
               searchError(res.body, false);
    // The table is cleared only after the first page came back with 200.
    table.clear();
    const QString none = QStringLiteral("Коды маркировки в статусе \"") + statusFilterText(filter.status) +
                         QStringLiteral("\" отсутствуют");
    SearchPage page = readSearchPage(res.body);
    if (page.rows.isEmpty())
        return none;
    QString error;
    QVector<QStringList> rows = page.rows;
    if (hooks.started)
        hooks.started(int(rows.size()));
    // The loop ends when a page is flagged as the last, when the abort hook says so, on a non-200
    // answer or on an empty page. In every case the rows gathered so far are still loaded.
    while (!page.last && !(hooks.aborted && hooks.aborted())) {
        res = link.post(url, searchBody(filter, page.firstEmissionDate, page.firstSgtin), kKeepAliveShort);
        if (res.status != 200) {
            dialogs.error(QStringLiteral("Ошибка получения кодов маркировки (%1) ").arg(res.status) +
                          searchError(res.body, true));
            break;
        }
        page = readSearchPage(res.body);
        // A later answer that is not JSON also lands here, because readSearchPage then returns no
        // rows.
        if (page.rows.isEmpty()) {
            error = none;
            break;
        }
        rows += page.rows;
        if (hooks.stepped)
            hooks.stepped(int(rows.size()));
    }
    if (hooks.finished)
        hooks.finished();
    // Numbers are given only now, over the joined pages, so they run 1..n without gaps.
    for (int i = 0; i < rows.size(); ++i)
        rows[i][0] = QString::number(i + 1);
    table.reset(kSearchCaptions, QVector<int>(10, 64), rows);
    codes::estimateColumnWidths(table);
    // After estimating, any width of 0 to 19 is set to -1; negative widths are left as they are.
    for (int c = 0; c < table.columnCount(); ++c)
        if (table.width(c) >= 0 && table.width(c) < 20)
            table.setWidth(c, -1);
    for (int c = 0; c < kSearchCaptions.size(); ++c)
        table.setHeader(c, kSearchCaptions[c]);
    *loaded = true;
    return error;
}

// ---------------------------------------------------------------------------------------------
// Packages and aggregates

QString LoadPackageChildren(const GisLink& link, CodeTable& table, const QString& code)
{
    // The code is sent as a one-element array with only its quotes escaped.
    const ApiResult res = link.post(link.hosts.gismtAlt + endpoint::kCisesInfo,
                                    QByteArray("[\"") + escapeQuotes(code.trimmed()).toUtf8() + "\"]");
    if (res.status == 0)
        return kMsgServerDown;
    if (res.status != 200)
        return QStringLiteral("Ошибка получения кодов из упаковок (%1)").arg(res.status);
    if (res.body.trimmed() == QLatin1String("{}"))
        return QStringLiteral("КИТУ ") + code + QStringLiteral(" не найден в системе");
    const InfoAnswer a = readInfoAnswer(res.body);
    // The children are appended after the rows already in a filled table, and their numbers
    // continue from its row count.
    QVector<QStringList> rows = table.isFilled() ? table.rows() : QVector<QStringList>();
    for (const QJsonValue& v : a.results) {
        const QJsonArray children =
            v.toObject().value(QLatin1String("cisInfo")).toObject().value(QLatin1String("child")).toArray();
        // The first result without children returns at once. The table is then unchanged, and
        // children read from earlier results are dropped.
        if (children.isEmpty())
            return QStringLiteral("В упаковке ") + code + QStringLiteral(" отсутствуют дочерние коды");
        for (const QJsonValue& c : children)
            rows.push_back({QString::number(rows.size() + 1), c.toString()});
    }
    // If the answer held no results, the existing rows are written back unchanged and no message
    // is given.
    table.setRows(std::move(rows));
    return {};
}

// A non-200 answer, or one that is "{}", gives no message and no change to the table; only a
// missing connection is reported.
QString InfoOneAgregat(const GisLink& link, CodeTable& table, const QString& code)
{
    const QByteArray body = QByteArray("{\"cises\":[") + jsonString(code.trimmed()).toUtf8() + "]}";
    const ApiResult res = link.post(link.hosts.gismt + endpoint::kCisList, body);
    if (res.status == 0)
        return kMsgServerDown;
    if (res.status != 200 || res.body.trimmed() == QLatin1String("{}"))
        return {};
    const QJsonObject o = parse(res.body).object();
    if (o.isEmpty())
        return {};
    // Only the first key of the answer object is used; QJsonObject keys come sorted, so with
    // several codes this is the alphabetically first one.
    const QJsonObject record = o.value(o.keys().first()).toObject();
    QVector<QStringList> rows;
    for (const QJsonValue& c : record.value(QLatin1String("children")).toArray())
        rows.push_back({QString::number(rows.size() + 1), c.toString()});
    // The aggregate's children replace the whole table, numbered from 1.
    table.clear();
    table.setRows(std::move(rows));
    return {};
}

// Product group tobacco is fixed in the query, whatever the link's group. *error is set only when
// there is no connection; any other failed status gives an empty list with *error untouched.
QStringList aggregateList(const GisLink& link, QString* error)
{
    const ApiResult res =
        link.get(link.hosts.gismt + endpoint::kFacadeDocList +
                 QStringLiteral("?limit=10000&order=DESC&orderColumn=docDate&pageDir=NEXT&pg=tobacco"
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
        // documentDataDto holds a JSON text that is parsed again. Its atkList entries that are not
        // non-empty strings are skipped.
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

// Refuses with a message when no package level is chosen or when a long GTIN is not all digits.
// Otherwise it builds the report body and leaves *message as it was.
QByteArray taskBody(const TaskRequest& t, const QString& inn, const QString& productGroup, QString* message,
                    bool* clearGtin)
{
    *clearGtin = false;
    if (!t.unit && !t.level1 && !t.level2) {
        *message = QStringLiteral("Вы не указали упаковки, по которым хотите получить остатки");
        return {};
    }
    QString gtin = t.gtin.trimmed();
    // Only entries longer than 7 characters count as a GTIN. They are padded on the left to 14 and
    // never cut, so "4601234567" becomes "00004601234567".
    if (gtin.size() > 7) {
        gtin = gtin.rightJustified(14, QLatin1Char('0'));
        static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
        if (!digits.match(gtin).hasMatch()) {
            *message = QStringLiteral("Введенный GTIN должен быть числом");
            *clearGtin = true;
            return {};
        }
    } else {
        // A short entry is dropped without a message: the body is still built without includeGtin,
        // and the caller is only told to empty the field.
        if (!gtin.isEmpty())
            *clearGtin = true;
        gtin.clear();
    }
    // This order differs from the search states list, so index 3 here is WRITTEN_OFF. A status
    // outside 0..6 falls back to EMITTED.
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
    // params is built as JSON text and sent as a JSON string member of the outer body, not as a
    // nested object, so its quotes come out escaped. The body ends with CRLF.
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

// One task answer as a row in kTaskCaptions order. An answer that is not a JSON object gives eight
// empty cells.
QStringList taskRow(const QString& answer)
{
    const QJsonObject o = parse(answer).object();
    return {str(o, "id"),     str(o, "name"),        str(o, "createDate"),       str(o, "currentStatus"),
            str(o, "orgInn"), str(o, "periodicity"), str(o, "productGroupCode"), str(o, "timeoutSecs")};
}

// Without all, only entries whose available field reads AVAILABLE are kept. Rows are numbered in
// the order they are kept.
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
    // The eighth caption stays blank unless some kept row carries an error message.
    if (anyError)
        t.captions.last() = QStringLiteral("Ошибка");
    return t;
}

// Only ASCII letters, digits, '-' and '_' survive, and at most 100 of them. For example, "ab/../c
// d" gives "Task_abcd.zip".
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
