#pragma once
#include <QColor>

class CodeTable;

// The colours a row of the code table is drawn in, from its status words.
struct RowColours
{
    QColor background; // invalid: the grid's own white
    QColor text;       // invalid: black
};

RowColours rowColours(const CodeTable& table, int row, int currentRow);
