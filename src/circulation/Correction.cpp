/*
 * Builds, checks and sends the CIS_INFORMATION_CHANGE correction of code attributes, and looks up
 * permit documents in the register. addPermitProblem and correctionProblem guard the input, and
 * correctionBody assembles the JSON as text, escaping every string through gismt::jsonText.
 * sendCorrection ties these together: it merges the typed permit into a copy, runs the checks,
 * writes the permits back to the caller's fields, asks for confirmation and hands the body to
 * CreateDocTrueApi. permitLookupBody and requestPermit query the register's rd/list endpoint, and
 * permitLines turns that answer into styled lines for a viewer.
 */
#include "circulation/Correction.h"

#include "circulation/OutOfCirculation.h"
#include "codes/CodeRules.h"
#include "gismt/DocumentApi.h"
#include "gismt/GisSession.h"
#include "net/Hosts.h"
#include "platform/Dialogs.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace circulation {

// The list order is the kind index used by permitDocType and permitRegisterType: 0 is the
// certificate, 1 the declaration, 2 the state registration.
QStringList permitKinds()
{
    return {QStringLiteral("Сертификат соответствия"), QStringLiteral("Декларация о соответствии"),
            QStringLiteral("Свидетельство о гос. регистрации")};
}

// Maps the combo index to the numeric document type: 0 gives 1 and 1 gives 2. Any other value
// gives 4, including 2 and out-of-range indexes.
int permitDocType(int kind)
{
    return kind == 0 ? 1 : kind == 1 ? 2 : 4;
}

// Takes the same index as permitDocType; any kind other than 0 or 1 falls through to the state
// registration name.
QString permitRegisterType(int kind)
{
    return kind == 0   ? QStringLiteral("CONFORMITY_CERTIFICATE")
           : kind == 1 ? QStringLiteral("CONFORMITY_DECLARATION")
                       : QStringLiteral("STATE_REGISTRATION_CERTIFICATE");
}

QStringList emissionCaptions()
{
    return {QStringLiteral("Произведен в РФ"), QStringLiteral("Ввезен в РФ")};
}

// Compares the trimmed number with stored numbers exactly and case-sensitively; table numbers are
// stored trimmed, so " 123 " collides with "123".
QString addPermitProblem(const QList<Permit>& table, const QString& number)
{
    const QString n = number.trimmed();
    if (n.isEmpty())
        return QStringLiteral("Вы не указали номер разрешительного документа");
    for (const Permit& p : table)
        if (p.number == n)
            return QStringLiteral(
                "Документ с таким номером уже присутствует в таблице. Укажите другой номер");
    return {};
}

// The checks run in order and the first failure wins: INN length 10 or 12 after trimming, then
// codes::checkInn, then at least one chosen parameter, then the code limit. For example, a valid
// INN with nothing chosen gets the "no parameter" message even with 40000 codes.
QString correctionProblem(const CorrectionFields& f, int codeCount)
{
    const QString inn = f.inn.trimmed();
    if (inn.size() != 10 && inn.size() != 12)
        return QStringLiteral("Необходимо указать ИНН УОТ (участника оборота торговли)");
    if (!codes::checkInn(inn))
        return QStringLiteral("Введен некорректный ИНН УОТ (участника оборота торговли)");
    if (!f.productionDateOn && !f.emissionOn && f.permits.isEmpty())
        return QStringLiteral("Не выбрано ни одного параметра для корректировки");
    // Exactly 35000 codes passes; 35001 is refused.
    if (codeCount > kMaxCorrectionCodes)
        return QStringLiteral("Количество кодов в документе не должно превышать 35000");
    return {};
}

// All codes share one entry of "codes" together with the chosen attributes. Optional members are
// appended only when their switch is on, each led by a comma because "code" always comes first.
// With two codes and emission 2 the result is
// {"participantInn":…,"codes":[{"code":[a,b],"emissionType":2}]}.
QByteArray correctionBody(const CorrectionFields& f, const QStringList& codes)
{
    QStringList cis;
    for (const QString& c : codes)
        cis << gismt::jsonText(c);
    QString inner = QStringLiteral("\"code\":[") + cis.join(QLatin1Char(',')) + QLatin1Char(']');
    if (f.productionDateOn)
        inner += QStringLiteral(",\"productionDate\":") + gismt::jsonText(isoDate(f.productionDate));
    if (f.emissionOn)
        inner += QStringLiteral(",\"emissionType\":") + QString::number(f.emission);
    if (!f.permits.isEmpty()) {
        QStringList docs;
        for (const Permit& p : f.permits)
            docs << QStringLiteral("{\"permitDocNumber\":") + gismt::jsonText(p.number.trimmed()) +
                        QStringLiteral(",\"permitDocDate\":") + gismt::jsonText(p.date) +
                        QStringLiteral(",\"permitDocType\":") + QString::number(permitDocType(p.kind)) +
                        QLatin1Char('}');
        // permitDocsOperation is 1 when the replace box is ticked and 0 otherwise; permit numbers
        // are trimmed again here, while dates are sent as stored.
        inner += QStringLiteral(",\"permitDocsOperation\":") + QString::number(f.replace ? 1 : 0) +
                 QStringLiteral(",\"permitDocs\":[") + docs.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    return (QStringLiteral("{\"participantInn\":") + gismt::jsonText(f.inn.trimmed()) +
            QStringLiteral(",\"codes\":[{") + inner + QStringLiteral("}]}"))
        .toUtf8();
}

CorrectionSent sendCorrection(gismt::GisSession& session, CorrectionFields& f, const QStringList& codes,
                              const Permit& typed)
{
    CorrectionSent sent;
    Dialogs& dialogs = session.dialogs();
    // Works on a copy so that a refused send leaves f.permits untouched.
    CorrectionFields candidate = f;
    // A number typed but not added goes with the document; a state registration certificate
    // typed this way carries no date.
    if (!typed.number.trimmed().isEmpty() && addPermitProblem(f.permits, typed.number).isEmpty())
        candidate.permits.append(
            {typed.kind, typed.number.trimmed(), typed.kind == 2 ? kNoPermitDate : typed.date});
    // An empty code list is refused with kMsgNothingToWithdraw before any field check. Otherwise
    // correctionProblem sees the candidate, so a typed permit on its own counts as a chosen
    // parameter.
    sent.refusal = codes.isEmpty() ? kMsgNothingToWithdraw : correctionProblem(candidate, int(codes.size()));
    if (!sent.refusal.isEmpty()) {
        dialogs.error(sent.refusal);
        return sent;
    }
    // Written back before the confirmation, so cancelling at the prompt still leaves the typed
    // permit in the caller's table.
    f.permits = candidate.permits;
    if (dialogs.message(MessageKind::Warning, {},
                        QStringLiteral("Вы уверены, что хотите отправить документ в ГИС МТ?"),
                        Buttons::OkCancel) != Answer::Ok) {
        sent.cancelled = true;
        return sent;
    }
    // busy stays alive until the return, so it spans the whole CreateDocTrueApi call.
    Dialogs::Busy busy(dialogs);
    // The body is built from f, which by now holds the merged permits.
    return gismt::takeCreated(sent, gismt::CreateDocTrueApi(session, correctionBody(f, codes),
                                                            QStringLiteral("CIS_INFORMATION_CHANGE")));
}

// One query for rd/list: the register type name, the trimmed number, and the shown date passed
// through isoDate as dateFrom.
QByteArray permitLookupBody(int kind, const QString& number, const QString& shownDate)
{
    return (QStringLiteral("{\"documents\":[{\"type\":") + gismt::jsonText(permitRegisterType(kind)) +
            QStringLiteral(",\"number\":") + gismt::jsonText(number.trimmed()) +
            QStringLiteral(",\"dateFrom\":") + gismt::jsonText(isoDate(shownDate)) + QStringLiteral("}]}"))
        .toUtf8();
}

// Posts the lookup body to rd/list on the GIS MT host with the session's bearer header, through
// the session's authorised request.
net::ApiResult requestPermit(gismt::GisSession& session, int kind, const QString& number,
                             const QString& shownDate)
{
    net::ApiCall call;
    call.method = QStringLiteral("POST");
    call.url = session.hosts().gismt + QStringLiteral("/api/v4/true-api/rd/list");
    call.headers = {session.bearerHeader()};
    call.contentType = QStringLiteral("application/json; charset=UTF-8");
    call.body = permitLookupBody(kind, number, shownDate);
    call.keepAlive = 120;
    return session.authorizedRequest(call);
}

// Without a "documents" array, each error message becomes a red line, or a single generic red line
// when there are none. With an array, each document gives a bold, centred 16-point heading, a
// coloured status line, labelled fields, the product name and the article, with blank separator
// lines between the groups.
QList<PermitLine> permitLines(const QString& answer)
{
    using Colour = PermitLine::Colour;
    QList<PermitLine> out;
    const QJsonValue result =
        QJsonDocument::fromJson(answer.toUtf8()).object().value(QStringLiteral("result"));
    // The register may send its result as JSON text inside the answer.
    const QJsonObject r =
        result.isString() ? QJsonDocument::fromJson(result.toString().toUtf8()).object() : result.toObject();
    const QJsonValue docs = r.value(QStringLiteral("documents"));
    if (!docs.isArray()) {
        for (const QJsonValue& e : r.value(QStringLiteral("errors")).toArray())
            out.append({e.toObject().value(QStringLiteral("message")).toString(), Colour::Red});
        if (out.isEmpty())
            out.append({QStringLiteral("Ошибка в структуре принятых данных"), Colour::Red});
        return out;
    }
    // Skips empty values, so absent fields leave no line; the labels are padded with spaces so the
    // values line up.
    auto plain = [&out](const QString& label, const QString& value) {
        if (!value.isEmpty())
            out.append({label + value});
    };
    for (const QJsonValue& v : docs.toArray()) {
        const QJsonObject d = v.toObject();
        // Reads any member through QVariant, so numbers and booleans become text and a missing
        // member gives an empty string.
        auto s = [&d](const char* name) { return d.value(QLatin1String(name)).toVariant().toString(); };
        const QString type = s("type");
        // An unknown type is shown exactly as it came.
        const QString kind =
            type == QLatin1String("CONFORMITY_CERTIFICATE") ? QStringLiteral("СЕРТИФИКАТ СООТВЕТСТВИЯ")
            : type == QLatin1String("CONFORMITY_DECLARATION") ? QStringLiteral("ДЕКЛАРАЦИЯ О СООТВЕТСТВИИ")
            : type == QLatin1String("STATE_REGISTRATION_CERTIFICATE")
                ? QStringLiteral("СВИДЕТЕЛЬСТВО О ГОСУДАРСТВЕННОЙ РЕГИСТРАЦИИ")
                : type;
        // The initialiser follows PermitLine's member order: text, colour, bold, point size,
        // centred.
        out.append({kind + QStringLiteral("  ") + s("number"), Colour::Normal, true, 16, true});
        if (!s("productType").isEmpty())
            out.append({s("productType")});
        // A text status is green only when it exactly matches one of the three listed values, so
        // any other spelling is red. Without a status member, the boolean "active" decides the
        // colour.
        if (d.contains(QStringLiteral("status"))) {
            const QString status = s("status");
            const bool good = status == QStringLiteral("Действует") || status == QStringLiteral("Продлен") ||
                              status == QStringLiteral("Возобновлён");
            out.append(
                {QStringLiteral("Статус:    ") + status, good ? Colour::Green : Colour::Red, true, 14});
        } else {
            const bool active = d.value(QStringLiteral("active")).toBool();
            out.append({active ? QStringLiteral("Статус:    ДЕЙСТВИТЕЛЬНО")
                               : QStringLiteral("Статус:    НЕ ДЕЙСТВИТЕЛЬНО"),
                        active ? Colour::Green : Colour::Red, true, 14});
        }
        out.append({QString()});
        plain(QStringLiteral("Дата регистрации:        "), s("dateFrom"));
        plain(QStringLiteral("Действительна до:        "), s("dateTo"));
        plain(QStringLiteral("Страна производства:     "), s("productCountry"));
        // Type and name are joined with a space and trimmed, so one missing part leaves no stray
        // space, and both missing skip the line.
        plain(QStringLiteral("Заявитель:               "),
              QStringList{s("applicantProductType"), s("applicantProductName")}
                  .join(QLatin1Char(' '))
                  .trimmed());
        plain(QStringLiteral("Изготовитель:            "),
              QStringList{s("manufacturerProductType"), s("manufacturerProductName")}
                  .join(QLatin1Char(' '))
                  .trimmed());
        plain(QStringLiteral("ТН ВЭД:                  "), s("productTnved"));
        plain(QStringLiteral("Технический регламент:   "), s("productTechRegulations"));
        out.append({QString()});
        if (!s("productName").isEmpty())
            out.append({s("productName")});
        out.append({QString()});
        // productIdentification, like the result, may be an object or JSON text; only its
        // "article" member is shown.
        const QJsonValue ident = d.value(QStringLiteral("productIdentification"));
        const QJsonObject identObject =
            ident.isString() ? QJsonDocument::fromJson(ident.toString().toUtf8()).object() : ident.toObject();
        const QString article = identObject.value(QStringLiteral("article")).toVariant().toString();
        if (!article.isEmpty())
            out.append({article});
    }
    return out;
}

} // namespace circulation
