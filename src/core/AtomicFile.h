#pragma once
#include <QByteArray>
#include <QString>

// Writes a whole file through a temporary file in the same folder and renames it into place,
// so a failed write leaves an earlier file of that name intact.
struct WriteResult
{
    bool ok = false;
    QString error; // system's reason, for logs; messages to the user come from the caller
};

WriteResult writeFileAtomically(const QString& path, const QByteArray& bytes, bool ownerOnly = false);
