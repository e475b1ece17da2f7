#include "catalogue/Card.h"

namespace catalogue {

namespace {

QString decimalPoint(const QString& s)
{
    QString v = s.trimmed();
    v.replace(QLatin1Char(','), QLatin1Char('.'));
    return v;
}

bool allDigits(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// The two letters before the first "|" of a country entry, empty when there is no "|".
QString countryCode(const QString& entry)
{
    const qsizetype bar = entry.indexOf(QLatin1Char('|'));
    return bar >= 2 ? entry.mid(bar - 2, 2) : QString();
}

QString attr(int id, const QString& valueJson, const QString& typeJson = {})
{
    QString s = QStringLiteral("{\"attr_id\":") + QString::number(id) + QStringLiteral(",\"attr_value\":") +
                valueJson;
    if (!typeJson.isEmpty())
        s += QStringLiteral(",\"attr_value_type\":") + typeJson;
    return s + QLatin1Char('}');
}

// The superscript three and the slash go as the catalogue's own examples write them.
const QString kCubicCm = QStringLiteral("\"см\\u00B3\"");
const QString kMgPerMl = QStringLiteral("\"мг\\/мл\"");

QString isoDate(const QDate& d)
{
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

// Attributes of a card in their table order, attribute 12 where the caller wants it.
struct AttrValues
{
    QString kind, volume, volumeUnit, quantity, quantityUnit, okpd, aroma, nicotine, excise, country, sgr,
        declaration, certificate;
    bool liquid = false;
};

QString attrsJson(const AttrValues& a, bool kindLast)
{
    QStringList out;
    const QString kind = attr(12, jsonString(a.kind));
    if (!kindLast)
        out << kind;
    if (!a.volume.isEmpty()) {
        if (a.volumeUnit == QStringLiteral("см3"))
            out << attr(22488, jsonString(a.volume), kCubicCm);
        else
            out << attr(15448, jsonString(a.volume), jsonString(a.volumeUnit));
    }
    out << attr(25, jsonString(a.quantity), jsonString(a.quantityUnit));
    out << attr(3961, jsonString(a.okpd.left(12)));
    if (!a.aroma.isEmpty())
        out << attr(677, jsonString(a.aroma));
    if (!a.nicotine.isEmpty())
        out << attr(23, jsonString(a.nicotine), kMgPerMl);
    const QString excise = a.excise.left(3).trimmed();
    out << attr(13796,
                jsonString(excise.isEmpty() ? QStringLiteral("НЕ ЯВЛЯЕТСЯ ПОДАКЦИЗНЫМ ТОВАРОМ") : excise));
    if (!a.country.isEmpty())
        out << attr(2630, jsonString(a.country));
    if (!a.sgr.isEmpty())
        out << attr(6001, jsonString(a.sgr));
    if (!a.declaration.isEmpty())
        out << attr(23557, jsonString(a.declaration));
    if (!a.certificate.isEmpty())
        out << attr(23561, jsonString(a.certificate));
    if (kindLast)
        out << kind;
    return QLatin1Char('[') + out.join(QLatin1Char(',')) + QLatin1Char(']');
}

QString member(const char* name, const QString& json)
{
    return QLatin1Char('"') + QLatin1String(name) + QStringLiteral("\":") + json;
}

} // namespace

Card Card::opened(const QDate& today)
{
    Card c;
    c.chooseTnved(kDefaultTnved);
    c.quantityUnit = kQuantityUnits.first();
    c.brand = kDefaultBrand;
    c.country = kDefaultCountry;
    c.declarationDate = today;
    c.certificateDate = today;
    return c;
}

void Card::chooseTnved(const QString& entry)
{
    tnved = entry;
    const TnvedRules r = tnvedRules(tnvedCode());
    kind = r.kinds.value(0);
    excise = r.excise.value(0);
    volumeUnit = r.volumeUnits.value(0);
    okpd2 = r.okpd.value(0);
    category = r.categories.value(0);
    if (!r.liquid) {
        aroma.clear();
        nicotine.clear();
    }
}

QString missingGtinQuestion(CardSign sign)
{
    return sign == CardSign::Set
               ? QStringLiteral(
                     "Для создания набора необходимо указать ГТИН\r\n        Сгенерировать новый ГТИН?")
               : QStringLiteral(
                     "Для создания товара необходимо указать ГТИН\r\n         Сгенерировать новый ГТИН?");
}

QString composedName(const Card& c)
{
    QStringList head{c.kind.trimmed()};
    if (c.brand.trimmed() != kDefaultBrand)
        head << c.brand.trimmed();
    head.removeAll(QString());
    QStringList parts{head.join(QLatin1Char(' '))};
    const auto add = [&parts](const QString& value, const QString& unit) {
        if (!value.trimmed().isEmpty())
            parts << (unit.isEmpty() ? value.trimmed() : value.trimmed() + QLatin1Char(' ') + unit.trimmed());
    };
    if (c.liquid())
        add(c.aroma, {});
    add(c.volume, c.volumeUnit);
    if (c.liquid())
        add(c.nicotine, QStringLiteral("мг/мл"));
    add(c.quantity, c.quantityUnit);
    parts.removeAll(QString());
    return parts.join(QStringLiteral(", "));
}

QString cardProblem(const Card& card)
{
    const QString code = card.tnvedCode();
    if (card.tnved.trimmed().isEmpty())
        return QStringLiteral("Необходимо выбрать ТН ВЭД товара");
    if (code.size() < 10)
        return QStringLiteral("ТН ВЭД товара должен быть десятизначным");
    if (!allDigits(code))
        return QStringLiteral("ТН ВЭД товара должен содержать десятизначное числовое значение");
    const bool set = card.sign == CardSign::Set;
    if (card.name.trimmed().isEmpty())
        return set ? QStringLiteral("Необходимо указать название набора")
                   : QStringLiteral("Необходимо указать название товара");
    if (card.brand.trimmed().isEmpty())
        return QStringLiteral("Необходимо указать товарный знак");
    if (set) {
        // The composition goes as numbers: a quantity that is none would break the body.
        for (int i = 0; i < card.set.size(); ++i) {
            bool ok = false;
            const int q = card.set[i].quantity.trimmed().toInt(&ok);
            if (!ok || q <= 0)
                return QStringLiteral("Количество в строке ") + QString::number(i + 1) +
                       QStringLiteral(" состава набора должно быть целым числом больше нуля");
        }
        return {};
    }
    if (card.quantity.trimmed().isEmpty())
        return QStringLiteral("Необходимо указать количество единиц в упаковке");
    if (card.volume.trimmed().isEmpty())
        return QStringLiteral("Необходимо указать объем  жидкости");
    if (card.liquid()) {
        if (card.nicotine.trimmed().isEmpty())
            return QStringLiteral("Необходимо указать концентрацию никотина");
        if (card.aroma.trimmed().isEmpty())
            return QStringLiteral("Необходимо выбрать аромат/вкус изделия");
    }
    return {};
}

QString cardJson(const Card& card, int moderation, bool batchRow)
{
    AttrValues a;
    a.liquid = card.liquid();
    a.kind = card.kind.trimmed();
    a.volume = decimalPoint(card.volume);
    a.volumeUnit = card.volumeUnit.trimmed();
    a.quantity = card.quantity.trimmed();
    a.quantityUnit = card.quantityUnit.trimmed();
    a.okpd = card.okpd2.trimmed();
    if (a.liquid) {
        a.aroma = card.aroma.trimmed();
        a.nicotine = decimalPoint(card.nicotine);
    }
    a.excise = card.excise;
    a.country = countryCode(card.country);
    a.sgr = card.sgr.trimmed();
    if (!card.declaration.trimmed().isEmpty())
        a.declaration = card.declaration.trimmed() + QStringLiteral(":::") + isoDate(card.declarationDate);
    if (!card.certificate.trimmed().isEmpty())
        a.certificate = card.certificate.trimmed() + QStringLiteral(":::") + isoDate(card.certificateDate);

    QString setJson = QStringLiteral("[");
    for (int i = 0; i < card.set.size(); ++i) {
        if (i)
            setJson += QLatin1Char(',');
        setJson += QStringLiteral("{\"quantity\":") +
                   QString::number(card.set[i].quantity.trimmed().toInt()) + QStringLiteral(",\"gtin\":") +
                   jsonString(card.set[i].gtin.trimmed()) + QLatin1Char('}');
    }
    setJson += QLatin1Char(']');

    const QString mod = QString::number(moderation);
    const QString tnved = jsonString(card.tnvedCode());
    const QString brand = jsonString(card.brand.trimmed());
    const QString name = jsonString(card.name.trimmed());
    QStringList m;
    if (!card.goodId.trimmed().isEmpty()) {
        m << member("good_id", QString::number(card.goodId.trimmed().toLongLong()))
          << member("moderation", mod) << member("good_name", name);
        m << (card.sign == CardSign::Set ? member("set_gtins", setJson)
                                         : member("good_attrs", attrsJson(a, batchRow)));
    } else if (card.sign == CardSign::Set) {
        m << member("is_set", QStringLiteral("1")) << member("gtin", jsonString(card.gtin.trimmed()))
          << member("moderation", mod) << member("tnved", tnved) << member("brand", brand)
          << member("good_name", name) << member("set_gtins", setJson);
    } else if (card.sign == CardSign::Technical) {
        m << member("is_tech_gtin", QStringLiteral("1")) << member("moderation", mod)
          << member("tnved", tnved) << member("brand", brand) << member("good_name", name)
          << member("good_attrs", attrsJson(a, batchRow));
    } else {
        m << member("gtin", jsonString(card.gtin.trimmed())) << member("moderation", mod)
          << member("tnved", tnved) << member("brand", brand)
          << member("categories",
                    QLatin1Char('[') + QString::number(categoryCode(card.category)) + QLatin1Char(']'))
          << member("good_name", name) << member("good_attrs", attrsJson(a, batchRow));
    }
    return QLatin1Char('{') + m.join(QLatin1Char(',')) + QLatin1Char('}');
}

QByteArray feedBody(const QStringList& elements)
{
    return (QLatin1Char('[') + elements.join(QLatin1Char(',')) + QLatin1Char(']')).toUtf8();
}

// ---------------------------------------------------------------------------------------------
// TK table

const QStringList kTkHeaders{
    QStringLiteral("ГТИН"),
    QStringLiteral("ТН ВЭД 10"),
    QStringLiteral("Категория"),
    QStringLiteral("Наименование"),
    QStringLiteral("Брэнд"),
    QStringLiteral("ЕИ"),
    QStringLiteral("Объем/ вес"),
    QStringLiteral("ЕИ"),
    QStringLiteral("Количество"),
    QStringLiteral("Вид товара"),
    QStringLiteral("Аромат"),
    QStringLiteral("Никотин"),
    QStringLiteral("ОКПД"),
    QStringLiteral("Подакцизность"),
    QStringLiteral("Признак"),
    QStringLiteral("Страна"),
    QStringLiteral("Свидетельство о ГР"),
    QStringLiteral("Декларация о соответствии"),
    QStringLiteral("Дата ДС"),
    QStringLiteral("Сертификат соответствия"),
    QStringLiteral("Дата СС"),
    QString(),
};
const QStringList kAlHeaders{QStringLiteral("№"),
                             QStringLiteral("GTIN"),
                             QStringLiteral("Наименование"),
                             QStringLiteral("Товарный знак"),
                             QStringLiteral("Статус"),
                             QStringLiteral("Подробный статус"),
                             QStringLiteral("ID Товара"),
                             QStringLiteral("Дата"),
                             QStringLiteral("Время")};

QStringList tkRow(const Card& card, bool* countryLost)
{
    QStringList r(kTkColumns);
    r[0] = card.gtin.trimmed();
    r[1] = card.tnvedCode();
    r[2] = card.category.trimmed();
    r[3] = card.name.trimmed();
    r[4] = card.brand.trimmed();
    r[5] = card.volumeUnit.trimmed();
    r[6] = card.volume.trimmed();
    r[7] = card.quantityUnit.trimmed();
    r[8] = card.quantity.trimmed();
    r[9] = card.kind.trimmed();
    if (card.liquid()) {
        r[10] = card.aroma.trimmed();
        r[11] = card.nicotine.trimmed();
    }
    r[12] = card.okpd2.trimmed().left(12);
    r[13] = card.excise.left(3);
    r[14] = card.sign == CardSign::Set         ? kRowSet
            : card.sign == CardSign::Technical ? kRowTechnical
                                               : kRowUnit;
    r[15] = countryCode(card.country);
    if (countryLost)
        *countryLost = r[15].isEmpty() && !card.country.trimmed().isEmpty();
    r[16] = card.sgr.trimmed();
    r[17] = card.declaration.trimmed();
    if (!r[17].isEmpty())
        r[18] = card.declarationDate.toString(QStringLiteral("dd.MM.yyyy"));
    r[19] = card.certificate.trimmed();
    if (!r[19].isEmpty())
        r[20] = card.certificateDate.toString(QStringLiteral("dd.MM.yyyy"));
    return r;
}

Card cardFromTkRow(const QStringList& row, const QDate& today)
{
    Card c = Card::opened(today);
    const auto cell = [&row](int i) { return row.value(i).trimmed(); };
    c.sign = cell(14) == kRowSet         ? CardSign::Set
             : cell(14) == kRowTechnical ? CardSign::Technical
                                         : CardSign::Unit;
    const int t = tnvedIndex(cell(1));
    c.chooseTnved(t >= 0 ? kTnvedEntries[t] : cell(1));
    c.gtin = cell(0);
    c.category = cell(2);
    c.name = cell(3);
    c.brand = cell(4);
    c.volumeUnit = cell(5);
    c.volume = cell(6);
    c.quantityUnit = cell(7);
    c.quantity = cell(8);
    c.kind = cell(9);
    c.aroma = cell(10);
    c.nicotine = cell(11);
    for (const QString& e : kOkpdEntries)
        if (!cell(12).isEmpty() && e.startsWith(cell(12)))
            c.okpd2 = e;
    for (const QString& e : kExciseEntries)
        if (e.left(3) == row.value(13).left(3))
            c.excise = e;
    c.country.clear();
    for (const QString& e : kCountries)
        if (!cell(15).isEmpty() && countryCode(e) == cell(15))
            c.country = e;
    c.sgr = cell(16);
    c.declaration = cell(17);
    if (const QDate d = QDate::fromString(cell(18), QStringLiteral("dd.MM.yyyy")); d.isValid())
        c.declarationDate = d;
    c.certificate = cell(19);
    if (const QDate d = QDate::fromString(cell(20), QStringLiteral("dd.MM.yyyy")); d.isValid())
        c.certificateDate = d;
    return c;
}

QString addRowProblem(const QVector<QStringList>& rows, const Card& card, int exceptRow)
{
    if (card.sign == CardSign::Set)
        return kSetNotInTable;
    for (int i = 0; i < rows.size(); ++i) {
        if (i == exceptRow)
            continue;
        if (rows[i].value(3).trimmed() == card.name.trimmed())
            return QStringLiteral("Вы пытаетесь добавить товар, который уже есть в таблице");
        if (!card.gtin.trimmed().isEmpty() && rows[i].value(0).trimmed() == card.gtin.trimmed())
            return QStringLiteral(
                "Вы пытаетесь добавить GTIN, который уже есть в таблице. Сгенерируйте новый!");
    }
    return {};
}

BatchCheck checkBatch(QVector<QStringList>& rows)
{
    BatchCheck b;
    const QString fix = QStringLiteral("Устраните ошибки и попробуйте снова");
    if (rows.size() > 500) {
        b.error = QStringLiteral("Количество карточек в одном пакете не может превышать 500\r\n"
                                 "Разделите таблицу на части и попробуйте снова");
        return b;
    }
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].value(2).trimmed().isEmpty()) {
            b.error =
                QStringLiteral("Не во всех строках таблицы указана категория\r\nПервая строка с ошибкой = ") +
                QString::number(i + 1) + QStringLiteral("\r\n") + fix;
            return b;
        }
    QVector<QStringList> work = rows;
    for (QStringList& r : work) {
        while (r.size() < kTkColumns)
            r << QString();
        r[6] = decimalPoint(r[6]);
        for (QString& c : r)
            c.replace(QLatin1Char('\\'), QLatin1Char('/'));
    }
    for (const QStringList& r : work)
        if (r[1].trimmed().size() != 10) {
            b.error = QStringLiteral("Не все строки в таблице содержат корректный ТН ВЭД\r\n") + fix;
            return b;
        }
    for (int i = 0; i < work.size(); ++i)
        if (work[i][8].trimmed().isEmpty() || work[i][7].trimmed().isEmpty()) {
            b.error = QStringLiteral(
                          "Не во всех строках указано количество или единица его измерения (первая строка=") +
                      QString::number(i + 1) + QStringLiteral(")\r\n") + fix;
            return b;
        }
    for (QStringList& r : work) {
        if (!isLiquidTnved(r[1].trimmed()))
            continue;
        r[11] = decimalPoint(r[11]);
        if (r[11].isEmpty()) {
            b.error = QStringLiteral("Не во всех строках указана концентрация никотина\r\n") + fix;
            return b;
        }
    }
    for (const QStringList& r : work)
        if (r[14] == kRowUnit && r[0].trimmed().isEmpty())
            ++b.missingGtins;
    rows = work;
    return b;
}

QString missingGtinsQuestion(int count)
{
    return QStringLiteral(
               "Не для всех товаров в таблице заполнен ГТИН\r\nСгенерировать новые для отсутствующих ") +
           QString::number(count) + QLatin1Char('?');
}

int fillMissingGtins(QVector<QStringList>& rows, const QStringList& gtins)
{
    int used = 0;
    for (QStringList& r : rows) {
        if (used >= gtins.size())
            break;
        if (r.value(14) == kRowUnit && r.value(0).trimmed().isEmpty())
            r[0] = gtins[used++];
    }
    return used;
}

QString rowJson(const QStringList& row, int moderation)
{
    const auto cell = [&row](int i) { return row.value(i).trimmed(); };
    AttrValues a;
    a.kind = cell(9);
    a.volume = cell(6);
    a.volumeUnit = cell(5);
    a.quantity = cell(8);
    a.quantityUnit = cell(7);
    a.okpd = cell(12);
    a.aroma = cell(10);
    a.nicotine = cell(11);
    a.excise = row.value(13);
    a.country = cell(15);
    a.sgr = cell(16);
    const auto withDate = [&](int number, int date) {
        if (cell(number).isEmpty())
            return QString();
        return cell(number) + QStringLiteral(":::") +
               isoDate(QDate::fromString(cell(date), QStringLiteral("dd.MM.yyyy")));
    };
    a.declaration = withDate(17, 18);
    a.certificate = withDate(19, 20);
    const QString mod = QString::number(moderation);
    QStringList m;
    if (cell(14) == kRowTechnical) {
        m << member("is_tech_gtin", QStringLiteral("1")) << member("moderation", mod)
          << member("tnved", jsonString(cell(1))) << member("brand", jsonString(cell(4)))
          << member("good_name", jsonString(cell(3))) << member("good_attrs", attrsJson(a, true));
    } else {
        m << member("gtin", jsonString(cell(0))) << member("moderation", mod)
          << member("tnved", jsonString(cell(1))) << member("brand", jsonString(cell(4)))
          << member("categories",
                    QLatin1Char('[') + QString::number(categoryCode(cell(2))) + QLatin1Char(']'))
          << member("good_name", jsonString(cell(3))) << member("good_attrs", attrsJson(a, true));
    }
    return QLatin1Char('{') + m.join(QLatin1Char(',')) + QLatin1Char('}');
}

QString similarProductGtin(const QString& code, QString* error)
{
    const QString c = code.trimmed();
    if (c.size() == 18) {
        if (error)
            *error = QStringLiteral("В ГС1 rus отсутствует информация о транспортных упаковках.\r\n"
                                    "      Создать копию карточки товара не получится");
        return {};
    }
    QString gtin = c;
    if (c.size() == 21)
        gtin = c.left(14);
    else if (c.size() > 21)
        gtin = c.mid(2, 14); // the GTIN after the application identifier 01
    if (gtin.size() == 13 || gtin.size() == 8)
        gtin = gtin.rightJustified(14, QLatin1Char('0'));
    return gtin;
}

} // namespace catalogue
