#include "codes/Barcode.h"

#include "codes/CodeRules.h"

#include <QPainter>
#include <zint.h>

#include <algorithm>
#include <memory>

namespace barcode {

namespace {

struct SymbolDeleter
{
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};
using SymbolPtr = std::unique_ptr<zint_symbol, SymbolDeleter>;

// Length of an AI by its first two digits; 0 when unknown.
int aiLength(QStringView s)
{
    if (s.size() < 2 || !codes::isDigits(s.left(2).toString()))
        return 0;
    const int p = s.left(2).toInt();
    if (p <= 22 || p == 30 || p == 37 || p >= 90)
        return 2;
    if ((p >= 23 && p <= 29) || (p >= 40 && p <= 42) || p == 71)
        return 3;
    if ((p >= 31 && p <= 36) || p == 39 || p == 43 || p == 70 || p == 72 || (p >= 80 && p <= 82))
        return 4;
    return 0;
}

// Data length of AIs with a predefined length; -1 for variable ones (they run to the next GS).
int fixedDataLength(QStringView ai)
{
    const int p = ai.left(2).toInt();
    if (p == 0)
        return 18;
    if (p >= 1 && p <= 3)
        return 14;
    if (p >= 11 && p <= 17)
        return 6;
    if (p == 20)
        return 2;
    if (p >= 31 && p <= 36)
        return 6;
    if (p == 41)
        return 13;
    return -1;
}

QString caption(int symbology)
{
    switch (symbology) {
    case BARCODE_DATAMATRIX:
        return QStringLiteral("DataMatrix");
    case BARCODE_EANX:
        return QStringLiteral("EAN-13");
    case BARCODE_CODE128:
        return QStringLiteral("Code 128");
    default:
        return QStringLiteral("Code 39");
    }
}

Symbol refused(int symbology, const QString& data)
{
    // The FNC1 marker is the program's, not the user's: the message shows the code as read.
    const QString code = data.startsWith(codes::FNC1) ? data.mid(1) : data;
    const QString shown = code.size() > 60 ? code.left(60) + QStringLiteral("…") : code;
    return {QImage(),
            QStringLiteral("Данные \"%1\" нельзя закодировать в штрихкод %2").arg(shown, caption(symbology))};
}

// zint takes bytes: a character outside Latin-1 would silently become "?" in the symbol.
bool latin1(const QString& data)
{
    return std::all_of(data.begin(), data.end(), [](QChar c) { return c.unicode() < 0x100; });
}

Symbol render(zint_symbol* sym, const QString& shown, const QByteArray& data)
{
    const int rc =
        ZBarcode_Encode(sym, reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()));
    if (rc >= ZINT_ERROR)
        return refused(sym->symbology, shown);
    // The module matrix zint leaves in encoded_data: one bit per module, lowest bit first.
    const bool matrix = sym->symbology == BARCODE_DATAMATRIX || sym->symbology == BARCODE_QRCODE;
    const int w = sym->width, h = matrix ? sym->rows : 1;
    if (w <= 0 || h <= 0 || w > 144 * 8 || h > 200)
        return refused(sym->symbology, shown);
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y,
                         (sym->encoded_data[y][x >> 3] >> (x & 7)) & 1 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return {img, {}};
}

} // namespace

QString gs1Bracketed(const QString& data)
{
    QString out;
    for (const QString& segment : data.split(codes::GS, Qt::SkipEmptyParts)) {
        QStringView rest(segment);
        while (!rest.isEmpty()) {
            const int aiLen = aiLength(rest);
            if (aiLen == 0 || rest.size() <= aiLen || !codes::isDigits(rest.left(aiLen).toString()))
                return {};
            const QStringView ai = rest.left(aiLen);
            const int fixed = fixedDataLength(ai);
            const qsizetype take =
                fixed < 0 ? rest.size() - aiLen : std::min<qsizetype>(fixed, rest.size() - aiLen);
            out += QLatin1Char('[') + ai.toString() + QLatin1Char(']') + rest.mid(aiLen, take).toString();
            rest = rest.mid(aiLen + take);
        }
    }
    return out;
}

Symbol dataMatrix(const QString& data)
{
    if (data.isEmpty())
        return {};
    if (!latin1(data))
        return refused(BARCODE_DATAMATRIX, data);
    SymbolPtr sym(ZBarcode_Create());
    sym->symbology = BARCODE_DATAMATRIX;
    sym->option_3 = DM_SQUARE;
    sym->scale = 0.5f;
    if (data.startsWith(codes::FNC1)) {
        const QString gs1 = gs1Bracketed(data.mid(1));
        if (!gs1.isEmpty()) {
            sym->input_mode = GS1_MODE | GS1NOCHECK_MODE;
            return render(sym.get(), data, gs1.toLatin1());
        }
        sym->input_mode = DATA_MODE;
        return render(sym.get(), data, data.mid(1).toLatin1());
    }
    sym->input_mode = DATA_MODE;
    return render(sym.get(), data, data.toLatin1());
}

Symbol linear(Linear kind, const QString& value)
{
    if (value.isEmpty())
        return {};
    const bool ean = kind == Linear::Ean13;
    const int symbology = ean ? BARCODE_EANX : kind == Linear::Code128 ? BARCODE_CODE128 : BARCODE_CODE39;
    const QString data = ean ? value.left(12) : value;
    if (!latin1(data) || (ean && (data.size() != 12 || !codes::isDigits(data))))
        return refused(symbology, value);
    SymbolPtr sym(ZBarcode_Create());
    sym->symbology = symbology;
    sym->show_hrt = 0;
    sym->scale = 0.5f;
    const QByteArray bytes = data.toLatin1();
    if (ZBarcode_Encode(sym.get(), reinterpret_cast<const unsigned char*>(bytes.constData()),
                        int(bytes.size())) >= ZINT_ERROR)
        return refused(symbology, value);
    sym->whitespace_width = 0;
    if (ZBarcode_Buffer(sym.get(), 0) >= ZINT_ERROR || sym->width <= 0)
        return refused(symbology, value);
    // Sampled on the bitmap's top row: the guard bars of EAN-13 reach below the others, so any
    // lower row would miss the data bars. At scale 0.5 a module is one bitmap pixel; the
    // bitmap may carry white space around the bars.
    auto dark = [&](int x) { return sym->bitmap[x * 3] < 128; };
    int first = 0, last = sym->bitmap_width - 1;
    while (first <= last && !dark(first))
        ++first;
    while (last >= first && !dark(last))
        --last;
    if (first > last)
        return refused(symbology, value);
    QImage img(last - first + 1, 1, QImage::Format_RGB32);
    for (int x = first; x <= last; ++x)
        img.setPixel(x - first, 0, dark(x) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return {img, {}};
}

Symbol qrCode(const QString& text)
{
    SymbolPtr sym(ZBarcode_Create());
    sym->symbology = BARCODE_QRCODE;
    sym->option_1 = 4; // error correction level H
    sym->input_mode = UNICODE_MODE;
    return render(sym.get(), text, text.toUtf8());
}

QImage scaled(const QImage& modules, int ppm, int quiet)
{
    if (modules.isNull())
        return {};
    QImage out((modules.width() + 2 * quiet) * ppm, (modules.height() + 2 * quiet) * ppm,
               QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(QRect(quiet * ppm, quiet * ppm, modules.width() * ppm, modules.height() * ppm), modules);
    return out;
}

} // namespace barcode
