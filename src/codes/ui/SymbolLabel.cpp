/*
 * Draws barcode symbols onto labels. showSymbol shows either a scaled image or a short failure
 * note. showLinear draws the bars and their caption into one white image, and hands a failed
 * symbol to showSymbol.
 */
#include "codes/ui/SymbolLabel.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>

void showSymbol(QLabel* label, const barcode::Symbol& symbol, int pixelsPerModule, int quietModules)
{
    // Set in every case, so an empty error clears a reason left by an earlier symbol.
    label->setToolTip(symbol.error);
    if (symbol.ok()) {
        label->setPixmap(QPixmap::fromImage(barcode::scaled(symbol.image, pixelsPerModule, quietModules)));
        return;
    }
    // A failed symbol with an empty error leaves the label blank and shows no text.
    label->clear();
    if (!symbol.error.isEmpty()) {
        label->setWordWrap(true);
        label->setText(QStringLiteral("Штрихкод не построен"));
    }
}

void showLinear(QLabel* label, const barcode::Symbol& symbol, const QString& text, int pixelsPerModule,
                int barHeight)
{
    if (!symbol.ok()) {
        showSymbol(label, symbol, pixelsPerModule);
        return;
    }
    label->setToolTip(QString());
    // Nine modules of white on each side, scaled like the bars.
    const int quiet = 9 * pixelsPerModule;
    QFont font = label->font();
    // A quarter of the bar height, at least 8 px: 60 px bars give 15 px text, and 20 px bars give
    // 8 px.
    font.setPixelSize(std::max(8, barHeight / 4));
    const QFontMetrics fm(font);
    QImage out(symbol.image.width() * pixelsPerModule + 2 * quiet, barHeight + fm.height() + 2,
               QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    // The one-row image is stretched into the rectangle, so every module becomes a bar barHeight
    // pixels tall.
    p.drawImage(QRect(quiet, 0, symbol.image.width() * pixelsPerModule, barHeight), symbol.image);
    p.setFont(font);
    p.setPen(Qt::black);
    // The caption box spans the full image width below the bars, so the text centres under the
    // quiet zones as well.
    p.drawText(QRect(0, barHeight, out.width(), fm.height() + 2), Qt::AlignCenter, text);
    p.end();
    label->setPixmap(QPixmap::fromImage(out));
}
