#pragma once
#include <QString>
#include <QStringList>

// Where the program keeps its files. `--data-dir DIR` anywhere among the arguments wins; else the
// folder of the executable when it is writable and holds Tarvenkol.ini (portable use); else, for
// an installed program, the user's own folder Tarvenkol under the XDG data home.
class AppPaths
{
public:
    explicit AppPaths(QString programDir);

    // Removes "--data-dir DIR" (or "--data-dir=DIR") from args; falls back to exeDir.
    static AppPaths fromArguments(QStringList& args, const QString& exeDir);

    // The program folder without --data-dir: exeDir for portable use, else userDataDir().
    static QString defaultProgramDir(const QString& exeDir);
    // $XDG_DATA_HOME/Tarvenkol, or ~/.local/share/Tarvenkol.
    static QString userDataDir();
    // Makes the per-user folder (owner-only) with its template folder on first start; a portable
    // or named folder is left as it is. False when it cannot be made.
    bool prepare() const;

    const QString& programDir() const { return m_dir; }
    QString file(const QString& name) const; // a file in the program folder
    QString iniFile() const { return file(QStringLiteral("Tarvenkol.ini")); }
    QString requestLog() const { return file(QStringLiteral("GridLog.txt")); }
    QString templatesDir() const { return file(QStringLiteral("Шаблоны")); }

private:
    QString m_dir;
};
