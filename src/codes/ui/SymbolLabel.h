#pragma once
#include "codes/Barcode.h"

class QLabel;

// Shows a symbol on a label, scaled without smoothing. Where the data cannot be encoded the
// label says so and gives the reason as its hint; no data leaves it empty.
void showSymbol(QLabel* label, const barcode::Symbol& symbol, int pixelsPerModule, int quietModules = 1);

// Shows a linear symbol (one row of modules) as bars `barHeight` pixels high with its text
// centred below, as a shop scanner and a reader would expect to see it.
void showLinear(QLabel* label, const barcode::Symbol& symbol, const QString& text, int pixelsPerModule,
                int barHeight);
