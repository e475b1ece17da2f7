#pragma once
#include "codes/Barcode.h"

class QLabel;

// Shows a symbol on a label, scaled without smoothing. Where the data cannot be encoded the
// label says so and gives the reason as its hint; no data leaves it empty.
void showSymbol(QLabel* label, const barcode::Symbol& symbol, int pixelsPerModule, int quietModules = 1);
