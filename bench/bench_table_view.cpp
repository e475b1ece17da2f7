// The code table window part with 100 000 rows: painting a scrolled viewport and a search
// that runs through every row. `bench/run-table-view.sh` times `grep` over the same lines.
#include "codes/CodeTable.h"
#include "codes/ui/CodeTableView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QScrollBar>
#include <QTableView>

namespace {

constexpr int kRows = 100000;

QVector<QStringList> makeRows()
{
    const QString gs(QChar(0x1D));
    QVector<QStringList> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        const QString serial = QStringLiteral("%1").arg(i, 7, 36, QLatin1Char('0')).toUpper();
        rows.append({QString(), QStringLiteral("0104601234567893") + QStringLiteral("21") + serial,
                     gs + QStringLiteral("8005123456") + gs + QStringLiteral("93") + serial.left(4),
                     i % 3 ? QStringLiteral("В ОБОРОТЕ") : QStringLiteral("НЕ НАЙДЕН")});
    }
    return rows;
}

struct Fixture
{
    CodeTable table;
    CodeTableView view{table};
    Fixture()
    {
        table.setRows(makeRows());
        view.resize(1100, 500);
        view.show();
        QApplication::processEvents();
    }
};

Fixture* g_fixture = nullptr; // lives between QApplication's birth and death

Fixture& fixture()
{
    return *g_fixture;
}

// One frame after a jump anywhere in the table: what the user waits for while dragging the scroll bar.
void BM_ScrollAndPaint(benchmark::State& state)
{
    Fixture& f = fixture();
    QScrollBar* bar = f.view.grid()->verticalScrollBar();
    int step = 0;
    for (auto _ : state) {
        bar->setValue((step++ * 7919) % bar->maximum());
        benchmark::DoNotOptimize(f.view.grid()->viewport()->grab());
    }
}
BENCHMARK(BM_ScrollAndPaint)->Unit(benchmark::kMillisecond);

// A search text that is in no row: the whole table is walked.
void BM_SearchMiss(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.table.find(QStringLiteral("нет такого"), 0));
}
BENCHMARK(BM_SearchMiss)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && QByteArray(argv[1]) == "--write-lines") {
        QFile f(QString::fromLocal8Bit(argv[2]));
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        for (const QStringList& r : makeRows())
            f.write(r.join(QLatin1Char('\t')).toUtf8() + '\n');
        return 0;
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    g_fixture = new Fixture;
    benchmark::RunSpecifiedBenchmarks();
    delete g_fixture;
    return 0;
}
