#include "app/CliCatalogue.h"

#include "app/CliDialogs.h"

#include "catalogue/CardExchange.h"
#include "catalogue/CardFile.h"
#include "catalogue/GtinDescriptions.h"
#include "codes/CodeRules.h"
#include "core/SessionSettings.h"
#include "gismt/CompanyLookup.h"
#include "signature/SignatureService.h"

#include <QFile>

using namespace catalogue;

namespace {

// The window's boxes for a verb: every text on standard error, questions answered by answer
// (OK unless it says otherwise), key passwords from the session's dialogs.
class VerbDialogs final : public Dialogs
{
public:
    VerbDialogs(CliContext& ctx, Dialogs& passwords) : m_ctx(ctx), m_passwords(passwords) {}
    std::function<Answer(const QString& text)> answer;

    Answer message(MessageKind, const QString&, const QString& text, Buttons buttons) override
    {
        m_ctx.err += text.toUtf8() + '\n';
        if (buttons == Buttons::Ok)
            return Answer::Ok;
        const Answer a = answer ? answer(text) : Answer::Ok;
        if (buttons == Buttons::OkCancel)
            return a == Answer::Ok || a == Answer::Yes ? Answer::Ok : Answer::Cancel;
        return a == Answer::Ok || a == Answer::Yes ? Answer::Yes : Answer::No;
    }
    OpenResult openFiles(const FileDialogSpec&) override { return {}; }
    QString saveFile(const FileDialogSpec&) override { return {}; }
    void showBalloon(MessageKind, const QString&, const QString&, int) override {}
    void errorSound() override {}
    QString password(const QString& title, const QString& prompt, bool* ok) override
    {
        return m_passwords.password(title, prompt, ok);
    }

private:
    CliContext& m_ctx;
    Dialogs& m_passwords;
};

// A catalogue verb's connection: the stored sign-in and the catalogue link.
struct CliCatalogue
{
    explicit CliCatalogue(CliContext& ctx)
        : gis(ctx), dialogs(ctx, gis.dialogs), env{NkLink{}, dialogs, gis.clock,
                                                   FeedLog(ctx.paths.file(QStringLiteral("feed.ini")))}
    {
    }
    // Signs in when needed; false with the message in *error.
    bool connect(QString* error)
    {
        if (!gis.session.ensureToken(error))
            return false;
        env.link = NkLink::of(gis.session);
        return true;
    }
    CliGis gis;
    VerbDialogs dialogs;
    NkEnv env;
};

QString tableLine(const QStringList& cells)
{
    QStringList clean;
    for (QString c : cells)
        clean << c.replace(QLatin1Char('\t'), QLatin1Char(' '))
                     .replace(QLatin1Char('\r'), QLatin1Char(' '))
                     .replace(QLatin1Char('\n'), QLatin1Char(' '));
    return clean.join(QLatin1Char('\t'));
}

bool isGtinQuestion(const QString& text)
{
    return text.contains(QStringLiteral("Сгенерировать новый ГТИН?")) ||
           text.contains(QStringLiteral("Сгенерировать новые для отсутствующих"));
}

} // namespace

int runNkSend(CliContext& ctx)
{
    const QStringList files = ctx.opts.positional;
    const bool batch = ctx.opts.isSet("batch");
    const int moderation = ctx.opts.isSet("moderation") ? 1 : 0;
    if (files.isEmpty())
        return ctx.fail(QStringLiteral(
            "Укажите файл карточки: nk-send [--moderation] [--batch] [--generate-gtin] CARD..."));
    if (!batch && files.size() > 1)
        return ctx.fail(QStringLiteral("Несколько карточек отправляются только вместе: укажите --batch"));
    const QDate today = QDate::currentDate();
    QList<Card> cards;
    for (const QString& file : files) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return ctx.fail(QStringLiteral("Не удалось открыть файл ") + file);
        const CardFile card = readCardFile(f.readAll(), today);
        if (!card.error.isEmpty())
            return ctx.fail(file + QStringLiteral(": ") + card.error);
        cards << card.card;
    }

    CliCatalogue nk(ctx);
    bool gtinRefused = false;
    const bool generate = ctx.opts.isSet("generate-gtin");
    nk.dialogs.answer = [&](const QString& text) {
        if (isGtinQuestion(text) && !generate) {
            gtinRefused = true;
            return Answer::Cancel;
        }
        return Answer::Ok;
    };
    // The table is built before anything is sent, as "Добавить в таблицу" would build it.
    QVector<QStringList> rows;
    if (batch)
        for (const Card& c : cards) {
            if (const QString p = addRowProblem(rows, c); !p.isEmpty())
                return ctx.fail(p);
            bool lost = false;
            rows << tkRow(c, &lost);
            if (lost)
                ctx.err += kCountryLostWarning.toUtf8() + '\n';
        }
    QString error;
    if (!nk.connect(&error))
        return ctx.fail(error);

    FeedSent sent;
    if (batch) {
        const QVector<QStringList> before = rows;
        sent = sendBatch(nk.env, rows, moderation);
        for (int i = 0; i < rows.size() && i < before.size(); ++i)
            if (before[i].value(0).isEmpty() && !rows[i].value(0).isEmpty() &&
                !writeCardGtin(files[i], rows[i][0], &error))
                ctx.err += error.toUtf8() + '\n';
    } else {
        Card card = cards.first();
        const QString before = card.gtin;
        sent = sendCard(nk.env, card, moderation);
        if (card.gtin != before && !card.gtin.isEmpty() && !writeCardGtin(files.first(), card.gtin, &error))
            ctx.err += error.toUtf8() + '\n';
    }
    if (gtinRefused || !sent.taken)
        return 1;
    ctx.print(sent.feedId);
    return 0;
}

int runNkFeed(CliContext& ctx)
{
    if (ctx.opts.positional.size() != 1 || ctx.opts.positional.first().trimmed().isEmpty())
        return ctx.fail(QStringLiteral("Укажите номер фида: nk-feed FEED_ID"));
    CliCatalogue nk(ctx);
    QString error;
    if (!nk.connect(&error))
        return ctx.fail(error);
    const FeedStatus s = requestFeedStatus(nk.env, ctx.opts.positional.first());
    if (!s.answered)
        return 1;
    ctx.print(s.text);
    return 0;
}

int runNkList(CliContext& ctx)
{
    const QString status = ctx.opts.value("status", kListStatuses.first());
    if (!kListStatuses.contains(status))
        return ctx.fail(QStringLiteral("Статус карточек: ") + kListStatuses.join(QStringLiteral(", ")));
    if (!ctx.opts.positional.isEmpty())
        return ctx.fail(QStringLiteral("Неизвестный аргумент: ") + ctx.opts.positional.first());
    CliCatalogue nk(ctx);
    const bool all = ctx.opts.isSet("all");
    nk.dialogs.answer = [all](const QString&) { return all ? Answer::Ok : Answer::Cancel; };
    QString error;
    if (!nk.connect(&error))
        return ctx.fail(error);
    const QString inn = nk.gis.session.participantInn();
    const CatalogueSettings settings(nk.gis.session.ini(), inn);
    const CardList list =
        listCards(nk.env, status, settings.dateStart(), settings.dateStop(QDate::currentDate()));
    if (!list.answered)
        return 1;
    ctx.print(tableLine(kAlHeaders));
    for (const QStringList& row : list.rows)
        ctx.print(tableLine(row));
    return list.complete ? 0 : 1;
}

int runNkSign(CliContext& ctx)
{
    CliCatalogue nk(ctx);
    QString error;
    if (!nk.connect(&error))
        return ctx.fail(error);
    const CatalogueSettings settings(nk.gis.session.ini(), nk.gis.session.participantInn());
    const CardList list = listCards(nk.env, kListStatuses.first(), settings.dateStart(),
                                    settings.dateStop(QDate::currentDate()));
    if (!list.answered || !list.complete)
        return 1;
    QList<int> only;
    for (const QString& g : ctx.opts.positional) {
        bool found = false;
        for (int i = 0; i < list.rows.size(); ++i)
            if (list.rows[i].value(1) == g.trimmed()) {
                only << i;
                found = true;
            }
        if (!found)
            return ctx.fail(QStringLiteral("Карточки с GTIN ") + g +
                            QStringLiteral(" нет среди Ваших карточек"));
    }
    const QStringList gtins = gtinsToSign(list.rows, only);
    SignatureService& signatures = nk.gis.session.signatures();
    const SignedCards result =
        signCards(nk.env, gtins, [&signatures](const QByteArray& xml) { return signatures.CreateSign(xml); });
    for (const QString& line : result.results)
        ctx.err += line.toUtf8() + '\n';
    for (const QString& id : result.goodIds)
        ctx.print(id);
    return result.all ? 0 : 1;
}

int runNkProduct(CliContext& ctx)
{
    if (ctx.opts.positional.size() != 1 || ctx.opts.positional.first().trimmed().isEmpty())
        return ctx.fail(QStringLiteral("Укажите GTIN: nk-product [--name] GTIN"));
    CliCatalogue nk(ctx);
    QString error;
    if (!nk.connect(&error))
        return ctx.fail(error);
    const ProductRecord record = readProduct(nk.env.link, ctx.opts.positional.first());
    if (!record.found())
        return ctx.fail(record.message);
    if (ctx.opts.isSet("name")) {
        const QString name = productNameOf(record);
        if (name.isEmpty())
            return 1;
        ctx.print(name);
        return 0;
    }
    ctx.write(record.raw);
    return 0;
}

int runGtinCard(CliContext& ctx)
{
    if (ctx.opts.positional.size() != 1)
        return ctx.fail(QStringLiteral("Укажите GTIN: gtin-card [--save ПОЛЯ | --delete] GTIN"));
    const QString gtin = ctx.opts.positional.first().trimmed();
    IniFile ini(ctx.paths.iniFile());
    const QString inn = OwnerSettings(ini).inn().trimmed();
    if (const QString p = codes::participantInnProblem(inn); !p.isEmpty())
        return ctx.fail(p);
    GtinDescriptions store(ctx.paths.programDir(), inn);
    const bool save = ctx.opts.isSet("save");
    const bool erase = ctx.opts.isSet("delete");
    if (save && erase)
        return ctx.fail(QStringLiteral("Укажите либо --save, либо --delete"));

    if (erase) {
        if (!store.find(gtin))
            return ctx.fail(QStringLiteral("Описания GTIN ") + gtin + QStringLiteral(" нет"));
        ctx.err +=
            (QStringLiteral("Вы уверены, что хотите удалить GTIN ") + gtin + QLatin1Char('?')).toUtf8() +
            '\n';
        if (!store.erase(gtin))
            return ctx.fail(QStringLiteral("Не удалось записать файл ") + store.path());
        return 0;
    }
    if (save) {
        GtinDescription d;
        d.name = ctx.opts.value("name");
        d.producerInn = ctx.opts.value("inn");
        d.kind = ctx.opts.value("kind");
        d.brand = ctx.opts.value("brand");
        d.model = ctx.opts.value("model");
        d.color = ctx.opts.value("color");
        d.size = ctx.opts.value("size");
        d.country = ctx.opts.value("country");
        d.material = ctx.opts.value("material");
        d.tnved = ctx.opts.value("tnved");
        d.tnvedName = ctx.opts.value("tnved-name");
        d.price = ctx.opts.value("price");
        d.picture = ctx.opts.value("picture");
        d.text = ctx.opts.values("text");
        d.made = kNoMadeDate;
        if (ctx.opts.isSet("made")) {
            d.made = QDate::fromString(ctx.opts.value("made").trimmed(), QStringLiteral("dd.MM.yyyy"));
            if (!d.made.isValid())
                return ctx.fail(QStringLiteral("Дата --made должна иметь вид ДД.ММ.ГГГГ"));
        }
        const QStringList extras = ctx.opts.values("extra");
        if (extras.size() > 5)
            return ctx.fail(QStringLiteral("Дополнительных реквизитов может быть не больше пяти"));
        for (int i = 0; i < extras.size(); ++i) {
            const qsizetype eq = extras[i].indexOf(QLatin1Char('='));
            d.extraNames[size_t(i)] = eq < 0 ? extras[i] : extras[i].left(eq);
            d.extraValues[size_t(i)] = eq < 0 ? QString() : extras[i].mid(eq + 1);
        }
        // The producer's name as the window fills it once the INN passes its check.
        if (GtinDescriptions::problem(gtin, d).isEmpty()) {
            CliGis gis(ctx);
            d.producerName =
                gismt::SearchNameFromINN(d.producerInn.trimmed(), ini, gis.net.transport, *gis.net.secrets);
        }
        if (const QString message = store.save(gtin, d); !message.isEmpty())
            return ctx.fail(message);
        return 0;
    }
    if (!store.find(gtin))
        return ctx.fail(QStringLiteral("Описания GTIN ") + gtin + QStringLiteral(" нет"));
    const IniFile file(store.path());
    ctx.print(QStringLiteral("Ключ\tЗначение"));
    for (const QString& key : file.keys(gtin))
        ctx.print(tableLine({key, file.readString(gtin, key)}));
    return 0;
}
