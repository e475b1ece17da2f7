#include "app/CliOptions.h"

namespace {

const CliOption* findOption(const QList<CliOption>& options, QStringView name)
{
    for (const CliOption& o : options)
        if (name == QLatin1String(o.name))
            return &o;
    return nullptr;
}

QString incomplete(const QString& arg, const QString& why)
{
    return QStringLiteral("Неизвестный или неполный параметр ") + arg + why;
}

} // namespace

bool CliArgs::parse(const QStringList& args, const QList<CliOption>& options, QString* error)
{
    bool optionsEnded = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (optionsEnded || !a.startsWith(QLatin1String("--"))) {
            positional << a;
            continue;
        }
        if (a == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        const qsizetype eq = a.indexOf(QLatin1Char('='));
        const QStringView name = QStringView(a).mid(2, eq < 0 ? -1 : eq - 2);
        if (name == QLatin1String("help") && eq < 0) {
            help = true;
            continue;
        }
        const CliOption* o = findOption(options, name);
        const QString shown = QStringLiteral("--") + name.toString();
        if (!o) {
            *error = incomplete(shown, {});
            return false;
        }
        if (!o->valueName) {
            if (eq >= 0) {
                *error = incomplete(a, QStringLiteral(": у него нет значения"));
                return false;
            }
            m_given.insert(name.toString(), QString());
            continue;
        }
        QString value;
        bool given = true;
        if (eq >= 0)
            value = a.mid(eq + 1);
        else if (i + 1 < args.size())
            value = args[++i];
        else
            given = false;
        if (!given || (value.isEmpty() && !o->emptyAllowed)) {
            *error = incomplete(shown, QStringLiteral(": после него нужно указать ") +
                                           QString::fromUtf8(o->valueName));
            return false;
        }
        m_given.insert(name.toString(), value);
        m_all[name.toString()].append(value);
    }
    return true;
}

bool CliArgs::intValue(const char* name, int min, int max, int* out) const
{
    bool ok = false;
    const int v = value(name).toInt(&ok);
    if (!ok || v < min || v > max)
        return false;
    *out = v;
    return true;
}

QString cliHelpText(const char* usage, const QList<CliOption>& options)
{
    QString text =
        QStringLiteral("tarvenkol [--data-dir ПАПКА] ") + QString::fromUtf8(usage) + QLatin1Char('\n');
    QStringList names;
    qsizetype width = 0;
    for (const CliOption& o : options) {
        QString n = QStringLiteral("--") + QLatin1String(o.name);
        if (o.valueName)
            n += QLatin1Char(' ') + QString::fromUtf8(o.valueName);
        width = std::max(width, n.size());
        names << n;
    }
    for (int i = 0; i < options.size(); ++i)
        text += QStringLiteral("  ") + names[i].leftJustified(width + 2) +
                QString::fromUtf8(options[i].help) + QLatin1Char('\n');
    return text;
}

int listChoice(const QString& given, const QStringList& captions)
{
    bool number = false;
    const int i = given.trimmed().toInt(&number);
    if (number)
        return i >= 0 && i < captions.size() ? i : -1;
    for (int k = 0; k < captions.size(); ++k)
        if (captions[k].trimmed() == given.trimmed())
            return k;
    return -1;
}
