#include "edo/EdoDocument.h"

#include "codes/CodeTable.h"
#include "core/Cp1251.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace edo {

namespace {

QString attr(const QXmlStreamAttributes& a, const char16_t* name)
{
    return a.value(QString::fromUtf16(name)).toString();
}

bool has(const QXmlStreamAttributes& a, const char16_t* name)
{
    return a.hasAttribute(QString::fromUtf16(name));
}

QString joined(const QStringList& parts)
{
    QStringList kept;
    for (const QString& p : parts)
        if (!p.trimmed().isEmpty())
            kept << p.trimmed();
    return kept.join(QLatin1Char(' '));
}

// What one party element (СвПрод, СвПокуп) holds while it is read.
struct PartyReader
{
    explicit PartyReader(ViewParty& p) : party(p) {}
    ViewParty& party;
    QString surname, name, patronymic;
    QString region, index, city, street, house, flat;
    QString addressText;

    void read(const QXmlStreamReader& x)
    {
        const QXmlStreamAttributes a = x.attributes();
        const QStringView el = x.name();
        Party& p = party.details;
        if (el == u"СвЮЛУч" || el == u"СвЮЛ") {
            party.name = attr(a, u"НаимОрг");
            party.innKpp = attr(a, u"ИННЮЛ");
            if (has(a, u"КПП"))
                party.innKpp += QLatin1Char('/') + attr(a, u"КПП");
            p.inn = attr(a, u"ИННЮЛ");
            p.kpp = attr(a, u"КПП");
            p.name = party.name;
        } else if (el == u"СвИП") {
            party.innKpp = attr(a, u"ИННФЛ");
            p.inn = party.innKpp;
            p.ogrn = attr(a, u"ОГРНИП");
        } else if (el == u"ФИО") {
            surname = attr(a, u"Фамилия");
            name = attr(a, u"Имя");
            patronymic = attr(a, u"Отчество");
            p.surname = surname;
            p.firstName = name;
            p.patronymic = patronymic;
        } else if (el == u"АдрРФ") {
            region = attr(a, u"КодРегион");
            index = attr(a, u"Индекс");
            city = attr(a, u"Город");
            street = attr(a, u"Улица");
            house = attr(a, u"Дом");
            flat = attr(a, u"Кварт");
            p.index = index;
            p.regionCode = region;
            p.region = attr(a, u"НаимРегион");
            p.district = attr(a, u"Район");
            p.city = city;
            p.settlement = attr(a, u"НаселПункт");
            p.street = street;
            p.house = house;
            p.block = attr(a, u"Корпус");
            p.flat = flat;
        } else if (el == u"АдрИнф") {
            p.addressAsLine = true;
            if (has(a, u"НаимСтран"))
                p.country = attr(a, u"НаимСтран");
        }
        if (has(a, u"АдрТекст"))
            addressText = attr(a, u"АдрТекст");
    }

    void finish()
    {
        if (party.name.isEmpty())
            party.name = joined({surname, name, patronymic});
        party.details.name = party.name;
        compose();
        party.details.addressLine = party.address;
    }

    void compose()
    {
        if (!addressText.isEmpty()) {
            party.address = addressText;
            return;
        }
        if (region.isEmpty() && index.isEmpty() && city.isEmpty() && street.isEmpty() && house.isEmpty())
            return;
        QString text = viewRegionName(region.toInt());
        if (!index.isEmpty())
            text += QStringLiteral(", ") + index;
        if (!city.isEmpty())
            text += QStringLiteral(", ") + city;
        if (!street.isEmpty())
            text += QStringLiteral(", ул. ") + street;
        if (!house.isEmpty())
            text += QStringLiteral(", д.") + house;
        if (!flat.isEmpty())
            text += QStringLiteral(", к.") + flat;
        party.address = text;
    }
};

// What the UPD window shows beyond the viewer: turnover, withdrawal, basis, signer.
template <class Inside> void readDetails(ViewDocument& d, const QXmlStreamReader& x, const Inside& inside)
{
    const QXmlStreamAttributes a = x.attributes();
    const QStringView el = x.name();
    if (el == u"ДопСвФХЖ1") {
        d.turnoverCode = has(a, u"СпОбстФДОП") ? attr(a, u"СпОбстФДОП") : attr(a, u"ОбстФормСЧФ");
    } else if (el == u"ТекстИнф" && attr(a, u"Идентиф") == u"СвВыбытияМАРК") {
        d.withdrawal = attr(a, u"Значен");
    } else if (el == u"СвПер" && inside(u"СвПродПер")) {
        d.transferDate = attr(a, u"ДатаПер");
    } else if (el == u"ОснПер" && inside(u"СвПродПер")) {
        // 5.02 and 5.03 name the basis by Рекв… attributes, 5.01 by …Осн.
        const bool rekv = has(a, u"РеквНаимДок") || has(a, u"РеквНомерДок");
        d.basisName = attr(a, rekv ? u"РеквНаимДок" : u"НаимОсн");
        d.basisNumber = attr(a, rekv ? u"РеквНомерДок" : u"НомОсн");
        d.basisDate = attr(a, rekv ? u"РеквДатаДок" : u"ДатаОсн");
    } else if (inside(u"Подписант")) {
        if (has(a, u"Должн"))
            d.signer.post = attr(a, u"Должн");
        if (el == u"ФИО")
            d.signer = {d.signer.post, attr(a, u"Фамилия"), attr(a, u"Имя"), attr(a, u"Отчество")};
    }
}

} // namespace

QString amountCell(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? QString::asprintf("%9.2f", v) : text;
}

QString ViewDocument::caption(bool invoiceByType) const
{
    QString c = invoice() || invoiceByType ? QStringLiteral("  Счет-фактура № ")
                                           : QStringLiteral("  Товарная накладная № ");
    return c + number + QStringLiteral(" от ") + date;
}

QList<CodeEntry> ViewDocument::codes() const
{
    QList<CodeEntry> entries;
    for (const ViewLine& l : lines)
        for (const QString& code : l.codes)
            entries.append({l.number.toInt(), code, l.name, l.price});
    return entries;
}

int ViewDocument::codeCount() const
{
    int n = 0;
    for (const ViewLine& l : lines)
        n += int(l.codes.size());
    return n;
}

QString documentText(const QByteArray& bytes)
{
    // The declaration is ASCII in both encodings.
    static const QRegularExpression declared(QStringLiteral(R"(^\s*<\?xml[^>]*encoding\s*=\s*["']([^"']+))"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = declared.match(QString::fromLatin1(bytes.left(200)));
    if (m.hasMatch() &&
        m.captured(1).trimmed().compare(QLatin1String("windows-1251"), Qt::CaseInsensitive) == 0)
        return cp1251::decode(bytes);
    return QString::fromUtf8(bytes);
}

ViewDocument parseDocument(const QByteArray& bytes)
{
    return parseDocumentText(documentText(bytes));
}

ViewDocument parseDocumentText(const QString& text)
{
    ViewDocument d;
    // A QString source: the reader ignores the encoding the declaration names.
    QXmlStreamReader x(text);
    std::optional<PartyReader> party;
    QStringList path;
    ViewLine* line = nullptr;
    auto inside = [&path](const char16_t* name) { return path.contains(QString::fromUtf16(name)); };
    while (!x.atEnd()) {
        const QXmlStreamReader::TokenType t = x.readNext();
        if (t == QXmlStreamReader::EndElement) {
            const QString el = path.takeLast();
            if ((el == u"СвПрод" || el == u"СвПокуп") && party) {
                party->finish();
                party.reset();
            } else if (el == u"СведТов") {
                line = nullptr;
            }
            continue;
        }
        if (t != QXmlStreamReader::StartElement)
            continue;
        const QString el = x.name().toString();
        const QXmlStreamAttributes a = x.attributes();
        const QString parent = path.isEmpty() ? QString() : path.last();
        path << el;
        if (el == u"Файл") {
            d.fileId = attr(a, u"ИдФайл");
            d.version = attr(a, u"ВерсФорм");
        } else if (el == u"СвУчДокОбор") {
            d.senderId = attr(a, u"ИдОтпр");
            d.receiverId = attr(a, u"ИдПол");
        } else if (el == u"Документ") {
            d.function = attr(a, u"Функция");
        } else if (el == u"СвСчФакт") {
            d.number = has(a, u"НомерДок") ? attr(a, u"НомерДок") : attr(a, u"НомерСчФ");
            d.date = has(a, u"ДатаДок") ? attr(a, u"ДатаДок") : attr(a, u"ДатаСчФ");
        } else if (el == u"СвПрод" && parent == u"СвСчФакт") {
            party.emplace(d.seller);
        } else if (el == u"СвПокуп" && parent == u"СвСчФакт") {
            party.emplace(d.buyer);
        } else if (el == u"СведТов") {
            ViewLine l;
            l.number = attr(a, u"НомСтр");
            l.name = attr(a, u"НаимТов");
            l.okei = attr(a, u"ОКЕИ_Тов");
            l.quantity = attr(a, u"КолТов");
            l.price = attr(a, u"ЦенаТов");
            l.cost = attr(a, u"СтТовБезНДС");
            l.rate = attr(a, u"НалСт");
            l.total = attr(a, u"СтТовУчНал");
            l.vat = QStringLiteral("0,00");
            d.lines.append(l);
            line = &d.lines.last();
        } else if (line && el == u"СумНал" && parent == u"СумНал") {
            line->vat = x.readElementText();
            path.removeLast();
        } else if (line && (el == u"КИЗ" || el == u"НомУпак" || el == u"ИдентТрансУпак")) {
            const QString code = x.readElementText().trimmed();
            path.removeLast();
            if (!code.isEmpty())
                line->codes << code;
        } else if (line && el == u"НомСредИдентТов" && has(a, u"ИдентТрансУпак")) {
            line->codes << attr(a, u"ИдентТрансУпак");
        }
        readDetails(d, x, inside);
        if (has(a, u"КодОКВ") && inside(u"СвСчФакт") && attr(a, u"КодОКВ") == u"643")
            d.currency = QStringLiteral("Валюта: российский рубль, 643");
        if (party)
            party->read(x);
    }
    return d;
}

QStringList lineCells(const ViewLine& l)
{
    return {l.number,
            l.name,
            l.okei,
            QString(),
            l.quantity,
            amountCell(l.price),
            amountCell(l.cost),
            l.rate,
            amountCell(l.vat),
            amountCell(l.total),
            QString::number(l.codes.size())};
}

QString footerText(const QList<ViewLine>& lines)
{
    double total = 0;
    qint64 codes = 0;
    for (const ViewLine& l : lines) {
        total += l.total.trimmed().toDouble();
        codes += l.codes.size();
    }
    const QLocale locale;
    return QStringLiteral("Всего к оплате: ") + locale.toString(total, 'f', 2) +
           QStringLiteral("      Кодов в документе: ") + locale.toString(codes);
}

QPair<QString, QString> splitCode(const QString& code, CodeSplit split)
{
    if (split == CodeSplit::Sent) {
        if (code.size() < 32)
            return {code, {}};
        const QString rest = code.mid(31);
        if (rest.size() <= 20)
            return {code.left(31), rest};
        const QChar gs(29);
        return {code.left(31), gs + rest.left(6) + gs + rest.mid(6)};
    }
    if (code.size() != 25)
        return {code.left(25), code.mid(25)};
    if (code.startsWith(QLatin1String("01")) && code.mid(16, 2) == QLatin1String("21"))
        return {code, {}};
    return {code.left(21), code.mid(21)};
}

QList<CodeEntry> entriesOfLine(const QList<CodeEntry>& entries, int line)
{
    if (line <= 0)
        return entries;
    QList<CodeEntry> kept;
    for (const CodeEntry& e : entries)
        if (e.line == line)
            kept.append(e);
    return kept;
}

void loadCodes(CodeTable& table, const QList<CodeEntry>& entries, CodeSplit split)
{
    QStringList headers = CodeTable::kDefaultHeaders;
    headers[2] = split == CodeSplit::Viewer ? QStringLiteral("МРЦ") : QString();
    headers << QStringLiteral("Наименование товаров") << QStringLiteral("Цена") << QStringLiteral("№ стр");
    QVector<int> widths = CodeTable::kDefaultWidths;
    widths << 300 << 80 << 70;
    QVector<QStringList> rows;
    rows.reserve(entries.size());
    for (const CodeEntry& e : entries) {
        const auto [code, rest] = splitCode(e.code, split);
        rows.append({QString::number(rows.size() + 1), code, rest, e.name, e.price, QString::number(e.line)});
    }
    table.setKind(QStringLiteral("CZ"));
    table.reset(headers, widths, rows);
}

} // namespace edo
