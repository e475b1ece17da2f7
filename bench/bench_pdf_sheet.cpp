// Writes the PDF import benchmark's input: a 50-page sheet of the A4 layout (11 x 13 labels of
// 10 x 10 mm symbols, 7 150 codes of the three kinds a sheet carries) drawn by the label
// renderer, and beside it the code file the import must write back, byte for byte.
// `bench/run-pdf.sh` times `tarvenkol import --pdf` on it against `pdftoppm` + `dmtxread`.
#include "labels/LabelLayout.h"
#include "labels/LabelRenderer.h"

#include <QFile>
#include <QGuiApplication>

#include <cstdio>

namespace {

QVector<QStringList> makeRows(int count)
{
    const QString gs(QChar(0x1D));
    static const QString serialChars =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!%&'()*+,-./:;<=>?_");
    QVector<QStringList> rows;
    for (int i = 0; i < count; ++i) {
        QString serial;
        for (int k = 0; k < 7; ++k)
            serial += serialChars[(i * 7 + k * 13 + k * i) % serialChars.size()];
        const QString gtin = QStringLiteral("0460%1").arg(i % 1000000000, 10, 10, QLatin1Char('0'));
        const QString tail = QStringLiteral("%1").arg((i * 37) % 10000, 4, 10, QLatin1Char('0'));
        switch (i % 3) {
        case 0: // unit code: 01 GTIN 21 serial GS 93 key
            rows.append({QString::number(i + 1), QStringLiteral("01") + gtin + QStringLiteral("21") + serial,
                         gs + QStringLiteral("93") + tail});
            break;
        case 1: // block code: 01 GTIN 21 serial GS 8005 price GS 93 key
            rows.append({QString::number(i + 1), QStringLiteral("01") + gtin + QStringLiteral("21") + serial,
                         gs + QStringLiteral("8005") + QString::number(100000 + i % 900000) + gs +
                             QStringLiteral("93") + tail});
            break;
        default: // pack code of 29 characters without AIs
            rows.append(
                {QString::number(i + 1), gtin + serial, QStringLiteral("AbC") + tail + QStringLiteral("x")});
            break;
        }
    }
    return rows;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s SHEET.pdf EXPECTED.csv [LAYOUT]\n", argv[0]);
        return 2;
    }
    const int layoutIndex = argc == 4 ? std::atoi(argv[3]) : 4;
    const labels::LabelLayout layout = labels::builtinLayout(layoutIndex);
    const int count = layout.labelsPerPage() > 1 ? layout.labelsPerPage() * 50 : 200;
    const QVector<QStringList> rows = makeRows(count);
    labels::LabelOptions options;
    options.logo = false;
    const labels::LabelSource src(rows, options);
    const QString error =
        labels::writePdf(QString::fromLocal8Bit(argv[1]), layout, src, 1, labels::pageCount(layout, count));
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    QByteArray expected;
    for (const QStringList& r : rows)
        expected += (r[1] + r[2]).toLatin1() + "\r\n";
    QFile f(QString::fromLocal8Bit(argv[2]));
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(expected) == expected.size() ? 0 : 1;
}
