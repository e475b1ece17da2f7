#include "app/CliSign.h"

#include "core/Clock.h"
#include "core/IniFile.h"
#include "gismt/CertificateList.h"
#include "gismt/CertificateStore.h"
#include "gismt/SignatureService.h"
#include "platform/Dialogs.h"

#include <QFile>

#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {

// Dialogs of a headless run: messages go to standard error, passwords come from standard
// input (without echo on a terminal). One run lists the container and then opens its key, so
// the answer serves both; it is asked again only after a wrong one, and wiped at the end.
class CliDialogs final : public Dialogs
{
public:
    ~CliDialogs() override
    {
        m_last.fill(QChar(0));
    }
    Answer message(MessageKind, const QString&, const QString& text, Buttons) override
    {
        std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stderr);
        return Answer::Cancel;
    }
    OpenResult openFiles(const FileDialogSpec&) override { return {}; }
    QString saveFile(const FileDialogSpec&) override { return {}; }
    void trayBalloon(MessageKind, const QString&, const QString&) override {}
    void errorSound() override {}
    QString password(const QString&, const QString& prompt, bool* ok) override
    {
        if (m_haveLast && !prompt.startsWith(QStringLiteral("Неверный пароль"))) {
            if (ok)
                *ok = true;
            return m_last;
        }
        const bool tty = isatty(STDIN_FILENO);
        termios saved{};
        if (tty) {
            std::fputs((prompt + QLatin1Char(' ')).toUtf8().constData(), stderr);
            tcgetattr(STDIN_FILENO, &saved);
            termios quiet = saved;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
        }
        char buf[1024];
        const bool read = std::fgets(buf, sizeof buf, stdin) != nullptr;
        if (tty) {
            tcsetattr(STDIN_FILENO, TCSANOW, &saved);
            std::fputs("\n", stderr);
        }
        QString text = read ? QString::fromUtf8(buf).remove(QLatin1Char('\n')).remove(QLatin1Char('\r')) : QString();
        memset(buf, 0, sizeof buf);
        if (ok)
            *ok = read;
        m_last.fill(QChar(0));
        m_last = text;
        m_haveLast = read;
        return text;
    }

private:
    QString m_last;
    bool m_haveLast = false;
};

} // namespace

int runCerts(CliContext& ctx)
{
    if (!ctx.args.isEmpty())
        return ctx.fail(QStringLiteral("Команда certs не принимает аргументов"));
    CliDialogs dialogs;
    const IniFile ini(ctx.paths.iniFile());
    CertificateStore store(CertificateStore::configuredFolder(ini, ctx.paths.programDir()), dialogs);
    if (store.status() != CertificateStore::Status::Ready)
        return ctx.fail(store.statusText());
    SystemClock clock;
    const CertificateLists l = fillCertificateLists(
        store.certificates(), ini.readString(QStringLiteral("CRPT"), QStringLiteral("ThumbPrint")), clock.now());
    for (int i = 0; i < l.certificates.size(); ++i)
        ctx.print(QStringList({l.certificates[i], l.thumbprints[i], l.inns[i], l.persons[i]}).join(QLatin1Char('\t')));
    return 0;
}

int runSign(CliContext& ctx)
{
    bool detached = false;
    QString thumbprint, file;
    for (int i = 0; i < ctx.args.size(); ++i) {
        const QString& a = ctx.args[i];
        if (a == QLatin1String("--detached"))
            detached = true;
        else if (a == QLatin1String("--thumbprint") && i + 1 < ctx.args.size())
            thumbprint = ctx.args[++i];
        else if (file.isEmpty() && !a.startsWith(QLatin1String("--")))
            file = a;
        else
            return ctx.fail(QStringLiteral("Неизвестный аргумент: ") + a);
    }
    if (file.isEmpty())
        return ctx.fail(QStringLiteral("Укажите файл: sign [--detached] [--thumbprint ОТПЕЧАТОК] ФАЙЛ"));
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return ctx.fail(QStringLiteral("Не удалось открыть файл ") + file);
    const QByteArray data = f.readAll();

    CliDialogs dialogs;
    SystemClock clock;
    const IniFile ini(ctx.paths.iniFile());
    CertificateStore store(CertificateStore::configuredFolder(ini, ctx.paths.programDir()), dialogs);
    SignatureService service(store, dialogs, clock, ctx.paths.iniFile());
    service.setSelectedThumbprint(thumbprint);
    const QString signature = detached ? service.CreateSign(data) : service.CreateSignTached(data, thumbprint.isEmpty());
    if (signature.isEmpty()) {
        // A missing certificate has been reported through the dialogs already.
        ctx.out.clear();
        return service.lastOutcome() == SignatureService::Outcome::NotFound ? 1 : ctx.fail(service.lastError());
    }
    ctx.print(signature);
    return 0;
}
