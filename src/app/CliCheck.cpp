// `tarvenkol check-codes`: the whole-table status check from the command line.
#include "app/CliCheck.h"

#include "app/CliDialogs.h"
#include "app/CliImport.h"

#include "codes/CodeFiles.h"
#include "codes/CodeImport.h"
#include "codes/CodeTable.h"
#include "core/IniFile.h"
#include "core/SessionSettings.h"
#include "gismt/CodeInfo.h"
#include "gismt/GisSession.h"

int runCheckCodes(CliContext& ctx)
{
    const QString inn = ctx.opts.value(
        "inn", OwnerSettings(IniFile(ctx.paths.iniFile(), IniFile::kMainWindowReadLimit)).inn().trimmed());
    int filter = 1;
    if (ctx.opts.isSet("filter") && !ctx.opts.intValue("filter", 1, 5, &filter))
        return ctx.fail(kMsgFilterRange);
    const QStringList& files = ctx.opts.positional;
    if (files.isEmpty())
        return ctx.fail(QStringLiteral("Не указан файл для загрузки"));

    CodeTable table;
    const codes::ImportedTable imported = importCodeFilesExplained(files, filter, inn);
    QString error;
    if (!loadImported(imported, table, &error))
        return ctx.fail(error);
    if (!table.isFilled())
        return ctx.fail(kMsgNoCodes);

    // Messages go to standard error; a failed batch is skipped and the check goes on, as a
    // user answering "Yes" would.
    CliGis gis(ctx);
    int errors = 0;
    gis.dialogs.shown = [&ctx, &errors](MessageKind kind, const QString& text) {
        if (kind == MessageKind::Error || kind == MessageKind::Warning)
            ++errors;
        ctx.err += text.toUtf8() + '\n';
    };
    gis.dialogs.questionAnswer = Answer::Yes;
    gismt::GisSession& session = gis.session;
    if (!inn.isEmpty())
        session.participantInnSource = [inn] { return inn; };
    if (!session.ensureToken(&error))
        return ctx.fail(error);

    gismt::checkWholeTable(gismt::GisLink::of(session), table, gis.dialogs);
    ctx.out += codes::tableAsText(table);
    return errors > 0 ? 1 : 0;
}
