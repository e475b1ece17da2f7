#include "app/CliCirculation.h"

#include "app/CliDialogs.h"
#include "app/CliImport.h"
#include "circulation/Correction.h"
#include "circulation/DocumentInfo.h"
#include "circulation/OutOfCirculation.h"
#include "circulation/PlaceSettings.h"
#include "circulation/Withdrawal.h"
#include "circulation/WriteOff.h"
#include "codes/CodeImport.h"
#include "codes/CodeTable.h"
#include "core/AtomicFile.h"
#include "core/IniFile.h"
#include "core/SessionSettings.h"
#include "core/ShellSettings.h"
#include "gismt/DocumentApi.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

using namespace circulation;

namespace {

const CliOption kFilterOption{"filter", "N", "вид файла с кодами, как в окне открытия файла: 1..5"};
const CliOption kDocKind{"doc-kind", "N", "вид документа: позиция в списке, с 0"};
const CliOption kDocNumber{"doc-number", "ТЕКСТ", "номер первичного документа"};
const CliOption kDocDate{"doc-date", "ДД.ММ.ГГГГ", "дата первичного документа"};
const CliOption kDocName{"doc-name", "ТЕКСТ", "наименование документа вида \"Прочее\""};
const CliOption kCountry{"country", "N", "страна: 0 Беларусь, 1 Киргизия, 2 Казахстан, 3 Армения"};
const CliOption kForeignInn{"foreign-inn", "ТЕКСТ", "ИНН (или аналог) покупателя в стране ЕАЭС"};
const CliOption kFias{"fias", "ID", "код ФИАС места осуществления деятельности"};
const CliOption kKpp{"kpp", "КПП", "КПП места осуществления деятельности"};
const CliOption kSend{"send", nullptr, "отправить в ГИС МТ"};

// The window's answers where nobody can ask: the last confirmation before the send and the
// question whether to learn the processing result are OK, any other question stops the job.
Answer sendAnswer(const QString& text, Buttons)
{
    if (text.contains(QStringLiteral("Вы уверены, что хотите отправить документ в ГИС МТ?")) ||
        text.contains(QStringLiteral("Вы хотите узнать результат его обработки?")))
        return Answer::Ok;
    return Answer::Cancel;
}

// Messages to standard error, the send's questions answered, the token at hand; false when
// the sign-in failed (its message given).
bool readyToSend(CliContext& ctx, CliGis& gis)
{
    showOnStderr(ctx, gis.dialogs);
    gis.dialogs.decide = sendAnswer;
    QString error;
    if (!gis.session.ensureToken(&error)) {
        ctx.fail(error);
        return false;
    }
    return true;
}

QString participantInn(const CliContext& ctx)
{
    return OwnerSettings(IniFile(ctx.paths.iniFile(), IniFile::kMainWindowReadLimit)).inn().trimmed();
}

// A date option as DD.MM.YYYY (today when left out); false when unreadable.
bool readDate(const CliContext& ctx, const char* name, QString* out)
{
    if (!ctx.opts.isSet(name)) {
        *out = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
        return true;
    }
    const QDate d = QDate::fromString(ctx.opts.value(name).trimmed(), QStringLiteral("dd.MM.yyyy"));
    if (!d.isValid())
        return false;
    *out = d.toString(QStringLiteral("dd.MM.yyyy"));
    return true;
}

QString badDate(const char* name)
{
    return QStringLiteral("Дата --") + QLatin1String(name) + QStringLiteral(" должна быть в виде ДД.ММ.ГГГГ");
}

// The code files read as import reads them, into the table the tab would send.
bool readCodes(CliContext& ctx, const QString& inn, CodeTable& table)
{
    if (ctx.opts.positional.isEmpty()) {
        ctx.fail(QStringLiteral("Не указан файл с кодами"));
        return false;
    }
    int filter = 1;
    if (ctx.opts.isSet("filter") && !ctx.opts.intValue("filter", 1, 5, &filter)) {
        ctx.fail(kMsgFilterRange);
        return false;
    }
    QString error;
    if (!loadImported(importCodeFilesExplained(ctx.opts.positional, filter, inn), table, &error)) {
        ctx.fail(error);
        return false;
    }
    return true;
}

} // namespace

int runWriteOff(CliContext& ctx)
{
    const QString inn = participantInn(ctx);
    const PlaceSettings stored(IniFile(ctx.paths.iniFile(), IniFile::kMainWindowReadLimit), inn);
    WriteOffFields f;
    f.inn = inn;
    const QStringList reasons = writeOffReasons();
    if (ctx.opts.isSet("reason")) {
        f.reason = ctx.opts.value("reason");
    } else {
        const int stored_ = inn.isEmpty() ? 0 : stored.writeOffReason();
        f.reason = reasons.value(stored_ >= 0 && stored_ < reasons.size() ? stored_ : 0);
    }
    if (ctx.opts.isSet("doc-kind") && !ctx.opts.intValue("doc-kind", 0, 1, &f.kind))
        return ctx.fail(QStringLiteral("Вид документа: 0 или 1"));
    f.docNumber = ctx.opts.value("doc-number");
    f.docName = ctx.opts.value("doc-name");
    if (!readDate(ctx, "doc-date", &f.docDate))
        return ctx.fail(badDate("doc-date"));
    f.withChild = !ctx.opts.isSet("no-nested");
    if (ctx.opts.isSet("country") && !ctx.opts.intValue("country", 0, 3, &f.country))
        return ctx.fail(QStringLiteral("Страна: от 0 до 3"));
    f.buyerId = ctx.opts.value("foreign-inn");
    f.fias = ctx.opts.value("fias", inn.isEmpty() ? QString() : stored.writeOffFias());
    f.kpp = ctx.opts.value("kpp");

    if (const QString p = sendOrOutProblem(ctx.opts, QStringLiteral("ФАЙЛ|ПАПКА")); !p.isEmpty())
        return ctx.fail(p);
    QString out = ctx.opts.value("out");
    CodeTable table;
    if (!readCodes(ctx, inn, table))
        return 1;
    const QStringList codes = documentCodes(table);

    if (!out.isEmpty()) {
        if (codes.isEmpty())
            return ctx.fail(kMsgNothingToWithdraw);
        if (QFileInfo(out).isDir())
            out = QDir(out).filePath(writeOffFileName(codes, inn) + QStringLiteral(".xlsx"));
        if (const QString clash = outputIsInputText(out, ctx.opts.positional); !clash.isEmpty())
            return ctx.fail(clash);
        if (!saveWriteOffXlsx(codes, table.width(1), out).ok)
            return ctx.fail(QStringLiteral("Ошибка создания файла"));
        ctx.print(QFileInfo(out).absoluteFilePath());
        return 0;
    }

    CliGis gis(ctx);
    showOnStderr(ctx, gis.dialogs);
    gis.dialogs.decide = sendAnswer;
    // Refusals come before the sign-in: a refused run sends nothing at all.
    if (codes.isEmpty())
        return ctx.fail(kMsgNothingToWithdraw);
    if (const QString problem = writeOffProblem(f); !problem.isEmpty())
        return ctx.fail(problem);
    QString error;
    if (!gis.session.ensureToken(&error))
        return ctx.fail(error);
    const WriteOffSent sent = sendWriteOff(gis.session, f, codes);
    if (sent.created)
        ctx.print(sent.id);
    return sent.created && sent.docStatus == QLatin1String("CHECKED_OK") ? 0 : 1;
}

int runCorrectCodes(CliContext& ctx)
{
    const QString inn = participantInn(ctx);
    if (!ctx.opts.isSet("send"))
        return ctx.fail(QStringLiteral("Укажите --send: корректировка только отправляется в ГИС МТ"));
    CorrectionFields f;
    f.inn = inn;
    if (ctx.opts.isSet("production-date")) {
        f.productionDateOn = true;
        if (!readDate(ctx, "production-date", &f.productionDate))
            return ctx.fail(badDate("production-date"));
    }
    if (ctx.opts.isSet("emission")) {
        f.emissionOn = true;
        if (!ctx.opts.intValue("emission", 1, 2, &f.emission))
            return ctx.fail(QStringLiteral("Эмиссия: 1 - Произведен в РФ, 2 - Ввезен в РФ"));
    }
    f.replace = ctx.opts.isSet("replace");
    // Each --add-permit is one press of "+".
    for (const QString& permit : ctx.opts.values("add-permit")) {
        const QStringList parts = permit.split(QLatin1Char(';'));
        bool kindOk = false;
        const int kind = parts.value(0).trimmed().toInt(&kindOk);
        const QDate date = QDate::fromString(parts.value(2).trimmed(), QStringLiteral("dd.MM.yyyy"));
        if (parts.size() != 3 || !kindOk || kind < 0 || kind > 2 || !date.isValid())
            return ctx.fail(
                QStringLiteral("Разрешительный документ: \"ВИД;НОМЕР;ДД.ММ.ГГГГ\", вид от 0 до 2"));
        if (const QString p = addPermitProblem(f.permits, parts[1]); !p.isEmpty())
            return ctx.fail(p);
        f.permits.append({kind, parts[1].trimmed(), date.toString(QStringLiteral("dd.MM.yyyy"))});
    }
    Permit typed;
    if (ctx.opts.isSet("permit-kind") && !ctx.opts.intValue("permit-kind", 0, 2, &typed.kind))
        return ctx.fail(QStringLiteral("Вид разрешительного документа: от 0 до 2"));
    typed.number = ctx.opts.value("permit-number").trimmed();
    if (!readDate(ctx, "permit-date", &typed.date))
        return ctx.fail(badDate("permit-date"));

    CodeTable table;
    if (!readCodes(ctx, inn, table))
        return 1;
    const QStringList codes = documentCodes(table);
    CliGis gis(ctx);
    showOnStderr(ctx, gis.dialogs);
    gis.dialogs.decide = sendAnswer;
    // The checks first, so that a refused run never signs in.
    {
        CorrectionFields candidate = f;
        if (!typed.number.isEmpty() && addPermitProblem(f.permits, typed.number).isEmpty())
            candidate.permits.append(typed);
        const QString problem =
            codes.isEmpty() ? kMsgNothingToWithdraw : correctionProblem(candidate, int(codes.size()));
        if (!problem.isEmpty())
            return ctx.fail(problem);
    }
    QString error;
    if (!gis.session.ensureToken(&error))
        return ctx.fail(error);
    const CorrectionSent sent = sendCorrection(gis.session, f, codes, typed);
    if (sent.created)
        ctx.print(sent.id);
    return sent.created && sent.docStatus == QLatin1String("CHECKED_OK") ? 0 : 1;
}

int runShowDoc(CliContext& ctx)
{
    if (ctx.opts.positional.size() != 1)
        return ctx.fail(QStringLiteral("Укажите идентификатор документа: show-doc [--cancel-withdrawal] ID"));
    const QString id = ctx.opts.positional.first().trimmed();
    CliGis gis(ctx);
    if (!readyToSend(ctx, gis))
        return 1;
    const net::ApiResult answer = gismt::GetDocForIdTrueApi(gis.session, id, true);
    if (!answer.answered())
        return ctx.fail(QStringLiteral("Сервер честного знака не отвечает или отсутствует интернет"));
    if (answer.status != 200)
        return ctx.fail(QStringLiteral("Ошибка получения документа (") + QString::number(answer.status) +
                        QStringLiteral(") ") + gismt::errorMessage(answer.body));
    const DocumentView view = readDocumentView(answer.body);
    ctx.print(documentViewText(view));
    if (!ctx.opts.isSet("cancel-withdrawal"))
        return 0;

    const QString type = view.type;
    if (view.gtinReturn()) {
        const QString created = sendGtinReceiptCancel(gis.session, view.id);
        if (created.isEmpty())
            return 1;
        ctx.print(created);
        return 0;
    }
    if (!view.cancelWithdrawal) {
        ctx.err += (QStringLiteral("Документ ") + gismt::TypeDocument(type) +
                    QStringLiteral(" не является выводом из оборота, отменять нечего\n"))
                       .toUtf8();
        return 1;
    }
    const gismt::CreatedDocument doc =
        gismt::CreateDocTrueApi(gis.session, receiptCancelBody(gis.session.participantInn(), view.id),
                                QStringLiteral("LK_RECEIPT_CANCEL"));
    if (doc.created())
        ctx.print(doc.id);
    return doc.created() && doc.docStatus == QLatin1String("CHECKED_OK") ? 0 : 1;
}

int runWithdraw(CliContext& ctx)
{
    const QString inn = participantInn(ctx);
    const IniFile ini(ctx.paths.iniFile(), IniFile::kMainWindowReadLimit);
    const ReceiptSettings receipt(ini);
    const QString group = gismt::GisSession::groupCode(CrptSettings(ini).productGroup());
    WithdrawalFields f;
    f.inn = inn;
    f.reason = receipt.reason();
    if (f.reason < 0 || f.reason > 11)
        f.reason = 0;
    if (ctx.opts.isSet("reason") && !ctx.opts.intValue("reason", 0, 11, &f.reason))
        return ctx.fail(QStringLiteral("Причина вывода: от 0 до 11"));
    // The kind list is refilled by the reason; the remembered kind applies to the remembered reason.
    const int kinds = int(withdrawalKinds(f.reason).size());
    f.kind = !ctx.opts.isSet("reason") && receipt.documentKind() >= 0 && receipt.documentKind() < kinds
                 ? receipt.documentKind()
                 : 0;
    if (ctx.opts.isSet("doc-kind") && !ctx.opts.intValue("doc-kind", 0, kinds - 1, &f.kind))
        return ctx.fail(QStringLiteral("Вид документа: от 0 до ") + QString::number(kinds - 1));
    f.docNumber = ctx.opts.value("doc-number");
    f.docName = ctx.opts.value("doc-name");
    if (!readDate(ctx, "doc-date", &f.docDate))
        return ctx.fail(badDate("doc-date"));
    if (!readDate(ctx, "date", &f.actionDate))
        return ctx.fail(badDate("date"));
    f.buyerInn = ctx.opts.value("buyer-inn");
    f.description = ctx.opts.isSet("contract") ? ctx.opts.value("contract") : ctx.opts.value("description");
    f.country = receipt.country() >= 0 && receipt.country() <= 3 ? receipt.country() : 0;
    if (ctx.opts.isSet("country") && !ctx.opts.intValue("country", 0, 3, &f.country))
        return ctx.fail(QStringLiteral("Страна: от 0 до 3"));
    f.exporterInn = ctx.opts.value("foreign-inn", receipt.exporterInn());
    const QString price = ctx.opts.value("price", receipt.price());
    static const QRegularExpression money(QStringLiteral("^\\d*([.,]\\d*)?$"));
    if (!money.match(price.trimmed()).hasMatch())
        return ctx.fail(QStringLiteral("Цена: цифры и один разделитель \",\" или \".\""));
    f.price = priceShown(price);
    f.priceFromColumn = ctx.opts.isSet("price-from-column");
    const PlaceSettings places(ini, inn);
    f.fias = ctx.opts.value("fias", inn.isEmpty() ? QString() : places.fias(group));
    f.kpp = ctx.opts.value("kpp", inn.isEmpty() ? QString() : places.kpp(group));
    f.address = ctx.opts.value("address", inn.isEmpty() ? QString() : places.address(group));

    if (const QString p = sendOrOutProblem(ctx.opts); !p.isEmpty())
        return ctx.fail(p);
    const QString out = ctx.opts.value("out");
    CodeTable table;
    if (!readCodes(ctx, inn, table))
        return 1;
    const int priceColumn = table.headers().indexOf(QStringLiteral("МРЦ"));
    QList<WithdrawalItem> items;
    for (int r = 0; r < table.rowCount(); ++r)
        if (!table.cell(r, 1).trimmed().isEmpty())
            items.append({table.cell(r, 1), priceColumn > 0 ? table.cell(r, priceColumn) : QString()});

    // The checks and the place question come before anything is written or sent.
    if (items.isEmpty())
        return ctx.fail(kMsgNothingToWithdraw);
    if (const QString problem = withdrawalProblem(f); !problem.isEmpty())
        return ctx.fail(problem);
    if (const QString question = placeQuestion(f); !question.isEmpty())
        return ctx.fail(question);
    if (!out.isEmpty()) {
        if (const QString clash = outputIsInputText(out, ctx.opts.positional); !clash.isEmpty())
            return ctx.fail(clash);
        if (!writeFileAtomically(out, receiptBody(f, items)).ok)
            return ctx.fail(QStringLiteral("Ошибка создания файла"));
        return 0;
    }
    CliGis gis(ctx);
    if (!readyToSend(ctx, gis))
        return 1;
    const WithdrawalSent sent = sendWithdrawal(gis.session, f, items, {});
    if (sent.handedOver)
        rememberWithdrawal(IniFile(ctx.paths.iniFile()), f, group);
    if (sent.created)
        ctx.print(sent.id);
    return sent.created && sent.docStatus == QLatin1String("CHECKED_OK") ? 0 : 1;
}

int runPlaces(CliContext& ctx)
{
    if (!ctx.opts.positional.isEmpty())
        return ctx.fail(QStringLiteral("Неизвестный аргумент: ") + ctx.opts.positional.first());
    CliGis gis(ctx);
    showOnStderr(ctx, gis.dialogs);
    QString error;
    if (!gis.session.ensureToken(&error))
        return ctx.fail(error);
    const GisPlacesAnswer answer = readGisPlaces(requestGisPlaces(gis.session));
    if (answer.result == GisPlacesAnswer::Result::Empty)
        return ctx.fail(kNoGisPlacesQuestion);
    if (answer.result != GisPlacesAnswer::Result::Read)
        return ctx.fail(answer.message);
    ctx.print(QStringLiteral("Код ФИАС\tКПП\tАдрес"));
    for (int i = 0; i < answer.places.fias.size(); ++i)
        ctx.print(answer.places.fias[i] + QLatin1Char('\t') + answer.places.kpp[i] + QLatin1Char('\t') +
                  answer.places.addresses[i]);
    return 0;
}

QList<CliVerb> circulationVerbs()
{
    return {
        {"write-off",
         "write-off [--filter N] [--reason ТЕКСТ] [--doc-kind N] [--doc-number ТЕКСТ] [--doc-date "
         "ДД.ММ.ГГГГ] "
         "[--doc-name ТЕКСТ] [--no-nested] [--country N] [--foreign-inn ТЕКСТ] [--fias ID] [--kpp КПП] "
         "(--send | --out ФАЙЛ|ПАПКА) CODEFILE...",
         runWriteOff,
         {kFilterOption,
          {"reason", "ТЕКСТ", "причина списания (как в списке или своя)"},
          kDocKind,
          kDocNumber,
          kDocDate,
          kDocName,
          {"no-nested", nullptr, "не списывать вложенные коды"},
          kCountry,
          kForeignInn,
          kFias,
          kKpp,
          kSend,
          {"out", "ФАЙЛ|ПАПКА", "записать таблицу xlsx для списания"}}},
        {"correct-codes",
         "correct-codes [--filter N] [--production-date ДД.ММ.ГГГГ] [--emission 1|2] "
         "[--add-permit \"ВИД;НОМЕР;ДД.ММ.ГГГГ\"]... [--permit-kind N] [--permit-number ТЕКСТ] "
         "[--permit-date ДД.ММ.ГГГГ] [--replace] --send CODEFILE...",
         runCorrectCodes,
         {kFilterOption,
          {"production-date", "ДД.ММ.ГГГГ", "исправить дату производства"},
          {"emission", "1|2", "исправить тип эмиссии: 1 Произведен в РФ, 2 Ввезен в РФ"},
          {"add-permit", "ВИД;НОМЕР;ДАТА",
           "добавить разрешительный документ (кнопка \"+\"), можно несколько"},
          {"permit-kind", "N",
           "вид документа в полях: 0 сертификат, 1 декларация, 2 свид. о гос. регистрации"},
          {"permit-number", "ТЕКСТ", "номер документа в полях"},
          {"permit-date", "ДД.ММ.ГГГГ", "дата документа в полях"},
          {"replace", nullptr, "заменить разрешительные документы на новые"},
          kSend}},
        {"withdraw",
         "withdraw [--filter N] [--reason N] [--doc-kind N] [--doc-number ТЕКСТ] [--doc-date ДД.ММ.ГГГГ] "
         "[--doc-name ТЕКСТ] [--date ДД.ММ.ГГГГ] [--buyer-inn ИНН] [--contract ID] [--description ТЕКСТ] "
         "[--country N] [--foreign-inn ТЕКСТ] [--price P] [--price-from-column] [--fias ID] [--kpp КПП] "
         "[--address ТЕКСТ] (--send | --out ФАЙЛ) CODEFILE...",
         runWithdraw,
         {kFilterOption,
          {"reason", "N", "причина вывода: позиция в списке, с 0 (0..11)"},
          kDocKind,
          kDocNumber,
          kDocDate,
          kDocName,
          {"date", "ДД.ММ.ГГГГ", "дата вывода из оборота"},
          {"buyer-inn", "ИНН", "ИНН покупателя (собственные нужды)"},
          {"contract", "ID", "идентификатор государственного контракта"},
          {"description", "ТЕКСТ", "описание причины вывода"},
          kCountry,
          kForeignInn,
          {"price", "P", "цена за единицу (розничная реализация)"},
          {"price-from-column", nullptr, "цена из колонки МРЦ"},
          kFias,
          kKpp,
          {"address", "ТЕКСТ", "адрес места осуществления деятельности"},
          kSend,
          {"out", "ФАЙЛ", "записать документ, который был бы подписан, и ничего не отправлять"}}},
        {"places", "places", runPlaces, {}},
        {"show-doc",
         "show-doc [--cancel-withdrawal] ID",
         runShowDoc,
         {{"cancel-withdrawal", nullptr,
           "отменить вывод из оборота (\"Отменить вывод\" или \"ВЕРНУТЬ В ОБОРОТ\")"}}},
    };
}
