// XLSX workbooks: the zip container and the sheet XML. The reader takes a path, so each input
// is written to a file of this process first.
#include "codes/XlsxTableReader.h"

#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path = QDir::tempPath() + QStringLiteral("/fuzz_xlsx_%1.xlsx").arg(getpid());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    f.write(reinterpret_cast<const char*>(data), qint64(size));
    f.close();
    xlsx::readFirstSheet(path);
    return 0;
}
