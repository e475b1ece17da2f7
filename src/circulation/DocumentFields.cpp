/*
 * Holds field rules for the circulation pages that need no window: the buyer INN length per
 * country, SSCC normalisation from a table cell, and the next shipment number, which is empty when
 * the stored value is not an integer.
 */
#include "circulation/DocumentFields.h"

namespace circulation {

int exporterInnLength(int country)
{
    static const int lengths[] = {9, 14, 12, 8};
    return country >= 0 && country < 4 ? lengths[country] : -1;
}

QString ssccFromCell(const QString& cell)
{
    if (cell.size() == 18)
        return QStringLiteral("00") + cell;
    if (cell.size() == 20)
        return cell;
    return {};
}

QString nextShipmentNumber(const QString& stored)
{
    bool ok = false;
    const int last = stored.trimmed().toInt(&ok);
    return ok ? QString::number(last + 1) : QString();
}

} // namespace circulation
