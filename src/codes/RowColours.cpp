/*
 * Picks a row's colours from its pack kind and two status cells. The current row of a filled table
 * is yellow on red; tables of fewer than four columns keep the grid's defaults. Otherwise a chain
 * of tests sets only the background, and each later test that matches replaces the earlier choice.
 */
#include "codes/RowColours.h"

#include "codes/CodeTable.h"

RowColours rowColours(const CodeTable& t, int row, int currentRow)
{
    if (row == currentRow && t.isFilled())
        return {QColor(Qt::yellow), QColor(Qt::red)};
    if (t.columnCount() < 4)
        return {};
    const QString kind = t.cell(row, CodeTable::PackKind);
    const QString gis = t.cell(row, CodeTable::GisStatus);
    const QString own = t.cell(row, CodeTable::Status);
    auto either = [&](const char* a) { return gis == QLatin1String(a) || own == QLatin1String(a); };
    auto eitherU = [&](const QString& a) { return gis == a || own == a; };
    // Later tests override earlier ones.
    QColor bg;
    if (kind == QStringLiteral("КИТУ"))
        bg = QColor(0xEC, 0xE2, 0xFE);
    if (gis == QStringLiteral("НАНЕСЕН") || gis == QStringLiteral("ЛИШНИЙ"))
        bg = QColor(0xFF, 0xFF, 0xAA);
    if (eitherU(QStringLiteral("СПИСАН")))
        bg = QColor(0xFF, 0xAA, 0xAA);
    if (eitherU(QStringLiteral("В ОБОРОТЕ")) || eitherU(QStringLiteral("НАЙДЕН")))
        bg = QColor(0xCC, 0xFF, 0xCC);
    // Red here can still be replaced by the two tests that follow it.
    if (either("ERROR") || eitherU(QStringLiteral("НЕ НАЙДЕН")))
        bg = QColor(Qt::red);
    if (gis == QStringLiteral("Ожидает приемку"))
        bg = QColor(0xED, 0xEF, 0xFE);
    if (eitherU(QStringLiteral("ВЫБЫЛ")))
        bg = QColor(0xFF, 0xDD, 0xDD);
    return {bg, {}};
}
