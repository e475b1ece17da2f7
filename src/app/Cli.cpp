#include "app/Cli.h"

#include "app/CliNet.h"

#include "app/CliCheck.h"
#include "app/CliCrpt.h"
#include "app/CliImport.h"
#include "app/CliLabels.h"
#include "app/CliSendDoc.h"
#include "app/CliSign.h"
#include "codes/CodeRules.h"

const QList<CliVerb>& cliVerbs()
{
    static const QList<CliVerb> verbs = {
        {"split-code", "split-code [--inn INN] [--scanner] CODE...", runSplitCode},
        {"import", "import [--inn INN] [--filter N | --xlsx | --pdf | --tsd] [--requisites FILE] FILE...", runImport},
        {"lookup-inn", "lookup-inn INN", runLookupInn},
        {"set-secret", "set-secret dadata-api-key   (значение со стандартного ввода)", runSetSecret},
        {"crpt", "crpt FILE", runCrpt},
        {"certs", "certs", runCerts},
        {"sign", "sign [--detached] [--thumbprint T] FILE   (пароль ключа со стандартного ввода)", runSign},
        {"send-doc", "send-doc --type ТИП ФАЙЛ   (пароль ключа со стандартного ввода)", runSendDoc},
        {"check-codes", "check-codes [--inn INN] [--filter N] FILE...", runCheckCodes},
        {"labels", "labels [--layout N | --template FILE] [--numbering FIRST] [--vid TEXT] [--prz TEXT] [--requisites FILE] [--range A-B] (--pdf OUT.pdf | --printer NAME) CODEFILE", runLabels},
    };
    return verbs;
}

const CliVerb* findVerb(const QString& name)
{
    for (const CliVerb& v : cliVerbs())
        if (name == QLatin1String(v.name))
            return &v;
    return nullptr;
}

int runSplitCode(CliContext& ctx)
{
    QString inn;
    bool scanner = false;
    QStringList codesIn;
    for (int i = 0; i < ctx.args.size(); ++i) {
        const QString& a = ctx.args[i];
        if (a == QLatin1String("--inn") && i + 1 < ctx.args.size())
            inn = ctx.args[++i];
        else if (a == QLatin1String("--scanner"))
            scanner = true;
        else
            codesIn << a;
    }
    if (codesIn.isEmpty())
        return ctx.fail(QStringLiteral("Не указан ни один код маркировки"));
    for (const QString& raw : codesIn) {
        const QString code = codes::replaceGsSubstitutes(raw);
        const codes::SplitCode c =
            scanner ? codes::splitScannedCode(codes::dropLeadingFnc1(code)) : codes::splitFileCode(code, inn);
        ctx.print(c.id + QLatin1Char('\t') + c.key);
    }
    return 0;
}
