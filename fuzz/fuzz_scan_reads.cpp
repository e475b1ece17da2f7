// libFuzzer target for scanner reads: any bytes from a serial scanner, the phone or a terminal
// export must be matched against the table, refused or ignored, never crash or loop.
#include "codes/CodeTable.h"
#include "doubles/ScriptedDialogs.h"
#include "scan/ScanSession.h"
#include "scan/TsdCompare.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    CodeTable table;
    table.appendRow({QString(), QStringLiteral("010460123456789321AbCdEfG"),
                     QStringLiteral("\x1d"
                                    "93ab12")});
    ScriptedDialogs dialogs;
    scan::ScanSession session(table, dialogs);
    // The first byte picks the mode; the rest is cut into messages at each 0x00.
    session.mode = scan::modeFromIndex(size > 0 ? data[0] % 3 : 0);
    for (const QByteArray& part : bytes.mid(1).split('\0')) {
        session.ProcessComRead(part);
        session.phoneMessage(QString::fromLatin1(part));
    }
    (void)scan::compareWithTsd(table, bytes);
    return 0;
}
