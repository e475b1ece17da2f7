#pragma once
// The participant's places of activity as the order station knows them (FIAS identifier,
// address, KPP), and the readiness check every station request of the report tabs makes first.
#include <QList>
#include <QString>

#include <functional>

class Dialogs;
namespace suz {
class SuzClient;
}

namespace circulation {

struct Place
{
    QString fiasId;
    QString address;
    QString kpp;
};

struct Places
{
    enum Outcome {
        Found,          // places (possibly none of the product group)
        NoneRegistered, // the station knows no place at all: warning kPlacesTitle / message
        Failed          // no answer or a refusal: error box with message
    };
    Outcome outcome = Failed;
    QList<Place> places; // those of the product group, in answer order
    QString message;
};

inline const QString kPlacesTitle = QStringLiteral("Запрост мест осуществления деятельности (МОД)");
inline const QString kPlacesNotFound =
    QStringLiteral("ОШИБКА!\r\nМеста осуществления деятельности не найдены\r\nДобавьте их в личном "
                   "кабинете честного знака");

// The group number places are filtered by: 3 (tobacco), 12 (alternative tobacco), 16 (nicotine).
int placeGroupNumber(int groupIndex);

// Reads an answer of the places request (status 0: none came).
Places readPlaces(int status, const QString& body, int groupNumber);

// GET /api/v3/mod of the station with the client's station id and token; groupIndex is the
// session's product group 0..2. Shows nothing: the caller shows message as the outcome says.
Places requestPlaces(suz::SuzClient& client, int groupIndex);

// The readiness of the station connection before a station request.
enum class SuzReadiness {
    Ready,
    BadInn,  // message for the INN field (tinted and focused by the window)
    NoToken, // "Не удалось получить динамический токен. Попробуйте позже" was shown
    NoConnection // the question to fill in the connection was asked (and answered)
};
struct Readiness
{
    SuzReadiness state = SuzReadiness::Ready;
    QString message; // the INN message (shown by the caller, who tints the field)
    bool ok() const { return state == SuzReadiness::Ready; }
};
inline const QString kFillSuzQuestion =
    QStringLiteral("Необходимо заполнить параметры обмена с СУЗ\r\nВы хотите их заполнить сейчас?");

// The participant INN (10 or 12 characters, valid check digits), then the station connection:
// the client's fields are loaded from the participant's section when its connection id is empty,
// a missing client token is requested, and without a connection id the question kFillSuzQuestion
// is asked (OK runs openSuzSettings). Token and connection failures are shown through dialogs;
// the INN messages are returned for the window, which tints its field.
Readiness checkSuzReady(suz::SuzClient& client, const QString& participantInn, Dialogs& dialogs,
                        const std::function<void()>& openSuzSettings = {});

} // namespace circulation
