// libFuzzer target for the cash-register export reader: any bytes must give a report or an
// error message, never a crash, a read outside the buffer or an endless loop.
#include "codes/CodeTable.h"
#include "fiscal/CrptReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fiscal::CrptReport report =
        fiscal::parseCrpt(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!report.ok)
        return 0;
    // What the viewer does next with the result.
    (void)fiscal::reportTree(report.lines);
    (void)fiscal::reportFileBytes(report.lines);
    CodeTable table;
    fiscal::fillCodeTable(table, report.codes);
    return 0;
}
