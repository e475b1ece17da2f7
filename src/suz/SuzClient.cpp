/*
 * Runs the order station for one participant through a GIS MT session: checking the connection,
 * creating orders, listing and refreshing them, and sending reports. load fills connectionId,
 * omsId and the client token from saved settings. check completes them by taking omsId from the
 * profile and renewing the token. Most requests then go through send, which adds the token and
 * retries once after a 401. Requests that create orders or reports use signedPost, which adds an
 * X-Signature. The callbacks statusShown, checked, progress and signIn and the transport pointer
 * are each tested before use.
 */
#include "suz/SuzClient.h"
#include "suz/ClientCommon.h"

#include "core/AtomicFile.h"
#include "core/Clock.h"
#include "core/Cp1251.h"
#include "core/SessionSettings.h"
#include "gismt/DocumentApi.h"
#include "gismt/GisSession.h"
#include "net/Network.h"
#include "platform/Dialogs.h"
#include "signature/SignatureService.h"
#include "suz/Endpoints.h"
#include "suz/SuzSettings.h"
#include "suz/SuzTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>

namespace suz {

// The two empty captions are the ones given width 0 in kOrderWidths, whose 14 entries match these
// 14 captions one to one.
const QStringList kOrderCaptions = {
    QStringLiteral("№"),
    QString(),
    QStringLiteral("Время заказа"),
    QStringLiteral("GTIN товара"),
    QStringLiteral("Кол-во"),
    QStringLiteral("Тип КМ"),
    QStringLiteral("Статус"),
    QStringLiteral("Заказано"),
    QStringLiteral("Получено"),
    QStringLiteral("Доступно"),
    QString(),
    QStringLiteral("Способ выпуска"),
    QStringLiteral("Наименование"),
    QStringLiteral("Причина отклонения заказа"),
};

const QList<int> kOrderWidths = {30, 0, 120, 110, 60, 50, 90, 70, 70, 70, 0, 100, 100, 220};

namespace {

const QString kNoStationNet =
    QStringLiteral("Станция управления заказами не доступна или отсутствует интернет");
const QString kNoSuzServer = QStringLiteral("Сервер СУЗ не отвечает или отсутствует интернет");
const QString kNoIdConnect = QStringLiteral("Необходимо заполнить идентификатор соединения");
const QString kNoTokenSuz = QStringLiteral("Не удалось получить динамический токен СУЗ, попробуйте позже");

// "dd.mm.yyyy  hh:nn" in Moscow time (UTC+3, no daylight saving) whatever the machine's zone.
QString moscowTime(qint64 seconds)
{
    // Shifts the instant by three hours and formats it as UTC, so the machine's time zone plays no
    // part: 21:30 UTC prints as 00:30 of the next day. The double space between date and time is
    // part of the format.
    return QDateTime::fromSecsSinceEpoch(seconds + 3 * 3600, QTimeZone::utc())
        .toString(QStringLiteral("dd.MM.yyyy  hh:mm"));
}

} // namespace

using namespace detail;

bool plainOrderId(const QString& id)
{
    // Accepts 1 to 64 hexadecimal digits or hyphens and nothing else; an empty id fails.
    static const QRegularExpression re(QStringLiteral("^[0-9A-Fa-f-]{1,64}$"));
    return re.match(id).hasMatch();
}

bool plainGtin(const QString& gtin)
{
    // Exactly 14 ASCII digits; a 13-digit GTIN fails until orderGtin has padded it.
    static const QRegularExpression re(QStringLiteral("^[0-9]{14}$"));
    return re.match(gtin).hasMatch();
}

QString folderSafe(const QString& name)
{
    QString out;
    // Drops control characters, DEL and characters Windows forbids in file names, then trims and
    // removes every leading dot: "..\\x" becomes "x", and ".." becomes empty.
    for (const QChar c : name)
        if (c.unicode() >= 0x20 && c != QChar(0x7F) && !QStringLiteral("\\/:*?\"<>|").contains(c))
            out += c;
    out = out.trimmed();
    // "." and ".." are no folder names of their own.
    while (out.startsWith(QLatin1Char('.')))
        out.remove(0, 1);
    return out;
}

QStringList answerCodes(const QString& answer)
{
    QStringList out;
    // Entries that are not strings come out empty; a missing "codes" array gives an empty list.
    for (const QJsonValue& v : objectOf(answer).value(QStringLiteral("codes")).toArray())
        out << v.toString();
    return out;
}

QPair<QString, QString> splitDownloadedCode(const QString& line, bool repeated)
{
    const qsizetype n = line.size();
    // A 29-character line always splits after 21. Other lines split after 25 when their length is
    // 31, 32 or 43, or, when repeated is true, 31, 41, 43 or any length above 25. Anything else
    // comes back whole with an empty tail. Example: a 28-character line gives 25 + 3 when repeated
    // and the whole line otherwise.
    if (n == 29)
        return {line.left(21), line.mid(21)};
    const bool at25 = repeated ? (n == 31 || n == 41 || n == 43 || n > 25) : (n == 31 || n == 32 || n == 43);
    if (at25)
        return {line.left(25), line.mid(25)};
    return {line, QString()};
}

SuzClient::SuzClient(gismt::GisSession& session) : m_session(session) {}

QString SuzClient::participantInn() const
{
    return m_session.participantInn();
}

void SuzClient::load()
{
    // Without an INN nothing is read, and the fields keep their current values.
    const QString inn = participantInn();
    if (inn.isEmpty())
        return;
    const SuzParticipantSettings p(m_session.ini(), inn);
    connectionId = p.idConnect();
    omsId = p.omsId();
    m_token = m_session.suzToken(inn);
}

void SuzClient::status(const QString& text, bool good)
{
    // Texts are dropped when no callback is set; an empty text clears the previous one.
    if (statusShown)
        statusShown(text, good);
}

net::ApiCall SuzClient::call(const QString& method, const QString& path, int keepAlive)
{
    net::ApiCall c;
    c.method = method;
    c.url = m_session.hosts().suz + path;
    c.keepAlive = keepAlive;
    return c;
}

bool SuzClient::renewToken()
{
    // The session's proxy INN takes precedence over the one in the CRPT settings.
    QString proxy = m_session.proxyInn();
    if (proxy.isEmpty())
        proxy = CrptSettings(m_session.ini()).proxyInn();
    status({});
    QPair<QString, QString> r;
    // A signIn callback replaces the session's token request; both give a token and an error text.
    if (signIn) {
        r = signIn(connectionId.trimmed(), proxy);
    } else {
        const gismt::GisSession::SuzSignIn s = m_session.requestSuzClientToken(connectionId.trimmed(), proxy);
        r = {s.token, s.error};
    }
    // The error text is shown even when it is empty, which clears the status line after a
    // successful sign-in.
    status(r.second);
    // The token is replaced even by an empty one, so a failed renewal leaves m_token empty for
    // later calls; only a non-empty token is stored.
    m_token = r.first;
    if (!m_token.isEmpty())
        m_session.storeSuzToken(participantInn(), m_token);
    return !m_token.isEmpty();
}

net::ApiResult SuzClient::exchange(const net::ApiCall& c)
{
    // When the transport member is set, it replaces the session's transport for every station
    // request.
    return (transport ? *transport : m_session.transport()).ApiRequest(c);
}

net::ApiResult SuzClient::send(net::ApiCall c)
{
    const QStringList headers = c.headers;
    // The caller's headers are set aside and the token header goes first, so the retry rebuilds
    // the list with the new token instead of adding a second token header.
    c.headers = QStringList{QStringLiteral("clientToken: ") + m_token} + headers;
    const net::ApiResult first = exchange(c);
    // A retry happens only once, and only for a 401 with a connection id and a successful renewal.
    // Every other answer is returned as it is, including a second 401.
    if (first.status != 401 || connectionId.trimmed().isEmpty() || !renewToken())
        return first;
    c.headers = QStringList{QStringLiteral("clientToken: ") + m_token} + headers;
    return exchange(c);
}

bool SuzClient::check()
{
    status({});
    omsId = omsId.trimmed();
    connectionId = connectionId.trimmed();
    // Without an oms id, the profile is asked through the session's authorized request rather than
    // the station token. A failed profile answer leaves omsId empty without a message. A missing
    // session token shows its error, and the check goes on.
    if (omsId.isEmpty()) {
        QString error;
        if (m_session.haveToken() || m_session.ensureToken(&error)) {
            net::ApiCall profile = call(QStringLiteral("GET"), endpoint::profile(), net::kKeepAliveShort);
            const net::ApiResult r = m_session.authorizedRequest(profile);
            if (r.status == 200)
                omsId = objectOf(r.body).value(QStringLiteral("omsId")).toString().trimmed();
        } else {
            status(error);
        }
    }
    if (connectionId.isEmpty()) {
        status(kNoIdConnect);
        if (checked)
            checked(false);
        return false;
    }
    // A stored token is tried first; renewal happens here only when there is none.
    if (m_token.isEmpty() && !renewToken()) {
        status(QStringLiteral("Не удалось получить динамический токен, попробуйте позже"));
        return false;
    }
    // The ping goes through exchange, not send, so a 401 gets no automatic retry; the check
    // instead does one renewal below for any failed status.
    auto ping = [this] {
        net::ApiCall c = call(QStringLiteral("GET"), endpoint::ping(omsId), net::kKeepAliveShort);
        c.headers << QStringLiteral("clientToken: ") + m_token;
        return exchange(c);
    };
    net::ApiResult r = ping();
    if (r.status != 200) {
        // Any non-200 ping leads to one renewal and one more ping; if the renewal fails, the
        // method returns without calling checked.
        if (!renewToken()) {
            status(kNoTokenSuz);
            return false;
        }
        r = ping();
    }
    if (r.status == 200) {
        if (checked)
            checked(true);
        const QString inn = participantInn();
        // The trimmed oms id, connection id and token are saved under the INN, so that load finds
        // them next time.
        if (!inn.isEmpty()) {
            SuzParticipantSettings p(m_session.ini(), inn);
            p.setOmsId(omsId);
            p.setIdConnect(connectionId);
            m_session.storeSuzToken(inn, m_token); // the token (secret store) and TokDate
        }
        return true;
    }
    status(QStringLiteral("Ошибка проверки (") + QString::number(r.status) + QStringLiteral(") Описание: ") +
           fieldErrorsText(r.body) + globalErrorsText(r.body));
    if (checked)
        checked(false);
    return false;
}

bool SuzClient::ensureConnection()
{
    // Returns at once when both a token and an oms id are known. Otherwise check runs and only the
    // token decides the result, so the result can be true after a failed ping.
    if (!m_token.isEmpty() && !omsId.trimmed().isEmpty())
        return true;
    check();
    return !m_token.isEmpty();
}

net::ApiCall SuzClient::signedPost(const QString& path, const QByteArray& body,
                                   const QStringList& extraHeaders)
{
    net::ApiCall c = call(QStringLiteral("POST"), path);
    c.body = body;
    c.headers << extraHeaders;
    SignatureService& signatures = m_session.signatures();
    // A signature is made only when a certificate thumbprint is selected, and an empty signature
    // adds no header. It is computed over these exact body bytes, so the body must not change
    // afterwards.
    if (!signatures.selectedThumbprint().isEmpty())
        if (const QString signature = signatures.Create_X_Signature(body); !signature.isEmpty())
            c.headers << QStringLiteral("X-Signature: ") + signature;
    return c;
}

QString SuzClient::registryPath() const
{
    // readOrders deletes this tobacco order registry, and checkAvailability edits its sections.
    return m_session.net().paths.file(QStringLiteral("Orders_tobacco_") + participantInn() +
                                      QStringLiteral(".ini"));
}

// ---- Orders

SuzClient::Created SuzClient::createOrders(QList<OrderLine>& lines, const OrderAttributes& a,
                                           const QString& mrp)
{
    Created out;
    Dialogs& dialogs = m_session.dialogs();
    status({});
    // Checks run in this order: connection id, connection, line checks, empty list, the
    // several-orders question, and the optional confirmation. Each one that fails ends the call
    // with ok false and no ids.
    if (connectionId.trimmed().isEmpty()) {
        status(kNoIdConnect);
        if (checked)
            checked(false);
        return out;
    }
    if (!ensureConnection()) {
        status(kNoToken);
        return out;
    }
    const QString refusal = checkOrderLines(lines);
    if (!refusal.isEmpty()) {
        dialogs.error(refusal);
        return out;
    }
    // Needed because checkOrderLines passes an empty list.
    if (lines.isEmpty())
        return out;
    const int orders = orderCount(int(lines.size()));
    // This question appears only above 10 lines: 25 lines make 3 orders of 10, 10 and 5 lines.
    if (lines.size() > kLinesPerOrder &&
        dialogs.message(
            MessageKind::Confirmation, QStringLiteral("Подтверждение создания нескольких заказов"),
            QStringLiteral("Количество позиций в одном заказе не может превышать 10 (Один заказ - 10 "
                           "GTIN). Создаем ") +
                QString::number(orders) + QStringLiteral("  заказов?"),
            Buttons::YesNo) != Answer::Yes)
        return out;
    // The same setting also decides whether the readiness question is asked after success.
    const bool ask = SuzFileSettings(m_session.ini()).orderDialogs();
    if (ask && dialogs.message(MessageKind::Confirmation, QStringLiteral("Подтверждение создания заказа"),
                               QStringLiteral("Вы уверены, что хотите создать заказ в СУЗ?"),
                               Buttons::YesNo) != Answer::Yes)
        return out;

    // The caller's lines are changed in place: each GTIN is trimmed and padded before any body is
    // built.
    for (OrderLine& l : lines)
        l.gtin = orderGtin(l.gtin);
    const QString group = m_session.productGroup();
    auto showProgress = [this](int value, int maximum) {
        if (progress)
            progress(value, maximum);
    };
    showProgress(0, orders);
    for (int first = 0; first < lines.size(); first += kLinesPerOrder) {
        const QList<OrderLine> part = lines.mid(first, kLinesPerOrder);
        const QByteArray body = orderBody(part, group, a);
        // Each group of up to 10 lines is sent as one signed POST.
        net::ApiCall c = signedPost(endpoint::createOrder(omsId), body,
                                    {QStringLiteral("Content-Type: application/json;charset=UTF-8")});
        c.contentType = QStringLiteral("application/json");
        const net::ApiResult r = send(c);
        // No answer shows both a status and an error box; an error status shows only the status
        // line. Either way the loop ends and keeps the orders already made.
        if (!r.answered()) {
            status(net::noAnswerText(r, kNoStationNet));
            dialogs.error(QStringLiteral("ПРОБЛЕМА!!!\r\n") + net::noAnswerText(r, kNoStationNet));
            break;
        }
        if (r.status != 200) {
            status(QStringLiteral("Ошибка создания заказа (") + QString::number(r.status) +
                   QStringLiteral("). Описание: ") + fieldErrorsText(r.body) + globalErrorsText(r.body));
            break;
        }
        const QJsonObject o = objectOf(r.body);
        const QString id = o.value(QStringLiteral("orderId")).toString();
        out.ids << id;
        // expectedMs is overwritten by each order, so it ends with the estimate of the last one.
        out.expectedMs = qint64(o.value(QStringLiteral("expectedCompleteTimestamp")).toDouble());
        status(QStringLiteral("Заказ ") + id + QStringLiteral("  успешно создан в системе"), true);
        // Waits 500 ms on the session clock before the next order.
        m_session.clock().sleep(500);
        showProgress(int(out.ids.size()), orders);
    }
    showProgress(0, 0);
    // ok needs every order of the split. A partial run keeps the ids it made.
    out.ok = out.ids.size() == orders;
    if (!out.ok) {
        // Orders made before the failure stay made: say which, so that they are not ordered twice.
        if (!out.ids.isEmpty())
            dialogs.warning(
                QStringLiteral("До ошибки в СУЗ созданы заказы:\r\n") + out.ids.join(QStringLiteral("\r\n")) +
                QStringLiteral("\r\nСтроки этих заказов убраны из таблицы, не создавайте их повторно."));
        return out;
    }
    const QString last = out.ids.last();
    if (!ask) {
        status(QStringLiteral("В системе создан заказ № ") + last, true);
    } else {
        // Up to 60000 ms the time is shown in whole seconds, above that in whole minutes: 45000
        // gives "45 сек.", and 150000 gives "2 мин.".
        const QString time = out.expectedMs <= 60000
                                 ? QString::number(out.expectedMs / 1000) + QStringLiteral(" сек.")
                                 : QString::number(out.expectedMs / 60000) + QStringLiteral(" мин.");
        out.remind =
            dialogs.message(MessageKind::Confirmation, QStringLiteral("Предупреждение о готовности заказа"),
                            QStringLiteral("\r\nУСПЕШНО!!!\r\n\r\nЗаказ ") + last +
                                QStringLiteral(" создан в системе\r\nПримерное время подготовки заказа ") +
                                time + QStringLiteral("\r\n\r\nВы хотите получить сообщение о готовности?"),
                            Buttons::YesNo) == Answer::Yes;
    }
    // The attributes are saved only after full success, and the price only for tobacco.
    const QString inn = participantInn();
    if (!inn.isEmpty()) {
        SuzParticipantSettings p(m_session.ini(), inn);
        p.setFactoryId(a.factoryId);
        p.setCountry(a.country);
        p.setProductCode(a.productCode);
        p.setDescription(a.description.trimmed());
        if (group == QLatin1String("tobacco"))
            p.setMrp(mrp);
    }
    return out;
}

SuzClient::OrderList SuzClient::readOrders()
{
    OrderList out;
    // The result of check is ignored; only a missing token stops the listing.
    check();
    if (m_token.isEmpty()) {
        status(kNoTokenSuz);
        return out;
    }
    const net::ApiResult r = send(call(QStringLiteral("GET"), endpoint::orderList(omsId)));
    if (!r.answered()) {
        status(net::noAnswerText(r, kNoStation));
        return out;
    }
    if (r.status != 200) {
        // The status shows the global errors or, when there are none, the raw body.
        const QString errors = globalErrorsText(r.body);
        status(QStringLiteral("Ошибка получения статуса заказов (") + QString::number(r.status) +
               QStringLiteral(") ") + (errors.isEmpty() ? r.body : errors));
        return out;
    }
    // The local order registry is deleted on every successful listing, even when no orders come
    // back.
    QFile::remove(registryPath());
    out.ok = true;
    // A body shorter than 50 characters means no orders: ok stays true and no rows are made.
    if (r.body.size() < 50) {
        m_session.dialogs().info(QStringLiteral("У Вас нет ни одного активного заказа!"));
        return out;
    }
    const QString group = m_session.productGroup();
    const qint64 now = m_session.clock().now().toSecsSinceEpoch();
    for (const QJsonValue& v : objectOf(r.body).value(QStringLiteral("orderInfos")).toArray()) {
        const QJsonObject info = v.toObject();
        if (info.value(QStringLiteral("productGroup")).toString() != group)
            continue;
        // The timestamp is cut to its first 10 digits to give seconds: 1700000000123 becomes
        // 1700000000.
        const qint64 seconds =
            numberText(info.value(QStringLiteral("createdTimestamp"))).left(10).toLongLong();
        // Rejected orders older than 24 hours by the session clock are left out; newer ones are
        // still shown with their reason.
        if (info.value(QStringLiteral("orderStatus")).toString() == QLatin1String("REJECTED") &&
            now - seconds > 24 * 3600)
            continue;
        // One row per buffer: an order with three GTINs gives three rows with the same order id
        // and time.
        for (const QJsonValue& b : info.value(QStringLiteral("buffers")).toArray()) {
            const QJsonObject buffer = b.toObject();
            QStringList row(col::Count);
            row[col::OrderId] = info.value(QStringLiteral("orderId")).toString();
            row[col::Time] = moscowTime(seconds);
            row[col::Gtin] = buffer.value(QStringLiteral("gtin")).toString();
            row[col::Quantity] = numberText(buffer.value(QStringLiteral("totalCodes")));
            row[col::Status] = bufferStatusWord(buffer.value(QStringLiteral("bufferStatus")).toString());
            // Ordered repeats totalCodes here; checkAvailability later fills it from the status
            // answer.
            row[col::Ordered] = row[col::Quantity];
            row[col::Passed] = numberText(buffer.value(QStringLiteral("totalPassed")));
            row[col::Available] = numberText(buffer.value(QStringLiteral("availableCodes")));
            row[col::Seconds] = QString::number(seconds);
            row[col::Reason] = buffer.value(QStringLiteral("rejectionReason")).toString();
            out.rows.append(row);
        }
    }
    // Sorted newest first; the sort is stable, so the buffers of one order keep the answer's
    // order. The numbers are assigned after sorting.
    std::stable_sort(out.rows.begin(), out.rows.end(), [](const QStringList& a, const QStringList& b) {
        return a[col::Seconds].toLongLong() > b[col::Seconds].toLongLong();
    });
    for (int i = 0; i < out.rows.size(); ++i)
        out.rows[i][col::Number] = QString::number(i + 1);
    // An empty result still leaves ok true, after an info box.
    if (out.rows.isEmpty())
        m_session.dialogs().info(QStringLiteral("У Вас нет ни одного доступного заказа!"));
    return out;
}

bool SuzClient::checkAvailability(QList<QStringList>& rows)
{
    check();
    if (m_token.isEmpty()) {
        status(kNoTokenSuz);
        return false;
    }
    IniFile registry(registryPath());
    for (QStringList& row : rows) {
        const QString word = row.value(col::Status);
        // Rows showing one of these four words are not asked again; every other row costs one
        // status request.
        if (word == QStringLiteral("Активен") || word == kClosed || word == QStringLiteral("Отклонен") ||
            word == QStringLiteral("Получен"))
            continue;
        const net::ApiResult r =
            send(call(QStringLiteral("GET"), endpoint::orderStatus(row[col::OrderId], row[col::Gtin], omsId),
                      net::kKeepAliveShort));
        // No answer ends the whole pass with false; rows updated so far keep their new values.
        if (!r.answered()) {
            status(net::noAnswerText(r, kNoStation));
            return false;
        }
        QString answer = r.body;
        if (r.status != 200) {
            // The station's unknown-order answer is recognised in two forms: a raw body containing
            // a JSON string that begins with that phrase, or global errors starting with it.
            const QString errors = globalErrorsText(r.body);
            // The station no longer knows the order: the row is shown as undetermined.
            const bool unknownOrder = r.body.contains(QStringLiteral("[\"Идентификатор заказа")) ||
                                      errors.startsWith(QStringLiteral("Идентификатор заказа"));
            if (!unknownOrder) {
                status(r.status == 400
                           ? QStringLiteral("Ошибка (400) Операция не выполнена. Неверные входные "
                                            "параметры ") +
                                 errors
                           : QStringLiteral("Ошибка (") + QString::number(r.status) + QStringLiteral(")") +
                                 errors);
                return false;
            }
            answer = errors;
        }
        // Only the first element of the array is read. When the errors text used above is not a
        // JSON array, the row gets the word for an empty status and zero counts.
        const QJsonObject o = QJsonDocument::fromJson(answer.toUtf8()).array().at(0).toObject();
        row[col::Status] = bufferStatusWord(o.value(QStringLiteral("bufferStatus")).toString());
        auto number = [&o](const char* name) {
            const QString t = numberText(o.value(QLatin1String(name)));
            // Missing counts show as "0" rather than an empty cell.
            return t.isEmpty() ? QStringLiteral("0") : t;
        };
        row[col::Ordered] = number("totalCodes");
        row[col::Passed] = number("totalPassed");
        row[col::Available] = number("availableCodes");
        row[col::Reason] = o.value(QStringLiteral("rejectionReason")).toString();
        // Sections are named "<orderId>_<gtin>" and matched without regard to case. A row with no
        // section leaves the registry unchanged, and a closed buffer removes its section.
        const QString section = row[col::OrderId] + QLatin1Char('_') + row[col::Gtin];
        if (registry.sections().contains(section, Qt::CaseInsensitive)) {
            if (row[col::Status] == kClosed) {
                registry.eraseSection(section);
            } else {
                registry.writeString(section, QStringLiteral("orderStatus"),
                                     o.value(QStringLiteral("bufferStatus")).toString());
                registry.writeString(section, QStringLiteral("totalCodes"), row[col::Ordered]);
                registry.writeString(section, QStringLiteral("totalPassed"), row[col::Passed]);
                registry.writeString(section, QStringLiteral("availableCodes"), row[col::Available]);
                registry.writeString(section, QStringLiteral("rejectionReason"), row[col::Reason]);
            }
        }
    }
    return true;
}

// ---- Reports

SuzClient::Reply SuzClient::postReport(const QByteArray& body, bool dropout)
{
    Reply out;
    // ensureConnection runs a full check only when the token or the oms id is missing.
    if (!ensureConnection()) {
        out.error = kNoToken;
        return out;
    }
    // Both kinds of report are signed like orders; only the path differs between them.
    const net::ApiResult r =
        send(signedPost(dropout ? endpoint::dropout(omsId) : endpoint::utilisation(omsId), body));
    if (!r.answered()) {
        out.error = net::noAnswerText(r, kNoSuzServer);
        return out;
    }
    if (r.status == 200) {
        out.value = objectOf(r.body).value(QStringLiteral("reportId")).toString();
        return out;
    }
    // Lists each global error (an object's "error" or a plain string) and each field error's
    // "fieldError", each on its own line.
    QString text = dropout ? QStringLiteral("Ошибка создания отчета о отбраковке (")
                           : QStringLiteral("Ошибка создания отчета о нанесении (");
    text += QString::number(r.status) + QStringLiteral("):\r\n");
    const QJsonObject o = objectOf(r.body);
    for (const QJsonValue& e : o.value(QStringLiteral("globalErrors")).toArray())
        text += (e.isObject() ? e.toObject().value(QStringLiteral("error")).toString() : e.toString()) +
                QStringLiteral("\r\n");
    for (const QJsonValue& e : o.value(QStringLiteral("fieldErrors")).toArray())
        text += e.toObject().value(QStringLiteral("fieldError")).toString() + QStringLiteral("\r\n");
    out.error = text;
    return out;
}

SuzClient::Reply SuzClient::NewReportApplication(const QByteArray& body)
{
    return postReport(body, false);
}

SuzClient::Reply SuzClient::KillReportApplication(const QByteArray& body)
{
    return postReport(body, true);
}

SuzClient::Reply SuzClient::ReportInfo(const QString& reportId)
{
    Reply out;
    // ReportInfo and GetReceipts always run a full check first, which pings the station before the
    // request itself.
    check();
    if (m_token.isEmpty()) {
        out.error = kNoToken;
        return out;
    }
    const net::ApiResult r = send(call(QStringLiteral("GET"), endpoint::reportInfo(reportId, omsId)));
    if (!r.answered()) {
        out.error = net::noAnswerText(r, kNoSuzServer);
        return out;
    }
    if (r.status == 200) {
        out.value = objectOf(r.body).value(QStringLiteral("reportStatus")).toString();
        return out;
    }
    out.error = QStringLiteral("Ошибка получения статуса отчета о нанесении (") + QString::number(r.status) +
                QStringLiteral(") \r\n") + globalErrorsText(r.body) + QStringLiteral("  ") +
                fieldErrorsText(r.body);
    return out;
}

SuzClient::Receipts SuzClient::GetReceipts(const QString& reportId)
{
    Receipts out;
    check();
    if (m_token.isEmpty()) {
        out.error = kNoToken;
        return out;
    }
    const net::ApiResult r = send(call(QStringLiteral("GET"), endpoint::receipt(reportId, omsId)));
    if (!r.answered()) {
        out.error = net::noAnswerText(r, kNoSuzServer);
        return out;
    }
    if (r.status != 200) {
        out.error = QStringLiteral("Ошибка получения квитанции отчета о нанесении (") +
                    QString::number(r.status) + QStringLiteral("):\r\n") + globalErrorsText(r.body);
        return out;
    }
    QJsonParseError pe;
    // The answer is parsed strictly: invalid JSON or a value that is not an object gives the
    // processing error instead of an empty result.
    const QJsonDocument doc = QJsonDocument::fromJson(r.body.toUtf8(), &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isObject()) {
        out.error = QStringLiteral("Ошибка обработки ответа");
        return out;
    }
    for (const QJsonValue& v : doc.object().value(QStringLiteral("results")).toArray()) {
        const QJsonObject e = v.toObject();
        const int code = e.value(QStringLiteral("code")).toInt();
        const QString description = e.value(QStringLiteral("description")).toString();
        // Each result adds a "(code) description" line, followed by the KvitStatus text for that
        // code.
        out.text += QLatin1Char('(') + QString::number(code) + QStringLiteral(") ") + description +
                    QStringLiteral("\r\n") + KvitStatus(code, description);
        // docId keeps the last RNMS_GIS_PROCESSED operation found across all results; without one
        // it stays empty.
        for (const QJsonValue& op : e.value(QStringLiteral("operations")).toArray())
            if (op.toObject().value(QStringLiteral("operationType")).toString() ==
                QLatin1String("RNMS_GIS_PROCESSED"))
                out.docId = op.toObject().value(QStringLiteral("docId")).toString();
    }
    return out;
}

SuzClient::Reply SuzClient::GetDocument(const QString& reportId, const QString& docId)
{
    Reply out;
    // No check runs here: omsId and the token are used as they stand, with only the 401 renewal
    // inside send.
    const net::ApiResult r =
        send(call(QStringLiteral("GET"), endpoint::receiptDocument(reportId, docId, omsId)));
    if (r.status == 200) {
        out.value = r.body;
        return out;
    }
    // The station's own words, so the user learns why there is no receipt.
    if (!r.answered()) {
        out.error = net::noAnswerText(r, kNoSuzServer);
    } else {
        // The reason falls back from global errors to field errors to the trimmed raw body.
        QString reason = globalErrorsText(r.body);
        if (reason.isEmpty())
            reason = fieldErrorsText(r.body);
        if (reason.isEmpty())
            reason = r.body.trimmed();
        out.error = QStringLiteral("Ошибка получения документа квитанции (") + QString::number(r.status) +
                    QStringLiteral(") ") + reason;
    }
    // The box is shown here for both kinds of failure, as well as being returned in out.error.
    m_session.dialogs().error(out.error);
    return out;
}

QString SuzClient::GetTnWedCis(const QString& code)
{
    net::ApiCall c;
    c.method = QStringLiteral("POST");
    // This request goes to the GIS MT host, not the station, and only for the tobacco group.
    c.url = m_session.hosts().gismt + QStringLiteral("/api/v3/facade/cis/cis_list?pg=tobacco");
    // The code keeps its tail, whose GS must be escaped to stay JSON.
    c.body = (QStringLiteral("{\"cises\":[") + gismt::jsonText(code) + QStringLiteral("]}")).toUtf8();
    net::ApiResult r;
    // With a transport set, the bearer header is added by hand and the session's authorized
    // request is bypassed.
    if (transport) {
        c.headers << m_session.bearerHeader();
        r = transport->ApiRequest(c);
    } else {
        r = m_session.authorizedRequest(c);
    }
    // Any non-200 answer, including no answer, gives an empty code.
    return r.status == 200 ? tnvedOfCisList(r.body) : QString();
}

QString tnvedOfCisList(const QString& answer)
{
    // An object keyed by the code asked for; its record names the commodity code.
    const QJsonObject o = QJsonDocument::fromJson(answer.toUtf8()).object();
    for (auto it = o.begin(); it != o.end(); ++it) {
        const QJsonObject record = it.value().toObject();
        // Within a record, tnVedEaes is preferred to tnVed10, and tnVed10 to tnVed. The first
        // record with any non-empty value gives the answer, and records are visited in
        // QJsonObject's sorted key order.
        for (const char* member : {"tnVedEaes", "tnVed10", "tnVed"}) {
            const QString tnved = record.value(QLatin1String(member)).toString().trimmed();
            if (!tnved.isEmpty())
                return tnved;
        }
    }
    return {};
}

} // namespace suz
