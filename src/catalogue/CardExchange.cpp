#include "catalogue/CardExchange.h"

#include "core/Clock.h"
#include "platform/Dialogs.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace catalogue {

namespace {

QJsonObject jsonObject(const QString& body)
{
    return QJsonDocument::fromJson(body.toUtf8()).object();
}

// A member that may come as a number or a string, as text.
QString textOf(const QJsonValue& v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(qint64(v.toDouble()));
    if (v.isArray() || v.isObject())
        return QString::fromUtf8(v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                                             : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    return {};
}

QString errorText(int status)
{
    return QStringLiteral("Ошибка (") + QString::number(status) + QStringLiteral(") ") +
           httpStatusText(status);
}

QString resolveEntities(QString s)
{
    s.replace(QLatin1String("&lt;"), QLatin1String("<"));
    s.replace(QLatin1String("&gt;"), QLatin1String(">"));
    s.replace(QLatin1String("&apos;"), QLatin1String("'"));
    s.replace(QLatin1String("&quot;"), QLatin1String("\""));
    s.remove(QLatin1String("amp;"));
    return s;
}

QString statusFilter(const QString& caption)
{
    if (caption == QStringLiteral("Опубликована"))
        return QStringLiteral("published");
    if (caption == QStringLiteral("Черновик"))
        return QStringLiteral("draft");
    if (caption == QStringLiteral("В архиве"))
        return QStringLiteral("archived");
    return {};
}

} // namespace

// ---------------------------------------------------------------------------------------------
// GTINs

static QStringList draftGtins(const QJsonObject& answer)
{
    QStringList out;
    for (const QJsonValue& d :
         answer.value(QStringLiteral("result")).toObject().value(QStringLiteral("drafts")).toArray()) {
        const QString g = textOf(d.toObject().value(QStringLiteral("gtin"))).trimmed();
        if (!g.isEmpty())
            out << g;
    }
    return out;
}

Gtins generateGtins(const NkLink& link, int quantity)
{
    Gtins g;
    const ApiResult r = link.generateGtins(quantity);
    if (r.status == 0) {
        g.error = net::noAnswerText(
            r, QStringLiteral("Не удалось сгенерировать ГТИН. Национальный каталог не доступен"));
        return g;
    }
    if (r.status != 200) {
        g.error = QStringLiteral("Ошибка (") + QString::number(r.status) +
                  QStringLiteral(") при генерации GTIN. Описание: ") + httpStatusText(r.status);
        return g;
    }
    const QJsonObject o = jsonObject(r.body);
    g.gtins = draftGtins(o);
    if (g.gtins.isEmpty()) {
        const QString e = textOf(o.value(QStringLiteral("error")));
        g.error = (e.isEmpty() ? QString() : e + QStringLiteral("\r\n")) +
                  QStringLiteral("Вы должны ввести существующий ГТИН для перемаркировки");
    }
    return g;
}

Gtins freeGtins(const NkLink& link)
{
    Gtins g;
    const ApiResult r = link.freeGtins();
    if (r.status == 0)
        g.error = net::noAnswerText(
            r, QStringLiteral("Не удалось получить свободные ГТИН. Национальный каталог не доступен"));
    else if (r.status != 200)
        g.error = errorText(r.status);
    else
        g.gtins = draftGtins(jsonObject(r.body));
    return g;
}

// ---------------------------------------------------------------------------------------------
// Feeds

FeedStatus requestFeedStatus(NkEnv& env, const QString& feedId, QVector<QStringList>* rows)
{
    FeedStatus s;
    const ApiResult r = env.link.feedStatus(feedId);
    if (r.status == 0) {
        s.message = net::noAnswerText(
            r, QStringLiteral("Не удалось получить статус фида. Национальный каталог не доступен"));
        env.dialogs.error(s.message);
        return s;
    }
    if (r.status != 200) {
        s.message = errorText(r.status);
        env.dialogs.error(s.message);
        return s;
    }
    s.answered = true;
    const QJsonObject o = jsonObject(r.body);
    const QJsonObject result = o.value(QStringLiteral("result")).toObject();
    s.text = feedStatusText(textOf(result.value(QStringLiteral("status"))));
    if (s.text != QStringLiteral("Запрос отклонен")) {
        s.message = QStringLiteral("Статус фида: ") + s.text;
        env.dialogs.info(s.message);
        return s;
    }
    s.rejected = true;
    // The details stand in result or beside it.
    QJsonObject details = result.value(QStringLiteral("error_details")).toObject();
    if (details.isEmpty())
        details = o.value(QStringLiteral("error_details")).toObject();
    QStringList lines;
    for (const QJsonValue& item : details.value(QStringLiteral("items")).toArray()) {
        const QJsonObject it = item.toObject();
        const QString gtin = textOf(it.value(QStringLiteral("gtin")));
        for (const QJsonValue& e : it.value(QStringLiteral("errors")).toArray()) {
            const QString text =
                e.isObject() ? textOf(e.toObject().value(QStringLiteral("text"))) : textOf(e);
            lines << gtin + QStringLiteral("  ") + text;
            if (rows)
                for (QStringList& row : *rows)
                    if (!gtin.isEmpty() && row.value(0).trimmed() == gtin) {
                        while (row.size() < kTkColumns)
                            row << QString();
                        row[kTkError] = text;
                    }
        }
    }
    s.message = QStringLiteral("Запрос отклонен по причине: \r\n") +
                textOf(details.value(QStringLiteral("commonError"))) + QStringLiteral("\r\n") +
                lines.join(QStringLiteral("\r\n"));
    env.feeds.recordError(env.clock.now(), s.message);
    env.dialogs.error(s.message);
    return s;
}

static QString feedIdOf(const ApiResult& r)
{
    return textOf(
               jsonObject(r.body).value(QStringLiteral("result")).toObject().value(QStringLiteral("feed_id")))
        .trimmed();
}

static void feedTaken(NkEnv& env, FeedSent& out, const QString& id, const QString& success)
{
    out.taken = true;
    out.feedId = id;
    if (!env.feeds.recordFeed(env.clock.now(), id))
        env.dialogs.warning(QStringLiteral("Не удалось записать файл ") + env.feeds.path());
    env.dialogs.info(success + id);
    env.clock.sleep(3000);
    out.status = requestFeedStatus(env, id);
}

FeedSent sendCard(NkEnv& env, Card& card, int moderation)
{
    FeedSent out;
    const bool needGtin =
        card.sign != CardSign::Technical && card.goodId.trimmed().isEmpty() && card.gtin.trimmed().isEmpty();
    if (needGtin && !env.dialogs.confirm(missingGtinQuestion(card.sign)))
        return out;
    if (!card.goodId.trimmed().isEmpty() && !env.dialogs.confirm(kChangeExistingQuestion))
        return out;
    if (const QString problem = cardProblem(card); !problem.isEmpty()) {
        env.dialogs.error(problem);
        return out;
    }
    // The GTIN is asked for only once the card has passed its checks.
    if (needGtin) {
        const Gtins g = generateGtins(env.link, 1);
        if (g.gtins.isEmpty()) {
            env.dialogs.error(g.error);
            return out;
        }
        card.gtin = g.gtins.first();
    }
    if (card.sign == CardSign::Technical)
        card.gtin.clear();
    const ApiResult r = env.link.postFeed(feedBody({cardJson(card, moderation)}), false);
    if (r.status == 0) {
        env.dialogs.error(net::noAnswerText(
            r, QStringLiteral("Не удалось обработать карточку. Национальный каталог не доступен")));
        return out;
    }
    if (r.status != 200) {
        env.dialogs.error(errorText(r.status));
        return out;
    }
    const QString id = feedIdOf(r);
    if (id.isEmpty()) {
        env.dialogs.error(QStringLiteral("Пришел пустой ответ при создании карточки. Попробуйте позже."));
        return out;
    }
    feedTaken(env, out, id,
              moderation ? QStringLiteral(
                               "Карточка товара успешно создана и отправлена на модерацию. Присвоен feed_id ")
                         : QStringLiteral("Черновик карточки товара создан успешно. Присвоен feed_id "));
    return out;
}

FeedSent sendBatch(NkEnv& env, QVector<QStringList>& rows, int moderation)
{
    FeedSent out;
    if (!env.dialogs.confirm(
            moderation ? QStringLiteral("Вы действительно хотите отправить все карточки на модерацию?")
                       : QStringLiteral("Вы действительно хотите сохранить черновики всех карточек?")))
        return out;
    QVector<QStringList> work = rows;
    const BatchCheck check = checkBatch(work);
    if (!check.error.isEmpty()) {
        env.dialogs.error(check.error);
        return out;
    }
    if (check.missingGtins > 0) {
        if (!env.dialogs.confirm(missingGtinsQuestion(check.missingGtins)))
            return out;
        const Gtins g = generateGtins(env.link, qMin(check.missingGtins, 100));
        if (g.gtins.isEmpty()) {
            env.dialogs.error(g.error);
            return out;
        }
        const int placed = fillMissingGtins(work, g.gtins);
        rows = work;
        if (placed < check.missingGtins) {
            env.dialogs.warning(kGtinLimitMessage);
            return out;
        }
    }
    rows = work;
    QStringList elements;
    for (const QStringList& row : rows)
        elements << rowJson(row, moderation);
    const ApiResult r = env.link.postFeed(feedBody(elements), true);
    if (r.status != 200) {
        env.dialogs.error(
            QStringLiteral("Ошибка (") + QString::number(r.status) +
            (moderation ? QStringLiteral(") при отправке на модерацию. Описание: ")
                        : QStringLiteral(") при сохранении черновиков. Описание: ")) +
            (r.status == 0 ? net::noAnswerText(r, httpStatusText(0)) : httpStatusText(r.status)));
        return out;
    }
    const QString id = feedIdOf(r);
    if (id.isEmpty()) {
        env.dialogs.error(QStringLiteral("Пришел пустой ответ при создании карточек. Попробуйте позже."));
        return out;
    }
    feedTaken(env, out, id,
              moderation
                  ? QStringLiteral("Карточки товаров успешно отправлены на модерацию. Присвоен feed_id ")
                  : QStringLiteral("Черновики карточек товаров успешно созданы. Присвоен feed_id "));
    return out;
}

// ---------------------------------------------------------------------------------------------
// Own cards

const QStringList kListStatuses{QStringLiteral("Любой статус"), QStringLiteral("Опубликована"),
                                QStringLiteral("Черновик"), QStringLiteral("В архиве")};

QStringList alRow(const QJsonObject& good, int number)
{
    const QString tnved = textOf(good.value(QStringLiteral("tnved"))).trimmed();
    if (!tnved.startsWith(QLatin1String("2403")) && !tnved.startsWith(QLatin1String("2404")))
        return {};
    QString detailed;
    const QJsonValue d = good.value(QStringLiteral("good_detailed_status"));
    if (d.isArray()) {
        QStringList parts;
        for (const QJsonValue& v : d.toArray())
            parts << textOf(v);
        detailed = parts.join(QLatin1Char(','));
    } else {
        detailed = textOf(d);
    }
    const QString updated = textOf(good.value(QStringLiteral("updated_date"))).trimmed();
    const QDate day = QDate::fromString(updated.left(10), QStringLiteral("yyyy-MM-dd"));
    return {QString::number(number),
            textOf(good.value(QStringLiteral("gtin"))).trimmed(),
            resolveEntities(textOf(good.value(QStringLiteral("good_name")))),
            resolveEntities(textOf(good.value(QStringLiteral("brand_name")))),
            cardStatusText(textOf(good.value(QStringLiteral("good_status")))),
            cardStatusText(detailed),
            textOf(good.value(QStringLiteral("good_id"))),
            day.isValid() ? day.toString(QStringLiteral("dd.MM.yyyy")) : updated.left(10),
            updated.mid(11, 8)};
}

static int totalOf(const QJsonObject& o)
{
    const QJsonValue t = o.value(QStringLiteral("result")).toObject().value(QStringLiteral("total"));
    return t.isUndefined() ? o.value(QStringLiteral("total")).toInt() : t.toInt();
}

CardList listCards(NkEnv& env, const QString& statusCaption, const QDate& from, const QDate& to)
{
    CardList list;
    const QString filter = statusFilter(statusCaption);
    const auto addGoods = [&list](const QJsonObject& o) {
        for (const QJsonValue& g :
             o.value(QStringLiteral("result")).toObject().value(QStringLiteral("goods")).toArray()) {
            const QStringList row = alRow(g.toObject(), int(list.rows.size()) + 1);
            if (!row.isEmpty())
                list.rows << row;
        }
    };
    const auto pageError = [](int status) {
        return QStringLiteral("Ошибка (") + QString::number(status) +
               QStringLiteral(") при запросе карточек. Описание: ") + httpStatusText(status);
    };

    const ApiResult first = env.link.productList(0, 1000, from, to, filter);
    if (first.status == 413) {
        const QJsonObject o = jsonObject(first.body);
        list.tooLarge = true;
        list.total = totalOf(o);
        QStringList lines;
        const QJsonValue result = o.value(QStringLiteral("result"));
        if (result.isString())
            lines << result.toString();
        lines << QStringLiteral("Количество Ваших карточек в Национальном каталоге ") +
                     QString::number(list.total) + QStringLiteral("(лимит запроса НК= 10000)");
        for (const QJsonValue& e : o.value(QStringLiteral("errors")).toArray())
            lines << textOf(e.toObject().value(QStringLiteral("message")));
        lines << QStringLiteral("Измените диапазон дат создания карточек в настройках и повторите запрос");
        env.dialogs.error(lines.join(QStringLiteral("\r\n")));
        return list;
    }
    if (first.status != 200) {
        env.dialogs.error(first.status == 0 ? net::noAnswerText(first, pageError(0))
                                            : pageError(first.status));
        return list;
    }
    list.answered = true;
    list.complete = true;
    const QJsonObject o = jsonObject(first.body);
    list.total = totalOf(o);
    addGoods(o);
    if (list.total > 1000) {
        const QString question = QStringLiteral("ВНИМАНИЕ!!!\r\nУ Вас более 1 000 карточек в статусе ") +
                                 statusCaption + QStringLiteral(" ( Всего: ") + QString::number(list.total) +
                                 QStringLiteral(" )") +
                                 QStringLiteral("\r\n\r\nВы уверены что хотите увидеть их все?");
        if (env.dialogs.message(MessageKind::Confirmation, {}, question, Buttons::OkCancel) == Answer::Ok) {
            for (int offset = 1000; offset < list.total; offset += 1000) {
                if (env.progress)
                    env.progress(offset, list.total);
                env.clock.sleep(1000);
                const ApiResult page =
                    env.link.productList(offset, qMin(1000, list.total - offset), from, to, filter);
                if (page.status != 200) {
                    list.complete = false;
                    env.dialogs.error(page.status == 0 ? net::noAnswerText(page, pageError(0))
                                                       : pageError(page.status));
                    continue;
                }
                addGoods(jsonObject(page.body));
            }
            if (env.progress)
                env.progress(0, 0);
        } else {
            env.dialogs.info(QStringLiteral("В таблице будут видимы только 1000 карточек"));
        }
    }
    if (list.rows.isEmpty() && list.complete)
        env.dialogs.info(QStringLiteral("У Вас нет черновиков и карточек в статусе: ") + statusCaption);
    return list;
}

QStringList moderateDrafts(NkEnv& env, const QVector<QStringList>& rows)
{
    QStringList sent, errors;
    for (const QStringList& row : rows) {
        const QString detailed = row.value(5);
        if (detailed != QStringLiteral("Черновик") && detailed != QStringLiteral("Требует изменений"))
            continue;
        const ApiResult r = env.link.moderate(row.value(6));
        if (r.status != 200) {
            errors << errorText(r.status);
            continue;
        }
        const QJsonObject o = jsonObject(r.body);
        if (o.contains(QStringLiteral("error"))) {
            env.dialogs.error(textOf(o.value(QStringLiteral("error"))));
            continue;
        }
        const QString id =
            textOf(o.value(QStringLiteral("result")).toObject().value(QStringLiteral("good_id")));
        if (!id.isEmpty())
            sent << id;
    }
    if (!sent.isEmpty())
        env.dialogs.info(QStringLiteral("Карточки товаров успешно отправлены на модерацию\r\n") +
                         sent.join(QStringLiteral("\r\n")));
    else if (!errors.isEmpty())
        env.dialogs.error(errors.join(QStringLiteral("\r\n")));
    else
        env.dialogs.info(QStringLiteral("Ни одна из карточек не отправлена на модерацию"));
    return sent;
}

bool moderateOne(NkEnv& env, const QString& goodId)
{
    const ApiResult r = env.link.moderate(goodId);
    if (r.status != 200) {
        env.dialogs.error(QStringLiteral("Ошибка (") + QString::number(r.status) +
                          QStringLiteral(") отправки карточки на модерацию. Описание: ") +
                          httpStatusText(r.status));
        return false;
    }
    if (r.body.trimmed().isEmpty()) {
        env.dialogs.error(QStringLiteral("Пришел пустой ответ при отправке карточки. Попробуйте позже"));
        return false;
    }
    const QJsonObject o = jsonObject(r.body);
    if (o.contains(QStringLiteral("error"))) {
        env.dialogs.error(textOf(o.value(QStringLiteral("error"))));
        return false;
    }
    env.dialogs.info(QStringLiteral("Карточка c ID ") + goodId +
                     QStringLiteral(" успешно отправлена на модерацию"));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Signing

QStringList gtinsToSign(const QVector<QStringList>& rows, const QList<int>& only)
{
    QStringList out;
    for (int i = 0; i < rows.size(); ++i)
        if ((only.isEmpty() || only.contains(i)) && rows[i].value(5) == QStringLiteral("Ожидает подписания"))
            out << rows[i].value(1);
    return out;
}

SignedCards signCards(NkEnv& env, const QStringList& gtins,
                      const std::function<QString(const QByteArray&)>& sign)
{
    SignedCards out;
    if (gtins.isEmpty()) {
        env.dialogs.info(QStringLiteral("Нет доступных карточек для публикации"));
        return out;
    }
    bool everyOne = true;
    for (int at = 0; at < gtins.size(); at += 10) {
        const QStringList group = gtins.mid(at, 10);
        const ApiResult docs = env.link.productDocuments(group);
        if (docs.status == 0) {
            env.dialogs.error(
                net::noAnswerText(docs, QStringLiteral("Сервер Честного знака не доступен или отсутствует "
                                                       "интернет\r\nПовторите попытку позднее")));
            return out;
        }
        if (docs.status != 200) {
            everyOne = false;
            const QString q = QStringLiteral("ВНИМАНИЕ!!!\r\nОшибка ") + QString::number(docs.status) +
                              QStringLiteral(" (") + httpStatusText(docs.status) +
                              QStringLiteral(") при получении xml карточек товаров") +
                              QStringLiteral("\r\n\r\nПродолжаем подписание?");
            if (env.dialogs.message(MessageKind::Warning, {}, q, Buttons::OkCancel) != Answer::Ok)
                return out;
            continue;
        }
        const QJsonArray xmls = jsonObject(docs.body)
                                    .value(QStringLiteral("result"))
                                    .toObject()
                                    .value(QStringLiteral("xmls"))
                                    .toArray();
        if (xmls.size() < group.size())
            everyOne = false;
        env.clock.sleep(500);
        QJsonArray entries;
        for (const QJsonValue& v : xmls) {
            const QJsonObject x = v.toObject();
            // The signature and the Base64 cover the XML exactly as it came.
            const QByteArray xml = x.value(QStringLiteral("xml")).toString().toUtf8();
            const QString signature = sign(xml);
            if (signature.isEmpty()) {
                env.dialogs.error(QStringLiteral("Ошибка при подписании карточек"));
                return out;
            }
            entries.append(QJsonObject{{QStringLiteral("goodId"), x.value(QStringLiteral("goodId"))},
                                       {QStringLiteral("base64Xml"), QString::fromLatin1(xml.toBase64())},
                                       {QStringLiteral("signature"), signature}});
        }
        const ApiResult r = env.link.signDocuments(QJsonDocument(entries).toJson(QJsonDocument::Compact));
        if (r.status == 0) {
            env.dialogs.error(net::noAnswerText(
                r, QStringLiteral("Не удалось подписать карточки. Проверьте доступность интернета!")));
            return out;
        }
        if (r.status != 200) {
            everyOne = false;
            out.results << errorText(r.status);
        } else {
            const QJsonObject result = jsonObject(r.body).value(QStringLiteral("result")).toObject();
            const QJsonValue signedIds = result.value(QStringLiteral("signed"));
            QStringList ids;
            if (signedIds.isArray())
                for (const QJsonValue& id : signedIds.toArray())
                    ids << textOf(id);
            else if (!textOf(signedIds).isEmpty())
                ids << textOf(signedIds);
            out.goodIds << ids;
            if (ids.size() < entries.size())
                everyOne = false;
            out.results << QStringLiteral("Карточки ") + ids.join(QStringLiteral(", ")) +
                               QStringLiteral(" успешно подписаны и опубликованы");
            const QJsonValue errors = result.value(QStringLiteral("errors"));
            const QString errorsText =
                errors.isArray() && errors.toArray().isEmpty() ? QString() : textOf(errors);
            if (!errorsText.isEmpty()) {
                everyOne = false;
                out.results << QStringLiteral("Не удалось подписать ") + errorsText;
            }
        }
        env.clock.sleep(1000);
    }
    out.all = everyOne;
    if (out.all)
        env.dialogs.info(QStringLiteral("Все карточки успешно подписаны"));
    else
        env.dialogs.warning(QStringLiteral("Подписаны не все карточки\r\n") +
                            out.results.join(QStringLiteral("\r\n")));
    return out;
}

// ---------------------------------------------------------------------------------------------
// Loading a card

Card cardFromProduct(const QJsonObject& good, const QDate& today)
{
    Card c = Card::opened(today);
    const QJsonArray ids = good.value(QStringLiteral("identified_by")).toArray();
    c.gtin = textOf(ids.at(0).toObject().value(QStringLiteral("value")));
    if (good.value(QStringLiteral("is_tech_gtin")).toInt() == 1 ||
        good.value(QStringLiteral("is_tech_gtin")).toBool())
        c.sign = CardSign::Technical;
    else if (good.value(QStringLiteral("is_set")).toInt() == 1 ||
             good.value(QStringLiteral("is_set")).toBool())
        c.sign = CardSign::Set;
    for (const QJsonValue& s : good.value(QStringLiteral("set_gtins")).toArray())
        c.set << SetItem{textOf(s.toObject().value(QStringLiteral("gtin"))),
                         textOf(s.toObject().value(QStringLiteral("quantity")))};
    c.goodId = textOf(good.value(QStringLiteral("good_id")));
    c.name = textOf(good.value(QStringLiteral("good_name")));
    const QJsonArray attrs = good.value(QStringLiteral("good_attrs")).toArray();
    // The TN VED first: its rules reset the lists the other attributes fill.
    for (const QJsonValue& v : attrs) {
        const QJsonObject a = v.toObject();
        if (a.value(QStringLiteral("attr_id")).toInt() != 13933)
            continue;
        const QString value = textOf(a.value(QStringLiteral("attr_value")));
        for (const QString& e : kTnvedEntries)
            if (value.startsWith(e.left(10)))
                c.chooseTnved(e);
    }
    const auto dateOf = [](const QString& s) {
        return QDate::fromString(s.trimmed(), QStringLiteral("yyyy-MM-dd"));
    };
    for (const QJsonValue& v : attrs) {
        const QJsonObject a = v.toObject();
        const int id = a.value(QStringLiteral("attr_id")).toInt();
        const QString value = textOf(a.value(QStringLiteral("attr_value")));
        const QString type = textOf(a.value(QStringLiteral("attr_value_type")));
        switch (id) {
        case 15448:
        case 22488:
            c.volume = value;
            c.volumeUnit = type.contains(QStringLiteral("см")) ? QStringLiteral("см3") : type;
            break;
        case 25:
            c.quantity = value;
            c.quantityUnit = type;
            break;
        case 12:
            c.kind = value;
            break;
        case 677:
            c.aroma = value;
            break;
        case 23:
            c.nicotine = value;
            break;
        case 3961:
            for (const QString& e : kOkpdEntries)
                if (!value.isEmpty() && e.startsWith(value))
                    c.okpd2 = e;
            break;
        case 13796:
            for (const QString& e : kExciseEntries)
                if (e.trimmed() == value.trimmed() || (!value.isEmpty() && e.left(3) == value.left(3)))
                    c.excise = e;
            break;
        case 2630: {
            QString name = value.trimmed();
            if (name == QStringLiteral("КНР (КИТАЙСКАЯ НАРОДНАЯ РЕСПУБЛИКА)"))
                name = QStringLiteral("КИТАЙ");
            else if (name == QStringLiteral("США"))
                name = QStringLiteral("СОЕДИНЕННЫЕ ШТАТЫ");
            c.country.clear();
            for (const QString& e : kCountries)
                if (!name.isEmpty() && e.contains(name))
                    c.country = e;
            break;
        }
        case 6001:
            c.sgr = value;
            break;
        case 23557:
            c.declaration = value.section(QStringLiteral(":::"), 0, 0);
            if (const QDate d = dateOf(value.section(QStringLiteral(":::"), 1)); d.isValid())
                c.declarationDate = d;
            break;
        case 23561:
            c.certificate = value.section(QStringLiteral(":::"), 0, 0);
            if (const QDate d = dateOf(value.section(QStringLiteral(":::"), 1)); d.isValid())
                c.certificateDate = d;
            break;
        case 2478:
            c.name = value;
            break;
        case 2504:
            c.brand = value;
            break;
        default:
            break;
        }
    }
    return c;
}

LoadedCard loadCard(const NkLink& link, const QString& gtin, bool own, const QDate& today)
{
    LoadedCard l;
    const ApiResult r = own ? link.feedProduct(gtin) : link.product(gtin);
    if (r.status == 0) {
        l.message =
            net::noAnswerText(r, QStringLiteral("Ошибка отправки запроса. Проверьте доступность интернета"));
        return l;
    }
    if (r.status == 429) {
        l.message =
            QStringLiteral("Информация по GTIN, не принадлежащих производителю, ограничена со стороны GS1\r\n"
                           "Следующую карточку получится создать через ") +
            QString::number(retryAfterSeconds(r.headers)) + QStringLiteral(" сек.");
        return l;
    }
    if (r.status != 200) {
        l.message = QStringLiteral("Ошибка (") + QString::number(r.status) + QStringLiteral("). ") +
                    (own ? httpStatusText(r.status) : productHttpStatusText(r.status));
        return l;
    }
    if (r.body.trimmed() == QLatin1String("{}") || r.body.trimmed().isEmpty()) {
        l.message = QStringLiteral("GTIN ") + gtin.trimmed() +
                    QStringLiteral(" не найден в системе. Попробуйте повторить запрос позже");
        return l;
    }
    const QJsonArray result = jsonObject(r.body).value(QStringLiteral("result")).toArray();
    if (result.isEmpty() || !result.at(0).isObject()) {
        l.message = QStringLiteral("Ошибка в структуре принятых данных");
        return l;
    }
    l.card = cardFromProduct(result.at(0).toObject(), today);
    l.ok = true;
    return l;
}

} // namespace catalogue
