/*
 * Picks the program folder once, from the arguments or the environment, and builds every file path
 * from it. prepare creates folders only when that folder is the per-user one.
 */
#include "core/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Absolute and cleaned, so prepare can compare it with userDataDir() as plain strings.
AppPaths::AppPaths(QString programDir) : m_dir(QDir::cleanPath(QDir(programDir).absolutePath())) {}

AppPaths AppPaths::fromArguments(QStringList& args, const QString& exeDir)
{
    QString dir;
    // Every occurrence is removed and the last one wins. The --i keeps the index on the element
    // that moved into place. A bare "--data-dir" given last, with no value after it, stays in
    // args.
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--data-dir") && i + 1 < args.size()) {
            dir = args[i + 1];
            args.remove(i, 2);
            --i;
        } else if (args[i].startsWith(QLatin1String("--data-dir="))) {
            // 11 is the length of "--data-dir=": "--data-dir=/tmp/x" gives "/tmp/x", and
            // "--data-dir=" gives an empty string and so the default folder.
            dir = args[i].mid(11);
            args.removeAt(i);
            --i;
        }
    }
    return AppPaths(dir.isEmpty() ? defaultProgramDir(exeDir) : dir);
}

QString AppPaths::defaultProgramDir(const QString& exeDir)
{
    const QFileInfo folder(exeDir);
    // A writable folder without Tarvenkol.ini does not count as portable, so the program uses the
    // per-user folder.
    if (folder.isDir() && folder.isWritable() && QFileInfo::exists(exeDir + QStringLiteral("/Tarvenkol.ini")))
        return exeDir;
    return userDataDir();
}

QString AppPaths::userDataDir()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    // An unset or relative XDG_DATA_HOME falls back to the home default.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base + QStringLiteral("/Tarvenkol"));
}

bool AppPaths::prepare() const
{
    // A portable folder or one named by --data-dir is never created or changed here.
    if (m_dir != userDataDir())
        return true;
    if (!QFileInfo::exists(m_dir)) {
        if (!QDir().mkpath(m_dir))
            return false;
        // The owner-only permissions are set only when the folder is first made. An existing
        // folder keeps its own permissions.
        QFile::setPermissions(m_dir,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // mkpath also succeeds when the folder already exists, so later starts return true.
    return QDir().mkpath(templatesDir());
}

QString AppPaths::file(const QString& name) const
{
    return m_dir + QLatin1Char('/') + name;
}
