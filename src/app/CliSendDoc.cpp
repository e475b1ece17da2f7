#include "app/CliSendDoc.h"

#include "core/Clock.h"
#include "core/IniFile.h"
#include "gismt/CertificateStore.h"
#include "gismt/DocumentApi.h"
#include "gismt/GisSession.h"
#include "gismt/Network.h"
#include "platform/Dialogs.h"

#include <QFile>

#include <cstdio>
#include <cstring>
#include <termios.h>
#include <unistd.h>

namespace {

// The window's dialogs for a headless run: every message is kept for printing, questions are
// answered with yes, a key password comes from standard input (asked once, again only after
// a wrong one, wiped at the end).
class SendDocDialogs final : public Dialogs
{
public:
    ~SendDocDialogs() override { m_password.fill(QChar(0)); }

    QStringList shown;

    Answer message(MessageKind, const QString&, const QString& text, Buttons buttons) override
    {
        shown << text;
        switch (buttons) {
        case Buttons::YesNo:
        case Buttons::YesNoCancel:
        case Buttons::Duplicate:
            return Answer::Yes;
        default:
            return Answer::Ok;
        }
    }
    OpenResult openFiles(const FileDialogSpec&) override { return {}; }
    QString saveFile(const FileDialogSpec&) override { return {}; }
    void trayBalloon(MessageKind, const QString&, const QString&) override {}
    void errorSound() override {}
    QString password(const QString&, const QString& prompt, bool* ok) override
    {
        if (m_havePassword && !prompt.startsWith(QStringLiteral("Неверный пароль"))) {
            if (ok)
                *ok = true;
            return m_password;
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
        QString text =
            read ? QString::fromUtf8(buf).remove(QLatin1Char('\n')).remove(QLatin1Char('\r')) : QString();
        std::memset(buf, 0, sizeof buf);
        if (ok)
            *ok = read;
        m_password.fill(QChar(0));
        m_password = text;
        m_havePassword = read;
        return text;
    }

private:
    QString m_password;
    bool m_havePassword = false;
};

} // namespace

int runSendDoc(CliContext& ctx)
{
    QString type, file;
    for (int i = 0; i < ctx.args.size(); ++i) {
        const QString& a = ctx.args[i];
        if (a == QLatin1String("--type") && i + 1 < ctx.args.size())
            type = ctx.args[++i].trimmed();
        else if (file.isEmpty() && !a.startsWith(QLatin1String("--")))
            file = a;
        else
            return ctx.fail(QStringLiteral("Неизвестный аргумент: ") + a);
    }
    if (type.isEmpty() || file.isEmpty())
        return ctx.fail(QStringLiteral("Укажите тип документа и файл: send-doc --type ТИП ФАЙЛ"));
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return ctx.fail(QStringLiteral("Не удалось открыть файл ") + file);
    const QByteArray body = f.readAll();
    if (body.trimmed().isEmpty())
        return ctx.fail(QStringLiteral("Файл ") + file + QStringLiteral(" пуст"));

    SendDocDialogs dialogs;
    SystemClock clock;
    gismt::Network net(ctx.paths, clock);
    const IniFile ini(ctx.paths.iniFile());
    CertificateStore certificates(CertificateStore::configuredFolder(ini, ctx.paths.programDir()), dialogs);
    gismt::GisSession session(net, certificates, dialogs, clock);

    QString error;
    const bool signedIn = session.ensureToken(&error);
    for (const QString& m : dialogs.shown)
        ctx.print(m);
    dialogs.shown.clear();
    if (!signedIn)
        return ctx.fail(error);

    const gismt::CreatedDocument result = gismt::CreateDocTrueApi(session, body, type);
    for (const QString& m : dialogs.shown)
        ctx.print(m);
    return result.created() && result.docStatus == QLatin1String("CHECKED_OK") ? 0 : 1;
}
