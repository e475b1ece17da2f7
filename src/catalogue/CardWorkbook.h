#pragma once
// The card table as a workbook: "Сохранить таблицу для дальнейшей работы" writes it and
// "Открыть файл с описаниями товаров" reads a saved table back or a technical-card template.
#include "core/AtomicFile.h"
#include "core/IniSection.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace catalogue {

inline const QString kTkSheet = QStringLiteral("Описания товаров");
inline const QString kAlSheet = QStringLiteral("Gtin для заказов");
// The heading row of the technical-card template: the prepared-card columns without GTIN, sign
// and country, which such cards do not have.
extern const QStringList kTechTemplateHeaders;
inline const QString kTechTemplateOpened =
    QStringLiteral("Вы открыли файл, предназначенный для загрузки в \"Национальный Каталог\" технических "
                   "карточек\r\nВ таком файле нет информации о стране производства и ГТИН. Он "
                   "используется для перемаркировки");
inline const QString kWorkbookUnreadable = QStringLiteral("Не удалось прочитать xlsx-файл");

// The proposed file name (without extension) for a table of that kind ("TK" / "AL").
QString cardTableFileName(const QString& kind, const QString& inn);

// TK: sheet "Описания товаров", the 21 headed columns. AL: sheet "Gtin для заказов" in the layout
// the code orders import: "Кол-во" (empty), the 14-digit GTIN, the name.
WriteResult saveCardTable(const QString& path, const QString& kind, const QVector<QStringList>& rows);

struct OpenedCardTable
{
    bool ok = false;
    bool technical = false;    // a technical-card template: rows are technical cards
    QVector<QStringList> rows; // TK rows
};
OpenedCardTable openCardTable(const QString& path);

// Section Application: the folder of the last catalogue workbook.
class CatalogueFileSettings : public IniSection
{
public:
    explicit CatalogueFileSettings(IniFile ini) : IniSection(std::move(ini), QStringLiteral("Application")) {}
    QString folder() const { return text(QStringLiteral("PathNC")); }
    bool setFolder(const QString& v) { return setText(QStringLiteral("PathNC"), v); }
};

} // namespace catalogue
