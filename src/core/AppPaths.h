#pragma once
#include <QString>
#include <QStringList>

// Where the program keeps its files. By default the folder of the executable (portable use);
// `--data-dir DIR` anywhere among the arguments names another folder.
class AppPaths
{
public:
    explicit AppPaths(QString programDir);

    // Removes "--data-dir DIR" (or "--data-dir=DIR") from args; falls back to exeDir.
    static AppPaths fromArguments(QStringList& args, const QString& exeDir);

    const QString& programDir() const { return m_dir; }
    QString file(const QString& name) const; // a file in the program folder
    QString iniFile() const { return file(QStringLiteral("Tarvenkol.ini")); }
    QString requestLog() const { return file(QStringLiteral("GridLog.txt")); }
    QString templatesDir() const { return file(QStringLiteral("Шаблоны")); }

private:
    QString m_dir;
};
