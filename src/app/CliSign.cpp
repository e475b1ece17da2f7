/*
 * Provides two commands that open the certificate store in the same way, from the folder
 * configured in the settings file and the program directory, with CliDialogs handling any prompts.
 * `certs` lists the store's certificates through fillCertificateLists. `sign` reads a file, picks
 * a certificate and prints either an attached or a detached signature.
 */
#include "app/CliSign.h"

#include "app/CliDialogs.h"
#include "core/Clock.h"
#include "core/IniFile.h"
#include "core/SessionSettings.h"
#include "platform/Dialogs.h"
#include "signature/CertificateList.h"
#include "signature/CertificateStore.h"
#include "signature/SignatureService.h"

#include <QFile>

// fillCertificateLists marks the certificate remembered in the settings and uses the current time.
// Its four lists run in parallel, so index i of each one describes the same certificate. An empty
// store prints nothing and still exits with 0.
int runCerts(CliContext& ctx)
{
    if (!ctx.opts.positional.isEmpty())
        return ctx.fail(QStringLiteral("Команда certs не принимает аргументов"));
    CliDialogs dialogs;
    const IniFile ini(ctx.paths.iniFile());
    CertificateStore store(CertificateStore::configuredFolder(ini, ctx.paths.programDir()), dialogs);
    // A store that is not Ready stops the command, and its own status text is the error.
    if (store.status() != CertificateStore::Status::Ready)
        return ctx.fail(store.statusText());
    SystemClock clock;
    const CertificateLists l =
        fillCertificateLists(store.certificates(), CrptSettings(ini).thumbprint(), clock.now());
    for (int i = 0; i < l.certificates.size(); ++i)
        ctx.print(QStringList({l.certificates[i], l.thumbprints[i], l.inns[i], l.persons[i]})
                      .join(QLatin1Char('\t')));
    return 0;
}

int runSign(CliContext& ctx)
{
    const bool detached = ctx.opts.isSet("detached");
    const QString thumbprint = ctx.opts.value("thumbprint");
    const QString file = ctx.opts.positional.value(0);
    if (ctx.opts.positional.size() > 1)
        return ctx.fail(QStringLiteral("Неизвестный аргумент: ") + ctx.opts.positional[1]);
    if (file.isEmpty())
        return ctx.fail(QStringLiteral("Укажите файл: sign [--detached] [--thumbprint ОТПЕЧАТОК] ФАЙЛ"));
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return ctx.fail(QStringLiteral("Не удалось открыть файл ") + file);
    const QByteArray data = f.readAll();
    // An empty file is rejected before the store is opened.
    if (data.isEmpty())
        return ctx.fail(QStringLiteral("Файл ") + file + QStringLiteral(" пуст"));

    CliDialogs dialogs;
    SystemClock clock;
    const IniFile ini(ctx.paths.iniFile());
    CertificateStore store(CertificateStore::configuredFolder(ini, ctx.paths.programDir()), dialogs);
    SignatureService service(store, dialogs, clock, ctx.paths.iniFile());
    // The thumbprint is selected even when it is empty. For an attached signature, the second
    // argument also tells the service whether --thumbprint was left out.
    service.setSelectedThumbprint(thumbprint);
    const QString signature =
        detached ? service.CreateSign(data) : service.CreateSignTached(data, thumbprint.isEmpty());
    // On failure nothing reaches standard output. A NotFound outcome has already been reported
    // through the dialogs, so it exits with 1 without a second message, and any other outcome
    // prints the service's last error.
    if (signature.isEmpty()) {
        // A missing certificate has been reported through the dialogs already.
        ctx.out.clear();
        return service.lastOutcome() == SignatureService::Outcome::NotFound ? 1
                                                                            : ctx.fail(service.lastError());
    }
    ctx.print(signature);
    return 0;
}
