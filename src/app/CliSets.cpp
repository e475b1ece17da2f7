/*
 * Runs the `sets` command in a fixed order: it checks the arguments, requires the session's
 * product group to be "ncp", loads the item codes of the positional files into a CodeTable, signs
 * in, loads the set codes into a SetGrid and assembles the sets. The questions raised along the
 * way are answered by the decide callback, which takes its answers from --check and --partial.
 * --out then picks where the result goes: a name ending in .xlsx saves a workbook, any other name
 * gets the XML written atomically, and with no --out the sets are sent and the returned id is
 * printed.
 */
#include "app/CliSets.h"

#include "app/CliDialogs.h"
#include "app/CliImport.h"
#include "circulation/SetsExchange.h"
#include "codes/CodeImport.h"
#include "codes/CodeTable.h"
#include "core/AtomicFile.h"
#include "core/IniFile.h"
#include "core/SessionSettings.h"

#include <QDateTime>
#include <QFileInfo>

using namespace circulation;

namespace {

const QString kMsgNotNicotine =
    QStringLiteral("Наборы формируются только для никотиносодержащей продукции. Выберите товарную группу "
                   "\"Никотиносодержащая продукция\"");

} // namespace

int runSets(CliContext& ctx)
{
    const QStringList setFiles = ctx.opts.values("set-codes");
    const QStringList& codeFiles = ctx.opts.positional;
    if (setFiles.isEmpty())
        return ctx.fail(QStringLiteral("Не указан файл с кодами наборов (--set-codes)"));
    if (codeFiles.isEmpty())
        return ctx.fail(QStringLiteral("Не указан файл с кодами товаров"));
    // A non-empty text here is a conflict between the output options, and it becomes the error.
    if (const QString p = sendOrTableOutProblem(ctx.opts); !p.isEmpty())
        return ctx.fail(p);
    const QString out = ctx.opts.value("out");
    const bool xlsxOut = out.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive);
    // --out is compared with every set file and code file, so the output can never be written over
    // one of the inputs.
    if (!out.isEmpty())
        if (const QString clash = outputIsInputText(out, setFiles + codeFiles); !clash.isEmpty())
            return ctx.fail(clash);
    // Without --filter the first kind of code file is used; an explicit value must lie between 1
    // and 5.
    int filter = 1;
    if (ctx.opts.isSet("filter") && !ctx.opts.intValue("filter", 1, 5, &filter))
        return ctx.fail(kMsgFilterRange);

    CliGis gis(ctx);
    // The tab is there only for nicotine products.
    if (gis.session.productGroup() != QLatin1String("ncp"))
        return ctx.fail(kMsgNotNicotine);
    const bool check = ctx.opts.isSet("check");
    const bool partial = ctx.opts.isSet("partial");
    showOnStderr(ctx, gis.dialogs);
    // Questions are matched by their text. The table check follows --check, the offer to build
    // only part of the sets follows --partial, label printing is always declined, and every other
    // question gets Ok.
    gis.dialogs.decide = [check, partial](const QString& text, Buttons) {
        if (text.endsWith(QStringLiteral("Проверить коды в таблице?")))
            return check ? Answer::Ok : Answer::Cancel;
        if (text.contains(QStringLiteral("Получится сформировать ")))
            return partial ? Answer::Ok : Answer::Cancel;
        if (text.contains(QStringLiteral("Вы хотите распечатать этикетки?")))
            return Answer::Cancel;
        return Answer::Ok;
    };
    const QString inn =
        OwnerSettings(IniFile(ctx.paths.iniFile(), IniFile::kMainWindowReadLimit)).inn().trimmed();

    CodeTable table;
    QString error;
    // The code files are read before any token is requested, so a bad file fails without
    // contacting the service.
    if (!loadImported(importCodeFilesExplained(codeFiles, filter, inn), table, &error))
        return ctx.fail(error);
    if (!table.isFilled())
        return ctx.fail(kMsgNoCodes);
    if (!gis.session.ensureToken(&error))
        return ctx.fail(error);

    SetGrid grid;
    // loadSetCodes and assembleSets report their own problems through the dialogs, which show them
    // on standard error, so only the exit status is added here.
    if (loadSetCodes(setFiles, grid, &gis.session, gis.dialogs) != SetCodesLoaded::Loaded)
        return 1;
    const SetsAssembly done = assembleSets(grid, table, &gis.session, gis.dialogs, ctx.paths.programDir(),
                                           QDateTime::currentDateTime());
    if (!done.printReady)
        return 1;

    if (xlsxOut)
        return tableSaved(ctx, saveSetsXlsx(grid, out).ok, out);
    // The XML branch checks the INN first, because the document is built around it.
    if (!out.isEmpty()) {
        bool tint = false;
        if (const QString p = setsInnProblem(inn, &tint); !p.isEmpty())
            return ctx.fail(p);
        if (!writeFileAtomically(out, setsXml(inn, grid)).ok)
            return ctx.fail(QStringLiteral("Ошибка создания файла"));
        // The success message goes to standard error, which leaves standard output empty when a
        // file was written.
        ctx.err +=
            (QStringLiteral("Документ формирования наборов успешно записан в файл  ") + out).toUtf8() + '\n';
        return 0;
    }
    // An empty id means nothing was sent. A sent document whose follow-up did not succeed still
    // prints its id but exits with 1.
    const SetsSent sent = sendSets(gis.session, inn, grid, table);
    if (sent.id.isEmpty())
        return 1;
    ctx.print(sent.id);
    return sent.followedOk ? 0 : 1;
}
