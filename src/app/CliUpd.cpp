// `tarvenkol upd`: the shipment UPD from the command line, on the logic of its window.
#include "app/CliUpd.h"

#include "app/CliDialogs.h"
#include "app/CliEdo.h"
#include "app/CliImport.h"

#include "catalogue/GtinDescriptions.h"
#include "circulation/DocumentFields.h"
#include "codes/CodeImport.h"
#include "codes/CodeTable.h"
#include "core/IniFile.h"
#include "core/SessionSettings.h"
#include "core/ShellSettings.h"
#include "edo/EdoLite.h"
#include "edo/Money.h"
#include "edo/UpdFlow.h"
#include "edo/UpdLines.h"
#include "edo/UpdServices.h"
#include "gismt/CodeInfo.h"
#include "gismt/GisSession.h"
#include "signature/Signatory.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

using namespace edo;

namespace {

// Both the day and the month need two digits, and the text is trimmed first. Any other text gives
// an invalid QDate, which the callers test with isValid().
QDate parseDate(const QString& text)
{
    return QDate::fromString(text.trimmed(), QStringLiteral("dd.MM.yyyy"));
}

// "GTIN=VALUE" -> the pair; false when there is no "=".
bool splitPair(const QString& text, QString* gtin, QString* value)
{
    // An '=' at position 0 is rejected too, so the GTIN is never empty. Only the GTIN is trimmed,
    // and the value is kept exactly as written.
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return false;
    *gtin = text.left(eq).trimmed();
    *value = text.mid(eq + 1);
    return true;
}

// Returns the first line whose key equals the GTIN, or null. The pointer is valid only while the
// vector is not resized.
UpdLine* lineOf(QVector<UpdLine>& lines, const QString& gtin)
{
    for (UpdLine& l : lines)
        if (l.key == gtin)
            return &l;
    return nullptr;
}

} // namespace

// The list is built once, on the first call, and the same object is returned after that.
const QList<CliOption>& updOptions()
{
    static const QList<CliOption> options = {
        {"out", "ПУТЬ", "записать черновик УПД в файл или в папку (имя - ИдФайл.xml)"},
        {"send", nullptr, "подписать и отправить через ЭДО лайт"},
        {"edo-draft", nullptr, "с --send: сохранить черновиком в ЭДО лайт, не подписывая"},
        {"buyer-inn", "ИНН", "ИНН получателя (по умолчанию из настроек, раздел Shipment)", true},
        {"buyer-name", "ТЕКСТ", "наименование получателя", true},
        {"number", "ТЕКСТ", "номер документа", true},
        {"date", "ДД.ММ.ГГГГ", "дата документа"},
        {"mrp", nullptr, "заполнять цены МРЦ"},
        {"format", "5.03|5.01", "формат УПД"},
        {"kind", "ВИД", "\"Счет-фактура и первичный документ\" или \"Первичный документ\""},
        {"turnover", "ТЕКСТ", "вид оборота"},
        {"basis-name", "ТЕКСТ", "наименование документа-основания"},
        {"basis-number", "ТЕКСТ", "номер документа-основания", true},
        {"basis-date", "ДД.ММ.ГГГГ", "дата документа-основания"},
        {"withdrawal", "1|2|3|4", "причина выбытия"},
        {"price-file", "ФАЙЛ", "файл с ценами (xlsx, txt, csv)"},
        {"all-price", "ЦЕНА", "единая цена для всех строк"},
        {"zero-only", nullptr, "с --all-price: только в строках с нулевой ценой"},
        {"discount", "ПРОЦЕНТ", "уменьшить цены на процент"},
        {"all-vat", "СТАВКА", "ставка НДС для всех строк"},
        {"gtin-card", "GTIN", "взять наименование, цену и ставку из описания GTIN"},
        {"name", "GTIN=ТЕКСТ", "наименование строки"},
        {"unit", "GTIN=ТЕКСТ", "единица измерения строки"},
        {"price", "GTIN=ЦЕНА", "цена строки без НДС"},
        {"vat", "GTIN=СТАВКА", "ставка НДС строки"},
        {"signer", "\"Фамилия Имя Отчество\"", "подписант"},
        {"post", "ТЕКСТ", "должность подписанта", true},
        {"filter", "N", "вид файла с кодами, как в окне открытия файла: 1..5"},
    };
    return options;
}

// Validates every option, loads the codes, fills and checks the UPD, applies the user's edits and
// the signer, and then either sends the document through EDO Lite or writes a draft file.
int runUpd(CliContext& ctx)
{
    const CliArgs& o = ctx.opts;
    // Exactly one of --out and --send is required. Giving both, or neither, fails.
    if (o.isSet("out") == o.isSet("send"))
        return ctx.fail(QStringLiteral("Укажите --out ПУТЬ или --send"));
    if (o.isSet("edo-draft") && !o.isSet("send"))
        return ctx.fail(QStringLiteral("--edo-draft используется только с --send"));
    int filter = 1;
    if (o.isSet("filter") && !o.intValue("filter", 1, 5, &filter))
        return ctx.fail(kMsgFilterRange);
    const QStringList& files = o.positional;
    if (files.isEmpty())
        return ctx.fail(QStringLiteral("Не указан файл для загрузки"));

    // Values checked before anything is asked of a service.
    const QString format = o.value("format", QStringLiteral("5.03"));
    if (format != QLatin1String("5.03") && format != QLatin1String("5.01"))
        return ctx.fail(QStringLiteral("Формат УПД должен быть 5.03 или 5.01"));
    // The first caption is the default kind. Caption 1 selects the primary-only document further
    // down.
    const QString kind = o.value("kind", kKindCaptions.at(0));
    if (!kKindCaptions.contains(kind))
        return ctx.fail(QStringLiteral("Вид документа должен быть \"") +
                        kKindCaptions.join(QStringLiteral("\" или \"")) + QLatin1Char('"'));
    const QStringList turnovers = turnoverList(format);
    // The error lists only the non-empty turnovers, because the filter with "." drops any empty
    // entry.
    if (o.isSet("turnover") && !turnovers.contains(o.value("turnover")))
        return ctx.fail(QStringLiteral("Вид оборота для формата ") + format + QStringLiteral(": ") +
                        turnovers.filter(QRegularExpression(QStringLiteral("."))).join(QStringLiteral(", ")));
    int withdrawal = 0;
    // withdrawal stays 0 when --withdrawal is not given.
    if (o.isSet("withdrawal") && !o.intValue("withdrawal", 1, 4, &withdrawal))
        return ctx.fail(QStringLiteral("Причина выбытия - число от 1 до 4"));
    int discount = 0;
    if (o.isSet("discount") && !o.intValue("discount", 0, 99, &discount))
        return ctx.fail(QStringLiteral("Скидка - число от 0 до 99"));
    for (const char* key : {"date", "basis-date"})
        if (o.isSet(key) && !parseDate(o.value(key)).isValid())
            return ctx.fail(QStringLiteral("Дата должна быть в виде ДД.ММ.ГГГГ: ") + o.value(key));
    std::optional<qint64> allPrice;
    // allPrice is assigned inside the condition. An empty optional means the text is not a price,
    // and that fails.
    if (o.isSet("all-price") && !(allPrice = parseKopecks(o.value("all-price"))))
        return ctx.fail(QStringLiteral("Цена должна быть числом: ") + o.value("all-price"));
    if (o.isSet("all-vat") && !kRates.contains(o.value("all-vat")))
        return ctx.fail(QStringLiteral("Ставка НДС: ") + kRates.join(QStringLiteral(", ")));
    // Every GTIN=VALUE pair is checked here, before any service is called, which lets the later
    // loop ignore splitPair's result.
    for (const char* key : {"name", "unit", "price", "vat"}) {
        for (const QString& v : o.values(key)) {
            QString gtin, value;
            if (!splitPair(v, &gtin, &value))
                return ctx.fail(QStringLiteral("Ожидается GTIN=ЗНАЧЕНИЕ: ") + v);
            if (QLatin1String(key) == QLatin1String("price") && !parseKopecks(value))
                return ctx.fail(QStringLiteral("Цена должна быть числом: ") + value);
            if (QLatin1String(key) == QLatin1String("vat") && !kRates.contains(value))
                return ctx.fail(QStringLiteral("Ставка НДС: ") + kRates.join(QStringLiteral(", ")));
        }
    }

    IniFile ini(ctx.paths.iniFile(), IniFile::kMainWindowReadLimit);
    const QString inn = OwnerSettings(ini).inn().trimmed();
    CodeTable table;
    QString error;
    // Codes are loaded before the session starts, so a bad file fails without a network call.
    if (!loadImported(importCodeFilesExplained(files, filter, inn), table, &error))
        return ctx.fail(error);
    if (!table.isFilled())
        return ctx.fail(kMsgNoCodes);

    // Every message on standard error; questions answered OK, their text shown too.
    CliGis gis(ctx);
    showOnStderr(ctx, gis.dialogs);
    gis.dialogs.questionAnswer = Answer::Yes; // OK to every question with a choice
    gismt::GisSession& session = gis.session;
    // The session takes the participant INN from the settings file read above.
    session.participantInnSource = [inn] { return inn; };

    ShipmentFields f;
    const ShipmentSettings shipment(ini);
    f.recipientInn = o.value("buyer-inn", shipment.recipientInn());
    f.recipientName = o.value("buyer-name", shipment.recipient());
    // The number defaults to the one that follows the number remembered in the Shipment section.
    f.number = o.value("number", circulation::nextShipmentNumber(shipment.documentNumber()));
    f.date = o.isSet("date") ? parseDate(o.value("date")) : gis.clock.now().date();
    f.mrp = o.isSet("mrp");
    Field bad = Field::None;
    // checkShipment reports its problems through the dialogs. Clearing out keeps any partial
    // output off standard output.
    if (!checkShipment(inn, f, gis.dialogs, ini, &bad)) {
        ctx.out.clear();
        return 1;
    }
    // A table of kind TACK skips requesting a token at this point. The send branch requests one
    // again later.
    if (table.kind() != QLatin1String("TACK") && !session.ensureToken(&error))
        return ctx.fail(error);
    // The whole-table status check is passed as a callback, and checkStatuses decides whether to
    // run it.
    if (!checkStatuses(table, gis.dialogs,
                       [&] { gismt::checkWholeTable(gismt::GisLink::of(session), table, gis.dialogs); }))
        return 1;

    UpdDocument doc;
    const BuiltLines built = buildLines(table, f.mrp);
    doc.lines = built.lines;
    const UpdServices services = servicesOf(session);
    fillRequisites(doc, inn, f, ini, services, gis.dialogs);
    // Missing names are only reported, and the document still goes on.
    if (!fillNames(doc.lines, gis.dialogs, services))
        gis.dialogs.info(kNamesMissing);

    // The user's choices, in the window's order.
    if (o.isSet("price-file") && !applyPriceFile(doc.lines, o.value("price-file"), &error))
        return ctx.fail(error);
    BulkEdit bulk;
    bulk.setPrice = allPrice.has_value();
    bulk.price = allPrice.value_or(0);
    bulk.zeroOnly = o.isSet("zero-only");
    bulk.discount = discount;
    bulk.rate = o.value("all-vat");
    // The bulk edit runs only when a price, a discount or a rate is set. --zero-only on its own
    // changes nothing.
    if (bulk.setPrice || bulk.discount > 0 || !bulk.rate.isEmpty())
        applyBulkEdit(doc.lines, bulk);
    const catalogue::GtinDescriptions descriptions(ctx.paths.programDir(), inn);
    for (const QString& gtin : o.values("gtin-card")) {
        UpdLine* l = lineOf(doc.lines, gtin.trimmed());
        if (!l)
            return ctx.fail(QStringLiteral("В документе нет строки с GTIN ") + gtin);
        const std::optional<catalogue::GtinDescription> d = descriptions.find(gtin.trimmed());
        // A GTIN with no description gets an empty name, price "0" and "без НДС". A description
        // with an empty price or rate falls back to the same values.
        applyDescription(*l,
                         {d ? d->name : QString(), d && !d->price.isEmpty() ? d->price : QStringLiteral("0"),
                          d && !d->sno.isEmpty() ? d->sno : QStringLiteral("без НДС")});
    }
    for (const char* key : {"name", "unit", "price", "vat"}) {
        for (const QString& v : o.values(key)) {
            QString gtin, value;
            splitPair(v, &gtin, &value);
            UpdLine* l = lineOf(doc.lines, gtin);
            if (!l)
                return ctx.fail(QStringLiteral("В документе нет строки с GTIN ") + gtin);
            const QLatin1String k(key);
            if (k == QLatin1String("name"))
                l->name = value;
            else if (k == QLatin1String("unit"))
                l->unit = value;
            else if (k == QLatin1String("price"))
                l->price = parseKopecks(value).value_or(0);
            else
                l->rate = value;
            // The line is recalculated after each single change, so its totals follow every edit.
            recalc(*l);
        }
    }

    UpdHeader& h = doc.header;
    h.format = format;
    // Caption 1 means the primary document only; every other caption means invoice and primary
    // document.
    h.kind = kind == kKindCaptions.at(1) ? DocKind::Primary : DocKind::InvoiceAndPrimary;
    // Without --turnover, the primary document and format 5.01 take the first turnover of the
    // format, and any other combination gets an empty text.
    h.turnover = o.value("turnover", kind == kKindCaptions.at(1) || format == QLatin1String("5.01")
                                         ? turnovers.value(0)
                                         : QString());
    h.basisName = o.value("basis-name", QStringLiteral("Договор"));
    h.basisNumber = o.value("basis-number");
    // Without --basis-date, the basis date is today.
    h.basisDate = o.isSet("basis-date") ? parseDate(o.value("basis-date")) : gis.clock.now().date();
    h.withdrawal = withdrawal;

    // This catches a table whose codes produced no lines, which is checked before validateUpd.
    if (doc.lines.isEmpty())
        return ctx.fail(
            QStringLiteral("В документе нет ни одной строки: нет кодов маркировки в обороте или нанесенных"));
    if (!validateUpd(doc, gis.dialogs, services, ini, &bad)) {
        ctx.out.clear();
        return 1;
    }
    // The signer, as the signer dialog fills it.
    const edo::Signer defaults = defaultSigner(ini, inn);
    Signatory signer;
    QString signerError;
    if (!signerWithOptions(o, {defaults.surname, defaults.name, defaults.patronymic, defaults.post}, &signer,
                           &signerError))
        return ctx.fail(signerError);
    doc.signer = {signer.post, signer.surname, signer.name, signer.patronymic};
    // A signer's post is required for format 5.03, and also for 5.01 unless the seller is an
    // entrepreneur.
    if (doc.signer.post.trimmed().isEmpty() &&
        (format == QLatin1String("5.03") || !doc.seller.entrepreneur()))
        return ctx.fail(QStringLiteral("Необходимо указать должность подписанта"));

    // The EDO Lite seller id is needed only for sending, so drafts written with --out skip this
    // step.
    if (o.isSet("send") && !ensureLiteSellerId(doc.seller, gis.dialogs, services, ini)) {
        ctx.out.clear();
        return 1;
    }
    // The XML, its time and its new GUID are built once and serve both sending and writing.
    const UpdFile file = buildUpdXml(doc, gis.clock.now(), newFileGuid());
    if (o.isSet("send")) {
        if (!session.ensureToken(&error))
            return ctx.fail(error);
        bool signedOk = false;
        // An empty id means nothing was uploaded. Otherwise signedOk tells whether signing
        // succeeded.
        const QString id = sendUpd(session, file, o.isSet("edo-draft"), gis.dialogs, &signedOk);
        if (id.isEmpty()) {
            ctx.out.clear();
            return 1;
        }
        // The uploaded document stays in EDO Lite even when its signature failed.
        ctx.print(id);
        // With --edo-draft, signing is not attempted and the result is 0. Otherwise an unsigned
        // upload prints its id but exits with 1.
        return o.isSet("edo-draft") || signedOk ? 0 : 1;
    }
    QString path = o.value("out");
    // When --out names a directory, the file takes the name the XML was built with.
    if (QFileInfo(path).isDir())
        path = QDir(path).filePath(file.fileName);
    // The price file also counts as an input, so --out cannot write over it.
    const QStringList inputs =
        files + (o.isSet("price-file") ? QStringList{o.value("price-file")} : QStringList{});
    const QString clash = outputIsInputText(path, inputs);
    if (!clash.isEmpty())
        return ctx.fail(clash);
    if (!writeDraft(file, path, gis.dialogs)) {
        ctx.out.clear();
        return 1;
    }
    ctx.print(QDir::toNativeSeparators(path));
    return 0;
}

// Signs in with the participant INN from the settings and prints the participant's own EDO Lite
// id. An empty INN fails before any request is made.
int runEdoId(CliContext& ctx)
{
    IniFile ini(ctx.paths.iniFile(), IniFile::kMainWindowReadLimit);
    const QString inn = OwnerSettings(ini).inn().trimmed();
    if (inn.isEmpty())
        return ctx.fail(QStringLiteral("Не указан ИНН участника оборота"));
    CliGis gis(ctx);
    showOnStderr(ctx, gis.dialogs);
    gis.session.participantInnSource = [inn] { return inn; };
    QString error;
    if (!gis.session.ensureToken(&error))
        return ctx.fail(error);
    const QString id = ownEdoId(gis.session);
    if (id.isEmpty())
        return ctx.fail(QStringLiteral("Не удалось получить идентификатор ЭДО лайт участника ") + inn);
    ctx.print(id);
    return 0;
}
