#include "gismt/CodeDictionaries.h"

#include "codes/CodeImport.h"

#include <QHash>

namespace gismt {

namespace {

using Table = QHash<QString, QString>;

QString lookup(const Table& t, const QString& key)
{
    const auto it = t.constFind(key);
    return it == t.constEnd() ? key : it.value();
}

} // namespace

// The same words as the account status of imported code files.
QString StatusKM(const QString& status)
{
    return codes::accountStatusWord(status);
}

QString StatusExText(const QString& statusEx)
{
    static const Table t = {
        {"EMPTY", ""},
        {"WAIT_SHIPMENT", "Ожидает приемку"},
        {"WAIT_TRANSFER_TO_OWNER", "Ожидает передачу"},
        {"REMARK_RETIRED", "Перемаркирован"},
        {"RETIRED_CANCELLATION", "Списание"},
        {"WAIT_REMARK", "Ожидает перемаркировку"},
    };
    return lookup(t, statusEx);
}

QString EmissionType(const QString& type)
{
    static const Table t = {
        {"LOCAL", "Производство РФ ("},       {"FOREIGN", "Ввезен в РФ ("},
        {"REMAINS", "Маркировка остатков ("}, {"CROSSBORDER", "Ввезен из стран ЕАЭС ("},
        {"REMARK", "Перемаркировка ("},       {"COMMISSION", "Принят на комиссию ("},
    };
    const auto it = t.constFind(type);
    return it == t.constEnd() ? type : it.value() + type + QLatin1Char(')');
}

// The same words as the package kinds of imported code files.
QString TipUpak(const QString& packageType)
{
    return codes::packageKindWord(packageType);
}

QString TovarGruppa(const QString& group)
{
    static const Table t = {
        {"shoes", "Обувные товары"},
        {"lp", "Одежда, белье"},
        {"clothes", "Одежда, белье"},
        {"tobacco", "Табачные изделия"},
        {"perfumery", "Духи и туалетная вода"},
        {"tires", "Шины и покрышки"},
        {"electronics", "Фотокамеры (кроме кинокамер)"},
        {"milk", "Молочная продукция"},
        {"bicycle", "Велосипеды и велосипедные рамы"},
        {"wheelchairs", "Кресла-коляски"},
        {"otp", "Альтернативная табачная продукция"},
        {"ncp", "Никотиносодержащая продукция"},
        {"water", "Питьевая вода"},
    };
    return t.value(group, QStringLiteral("Не определена"));
}

QString CertDocTypeText(const QString& type)
{
    static const Table t = {
        {"CONFORMITY_CERTIFICATE", "Сертификат соответствия"},
        {"CONFORMITY_DECLARATION", "Декларация о соответствии"},
        {"STATE_REGISTRATION_CERTIFICATE", "Свидетельство о государственной регистрации"},
    };
    return lookup(t, type);
}

QString LK_Prichina(const QString& reason)
{
    static const Table t = {
        {"DONATION", "Безвозмездная передача"},
        {"PRODUCTION_USE", "Использование для производственных целей"},
        {"OWN_USE", "Использование для собственных нужд"},
        {"NO_RETAIL_USE", "Использование для собственных нужд"},
        {"ENTERPRISE_USE", "Использование для собственных нужд"},
        {"OWN_USE_EXCISE", "Списание для собственных нужд с уплатой акциза"},
        {"EXPIRATION", "Истечение срока годности"},
        {"EXPIRY", "Истечение срока годности"},
        {"CONFISCATION", "Конфискация"},
        {"STATE_CONTRACT", "Продажа по государственному (муниципальному) контракту"},
        {"STATE_ENTERPRISE", "Приобретение гос. предприятием"},
        {"STATE_SECRET", "Продажа по сделке с государственной тайной"},
        {"EAS_TRADE", "Трансграничная продажа в страны ЕАЭС"},
        {"EEC_EXPORT", "Трансграничная продажа в страны ЕАЭС"},
        {"EEC_EXPORT_RETURN", "Возврат ранее экспортированного в ЕАЭС"},
        {"DESTRUCTION", "Уничтожение"},
        {"KM_DESTROYED", "Уничтожение"},
        {"UTILIZATION", "Утилизация"},
        {"LOSS", "Утрата"},
        {"DAMAGE_LOSS", "Утрата"},
        {"KM_LOST", "Утрата"},
        {"BEYOND_EEC_EXPORT", "Экспорт за пределы стран ЕАЭС"},
        {"OTHER", "Прочее"},
        {"RETAIL", "Розничная продажа"},
        {"RETAIL_RETURN", "Возврат розничной продажи"},
        {"DISTANCE", "Дистанционная продажа"},
        {"REMOTE_SALE", "Дистанционная продажа"},
        {"REMOTE_SALE_RETURN", "Возврат дистанционной продажи"},
        {"BY_SAMPLES", "Продажа по образцам"},
        {"VENDING", "Продажа через вендинговый аппарат"},
        {"PACKING", "Фасовка"},
        {"AUTO_CANCELLATION", "Аннулирование неиспользованных КМ по истечении срока"},
        {"BALANCE_CORRECTION", "Корректировка остатков(ОСУ)"},
        {"BEFORE_MARKING", "Выбытие до обязательности маркировки"},
        {"COMPLAINTS", "Рекламации"},
        {"DEFECT", "Повреждение / брак"},
        {"KM_SPOILED", "Испорчен"},
        {"KM_SPOILED_OR_LOST", "Испорчено либо утеряно СИ с КМ"},
        {"DEMO_SAMPLES", "Демонстрационные образцы"},
        {"DESCRIPTION_ERRORS", "Выявлены ошибки описания товара"},
        {"INTERNAL_RETURN", "Реализация приобретенных ранее для собственных нужд"},
        {"LEGAL_RETURN", "Возврат от конечного покупателя"},
        {"KM_CANCELATION", "Списание при трансформации"},
        {"KM_CANCELLATION", "Аннулирование неиспользованных КМ по инициативе УОТ"},
        {"LIQUIDATION", "Ликвидация"},
        {"PRODUCT_TESTING", "Тестовые образцы"},
        {"PRODUCT_RECALL", "Отзыв с рынка"},
        {"RECALL", "Отзыв с рынка"},
        {"QA_SAMPLES", "Лабораторные образцы"},
        {"RETURN", "Возврат физическому лицу"},
        {"REMAINS_CANCELLATION", "Аннулирование остатков, описанных по короткому атрибутивному составу"},
    };
    return lookup(t, reason);
}

QString CodeTypeText(const QString& type)
{
    static const Table t = {
        {"gtin", "Глобальный штрих-код GTIN"},
        {"ntin", "Локальный штрих-код NTIN"},
        {"ltin", "Локальный штрих-код LTIN (весовой)"},
        {"sku", "Локальный ID товарной позиции (артикул)"},
        {"barcode", "Штрих-код Barcode"},
    };
    return t.value(type, QStringLiteral("Не известный код"));
}

QString PackLevelText(const QString& level)
{
    static const Table t = {
        {"trade-unit", "Потребительская ("},
        {"inner-pack", "Групповая потребительская ("},
        {"box", "Транспортная ("},
        {"layer", "Слой на паллете ("},
        {"pallet", "Паллета ("},
        {"metro-unit", "Метро-юнит ("},
        {"show-pack", "Шоу-пак ("},
    };
    return t.value(level, QStringLiteral("Не известен (")) + level + QLatin1Char(')');
}

QString isoDate(const QString& iso)
{
    if (iso.size() < 10)
        return {};
    return iso.mid(8, 2) + QLatin1Char('.') + iso.mid(5, 2) + QLatin1Char('.') + iso.left(4);
}

QString isoDateTimeWide(const QString& iso)
{
    if (iso.size() < 10)
        return {};
    return isoDate(iso) + QLatin1String("  ") + iso.mid(11, 5);
}

QString isoDateTimeNarrow(const QString& iso)
{
    if (iso.size() < 10)
        return {};
    return isoDate(iso) + QLatin1Char(' ') + iso.mid(11, 5);
}

} // namespace gismt
