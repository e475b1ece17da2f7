// Sort + non-asking duplicate removal over a table of generated marking codes.
// `bench/run-code-table.sh` times `sort -u` over the same lines in the same run.
#include "codes/CodeTable.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>

namespace {

QVector<QStringList> makeRows(int n)
{
    QRandomGenerator rng(12345);
    const QString gs(QChar(0x1D));
    const char* alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!\"%&'()*+,-./:;<=>?_";
    QVector<QStringList> rows;
    rows.reserve(n);
    for (int i = 0; i < n; ++i) {
        QString serial;
        for (int k = 0; k < 7; ++k)
            serial += QLatin1Char(alphabet[rng.bounded(80)]);
        const QString id = QStringLiteral("0104601234567893") + QStringLiteral("21") + serial;
        rows.append(
            {QString(), id, gs + QStringLiteral("8005123456") + gs + QStringLiteral("93") + serial.left(4)});
        if (i % 50 == 0 && i > 0)
            rows.append(rows[rng.bounded(i)]); // about 2 % duplicates
    }
    return rows;
}

void BM_SortAndDedup(benchmark::State& state)
{
    const QVector<QStringList> rows = makeRows(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        CodeTable t;
        t.setRows(rows);
        state.ResumeTiming();
        benchmark::DoNotOptimize(t.findDuplicates(CodeTable::Id));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortAndDedup)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // `--write-lines FILE N` writes the same codes, one per line, for the reference tool.
    if (argc == 4 && QByteArray(argv[1]) == "--write-lines") {
        QFile f(QString::fromLocal8Bit(argv[2]));
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        for (const QStringList& r : makeRows(QByteArray(argv[3]).toInt()))
            f.write((r[1] + r[2]).toLatin1() + '\n');
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
