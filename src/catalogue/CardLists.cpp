#include "catalogue/CardLists.h"

#include "net/HttpTexts.h"

#include <QRegularExpression>

namespace catalogue {

const QStringList kSignTexts{QStringLiteral("Единица товара"), QStringLiteral("Набор"),
                             QStringLiteral("Техническая карточка")};

const QStringList kTnvedEntries{
    QStringLiteral("2403999008: Прочий табак промышленного изготовления"),
    QStringLiteral("2403999009: Прочие заменители табака промышленного изготовления"),
    QStringLiteral("2404110001: Продукция, содержащая табак, предназначенная для вдыхания без горения, "
                   "для нагревания"),
    QStringLiteral(
        "2404110009: Прочая продукция, содержащая табак, предназначенная для вдыхания без горения"),
    QStringLiteral(
        "2404120000: Прочая продукция, содержащая никотин, предназначенная для вдыхания без горения"),
    QStringLiteral("2404190001: Бестабачные смеси, предназначенные для вдыхания без горения"),
    QStringLiteral("2404190009: Прочая продукция, предназначенная для вдыхания без горения"),
};
const QString kDefaultTnved = kTnvedEntries.at(4);

const QStringList kOkpdEntries{
    QStringLiteral("12.00.19.500 Заменители табака промышленно изготовленные"),
    QStringLiteral("12.00.19.600 Табак (табачные изделия), предназначенный (предназначенные) для потребления "
                   "путем нагревания"),
    QStringLiteral("12.00.19.900 Табак промышленно изготовленный и заменители табака промышленно "
                   "изготовленные прочие, не включенные в другие группировки"),
};

const QString kNotExcisable = QStringLiteral("   НЕ ЯВЛЯЕТСЯ ПОДАКЦИЗНЫМ ТОВАРОМ");
const QStringList kExciseEntries{
    QStringLiteral("470 - Электронные системы доставки никотина"),
    QStringLiteral("471 - Жидкости для электронных систем доставки никотина"),
    QStringLiteral("472 - Табак, предназначенный для потребления путем нагревания"),
    kNotExcisable,
};

const QStringList kAromas{QStringLiteral("МЕНТОЛОВЫЙ"), QStringLiteral("ТАБАЧНЫЙ"),
                          QStringLiteral("ФРУКТОВО-ЯГОДНЫЙ"), QStringLiteral("ФРУКТОВЫЙ"),
                          QStringLiteral("ЯГОДНЫЙ")};

const QStringList kQuantityUnits{QStringLiteral("шт."),       QStringLiteral("пакетик"),
                                 QStringLiteral("пакетиков"), QStringLiteral("саше"),
                                 QStringLiteral("пара"),      QStringLiteral("пары")};

const QString kDefaultBrand = QStringLiteral("Без товарного знака");

const QStringList kCountries{
    QStringLiteral("036: АВСТРАЛИЯ (AU|AUS)"),
    QStringLiteral("040: АВСТРИЯ (AT|AUT)"),
    QStringLiteral("031: АЗЕРБАЙДЖАН (AZ|AZE)"),
    QStringLiteral("032: АРГЕНТИНА (AR|ARG)"),
    QStringLiteral("051: АРМЕНИЯ (AM|ARM)"),
    QStringLiteral("112: БЕЛАРУСЬ (BY|BLR)"),
    QStringLiteral("056: БЕЛЬГИЯ (BE|BEL)"),
    QStringLiteral("100: БОЛГАРИЯ (BG|BGR)"),
    QStringLiteral("076: БРАЗИЛИЯ (BR|BRA)"),
    QStringLiteral("348: ВЕНГРИЯ (HU|HUN)"),
    QStringLiteral("704: ВЬЕТНАМ (VN|VNM)"),
    QStringLiteral("276: ГЕРМАНИЯ (DE|DEU)"),
    QStringLiteral("340: ГОНДУРАС (HN|HND)"),
    QStringLiteral("300: ГРЕЦИЯ (GR|GRC)"),
    QStringLiteral("268: ГРУЗИЯ (GE|GEO)"),
    QStringLiteral("208: ДАНИЯ (DK|DNK)"),
    QStringLiteral("214: ДОМИНИКАНСКАЯ РЕСПУБЛИКА (DO|DOM)"),
    QStringLiteral("818: ЕГИПЕТ (EG|EGY)"),
    QStringLiteral("376: ИЗРАИЛЬ (IL|ISR)"),
    QStringLiteral("356: ИНДИЯ (IN|IND)"),
    QStringLiteral("360: ИНДОНЕЗИЯ (ID|IDN)"),
    QStringLiteral("400: ИОРДАНИЯ (JO|JOR)"),
    QStringLiteral("724: ИСПАНИЯ (ES|ESP)"),
    QStringLiteral("380: ИТАЛИЯ (IT|ITA)"),
    QStringLiteral("398: КАЗАХСТАН (KZ|KAZ)"),
    QStringLiteral("124: КАНАДА (CA|CAN)"),
    QStringLiteral("417: КИРГИЗИЯ (KG|KGZ)"),
    QStringLiteral("156: КИТАЙ (CN|CHN)"),
    QStringLiteral("410: КОРЕЯ, РЕСПУБЛИКА (KR|KOR)"),
    QStringLiteral("192: КУБА (CU|CUB)"),
    QStringLiteral("428: ЛАТВИЯ (LV|LVA)"),
    QStringLiteral("422: ЛИВАН (LB|LBN)"),
    QStringLiteral("440: ЛИТВА (LT|LTU)"),
    QStringLiteral("458: МАЛАЙЗИЯ (MY|MYS)"),
    QStringLiteral("498: МОЛДОВА, РЕСПУБЛИКА (MD|MDA)"),
    QStringLiteral("528: НИДЕРЛАНДЫ (NL|NLD)"),
    QStringLiteral("558: НИКАРАГУА (NI|NIC)"),
    QStringLiteral("784: ОБЪЕДИНЕННЫЕ АРАБСКИЕ ЭМИРАТЫ (AE|ARE)"),
    QStringLiteral("616: ПОЛЬША (PL|POL)"),
    QStringLiteral("620: ПОРТУГАЛИЯ (PT|PRT)"),
    QStringLiteral("643: РОССИЯ (RU|RUS)"),
    QStringLiteral("642: РУМЫНИЯ (RO|ROU)"),
    QStringLiteral("688: СЕРБИЯ (RS|SRB)"),
    QStringLiteral("703: СЛОВАКИЯ (SK|SVK)"),
    QStringLiteral("705: СЛОВЕНИЯ (SI|SVN)"),
    QStringLiteral("826: СОЕДИНЕННОЕ КОРОЛЕВСТВО (GB|GBR)"),
    QStringLiteral("840: СОЕДИНЕННЫЕ ШТАТЫ (US|USA)"),
    QStringLiteral("762: ТАДЖИКИСТАН (TJ|TJK)"),
    QStringLiteral("764: ТАИЛАНД (TH|THA)"),
    QStringLiteral("792: ТУРЦИЯ (TR|TUR)"),
    QStringLiteral("860: УЗБЕКИСТАН (UZ|UZB)"),
    QStringLiteral("804: УКРАИНА (UA|UKR)"),
    QStringLiteral("608: ФИЛИППИНЫ (PH|PHL)"),
    QStringLiteral("246: ФИНЛЯНДИЯ (FI|FIN)"),
    QStringLiteral("250: ФРАНЦИЯ (FR|FRA)"),
    QStringLiteral("191: ХОРВАТИЯ (HR|HRV)"),
    QStringLiteral("203: ЧЕХИЯ (CZ|CZE)"),
    QStringLiteral("756: ШВЕЙЦАРИЯ (CH|CHE)"),
    QStringLiteral("752: ШВЕЦИЯ (SE|SWE)"),
    QStringLiteral("392: ЯПОНИЯ (JP|JPN)"),
};
const QString kDefaultCountry = QStringLiteral("643: РОССИЯ (RU|RUS)");

const QStringList kPackageTypes{
    QStringLiteral("БЕЗ УПАКОВКИ"), QStringLiteral("НЕТ В СПРАВОЧНИКЕ"),
    QStringLiteral("НЕ УКАЗАН"),    QStringLiteral("АМПУЛА"),
    QStringLiteral("БАНКА"),        QStringLiteral("БЛИСТЕР"),
    QStringLiteral("БУТЫЛКА"),      QStringLiteral("ВАКУУМНАЯ УПАКОВКА"),
    QStringLiteral("КАРТРИДЖ"),     QStringLiteral("КОНВЕРТ"),
    QStringLiteral("КОРОБКА/БОКС"), QStringLiteral("ПАКЕТ"),
    QStringLiteral("ПАЧКА"),        QStringLiteral("ПЛЕНКА"),
    QStringLiteral("ТУБА"),         QStringLiteral("ФЛАКОН"),
    QStringLiteral("ЯЩИК"),
};
const QStringList kPackageMaterials{
    QStringLiteral("БЕЗ УПАКОВКИ"), QStringLiteral("БУМАГА"),
    QStringLiteral("КАРТОН"),       QStringLiteral("КАРТОН ЛАМИНИРОВАННЫЙ"),
    QStringLiteral("МЕТАЛЛ"),       QStringLiteral("ПЛАСТИК"),
    QStringLiteral("ПОЛИЭТИЛЕН"),   QStringLiteral("СТЕКЛО"),
    QStringLiteral("ФОЛЬГА"),       QStringLiteral("НЕ ПРИМЕНИМО"),
};

int categoryCode(const QString& caption)
{
    static const QList<std::pair<QString, int>> codes{
        {QStringLiteral("Нагреваемый табак"), 552595},
        {QStringLiteral("Бестабачные смеси для кальяна"), 552596},
        {QStringLiteral("Никотинсодержащая продукция"), 237484},
        {QStringLiteral("Никотинсодержащие жидкости"), 237327},
        {QStringLiteral("Системы доставки никотина одноразовые"), 238968},
        {QStringLiteral("Безникотиновые жидкости"), 552598},
    };
    for (const auto& [text, code] : codes)
        if (text == caption.trimmed())
            return code;
    return 0;
}

bool isLiquidTnved(const QString& code10)
{
    return code10 == QLatin1String("2404120000") || code10 == QLatin1String("2404190009");
}

TnvedRules tnvedRules(const QString& code10)
{
    TnvedRules r;
    r.liquid = isLiquidTnved(code10);
    if (r.liquid) {
        r.kinds = {QStringLiteral("НИКОТИНСОДЕРЖАЩАЯ ЖИДКОСТЬ"),
                   QStringLiteral("НИКОТИНСОДЕРЖАЩАЯ ЖИДКОСТЬ В КАРТРИДЖЕ"),
                   QStringLiteral("ОДНОРАЗОВАЯ ЭЛЕКТРОННАЯ СИГАРЕТА"),
                   QStringLiteral("БЕЗНИКОТИНОВАЯ ЖИДКОСТЬ"),
                   QStringLiteral("НИКОТИНСОДЕРЖАЩАЯ ПРОДУКЦИЯ"),
                   QStringLiteral("БЕЗНИКОТИНОВАЯ ПРОДУКЦИЯ")};
        r.excise = {kExciseEntries[0], kExciseEntries[1], kNotExcisable};
        r.volumeUnits = {QStringLiteral("см3")};
        r.volumeLabel = QStringLiteral("Объем жидкости:");
    } else {
        r.kinds = {QStringLiteral("БЕСТАБАЧНАЯ КАЛЬЯННАЯ СМЕСЬ"), QStringLiteral("НАГРЕВАЕМЫЙ ТАБАК")};
        r.excise = {kExciseEntries[2], kNotExcisable};
        r.volumeUnits = {QStringLiteral("мл"), QStringLiteral("л"), QStringLiteral("г"),
                         QStringLiteral("кг")};
        r.volumeLabel = QStringLiteral("Объем / вес нетто:");
    }
    int index = -1;
    for (int i = 0; i < kTnvedEntries.size() && index < 0; ++i)
        if (kTnvedEntries[i].startsWith(code10) && !code10.isEmpty())
            index = i;
    // The first four codes may be heated tobacco; the rest are not.
    r.okpd = index >= 0 && index < 4 ? kOkpdEntries : QStringList{kOkpdEntries[0], kOkpdEntries[2]};

    const QString heated = QStringLiteral("Нагреваемый табак");
    const QString hookah = QStringLiteral("Бестабачные смеси для кальяна");
    if (code10 == QLatin1String("2403999008") || code10 == QLatin1String("2404110001")) {
        r.categories = {heated};
        r.categoriesLocked = true;
    } else if (code10 == QLatin1String("2403999009")) {
        r.categories = {QStringLiteral("Никотинсодержащая продукция"), heated, hookah};
    } else if (code10 == QLatin1String("2404110009")) {
        r.categories = {heated, hookah};
    } else if (code10 == QLatin1String("2404190001")) {
        r.categories = {hookah};
        r.categoriesLocked = true;
    } else {
        r.categories = {QStringLiteral("Никотинсодержащие жидкости"),
                        QStringLiteral("Системы доставки никотина одноразовые"),
                        QStringLiteral("Безникотиновые жидкости")};
    }
    return r;
}

int listIndex(const QStringList& list, const QString& value, bool byCode)
{
    const QString v = value.trimmed();
    for (int i = 0; i < list.size(); ++i)
        if (list[i].trimmed() == v)
            return i;
    if (byCode && !v.isEmpty())
        for (int i = 0; i < list.size(); ++i) {
            const QString entry = list[i].trimmed();
            const QString code = entry.section(QRegularExpression(QStringLiteral("[ :-]")), 0, 0);
            if (code == v)
                return i;
        }
    return -1;
}

int tnvedIndex(const QString& value)
{
    return listIndex(kTnvedEntries, value, true);
}

QString cardStatusText(const QString& status)
{
    static const QList<std::pair<const char*, QString>> texts{
        {"draft", QStringLiteral("Черновик")},           {"moderation", QStringLiteral("На модерации")},
        {"errors", QStringLiteral("Требует изменений")}, {"notsigned", QStringLiteral("Ожидает подписания")},
        {"published", QStringLiteral("Опубликована")},   {"archived", QStringLiteral("В архиве")},
    };
    for (const auto& [word, text] : texts)
        if (status.contains(QLatin1String(word)))
            return text;
    return QStringLiteral("Неизвестный статус");
}

QString feedStatusText(const QString& status)
{
    if (status == QLatin1String("Received"))
        return QStringLiteral("На модерации");
    if (status == QLatin1String("Moderated"))
        return QStringLiteral("Прошел модерацию");
    if (status == QLatin1String("Signed"))
        return QStringLiteral("Подписан");
    if (status == QLatin1String("Rejected"))
        return QStringLiteral("Запрос отклонен");
    return QStringLiteral("Ожидает обработки");
}

QString httpStatusText(int status)
{
    switch (status) {
    case 0:
        return QStringLiteral("Сервер Национального Каталога не доступен. Попробуйте позже");
    case 200:
        return QStringLiteral("ОК");
    case 304:
        return QStringLiteral("Страница не изменилась");
    case 503:
        return QStringLiteral("Сервис недоступен. Повторите запрос позже");
    case 400:
    case 401:
    case 403:
    case 404:
    case 413:
    case 429:
    case 500:
    case 501:
        return net::HttpStatusMessage(status);
    default:
        return QStringLiteral("Не известная ошибка");
    }
}

QString productHttpStatusText(int status)
{
    if (status == 503)
        return QStringLiteral("Сервис недоступен, техническое обслуживание");
    const QString t = httpStatusText(status);
    return t == QStringLiteral("Не известная ошибка") ? QStringLiteral("Неизвестный ответ") : t;
}

} // namespace catalogue
