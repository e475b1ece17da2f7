/*
 * Builds the introduction-into-circulation document in two forms from one IntroFields record and a
 * list of codes: an XML file written line by line, and a JSON body assembled by hand. Both
 * builders branch on f.kind; introductionBody returns empty bytes for the contract and crossborder
 * kinds. The checking helpers for the INN, the customs declaration number and TN VED codes return
 * message text, empty when the value passes. IntroductionSettings writes the kind, the TN VED code
 * and the permit fields, and reads the permit date back in the dd.MM.yyyy form it writes.
 */
#include "circulation/Introduction.h"

#include "catalogue/TnvedTree.h"
#include "codes/CodeRules.h"
#include "gismt/DocumentApi.h"

namespace circulation {

// Captions only; nothing in this code maps them to IntroKind values.
const QStringList kIntroKinds = {QStringLiteral("Производство РФ"),
                                 QStringLiteral("Контрактное производство РФ"),
                                 QStringLiteral("Получение от физических лиц"),
                                 QStringLiteral("Трансграничная торговля"),
                                 QStringLiteral("Импорт с ФТС"),
                                 QStringLiteral("Маркировка остатков")};
// A position in this list is what f.permitKind holds; permitValue turns the caption into the
// document value.
const QStringList kPermitKinds = {QStringLiteral("Сертификат соответствия"),
                                  QStringLiteral("Декларация соответствия")};
// Positions line up with countryCode's list: index 0 gives 112, 1 gives 417, 2 gives 398 and 3
// gives 051.
const QStringList kExportCountries = {QStringLiteral("Белоруссия"), QStringLiteral("Киргизия"),
                                      QStringLiteral("Казахстан"), QStringLiteral("Армения")};

namespace {

// Every line of the file, the last one included, ends with CR LF.
const QString kCrLf = QStringLiteral("\r\n");

// Element text: "&", "<" and ">" must not break the file.
QString xmlText(const QString& text)
{
    QString out = text;
    // "&" must be replaced first, or the "&" of a fresh "&lt;" would be escaped again into
    // "&amp;lt;".
    out.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    out.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    out.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return out;
}

class XmlLines
{
public:
    // indent counts spaces. The text is written as given, so callers of raw must pass markup that
    // is already escaped.
    void raw(int indent, const QString& text) { m_text += QString(indent, QLatin1Char(' ')) + text + kCrLf; }
    void element(int indent, const QString& name, const QString& value)
    {
        raw(indent, QLatin1Char('<') + name + QLatin1Char('>') + xmlText(value) + QStringLiteral("</") +
                        name + QLatin1Char('>'));
    }
    void code(int indent, const QString& name, const QString& value)
    {
        // Code values are wrapped by gismt::cdataSection instead of being escaped with xmlText.
        raw(indent, QLatin1Char('<') + name + QLatin1Char('>') + gismt::cdataSection(value) +
                        QStringLiteral("</") + name + QLatin1Char('>'));
    }
    QByteArray bytes() const { return m_text.toUtf8(); }

private:
    QString m_text;
};

QString dotted(const QDate& d)
{
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}
QString iso(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

QString member(const char* name, const QString& value)
{
    // Produces "name": followed by the value through gismt::jsonText, with no whitespace; joined
    // and array keep members in the order passed.
    return QLatin1Char('"') + QLatin1String(name) + QStringLiteral("\":") + gismt::jsonText(value);
}

QString joined(const QStringList& members)
{
    return QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
}

QString array(const char* name, const QStringList& elements)
{
    return QLatin1Char('"') + QLatin1String(name) + QStringLiteral("\":[") + elements.join(QLatin1Char(',')) +
           QLatin1Char(']');
}

} // namespace

QString permitValue(const QString& caption)
{
    if (caption == QStringLiteral("Сертификат соответствия"))
        return QStringLiteral("CONFORMITY_CERTIFICATE");
    // Two captions are accepted for a declaration, though only the second is in kPermitKinds.
    if (caption == QStringLiteral("Декларация о соответствии") ||
        caption == QStringLiteral("Декларация соответствия"))
        return QStringLiteral("CONFORMITY_DECLARATION");
    if (caption == QStringLiteral("Свидетельство о гос. регистрации"))
        return QStringLiteral("STATE_REGISTRATION_CERTIFICATE");
    // An unknown or empty caption gives an empty value, which is still written into the
    // certificate element or member.
    return {};
}

QString countryCode(int index)
{
    static const QStringList codes = {QStringLiteral("112"), QStringLiteral("417"), QStringLiteral("398"),
                                      QStringLiteral("051")};
    // value() returns empty text for any index outside 0..3.
    return codes.value(index);
}

QString introductionType(IntroKind kind)
{
    switch (kind) {
    case IntroKind::Production:
        return QStringLiteral("LP_INTRODUCE_GOODS");
    case IntroKind::Individuals:
        return QStringLiteral("LK_INDI_COMMISSIONING");
    case IntroKind::Fts:
        return QStringLiteral("LP_FTS_INTRODUCE");
    case IntroKind::Remains:
        return QStringLiteral("LP_INTRODUCE_OST");
    default:
        // The contract and crossborder kinds have no type here and get empty text.
        return {};
    }
}

bool introductionInnTooShort(const QString& inn)
{
    const qsizetype n = inn.trimmed().size();
    // True for every trimmed length other than 10 or 12, so an 11- or 13-character INN counts as
    // well.
    return n != 10 && n != 12;
}

QString introductionInnProblem(const QString& inn)
{
    // The length is checked first, so checkInn only ever sees 10 or 12 characters.
    if (introductionInnTooShort(inn))
        return QStringLiteral(
            "Для формирования файла ввода в оборот необходимо ввести корректный ИНН собственника.");
    if (!codes::checkInn(inn.trimmed()))
        return QStringLiteral("Введен некорректный ИНН собственника");
    return {};
}

QString declarationProblem(const QString& number, bool* clear)
{
    // The clear flag is optional and reset up front, so it is true only when the separators are
    // wrong.
    if (clear)
        *clear = false;
    if (number.isEmpty())
        return QStringLiteral("Необходимо заполнить номер таможенной декларации");
    // 23 = 8 + 1 + 6 + 1 + 7, as in 12345678/123456/1234567.
    if (number.size() != 23)
        return QStringLiteral(
            "  Неверная длина номера таможенной декларации!\r\nНомер должен состоять из трех блоков "
            "по 8/6/7 чисел\r\n  Введите номер в формате 12345678/123456/1234567");
    // Only the slashes at indexes 8 and 15 are checked; any other characters between them pass.
    if (number[8] != QLatin1Char('/') || number[15] != QLatin1Char('/')) {
        if (clear)
            *clear = true;
        return QStringLiteral(" Введен неверный номер таможенной декларации\r\nВведите номер в формате "
                              "12345678/123456/1234567");
    }
    return {};
}

bool tnvedKnown(const QString& code)
{
    for (const catalogue::TnvedHeading& h : catalogue::tnvedTree()) {
        // This is a substring match, so a partial code found inside a heading or leaf counts as
        // known. An empty code counts as known whenever the tree has any heading.
        if (h.text.contains(code))
            return true;
        for (const QString& leaf : h.leaves)
            if (leaf.contains(code))
                return true;
    }
    return false;
}

QString tnvedUnknownQuestion(const QString& code)
{
    return QStringLiteral(
               "ВНИМАНИЕ!!!\r\nКод ТН ВЭД, который Вы указали, не найден в справочнике.\r\nВы уверены, "
               "что хотите оставить код ") +
           code + QStringLiteral(" ?");
}

QString withXmlSuffix(const QString& chosen)
{
    // The check ignores case: "a.XML" is kept, "a" becomes "a.xml" and "a.xml.bak" becomes
    // "a.xml.bak.xml".
    return chosen.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) ? chosen
                                                                       : chosen + QStringLiteral(".xml");
}

QByteArray introductionFile(const IntroFields& f, const QStringList& codes)
{
    XmlLines x;
    const QString inn = f.participantInn.trimmed();
    // A permitKind outside kPermitKinds gives an empty caption and so an empty permit value.
    const QString permit = permitValue(kPermitKinds.value(f.permitKind));
    // Permit elements are written only when a number is given; the kind alone is not enough.
    const bool withPermit = !f.permitNumber.isEmpty();
    x.raw(0, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    QString root;
    switch (f.kind) {
    case IntroKind::Production:
        root = QStringLiteral("vvod");
        x.raw(0, QStringLiteral("<vvod action_id=\"05\" version=\"5\">"));
        x.element(2, QStringLiteral("trade_participant_inn"), inn);
        x.element(2, QStringLiteral("producer_inn"), inn);
        x.element(2, QStringLiteral("owner_inn"), inn);
        // Production and individuals write dates as dd.MM.yyyy; crossborder and FTS use
        // yyyy-MM-dd.
        x.element(2, QStringLiteral("product_date"), dotted(f.date));
        x.raw(2, QStringLiteral("<production_order>OWN_PRODUCTION</production_order>"));
        break;
    case IntroKind::Contract:
        root = QStringLiteral("vvod_contract_production");
        x.raw(0, QStringLiteral("<vvod_contract_production action_id=\"5.2\" version=\"3\">"));
        x.element(2, QStringLiteral("producer_inn"), inn);
        x.element(2, QStringLiteral("owner_inn"), inn);
        break;
    case IntroKind::Individuals:
        root = QStringLiteral("vvod_individuals");
        x.raw(0, QStringLiteral("<vvod_individuals action_id=\"5.3\" version=\"3\">"));
        x.element(2, QStringLiteral("trade_participant_inn"), inn);
        x.element(2, QStringLiteral("product_receiving_date"), dotted(f.date));
        break;
    case IntroKind::Crossborder:
        root = QStringLiteral("introduce_crossborder");
        x.raw(0, QStringLiteral("<introduce_crossborder version=\"3\">"));
        x.element(2, QStringLiteral("trade_participant_inn"), inn);
        x.element(2, QStringLiteral("sender_tax_number"), f.exporterInn);
        x.element(2, QStringLiteral("exporter_name"), f.exporterName);
        x.element(2, QStringLiteral("country_oksm"), countryCode(f.country));
        x.element(2, QStringLiteral("import_date"), iso(f.date));
        x.element(2, QStringLiteral("primary_document_number"), f.primaryDoc);
        x.element(2, QStringLiteral("primary_document_date"), iso(f.primaryDocDate));
        break;
    case IntroKind::Fts:
        root = QStringLiteral("vvod_import_fts");
        x.raw(0, QStringLiteral("<vvod_import_fts version=\"1\">"));
        x.element(2, QStringLiteral("trade_participant_inn"), inn);
        x.element(2, QStringLiteral("declaration_number"), f.declaration);
        x.element(2, QStringLiteral("declaration_date"), iso(f.declarationDate));
        break;
    case IntroKind::Remains:
        root = QStringLiteral("vvod_ostatky");
        x.raw(0, QStringLiteral("<vvod_ostatky version=\"2\" action_id=\"5.4\">"));
        x.element(2, QStringLiteral("trade_participant_inn"), inn);
        break;
    }
    x.raw(2, QStringLiteral("<products_list>"));
    for (const QString& code : codes) {
        // An 18-character code is written as kitu. Other codes become kit, or ki for crossborder;
        // the remaining kinds always use ki whatever the length.
        const bool pack = code.size() == 18;
        x.raw(4, QStringLiteral("<product>"));
        switch (f.kind) {
        case IntroKind::Production:
            x.code(6, pack ? QStringLiteral("kitu") : QStringLiteral("kit"), code);
            x.element(6, QStringLiteral("product_date"), dotted(f.date));
            x.element(6, QStringLiteral("tnved_code"), f.tnved);
            if (withPermit) {
                x.element(6, QStringLiteral("certificate_type"), permit);
                x.element(6, QStringLiteral("certificate_number"), f.permitNumber);
                x.element(6, QStringLiteral("certificate_date"), dotted(f.permitDate));
            }
            break;
        case IntroKind::Individuals:
            x.code(6, pack ? QStringLiteral("kitu") : QStringLiteral("kit"), code);
            x.element(6, QStringLiteral("product_receiving_date"), dotted(f.date));
            break;
        case IntroKind::Crossborder:
            x.code(6, pack ? QStringLiteral("kitu") : QStringLiteral("ki"), code);
            x.element(6, QStringLiteral("tnved_code"), f.tnved);
            // Cost and VAT are always written as 0.
            x.raw(6, QStringLiteral("<cost>0</cost>"));
            x.raw(6, QStringLiteral("<vat_value>0</vat_value>"));
            if (withPermit) {
                x.element(6, QStringLiteral("certificate_type"), permit);
                x.element(6, QStringLiteral("certificate_number"), f.permitNumber);
                x.element(6, QStringLiteral("certificate_date"), iso(f.permitDate));
            }
            break;
        // Contract, FTS and remains products carry only the code.
        default:
            x.code(6, QStringLiteral("ki"), code);
            break;
        }
        x.raw(4, QStringLiteral("</product>"));
    }
    x.raw(2, QStringLiteral("</products_list>"));
    // The closing tag uses the root name chosen in the first switch, so it always pairs with the
    // opening line.
    x.raw(0, QStringLiteral("</") + root + QLatin1Char('>'));
    return x.bytes();
}

QByteArray introductionBody(const IntroFields& f, const QStringList& codes)
{
    const QString inn = f.participantInn.trimmed();
    QStringList products;
    switch (f.kind) {
    case IntroKind::Production: {
        // The JSON body uses ISO dates, unlike the dd.MM.yyyy dates the XML file writes for the
        // same kind.
        const QString date = iso(f.date);
        for (const QString& code : codes) {
            QStringList m = {member("production_date", date), member("uit_code", code),
                             member("tnved_code", f.tnved), member("producer_inn", inn),
                             member("owner_inn", inn)};
            if (!f.permitNumber.isEmpty())
                m << member("certificate_document", permitValue(kPermitKinds.value(f.permitKind)))
                  << member("certificate_document_number", f.permitNumber)
                  << member("certificate_document_date", iso(f.permitDate));
            products << joined(m);
        }
        const QString body = joined(
            {member("participant_inn", inn), member("production_date", date), member("producer_inn", inn),
             member("owner_inn", inn), member("production_type", QStringLiteral("OWN_PRODUCTION")),
             member("doc_type", QStringLiteral("Promotion_Inform_Selfmade")), array("products", products)});
        // This document travels without any blank or line break, inside values too.
        QByteArray bytes = body.toUtf8();
        // The removal runs over the whole body, so a permit number containing spaces loses them
        // too.
        bytes.removeIf([](char c) { return c == ' ' || c == '\r' || c == '\n'; });
        return bytes;
    }
    case IntroKind::Individuals: {
        // The stamp is the chosen date plus f.now's time to milliseconds, then 'Z'
        // (yyyy-MM-ddThh:mm:ss.zzzZ). The same stamp goes in the head and in every product.
        const QString stamp = iso(f.date) + QLatin1Char('T') +
                              f.now.toString(QStringLiteral("hh:mm:ss.zzz")) + QLatin1Char('Z');
        for (const QString& code : codes) {
            QStringList m = {member("uit", code), member("product_receiving_date", stamp)};
            // productName is added only when given, so the member is absent rather than empty.
            if (!f.productName.isEmpty())
                m << member("productName", f.productName);
            products << joined(m);
        }
        return joined({member("participant_inn", inn), member("product_receiving_date", stamp),
                       array("products_list", products)})
            .toUtf8();
    }
    case IntroKind::Fts:
        for (const QString& code : codes)
            products << joined({member("cis", code), member("packType", QStringLiteral("UNIT"))});
        return joined({member("trade_participant_inn", inn), member("declaration_number", f.declaration),
                       member("declaration_date", dotted(f.declarationDate)),
                       array("products_list", products)})
            .toUtf8();
    case IntroKind::Remains:
        for (const QString& code : codes)
            products << joined({member("ki", code)});
        // Remains puts products_list before the INN, while the other bodies start with the INN.
        return joined({array("products_list", products), member("trade_participant_inn", inn)}).toUtf8();
    // Contract and crossborder have no JSON body.
    default:
        return {};
    }
}

QDate IntroductionSettings::permitDate() const
{
    // Yields an invalid QDate when Sert_D is missing or not in the dd.MM.yyyy form that store
    // writes.
    return QDate::fromString(text(QStringLiteral("Sert_D")), QStringLiteral("dd.MM.yyyy"));
}

bool IntroductionSettings::store(const IntroFields& f)
{
    // && stops early: if VidVvod fails to store, TNVED is not written at all.
    bool ok = setInteger(QStringLiteral("VidVvod"), int(f.kind)) && setText(QStringLiteral("TNVED"), f.tnved);
    if (!f.permitNumber.isEmpty())
        ok = setText(QStringLiteral("Sert_N"), f.permitNumber) &&
             setText(QStringLiteral("Sert_D"), dotted(f.permitDate)) &&
             setInteger(QStringLiteral("Sert_T"), f.permitKind) && ok;
    return ok;
}

} // namespace circulation
