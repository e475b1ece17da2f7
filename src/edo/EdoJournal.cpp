#include "edo/EdoJournal.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace edo {

namespace {

// Incoming times are shown in Moscow time.
constexpr qint64 kIncomingShift = 3 * 3600;

const QHash<int, QString>& typeTexts()
{
    static const QHash<int, QString> t = {
        {110, QStringLiteral("Уведомление об уточнении (DP_UVUTOCH)")},
        {111, QStringLiteral("Квитанция подтверждения даты получения (DP_PDPOL)")},
        {112, QStringLiteral("Квитанция подтверждения даты отправки (DP_PDOTPR)")},
        {113, QStringLiteral("Квитанция извещение о получении файла продавцом (DP_IZVPOL)")},
        {114, QStringLiteral("Квитанция предложения об аннулировании документа (DP_PRANNUL)")},
        {115, QStringLiteral("Квитанция извещение о получении файла покупателем (DP_IZVPOL)")},
        {200, QStringLiteral("УКД с функцией ДИС (корректировка накладной)")},
        {201, QStringLiteral("УКД с функцией ДИС информация покупателя (корректировка накладной)")},
        {202, QStringLiteral("УКД с функцией КСЧФ (корректировка счет-фактуры)")},
        {204, QStringLiteral("УКД с функцией КСЧФДИС (корректировка счет-фактуры+накладная)")},
        {205, QStringLiteral(
                  "УКД с функцией КСЧФДИС информация покупателя (корректировка счет-фактуры+накладная)")},
        {400, QStringLiteral("УКД(и) с функцией ДИС (Накладная)")},
        {500, QStringLiteral("УПД с функцией ДОП (Накладная)")},
        {501, QStringLiteral("УПД с функцией ДОП информация покупателя (Накладная)")},
        {502, QStringLiteral("УПД с функцией СЧФ (Счёт-фактура)")},
        {504, QStringLiteral("УПД с функцией СЧФДОП (Счёт-фактура+Накладная)")},
        {505, QStringLiteral("УПД с функцией СЧФДОП информация покупателя (Счёт-фактура+Накладная)")},
        {520, QStringLiteral("Накладная")},
        {521, QStringLiteral("УПД с функцией ДОП титул покупателя (Накладная) (ЕД-7-26/970@)")},
        {522, QStringLiteral("УПД с функцией СЧФ (Счёт-фактура) (ЕД-7-26/970@)")},
        {524, QStringLiteral("УПД с функцией СЧФДОП (Счёт-фактура+Накладная) (ЕД-7-26/970@)")},
        {525,
         QStringLiteral("УПД с функцией СЧФДОП титул покупателя (Счёт-фактура+Накладная) (ЕД-7-26/970@)")},
        {600, QStringLiteral("УКД ДИС (Накладная)")},
        {602, QStringLiteral("УКД КСЧФ (Корректировочный счёт-фактура)")},
        {604, QStringLiteral("УКД КСФДИС (Корректировочный счёт-фактура+Документ об изменении стоимости)")},
        {700, QStringLiteral("УКД(и) ДИС (Накладная)")},
        {702, QStringLiteral("УКД(и) КСЧФ (Корректировочный счёт-фактура)")},
        {704,
         QStringLiteral("УКД(и) КСФДИС (Корректировочный счёт-фактура+Документ об изменении стоимости)")},
        {800, QStringLiteral("УПД(и) с функцией ДОП (Накладная исправленная)")},
        {801, QStringLiteral("УПД(и) с функцией ДОП информация покупателя (Накладная исправленная)")},
        {802, QStringLiteral("УПД(и) с функцией СЧФ (Счёт-фактура)")},
        {804, QStringLiteral("УПД(и) с функцией СЧФДОП (Счёт-фактура исправленный + Накладная)")},
        {805, QStringLiteral(
                  "УПД(и) с функцией СЧФДОП информация покупателя (Счёт-фактура исправленный + Накладная)")},
        {820, QStringLiteral("УПДи с функцией ДОП (Накладная исправленная) (ЕД-7-26/970@)")},
        {821, QStringLiteral("УПДи с функцией ДОП титул покупателя (Накладная исправленная) (ЕД-7-26/970@)")},
        {822, QStringLiteral("УПДи с функцией СЧФ (Счёт-фактура) (ЕД-7-26/970@)")},
        {824,
         QStringLiteral("УПДи с функцией СЧФДОП (Счёт-фактура исправленный + Накладная) (ЕД-7-26/970@)")},
        {825, QStringLiteral("УПДи с функцией СЧФДОП титул покупателя (Счёт-фактура исправленный + "
                             "Накладная) (ЕД-7-26/970@)")},
        {-10000, QStringLiteral("Акт сверки взаимных расчетов")},
        {-11, QStringLiteral("Заявка УОТ о предоставлении РЭ путем УД")},
        {-8, QStringLiteral("Договор по предоставлению РЭ УОТ путем УД")},
        {-4, QStringLiteral("Договор на услуги по предоставлению КМ")},
        {-2, QStringLiteral("Договор о подключении к ГИС МТ")},
    };
    return t;
}

// Statuses the two journals word alike.
const QHash<int, QString>& commonStatuses()
{
    static const QHash<int, QString> t = {
        {46, QStringLiteral("Ошибка обработки (Имя или структура документа некорректны)")},
        {54,
         QStringLiteral("Ошибка обработки (Дата Исправления УПД(и) не заполнена или имеет неверный формат)")},
        {61, QStringLiteral("Подписан. Отправлен в ГИС МТ")},
        {64, QStringLiteral("Аннулирован: Отправлен в ГИС МТ")},
        {72, QStringLiteral("Ошибка обработки (Некорректный тип документа)")},
        {76, QStringLiteral("Ошибка обработки (Документ с таким id не найден)")},
        {79, QStringLiteral(
                 "Ошибка обработки (КИ имеют длину менее 18 символов либо содержат недопустимые символы)")},
        {102, QStringLiteral("Ошибка обработки (Документ содержит КИ разных товарных групп)")},
        {103, QStringLiteral("Ошибка обработки (Документ не содержит Кодов Маркировки)")},
    };
    return t;
}

const QHash<int, QString>& outgoingStatuses()
{
    static const QHash<int, QString> t = [] {
        QHash<int, QString> s = commonStatuses();
        s.insert({{0, QStringLiteral("Черновик")},
                  {1, QStringLiteral("Отправлен")},
                  {2, QStringLiteral("Доставлен (подпись не требуется)")},
                  {3, QStringLiteral("Доставлен (ожидается подпись)")},
                  {4, QStringLiteral("Подписан")},
                  {5, QStringLiteral("Отклонен")},
                  {7, QStringLiteral("Уточнён")},
                  {8, QStringLiteral("Требуется уточнение")},
                  {9, QStringLiteral("Ошибка в подписи")},
                  {10, QStringLiteral("Ошибка доставки")},
                  {11, QStringLiteral("Ожидается отправка")},
                  {12, QStringLiteral("Просмотрен (подпись не требуется)")},
                  {13, QStringLiteral("Просмотрен (ожидается подпись)")},
                  {14, QStringLiteral("Требуется уточнение (запрос просмотрен)")},
                  {15, QStringLiteral("Отклонен (запрос просмотрен)")},
                  {16, QStringLiteral("Ожидается аннулирование")},
                  {17, QStringLiteral("Требуется аннулирование")},
                  {44, QStringLiteral("Ошибка обработки (Ошибка роуминга)")}});
        return s;
    }();
    return t;
}

const QHash<int, QString>& incomingStatuses()
{
    static const QHash<int, QString> t = [] {
        QHash<int, QString> s = commonStatuses();
        s.insert({{2, QStringLiteral("Подпись не требуется")},
                  {3, QStringLiteral("Требуется подпись")},
                  {4, QStringLiteral("Подписан")},
                  {5, QStringLiteral("Отклонен")},
                  {7, QStringLiteral("Уточнён")},
                  {8, QStringLiteral("Ожидается уточнение")},
                  {12, QStringLiteral("Подпись не требуется (документ просмотрен)")},
                  {13, QStringLiteral("Требуется подпись (документ просмотрен)")},
                  {14, QStringLiteral("Запрос на уточнение просмотрен (ожидается уточнение)")},
                  {15, QStringLiteral("Отклонён (запрос просмотрен)")},
                  {16, QStringLiteral("Ожидается аннулирование")},
                  {17, QStringLiteral("Требуется аннулирование")},
                  {18, QStringLiteral("Аннулирован")},
                  {19, QStringLiteral("Отказано в аннулировании")},
                  {41, QStringLiteral("Ошибка отправки")},
                  {42, QStringLiteral("Ошибка отправки")},
                  {43, QStringLiteral("Ошибка обработки")},
                  {44, QStringLiteral("Ошибка обработки")},
                  {62, QStringLiteral("Подписан: Не принят в ГИС МТ")},
                  {63, QStringLiteral("Подписан: Отправка в ГИС МТ")},
                  {65, QStringLiteral("Аннулирован: Не принят в ГИС МТ")},
                  {66, QStringLiteral("Аннулирован: Отправка в ГИС МТ")}});
        return s;
    }();
    return t;
}

// A member that may come as a number or as its text.
QString valueText(const QJsonValue& v)
{
    if (v.isDouble())
        return QString::number(qint64(v.toDouble()));
    return v.toString();
}

qint64 valueNumber(const QJsonValue& v)
{
    if (v.isDouble())
        return qint64(v.toDouble());
    return v.toString().trimmed().toLongLong();
}

const QString kEmptyJournal = QStringLiteral(R"({"items":[],"count":0})");

// No document at all: exactly the empty answer, or the same members in another order.
bool emptyAnswer(const QString& body)
{
    if (body.trimmed() == kEmptyJournal)
        return true;
    const QJsonObject o = QJsonDocument::fromJson(body.toUtf8()).object();
    return o.size() == 2 && o.value(QStringLiteral("items")).isArray() &&
           o.value(QStringLiteral("items")).toArray().isEmpty() &&
           o.value(QStringLiteral("count")).isDouble() && o.value(QStringLiteral("count")).toInt() == 0;
}

} // namespace

QString correctedCount(const QString& text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (!ok || n <= 0)
        return QStringLiteral("100");
    if (n > 10000)
        return QStringLiteral("10000");
    return QString::number(n);
}

qint64 periodStart(const QDate& day)
{
    return QDateTime(day, QTime(0, 0, 0), Qt::UTC).toSecsSinceEpoch();
}

qint64 periodEnd(const QDate& day)
{
    return QDateTime(day, QTime(23, 59, 59), Qt::UTC).toSecsSinceEpoch();
}

QString kopecksText(qint64 kopecks)
{
    const bool negative = kopecks < 0;
    QString digits = QString::number(negative ? -kopecks : kopecks);
    while (digits.size() < 3)
        digits.prepend(QLatin1Char('0'));
    digits.insert(digits.size() - 2, QLatin1Char('.'));
    return negative ? QLatin1Char('-') + digits : digits;
}

QString timeText(qint64 seconds, Direction direction)
{
    if (direction == Direction::Incoming)
        seconds += kIncomingShift;
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(QStringLiteral("dd.MM.yyyy  hh:mm:ss"));
}

QString documentTypeText(const QString& type)
{
    bool ok = false;
    const int t = type.trimmed().toInt(&ok);
    return ok ? typeTexts().value(t, QStringLiteral("Неизвестный документ"))
              : QStringLiteral("Неизвестный документ");
}

QString statusText(const QString& status, Direction direction)
{
    bool ok = false;
    const int s = status.trimmed().toInt(&ok);
    const QHash<int, QString>& table =
        direction == Direction::Incoming ? incomingStatuses() : outgoingStatuses();
    return ok ? table.value(s, QStringLiteral("Неизвестный статус")) : QStringLiteral("Неизвестный статус");
}

QStringList journalCaptions(Direction direction)
{
    if (direction == Direction::Incoming)
        return {QStringLiteral("№"),      QStringLiteral("Номер документа"),
                QStringLiteral("Сумма"),  QStringLiteral("Отправитель"),
                QStringLiteral("ИНН"),    QStringLiteral("Тип документа"),
                QStringLiteral("Статус"), QStringLiteral("Дата"),
                QStringLiteral("Создан"), QStringLiteral("ID документа"),
                QStringLiteral("Тип")};
    return {QStringLiteral("№"),
            QStringLiteral("Номер документа"),
            QStringLiteral("Дата"),
            QStringLiteral("Получатель"),
            QStringLiteral("ИНН"),
            QStringLiteral("Тип документа"),
            QStringLiteral("Статус документа"),
            QStringLiteral("Сумма"),
            QStringLiteral("НДС"),
            QStringLiteral("ID документа")};
}

QStringList journalRow(int number, const QJsonObject& item, Direction direction)
{
    auto text = [&item](const char* key) { return valueText(item.value(QLatin1String(key))); };
    auto amount = [&item](const char* key) {
        return kopecksText(valueNumber(item.value(QLatin1String(key))));
    };
    const QString type = text("type");
    if (direction == Direction::Incoming) {
        const QJsonObject sender = item.value(QStringLiteral("sender")).toObject();
        return {QString::number(number),
                text("number"),
                amount("total_price"),
                sender.value(QStringLiteral("name")).toString(),
                valueText(sender.value(QStringLiteral("inn"))),
                documentTypeText(type),
                statusText(text("status"), direction),
                timeText(valueNumber(item.value(QStringLiteral("date"))), direction).left(10),
                timeText(valueNumber(item.value(QStringLiteral("create_time_stamp"))), direction),
                text("id"),
                type};
    }
    const QJsonObject recipient = item.value(QStringLiteral("recipient")).toObject();
    return {QString::number(number),
            text("number"),
            timeText(valueNumber(item.value(QStringLiteral("date"))), direction).left(10),
            recipient.value(QStringLiteral("name")).toString(),
            valueText(recipient.value(QStringLiteral("inn"))),
            documentTypeText(type),
            statusText(text("status"), direction),
            amount("total_price"),
            amount("total_vat_amount"),
            text("id")};
}

JournalAnswer readJournal(const EdoLink& link, Direction direction, const QDate& from, const QDate& to,
                          const QString& count)
{
    const QString period = QStringLiteral("&created_from=") + QString::number(periodStart(from)) +
                           QStringLiteral("&created_to=") + QString::number(periodEnd(to));
    JournalAnswer a;
    net::ApiResult r;
    if (direction == Direction::Incoming) {
        r = link.request(QStringLiteral("GET"), QStringLiteral("/api/v1/incoming-documents?limit=") + count +
                                                    QStringLiteral("&offset=0") + period);
        // Nothing in the period: the latest documents instead, once.
        if (r.status == 200 && emptyAnswer(r.body))
            r = link.request(QStringLiteral("GET"),
                             QStringLiteral("/api/v1/incoming-documents?limit=20&offset=0"));
    } else {
        r = link.request(QStringLiteral("GET"),
                         QStringLiteral("/api/v1/outgoing-documents?limit=") + count + period);
    }
    a.body = r.body;
    a.headers = r.headers;
    const QJsonObject o = QJsonDocument::fromJson(r.body.toUtf8()).object();
    if (direction == Direction::Incoming) {
        if (!r.answered())
            a.error = QStringLiteral("Сервер ЭДО не отвечает или отсутствует интернет");
        else if (r.status != 200)
            a.error =
                QStringLiteral("Ошибка (") + QString::number(r.status) +
                QStringLiteral(") при получении входящих документов ЭДО. Попробуйте повторить запрос позже");
        else if (r.body.trimmed() == QLatin1String("Domain does not exist"))
            a.error = QStringLiteral("Ошибка: Домен не существует");
        else if (r.body.trimmed().isEmpty())
            a.error = QStringLiteral("Ошибка получения журнала документов. Нет ответа от сервера");
    } else {
        if (!r.answered())
            a.error = QStringLiteral("Ошибка получения журнала документов. Нет ответа от сервера");
        else if (r.status != 200)
            a.error = QStringLiteral("Ошибка получения журнала документов.(") + QString::number(r.status) +
                      QStringLiteral(") ") + o.value(QStringLiteral("error")).toString() +
                      QStringLiteral(". Описание ") + o.value(QStringLiteral("message")).toString();
    }
    if (!a.error.isEmpty())
        return a;
    // An answer without its list of documents is a fault, not an empty journal.
    if (!o.value(QStringLiteral("items")).isArray()) {
        a.error = QStringLiteral("Ошибка получения журнала документов. Не удалось прочитать ответ сервера");
        return a;
    }
    const QJsonArray items = o.value(QStringLiteral("items")).toArray();
    for (const QJsonValue& v : items)
        a.rows.append(journalRow(int(a.rows.size()) + 1, v.toObject(), direction));
    return a;
}

} // namespace edo
