#pragma once
// The fixed value lists of the GTIN description window: product groups, textile kinds, the
// OKPD2 codes of leather clothing and household linen, colours and sizes.
#include <QStringList>

namespace catalogue {

// "code: heading" of the five TN VED groups the window describes, in the window's order.
const QStringList& goodsGroups();
// The kinds of household linen (group 6302), upper case; the last one is "НЕТ В СПРАВОЧНИКЕ".
const QStringList& textileKinds();
// OKPD2 sub-classes as "code name": leather clothing (14.11.10.1xx) and bed, table, toilet and
// kitchen linen (13.92.12, 13.92.13, 13.92.14).
const QStringList& leatherOkpd2();
const QStringList& linenOkpd2();
// The OKPD2 list a group brings (by its index in goodsGroups), or nullptr when the group leaves
// the current list as it is.
const QStringList* okpd2ForGroup(int group);
// Colour names, upper case, alphabetical.
const QStringList& goodsColours();
// "<catalogue number> size", the nine-digit numbers consecutive from 390000071.
const QStringList& goodsSizes();

} // namespace catalogue
