#pragma once
// The catalogue commands of the product card window, shared with the command-line verbs: each
// asks and tells through Dialogs exactly as the window does and returns what it achieved.
#include "catalogue/Card.h"
#include "catalogue/FeedLog.h"
#include "catalogue/NkLink.h"

#include <QVector>

#include <functional>

class Clock;
class Dialogs;

namespace catalogue {

struct NkEnv
{
    NkLink link;
    Dialogs& dialogs;
    Clock& clock;
    FeedLog feeds;
    std::function<void(int value, int maximum)> progress = {}; // maximum 0: done
};

// ---- GTINs
struct Gtins
{
    QStringList gtins;
    QString error; // the window's message when none came
};
Gtins generateGtins(const NkLink& link, int quantity);
Gtins freeGtins(const NkLink& link);

// ---- Feeds
struct FeedStatus
{
    bool answered = false;
    QString text; // "На модерации", ... ("Запрос отклонен" with the reason in message)
    QString message; // what was shown
    bool rejected = false;
};
// "Поиск фида": shows "Статус фида: ..." or the rejection (also kept in feed.ini and, by GTIN,
// in the error column of rows when given).
FeedStatus requestFeedStatus(NkEnv& env, const QString& feedId, QVector<QStringList>* rows = nullptr);

struct FeedSent
{
    bool taken = false; // the catalogue accepted the feed
    QString feedId;
    FeedStatus status; // asked 3 seconds after the send
};
// "Сохранить черновик одной карточки" (moderation 0) / "Отправить одну карточку на модерацию" (1).
// A generated GTIN is put into card.
FeedSent sendCard(NkEnv& env, Card& card, int moderation);
// "Сохранить все в черновиках" / "Отправить все на модерацию" of a TK table. Generated GTINs and
// the replacements of the checks are put into rows.
FeedSent sendBatch(NkEnv& env, QVector<QStringList>& rows, int moderation);

// ---- Own cards
extern const QStringList kListStatuses; // "Любой статус", "Опубликована", "Черновик", "В архиве"
struct CardList
{
    bool answered = false; // the first page came
    bool complete = false; // every page asked for came
    bool tooLarge = false; // 413: the settings tab opens
    int total = 0;
    QVector<QStringList> rows; // AL rows
};
// "Запросить карточки из ГС1 Rus в статусе:"; askAll answers "...увидеть их все?" in the window
// through dialogs.
CardList listCards(NkEnv& env, const QString& statusCaption, const QDate& from, const QDate& to);
// The AL row of one listed good; empty when the good is not tobacco or nicotine.
QStringList alRow(const QJsonObject& good, int number);

// "Отправить все на модерацию" of an AL table: rows whose detailed status is "Черновик" or
// "Требует изменений". Returns the good ids sent.
QStringList moderateDrafts(NkEnv& env, const QVector<QStringList>& rows);
// The popup "На модерацию" for one good id.
bool moderateOne(NkEnv& env, const QString& goodId);

// "Подписать все карточки" / "Подписать": the GTINs of the rows that wait for signature are
// signed in groups of 10. sign makes a detached signature of the given bytes (Base64, empty on
// failure).
struct SignedCards
{
    QStringList goodIds; // signed
    bool all = false;    // every card was signed
    QStringList results; // per-group lines for the error pane
};
SignedCards signCards(NkEnv& env, const QStringList& gtins,
                      const std::function<QString(const QByteArray&)>& sign);
// The GTINs of AL rows waiting for signature (all rows, or those listed).
QStringList gtinsToSign(const QVector<QStringList>& rows, const QList<int>& only = {});

// ---- Loading a card into the form
struct LoadedCard
{
    bool ok = false;
    Card card;
    QString message;
};
// own: the draft read (feed-product); else the published product.
LoadedCard loadCard(const NkLink& link, const QString& gtin, bool own, const QDate& today);
// The first result element of an answer filled into a card.
Card cardFromProduct(const QJsonObject& good, const QDate& today);

} // namespace catalogue
