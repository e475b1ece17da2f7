// A run of 5 000 labels of layout 2 written to a PDF: symbols, texts and pages.
// `bench/run-labels.sh` times the `zint` command-line tool encoding the same 5 000 symbols.
#include "codes/Barcode.h"
#include "labels/LabelLayout.h"
#include "labels/LabelRenderer.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

namespace {

// Number of rows generated, which is also the last label writePdf prints.
constexpr int kLabels = 5000;

QVector<QStringList> makeRows()
{
    const QString gs(QChar(0x1D));
    QVector<QStringList> rows;
    for (int i = 0; i < kLabels; ++i) {
        // The serial is i in base 36, zero-padded to seven digits and upper-cased, so every code
        // is distinct; for example, i = 35 gives "000000Z" and the key "0000".
        const QString serial = QStringLiteral("%1").arg(i, 7, 36, QLatin1Char('0')).toUpper();
        rows.append({QString::number(i + 1),
                     QStringLiteral("0104601234567893") + QStringLiteral("21") + serial,
                     gs + QStringLiteral("8005123456") + gs + QStringLiteral("93") + serial.left(4)});
    }
    return rows;
}

void BM_LabelsToPdf(benchmark::State& state)
{
    QTemporaryDir dir;
    // The source and layout are built once outside the loop; each iteration rewrites the same
    // run.pdf in the temporary directory.
    const labels::LabelSource src(makeRows(), labels::LabelOptions{});
    const labels::LabelLayout layout = labels::builtinLayout(2);
    for (auto _ : state) {
        const QString error =
            labels::writePdf(dir.filePath(QStringLiteral("run.pdf")), layout, src, 1, kLabels);
        if (!error.isEmpty())
            state.SkipWithError(qPrintable(error));
    }
}
BENCHMARK(BM_LabelsToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Handled before any application object is created; it writes only a text file and exits.
    if (argc == 3 && QByteArray(argv[1]) == "--write-zint-input") {
        // The same symbols in zint's GS1 input form, one a line.
        QFile f(QString::fromLocal8Bit(argv[2]));
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        for (const QStringList& r : makeRows())
            f.write(barcode::gs1Bracketed(r[1] + r[2]).toLatin1() + '\n');
        return 0;
    }
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
