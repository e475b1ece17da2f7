#pragma once
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testutil {

QByteArray readAll(const QString& path);
bool writeAll(const QString& path, const QByteArray& bytes);
QString fixture(const QString& name);

struct RunResult
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};
// Runs a program (by default the tarvenkol executable) and waits for it; exitCode is -1 when
// a signal ended it. fileSizeLimit >= 0 caps the size of every file it writes (RLIMIT_FSIZE).
RunResult run(const QStringList& args, const QString& program = QString(), int timeoutMs = 60000,
              const QByteArray& input = {}, qint64 fileSizeLimit = -1);
bool haveProgram(const QString& name);
// Debian's python3 (which has python3-openpyxl), not another one earlier on PATH.
QString python();

} // namespace testutil
