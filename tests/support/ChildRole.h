#pragma once
#include <QStringList>

// A test may start its own test binary again as a helper process with a role ("writer", ...)
// to race real processes against each other. A test file registers its roles with a static
// ChildRole; main() runs the role named by "--child-role NAME ARGS..." instead of the tests.
namespace testutil {

using ChildRoleFunction = int (*)(const QStringList& args);

struct ChildRole
{
    ChildRole(const char* name, ChildRoleFunction function);
};

// The role's exit status, or -1 when argv names no role.
int runChildRole(int argc, char** argv);

// Program and arguments that start this test binary in a role.
QString selfProgram();
QStringList childRoleArguments(const QString& name, const QStringList& args);

} // namespace testutil
