#include "suz/SuzTexts.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace suz {

QString bufferStatusWord(const QString& status)
{
    static const QHash<QString, QString> words = {
        {QStringLiteral("CREATED"), QStringLiteral("Создан")},
        {QStringLiteral("PENDING"), QStringLiteral("Ожидание")},
        {QStringLiteral("DECLINED"), QStringLiteral("Отклонен")},
        {QStringLiteral("REJECTED"), QStringLiteral("Отклонен")},
        {QStringLiteral("APPROVED"), QStringLiteral("Подтвержден")},
        {QStringLiteral("READY"), QStringLiteral("Готов")},
        {QStringLiteral("ACTIVE"), QStringLiteral("Активен")},
        {QStringLiteral("CLOSED"), QStringLiteral("Закрыт")},
        {QStringLiteral("EXHAUSTED"), QStringLiteral("Получен")},
    };
    return words.value(status, QStringLiteral("Неопределенно"));
}

QString ReportStatus(const QString& status)
{
    static const QHash<QString, QString> words = {
        {QStringLiteral("DRAFT"), QStringLiteral("Отчет получен СУЗ (Черновик)")},
        {QStringLiteral("PENDING"), QStringLiteral("Отчет находится в ожидании")},
        {QStringLiteral("READY_TO_SEND"), QStringLiteral("Отчет готов к отправке в РЭ")},
        {QStringLiteral("IN_PROGRESS"), QStringLiteral("Отчет в обработке")},
        {QStringLiteral("SUCCESS"), QStringLiteral("Отчет обработан успешно")},
        {QStringLiteral("FAILED"), QStringLiteral("Отчет обработан с ошибкой")},
        {QStringLiteral("PARTIALLY"), QStringLiteral("Отчет обработан частично")},
        {QStringLiteral("REJECTED"), QStringLiteral("Отчет отклонен")},
        {QStringLiteral("SENT"), QStringLiteral("Отчет отправлен")},
        {QStringLiteral("PROCESSED"), QStringLiteral("Отчет обработан")},
        {QStringLiteral("CHECK"), QStringLiteral("Выполняется проверка отчёта")},
    };
    if (status.isEmpty())
        return QStringLiteral("Ошибка в запросе");
    return words.value(status, QStringLiteral("Неизвестный статус отчета"));
}

QString KvitStatus(int code, const QString& d)
{
    switch (code) {
    case 0:
        return QStringLiteral("Обработка кода завершена успешно");
    case 1:
        if (d == QLatin1String("Duplicate"))
            return QStringLiteral(
                "Указанный код является дубликатом. Причины:\r\n1. Запрошена эмиссия одного и того "
                "же кода\r\n2. В отчете о нанесении один код указан несколько раз\r\n3. Получено "
                "несколько одинаковых отчетов");
        if (d == QLatin1String("Code has already been utilised"))
            return QStringLiteral("Код был нанесен ранее");
        if (d == QLatin1String("CIS has already been dropped_out"))
            return QStringLiteral("Код был списан ранее");
        if (d == QLatin1String("Document processing was failed"))
            return QStringLiteral("Обработка документов прервана");
        return {};
    case 2:
        if (d == QLatin1String("Not exists KM"))
            return QStringLiteral(
                "Указанный код отсутствует в системе. Причины:\r\n1. Указана ТГ, которая не "
                "соответствует товарной группе кода маркировки\r\n2. Для кода отсутствует "
                "эмиссия\r\n3. Указан неверный формат кода");
        if (d == QLatin1String("There is no emission for code"))
            return QStringLiteral("Отсутствует эмиссия кода");
        return {};
    case 3:
        return QStringLiteral("Указаны неверные (не валидные) данные для отчета");
    case 4:
        return QStringLiteral("Неверный статус кода (код был списан ранее)");
    case 6:
        return QStringLiteral("Недостаточно средств");
    case 7:
        return QStringLiteral("Лицевой счет не найден");
    case 8:
        return QStringLiteral("Указан неверный тип тарифа");
    case 9:
        return QStringLiteral("УОТ не является владельцем КМ");
    case 11:
        return QStringLiteral("Не указан вес (AI3103) товара");
    case 12:
        return QStringLiteral("Отсутствует карточка товара (GTIN) в НК");
    case 13:
        return QStringLiteral("Указан вес (AI3103) товара");
    case 14:
        return QStringLiteral("Не указан объем (AI335Y) товара");
    case 31:
        return QStringLiteral("В отчете указан неверный срок годности");
    case 34:
        return QStringLiteral("В отчете указан неверная дата производства");
    case 39:
        return QStringLiteral("В отчете указан неверный тип КМ");
    case 40:
        return QStringLiteral("В отчете указан неверный способ ввода в оборот");
    case 41:
        if (d == QLatin1String("Report not valid tag PATY"))
            return QStringLiteral("В отчете указан неверный (не валидный) тип платности биллинга");
        if (d.contains(QLatin1String("is not supported by product group")))
            return QStringLiteral("В отчете о нанесении указан тип тарифа, не поддерживаемый для данной ТГ");
        return {};
    case 101:
        return QStringLiteral("Указана не валидная структура кода");
    case 102:
        return QStringLiteral("Указанный код отсутствует в БД ГИС МТ");
    case 103:
        return QStringLiteral("Ошибка при криптографической проверке кода");
    case 132:
        return QStringLiteral("В отчете указано неверное описание условий хранения товара");
    default:
        return {};
    }
}

QString DropoutReason(int index)
{
    static const QStringList reasons = {
        QStringLiteral("DEFECT"),         QStringLiteral("EXPIRY"),      QStringLiteral("QA_SAMPLES"),
        QStringLiteral("PRODUCT_RECALL"), QStringLiteral("COMPLAINTS"),  QStringLiteral("PRODUCT_TESTING"),
        QStringLiteral("DEMO_SAMPLES"),   QStringLiteral("OTHER"),       QStringLiteral("DAMAGE_LOSS"),
        QStringLiteral("DESTRUCTION"),    QStringLiteral("LIQUIDATION"), QStringLiteral("CONFISCATION"),
        QStringLiteral("OWN_USE_EXCISE"),
    };
    return reasons.value(index);
}

namespace {

QJsonValue member(const QString& answer, const QString& name)
{
    return QJsonDocument::fromJson(answer.toUtf8()).object().value(name);
}

QString asText(const QJsonValue& v)
{
    if (v.isString())
        return v.toString();
    if (v.isObject())
        return v.toObject().value(QStringLiteral("error")).toString();
    if (v.isDouble())
        return QString::number(v.toDouble());
    return {};
}

QString jsonText(const QJsonValue& v)
{
    if (v.isArray())
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    if (v.isObject())
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    return asText(v);
}

} // namespace

QString fieldErrorsText(const QString& answer)
{
    const QJsonValue v = member(answer, QStringLiteral("fieldErrors"));
    if (v.isUndefined() || v.isNull())
        return {};
    const QJsonValue first = v.toArray().at(0);
    if (first.isObject() && first.toObject().contains(QStringLiteral("fieldError")))
        return first.toObject().value(QStringLiteral("fieldError")).toString();
    return jsonText(v);
}

QString globalErrorsText(const QString& answer)
{
    const QJsonValue v = member(answer, QStringLiteral("globalErrors"));
    if (!v.isArray())
        return asText(v);
    QStringList parts;
    for (const QJsonValue& e : v.toArray())
        parts << asText(e);
    return parts.join(QStringLiteral("; "));
}

QString firstGlobalError(const QString& answer)
{
    const QJsonValue v = member(answer, QStringLiteral("globalErrors"));
    return v.isArray() ? asText(v.toArray().at(0)) : asText(v);
}

} // namespace suz
