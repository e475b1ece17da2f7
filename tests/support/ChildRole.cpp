/*
 * Keeps a table from role name to function, filled by static ChildRole objects. runChildRole calls
 * the named role with the arguments after argv[2]. selfProgram and childRoleArguments build the
 * command that starts this binary in a role.
 */
#include "support/ChildRole.h"

#include <QFileInfo>
#include <QMap>
#include <QString>

#include <cstring>

namespace testutil {

namespace {
// A function-local static, so the map exists before any static ChildRole in another file registers
// into it.
QMap<QString, ChildRoleFunction>& roles()
{
    static QMap<QString, ChildRoleFunction> r;
    return r;
}
} // namespace

ChildRole::ChildRole(const char* name, ChildRoleFunction function)
{
    roles().insert(QString::fromLatin1(name), function);
}

int runChildRole(int argc, char** argv)
{
    if (argc < 3 || std::strcmp(argv[1], "--child-role") != 0)
        return -1;
    const ChildRoleFunction f = roles().value(QString::fromLocal8Bit(argv[2]));
    // An unknown role returns 127, which differs from -1 (no role asked for).
    if (!f)
        return 127;
    QStringList args;
    for (int i = 3; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return f(args);
}

QString selfProgram()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

QStringList childRoleArguments(const QString& name, const QStringList& args)
{
    return QStringList{QStringLiteral("--child-role"), name} + args;
}

} // namespace testutil
