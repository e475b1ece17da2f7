#pragma once
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// One option of a verb: `--name` alone, or `--name VALUE` / `--name=VALUE` when valueName is set.
struct CliOption
{
    const char* name; // without the leading dashes
    const char* valueName;
    const char* help;
    // An empty value ("") stands for a field the user emptied, instead of being refused.
    bool emptyAllowed = false;
};

// A verb's arguments read against its options, so that every verb refuses unknown options and
// missing values the same way. Options may stand anywhere; an argument that does not start
// with "--", and every argument after a lone "--", is positional.
class CliArgs
{
public:
    // False, with the message in *error, on an unknown option or a missing or empty value.
    bool parse(const QStringList& args, const QList<CliOption>& options, QString* error);

    bool isSet(const char* name) const { return m_given.contains(QLatin1String(name)); }
    // The last value given, or fallback.
    QString value(const char* name, const QString& fallback = {}) const
    {
        return m_given.value(QLatin1String(name), fallback);
    }
    // Every value of an option that may be given more than once, in order.
    QStringList values(const char* name) const { return m_all.value(QLatin1String(name)); }
    // The value as a whole number from min to max; false when it is not one.
    bool intValue(const char* name, int min, int max, int* out) const;

    QStringList positional;
    bool help = false; // --help was among the arguments

private:
    QMap<QString, QString> m_given;
    QMap<QString, QStringList> m_all;
};

// An item of a window's list named by its index or its caption (blanks around either side
// ignored); -1 when it is neither.
int listChoice(const QString& given, const QStringList& captions);

// The help of a verb: its usage line, then one line per option.
QString cliHelpText(const char* usage, const QList<CliOption>& options);
