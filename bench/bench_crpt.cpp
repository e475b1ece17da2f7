// Reading a cash-register export of 100 000 receipts (two marked items each) into the report
// and the list of codes sold. `bench/run-crpt.sh` times `cat` of the same file in the same run.
#include "fiscal/CrptReader.h"
#include "support/CrptBuilder.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cstdio>
#include <cstring>

namespace {

// Path of the export that every iteration reads; main sets it before the benchmarks run, either
// from --file or to a temporary file it generates.
QString g_file;

// Builds the export bytes with the crptfix helpers. Each receipt holds two items, and each item's
// code is a fixed prefix, a 7-character serial, a group separator, then "93" with four more
// characters. The fixed seed 12345 makes the same file on every run.
QByteArray makeExport(int receipts)
{
    using namespace crptfix;
    QRandomGenerator rng(12345);
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Each call draws seven characters from the 62-character alphabet. The key part takes a fresh
    // serial and keeps only its first four characters.
    auto serial = [&] {
        QByteArray s;
        for (int k = 0; k < 7; ++k)
            s += alphabet[rng.bounded(62)];
        return s;
    };
    QList<QByteArray> docs;
    docs.reserve(receipts);
    for (int i = 0; i < receipts; ++i) {
        const QByteArray items = item(QStringLiteral("Сигареты с фильтром"), 18900,
                                      "0104601234567893215" + serial() +
                                          "\x1D"
                                          "93" +
                                          serial().left(4)) +
                                 item(QStringLiteral("Сигареты без фильтра"), 15500,
                                      "0104601234567886215" + serial() +
                                          "\x1D"
                                          "93" +
                                          serial().left(4));
        // Receipt times start at 1700000000 and step by 60 per receipt; receipt numbers count from
        // 1.
        docs << receipt(1700000000u + quint32(i) * 60u, quint32(i + 1), items);
    }
    return file(docs);
}

bool writeExport(const QString& path, int receipts)
{
    QFile f(path);
    const QByteArray bytes = makeExport(receipts);
    // Fails if the file cannot be opened or if fewer bytes than generated are written.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

void BM_ReadCrpt(benchmark::State& state)
{
    qint64 lines = 0;
    for (auto _ : state) {
        const fiscal::CrptReport r = fiscal::readCrptFile(g_file);
        // There are two codes per receipt, so for Arg 100000 the report must list 200000 codes;
        // any other count skips the run instead of timing a partial read.
        if (!r.ok || r.codes.size() != 2 * state.range(0)) {
            state.SkipWithError("the export did not read back");
            break;
        }
        // Kept from the last iteration and reported as the lines counter after the loop.
        lines = r.lines.size();
        benchmark::DoNotOptimize(r.lines.chars());
    }
    state.counters["lines"] = double(lines);
    // Bytes processed is the file size times the iteration count, so the output shows read
    // throughput in the same terms as cat.
    state.SetBytesProcessed(state.iterations() * QFile(g_file).size());
}
// Runs three fixed iterations. The argument is the receipt count checked against the file, so it
// must match what main writes (100000) or the file given with --file.
BENCHMARK(BM_ReadCrpt)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // `--write FILE N` writes an export of N receipts for the reference tool and exits;
    // `--file FILE` reads that file instead of generating one.
    if (argc == 4 && std::strcmp(argv[1], "--write") == 0)
        return writeExport(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3])) ? 0 : 1;
    // Stays empty when --file is used, so the cleanup at the end removes only a file this process
    // wrote.
    QString generated;
    if (argc >= 3 && std::strcmp(argv[1], "--file") == 0) {
        g_file = QString::fromLocal8Bit(argv[2]);
        // Shifts the remaining arguments down by two, so benchmark::Initialize never sees --file
        // or its path.
        for (int i = 3; i < argc; ++i)
            argv[i - 2] = argv[i];
        argc -= 2;
    } else {
        // The process id in the name keeps concurrent runs from sharing one temporary file.
        generated = QDir::temp().filePath(
            QStringLiteral("bench_crpt_%1.crpt").arg(QCoreApplication::applicationPid()));
        if (!writeExport(generated, 100000)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(generated));
            return 1;
        }
        g_file = generated;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!generated.isEmpty())
        QFile::remove(generated);
    return 0;
}
