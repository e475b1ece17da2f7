#include "edo/SentDocument.h"

#include "edo/EdoExchange.h"
#include "edo/Money.h"
#include "edo/UpdLines.h"
#include "platform/Dialogs.h"

namespace edo {

namespace {

QDate dmy(const QString& text)
{
    return QDate::fromString(text.trimmed(), QStringLiteral("dd.MM.yyyy"));
}

qint64 amount(const QString& text)
{
    return parseKopecks(text.trimmed()).value_or(0);
}

UpdLine lineOf(const ViewLine& l)
{
    UpdLine u;
    u.key = l.codes.isEmpty() ? QString() : groupingKey(listedCode(l.codes.first()));
    u.name = l.name;
    u.quantity = parseMilli(l.quantity.trimmed()).value_or(0);
    u.unit = unitText(l.okei);
    u.price = amount(l.price);
    u.cost = amount(l.cost);
    u.rate = l.rate;
    u.vat = amount(l.vat);
    u.total = amount(l.total);
    u.codeCount = QString::number(l.codes.size());
    u.codes = l.codes;
    return u;
}

} // namespace

UpdDocument sentDocument(const ViewDocument& v, const QString& id, const QString& status)
{
    UpdDocument d;
    UpdHeader& h = d.header;
    h.format = v.version.trimmed() == QLatin1String("5.01") ? QStringLiteral("5.01") : QStringLiteral("5.03");
    h.kind = v.function == QStringLiteral("ДОП") ? DocKind::Primary : DocKind::InvoiceAndPrimary;
    h.turnover = turnoverOfCode(h.format, v.turnoverCode);
    h.number = v.number;
    h.date = dmy(v.date);
    h.basisName = v.basisName;
    h.basisNumber = v.basisNumber;
    h.basisDate = dmy(v.basisDate.isEmpty() ? v.transferDate : v.basisDate);
    const int reason = v.withdrawal.toInt();
    h.withdrawal = reason >= 1 && reason <= 4 ? reason : 0;
    d.seller = v.seller.details;
    d.buyer = v.buyer.details;
    d.seller.edoId = v.senderId;
    d.buyer.edoId = v.receiverId;
    // 5.03 carries the ids only in the file name: ON_NSCHFDOPPR_<buyer>_<seller>_...
    const QStringList parts = v.fileId.split(QLatin1Char('_'));
    if (v.senderId.isEmpty() && v.receiverId.isEmpty() && parts.size() > 3 &&
        parts.at(1).startsWith(QLatin1String("NSCHFDOPPR"))) {
        d.buyer.edoId = parts.at(2);
        d.seller.edoId = parts.at(3);
    }
    d.signer = v.signer;
    for (const ViewLine& l : v.lines)
        d.lines.append(lineOf(l));
    d.edoId = id;
    d.edoStatus = status;
    return d;
}

bool fetchSent(const EdoLink& link, const QString& id, ViewDocument* out, Dialogs& dialogs)
{
    const net::ApiResult r = download(link, Direction::Outgoing, id, Format::Xml);
    const QByteArray bytes = r.status == 200 ? r.bytes() : QByteArray();
    if (bytes.isEmpty()) {
        dialogs.error(QStringLiteral("Не удалось скачать xml-документ. Попробуйте позже"));
        return false;
    }
    *out = parseDocument(bytes);
    return true;
}

QString roamingError()
{
    return QStringLiteral("Ошибка роуминга. На стороне провайдера получателя не настроен обмен по ЭДО. ");
}

QString roamingHelp(const QString& supportAddress)
{
    return QStringLiteral("Для настройки заполните письмо о выборе провайдера и отправьте его на почту ") +
           supportAddress;
}

} // namespace edo
