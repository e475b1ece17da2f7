// `tarvenkol edo-list | edo-get | edo-sign | edo-codes`: EDO Lite from the command line.
#include "app/CliEdo.h"

#include "app/CliDialogs.h"
#include "codes/CodeFiles.h"
#include "codes/CodeTable.h"
#include "core/IniFile.h"
#include "core/SessionSettings.h"
#include "edo/EdoDocument.h"
#include "edo/EdoExchange.h"
#include "edo/EdoJournal.h"
#include "edo/UpdFlow.h"
#include "gismt/GisSession.h"

#include <QFile>
#include <QFileInfo>

using namespace edo;

namespace {

// The connection a verb works through: the stored sign-in, messages on stderr, questions
// answered OK.
struct EdoRun
{
    // The command context the verb reports into; connect() appends every session message to its
    // err buffer.
    CliContext& ctx;
    IniFile ini;
    QString inn;
    // Empty until connect() passes the INN check; link() and dialogs() dereference it, so call
    // them only after connect().
    std::optional<CliGis> gis;

    // Reads the settings file with the main window's read limit and takes the participant INN at
    // construction, so a verb can read signer defaults from ini before connecting; a blank INN
    // trims to empty, which connect() refuses.
    explicit EdoRun(CliContext& c) : ctx(c), ini(c.paths.iniFile(), IniFile::kMainWindowReadLimit)
    {
        inn = OwnerSettings(ini).inn().trimmed();
    }
    // False (message in *error) when there is no participant or no sign-in.
    bool connect(QString* error)
    {
        if (inn.isEmpty()) {
            *error = QStringLiteral("Не указан ИНН участника оборота");
            return false;
        }
        // Built only after the INN check, so a run without a participant never constructs the
        // connection.
        gis.emplace(ctx);
        // Every message of the session, of any kind, is appended as one line to ctx.err; the kind
        // is dropped.
        gis->dialogs.shown = [this](MessageKind, const QString& text) { ctx.err += text.toUtf8() + '\n'; };
        gis->dialogs.questionAnswer = Answer::Yes;
        // The session's INN source captures its own copy of the INN.
        const QString participant = inn;
        gis->session.participantInnSource = [participant] { return participant; };
        // The result is the token check: false, with its message in *error, when the session
        // cannot get a token.
        return gis->session.ensureToken(error);
    }
    EdoLink link() { return EdoLink::of(gis->session); }
    Dialogs& dialogs() { return gis->dialogs; }
};

// --incoming ID | --outgoing ID (and, where allowed, --file): exactly one.
bool pickDocument(const CliArgs& o, Direction* direction, QString* id, bool fileAllowed, QString* error)
{
    // Counts the document selectors given; --file counts only where the verb allows it. For
    // example --outgoing 42 gives 1 and passes, while --incoming 7 --outgoing 42 gives 2 and
    // fails.
    const int given =
        int(o.isSet("incoming")) + int(o.isSet("outgoing")) + int(fileAllowed && o.isSet("file"));
    if (given != 1) {
        *error = fileAllowed
                     ? QStringLiteral("Укажите один документ: --incoming ID, --outgoing ID или --file ФАЙЛ")
                     : QStringLiteral("Укажите один документ: --incoming ID или --outgoing ID");
        return false;
    }
    *direction = o.isSet("outgoing") ? Direction::Outgoing : Direction::Incoming;
    *id = o.value(o.isSet("outgoing") ? "outgoing" : "incoming").trimmed();
    // With --file alone, direction falls back to Incoming and id stays empty, which is accepted
    // here; an empty ID after --incoming or --outgoing is refused.
    if (id->isEmpty() && !o.isSet("file")) {
        *error = QStringLiteral("Не указан ID документа");
        return false;
    }
    return true;
}

QDate parseDate(const QString& text)
{
    // Returns an invalid QDate for any text not in dd.MM.yyyy form; callers test isValid().
    return QDate::fromString(text.trimmed(), QStringLiteral("dd.MM.yyyy"));
}

// Shared option entries: the journal verb takes the directions as bare flags, and the document
// verbs take them as options carrying an ID.
const CliOption kIncomingFlag{"incoming", nullptr, "входящие документы"};
const CliOption kOutgoingFlag{"outgoing", nullptr, "исходящие документы"};
const CliOption kIncomingId{"incoming", "ID", "входящий документ ЭДО лайт"};
const CliOption kOutgoingId{"outgoing", "ID", "исходящий документ ЭДО лайт"};

} // namespace

// defaults is taken by value and edited in place; --signer replaces surname, name and patronymic
// together, so a part the split leaves out overwrites the stored one too.
bool signerWithOptions(const CliArgs& o, Signatory defaults, Signatory* out, QString* error)
{
    if (o.isSet("signer")) {
        const Signatory s = splitPersonName(o.value("signer"));
        defaults.surname = s.surname;
        defaults.name = s.name;
        defaults.patronymic = s.patronymic;
    }
    if (o.isSet("post"))
        defaults.post = o.value("post");
    *out = defaults;
    // *out is written before the check, so it holds the merged signer even when false is returned;
    // only surname and name are required, and patronymic and post may stay empty.
    if (defaults.surname.trimmed().isEmpty() || defaults.name.trimmed().isEmpty()) {
        *error = QStringLiteral("Укажите фамилию и имя подписанта (--signer)");
        return false;
    }
    return true;
}

const QList<CliOption>& edoListOptions()
{
    // Built once on the first call and returned by reference, so the list outlives every caller.
    static const QList<CliOption> options = {kIncomingFlag,
                                             kOutgoingFlag,
                                             {"from", "ДД.ММ.ГГГГ", "с даты (30 дней назад)"},
                                             {"to", "ДД.ММ.ГГГГ", "по дату (сегодня)"},
                                             {"count", "N", "количество документов в запросе (100)"}};
    return options;
}

const QList<CliOption>& edoGetOptions()
{
    static const QList<CliOption> options = {kIncomingId,
                                             kOutgoingId,
                                             {"xml", nullptr, "документ в исходном формате (xml)"},
                                             {"pdf", nullptr, "документ в формате pdf (для печати)"},
                                             {"zip", nullptr, "документооборот целиком (zip)"},
                                             {"out", "ПУТЬ", "файл или папка для сохранения"}};
    return options;
}

const QList<CliOption>& edoSignOptions()
{
    static const QList<CliOption> options = {kIncomingId,
                                             kOutgoingId,
                                             {"type", "ТИП", "тип документа из колонки \"Тип\" журнала"},
                                             {"signer", "\"Фамилия Имя Отчество\"", "подписант"},
                                             {"post", "ТЕКСТ", "должность подписанта", true}};
    return options;
}

const QList<CliOption>& edoCodesOptions()
{
    static const QList<CliOption> options = {kIncomingId,
                                             kOutgoingId,
                                             {"file", "ФАЙЛ", "файл xml, полученный по ЭДО"},
                                             {"line", "N", "только коды позиции N"}};
    return options;
}

int runEdoList(CliContext& ctx)
{
    const CliArgs& o = ctx.opts;
    // Equal flags mean both or neither were given; exactly one journal is required.
    if (o.isSet("incoming") == o.isSet("outgoing"))
        return ctx.fail(QStringLiteral("Укажите журнал: --incoming или --outgoing"));
    const Direction direction = o.isSet("incoming") ? Direction::Incoming : Direction::Outgoing;
    const QDate today = QDate::currentDate();
    // Without --from the default is 30 days before today; without --to it is today. A --from or
    // --to that fails to parse yields an invalid date, which the next check rejects.
    const QDate from = o.isSet("from") ? parseDate(o.value("from")) : today.addDays(-30);
    const QDate to = o.isSet("to") ? parseDate(o.value("to")) : today;
    if (!from.isValid() || !to.isValid())
        return ctx.fail(QStringLiteral("Дата указывается в виде ДД.ММ.ГГГГ"));
    const QString count = correctedCount(o.value("count", QStringLiteral("100")));
    // Settings are read and the session connected only after every option has passed its check.
    EdoRun run(ctx);
    QString error;
    if (!run.connect(&error))
        return ctx.fail(error);
    const JournalAnswer a = readJournal(run.link(), direction, from, to, count);
    if (!a.ok())
        return ctx.fail(a.error);
    // Output is tab-separated: a header of the journal's column captions, then one line per row in
    // the order readJournal returned them.
    ctx.print(journalCaptions(direction).join(QLatin1Char('\t')));
    for (const QStringList& row : a.rows)
        ctx.print(row.join(QLatin1Char('\t')));
    return 0;
}

int runEdoGet(CliContext& ctx)
{
    const CliArgs& o = ctx.opts;
    Direction direction;
    QString id, error;
    if (!pickDocument(o, &direction, &id, false, &error))
        return ctx.fail(error);
    // Exactly one format is accepted; --xml --pdf sums to 2 and fails.
    if (int(o.isSet("xml")) + int(o.isSet("pdf")) + int(o.isSet("zip")) != 1)
        return ctx.fail(QStringLiteral("Укажите один формат: --xml, --pdf или --zip"));
    const Format format = o.isSet("xml") ? Format::Xml : o.isSet("pdf") ? Format::Pdf : Format::Zip;
    const QString out = o.value("out").trimmed();
    if (out.isEmpty())
        return ctx.fail(QStringLiteral("Укажите, куда сохранить документ (--out)"));
    EdoRun run(ctx);
    if (!run.connect(&error))
        return ctx.fail(error);
    QString written;
    if (format == Format::Xml) {
        // The proposal of an XML is the document's own file name: known once it is here.
        const net::ApiResult r = download(run.link(), direction, id, format);
        // Any status other than 200, or an empty body, counts as a failed download.
        const QByteArray bytes = r.status == 200 ? r.bytes() : QByteArray();
        if (bytes.isEmpty())
            return ctx.fail(QStringLiteral("Не удалось скачать xml-документ. Попробуйте позже"));
        // The file name is proposed from the downloaded document's fileId, with the ID also
        // passed, and targetPath combines it with --out.
        const QString path = targetPath(out, proposedName(format, parseDocument(bytes).fileId, id), format);
        if (writeDownload(bytes, format, path, run.dialogs()))
            written = path;
    } else {
        // For PDF and ZIP the name is proposed without a fileId before anything is downloaded, and
        // saveDownload fetches and writes in one call, returning the written path or an empty
        // string.
        written = saveDownload(run.link(), direction, id, format,
                               targetPath(out, proposedName(format, {}, id), format), run.dialogs());
    }
    // No message of its own here: whatever the download and write steps report reaches ctx.err
    // through the run's dialogs.
    if (written.isEmpty())
        return 1;
    // The written path is the only thing printed on standard output.
    ctx.print(written);
    return 0;
}

int runEdoSign(CliContext& ctx)
{
    const CliArgs& o = ctx.opts;
    Direction direction;
    QString id, error;
    if (!pickDocument(o, &direction, &id, false, &error))
        return ctx.fail(error);
    // An incoming document needs --type; for an outgoing one, --type, --signer and --post are not
    // read.
    if (direction == Direction::Incoming && o.value("type").trimmed().isEmpty())
        return ctx.fail(QStringLiteral("Укажите тип документа (--type), как в колонке \"Тип\" журнала"));
    EdoRun run(ctx);
    Acceptance acceptance;
    if (direction == Direction::Incoming) {
        // Signer defaults come from the settings for this INN and are read before connecting, so a
        // signer or type error costs no connection.
        const edo::Signer defaults = defaultSigner(run.ini, run.inn);
        if (!signerWithOptions(o, {defaults.surname, defaults.name, defaults.patronymic, defaults.post},
                               &acceptance.signer, &error))
            return ctx.fail(error);
        acceptance.type = o.value("type").trimmed();
        // The organisation comes from the stored owner name, not from an option.
        acceptance.organisation = OwnerSettings(run.ini).user();
        acceptance.inn = run.inn;
    }
    if (!run.connect(&error))
        return ctx.fail(error);
    // Exit code 0 on success and 1 otherwise; failure messages arrive through the dialogs, which
    // answer every question Yes.
    const bool ok = direction == Direction::Outgoing
                        ? signOutgoing(run.gis->session, id, run.dialogs())
                        : signIncoming(run.gis->session, id, acceptance, run.dialogs());
    return ok ? 0 : 1;
}

int runEdoCodes(CliContext& ctx)
{
    const CliArgs& o = ctx.opts;
    Direction direction;
    QString id, error;
    // Here --file is allowed as a third source, and it is read from disk without any connection.
    if (!pickDocument(o, &direction, &id, true, &error))
        return ctx.fail(error);
    // Stays 0 when --line is absent; when given, it must be between 1 and 1000000.
    int line = 0;
    if (o.isSet("line") && !o.intValue("line", 1, 1000000, &line))
        return ctx.fail(QStringLiteral("Номер позиции указывается числом от 1"));
    QByteArray bytes;
    // A file from disk and an incoming document keep the Viewer split; only an outgoing download
    // switches to Sent.
    CodeSplit split = CodeSplit::Viewer;
    if (o.isSet("file")) {
        const QString name = o.value("file");
        QFile f(name);
        if (!f.open(QIODevice::ReadOnly))
            return ctx.fail(QStringLiteral("Не удалось открыть файл ") + name);
        bytes = f.readAll();
    } else {
        EdoRun run(ctx);
        if (!run.connect(&error))
            return ctx.fail(error);
        const net::ApiResult r = download(run.link(), direction, id, Format::Xml);
        bytes = r.status == 200 ? r.bytes() : QByteArray();
        if (bytes.isEmpty())
            return ctx.fail(QStringLiteral("Не удалось скачать xml-документ. Попробуйте позже"));
        if (direction == Direction::Outgoing)
            split = CodeSplit::Sent;
    }
    // The bytes are parsed the same way whichever source supplied them; no entries for the line
    // asked ends the verb with a failure.
    const QList<CodeEntry> entries = entriesOfLine(parseDocument(bytes).codes(), line);
    if (entries.isEmpty())
        return ctx.fail(kNoCodesInDocument);
    CodeTable table;
    loadCodes(table, entries, split);
    // The table text is appended to ctx.out as it is, not through ctx.print.
    ctx.out += codes::tableAsText(table);
    return 0;
}
