// Client-side cost of the status check per 1000 codes: the request body from the table, the
// answer read and the 25 status columns filled, beside a plain QJsonDocument parse of the same
// answer. `bench/run-status-check.sh` prints the ratio.
#include "codes/CodeTable.h"
#include "doubles/ScriptedDialogs.h"
#include "doubles/ScriptedTransport.h"
#include "gismt/CodeInfo.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr int kCodes = 1000;

QString code(int i)
{
    return QStringLiteral("010460000000001721S%1").arg(i, 6, 10, QLatin1Char('0'));
}

// An answer as GIS MT gives it: every member the check reads, for each code.
QString makeAnswer()
{
    QJsonArray a;
    for (int i = 0; i < kCodes; ++i) {
        QJsonObject info{{"cis", code(i)},
                         {"requestedCis", code(i)},
                         {"gtin", "04600000000017"},
                         {"status", "INTRODUCED"},
                         {"statusEx", "EMPTY"},
                         {"productName", "Сигареты с фильтром Тестовые 20 шт."},
                         {"brand", "Тест"},
                         {"emissionType", "LOCAL"},
                         {"turnoverType", "SELLING"},
                         {"packageType", "UNIT"},
                         {"ownerName", "ООО \"Ромашка\""},
                         {"ownerInn", "7700000000"},
                         {"producerName", "ООО \"Ромашка\""},
                         {"producerInn", "7700000000"},
                         {"maxRetailPrice", 18900},
                         {"tnVedEaes", "2402209000"},
                         {"productGroup", "tobacco"},
                         {"markWithdraw", false},
                         {"emissionDate", "2024-01-10T09:00:00.000Z"},
                         {"expirationDate", "2027-01-10T09:00:00.000Z"},
                         {"certDoc", QJsonArray{QJsonObject{{"type", "CONFORMITY_DECLARATION"},
                                                            {"number", "ЕАЭС N RU Д-RU.001"},
                                                            {"date", "2023-02-01"}}}}};
        a.append(QJsonObject{{"cisInfo", info}});
    }
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

const QString& answer()
{
    static const QString a = makeAnswer();
    return a;
}

// The batch checked is the table's last thousand rows, holding the codes the answer speaks of,
// after earlier batches filled the status columns; a larger table shows what a batch costs once
// the table around it grows.
void BM_StatusCheckClient(benchmark::State& state)
{
    const int total = int(state.range(0));
    const int first = total - kCodes;
    QVector<QStringList> rows;
    for (int i = 0; i < total; ++i)
        rows.append({QString::number(i + 1),
                     i >= first ? code(i - first)
                                : QStringLiteral("010460000000001721X%1").arg(i, 6, 10, QLatin1Char('0')),
                     QStringLiteral("KEY")});
    net::ScriptedTransport transport;
    gismt::GisLink link{&transport,
                        net::Hosts::defaults(),
                        QStringLiteral("Authorization: Bearer T"),
                        QStringLiteral("tobacco"),
                        {},
                        {}};
    ScriptedDialogs dialogs;
    for (auto _ : state) {
        state.PauseTiming();
        CodeTable table;
        table.reset(CodeTable::kDefaultHeaders, CodeTable::kDefaultWidths, rows);
        // As after the check's earlier batches: the status columns hold text already.
        for (int c = 3; c < 25; ++c)
            table.setCell(0, c, QStringLiteral("-"));
        transport.queue(200, answer());
        transport.calls.clear();
        state.ResumeTiming();
        const gismt::RangeResult r = gismt::InfoRangeCISTrueApi(link, table, first, total - 1, dialogs);
        if (!r.ok || table.cell(total - 1, 3).isEmpty())
            state.SkipWithError("check failed");
        benchmark::DoNotOptimize(table.rowCount());
    }
}
BENCHMARK(BM_StatusCheckClient)->Arg(kCodes)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_PlainJsonParse(benchmark::State& state)
{
    for (auto _ : state) {
        const QJsonDocument d = QJsonDocument::fromJson(answer().toUtf8());
        benchmark::DoNotOptimize(d.array().size());
    }
}
BENCHMARK(BM_PlainJsonParse)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
