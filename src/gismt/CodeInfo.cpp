#include "gismt/CodeInfo.h"

#include "gismt/CodeDictionaries.h"
#include "gismt/CodeJson.h"
#include "gismt/Endpoints.h"
#include "net/HttpTexts.h"
#include "platform/Dialogs.h"

#include <QUrl>

#include <algorithm>

namespace gismt {

using namespace json;

// ---------------------------------------------------------------------------------------------
// Printed information

QString padLabel(const QString& label, int width)
{
    return label.leftJustified(width, QLatin1Char(' '));
}

void addLabelled(InfoLines& out, const QString& label, const QString& value, bool wrapped, Ink ink, int width)
{
    if (value.isEmpty())
        return;
    if (!wrapped || value.size() <= 100) {
        out.push_back({padLabel(label, width) + value, ink});
        return;
    }
    out.push_back({padLabel(label, width) + value.left(100), ink});
    for (qsizetype p = 100; p < value.size(); p += 100)
        out.push_back({QString(40, QLatin1Char(' ')) + value.mid(p, 100), ink});
}

QString eanOfCode(const QString& code)
{
    return code.size() == 21 ? code.mid(1, 13) : code.mid(3, 13);
}

QString encodeHistoryCode(const QString& code)
{
    static const QVector<QPair<QString, QString>> steps = {
        {"%", "%25"}, {"!", "%21"}, {"\\", "%5C"}, {"\"", "%22"}, {"&", "%26"}, {"'", "%27"}, {"*", "%2A"},
        {"+", "%2B"}, {"-", "%2D"}, {".", "%2E"},  {"/", "%2F"},  {"_", "%5F"}, {",", "%2C"}, {":", "%3A"},
        {";", "%3B"}, {"=", "%3D"}, {"<", "%3C"},  {">", "%3E"},  {"?", "%3F"}, {"(", "%28"}, {")", "%29"},
    };
    QString s = code;
    for (const auto& [from, to] : steps)
        s.replace(from, to);
    // GS and other control characters cannot travel raw in a request line.
    QString out;
    for (const QChar ch : s) {
        if (ch.unicode() < 0x20 || ch == QLatin1Char(' ') || ch == QLatin1Char('#'))
            out += QString::fromLatin1(QUrl::toPercentEncoding(QString(ch)));
        else
            out += ch;
    }
    return out;
}

InfoLines codeInfoLines(const QString& answer)
{
    InfoLines out;
    const InfoAnswer a = readInfoAnswer(answer);
    if (blankAnswer(answer) || a.results.isEmpty()) {
        out.push_back({QStringLiteral("КОД МАРКИРОВКИ НЕ НАЙДЕН В СИСТЕМЕ ИЛИ СОДЕРЖИТ ОШИБКУ!"), Ink::Red});
        out.push_back({});
        return out;
    }
    const QJsonObject first = a.results.first().toObject();
    const QString error = str(first, "errorMessage");
    if (!error.isEmpty())
        out.push_back(
            {QStringLiteral("ОШИБКА (") + str(first, "errorCode") + QStringLiteral(") ") + error, Ink::Red});
    const QJsonObject i = first.value(QLatin1String("cisInfo")).toObject();
    addLabelled(out, QStringLiteral("Код идентификации (cis):"), str(i, "cis"));
    const QString parent = str(i, "parent");
    if (!parent.isEmpty())
        addLabelled(out, QStringLiteral("АГРЕГИРОВАН В УПАКОВКУ:"),
                    parent.size() == 25 ? QStringLiteral("ATK=") + parent : parent);
    addLabelled(out, QStringLiteral("Код товара (GTIN):"), str(i, "gtin"));
    addLabelled(out, QStringLiteral("Наименование товара:"), str(i, "productName"), true);
    addLabelled(out, QStringLiteral("Брэнд:"), str(i, "brand"), true);
    const QString status = str(i, "status");
    if (!status.isEmpty())
        addLabelled(out, QStringLiteral("Статус товара/КИ:"),
                    StatusKM(status) + QStringLiteral(" (") + status + QLatin1Char(')'), false,
                    status == QLatin1String("INTRODUCED") ? Ink::Green : Ink::Red);
    const QString statusEx = str(i, "statusEx");
    if (!statusEx.isEmpty() && statusEx != QLatin1String("EMPTY"))
        addLabelled(out, QStringLiteral("Расширенный статус КИ:"),
                    QLatin1Char('(') + statusEx + QStringLiteral(") ") + StatusExText(statusEx));
    const QString reason = str(i, "withdrawReason");
    if (!reason.isEmpty())
        addLabelled(out, QStringLiteral("Причина выбытия:"), LK_Prichina(reason), true);
    const QString group = str(i, "productGroup");
    if (!group.isEmpty())
        addLabelled(out, QStringLiteral("Товарная группа:"), TovarGruppa(group));
    addLabelled(out, QStringLiteral("ТН ВЭД:"), str(i, "tnVedEaes"));
    const QString pack = str(i, "packageType");
    if (!pack.isEmpty())
        addLabelled(out, QStringLiteral("Тип упаковки:"), TipUpak(pack));
    addLabelled(out, QStringLiteral("Производитель товара:"), str(i, "producerName"), true);
    addLabelled(out, QStringLiteral("ИНН производителя товара:"), str(i, "producerInn"));
    addLabelled(out, QStringLiteral("Cобственник товара:"), str(i, "ownerName"), true);
    addLabelled(out, QStringLiteral("ИНН собственника товара:"), str(i, "ownerInn"));
    addLabelled(out, QStringLiteral("Текущий владелец товара (агент):"), str(i, "agentName"), true);
    addLabelled(out, QStringLiteral("ИНН агента:"), str(i, "agentInn"));
    addLabelled(out, QStringLiteral("Экспортер:"), str(i, "exporterName"), true);
    const QJsonObject app = i.value(QLatin1String("applicationMod")).toObject();
    addLabelled(out, QStringLiteral("Адрес осуществления деятельности:"), str(app, "address"), true);
    addLabelled(out, QStringLiteral("Идентификатор ФИАС:"), str(app, "fiasId"), true);
    addLabelled(out, QStringLiteral("КПП:"), str(app, "kpp"), true);
    addLabelled(out, QStringLiteral("Дата эмиссии КИ:"), isoDateTimeWide(str(i, "emissionDate")));
    const QString emission = str(i, "emissionType");
    if (!emission.isEmpty())
        addLabelled(out, QStringLiteral("Тип эмиссии:"), EmissionType(emission));
    addLabelled(out, QStringLiteral("Дата производства:"), isoDateTimeWide(str(i, "producedDate")));
    addLabelled(out, QStringLiteral("Дата нанесения:"), isoDateTimeWide(str(i, "applicationDate")));
    addLabelled(out, QStringLiteral("Дата ввода в оборот:"), isoDateTimeWide(str(i, "introducedDate")));
    addLabelled(out, QStringLiteral("Дата окончания срока годности:"),
                isoDateTimeWide(str(i, "expirationDate")));
    addLabelled(out, QStringLiteral("Ветеринарно-сопроводительный документ:"), str(i, "prVetDocument"));
    if (i.value(QLatin1String("markWithdraw")).toBool())
        out.push_back({QStringLiteral("ПРОДАН ПО ЧЕКУ НЕ ОТ ВЛАДЕЛЬЦА!         ДА"), Ink::Red});
    const QJsonArray children = i.value(QLatin1String("child")).toArray();
    if (!children.isEmpty()) {
        out.push_back({});
        out.push_back({QStringLiteral("---------------------------------------- ")});
        out.push_back({padLabel(QStringLiteral("Дочерние коды в упаковке:"))});
        for (const QJsonValue& c : children)
            out.push_back({QString(40, QLatin1Char(' ')) + c.toString()});
    }
    const QJsonArray certs = i.value(QLatin1String("certDoc")).toArray();
    if (!certs.isEmpty()) {
        out.push_back(
            {QStringLiteral("               СВЕДЕНИЯ О РАЗРЕШИТЕЛЬНОЙ ДОКУМЕНТАЦИИ   "), Ink::Maroon});
        for (const QJsonValue& c : certs) {
            const QJsonObject d = c.toObject();
            out.push_back({padLabel(CertDocTypeText(str(d, "type"))) + str(d, "number") +
                           QStringLiteral(" от ") + str(d, "date")});
        }
    }
    return out;
}

InfoLines historyLines(const QString& answer, const std::function<QString(const QString&)>& documentType)
{
    InfoLines out;
    out.push_back({QString(87, QLatin1Char('-'))});
    out.push_back({QStringLiteral("           ИСТОРИЯ КОДА МАРКИРОВКИ")});
    const QJsonDocument doc = parse(answer);
    QJsonArray items = doc.isArray() ? doc.array() : doc.object().value(QLatin1String("results")).toArray();
    if (blankAnswer(answer) || items.isEmpty()) {
        out.push_back({QStringLiteral("ИСТОРИЯ КОДА МАРКИРОВКИ НЕ НАЙДЕНА В СИСТЕМЕ"), Ink::Red});
        return out;
    }
    struct Entry
    {
        QString key; // yyyy-mm-ddThh:mm for ordering
        QString text;
    };
    QVector<Entry> entries;
    bool applied = false;
    for (const QJsonValue& v : items) {
        const QJsonObject e = v.toObject();
        const QString date = str(e, "operationDate");
        QString text =
            isoDateTimeNarrow(date) + QStringLiteral("  Статус:               ") + StatusKM(str(e, "status"));
        if (text.contains(QStringLiteral("НАНЕСЕН"))) {
            text += applied ? QStringLiteral(" (ПОЛУЧЕН)") : QStringLiteral(" (ОПЛАЧЕН)");
            applied = true;
        }
        const QString docId = str(e, "docId");
        if (!docId.isEmpty()) {
            const QString type = documentType ? documentType(docId) : QString();
            if (!type.isEmpty())
                text += kCrLf + QStringLiteral("                  Документ:             ") + type;
            text += kCrLf + QStringLiteral("                  ID документа:         ") + docId.left(100);
            for (qsizetype p = 100; p < docId.size(); p += 100)
                text += kCrLf + QString(40, QLatin1Char(' ')) + docId.mid(p, 100);
        }
        entries.push_back({date.left(16), text});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.key < b.key; });
    for (const Entry& e : entries)
        for (const QString& line : e.text.split(kCrLf))
            out.push_back({line});
    return out;
}

SingleInfo InfoOneKM(const GisLink& link, const QString& code, Dialogs& dialogs,
                     const std::function<QString(const QString&)>& typeDocument)
{
    SingleInfo s;
    const ApiResult res =
        link.post(link.hosts.gismt + endpoint::kCisesInfo, codeInfoBody({code}), kKeepAliveCodeInfo);
    if (res.status == 0) {
        dialogs.error(QStringLiteral("Сервер честного знака не отвечает или отсутствует интернет"));
        return s;
    }
    if (res.status != 200) {
        const QString msg = readInfoAnswer(res.body).errorMessage;
        if (!msg.isEmpty()) {
            dialogs.error(QStringLiteral("Ошибка: ") + msg);
            return s;
        }
    }
    s.shown = true;
    s.lines.push_back({QStringLiteral("           ИНФОРМАЦИЯ О КОДЕ МАРКИРОВКИ")});
    s.lines.push_back({QString(9, QLatin1Char(' ')) + code});
    s.lines.push_back({});
    s.lines += codeInfoLines(res.status == 200 ? res.body : QString());
    s.ean = eanOfCode(code);
    const ApiResult hist =
        link.post(link.hosts.gismt + endpoint::cisesHistory(encodeHistoryCode(code)), {}, kKeepAliveCodeInfo);
    if (hist.status == 200) {
        auto docType = [&](const QString& docId) -> QString {
            const ApiResult d = link.get(link.hosts.gismt + endpoint::docInfo(docId), kKeepAliveShort);
            if (d.status != 200)
                return {};
            QString body = d.body.trimmed();
            if (body.startsWith(QLatin1Char('[')) && body.size() >= 2)
                body = body.mid(1, body.size() - 2);
            const QJsonObject o = parse(body).object();
            QString type = str(o, "type");
            if (type.isEmpty())
                type = str(o, "docType");
            if (type.isEmpty())
                return {};
            return typeDocument ? typeDocument(type) : type;
        };
        s.lines += historyLines(hist.body, docType);
    }
    return s;
}

// ---------------------------------------------------------------------------------------------
// Scanned codes

InfoLines scannedInfoLines(const QString& answer)
{
    InfoLines body;
    const InfoAnswer a = readInfoAnswer(answer);
    if (a.results.isEmpty()) {
        return {{QStringLiteral("КОД МАРКИРОВКИ НЕ НАЙДЕН В СИСТЕМЕ, ИЛИ СОДЕРЖИТ ОШИБКУ"), Ink::Red}};
    }
    const QJsonObject i = a.results.first().toObject().value(QLatin1String("cisInfo")).toObject();
    auto line = [&](const QString& label, const QString& value) {
        body.push_back({padLabel(label, 45) + value});
    };
    auto date = [&](const char* key) {
        const QString d = str(i, key);
        return d.size() > 15 ? isoDateTimeWide(d) : d;
    };
    line(QStringLiteral("Код идентификации (cis):"), str(i, "requestedCis"));
    const QString group = str(i, "productGroup");
    line(QStringLiteral("Товарная группа:"),
         TovarGruppa(group) + QStringLiteral(" (") + group + QLatin1Char(')'));
    const QString status = str(i, "status");
    body.push_back({padLabel(QStringLiteral("Статус товара/КИ:"), 45) + StatusKM(status) +
                        QStringLiteral(" (") + status + QLatin1Char(')'),
                    status.contains(QLatin1String("INTRODUCED")) ? Ink::Green : Ink::Red});
    const QString ex = str(i, "statusEx");
    line(QStringLiteral("Расширенный статус:"),
         StatusExText(ex) + QStringLiteral(" (") + ex + QLatin1Char(')'));
    line(QStringLiteral("Тип упаковки:"), TipUpak(str(i, "packageType")));
    line(QStringLiteral("Общий вид упаковки:"), TipUpak(str(i, "generalPackageType")));
    line(QStringLiteral("Наименование товара:"), str(i, "productName"));
    line(QStringLiteral("Товарный знак:"), str(i, "brand"));
    line(QStringLiteral("Глобальный код (GTIN):"), str(i, "gtin"));
    line(QStringLiteral("Группа ТНВЭД:"), str(i, "tnVedEaesGroup"));
    line(QStringLiteral("Код ТНВЭД:"), str(i, "tnVedEaes"));
    line(QStringLiteral("Производитель:"), str(i, "producerName"));
    line(QStringLiteral("ИНН производителя:"), str(i, "producerInn"));
    line(QStringLiteral("Собственник:"), str(i, "ownerName"));
    line(QStringLiteral("ИНН собственника:"), str(i, "ownerInn"));
    line(QStringLiteral("Дата эмиссии:"), date("emissionDate"));
    line(QStringLiteral("Тип эмиссии:"), EmissionType(str(i, "emissionType")));
    line(QStringLiteral("Дата производства:"), date("producedDate"));
    line(QStringLiteral("Дата нанесения:"), date("applicationDate"));
    line(QStringLiteral("Дата ввода в оборот:"), date("introducedDate"));
    const QJsonValue w = i.value(QLatin1String("markWithdraw"));
    line(QStringLiteral("Выведен не владельцем:"),
         w.isBool() ? (w.toBool() ? QStringLiteral("Да") : QStringLiteral("Нет"))
                    : QStringLiteral("Не известно"));
    double price = 0;
    if (readPrice(i, &price) && price != 0)
        line(QStringLiteral("Максимальная розничная цена (МРЦ):"), QString::asprintf("%.2f", price / 100));
    else
        body.push_back({QStringLiteral("Максимальная розничная цена (МРЦ):           не указана")});
    const QJsonArray children = i.value(QLatin1String("child")).toArray();
    line(QStringLiteral("Состав упаковки, (количество) шт:"), QString::number(children.size()));
    for (const QJsonValue& c : children)
        body.push_back({QString(45, QLatin1Char(' ')) + c.toString()});
    InfoLines out{{}, {QStringLiteral("       ИНФОРМАЦИЯ О КОДЕ МАРКИРОВКИ ИЗ ГИС МТ")}};
    return out + body;
}

QString gtinOfScannedCode(const QString& code)
{
    if (code.size() == 21)
        return code.mid(1, 13);
    if (code.size() == 42)
        return code.left(25).mid(3, 13);
    QString c = code;
    c.remove(QStringLiteral("(01)")).remove(QStringLiteral("(21)"));
    c = c.left(25);
    if (c.startsWith(QLatin1String("010")))
        c = c.mid(3);
    else if (c.startsWith(QLatin1Char('0')) && !c.startsWith(QLatin1String("01")))
        c = c.mid(1);
    return c.left(13);
}

ScannedInfo InfoOneCIS(const GisLink& link, const QString& code, Dialogs& dialogs)
{
    ScannedInfo s;
    const ApiResult res = link.post(link.hosts.gismtAlt + endpoint::kCisesInfo, codeInfoBody({code}));
    s.lines = res.status == 200
                  ? scannedInfoLines(res.body)
                  : InfoLines{{QStringLiteral("КОД МАРКИРОВКИ НЕ НАЙДЕН В СИСТЕМЕ, ИЛИ СОДЕРЖИТ ОШИБКУ"),
                               Ink::Red}};
    const ProductInfo p = InfoOneTovarGS1(link, gtinOfScannedCode(code), -1, dialogs);
    s.lines += p.lines;
    s.ean = p.ean;
    // &, +, % and GS stay in the value.
    const ApiResult hist = link.post(
        link.hosts.gismtAlt + endpoint::cisesHistory(QString::fromLatin1(QUrl::toPercentEncoding(code))), {});
    if (hist.status == 200) {
        s.lines += InfoLines{{}, {QStringLiteral("             ИСТОРИЯ КОДА МАРКИРОВКИ")}, {}};
        const QString t = hist.body.trimmed();
        const QJsonDocument doc = parse(t);
        const QJsonArray items =
            doc.isArray() ? doc.array() : doc.object().value(QLatin1String("results")).toArray();
        if (t == QLatin1String("{}") || t == QLatin1String("[]") || items.isEmpty()) {
            s.lines.push_back({padLabel(QStringLiteral("Код идентификации (cis):"), 45) + code});
            s.lines.push_back({QStringLiteral("ИСТОРИЯ КОДА МАРКИРОВКИ НЕ НАЙДЕНА"), Ink::Red});
        }
        for (const QJsonValue& v : items) {
            const QJsonObject e = v.toObject();
            auto line = [&](const QString& label, const QString& value, Ink ink = Ink::Black) {
                s.lines.push_back({padLabel(label, 45) + value, ink});
            };
            const QString status = str(e, "status");
            line(QStringLiteral("Код идентификации (cis):"), str(e, "cis"));
            line(QStringLiteral("Код товара (GTIN):"), str(e, "gtin"));
            line(QStringLiteral("Товарная группа:"), TovarGruppa(str(e, "productGroup")));
            line(QStringLiteral("Статус товара/КИ:"),
                 StatusKM(status) + QStringLiteral(" (") + status + QLatin1Char(')'),
                 status.contains(QLatin1String("INTRODUCED")) ? Ink::Green : Ink::Red);
            line(QStringLiteral("Производитель товара:"), str(e, "producerName"));
            line(QStringLiteral("ИНН производителя товара:"), str(e, "producerInn"));
            line(QStringLiteral("Cобственник товара:"), str(e, "ownerName"));
            line(QStringLiteral("ИНН собственника товара:"), str(e, "ownerInn"));
            line(QStringLiteral("Текущий владелец товара (агент):"), str(e, "agentName"));
            line(QStringLiteral("ИНН агента:"), str(e, "agentInn"));
            line(QStringLiteral("Тип упаковки:"), TipUpak(str(e, "packageType")));
            double price = 0;
            readPrice(e, &price);
            line(QStringLiteral("Максимальная цена продажи:"), QString::asprintf("%.2f", price / 100));
            const QJsonArray children = e.value(QLatin1String("child")).toArray();
            line(QStringLiteral("Состав упаковки, (количество) шт:"), QString::number(children.size()));
            for (const QJsonValue& c : children)
                s.lines.push_back({QString(45, QLatin1Char(' ')) + c.toString()});
            line(QStringLiteral("Дата эмиссии КИ:"), isoDateTimeWide(str(e, "emissionDate")));
            line(QStringLiteral("Дата последнего статуса:"), isoDateTimeWide(str(e, "operationDate")));
            s.lines.push_back({QString(40, QLatin1Char(' '))});
            line(QStringLiteral("Последний документ в ГИС МТ:"), str(e, "docId"));
            line(QStringLiteral("Последний документ в ГИС МТ:"), str(e, "lastDocId"));
            s.lines.push_back({QString(40, QLatin1Char(' '))});
        }
    }
    return s;
}

// ---------------------------------------------------------------------------------------------
// GS1 RUS

QString nkProductUrl(const Hosts& hosts, const QString& gtin)
{
    // The host may be an internationalised name; only its host part goes to Punycode.
    QString host = hosts.nk;
    if (host.startsWith(QLatin1String("https://")))
        host = host.mid(8);
    const qsizetype cut = host.indexOf(QRegularExpression(QStringLiteral("[:/]")));
    const QString name = cut < 0 ? host : host.left(cut);
    const QString rest = cut < 0 ? QString() : host.mid(cut);
    return QStringLiteral("https://") + QString::fromLatin1(QUrl::toAce(name)) + rest + endpoint::kNkProduct +
           QStringLiteral("?gtin=") + QString::fromLatin1(QUrl::toPercentEncoding(gtin));
}

ProductInfo productInfoLines(int status, const QString& answer, const QString& headers, const QString& gtin,
                             bool withRow)
{
    ProductInfo p;
    if (status == 429) {
        const int s = retryAfterSeconds(headers);
        p.message =
            QStringLiteral("Информация по GTIN, не принадлежащих производителю, ограничена со стороны GS1\r\n"
                           "Следующий запрос будет возможен через ") +
            QString::number(s) + QStringLiteral(" сек.");
        p.clearFirst = true;
        p.lines.push_back(
            {QStringLiteral("ВНИМАНИЕ! ОГРАНИЧЕНИЕ GS1 Rus!!! СЛЕДУЮЩИЙ ЗАПРОС ВОЗМОЖЕН ЧЕРЕЗ ") +
                 QString::number(s) + QStringLiteral(" сек."),
             Ink::Red});
        return p;
    }
    if (status != 200) {
        p.message = QStringLiteral("Ошибка получения данных из GS1 rus (%1). ").arg(status) +
                    HttpStatusMessage(status);
        return p;
    }
    p.ok = true;
    p.ean = gtin.size() == 14 && gtin.startsWith(QLatin1Char('0')) ? gtin.mid(1) : gtin;
    p.clearFirst = withRow;
    if (!withRow)
        p.lines += InfoLines{{}, {}};
    p.lines.push_back({QStringLiteral("         ПОЛНАЯ ИНФОРМАЦИЯ О ТОВАРЕ ИЗ ГС1")});
    p.lines.push_back({});
    if (answer.trimmed() == QLatin1String("{}")) {
        p.lines.push_back({QStringLiteral("Глобальный код (штрих-код):         ") + gtin});
        p.lines.push_back({});
        p.lines.push_back({QStringLiteral("ГЛОБАЛЬНЫЙ КОД ТОВАРА НЕ ЗАРЕГИСТРИРОВАН В ГС1!"), Ink::Red});
        return p;
    }
    const QJsonDocument doc = parse(answer);
    const QJsonValue result = doc.object().value(QLatin1String("result"));
    if (!doc.isObject() || !result.isArray()) {
        p.ok = false;
        p.message = QStringLiteral("Ошибка в структуре принятых данных");
        return p;
    }
    for (const QJsonValue& v : result.toArray()) {
        const QJsonObject g = v.toObject();
        addLabelled(p.lines, QStringLiteral("Наименование товара:"), str(g, "good_name"), true);
        addLabelled(p.lines, QStringLiteral("ID товара в каталоге:"), str(g, "good_id"), true);
        const QJsonArray ids = g.value(QLatin1String("identified_by")).toArray();
        if (!ids.isEmpty()) {
            p.lines.push_back(
                {QStringLiteral(
                     "-----------------------  Информация о кодах товара --------------------------"),
                 Ink::Maroon});
            for (const QJsonValue& idv : ids) {
                const QJsonObject id = idv.toObject();
                addLabelled(p.lines, CodeTypeText(str(id, "type")) + QLatin1Char(':'), str(id, "value"),
                            true);
                addLabelled(p.lines, QStringLiteral("Уровень упаковки:"),
                            PackLevelText(str(id, "level")) + QLatin1Char(' ') + str(id, "multiplier") +
                                QStringLiteral(" шт."),
                            true);
            }
            p.lines.push_back({QStringLiteral("-----------------------"), Ink::Maroon});
        }
        for (const QJsonValue& av : g.value(QLatin1String("good_attrs")).toArray()) {
            const QJsonObject a = av.toObject();
            addLabelled(p.lines, str(a, "attr_name") + QLatin1Char(':'), str(a, "attr_value"), true);
        }
        p.lines.push_back({QString(77, QLatin1Char('='))});
        p.lines.push_back({});
    }
    return p;
}

ProductInfo InfoOneTovarGS1(const GisLink& link, const QString& gtin, int row, Dialogs& dialogs)
{
    const ApiResult res = link.get(nkProductUrl(link.hosts, gtin));
    ProductInfo p = productInfoLines(res.status, res.body, res.headers, gtin, row >= 0);
    if (res.status == 429)
        dialogs.warning(p.message);
    else if (!p.message.isEmpty())
        dialogs.error(p.message);
    return p;
}

QString GetNameTovarGS1(const GisLink& link, const QString& gtin)
{
    const ApiResult res = link.get(nkProductUrl(link.hosts, gtin));
    if (res.status != 200)
        return {};
    const QJsonArray result = parse(res.body).object().value(QLatin1String("result")).toArray();
    return result.isEmpty() ? QString() : str(result.last().toObject(), "good_name");
}

QString gtinForGs1Check(const QString& code, QString* refusal)
{
    if (code.size() == 18) {
        *refusal = QStringLiteral("В ГС1 rus отсутствует информация о транспортных упаковках.\r\n"
                                  "      Проверка возможна только по GTIN или штрих-коду!");
        return {};
    }
    if (code.size() == 21)
        return code.left(14);
    if (code.size() > 16)
        return code.mid(3, 13);
    return code;
}

} // namespace gismt
