#include "core/WriteFailures.h"

#include <QMutex>

namespace {
QMutex& lock()
{
    static QMutex m;
    return m;
}
QStringList& failures()
{
    static QStringList list;
    return list;
}
} // namespace

void noteWriteFailure(const QString& path)
{
    const QMutexLocker g(&lock());
    if (!failures().contains(path))
        failures() << path;
}

QStringList writeFailures()
{
    const QMutexLocker g(&lock());
    return failures();
}
