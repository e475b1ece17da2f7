/*
 * Two verbs that read the settings. lookup-inn checks that its single argument is a 10- or
 * 12-digit INN and asks the company lookup for the organisation's name over a Network built on the
 * system clock. set-secret takes one line from standard input and writes it to the secret store
 * under the lookup's API key.
 */
#include "app/CliNet.h"

#include "core/Clock.h"
#include "core/IniFile.h"
#include "gismt/CompanyLookup.h"
#include "net/Network.h"

#include <QFile>

#include <QTextStream>
#include <algorithm>

int runLookupInn(CliContext& ctx)
{
    if (ctx.opts.positional.size() != 1)
        return ctx.fail(QStringLiteral("Укажите один ИНН: lookup-inn ИНН"));
    const QString inn = ctx.opts.positional.first().trimmed();
    // Only ASCII digits count, so a space or a letter fails, and so does any length other than 10
    // or 12.
    const bool digits = std::all_of(inn.begin(), inn.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!digits || (inn.size() != 10 && inn.size() != 12))
        return ctx.fail(QStringLiteral("ИНН должен состоять из 10 или 12 цифр: ") + inn);
    SystemClock clock;
    net::Network net(ctx.paths, clock);
    IniFile ini(ctx.paths.iniFile(), IniFile::kMainWindowReadLimit);
    const QString name = gismt::SearchNameFromINN(inn, ini, net.transport, *net.secrets);
    if (name.trimmed().isEmpty())
        return ctx.fail(QStringLiteral("Не удалось узнать название организации по ИНН ") + inn +
                        QStringLiteral(": сервис подсказок не ответил или не нашел ее"));
    ctx.print(name);
    return 0;
}

int runSetSecret(CliContext& ctx)
{
    // The positional list must be exactly the one secret name and nothing more.
    if (ctx.opts.positional != QStringList{QStringLiteral("dadata-api-key")})
        return ctx.fail(QStringLiteral(
            "Укажите имя секрета: set-secret dadata-api-key (значение читается из стандартного ввода)"));
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return ctx.fail(QStringLiteral("Не удалось прочитать стандартный ввод"));
    // Only the first line of standard input is read, and surrounding whitespace is dropped before
    // saving.
    const QString value = QString::fromUtf8(in.readLine()).trimmed();
    if (value.isEmpty())
        return ctx.fail(QStringLiteral("Пустое значение секрета не сохранено"));
    if (!net::ScopedSecretStore(net::makeSecretStore(), ctx.paths.iniFile()).write(net::kDadataApiKey, value))
        return ctx.fail(QStringLiteral("Не удалось сохранить секрет"));
    return 0;
}
