#pragma once
#include <QString>

// An advisory lock (flock) on "<path>.lock", held for the lifetime of the object, so that
// programs updating the same file one after another read what the previous one wrote. The
// lock file stays beside the file; it holds nothing. A process that dies drops its lock.
class FileLock
{
public:
    explicit FileLock(const QString& path, int waitMs = 10000);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool locked() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};
