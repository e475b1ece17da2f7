#pragma once
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// Texts and answer readers shared by the files of the order station client.
namespace suz::detail {

inline const QString kNoStation = QStringLiteral("Станция управления заказами не доступна. Попробуйте позже");
inline const QString kNoToken = QStringLiteral("Не удалось получить динамический токен. Попробуйте позже");
inline const QString kClosed = QStringLiteral("Закрыт");

inline QJsonObject objectOf(const QString& body)
{
    return QJsonDocument::fromJson(body.toUtf8()).object();
}

// A number the station may send as a JSON number or as text.
inline QString numberText(const QJsonValue& v)
{
    if (v.isDouble())
        return QString::number(qint64(v.toDouble()));
    return v.toString();
}

} // namespace suz::detail
