/*
 * Turns a GIS MT document's JSON answer into the viewer's text lines, code grid and button states,
 * driven by a static table with one Layout per document type family. layOutContent picks the
 * Layout with layoutOf and reads each head Line's members through a Source, which searches the
 * layout's sub-object, then the content, then the whole answer. It fills the grid in one of three
 * ways chosen by the layout's Rows kind. Each cell comes from cell and shownValue, which take a
 * column's first non-empty member and convert it for display. The button flags are set last
 * because, for most types, transferEnabled depends on the rows just built.
 */
#include "circulation/DocumentLayouts.h"

#include "circulation/DocumentInfo.h"
#include "gismt/CodeDictionaries.h"

#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QLocale>

#include <algorithm>

namespace circulation {

namespace {

// How a value is shown.
enum class Shown {
    // Plain passes the chosen text through; every other kind is applied in shownValue after the
    // member has been picked, so an empty member still goes through its converter.
    Plain,
    Date,        // ISO dates longer than 10 characters as dd.mm.yyyy
    Kopecks,     // "1250" as "12,50"
    Emitter,     // emitting country number to its name
    Country,     // OKSM code to its name
    Reason,      // withdrawal reason to its words
    PrimaryKind, // primary document kind to its words, or the custom name for OTHER
    CodeId,      // a receipt item's code up to its first GS
    CodeKey,     // the rest after that GS
};

// A member path: "a.b" reads b of the object a. An empty path stands for the element itself
// when the element is a string (arrays of plain codes).
struct Part
{
    // The prefix is written even when member is null; that is how fixed text such as the closing
    // ")" of the LK_RECEIPT reason line gets emitted.
    const char* prefix = "";
    // A null member makes the part pure text: it adds no value and does not count toward
    // whenPresent.
    const char* member = nullptr;
    Shown shown = Shown::Plain;
};

struct Line
{
    QList<Part> parts = {};
    // A line without whenPresent is always added, so a missing member leaves the prefix alone,
    // e.g. "Причина выбытия: " with nothing after it.
    bool whenPresent = false; // left out when all its members are empty
};

struct Column
{
    const char* header = "";
    // Members are tried in order. "" matches only when the array element is itself a string and is
    // skipped for objects. With {"", "ki", "cis"}, a string element shows itself and an object
    // shows ki, or cis when ki is empty.
    QList<const char*> members = {}; // the first non-empty one
    // Applied to object elements only; a string element is shown exactly as it is.
    Shown shown = Shown::Plain;
};

enum class Rows {
    // "First" means the first non-empty array. It is read from the root sub-object when the layout
    // has one and the content holds it, otherwise from the content.
    Items,       // one row per element of the first array named in `items`
    Permits,     // correction: every code of every group with that group's permit documents
    Aggregation, // the units' items, the first unit's code as the pack code
};

struct Layout
{
    QStringList types = {};
    // With forms set, "LP_RETURN_XML" and "LP_RETURN_CSV" share the LP_RETURN entry.
    bool forms = false; // also the types with _XML and _CSV
    QList<Line> head = {};
    QList<const char*> items = {}; // arrays of the content that may hold the rows
    QList<Column> columns = {};
    Rows rows = Rows::Items;
    // When present and non-empty, this object also becomes the only place where item arrays are
    // looked up, so arrays at the content's top level are then not used for rows.
    const char* root = nullptr; // a sub-object read before the content when present
    // What the buttons offer.
    const char* transferCaption = nullptr;
    // When set, the transfer button depends only on status CHECKED_OK, not on whether any rows
    // exist.
    bool transferNeedsCheckedOk = false;
    bool cancelWithdrawal = false;
    // acceptDelivery becomes true only when the status is also WAIT_ACCEPTANCE.
    bool acceptWhenWaiting = false;
    bool remarkChoice = false;
};

// Shared header of every column that holds an identification code.
const char* const kKi = "КИ (Код идентификации)";

// layoutOf scans this table in order and takes the first match. Entries without items or columns,
// such as LK_RECEIPT_CANCEL, produce only memo lines and no grid.
const QList<Layout>& layouts()
{
    static const QList<Layout> table = {
        {.types = {QStringLiteral("OST_DESCRIPTION")},
         .forms = true,
         .items = {"products_list"},
         .columns = {{"GTIN", {"gtin"}},
                     {"Целевой пол", {"product_gender"}},
                     {"Способ выпуска", {"release_method"}},
                     {"Код ТН ВЭД", {"tnved_code_2"}}},
         .transferCaption = "Сохранить GTIN"},
        {.types = {QStringLiteral("EAS_CROSSBORDER_EXPORT")},
         .forms = true,
         .head = {{{{"ИНН получателя: ", "receiverInn"}}, true}},
         .items = {"products"},
         .columns = {{kKi, {"uit_code", "uitu_code"}},
                     {"Описание", {"product_description"}},
                     {"Упаковка", {"pack_type"}},
                     {"ГТИН", {"gtin"}}}},
        {.types = {QStringLiteral("CIS_INFORMATION_CHANGE")},
         .columns = {{kKi, {}}, {"Разрешительные документы", {}}},
         .rows = Rows::Permits},
        {.types = {QStringLiteral("SETS_AGGREGATION")},
         .forms = true,
         .items = {"aggregationUnits"},
         .columns = {{"КИН (Код идентификации набора)", {"unitSerialNumber"}},
                     {"Название", {"name"}},
                     {"Тип эмиссии", {"emissionType"}},
                     {"Тип", {"aggregationType"}},
                     {"Статус", {"status"}}}},
        {.types = {QStringLiteral("LP_INTRODUCE_GOODS")},
         .forms = true,
         .items = {"products"},
         .columns = {{kKi, {"uit_code", "uitu_code"}},
                     {"Дата производства", {"production_date"}, Shown::Date},
                     {"ТН ВЭД", {"tnved_code"}},
                     {"ИНН производителя", {"producer_inn"}},
                     {"ИНН собственника", {"owner_inn"}}}},
        {.types = {QStringLiteral("CROSSBORDER")},
         .forms = true,
         .head = {{{{"Экспортер: ", "exporter_name"}}, true},
                  {{{"Страна экспортер: ", "country_oksm", Shown::Country}}, true}},
         .items = {"products", "products_list"},
         .columns = {{kKi, {"ki", "kitu", "uit_code"}},
                     {"Разрешительный документ", {"certificate_type"}},
                     {"Номер разрешительного документа", {"certificate_number"}},
                     {"Дата", {"certificate_date"}, Shown::Date}}},
        {.types = {QStringLiteral("LP_INTRODUCE_OST")},
         .forms = true,
         .items = {"products_list", "products"},
         .columns = {{kKi, {"", "ki", "cis", "uit_code"}}}},
        {.types = {QStringLiteral("LP_FTS_INTRODUCE")},
         .forms = true,
         .items = {"products_list", "products"},
         .columns = {{kKi, {"", "cis", "ki"}}, {"Тип упаковки", {"packType"}}}},
        {.types = {QStringLiteral("LK_INDI_COMMISSIONING")},
         .forms = true,
         .items = {"products_list", "products"},
         .columns = {{kKi, {"uit", "uit_code"}},
                     {"Дата приемки", {"product_receiving_date"}, Shown::Date},
                     {"Наименование товара", {"productName"}}}},
        {.types = {QStringLiteral("EAS_CROSSBORDER")},
         .head = {{{{"Экспортер:  ", "exporter_name"}, {"    ID: ", "exporter_taxpayer_id"}}},
                  {{{"Оператор ЕЭАС:  ", "sender"}, {"    ID: ", "sender_inn"}}},
                  {{{"Получатель:  ", "receiver"}, {"    ИНН: ", "receiver_inn"}}}},
         .items = {"products"},
         .columns = {{kKi, {"uit_code"}},
                     {"ТН ВЭД", {"tnved_code"}},
                     {"Цена", {"product_cost"}},
                     {"НДС", {"product_tax"}},
                     {"Эмитент", {"emitting_country"}, Shown::Emitter},
                     {"Наименование", {"product_description"}}},
         .acceptWhenWaiting = true},
        {.types = {QStringLiteral("LP_ACCEPT_GOODS")},
         .items = {"products"},
         .columns = {{kKi, {"uit_code", "uitu_code"}}, {"Принят", {"accepted"}}}},
        {.types = {QStringLiteral("LP_SHIP_GOODS"), QStringLiteral("LP_SHIP_RECEIPT")},
         .forms = true,
         .items = {"products"},
         .columns = {{kKi, {"uit_code", "uitu_code"}}, {"Наименование", {"product_description"}}}},
        {.types = {QStringLiteral("LK_RECEIPT")},
         .forms = true,
         .head = {{{{"Причина вывода из оборота: ", "action", Shown::Reason}, {" (", "action"}, {")"}}},
                  {{{"Первичный документ: ", "document_type", Shown::PrimaryKind},
                    {" № ", "document_number"},
                    {" от ", "document_date", Shown::Date}},
                   true},
                  {{{"Код страны импортера: ", "destination_country_code", Shown::Country},
                    {"   ИНН (или аналог) импортера: ", "importer_id"}},
                   true},
                  {{{"ИНН Покупателя: ", "buyer_inn"}}, true},
                  {{{"Описание причины: ", "withdrawal_type_other"}}, true},
                  {{{"Идентификатор гос. контракта: ", "state_contract_id"}}, true}},
         .items = {"products"},
         .columns = {{kKi, {"cis"}}, {"Цена", {"product_cost"}, Shown::Kopecks}},
         .transferNeedsCheckedOk = true,
         .cancelWithdrawal = true},
        {.types = {QStringLiteral("LP_RETURN")},
         .forms = true,
         .items = {"products"},
         .columns = {{kKi, {"", "ki", "cis", "uit_code"}}}},
        {.types = {QStringLiteral("LK_REMARK")},
         .forms = true,
         .head = {{{{"Причина перемаркировки: ", "remarking_cause"}}}},
         .items = {"products"},
         .columns = {{"КИ (новый)", {"new_uin"}},
                     {"КИ (старый)", {"last_uin"}},
                     {"Наименование товара", {"name"}},
                     {"ГТИН", {"gtin"}},
                     {"ТН ВЭД", {"tnved_10"}},
                     {"Дата", {"remarking_date"}, Shown::Date}},
         .remarkChoice = true},
        {.types = {QStringLiteral("LK_GTIN_RECEIPT")},
         .items = {"products"},
         .columns = {{"ГТИН (GTIN)", {"gtin"}}, {"Количество", {"gtin_quantity"}}},
         .transferCaption = "ВЕРНУТЬ В ОБОРОТ",
         .transferNeedsCheckedOk = true},
        {.types = {QStringLiteral("LK_RECEIPT_CANCEL")},
         .head = {{{{"Id документа для отмены: ", "lk_receipt_id"}}}}},
        {.types = {QStringLiteral("LK_GTIN_RECEIPT_CANCEL")},
         .head = {{{{"Id документа для отмены: ", "lk_gtin_receipt_id"}}}}},
        {.types = {QStringLiteral("LK_APPLIED_KM_CANCELLATION"), QStringLiteral("LK_KM_CANCELLATION")},
         .forms = true,
         .head = {{{{"Причина списания: ", "cancellation_reason"}}, true}},
         .items = {"km_list"},
         .columns = {{kKi, {"", "cis", "uit", "uit_code"}}}},
        {.types = {QStringLiteral("WRITE_OFF")},
         .head = {{{{"Причина выбытия: ", "dropoutReason"}}},
                  {{{"Адрес выбытия:  ", "address"}}, true},
                  {{{"Первичный документ №:  ", "sourceDocNum"}, {" от ", "sourceDocDate", Shown::Date}}}},
         .items = {"sntins"},
         .columns = {{kKi, {"", "cis"}}}},
        {.types = {QStringLiteral("AGGREGATION_DOCUMENT")},
         .forms = true,
         .columns = {{kKi, {"", "sntin", "cis"}},
                     {"Наименование товара", {"name"}},
                     {"Группа", {"productGroup"}},
                     {"Тип эмиссии", {"emissionType"}}},
         .rows = Rows::Aggregation},
        {.types = {QStringLiteral("ATK_AGGREGATION"), QStringLiteral("ATK_TRANSFORMATION"),
                   QStringLiteral("ATK_DISAGGREGATION")},
         .forms = true,
         .head = {{{{"Агрегированный таможенный код (АТК):", "atk"}}, true},
                  {{{"Тип трансформации: ", "transformation_type"}}, true}},
         .items = {"products", "cis_list", "cises", "sntins", "codes"},
         .columns = {{kKi, {"", "cis", "ki", "uit_code", "sntin"}}}},
        {.types = {QStringLiteral("UNIVERSAL_TRANSFER_DOCUMENT"),
                   QStringLiteral("UNIVERSAL_CANCEL_DOCUMENT")},
         .head = {{{{"ОТПРАВИТЕЛЬ: ", "sellerInfo.name"},
                    {"  ИНН: ", "sellerInfo.inn"},
                    {"  КПП: ", "sellerInfo.kpp"}},
                   true},
                  {{{"АДРЕС: ", "sellerInfo.address"}}, true},
                  {{{"Оператор ЭДО: ", "sellerInfo.edoOperatorName"}}, true},
                  {{{"ПОЛУЧАТЕЛЬ: ", "buyerInfo.name"},
                    {"  ИНН: ", "buyerInfo.inn"},
                    {"  КПП: ", "buyerInfo.kpp"}},
                   true},
                  {{{"АДРЕС: ", "buyerInfo.address"}}, true},
                  {{{"Оператор ЭДО: ", "buyerInfo.edoOperatorName"}}, true}},
         .items = {"products"},
         .columns = {{kKi, {"code"}},
                     {"Наименование товара", {"name"}},
                     {"Артикул", {"article"}},
                     {"Тип кода", {"codeType"}}}},
        {.types = {QStringLiteral("RECEIPT"), QStringLiteral("RECEIPT_RETURN")},
         .head = {{{{"Отправитель: ", "senderName"}, {",  ИНН: ", "senderInn"}, {",  КПП: ", "senderKpp"}},
                   true},
                  {{{"Адрес расчета: ", "retailAddress"}}, true},
                  {{{"Место расчета: ", "retailPlace"}}, true},
                  {{{"Фискальный накопитель №: ", "fiscalDriveNumber"}}, true},
                  {{{"Кассир: ", "operator"}}, true}},
         .items = {"items"},
         .columns = {{kKi, {"codeString"}, Shown::CodeId},
                     {"Код проверки", {"codeString"}, Shown::CodeKey},
                     {"Наименование товара", {"name"}},
                     {"Цена", {"price"}, Shown::Kopecks}},
         .root = "receipt"},
    };
    return table;
}

// The generic grid of a type without a layout of its own: the codes of its usual arrays.
const Layout& anyOther()
{
    // Used for every type without its own entry. Its one column accepts plain string elements or
    // any of six member names, read from the first non-empty of five usual arrays.
    static const Layout l{.items = {"products", "products_list", "cis", "sntins", "codes"},
                          .columns = {{kKi, {"", "cis", "uit_code", "ki", "uit", "code"}}}};
    return l;
}

const Layout& layoutOf(const QString& type)
{
    // The type must equal the base exactly or, with forms, the base plus "_XML" or "_CSV".
    // "LP_RETURN_CSV" finds LP_RETURN, but "EAS_CROSSBORDER_XML" matches nothing, since
    // EAS_CROSSBORDER has forms off, and it falls through to anyOther.
    for (const Layout& l : layouts())
        for (const QString& base : l.types)
            if (type == base ||
                (l.forms && (type == base + QStringLiteral("_XML") || type == base + QStringLiteral("_CSV"))))
                return l;
    return anyOther();
}

QString primaryKind(const QString& kind)
{
    static const QHash<QString, QString> t = {
        {QStringLiteral("RECEIPT"), QStringLiteral("Кассовый чек")},
        {QStringLiteral("SALES_RECEIPT"), QStringLiteral("Товарный чек")},
        {QStringLiteral("CONSIGNMENT_NOTE"), QStringLiteral("Товарная накладная")},
        {QStringLiteral("CUSTOMS_DECLARATION"), QStringLiteral("Таможенная декларация")},
        {QStringLiteral("UTD"), QStringLiteral("Универсальный передаточный документ")},
        {QStringLiteral("DESTRUCTION_ACT"), QStringLiteral("Акт уничтожения")}};
    // Unknown kinds, the empty one included, come back unchanged.
    return t.value(kind, kind);
}

QString countryName(const QString& code)
{
    static const QHash<QString, QString> t = {
        {QStringLiteral("112"), QStringLiteral("Республика Беларусь (112)")},
        {QStringLiteral("398"), QStringLiteral("Казахстан (398)")},
        {QStringLiteral("417"), QStringLiteral("Киргизия (417)")},
        {QStringLiteral("051"), QStringLiteral("Армения (051)")}};
    // Codes are compared as text, so "51" does not match "051"; unknown codes come back as given.
    return t.value(code, code);
}

QString emitter(const QString& n)
{
    static const QStringList names = {QStringLiteral("Армения"), QStringLiteral("Беларусь"),
                                      QStringLiteral("Казахстан"), QStringLiteral("Киргизия"),
                                      QStringLiteral("Россия")};
    bool ok = false;
    const int i = n.toInt(&ok);
    // Only whole numbers from 1 to 5 are translated, e.g. "3" gives "Казахстан". "0", "6" or
    // non-numeric text come back unchanged.
    return ok && i >= 1 && i <= 5 ? names[i - 1] : n;
}

// A receipt item's code: its written-out GS escapes become GS; split at the first one.
QPair<QString, QString> receiptCode(QString code)
{
    const QString gs(QChar(0x1D));
    code.replace(QStringLiteral("\\u001d"), gs, Qt::CaseInsensitive);
    const int cut = code.indexOf(gs);
    return cut < 0 ? qMakePair(code, QString()) : qMakePair(code.left(cut), code.mid(cut + 1));
}

// Where members are read: the layout's sub-object, then the content, then the document itself.
struct Source
{
    // The list order is the priority order; layOutContent fills it as sub-object, content,
    // document, and cell uses a single element.
    QList<QJsonObject> objects;

    QString value(const char* path) const
    {
        for (const QJsonObject& o : objects) {
            const QString v = at(o, path);
            // An empty value falls through, so a member that is present but empty in the
            // sub-object is taken from the content instead.
            if (!v.isEmpty())
                return v;
        }
        return {};
    }
    static QString at(QJsonObject o, const char* path)
    {
        const QStringList steps = QString::fromLatin1(path).split(QLatin1Char('.'));
        // Every step but the last descends one level; a missing or non-object step yields an empty
        // object, so the result is empty text rather than an error. "sellerInfo.inn" reads inn
        // inside sellerInfo.
        for (int i = 0; i + 1 < steps.size(); ++i)
            o = o.value(steps[i]).toObject();
        return jsonMember(o, steps.last());
    }
};

QString shownValue(const Source& from, const char* member, Shown shown)
{
    const QString v = from.value(member);
    switch (shown) {
    case Shown::Plain:
        return v;
    case Shown::Date:
        // Only date-like values are converted: text longer than 10 characters, or exactly 10 with
        // '-' at index 4 (yyyy-mm-dd). Shorter text, or a 10-character value without that dash, is
        // returned unchanged.
        return v.size() > 10 || (v.size() == 10 && v.at(4) == QLatin1Char('-')) ? gismt::isoDate(v) : v;
    case Shown::Kopecks:
        return kopecksText(v);
    case Shown::Emitter:
        return emitter(v);
    case Shown::Country:
        return countryName(v);
    case Shown::Reason:
        return gismt::LK_Prichina(v);
    case Shown::PrimaryKind:
        // For OTHER, the custom name is searched in the same Source, so it may come from the
        // content or the document; it is empty when absent everywhere.
        return v == QLatin1String("OTHER") ? from.value("primary_document_custom_name") : primaryKind(v);
    case Shown::CodeId:
        return receiptCode(v).first;
    case Shown::CodeKey:
        return receiptCode(v).second;
    }
    return v;
}

QString cell(const QJsonValue& element, const Column& column)
{
    if (element.isString()) {
        // For arrays of plain codes, only a column listing "" shows the string; every other column
        // of that row stays empty.
        const bool itself = std::any_of(column.members.begin(), column.members.end(),
                                        [](const char* m) { return *m == '\0'; });
        return itself ? element.toString() : QString();
    }
    const Source from{{element.toObject()}};
    for (const char* member : column.members)
        if (*member) {
            const QString v = shownValue(from, member, column.shown);
            // The first non-empty result after conversion wins, so a conversion that yields empty
            // text moves on to the next member.
            if (!v.isEmpty())
                return v;
        }
    return {};
}

QList<QStringList> itemRows(const QJsonArray& items, const QList<Column>& columns)
{
    QList<QStringList> rows;
    for (const QJsonValue& e : items) {
        // Column 0 is left empty here and numbered by layOutContent only after rows from several
        // arrays or units have been joined.
        QStringList row{QString()};
        for (const Column& c : columns)
            row << cell(e, c);
        rows << row;
    }
    return rows;
}

QString permitsText(const QJsonArray& permits)
{
    QStringList out;
    for (const QJsonValue& p : permits) {
        const QJsonObject d = p.toObject();
        // toVariant().toInt() accepts the kind as a number or a numeric string; anything else
        // gives 0 and takes the last label.
        const int kind = d.value(QStringLiteral("permitDocType")).toVariant().toInt();
        out << (kind == 1   ? QStringLiteral("Сертификат соответствия № ")
                : kind == 2 ? QStringLiteral("Декларация соответствия №")
                            : QStringLiteral("Свидетельство о гос. регистрации №")) +
                   jsonMember(d, QStringLiteral("permitDocNumber")) + QStringLiteral(" от ") +
                   jsonMember(d, QStringLiteral("permitDocDate"));
    }
    // An empty permitDocs array gives empty text, so that group's rows show no documents.
    return out.join(QStringLiteral("; "));
}

} // namespace

QString jsonMember(const QJsonObject& o, const QString& name)
{
    const QJsonValue v = o.value(name);
    // 'f' with FloatingPointShortest prints without exponent or trailing zeros: 1250 gives "1250"
    // and 12.5 gives "12.5".
    if (v.isDouble())
        return QString::number(v.toDouble(), 'f', QLocale::FloatingPointShortest);
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // toString gives empty text for an absent member, null, an array or an object.
    return v.toString();
}

void layOutContent(DocumentView& v)
{
    const Layout& l = layoutOf(v.type);
    // Empty when the layout names no root or the content lacks that member.
    const QJsonObject sub = l.root ? v.content.value(QLatin1String(l.root)).toObject() : QJsonObject();
    Source from;
    // An empty sub-object is left out, so base falls back to the content.
    if (!sub.isEmpty())
        from.objects << sub;
    from.objects << v.content << v.document;
    // Item arrays are read from base alone, while head members search all three objects.
    const QJsonObject& base = from.objects.first();

    for (const Line& line : l.head) {
        QString text;
        bool any = false;
        for (const Part& p : line.parts) {
            text += QString::fromUtf8(p.prefix);
            if (p.member) {
                // Presence is judged on the raw value before conversion.
                any = any || !from.value(p.member).isEmpty();
                text += shownValue(from, p.member, p.shown);
            }
        }
        // If receiverInn is absent in EAS_CROSSBORDER_EXPORT, the line is dropped because of
        // whenPresent. If dropoutReason is absent in WRITE_OFF, "Причина выбытия: " is still
        // added.
        if (any || !line.whenPresent)
            v.memo << text;
    }

    v.headers = {QStringLiteral("№")};
    for (const Column& c : l.columns)
        v.headers << QString::fromUtf8(c.header);
    switch (l.rows) {
    case Rows::Items:
        // Arrays are not merged. CROSSBORDER holding both products and products_list lists only
        // products; products_list is used only when products is empty.
        for (const char* name : l.items) {
            const QJsonArray items = base.value(QLatin1String(name)).toArray();
            if (!items.isEmpty()) {
                v.rows = itemRows(items, l.columns);
                // This break leaves only the loop over array names; the break below ends the case.
                break;
            }
        }
        break;
    case Rows::Permits:
        // Reads content.codes directly, ignoring root. Each group gives one row per code, and
        // every row of a group repeats that group's permits text.
        for (const QJsonValue& g : v.content.value(QStringLiteral("codes")).toArray()) {
            const QJsonObject group = g.toObject();
            const QString permits = permitsText(group.value(QStringLiteral("permitDocs")).toArray());
            for (const QJsonValue& code : group.value(QStringLiteral("code")).toArray())
                v.rows.append({QString(), code.toString(), permits});
        }
        break;
    case Rows::Aggregation: {
        // Units with their items (uitus, or plain sntins); a listing form names the pack by the
        // first code of its products.
        for (const QJsonValue& u : v.content.value(QStringLiteral("aggregationUnits")).toArray()) {
            const QJsonObject unit = u.toObject();
            // The pack code is the first non-empty unitSerialNumber; a unit without one lets a
            // later unit supply it.
            if (v.packCode.isEmpty())
                v.packCode = jsonMember(unit, QStringLiteral("unitSerialNumber"));
            const QJsonArray uitus = unit.value(QStringLiteral("uitus")).toArray();
            v.rows +=
                itemRows(uitus.isEmpty() ? unit.value(QStringLiteral("sntins")).toArray() : uitus, l.columns);
        }
        for (const QJsonValue& c : v.content.value(QStringLiteral("cisesList")).toArray()) {
            const QJsonArray products = c.toObject().value(QStringLiteral("products")).toArray();
            QJsonArray items = products;
            // While no pack code is known, the first product of each non-empty list becomes the
            // pack code candidate and is dropped from the rows. Once a code is set, later lists
            // keep all their products.
            if (v.packCode.isEmpty() && !items.isEmpty()) {
                v.packCode = jsonMember(items.first().toObject(), QStringLiteral("cis"));
                items.removeFirst();
            }
            v.rows += itemRows(items, l.columns);
        }
        break;
    }
    }
    // A layout without columns that produced no rows shows no grid at all, not even the "№"
    // header.
    if (v.headers.size() == 1 && v.rows.isEmpty())
        v.headers.clear();
    // Rows are numbered from 1 across all sources, overwriting the empty column 0.
    for (int r = 0; r < v.rows.size(); ++r)
        v.rows[r][0] = QString::number(r + 1);

    // Without a caption of its own, a layout keeps the default caption from DocumentView.
    if (l.transferCaption)
        v.transferCaption = QString::fromUtf8(l.transferCaption);
    // LK_RECEIPT with any status other than CHECKED_OK disables transfer even when it has rows.
    // OST_DESCRIPTION enables transfer whenever at least one row exists.
    v.transferEnabled =
        l.transferNeedsCheckedOk ? v.status == QLatin1String("CHECKED_OK") : !v.rows.isEmpty();
    v.cancelWithdrawal = l.cancelWithdrawal;
    v.acceptDelivery = l.acceptWhenWaiting && v.status == QLatin1String("WAIT_ACCEPTANCE");
    v.remarkChoice = l.remarkChoice;
}

} // namespace circulation
