#include "app/CliDialogs.h"

#include "app/Cli.h"
#include "core/IniFile.h"

#include <cstdio>
#include <cstring>
#include <termios.h>
#include <unistd.h>

CliDialogs::~CliDialogs()
{
    m_last.fill(QChar(0));
}

Answer CliDialogs::message(MessageKind kind, const QString&, const QString& text, Buttons buttons)
{
    if (shown)
        shown(kind, text);
    else
        std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stderr);
    if (buttons != Buttons::Ok && decide)
        return decide(text, buttons);
    switch (buttons) {
    case Buttons::Ok:
        return Answer::Ok;
    case Buttons::OkCancel:
        return questionAnswer == Answer::Yes ? Answer::Ok : Answer::Cancel;
    default:
        return questionAnswer;
    }
}

QString CliDialogs::password(const QString&, const QString& prompt, bool* ok)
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
    QString text =
        read ? QString::fromUtf8(buf).remove(QLatin1Char('\n')).remove(QLatin1Char('\r')) : QString();
    std::memset(buf, 0, sizeof buf);
    if (ok)
        *ok = read;
    m_last.fill(QChar(0));
    m_last = text;
    m_haveLast = read;
    return text;
}

CliGis::CliGis(const CliContext& ctx)
    : net(ctx.paths, clock),
      certificates(CertificateStore::configuredFolder(IniFile(ctx.paths.iniFile()), ctx.paths.programDir()),
                   dialogs),
      session(net, certificates, dialogs, clock)
{
}

Answer goOnWithEverything(const QString&, Buttons buttons)
{
    switch (buttons) {
    case Buttons::Duplicate:
        return Answer::YesToAll;
    case Buttons::OkCancel:
        return Answer::Ok;
    default:
        return Answer::Yes;
    }
}

void showOnStderr(CliContext& ctx, CliDialogs& dialogs)
{
    dialogs.shown = [&ctx](MessageKind, const QString& text) { ctx.err += text.toUtf8() + '\n'; };
}
