#include "gismt/CodeInfo.h"

#include "codes/CodeTable.h"
#include "gismt/CodeJson.h"
#include "platform/Dialogs.h"

#include <algorithm>

namespace gismt {

using namespace json;

// ---------------------------------------------------------------------------------------------
// Status check

namespace {

// The code an answer's element speaks of, and the row of the batch that holds it (-1: none).
QString answeredRow(const RowMatcher& match, const QJsonObject& element, int* row)
{
    const QString cis = answeredCis(element.value(QLatin1String("cisInfo")).toObject());
    *row = match.find(cis);
    return cis;
}

} // namespace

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
        const RowMatcher match(table, first, last);
        table.updateCells([&](const CodeTable::CellSetter& set) {
            QStringList cells;
            for (const QJsonValue& v : a.results) {
                const QJsonObject o = v.toObject();
                int row = -1;
                const QString cis = answeredRow(match, o, &row);
                if (row < 0) {
                    const QString variant = RowMatcher::withoutBrackets(cis);
                    if (!variant.isEmpty())
                        row = match.find(variant);
                }
                if (row < 0)
                    continue;
                fillStatusCells(cells, o);
                for (int c = CodeTable::Status; c < cells.size(); ++c)
                    set(row, c, cells[c]);
            }
        });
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
        const RowMatcher match(table, first, last);
        table.updateCells([&](const CodeTable::CellSetter& set) {
            for (const QJsonValue& v : a.results) {
                const QJsonObject o = v.toObject();
                int row = -1;
                answeredRow(match, o, &row);
                if (row < 0)
                    continue;
                QString group = str(o, "productGroup");
                if (group.isEmpty())
                    group = str(o.value(QLatin1String("cisInfo")).toObject(), "productGroup");
                set(row, 3, QStringLiteral("ERROR"));
                set(row, 4, str(o, "errorMessage") + QLatin1Char(' ') + group);
            }
        });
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
    const CodeRows before = table.snapshot();
    if (!wb) {
        if (table.columnCount() < 4)
            table.setColumnCount(4);
        QList<int> cleared;
        if (table.kind() == QLatin1String("TACK"))
            cleared << CodeTable::Key;
        for (int c = CodeTable::Status; c < table.columnCount(); ++c)
            cleared << c;
        table.clearColumns(cleared);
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
    QList<int> unanswered;
    for (int i = 0; i < std::min(checked, table.rowCount()); ++i)
        if (table.byteLength(i, CodeTable::Status) == 0) // also when there is no status column yet
            unanswered << i;
    if (!unanswered.isEmpty())
        table.updateCells([&](const CodeTable::CellSetter& set) {
            for (int i : unanswered)
                set(i, CodeTable::Status, kNotFound);
        });
    table.restoreRows(before, checked);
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
