#include "app/CliNet.h"

#include "core/Clock.h"
#include "core/IniFile.h"
#include "gismt/CompanyLookup.h"
#include "net/Network.h"

#include <QFile>
#include <QTextStream>

int runLookupInn(CliContext& ctx)
{
    if (ctx.opts.positional.size() != 1)
        return ctx.fail(QStringLiteral("Укажите один ИНН: lookup-inn ИНН"));
    SystemClock clock;
    net::Network net(ctx.paths, clock);
    IniFile ini(ctx.paths.iniFile(), IniFile::kMainWindowReadLimit);
    ctx.print(gismt::SearchNameFromINN(ctx.opts.positional.first(), ini, net.transport, *net.secrets));
    return 0;
}

int runSetSecret(CliContext& ctx)
{
    if (ctx.opts.positional != QStringList{QStringLiteral("dadata-api-key")})
        return ctx.fail(QStringLiteral(
            "Укажите имя секрета: set-secret dadata-api-key (значение читается из стандартного ввода)"));
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return ctx.fail(QStringLiteral("Не удалось прочитать стандартный ввод"));
    const QString value = QString::fromUtf8(in.readLine()).trimmed();
    if (value.isEmpty())
        return ctx.fail(QStringLiteral("Пустое значение секрета не сохранено"));
    if (!net::makeSecretStore()->write(net::kDadataApiKey, value))
        return ctx.fail(QStringLiteral("Не удалось сохранить секрет"));
    return 0;
}
