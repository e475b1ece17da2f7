#pragma once
#include "net/JsonText.h"
// A product card as the form holds it, the checks before sending, the request body and the
// rows of the prepared-cards table (kind TK).
#include "catalogue/CardLists.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

namespace catalogue {

struct SetItem
{
    QString gtin;
    QString quantity;
};

struct Card
{
    CardSign sign = CardSign::Unit;
    QString gtin;
    QString goodId; // set for a card loaded from the catalogue: the card is changed, not created
    QString tnved;  // the TN VED entry ("2404120000: ...") or a typed code
    QString kind;
    QString okpd2;
    QString excise;
    QString aroma;
    QString category;
    QString volume;
    QString volumeUnit;
    QString quantity;
    QString quantityUnit;
    QString nicotine;
    QString brand;
    QString name;
    QString country;
    QString sgr;
    QString declaration;
    QDate declarationDate;
    QString certificate;
    QDate certificateDate;
    QList<SetItem> set;

    QString tnvedCode() const { return tnved.trimmed().left(10); }
    bool liquid() const { return isLiquidTnved(tnvedCode()); }

    // The form as the window opens it (dates of certificates: today).
    static Card opened(const QDate& today);
    // Sets the TN VED entry and runs its selection rules: every dependent list takes its first
    // entry, aroma and nicotine are emptied when they are hidden.
    void chooseTnved(const QString& entry);
};

// Messages of the card checks.
QString missingGtinQuestion(CardSign sign);
inline const QString kChangeExistingQuestion =
    QStringLiteral("Вы действительно хотите внести изменения в существующую карточку?");

// The first failing field check of a card about to be sent, empty when it passes.
QString cardProblem(const Card& card);

// The name made from the card's fields while "Самостоятельное указание наименования" is off:
// kind and brand, then aroma, volume, nicotine and quantity with their units, each when given.
QString composedName(const Card& card);

// JSON text helpers: a string literal with exactly the given text.
inline QString jsonString(const QString& text)
{
    return net::jsonString(text);
}

// One element of the feed array. batchRow puts attribute 12 last.
QString cardJson(const Card& card, int moderation, bool batchRow = false);
// The feed body: the elements as one JSON array, UTF-8.
QByteArray feedBody(const QStringList& elements);

// ---- The TK table (prepared cards)
constexpr int kTkColumns = 22; // 21 shown + the feed error of the row
extern const QStringList kTkHeaders;
extern const QStringList kAlHeaders;
constexpr int kTkError = 21;
inline const QString kRowUnit = QStringLiteral("Товар");
inline const QString kRowSet = QStringLiteral("Набор");
inline const QString kRowTechnical = QStringLiteral("Тех. карточка");

// The row "Добавить в таблицу" appends. countryLost is set when the country entry has no "|"
// (the warning "ВНИМАНИЕ! Страна в карточке не будет указана..." follows).
QStringList tkRow(const Card& card, bool* countryLost = nullptr);
// A row loaded back into the form.
Card cardFromTkRow(const QStringList& row, const QDate& today);
// The refusal of adding card to rows (same name, same GTIN), empty when it may be added.
QString addRowProblem(const QVector<QStringList>& rows, const Card& card, int exceptRow = -1);
// A set's composition has no place in a table row: sets go one at a time from the form.
inline const QString kSetNotInTable =
    QStringLiteral("Набор отправляется одной карточкой из формы, в таблицу его добавить нельзя");
inline const QString kCountryLostWarning =
    QStringLiteral("ВНИМАНИЕ! Страна в карточке не будет указана, так как ее нужно выбирать из списка.");

// The checks of the batch commands, in order. On success rows holds the table as sent ("," as
// "." in volumes and nicotine, "\" as "/"); on failure error says why and rows is left alone.
struct BatchCheck
{
    QString error;
    int missingGtins = 0; // "Товар" rows without GTIN
};
BatchCheck checkBatch(QVector<QStringList>& rows);
QString missingGtinsQuestion(int count);
inline const QString kGtinLimitMessage =
    QStringLiteral("В одном запросе нельзя сгенерировать больше 100 ГТИН\r\nПовторяйте отправку до полного "
                   "заполнения таблицы");
// Puts gtins into the "Товар" rows without GTIN, in order; returns how many were placed.
int fillMissingGtins(QVector<QStringList>& rows, const QStringList& gtins);
// One feed element per row.
QString rowJson(const QStringList& row, int moderation);

// ---- Create a similar product
// The GTIN of a code-table code, or empty with the refusal in *error.
QString similarProductGtin(const QString& code, QString* error);

} // namespace catalogue
