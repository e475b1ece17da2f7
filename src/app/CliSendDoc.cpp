#include "app/CliSendDoc.h"

#include "app/CliDialogs.h"

#include "gismt/DocumentApi.h"

#include <QFile>

int runSendDoc(CliContext& ctx)
{
    const QString type = ctx.opts.value("type").trimmed();
    const QString file = ctx.opts.positional.value(0);
    if (ctx.opts.positional.size() > 1)
        return ctx.fail(QStringLiteral("Неизвестный аргумент: ") + ctx.opts.positional[1]);
    if (type.isEmpty() || file.isEmpty())
        return ctx.fail(QStringLiteral("Укажите тип документа и файл: send-doc --type ТИП ФАЙЛ"));
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return ctx.fail(QStringLiteral("Не удалось открыть файл ") + file);
    const QByteArray body = f.readAll();
    if (body.trimmed().isEmpty())
        return ctx.fail(QStringLiteral("Файл ") + file + QStringLiteral(" пуст"));

    CliGis gis(ctx);
    QStringList shown;
    gis.dialogs.shown = [&shown](MessageKind, const QString& text) { shown << text; };
    gis.dialogs.questionAnswer = Answer::Yes; // the follow-up question: yes, tell me the result
    gismt::GisSession& session = gis.session;

    QString error;
    const bool signedIn = session.ensureToken(&error);
    for (const QString& m : shown)
        ctx.print(m);
    shown.clear();
    if (!signedIn)
        return ctx.fail(error);

    const gismt::CreatedDocument result = gismt::CreateDocTrueApi(session, body, type);
    for (const QString& m : shown)
        ctx.print(m);
    return result.created() && result.docStatus == QLatin1String("CHECKED_OK") ? 0 : 1;
}
