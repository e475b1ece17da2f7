#include "core/AppPaths.h"

#include <QDir>

AppPaths::AppPaths(QString programDir) : m_dir(QDir::cleanPath(QDir(programDir).absolutePath())) {}

AppPaths AppPaths::fromArguments(QStringList& args, const QString& exeDir)
{
    QString dir = exeDir;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--data-dir") && i + 1 < args.size()) {
            dir = args[i + 1];
            args.remove(i, 2);
            --i;
        } else if (args[i].startsWith(QLatin1String("--data-dir="))) {
            dir = args[i].mid(11);
            args.removeAt(i);
            --i;
        }
    }
    return AppPaths(dir);
}

QString AppPaths::file(const QString& name) const
{
    return m_dir + QLatin1Char('/') + name;
}
