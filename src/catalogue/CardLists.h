#pragma once
// The value lists of the product card form and what the TN VED choice makes of them.
#include <QString>
#include <QStringList>

namespace catalogue {

// Sign of the card (cbTovarGtin), by index.
enum class CardSign { Unit = 0, Set = 1, Technical = 2 };
extern const QStringList kSignTexts; // "Единица товара", "Набор", "Техническая карточка"

extern const QStringList kTnvedEntries;  // the seven "code: description" entries of edTNVED
extern const QString kDefaultTnved;      // the 2404120000 entry
extern const QStringList kOkpdEntries;   // acOKPD, all three
extern const QStringList kExciseEntries; // cbAkciz, all four
extern const QString kNotExcisable;      // "   НЕ ЯВЛЯЕТСЯ ПОДАКЦИЗНЫМ ТОВАРОМ"
extern const QStringList kAromas;        // cbAromat
extern const QStringList kQuantityUnits; // cbEiKol
extern const QString kDefaultBrand;      // "Без товарного знака"
// ACcbCountry: "643: РОССИЯ (RU|RUS)" and the like.
extern const QStringList kCountries;
extern const QString kDefaultCountry;
extern const QStringList kPackageTypes;     // ACcbVid
extern const QStringList kPackageMaterials; // AcCbBox

// The catalogue's category code of a category caption, 0 when unknown.
int categoryCode(const QString& caption);

// The lists and switches the TN VED code sets on the form.
struct TnvedRules
{
    bool liquid = false; // aroma and nicotine shown, volume in "см3"
    QStringList kinds;
    QStringList excise;
    QStringList volumeUnits;
    QString volumeLabel;
    QStringList okpd;
    QStringList categories;
    bool categoriesLocked = false;
};
TnvedRules tnvedRules(const QString& code10);
// Codes whose goods are nicotine liquids.
bool isLiquidTnved(const QString& code10);

// The entry of kTnvedEntries a list value names: its trimmed text, or the code alone
// (exact or, for codes picked from the reference tree, the last entry). -1 when none.
int tnvedIndex(const QString& value);
// The entry of list whose trimmed text equals value, or (when byCode) whose leading code equals
// it; -1 when none.
int listIndex(const QStringList& list, const QString& value, bool byCode = false);

// Status texts.
QString cardStatusText(const QString& status); // "draft" -> "Черновик", ...
QString feedStatusText(const QString& status); // "Received" -> "На модерации", ...
QString httpStatusText(int status);            // the catalogue's texts by HTTP status
QString productHttpStatusText(int status);     // the same for the product read

} // namespace catalogue
