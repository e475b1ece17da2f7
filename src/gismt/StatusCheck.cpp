#include "gismt/CodeInfo.h"

#include "codes/CodeTable.h"
#include "gismt/CodeJson.h"
#include "platform/Dialogs.h"

#include <algorithm>

namespace gismt {

using namespace json;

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
        out.reported = true;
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

QString checkFailureText(int status)
{
    switch (status) {
    case 998:
        return QStringLiteral("ГИС МТ прислала пустой ответ на запрос информации о кодах. Попробуйте позже");
    case 999:
        return QStringLiteral("ГИС МТ не вернула сведений ни об одном коде из запроса");
    default:
        return QStringLiteral("Ошибка %1 получения информации о кодах. Попробуйте позже").arg(status);
    }
}

void checkWholeTable(const GisLink& link, CodeTable& table, Dialogs& dialogs, const CheckHooks& hooks)
{
    const bool wb = table.kind() == QLatin1String("WB");
    // Rows after a batch the user chose not to go past keep what they showed before.
    const QVector<QStringList> before = table.rows();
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
    int checked = n; // rows 0..checked-1 went to GIS MT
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
            if (!r.reported)
                dialogs.error(checkFailureText(r.status));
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
                const QString failure = r.status == 998 || r.status == 999
                                            ? checkFailureText(r.status)
                                            : QStringLiteral("ОШИБКА %1").arg(r.status);
                const Answer go = dialogs.message(
                    MessageKind::Error, QStringLiteral("Ошибка проверки статуса"),
                    failure + kCrLf + QStringLiteral("Не удалось проверить статус 1000 кодов") + kCrLf +
                        QStringLiteral("Продолжить проверку?"),
                    Buttons::YesNo);
                if (go != Answer::Yes) {
                    checked = last + 1;
                    break;
                }
            }
            if (hooks.between)
                hooks.between();
        }
        if (hooks.pause)
            hooks.pause(500);
        progress(0, 0);
    }
    // Codes GIS MT said nothing about; rows never asked for get back what they held.
    QVector<QStringList> rows = table.rows();
    bool changed = false;
    for (int i = 0; i < rows.size(); ++i) {
        QStringList& r = rows[i];
        if (i >= checked) {
            if (i < before.size()) {
                QStringList old = before[i];
                if (old.size() < r.size())
                    old.resize(r.size());
                r = std::move(old);
                changed = true;
            }
            continue;
        }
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

} // namespace gismt
