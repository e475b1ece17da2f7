#pragma once
#include <QImage>
#include <QString>

// Barcode symbols: the one way to zint. The images are one pixel per module with no quiet
// zone; callers scale them (without smoothing) to the size they draw.
namespace barcode {

struct Symbol
{
    QImage image; // black modules on white; null when there is no symbol
    // Why the data cannot be encoded, for the user; empty when it was encoded or there was no
    // data at all. A symbol is never left out without it.
    QString error;
    bool ok() const { return !image.isNull(); }
};

// DataMatrix ECC 200, square. A leading FNC1 marker asks for a GS1 DataMatrix; the GS
// separators of the data then become the symbol's FNC1 separators.
Symbol dataMatrix(const QString& data);

// Linear symbols as one row of modules. EAN-13 takes the first 12 digits and adds its own
// check digit.
enum class Linear { Ean13, Code128, Code39 };
Symbol linear(Linear kind, const QString& value);
inline Symbol ean13(const QString& digits12or13)
{
    return linear(Linear::Ean13, digits12or13);
}
// QR code at error correction level H (the phone's pairing text).
Symbol qrCode(const QString& text);

// "01…21…<GS>8005…" -> "[01]…[21]…[8005]…"; empty when the AIs cannot be read.
QString gs1Bracketed(const QString& gsSeparated);

// A symbol scaled to `pixelsPerModule` with a white quiet zone of `quietModules`.
QImage scaled(const QImage& modules, int pixelsPerModule, int quietModules = 1);

} // namespace barcode
