// Code file import: a 100 000-line plain code list, a 100 000-line account export and a
// 50-page PDF label sheet. `bench/run-import.sh` runs the Python reference (same reading and
// splitting) and dmtxread on the same files in the same run.
#include "codes/Barcode.h"
#include "codes/CodeImport.h"
#include "codes/CodeRules.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>

#include <cstdio>
#include <cstring>

namespace {

// Characters a serial is drawn from; serial() takes its length with strlen on each call and picks
// uniformly among all of them.
const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!%&'()*+,-./:;<=>?_";

// Returns n characters using the caller's generator, so successive calls continue one random
// sequence.
QString serial(QRandomGenerator& rng, int n)
{
    QString s;
    for (int k = 0; k < n; ++k)
        s += QLatin1Char(kAlphabet[rng.bounded(int(std::strlen(kAlphabet)))]);
    return s;
}

// Generates n codes from seed 4242, so every writer and the reference tool get the same codes. Odd
// indices get the 01/21 head, GS, "93" and a 4-character key. Even indices also insert GS, "8005"
// and a six-digit number from 100000 to 999999 before the 93 part.
QStringList makeCodes(int n)
{
    QRandomGenerator rng(4242);
    const QString gs(codes::GS);
    QStringList out;
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        const QString head = QStringLiteral("0104601234567893") + QStringLiteral("21") + serial(rng, 7);
        if (i % 2)
            out << head + gs + QStringLiteral("93") + serial(rng, 4);
        else
            out << head + gs + QStringLiteral("8005") + QString::number(100000 + rng.bounded(900000)) + gs +
                       QStringLiteral("93") + serial(rng, 4);
    }
    return out;
}

// True only when the file opens and every byte is written.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Plain list with one code per line, each line ending in CR LF; the group separators stay inside
// the codes.
bool writePlain(const QString& path, int n)
{
    QByteArray bytes;
    for (const QString& c : makeCodes(n))
        bytes += c.toLatin1() + "\r\n";
    return writeFile(path, bytes);
}

// Account export: a parameter line, a 25-column header, then one row per code. Each row has the
// code quoted with its separators removed, and a quoted name containing doubled quotes and a
// comma, which exercises CSV quoting. The status cycles through five values and the pack type
// through three, by row index.
bool writeAccount(const QString& path, int n)
{
    static const char* statuses[] = {"APPLIED", "INTRODUCED", "EMITTED", "RETIRED", "WRITTEN_OFF"};
    static const char* packs[] = {"UNIT", "LEVEL1", "BOX"};
    QRandomGenerator rng(77);
    QByteArray bytes =
        "productGroup=TOBACCO;dateFrom=2024-01-01\r\n"
        "cis,gtin,tnved,g,mrp,parent,producerInn,ownerInn,doc,name,brand,owner,producer,"
        "produced,shipped,status,extStatus,emission,withdrawn,pack,pg,applied,emitted,x,agg\r\n";
    const QStringList codesList = makeCodes(n);
    for (int i = 0; i < n; ++i) {
        QString code = codesList[i];
        code.replace(codes::GS, QString()); // the account writes codes without separators
        bytes +=
            "\"" + code.toLatin1() + "\",04601234567893,2402209000,,1" +
            QByteArray::number(rng.bounded(90000)) + ",,7707083893,7707083893,DOC-" + QByteArray::number(i) +
            ",\"Сигареты \"\"Ява\"\", 20 шт\",Ява,ООО Ромашка,АО Фабрика,2024-03-05T10:11:12Z,2024-03-06," +
            statuses[i % 5] + ",,LOCAL,," + packs[i % 3] + ",tobacco,2024-03-07,2024-03-01,,\r\n";
    }
    return writeFile(path, bytes);
}

bool writePdf(const QString& path, int pages)
{
    // 143 symbols per page form an 11 x 13 grid, so 50 pages hold 7150 codes.
    const QStringList list = makeCodes(pages * 143);
    QPdfWriter pdf(path);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setResolution(600);
    QPainter p(&pdf);
    // At 600 dpi one millimetre is 600 / 25.4, about 23.6 device units.
    const double mm = 600 / 25.4;
    for (int i = 0; i < list.size(); ++i) {
        if (i > 0 && i % 143 == 0)
            pdf.newPage();
        const int slot = i % 143;
        // Stops the sheet at the first code that fails to encode; the false return makes main exit
        // with 1.
        const barcode::Symbol s = barcode::dataMatrix(codes::dataMatrixData(list[i]));
        if (!s.ok())
            return false;
        // For example, slot 12 is column 1, row 1: its left edge is at 5 + 18.5 = 23.5 mm and its
        // top at 6 + 22 = 28 mm, and each symbol is 10 mm square.
        p.drawImage(QRectF((5 + slot % 11 * 18.5) * mm, (6 + slot / 11 * 22.0) * mm, 10 * mm, 10 * mm),
                    s.image);
    }
    return true;
}

void importText(benchmark::State& state, const QString& path, int expected)
{
    for (auto _ : state) {
        // Plain and account files both go through the Account filter with the same INN the account
        // rows carry. The resulting row count must equal the line count given on the command line.
        const codes::ImportedTable t = codes::importCodeFiles(codes::readCodeFiles({path}),
                                                              codes::CodeFileFilter::Account, "7707083893");
        if (!t.ok || t.rows.size() != expected) {
            state.SkipWithError("the file did not load");
            break;
        }
        benchmark::DoNotOptimize(t.rows.size());
    }
    state.counters["items"] = expected;
}

void importPdf(benchmark::State& state, const QString& path, int expected)
{
    for (auto _ : state) {
        const codes::ImportedTable t = codes::importPdf(path);
        if (!t.ok || t.rows.size() != expected) {
            // The message reports how many symbols were read against how many were expected.
            state.SkipWithError(
                qPrintable(QStringLiteral("read %1 of %2 symbols").arg(t.rows.size()).arg(expected)));
            break;
        }
    }
    state.counters["items"] = expected;
}

} // namespace

int main(int argc, char** argv)
{
    // Uses the offscreen platform unless the caller chose one, so the GUI application starts
    // without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // --write-plain/--write-account FILE LINES, --write-pdf FILE PAGES: write a file and exit.
    if (argc == 4 && std::strncmp(argv[1], "--write-", 8) == 0) {
        const QString path = QString::fromLocal8Bit(argv[2]);
        const int n = std::atoi(argv[3]);
        const bool ok = !std::strcmp(argv[1], "--write-plain")     ? writePlain(path, n)
                        : !std::strcmp(argv[1], "--write-account") ? writeAccount(path, n)
                        : !std::strcmp(argv[1], "--write-pdf")     ? writePdf(path, n)
                                                                   : false;
        return ok ? 0 : 1;
    }
    // --plain FILE LINES, --account FILE LINES, --pdf FILE SYMBOLS: time the import of each.
    int kept = 1;
    // Each --plain, --account or --pdf followed by two values registers one benchmark and is
    // dropped from argv. Every other argument is moved down from index 1 for
    // benchmark::Initialize, and a flag without both values is passed on unchanged.
    for (int i = 1; i < argc; ++i) {
        if (i + 2 < argc && (!std::strcmp(argv[i], "--plain") || !std::strcmp(argv[i], "--account") ||
                             !std::strcmp(argv[i], "--pdf"))) {
            const QString path = QString::fromLocal8Bit(argv[i + 1]);
            const int n = std::atoi(argv[i + 2]);
            // The PDF import runs once and the text imports run three times each.
            if (!std::strcmp(argv[i], "--pdf"))
                benchmark::RegisterBenchmark("BM_ImportPdf",
                                             [path, n](benchmark::State& s) { importPdf(s, path, n); })
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(1);
            else
                benchmark::RegisterBenchmark(!std::strcmp(argv[i], "--plain") ? "BM_ImportPlain"
                                                                              : "BM_ImportAccount",
                                             [path, n](benchmark::State& s) { importText(s, path, n); })
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(3);
            i += 2;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
