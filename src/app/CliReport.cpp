#include "app/CliReport.h"

#include "app/CliDialogs.h"
#include "app/CliImport.h"
#include "app/CliOptions.h"
#include "circulation/ReportDesk.h"
#include "codes/CodeFiles.h"
#include "codes/CodeImport.h"
#include "codes/CodeTable.h"
#include "core/IniFile.h"
#include "core/SessionSettings.h"
#include "signature/SignatureService.h"
#include "suz/SuzClient.h"

namespace {

using namespace circulation;

struct ReportCli
{
    explicit ReportCli(CliContext& ctx) : gis(ctx), client(gis.session)
    {
        gis.dialogs.decide = goOnWithEverything;
        showOnStderr(ctx, gis.dialogs);
        gis.dialogs.tray = [&ctx](const QString& text) { ctx.err += text.toUtf8() + '\n'; };
        client.statusShown = [&ctx](const QString& text, bool) {
            if (!text.isEmpty())
                ctx.err += text.toUtf8() + '\n';
        };
        const IniFile ini(ctx.paths.iniFile(), IniFile::kMainWindowReadLimit);
        inn = OwnerSettings(ini).inn().trimmed();
        group = CrptSettings(ini).productGroup();
        if (group < 0 || group > 2)
            group = 0;
        gis.session.participantInnSource = [this] { return inn; };
        gis.session.productGroupSource = [this] { return gismt::GisSession::groupCode(group); };
        gis.session.signatures().setSelectedThumbprint(CrptSettings(ini).thumbprint());
        client.load();
    }
    CliGis gis;
    suz::SuzClient client;
    QString inn;
    int group = 0;
};

int follow(CliContext& ctx, ReportCli& cli, ReportDesk& desk, const ReportDesk::Sent& sent, ReportKind kind,
           int waitSeconds)
{
    Clock& clock = cli.gis.session.clock();
    const QDateTime deadline = sent.sentAt.addSecs(waitSeconds);
    int interval = 1000; // the timer's first interval, then a minute
    for (;;) {
        if (clock.now().addMSecs(interval) > deadline) {
            ctx.out.clear();
            ctx.err +=
                (QStringLiteral("Отчет ") + sent.reportId +
                 QStringLiteral(" не обработан за отведенное время. Он остался в файле reports.ini, его "
                                "статус и квитанцию можно запросить позже"))
                    .toUtf8() +
                '\n';
            return 1;
        }
        clock.sleep(interval);
        interval = 60000;
        const ReportDesk::Poll p = desk.poll(sent.reportId, kind);
        if (p.failed)
            return 1;
        if (p.final)
            break;
    }
    return desk.receiptIntoTable(sent.reportId) ? 0 : 1;
}

} // namespace

int runReport(CliContext& ctx)
{
    const bool send = ctx.opts.isSet("send"), status = ctx.opts.isSet("status"),
               receipt = ctx.opts.isSet("receipt"), places = ctx.opts.isSet("places"),
               fias = ctx.opts.isSet("fias-by-address");
    if (int(send) + int(status) + int(receipt) + int(places) + int(fias) != 1)
        return ctx.fail(QStringLiteral("Укажите одно действие: --send, --status ОТЧЕТ, --receipt ОТЧЕТ, "
                                       "--places или --fias-by-address"));

    ReportCli cli(ctx);
    CodeTable table;
    ReportDesk desk(cli.gis.session, cli.client, table, ctx.paths);

    if (status) {
        const QString text = desk.statusOnDemand(ctx.opts.value("status"), cli.inn);
        if (text.isEmpty())
            return 1;
        ctx.print(text);
        return text == QStringLiteral("Ошибка в запросе") ? 1 : 0;
    }
    if (receipt) {
        if (!desk.receiptOnDemand(ctx.opts.value("receipt"), cli.inn))
            return 1;
        ctx.out += codes::tableAsText(table);
        return 0;
    }
    if (places) {
        const Places p = desk.places(cli.inn, cli.group);
        if (p.outcome != Places::Found)
            return 1;
        ctx.print(QStringLiteral("Код ФИАС\tАдрес производства\tКПП"));
        for (const Place& place : p.places)
            ctx.print(place.fiasId + QLatin1Char('\t') + place.address + QLatin1Char('\t') + place.kpp);
        return 0;
    }
    if (fias) {
        const QString id = desk.fiasByAddress(ctx.opts.value("address"));
        if (id.isEmpty())
            return 1;
        ctx.print(id);
        return 0;
    }

    ReportRequest request;
    const int kind = listChoice(ctx.opts.value("kind", QStringLiteral("0")), kReportKinds);
    if (kind < 0)
        return ctx.fail(QStringLiteral("Вид отчета: 0 (Нанесение) или 1 (Отбраковка)"));
    request.kind = ReportKind(kind);
    request.reason = listChoice(ctx.opts.value("reason", QStringLiteral("0")), kDropoutReasons);
    if (request.reason < 0)
        return ctx.fail(QStringLiteral("Причина отбраковки: номер 0..11 или название из списка"));
    request.kpp = ctx.opts.value("kpp");
    request.fiasId = ctx.opts.value("fias");
    request.address = ctx.opts.value("address");
    request.withChild = ctx.opts.isSet("with-child");
    request.participantInn = cli.inn;
    request.groupIndex = cli.group;
    int wait = 900;
    if (ctx.opts.isSet("wait") && !ctx.opts.intValue("wait", 0, 86400, &wait))
        return ctx.fail(QStringLiteral("Время ожидания: число секунд от 0 до 86400"));
    int filter = 1;
    if (ctx.opts.isSet("filter") && !ctx.opts.intValue("filter", 1, 5, &filter))
        return ctx.fail(kMsgFilterRange);
    if (ctx.opts.positional.isEmpty())
        return ctx.fail(QStringLiteral("Не указан файл для загрузки"));
    QString error;
    if (!loadImported(importCodeFilesExplained(ctx.opts.positional, filter, cli.inn), table, &error))
        return ctx.fail(error);
    if (!table.isFilled())
        return ctx.fail(kMsgNoCodes);
    if (!cli.gis.session.ensureToken(&error))
        return ctx.fail(error);

    const ReportDesk::Sent sent = desk.send(request);
    if (sent.reportId.isEmpty()) {
        ctx.out.clear();
        return 1;
    }
    const int followed = follow(ctx, cli, desk, sent, request.kind, wait);
    if (followed != 0)
        return followed;
    ctx.print(sent.reportId);
    ctx.out += codes::tableAsText(table);
    return 0;
}
