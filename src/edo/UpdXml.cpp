#include "edo/UpdXml.h"

#include "core/Cp1251.h"
#include "edo/Money.h"

#include <QUuid>

namespace edo {

namespace {

const QString kDocName = QStringLiteral(
    "Счет-фактура и документ об отгрузке товаров (выполнении работ), передаче имущественных прав "
    "(документ об оказании услуг)");
const QString kFactText = QStringLiteral(
    "Документ об отгрузке товаров (выполнении работ), передаче имущественных прав (документ об "
    "оказании услуг)");

QString dmy(const QDate& d)
{
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

QString money(qint64 k)
{
    return kopecksText(k, QLatin1Char('.'));
}

// Writes elements one per line; attributes are added in call order.
class Writer
{
public:
    Writer() { m_text = QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"); }

    Writer& open(const QString& name)
    {
        closeTag();
        m_text += QString(m_stack.size(), QLatin1Char(' ')) + QLatin1Char('<') + name;
        m_stack.push_back(name);
        m_tagOpen = true;
        m_hasChildren.push_back(false);
        return *this;
    }
    Writer& attr(const QString& name, const QString& value)
    {
        m_text += QLatin1Char(' ') + name + QStringLiteral("=\"") + xmlText(value) + QLatin1Char('"');
        return *this;
    }
    // Only when the value (trimmed) is not empty.
    Writer& optAttr(const QString& name, const QString& value)
    {
        if (!value.trimmed().isEmpty())
            attr(name, value.trimmed());
        return *this;
    }
    // An element with text content on one line.
    void textElement(const QString& name, const QString& value)
    {
        open(name);
        m_text += QLatin1Char('>') + xmlText(value) + QStringLiteral("</") + name + QStringLiteral(">\n");
        m_tagOpen = false;
        m_stack.pop_back();
        m_hasChildren.pop_back();
        markChild();
    }
    // Closes the innermost element; explicit writes "<x ...></x>" even without children.
    void close(bool explicitEnd = false)
    {
        const QString name = m_stack.back();
        m_stack.pop_back();
        const bool children = m_hasChildren.back();
        m_hasChildren.pop_back();
        if (m_tagOpen && !children) {
            m_text +=
                explicitEnd ? QStringLiteral("></") + name + QStringLiteral(">\n") : QStringLiteral("/>\n");
            m_tagOpen = false;
        } else {
            m_text += QString(m_stack.size(), QLatin1Char(' ')) + QStringLiteral("</") + name +
                      QStringLiteral(">\n");
        }
        markChild();
    }
    QString text() const { return m_text; }

private:
    void closeTag()
    {
        if (m_tagOpen) {
            m_text += QStringLiteral(">\n");
            m_tagOpen = false;
        }
        markChild();
    }
    void markChild()
    {
        if (!m_hasChildren.isEmpty())
            m_hasChildren.back() = true;
    }

    QString m_text;
    QStringList m_stack;
    QList<bool> m_hasChildren;
    bool m_tagOpen = false;
};

void fio(Writer& w, const QString& surname, const QString& name, const QString& patronymic)
{
    w.open(QStringLiteral("ФИО"))
        .attr(QStringLiteral("Фамилия"), surname.trimmed())
        .attr(QStringLiteral("Имя"), name.trimmed())
        .optAttr(QStringLiteral("Отчество"), patronymic);
    w.close();
}

QString twoDigitRegion(const QString& code)
{
    const QString c = code.trimmed();
    return c.size() == 1 ? QLatin1Char('0') + c : c;
}

bool regionCodeUsable(const QString& code)
{
    const QString c = code.trimmed();
    if (c.isEmpty() || c.size() > 2)
        return false;
    for (QChar ch : c)
        if (ch < u'0' || ch > u'9')
            return false;
    return true;
}

void address(Writer& w, const Party& p, bool v503)
{
    w.open(QStringLiteral("Адрес"));
    // The official 5.03 schema requires a region code with its name in АдрРФ: without a usable
    // code the address goes as text, which the operator accepts.
    const bool asText = p.addressAsLine || p.partsMissing() || (v503 && !regionCodeUsable(p.regionCode));
    if (asText) {
        w.open(QStringLiteral("АдрИнф"));
        if (v503)
            w.attr(QStringLiteral("НаимСтран"), QStringLiteral("РОССИЯ"));
        w.attr(QStringLiteral("КодСтр"), QStringLiteral("643"))
            .attr(QStringLiteral("АдрТекст"), p.addressLine.trimmed());
        w.close();
    } else {
        w.open(QStringLiteral("АдрРФ"));
        if (p.index.trimmed().size() == 6)
            w.attr(QStringLiteral("Индекс"), p.index.trimmed());
        if (regionCodeUsable(p.regionCode))
            w.attr(QStringLiteral("КодРегион"), twoDigitRegion(p.regionCode));
        if (v503) {
            QString region = p.region.trimmed();
            if (region.isEmpty())
                region = regionName(p.regionCode.trimmed().toInt());
            w.optAttr(QStringLiteral("НаимРегион"), region);
        }
        w.optAttr(QStringLiteral("Район"), p.district)
            .optAttr(QStringLiteral("Город"), p.city)
            .optAttr(QStringLiteral("НаселПункт"), p.settlement)
            .optAttr(QStringLiteral("Улица"), p.street)
            .optAttr(QStringLiteral("Дом"), p.house)
            .optAttr(QStringLiteral("Корпус"), p.block)
            .optAttr(QStringLiteral("Кварт"), p.flat);
        w.close();
    }
    w.close();
}

// ИдСв of a party: СвИП for an entrepreneur, СвЮЛУч for an organisation. The seller of 5.03
// also carries ОГРНИП and names the organisation before its INN.
void partyId(Writer& w, const Party& p, bool seller503)
{
    w.open(QStringLiteral("ИдСв"));
    if (p.entrepreneur()) {
        w.open(QStringLiteral("СвИП")).attr(QStringLiteral("ИННФЛ"), p.inn.trimmed());
        if (seller503)
            w.optAttr(QStringLiteral("ОГРНИП"), p.ogrn);
        fio(w, p.surname, p.firstName, p.patronymic);
    } else {
        w.open(QStringLiteral("СвЮЛУч"));
        if (seller503)
            w.attr(QStringLiteral("НаимОрг"), p.name.trimmed());
        w.attr(QStringLiteral("ИННЮЛ"), p.inn.trimmed()).optAttr(QStringLiteral("КПП"), p.kpp);
        if (!seller503)
            w.attr(QStringLiteral("НаимОрг"), p.name.trimmed());
    }
    w.close();
    w.close();
}

void party(Writer& w, const QString& element, const Party& p, bool seller, bool v503)
{
    w.open(element);
    partyId(w, p, seller && v503);
    address(w, p, v503);
    w.close();
}

struct TurnoverCode
{
    QString text;
    QString code;
};

// СпОбстФДОП of 5.03, ОбстФормСЧФ of 5.01; entries of the list without one write nothing.
const QList<TurnoverCode>& turnoverCodes(bool v501)
{
    static const QList<TurnoverCode> v503 = {
        {QStringLiteral("Передача агенту"), QStringLiteral("00005")},
        {QStringLiteral("Возврат от агента"), QStringLiteral("00006")},
        {QStringLiteral("Возврат от покупателя Продавцу"), QStringLiteral("00009")},
        {QStringLiteral("Передача на хранение"), QStringLiteral("00030")},
        {QStringLiteral("Возврат с хранения"), QStringLiteral("00031")}};
    static const QList<TurnoverCode> old = {
        {QStringLiteral("Передача агенту"), QStringLiteral("4")},
        {QStringLiteral("Возврат от агента"), QStringLiteral("5")},
        {QStringLiteral("Закупка через агента"), QStringLiteral("6")},
        {QStringLiteral("Возврат закупки через агента"), QStringLiteral("7")},
        {QStringLiteral("Возврат от Покупателя Продавцу"), QStringLiteral("8")}};
    return v501 ? old : v503;
}

QString turnoverCode(bool v501, const QString& t)
{
    for (const TurnoverCode& e : turnoverCodes(v501))
        if (e.text == t)
            return e.code;
    return {};
}

QString turnoverCode503(const QString& t)
{
    return turnoverCode(false, t);
}

QString turnoverCode501(const QString& t)
{
    return turnoverCode(true, t);
}

// The line's codes: a transport-pack code as the ИдентТрансУпак of its own element, pack codes
// and item codes each in one element of their own (the schema lets one element hold only one
// of the two kinds).
void lineCodes(Writer& w, const UpdLine& l)
{
    QStringList packs, items;
    for (const QString& raw : l.codes) {
        const QString code = listedCode(raw);
        if (code.isEmpty())
            continue;
        if (code.size() == 18) {
            w.open(QStringLiteral("НомСредИдентТов")).attr(QStringLiteral("ИдентТрансУпак"), code);
            w.close();
        } else if (code.size() == 25 && l.packType != QLatin1String("UNIT")) {
            packs << code;
        } else {
            items << code;
        }
    }
    if (!packs.isEmpty()) {
        w.open(QStringLiteral("НомСредИдентТов"));
        for (const QString& c : packs)
            w.textElement(QStringLiteral("НомУпак"), c);
        w.close();
    }
    if (!items.isEmpty()) {
        w.open(QStringLiteral("НомСредИдентТов"));
        for (const QString& c : items)
            w.textElement(QStringLiteral("КИЗ"), c);
        w.close();
    }
}

void lineVat(Writer& w, const UpdLine& l)
{
    w.open(QStringLiteral("СумНал"));
    if (l.rate.trimmed() == QStringLiteral("без НДС"))
        w.textElement(QStringLiteral("БезНДС"), QStringLiteral("без НДС"));
    else
        w.textElement(QStringLiteral("СумНал"), money(l.vat));
    w.close();
}

void excise(Writer& w)
{
    w.open(QStringLiteral("Акциз"));
    w.textElement(QStringLiteral("БезАкциз"), QStringLiteral("без акциза"));
    w.close();
}

void table(Writer& w, const UpdDocument& doc, bool v503)
{
    w.open(QStringLiteral("ТаблСчФакт"));
    int number = 0;
    for (const UpdLine& l : doc.lines) {
        ++number;
        const UnitCode unit = unitCode(l.unit);
        w.open(QStringLiteral("СведТов"))
            .attr(QStringLiteral("НомСтр"), QString::number(number))
            .attr(QStringLiteral("НаимТов"), l.name.trimmed())
            .attr(QStringLiteral("ОКЕИ_Тов"), unit.code);
        if (v503)
            w.attr(QStringLiteral("НаимЕдИзм"), unit.name);
        w.attr(QStringLiteral("КолТов"), milliText(l.quantity, QLatin1Char('.')));
        if (!v503 || l.price != 0)
            w.attr(QStringLiteral("ЦенаТов"), money(l.price));
        w.attr(QStringLiteral("СтТовБезНДС"), money(l.cost))
            .attr(QStringLiteral("НалСт"), l.rate.trimmed())
            .attr(QStringLiteral("СтТовУчНал"), money(l.total));
        if (v503) {
            w.open(QStringLiteral("ДопСведТов")).attr(QStringLiteral("ПрТовРаб"), QStringLiteral("1"));
            lineCodes(w, l);
            w.close();
            excise(w);
            lineVat(w, l);
        } else {
            excise(w);
            lineVat(w, l);
            w.open(QStringLiteral("ДопСведТов"))
                .attr(QStringLiteral("ПрТовРаб"), QStringLiteral("1"))
                .attr(QStringLiteral("НаимЕдИзм"), QStringLiteral("шт"));
            lineCodes(w, l);
            w.close();
        }
        w.close();
    }
    w.open(QStringLiteral("ВсегоОпл"))
        .attr(QStringLiteral("СтТовБезНДСВсего"), money(doc.totalCost()))
        .attr(QStringLiteral("СтТовУчНалВсего"), money(doc.totalWithVat()));
    w.open(QStringLiteral("СумНалВсего"));
    if (doc.totalVat() == 0)
        w.textElement(QStringLiteral("БезНДС"), QStringLiteral("без НДС"));
    else
        w.textElement(QStringLiteral("СумНал"), money(doc.totalVat()));
    w.close();
    w.close();
    w.close();
}

void withdrawal(Writer& w, const UpdHeader& h)
{
    if (h.withdrawal < 1 || h.withdrawal > 4)
        return;
    w.open(QStringLiteral("ИнфПолФХЖ1"));
    w.open(QStringLiteral("ТекстИнф"))
        .attr(QStringLiteral("Идентиф"), QStringLiteral("СвВыбытияМАРК"))
        .attr(QStringLiteral("Значен"), QString::number(h.withdrawal));
    w.close();
    w.close();
}

QString function(const UpdHeader& h)
{
    return h.kind == DocKind::Primary ? QStringLiteral("ДОП") : QStringLiteral("СЧФДОП");
}

// The end of СвСчФакт (the turnover circumstance of a primary document, the withdrawal note),
// the table, and the opening of СвПродПер/СвПер, left open for its attributes and children.
Writer& invoiceEnd(Writer& w, const UpdDocument& doc, bool v503)
{
    const UpdHeader& h = doc.header;
    const QString turnover = v503 ? turnoverCode503(h.turnover) : turnoverCode501(h.turnover);
    if (h.kind == DocKind::Primary && !turnover.isEmpty()) {
        w.open(QStringLiteral("ДопСвФХЖ1"))
            .attr(v503 ? QStringLiteral("СпОбстФДОП") : QStringLiteral("ОбстФормСЧФ"), turnover);
        w.close();
    }
    withdrawal(w, h);
    w.close(); // СвСчФакт
    table(w, doc, v503);
    w.open(QStringLiteral("СвПродПер"));
    return w.open(QStringLiteral("СвПер")).attr(QStringLiteral("СодОпер"), QStringLiteral("Товары переданы"));
}

void build503(Writer& w, const UpdDocument& doc, const QDateTime& now, const QString& id)
{
    const UpdHeader& h = doc.header;
    w.open(QStringLiteral("Файл"))
        .attr(QStringLiteral("ИдФайл"), id)
        .attr(QStringLiteral("ВерсФорм"), QStringLiteral("5.03"))
        .attr(QStringLiteral("ВерсПрог"), QStringLiteral("Tarvenkol"));
    w.open(QStringLiteral("Документ"))
        .attr(QStringLiteral("КНД"), QStringLiteral("1115131"))
        .attr(QStringLiteral("Функция"), function(h))
        .attr(QStringLiteral("ПоФактХЖ"), kFactText)
        .attr(QStringLiteral("НаимДокОпр"), kDocName)
        .attr(QStringLiteral("ДатаИнфПр"), dmy(now.date()))
        .attr(QStringLiteral("ВремИнфПр"), now.time().toString(QStringLiteral("hh.mm.ss")));
    w.open(QStringLiteral("СвСчФакт"))
        .attr(QStringLiteral("НомерДок"), h.number.trimmed())
        .attr(QStringLiteral("ДатаДок"), dmy(h.date));
    party(w, QStringLiteral("СвПрод"), doc.seller, true, true);
    w.open(QStringLiteral("ГрузОт"));
    party(w, QStringLiteral("ГрузОтпр"), doc.seller, true, true);
    w.close();
    party(w, QStringLiteral("ГрузПолуч"), doc.buyer, false, true);
    if (h.kind == DocKind::InvoiceAndPrimary) {
        w.open(QStringLiteral("ДокПодтвОтгрНом"))
            .attr(QStringLiteral("РеквНаимДок"), kDocName)
            .attr(QStringLiteral("РеквНомерДок"), h.number.trimmed())
            .attr(QStringLiteral("РеквДатаДок"), dmy(h.date));
        w.close();
    }
    party(w, QStringLiteral("СвПокуп"), doc.buyer, false, true);
    w.open(QStringLiteral("ДенИзм"))
        .attr(QStringLiteral("КодОКВ"), QStringLiteral("643"))
        .attr(QStringLiteral("НаимОКВ"), QStringLiteral("Российский рубль"));
    w.close();
    invoiceEnd(w, doc, true).attr(QStringLiteral("ДатаПер"), dmy(h.basisDate));
    if (!h.basisNumber.trimmed().isEmpty()) {
        w.open(QStringLiteral("ОснПер"))
            .attr(QStringLiteral("РеквНаимДок"), h.basisName.trimmed())
            .attr(QStringLiteral("РеквНомерДок"), h.basisNumber.trimmed())
            .attr(QStringLiteral("РеквДатаДок"), dmy(h.basisDate));
        w.close(true);
    } else {
        w.textElement(QStringLiteral("БезДокОснПер"), QStringLiteral("1"));
    }
    w.close();
    w.close();
    w.open(QStringLiteral("Подписант"))
        .optAttr(QStringLiteral("Должн"), doc.signer.post)
        .attr(QStringLiteral("ТипПодпис"), QStringLiteral("1"))
        .attr(QStringLiteral("СпосПодтПолном"), QStringLiteral("6"));
    fio(w, doc.signer.surname, doc.signer.name, doc.signer.patronymic);
    w.close();
    w.close(); // Документ
    w.close(); // Файл
}

void build501(Writer& w, const UpdDocument& doc, const QDateTime& now, const QString& id)
{
    const UpdHeader& h = doc.header;
    const Party& s = doc.seller;
    w.open(QStringLiteral("Файл"))
        .attr(QStringLiteral("ИдФайл"), id)
        .attr(QStringLiteral("ВерсФорм"), QStringLiteral("5.01"))
        .attr(QStringLiteral("ВерсПрог"), QStringLiteral("Tarvenkol"));
    w.open(QStringLiteral("СвУчДокОбор"))
        .attr(QStringLiteral("ИдОтпр"), s.edoId.trimmed())
        .attr(QStringLiteral("ИдПол"), doc.buyer.edoId.trimmed());
    w.open(QStringLiteral("СвОЭДОтпр"))
        .attr(QStringLiteral("НаимОрг"), QStringLiteral("ООО \"Оператор-ЦРПТ\""))
        .attr(QStringLiteral("ИННЮЛ"), QStringLiteral("7731376812"))
        .attr(QStringLiteral("ИдЭДО"), QStringLiteral("2LT"));
    w.close();
    w.close();
    w.open(QStringLiteral("Документ"))
        .attr(QStringLiteral("КНД"), QStringLiteral("1115131"))
        .attr(QStringLiteral("Функция"), function(h))
        .attr(QStringLiteral("ПоФактХЖ"), kFactText)
        .attr(QStringLiteral("НаимДокОпр"), kDocName)
        .attr(QStringLiteral("ДатаИнфПр"), dmy(now.date()))
        .attr(QStringLiteral("ВремИнфПр"), now.time().toString(QStringLiteral("hh.mm.ss")))
        .attr(QStringLiteral("НаимЭконСубСост"),
              s.name.trimmed() + QStringLiteral(", ИНН: ") + s.inn.trimmed());
    w.open(QStringLiteral("СвСчФакт"))
        .attr(QStringLiteral("НомерСчФ"), h.number.trimmed())
        .attr(QStringLiteral("ДатаСчФ"), dmy(h.date))
        .attr(QStringLiteral("КодОКВ"), QStringLiteral("643"));
    party(w, QStringLiteral("СвПрод"), s, true, false);
    w.open(QStringLiteral("ГрузОт"));
    w.textElement(QStringLiteral("ОнЖе"), QStringLiteral("он же"));
    w.close();
    party(w, QStringLiteral("ГрузПолуч"), doc.buyer, false, false);
    party(w, QStringLiteral("СвПокуп"), doc.buyer, false, false);
    invoiceEnd(w, doc, false);
    if (!h.basisNumber.trimmed().isEmpty())
        w.open(QStringLiteral("ОснПер"))
            .attr(QStringLiteral("ДатаОсн"), dmy(h.basisDate))
            .attr(QStringLiteral("НомОсн"), h.basisNumber.trimmed())
            .attr(QStringLiteral("НаимОсн"), h.basisName.trimmed());
    else
        w.open(QStringLiteral("ОснПер"))
            .attr(QStringLiteral("НаимОсн"), QStringLiteral("Без документа-основания"));
    w.close();
    w.close();
    w.close();
    w.open(QStringLiteral("Подписант")).attr(QStringLiteral("ОблПолн"), QStringLiteral("5"));
    if (s.entrepreneur()) {
        w.attr(QStringLiteral("Статус"), QStringLiteral("4"))
            .attr(QStringLiteral("ОснПолн"), s.ogrn.trimmed().size() == 15
                                                 ? s.ogrn.trimmed()
                                                 : QStringLiteral("Должностные обязанности"));
        w.open(QStringLiteral("ИП"))
            .attr(QStringLiteral("ИННФЛ"), s.inn.trimmed())
            .optAttr(QStringLiteral("СвГосРегИП"), s.ogrn);
    } else {
        w.attr(QStringLiteral("Статус"), QStringLiteral("1"))
            .attr(QStringLiteral("ОснПолн"), QStringLiteral("Должностные обязанности"));
        w.open(QStringLiteral("ЮЛ"))
            .attr(QStringLiteral("ИННЮЛ"), s.inn.trimmed())
            .attr(QStringLiteral("НаимОрг"), s.name.trimmed())
            .optAttr(QStringLiteral("Должн"), doc.signer.post);
    }
    fio(w, doc.signer.surname, doc.signer.name, doc.signer.patronymic);
    w.close();
    w.close(); // Подписант
    w.close(); // Документ
    w.close(); // Файл
}

} // namespace

QString xmlText(const QString& value)
{
    QString s = value;
    s.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    s.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    s.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    s.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    s.replace(QLatin1Char('\''), QStringLiteral("&apos;"));
    return s;
}

QString listedCode(const QString& code)
{
    QString c = code;
    const qsizetype gs = c.indexOf(QChar(0x1D));
    if (gs >= 0)
        c.truncate(gs);
    c = c.trimmed();
    if (c.size() > 22 && c.at(0) == u'(' && c.at(3) == u')' && c.at(18) == u'(' && c.at(21) == u')') {
        c.remove(21, 1);
        c.remove(18, 1);
        c.remove(3, 1);
        c.remove(0, 1);
    }
    return c;
}

QString fileId(const UpdDocument& doc, const QString& guid)
{
    const QString ids = doc.buyer.edoId.trimmed() + QLatin1Char('_') + doc.seller.edoId.trimmed() +
                        QLatin1Char('_') + doc.header.date.toString(QStringLiteral("yyyyMMdd")) +
                        QLatin1Char('_') + guid;
    if (doc.header.format == QLatin1String("5.01"))
        return QStringLiteral("ON_NSCHFDOPPRMARK_") + ids;
    return QStringLiteral("ON_NSCHFDOPPR_") + ids + QStringLiteral("_0_1_0_1_0_00");
}

QString turnoverOfCode(const QString& format, const QString& code)
{
    for (const TurnoverCode& e : turnoverCodes(format == QLatin1String("5.01")))
        if (e.code == code.trimmed())
            return e.text;
    return {};
}

QString newFileGuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

UpdFile buildUpdXml(const UpdDocument& doc, const QDateTime& now, const QString& guid)
{
    const QString id = fileId(doc, guid);
    Writer w;
    if (doc.header.format == QLatin1String("5.01"))
        build501(w, doc, now, id);
    else
        build503(w, doc, now, id);
    UpdFile f;
    f.fileName = id + QStringLiteral(".xml");
    f.text = w.text();
    f.bytes = cp1251::encode(f.text);
    return f;
}

} // namespace edo
