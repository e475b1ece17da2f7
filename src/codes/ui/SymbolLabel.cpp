#include "codes/ui/SymbolLabel.h"

#include <QLabel>

void showSymbol(QLabel* label, const barcode::Symbol& symbol, int pixelsPerModule, int quietModules)
{
    label->setToolTip(symbol.error);
    if (symbol.ok()) {
        label->setPixmap(QPixmap::fromImage(barcode::scaled(symbol.image, pixelsPerModule, quietModules)));
        return;
    }
    label->clear();
    if (!symbol.error.isEmpty()) {
        label->setWordWrap(true);
        label->setText(QStringLiteral("Штрихкод не построен"));
    }
}
