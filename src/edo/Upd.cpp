#include "edo/Upd.h"

#include "edo/Money.h"

#include <QHash>

namespace edo {

int ratePercent(const QString& rate)
{
    static const QHash<QString, int> percents = {{QStringLiteral("5%"), 5},
                                                 {QStringLiteral("7%"), 7},
                                                 {QStringLiteral("10%"), 10},
                                                 {QStringLiteral("22%"), 22}};
    return percents.value(rate.trimmed(), 0);
}

void recalc(UpdLine& line)
{
    if (line.quantityEmpty) {
        line.quantity = 0;
        line.quantityEmpty = false;
    }
    line.cost = mulDivRound(line.price, line.quantity, 1000);
    line.vat = mulDivRound(line.cost, ratePercent(line.rate), 100);
    line.total = line.cost + line.vat;
}

QStringList turnoverList(const QString& format)
{
    if (format == QLatin1String("5.01"))
        return {QStringLiteral("Продажа"),
                QStringLiteral("Передача агенту"),
                QStringLiteral("Возврат от агента"),
                QStringLiteral("Закупка через агента"),
                QStringLiteral("Возврат закупки через агента"),
                QStringLiteral("Возврат от Покупателя Продавцу"),
                QStringLiteral("Расчет по чеку ККТ")};
    return {QString(),
            QStringLiteral("Передача агенту"),
            QStringLiteral("Возврат от агента"),
            QStringLiteral("Возврат от покупателя Продавцу"),
            QStringLiteral("Передача на хранение"),
            QStringLiteral("Возврат с хранения")};
}

qint64 UpdDocument::totalCost() const
{
    qint64 s = 0;
    for (const UpdLine& l : lines)
        s += l.cost;
    return s;
}

qint64 UpdDocument::totalVat() const
{
    qint64 s = 0;
    for (const UpdLine& l : lines)
        s += l.vat;
    return s;
}

qint64 UpdDocument::totalWithVat() const
{
    qint64 s = 0;
    for (const UpdLine& l : lines)
        s += l.total;
    return s;
}

int UpdDocument::codeCount() const
{
    int n = 0;
    for (const UpdLine& l : lines)
        n += int(l.codes.size());
    return n;
}

namespace {

struct UnitEntry
{
    QString text; // upper case
    UnitCode code;
};

const QList<UnitEntry>& units()
{
    static const QList<UnitEntry> table = {
        {QStringLiteral("Л"), {QStringLiteral("112"), QStringLiteral("Литр")}},
        {QStringLiteral("Г"), {QStringLiteral("163"), QStringLiteral("Грамм")}},
        {QStringLiteral("КГ"), {QStringLiteral("166"), QStringLiteral("Килограмм")}},
        {QStringLiteral("НАБОР"), {QStringLiteral("704"), QStringLiteral("Набор")}},
        {QStringLiteral("БУТ"), {QStringLiteral("868"), QStringLiteral("Бутылка")}},
        {QStringLiteral("УПАК"), {QStringLiteral("778"), QStringLiteral("Упаковка")}},
        {QStringLiteral("КОР"), {QStringLiteral("8751"), QStringLiteral("Коробка")}},
    };
    return table;
}

} // namespace

UnitCode unitCode(const QString& unitText)
{
    const QString key = unitText.trimmed().toUpper();
    for (const UnitEntry& u : units())
        if (u.text == key)
            return u.code;
    return {QStringLiteral("796"), QStringLiteral("Штука")};
}

QString unitText(const QString& code)
{
    for (const UnitEntry& u : units())
        if (u.code.code == code.trimmed())
            return u.text.toLower();
    return QStringLiteral("шт");
}

QString regionName(int code)
{
    static const QHash<int, QString> names = {
        {1, QStringLiteral("Республика Адыгея (Адыгея)")},
        {2, QStringLiteral("Республика Башкортостан")},
        {3, QStringLiteral("Республика Бурятия")},
        {4, QStringLiteral("Республика Алтай")},
        {5, QStringLiteral("Республика Дагестан")},
        {6, QStringLiteral("Республика Ингушетия")},
        {7, QStringLiteral("Кабардино-Балкарская Республика")},
        {8, QStringLiteral("Республика Калмыкия")},
        {9, QStringLiteral("Карачаево-Черкесская Республика")},
        {10, QStringLiteral("Республика Карелия")},
        {11, QStringLiteral("Республика Коми")},
        {12, QStringLiteral("Республика Марий Эл")},
        {13, QStringLiteral("Республика Мордовия")},
        {14, QStringLiteral("Республика Саха (Якутия)")},
        {15, QStringLiteral("Республика Северная Осетия - Алания")},
        {16, QStringLiteral("Республика Татарстан (Татарстан)")},
        {17, QStringLiteral("Республика Тыва")},
        {18, QStringLiteral("Удмуртская Республика")},
        {19, QStringLiteral("Республика Хакасия")},
        {20, QStringLiteral("Чеченская Республика")},
        {21, QStringLiteral("Чувашская Республика - Чувашия")},
        {22, QStringLiteral("Алтайский край")},
        {23, QStringLiteral("Краснодарский край")},
        {24, QStringLiteral("Красноярский край")},
        {25, QStringLiteral("Приморский край")},
        {26, QStringLiteral("Ставропольский край")},
        {27, QStringLiteral("Хабаровский край")},
        {28, QStringLiteral("Амурская область")},
        {29, QStringLiteral("Архангельская область")},
        {30, QStringLiteral("Астраханская область")},
        {31, QStringLiteral("Белгородская область")},
        {32, QStringLiteral("Брянская область")},
        {33, QStringLiteral("Владимирская область")},
        {34, QStringLiteral("Волгоградская область")},
        {35, QStringLiteral("Вологодская область")},
        {36, QStringLiteral("Воронежская область")},
        {37, QStringLiteral("Ивановская область")},
        {38, QStringLiteral("Иркутская область")},
        {39, QStringLiteral("Калининградская область")},
        {40, QStringLiteral("Калужская область")},
        {41, QStringLiteral("Камчатский край")},
        {42, QStringLiteral("Кемеровская область")},
        {43, QStringLiteral("Кировская область")},
        {44, QStringLiteral("Костромская область")},
        {45, QStringLiteral("Курганская область")},
        {46, QStringLiteral("Курская область")},
        {47, QStringLiteral("Ленинградская область")},
        {48, QStringLiteral("Липецкая область")},
        {49, QStringLiteral("Магаданская область")},
        {50, QStringLiteral("Московская область")},
        {51, QStringLiteral("Мурманская область")},
        {52, QStringLiteral("Нижегородская область")},
        {53, QStringLiteral("Новгородская область")},
        {54, QStringLiteral("Новосибирская область")},
        {55, QStringLiteral("Омская область")},
        {56, QStringLiteral("Оренбургская область")},
        {57, QStringLiteral("Орловская область")},
        {58, QStringLiteral("Пензенская область")},
        {59, QStringLiteral("Пермский край")},
        {60, QStringLiteral("Псковская область")},
        {61, QStringLiteral("Ростовская область")},
        {62, QStringLiteral("Рязанская область")},
        {63, QStringLiteral("Самарская область")},
        {64, QStringLiteral("Саратовская область")},
        {65, QStringLiteral("Сахалинская область")},
        {66, QStringLiteral("Свердловская область")},
        {67, QStringLiteral("Смоленская область")},
        {68, QStringLiteral("Тамбовская область")},
        {69, QStringLiteral("Тверская область")},
        {70, QStringLiteral("Томская область")},
        {71, QStringLiteral("Тульская область")},
        {72, QStringLiteral("Тюменская область")},
        {73, QStringLiteral("Ульяновская область")},
        {74, QStringLiteral("Челябинская область")},
        {75, QStringLiteral("Забайкальский край")},
        {76, QStringLiteral("Ярославская область")},
        {77, QStringLiteral("г. Москва")},
        {78, QStringLiteral("Санкт-Петербург")},
        {79, QStringLiteral("Еврейская автономная область")},
        {83, QStringLiteral("Ненецкий автономный округ")},
        {86, QStringLiteral("Ханты-Мансийский автономный округ - Югра")},
        {87, QStringLiteral("Чукотский автономный округ")},
        {89, QStringLiteral("Ямало-Ненецкий автономный округ")},
        {99, QStringLiteral("Иные территории, включая город и космодром Байконур")},
    };
    return names.value(code);
}

} // namespace edo
