#include "app/Cli.h"
#include "app/ui/MainGis.h"
#include "app/ui/MainScan.h"
#include "app/ui/StartupFile.h"
#include "app/ui/TMarkirovka.h"
#include "core/Clock.h"
#include "core/Russian.h"
#include "core/WriteFailures.h"
#include "gismt/CompanyLookup.h"
#include "gismt/GisSession.h"
#include "labels/ui/QtPrinters.h"
#include "net/Network.h"
#include "platform/ui/QtDialogs.h"
#include "signature/CertificateStore.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <unistd.h>

#include <cstdio>

namespace {

// What every verb shares, printed after the verb list by --help (and in the manual page).
const char kCommonRules[] =
    "\n"
    "Папка программы: --data-dir DIR, иначе папка исполняемого файла, если в ней есть Tarvenkol.ini и\n"
    "она доступна для записи, иначе ~/.local/share/Tarvenkol. Команды читают настройки из\n"
    "Tarvenkol.ini этой папки так же, как окно программы.\n"
    "\n"
    "Результаты выводятся на стандартный вывод в UTF-8 (таблицы: строка заголовка и строки, поля\n"
    "которых разделены табуляцией); сообщения об ошибках и предупреждения, которые показало бы окно,\n"
    "- на стандартный вывод ошибок.\n"
    "\n"
    "Код завершения: 0 - успех, 1 - ошибка или отказ, 2 - документ отправлен, но ответ о его создании\n"
    "не получен (проверьте список документов, прежде чем отправлять снова).\n"
    "\n"
    "Отправка идёт через сохранённый вход в ГИС МТ; пароль ключа читается со стандартного ввода.\n";

QStringList argumentsOf(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

QString exeDir(const char* argv0)
{
    // Before the application object exists, take the folder from /proc or argv[0].
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    if (self.exists())
        return QFileInfo(self.symLinkTarget()).absolutePath();
    return QFileInfo(QString::fromLocal8Bit(argv0)).absolutePath();
}

// Runs the verb once the application object exists and writes what it printed.
int finishCli(const CliVerb& verb, CliContext& ctx)
{
    ctx.stream = [](QByteArrayView bytes) { fwrite(bytes.data(), 1, size_t(bytes.size()), stdout); };
    int rc = runVerb(verb, ctx);
    // A verb that did its work but could not save a setting or a token has still failed.
    const QStringList unsaved = writeFailures();
    if (rc == 0 && !unsaved.isEmpty())
        rc = ctx.fail(QStringLiteral("Не удалось сохранить настройки в файл ") +
                      unsaved.join(QStringLiteral(", ")));
    fwrite(ctx.out.constData(), 1, size_t(ctx.out.size()), stdout);
    fwrite(ctx.err.constData(), 1, size_t(ctx.err.size()), stderr);
    return rc;
}

int runCli(const CliVerb& verb, CliContext ctx, int argc, char** argv)
{
    if (verb.textOnly) {
        QCoreApplication app(argc, argv);
        return finishCli(verb, ctx);
    }
    // Verbs draw (labels, barcodes) but never show a window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QByteArray dir = QDir::tempPath().toLocal8Bit() + "/runtime-" + QByteArray::number(getuid());
        QDir().mkpath(QString::fromLocal8Bit(dir));
        QFile::setPermissions(QString::fromLocal8Bit(dir),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", dir);
    }
    QApplication app(argc, argv);
    return finishCli(verb, ctx);
}

} // namespace

int main(int argc, char** argv)
{
    // Past a file-size limit a write fails with an error we report, instead of the signal
    // ending the program without a word.
    signal(SIGXFSZ, SIG_IGN);
    QStringList args = argumentsOf(argc, argv);
    AppPaths paths(exeDir(argv[0]));
    QString error;
    if (!takeDataDir(args, paths.programDir(), &paths, &error)) {
        fprintf(stderr, "%s\n", error.toUtf8().constData());
        return 1;
    }

    if (!args.isEmpty() &&
        (args.first() == QLatin1String("--version") || args.first() == QLatin1String("-v"))) {
        printf("Tarvenkol %s\n", TARVENKOL_VERSION);
        return 0;
    }
    if (!args.isEmpty() && (args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h"))) {
        printf("tarvenkol [--data-dir DIR]            открыть главное окно\n");
        printf("tarvenkol --version\n");
        printf("tarvenkol КОМАНДА --help                справка по команде\n");
        for (const CliVerb& v : cliVerbs())
            printf("tarvenkol [--data-dir DIR] %s\n", v.usage);
        printf("%s", kCommonRules);
        return 0;
    }
    if (!paths.prepare()) {
        fprintf(stderr, "Не удалось создать папку программы %s\n", qPrintable(paths.programDir()));
        return 1;
    }
    // A cash-register export opened from the file manager: the main window with its viewer.
    const QString startupFile = takeStartupFile(args);
    if (!args.isEmpty() && !args.first().startsWith(QLatin1Char('-'))) {
        const CliVerb* verb = findVerb(args.first());
        if (!verb) {
            fprintf(stderr, "Неизвестная команда: %s\nСписок команд: tarvenkol --help\n",
                    args.first().toUtf8().constData());
            return 1;
        }
        CliContext ctx{paths, args.mid(1), {}, {}, {}, {}};
        return runCli(*verb, std::move(ctx), argc, argv);
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvenkol"));
    QApplication::setApplicationVersion(QStringLiteral(TARVENKOL_VERSION));
    QApplication::setQuitOnLastWindowClosed(true);
    installRussian(app);
    QtDialogs dialogs;
    SystemClock clock;
    // The network, the certificates and the GIS MT session outlive the windows that use them.
    net::Network net(paths, clock);
    CertificateStore certificates(
        CertificateStore::configuredFolder(IniFile(paths.iniFile()), paths.programDir()), dialogs);
    gismt::GisSession gis(net, certificates, dialogs, clock);
    // Label runs go to the system's printers, or to PDF files where TARVENKOL_PRINT_TO_PDF says.
    std::unique_ptr<labels::Printers> printers = labels::systemPrinters();
    if (!printers) {
        auto qt = std::make_unique<labels::QtPrinters>();
        labels::askPdfPathThrough(*qt, dialogs);
        printers = std::move(qt);
    }
    TMarkirovka window(paths, dialogs, clock, *printers);
    dialogs.setOwner(&window);
    window.companyLookup = [&net, &window](const QString& inn) {
        IniFile ini = window.ini();
        return gismt::SearchNameFromINN(inn, ini, net.transport, *net.secrets);
    };
    connectGis(window, gis);
    connectScanners(window, net.transport);
    window.show();
    openStartupFile(window, startupFile);
    return app.exec();
}
