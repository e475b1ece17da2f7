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
    // What the window would show: errors and warnings on standard error, the rest on standard output.
    QList<std::pair<MessageKind, QString>> shown;
    gis.dialogs.shown = [&shown](MessageKind kind, const QString& text) { shown.append({kind, text}); };
    const auto flush = [&ctx, &shown] {
        for (const auto& [kind, text] : shown)
            (kind == MessageKind::Error || kind == MessageKind::Warning ? ctx.err : ctx.out) +=
                text.toUtf8() + '\n';
        shown.clear();
    };
    gis.dialogs.questionAnswer = Answer::Yes; // the follow-up question: yes, tell me the result
    gismt::GisSession& session = gis.session;

    QString error;
    if (!session.ensureToken(&error))
        return ctx.fail(error);
    flush();

    const gismt::CreatedDocument result = gismt::CreateDocTrueApi(session, body, type);
    if (result.outcome == gismt::CreatedDocument::Outcome::MayBeCreated) {
        // Not a plain failure: a script that sends again on failure would make a second document.
        for (const auto& entry : shown)
            ctx.err += entry.second.toUtf8() + '\n';
        shown.clear();
        return 2;
    }
    flush();
    return result.created() && result.docStatus == QLatin1String("CHECKED_OK") ? 0 : 1;
}
