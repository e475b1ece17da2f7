/*
 * Runs the introduction tab without a window. The fields start from the stored settings and
 * today's date, and the options given override them after they pass their checks. The code files
 * are loaded into a CodeTable the way the window loads them, and an IntroductionDesk then either
 * saves the upload file or sends the document. A CliGis supplies the dialogs: goOnWithEverything
 * answers every question, the save dialog answers with --out, and every message goes to ctx.err
 * while error messages are counted. Before sending, the session gets its INN, product group and
 * certificate thumbprint from the settings.
 */
#include "app/CliIntroduce.h"

#include "app/CliDialogs.h"
#include "app/CliImport.h"
#include "app/CliOptions.h"
#include "circulation/IntroductionDesk.h"
#include "codes/CodeImport.h"
#include "codes/CodeTable.h"
#include "core/IniFile.h"
#include "core/SessionSettings.h"
#include "signature/SignatureService.h"

namespace {

using namespace circulation;

// An absent option keeps the date already in *date and counts as valid; a given one replaces it,
// and text not in dd.MM.yyyy form leaves it invalid and returns false.
bool dateOption(const CliContext& ctx, const char* name, QDate* date)
{
    if (!ctx.opts.isSet(name))
        return true;
    *date = QDate::fromString(ctx.opts.value(name).trimmed(), QStringLiteral("dd.MM.yyyy"));
    return date->isValid();
}

} // namespace

int runIntroduce(CliContext& ctx)
{
    // A problem with --send and --out ends the run before the settings are read.
    if (const QString p = sendOrOutProblem(ctx.opts); !p.isEmpty())
        return ctx.fail(p);
    const bool send = ctx.opts.isSet("send");
    const QString out = ctx.opts.value("out");
    const IniFile ini(ctx.paths.iniFile(), IniFile::kMainWindowReadLimit);
    const IntroductionSettings stored(ini);

    // The window's start values, then the options given.
    IntroFields f;
    const QDate today = QDate::currentDate();
    f.participantInn = OwnerSettings(ini).inn().trimmed();
    // Every date starts at today; only the permit date may then take a stored valid value.
    f.date = f.permitDate = f.declarationDate = f.primaryDocDate = today;
    f.tnved = stored.tnved();
    f.permitNumber = stored.permitNumber();
    if (stored.permitDate().isValid())
        f.permitDate = stored.permitDate();
    // A stored permit kind outside the list's index range falls back to 0.
    f.permitKind =
        stored.permitKind() >= 0 && stored.permitKind() < kPermitKinds.size() ? stored.permitKind() : 0;

    // Without --kind the stored kind is passed as its number, so it goes through the same
    // listChoice check as a typed value; a negative result means no match.
    const int kind = listChoice(ctx.opts.value("kind", QString::number(stored.kind())), kIntroKinds);
    if (kind < 0)
        return ctx.fail(QStringLiteral("Вид ввода в оборот: номер 0..5 или название из списка"));
    f.kind = IntroKind(kind);
    if (ctx.opts.isSet("permit-kind")) {
        f.permitKind = listChoice(ctx.opts.value("permit-kind"), kPermitKinds);
        if (f.permitKind < 0)
            return ctx.fail(QStringLiteral("Вид документа соответствия: 0, 1 или название из списка"));
    }
    if (ctx.opts.isSet("country")) {
        f.country = listChoice(ctx.opts.value("country"), kExportCountries);
        if (f.country < 0)
            return ctx.fail(QStringLiteral("Страна экспортер: номер 0..3 или название из списка"));
    }
    if (!dateOption(ctx, "date", &f.date) || !dateOption(ctx, "permit-date", &f.permitDate) ||
        !dateOption(ctx, "primary-doc-date", &f.primaryDocDate) ||
        !dateOption(ctx, "declaration-date", &f.declarationDate))
        return ctx.fail(QStringLiteral("Дата указывается в виде ДД.ММ.ГГГГ"));
    // The TN VED and declaration fields take only what their fields let be typed.
    f.tnved = ctx.opts.value("tnved", f.tnved);
    // An empty TN VED passes, since all_of over no characters is true; eleven digits, or any
    // non-digit, fails.
    if (f.tnved.size() > 10 ||
        !std::all_of(f.tnved.begin(), f.tnved.end(), [](QChar c) { return c.isDigit(); }))
        return ctx.fail(QStringLiteral("Код ТН ВЭД состоит только из цифр, не более 10"));
    f.declaration = ctx.opts.value("declaration");
    // Up to 23 characters, each an ASCII digit or '/'; an empty declaration passes.
    if (f.declaration.size() > 23 || !std::all_of(f.declaration.begin(), f.declaration.end(), [](QChar c) {
            return (c >= u'0' && c <= u'9') || c == u'/';
        }))
        return ctx.fail(
            QStringLiteral("Номер декларации состоит только из цифр и \"/\", не более 23 знаков"));
    // The permit number keeps its stored value unless given; the product, exporter and
    // primary-document fields start empty.
    f.permitNumber = ctx.opts.value("permit-number", f.permitNumber);
    f.productName = ctx.opts.value("product-name");
    f.exporterInn = ctx.opts.value("exporter-inn");
    f.exporterName = ctx.opts.value("exporter-name");
    f.primaryDoc = ctx.opts.value("primary-doc");

    int filter = 1;
    if (ctx.opts.isSet("filter") && !ctx.opts.intValue("filter", 1, 5, &filter))
        return ctx.fail(kMsgFilterRange);
    if (ctx.opts.positional.isEmpty())
        return ctx.fail(QStringLiteral("Не указан файл для загрузки"));
    // The output path with its xml suffix must not name one of the input files; this check runs
    // before the import, so nothing is loaded for a run that would overwrite its input.
    if (!out.isEmpty()) {
        if (const QString clash = outputIsInputText(withXmlSuffix(out), ctx.opts.positional);
            !clash.isEmpty())
            return ctx.fail(clash);
    }
    CodeTable table;
    QString error;
    if (!loadImported(importCodeFilesExplained(ctx.opts.positional, filter, f.participantInn), table, &error))
        return ctx.fail(error);
    if (!table.isFilled())
        return ctx.fail(kMsgNoCodes);

    // The connection is built only after the codes are loaded, so option and file errors are
    // reported first.
    CliGis gis(ctx);
    gis.dialogs.decide = goOnWithEverything;
    gis.dialogs.saveAnswer = out;
    int failures = 0;
    // failures counts only Error messages; every message, whatever its kind, still goes to
    // ctx.err.
    gis.dialogs.shown = [&ctx, &failures](MessageKind kind, const QString& text) {
        failures += kind == MessageKind::Error;
        ctx.err += text.toUtf8() + '\n';
    };
    IntroductionDesk desk(table, gis.dialogs, ctx.paths);
    desk.userName = OwnerSettings(ini).user();
    // Without --send, the desk saves through the dialog answer set above; an empty result path
    // means exit 1, and counted error messages do not change the code.
    if (!send)
        return desk.saveFile(f).isEmpty() ? 1 : 0;

    // A kind with no introduction type can only be saved to a file.
    if (introductionType(f.kind).isEmpty())
        return ctx.fail(QStringLiteral("Вид \"") + kIntroKinds[kind] +
                        QStringLiteral("\" не отправляется в ГИС МТ: создайте файл (--out)"));
    const QString inn = f.participantInn;
    gis.session.participantInnSource = [inn] { return inn; };
    const int group = CrptSettings(ini).productGroup();
    gis.session.productGroupSource = [group] { return gismt::GisSession::groupCode(group); };
    gis.session.signatures().setSelectedThumbprint(CrptSettings(ini).thumbprint());
    if (!gis.session.ensureToken(&error))
        return ctx.fail(error);
    const IntroductionDesk::Sent sent = desk.send(gis.session, f);
    if (sent.documentId.isEmpty())
        return 1;
    ctx.print(sent.documentId);
    // A document ID printed on stdout with exit 1 means the document was sent but some step
    // reported an error.
    return failures > 0 ? 1 : 0;
}
