#include "edo/Upd.h"

#include "edo/EdoDocument.h"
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

namespace {

qint64 sumOf(const QList<UpdLine>& lines, qint64 UpdLine::*amount)
{
    qint64 s = 0;
    for (const UpdLine& l : lines)
        s += l.*amount;
    return s;
}

} // namespace

qint64 UpdDocument::totalCost() const
{
    return sumOf(lines, &UpdLine::cost);
}

qint64 UpdDocument::totalVat() const
{
    return sumOf(lines, &UpdLine::vat);
}

qint64 UpdDocument::totalWithVat() const
{
    return sumOf(lines, &UpdLine::total);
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

namespace {

// Region codes with their names as the viewer of received documents spells them and, where it
// differs, the official name that format 5.03 writes (nullptr: the same; empty: none written).
struct RegionNames
{
    int code;
    const char16_t* received;
    const char16_t* official;
};

const RegionNames kRegions[] = {
    {1, u"Адыгея республика", u"Республика Адыгея (Адыгея)"},
    {2, u"Башкортостан республика", u"Республика Башкортостан"},
    {3, u"Бурятия республика", u"Республика Бурятия"},
    {4, u"Алтай республика", u"Республика Алтай"},
    {5, u"Дагестан республика", u"Республика Дагестан"},
    {6, u"Ингушетия республика", u"Республика Ингушетия"},
    {7, u"Кабардино-Балкарская республика", u"Кабардино-Балкарская Республика"},
    {8, u"Калмыкия республика", u"Республика Калмыкия"},
    {9, u"Карачаево-Черкесская республика", u"Карачаево-Черкесская Республика"},
    {10, u"Карелия республика", u"Республика Карелия"},
    {11, u"Коми республика", u"Республика Коми"},
    {12, u"Марий Эл республика", u"Республика Марий Эл"},
    {13, u"Мордовия республика", u"Республика Мордовия"},
    {14, u"Саха /Якутия/ республика", u"Республика Саха (Якутия)"},
    {15, u"Северная Осетия - Алания республика", u"Республика Северная Осетия - Алания"},
    {16, u"Татарстан республика", u"Республика Татарстан (Татарстан)"},
    {17, u"Тыва республика", u"Республика Тыва"},
    {18, u"Удмуртская республика", u"Удмуртская Республика"},
    {19, u"Хакасия республика", u"Республика Хакасия"},
    {20, u"Чеченская республика", u"Чеченская Республика"},
    {21, u"Чувашская Республика", u"Чувашская Республика - Чувашия"},
    {22, u"Алтайский край", nullptr},
    {23, u"Краснодарский край", nullptr},
    {24, u"Красноярский край", nullptr},
    {25, u"Приморский край", nullptr},
    {26, u"Ставропольский край", nullptr},
    {27, u"Хабаровский край", nullptr},
    {28, u"Амурская область", nullptr},
    {29, u"Архангельская область", nullptr},
    {30, u"Астраханская область", nullptr},
    {31, u"Белгородская область", nullptr},
    {32, u"Брянская область", nullptr},
    {33, u"Владимирская область", nullptr},
    {34, u"Волгоградская область", nullptr},
    {35, u"Вологодская область", nullptr},
    {36, u"Воронежская область", nullptr},
    {37, u"Ивановская область", nullptr},
    {38, u"Иркутская область", nullptr},
    {39, u"Калининградская область", nullptr},
    {40, u"Калужская область", nullptr},
    {41, u"Камчатский край", nullptr},
    {42, u"Кемеровская область", nullptr},
    {43, u"Кировская область", nullptr},
    {44, u"Костромская область", nullptr},
    {45, u"Курганская область", nullptr},
    {46, u"Курская область", nullptr},
    {47, u"Ленинградская область", nullptr},
    {48, u"Липецкая область", nullptr},
    {49, u"Магаданская область", nullptr},
    {50, u"Московская область", nullptr},
    {51, u"Мурманская область", nullptr},
    {52, u"Нижегородская область", nullptr},
    {53, u"Новгородская область", nullptr},
    {54, u"Новосибирская область", nullptr},
    {55, u"Омская область", nullptr},
    {56, u"Оренбургская область", nullptr},
    {57, u"Орловская область", nullptr},
    {58, u"Пензенская область", nullptr},
    {59, u"Пермский край", nullptr},
    {60, u"Псковская область", nullptr},
    {61, u"Ростовская область", nullptr},
    {62, u"Рязанская область", nullptr},
    {63, u"Самарская область", nullptr},
    {64, u"Саратовская область", nullptr},
    {65, u"Сахалинская область", nullptr},
    {66, u"Свердловская область", nullptr},
    {67, u"Смоленская область", nullptr},
    {68, u"Тамбовская область", nullptr},
    {69, u"Тверская область", nullptr},
    {70, u"Томская область", nullptr},
    {71, u"Тульская область", nullptr},
    {72, u"Тюменская область", nullptr},
    {73, u"Ульяновская область", nullptr},
    {74, u"Челябинская область", nullptr},
    {75, u"Забайкальский край", nullptr},
    {76, u"Ярославская область", nullptr},
    {77, u"Москва город", u"г. Москва"},
    {78, u"Санкт-Петербург город", u"Санкт-Петербург"},
    {79, u"Еврейская автономная область", nullptr},
    {83, u"Ненецкий автономный округ", nullptr},
    {86, u"Ханты-Мансийский Автономный округ", u"Ханты-Мансийский автономный округ - Югра"},
    {87, u"Чукотский автономный округ", nullptr},
    {89, u"Ямало-Ненецкий автономный округ", nullptr},
    {91, u"Крым республика", u""},
    {92, u"Севастополь город ", u""},
    {99, u"Байконур город ", u"Иные территории, включая город и космодром Байконур"},
};

const RegionNames* findRegion(int code)
{
    for (const RegionNames& r : kRegions)
        if (r.code == code)
            return &r;
    return nullptr;
}

} // namespace

QString regionName(int code)
{
    const RegionNames* r = findRegion(code);
    if (!r)
        return {};
    return QString::fromUtf16(r->official ? r->official : r->received);
}

QString viewRegionName(int code)
{
    const RegionNames* r = findRegion(code);
    return r ? QString::fromUtf16(r->received) : QStringLiteral("Не известный регион");
}

} // namespace edo
