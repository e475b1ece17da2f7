#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Order lines of the order station: typed in, or read from the semicolon text file or the
// spreadsheet order file; checked and split into signed order bodies.
namespace suz {

inline constexpr int kMaxQuantity = 150000;
inline constexpr int kLinesPerOrder = 10;
inline constexpr int kMaxLines = 1000;

// Items of "Способ выпуска:" and "Тип кода маркир:".
inline const QStringList kReleaseMethods = {QStringLiteral("Произведен в РФ"), QStringLiteral("Ввезен в РФ")};
inline const QStringList kCodeTypes = {QStringLiteral("Единица товара"),
                                       QStringLiteral("Групповая потреб. упаковка"), QStringLiteral("Набор")};

struct OrderLine
{
    QString gtin;
    QString release = kReleaseMethods.first();
    QString quantity; // as typed or read; checked when the order is created
    QString codeType = kCodeTypes.first();
    QString description;
    QString price = QStringLiteral("0,00"); // МРЦ, tobacco only
};

// "Дополнительные реквизиты" of an order.
struct OrderAttributes
{
    QString factoryId;
    QString country;
    QString productCode;
    QString description;
};

// A loaded order file: the lines and, for a text file of another layout, the warning shown.
struct LoadedLines
{
    bool ok = false; // false: the file could not be read
    QList<OrderLine> lines;
    QString warning;
};
inline const QString kMsgBadOrderFile = QStringLiteral(
    "ВНИМАНИЕ! Вы открываете файл неверного формата\r\nФайл должен содержать GTIN и количество, "
    "разделенные точкой с запятой");
inline const QString kMsgOrderFileFailed = QStringLiteral("Ошибка! Не удалось открыть файл с заказом");

// The text order file (Windows-1251): GTIN ";" quantity per line; a final line break adds no line.
LoadedLines readTextOrderFile(const QString& path, const QString& release, const QString& codeType);
// The spreadsheet order file: heading row skipped, every row with a column A gives a line
// (A quantity, B GTIN, C description).
LoadedLines readSheetOrderFile(const QString& path, const QString& release, const QString& codeType);
// The description of a GTIN from the description table "GTINTarvenkol_<INN>.csv" beside the
// program (the third field of the first line holding the GTIN, without its quotes), else the
// name in the participant's GTIN description file.
QString describedGtin(const QString& programDir, const QString& inn, const QString& gtin);

// The checks before anything is sent; empty when the lines may be ordered.
QString checkOrderLines(const QList<OrderLine>& lines);
// How many orders the lines make (10 lines each).
int orderCount(int lines);
// A 13-digit GTIN gets a leading zero.
QString orderGtin(const QString& gtin);

// The order body (UTF-8 JSON, members in a fixed order) for lines of one product group.
QByteArray orderBody(const QList<OrderLine>& lines, const QString& group, const OrderAttributes& attributes);
// The close body: orderId and, when given, gtin.
QByteArray closeBody(const QString& orderId, const QString& gtin);

// The price field's form: two decimals with the given separator; "0,00" when unreadable.
QString normalisedPrice(const QString& text, QChar separator = QLatin1Char(','));

} // namespace suz
