#pragma once
#include <QString>

// Rules of the circulation pages' fields that do not depend on a window.
namespace circulation {

// Length of the buyer's tax number for each EAEU country of the withdrawal page (Беларусь,
// Киргизия, Казахстан, Армения); -1 for an unknown country.
int exporterInnLength(int country);

// The SSCC of the packing page for a table cell: 18 digits get the "00" prefix, 20 characters
// are taken as they are, anything else gives an empty field.
QString ssccFromCell(const QString& cell);

// The shipment number proposed at start-up: the stored one plus one, empty when unreadable.
QString nextShipmentNumber(const QString& stored);

} // namespace circulation
