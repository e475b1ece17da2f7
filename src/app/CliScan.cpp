// `tarvenkol scan`, `compare-tsd` and `update-check`: the scanning window's reads, its terminal
// comparison and "Проверить обновления" without a window.
#include "app/CliScan.h"

#include "app/CliDialogs.h"
#include "app/CliImport.h"
#include "codes/CodeFiles.h"
#include "codes/CodeImport.h"
#include "codes/CodeTable.h"
#include "core/IniFile.h"
#include "core/SessionSettings.h"
#include "gismt/CodeInfo.h"
#include "net/CurlTransport.h"
#include "platform/Dialogs.h"
#include "platform/Keyboard.h"
#include "scan/PhoneLink.h"
#include "scan/ScanSession.h"
#include "scan/ScanSettings.h"
#include "scan/SerialScanner.h"
#include "scan/TsdCompare.h"
#include "update/Update.h"
#include "update/UpdateSettings.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

// Messages of a long-running verb go out as they happen when the verb runs in the program, and
// into ctx.err when a test runs it in-process.
void errLine(CliContext& ctx, const QString& text)
{
    const QByteArray line = text.toUtf8() + '\n';
    if (ctx.stream) {
        fwrite(line.constData(), 1, size_t(line.size()), stderr);
        fflush(stderr);
    } else {
        ctx.err += line;
    }
}

// The table a verb works on, loaded from a code file as `import` loads it.
bool loadCodeFile(CliContext& ctx, const QString& file, CodeTable& table, QString* error)
{
    int filter = 1;
    if (ctx.opts.isSet("filter") && !ctx.opts.intValue("filter", 1, 5, &filter)) {
        *error = kMsgFilterRange;
        return false;
    }
    if (int(ctx.opts.isSet("filter")) + int(ctx.opts.isSet("xlsx")) + int(ctx.opts.isSet("tsd")) > 1) {
        *error = QStringLiteral("Укажите один вид файла: --filter N, --xlsx или --tsd");
        return false;
    }
    codes::ImportedTable imported;
    if (ctx.opts.isSet("xlsx")) {
        imported = codes::importXlsxTable(file);
    } else if (ctx.opts.isSet("tsd")) {
        imported = codes::importTsdFile(file);
    } else {
        const QString inn =
            OwnerSettings(IniFile(ctx.paths.iniFile(), IniFile::kMainWindowReadLimit)).inn().trimmed();
        imported = importCodeFilesExplained({file}, filter, inn);
    }
    return loadImported(std::move(imported), table, error);
}

// The scanning window's dialogs on standard error: every balloon and message, one a line.
class ScanCliDialogs final : public Dialogs
{
public:
    explicit ScanCliDialogs(CliContext& ctx) : m_ctx(ctx) {}
    Answer message(MessageKind, const QString&, const QString& text, Buttons) override
    {
        errLine(m_ctx, text);
        return Answer::Ok;
    }
    OpenResult openFiles(const FileDialogSpec&) override { return {}; }
    QString saveFile(const FileDialogSpec&) override { return {}; }
    void showBalloon(MessageKind, const QString&, const QString& text, int) override { errLine(m_ctx, text); }
    void errorSound() override {}

private:
    CliContext& m_ctx;
};

std::atomic<bool> g_stopRequested{false};
void requestStop(int)
{
    g_stopRequested = true;
}

// Lines of standard input, each handed to the receiver's thread as it is read, then `done` at
// the end of input. The reading thread may outlive the run (blocked in read): it posts through
// the application object and the receiver is checked on the main thread.
void readStdinLines(QObject* receiver, std::function<void(const QString&)> line, std::function<void()> done)
{
    QPointer<QObject> guard(receiver);
    const auto post = [guard](std::function<void()> call) {
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [guard, call] {
                    if (guard)
                        call();
                },
                Qt::QueuedConnection);
    };
    std::thread([post, line = std::move(line), done = std::move(done)] {
        QByteArray pending;
        char buf[4096];
        const auto emitLine = [&](QByteArray l) {
            if (l.endsWith('\r'))
                l.chop(1);
            const QString text = QString::fromLatin1(l);
            post([line, text] { line(text); });
        };
        for (;;) {
            const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            pending.append(buf, n);
            qsizetype lf;
            while ((lf = pending.indexOf('\n')) >= 0) {
                emitLine(pending.left(lf));
                pending.remove(0, lf + 1);
            }
        }
        if (!pending.isEmpty())
            emitLine(pending);
        post(done);
    }).detach();
}

} // namespace

int runScan(CliContext& ctx)
{
    const int links =
        int(ctx.opts.isSet("serial")) + int(ctx.opts.isSet("listen")) + int(ctx.opts.isSet("stdin"));
    if (links != 1)
        return ctx.fail(
            QStringLiteral("Укажите один сканер: --serial УСТРОЙСТВО, --listen АДРЕС[:ПОРТ] или --stdin"));
    if (ctx.opts.positional.size() > 1)
        return ctx.fail(QStringLiteral("Укажите не больше одного файла с кодами"));
    ScanSettings settings{IniFile(ctx.paths.iniFile())};
    scan::Mode mode = scan::modeFromIndex(settings.mode());
    if (ctx.opts.isSet("mode")) {
        const QString m = ctx.opts.value("mode");
        if (m == QLatin1String("add"))
            mode = scan::Mode::Add;
        else if (m == QLatin1String("verify"))
            mode = scan::Mode::Verify;
        else if (m == QLatin1String("delete"))
            mode = scan::Mode::Delete;
        else
            return ctx.fail(QStringLiteral("Режим сканера: add, verify или delete"));
    }
    int count = 0;
    if (ctx.opts.isSet("count") && !ctx.opts.intValue("count", 1, std::numeric_limits<int>::max(), &count))
        return ctx.fail(QStringLiteral("Число считываний --count должно быть целым числом больше нуля"));

    CodeTable table;
    if (!ctx.opts.positional.isEmpty()) {
        QString error;
        if (!loadCodeFile(ctx, ctx.opts.positional.first(), table, &error))
            return ctx.fail(error);
    }

    ScanCliDialogs dialogs(ctx);
    scan::ScanSession session(table, dialogs);
    session.mode = mode;
    if (mode == scan::Mode::Verify)
        session.prepareVerify();

    std::unique_ptr<CliGis> gis; // information mode asks GIS MT, signed in on first use
    session.hooks.information = [&](const QString& code, const QString& ean) {
        if (!gis) {
            gis = std::make_unique<CliGis>(ctx);
            gis->dialogs.shown = [&ctx](MessageKind, const QString& text) { errLine(ctx, text); };
        }
        QString error;
        if (!gis->session.ensureToken(&error)) {
            errLine(ctx, error);
            return;
        }
        const gismt::GisLink link = gismt::GisLink::of(gis->session);
        const gismt::ScannedInfo info = gismt::InfoOneCIS(link, code, gis->dialogs);
        for (const gismt::InfoLine& l : info.lines)
            errLine(ctx, l.text);
        if (!ean.isEmpty())
            for (const gismt::InfoLine& l : gismt::InfoOneTovarGS1(link, ean, -1, gis->dialogs).lines)
                errLine(ctx, l.text);
    };

    QEventLoop loop;
    int reads = 0;
    // Reads already queued when the run ends are not taken any more.
    bool ended = false;
    const auto end = [&] {
        ended = true;
        loop.quit();
    };
    const auto counted = [&](scan::Outcome o) {
        if (o == scan::Outcome::Read && count > 0 && ++reads >= count)
            end();
    };

    g_stopRequested = false;
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    QTimer stopWatch;
    QObject::connect(&stopWatch, &QTimer::timeout, &loop, [&] {
        if (g_stopRequested)
            end();
    });
    stopWatch.start(100);

    scan::SerialScanner serial;
    scan::PhoneLink phone;
    std::unique_ptr<Keyboard> keyboard;
    QObject receiver;
    if (ctx.opts.isSet("serial")) {
        const QString device = ctx.opts.value("serial");
        QString error;
        if (!serial.open(device, &error))
            return ctx.fail(error);
        QObject::connect(&serial, &scan::SerialScanner::read, &loop, [&](const QByteArray& bytes) {
            if (!ended)
                counted(session.ProcessComRead(bytes));
        });
        QObject::connect(&serial, &scan::SerialScanner::lost, &loop, [&](const QString&) { end(); });
    } else if (ctx.opts.isSet("stdin")) {
        readStdinLines(
            &receiver,
            [&](const QString& line) {
                if (!ended)
                    counted(session.ProcessScan(line));
            },
            end);
    } else {
        const QString listenAt = ctx.opts.value("listen");
        QString address = listenAt;
        QString port = settings.phonePort();
        const qsizetype colon = listenAt.lastIndexOf(QLatin1Char(':'));
        if (colon > 0 && listenAt.count(QLatin1Char(':')) == 1) {
            address = listenAt.left(colon);
            port = listenAt.mid(colon + 1);
        }
        bool portOk = false;
        const uint portNumber = port.toUInt(&portOk);
        const QHostAddress host(address);
        if (!portOk || portNumber == 0 || portNumber > 65535 || host.isNull() ||
            !phone.listen(host, quint16(portNumber)))
            return ctx.fail(QStringLiteral("Не удалось принимать подключения телефона на ") + address +
                            QLatin1Char(':') + port);
        session.keyboardEmulation = ctx.opts.isSet("emulate-keyboard") || settings.keyboardEmulation();
        if (session.keyboardEmulation) {
            keyboard = makeSystemKeyboard();
            session.keyboard = keyboard.get();
        }
        errLine(ctx, scan::pairingText(QString::number(phone.port()), scan::computerName(), address));
        QObject::connect(&phone, &scan::PhoneLink::message, &loop, [&](const QString& text) {
            if (ended)
                return;
            const scan::Outcome o = session.phoneMessage(text);
            if (o == scan::Outcome::Task && !session.batch() &&
                text.endsWith(scan::kTask + QStringLiteral("END")))
                end();
            counted(o);
        });
    }
    loop.exec();
    stopWatch.stop();
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    serial.close();
    phone.stop();
    ctx.out += codes::tableAsText(table);
    return 0;
}

int runCompareTsd(CliContext& ctx)
{
    if (ctx.opts.positional.size() != 2)
        return ctx.fail(QStringLiteral("Укажите файл с кодами и файл выгрузки из ТСД"));
    CodeTable table;
    QString error;
    if (!loadCodeFile(ctx, ctx.opts.positional[0], table, &error))
        return ctx.fail(error);
    const scan::TsdComparison c = scan::compareWithTsdFile(table, ctx.opts.positional[1]);
    if (!c.ok)
        return ctx.fail(c.message);
    ctx.out += codes::tableAsText(table);
    ctx.err += c.message.toUtf8() + '\n';
    return 0;
}

int runUpdateCheck(CliContext& ctx)
{
    const IniFile ini(ctx.paths.iniFile());
    const net::Hosts hosts = net::Hosts::read(ini);
    const UpdateSettings settings(ini);
    net::CurlTransport::Options options;
    options.readTimeoutSec = hosts.timeoutSec;
    options.extraCaFile = hosts.caFile;
    options.maxAnswerBytes = qint64(settings.maxDownloadMiB()) << 20;
    net::CurlTransport transport(options);

    const update::VersionCheck check = update::checkVersion(transport, hosts);
    if (check.result == update::VersionCheck::NoAnswer)
        return 1;
    if (check.result == update::VersionCheck::Current) {
        ctx.err += (update::kMsgCurrent + check.own).toUtf8() + '\n';
        return 0;
    }
    ctx.print(update::kMsgOutdated + check.own);
    ctx.print(update::kMsgPublished + check.published);
    if (!ctx.opts.isSet("install"))
        return 0;

    QString why;
    const QByteArray key = update::trustedKey(settings.publicKeyFile(), &why);
    const update::Fetched fetched =
        key.isEmpty() ? update::Fetched{} : update::fetchProgram(transport, hosts, key);
    if (!fetched.ok ||
        !update::installProgram(QCoreApplication::applicationFilePath(), fetched.program, &why)) {
        ctx.err += update::kMsgFailed.toUtf8() + '\n';
        return 1;
    }
    ctx.err += update::kMsgWillClose.toUtf8() + '\n';
    return 0;
}
