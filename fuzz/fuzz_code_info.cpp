// libFuzzer target for the code information answers: any bytes as a cises/info, history,
// search, product card or task list answer must end in rows or a message, never a crash.
#include "codes/CodeTable.h"
#include "doubles/ScriptedDialogs.h"
#include "doubles/ScriptedTransport.h"
#include "gismt/CodeInfo.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString body = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const int status : {200, 400}) {
        CodeTable table;
        table.reset(CodeTable::kDefaultHeaders, CodeTable::kDefaultWidths,
                    {{"1", "010460000000001721S000001", "K"}, {"2", "x", ""}, {"3", "", ""}});
        net::ScriptedTransport transport;
        transport.queue(status, body);
        gismt::GisLink link{&transport,
                            net::Hosts::defaults(),
                            QStringLiteral("Authorization: Bearer T"),
                            QStringLiteral("tobacco"),
                            {}};
        ScriptedDialogs dialogs;
        gismt::checkWholeTable(link, table, dialogs);
    }
    (void)gismt::codeInfoLines(body);
    (void)gismt::historyLines(body, [](const QString& id) { return id; });
    (void)gismt::scannedInfoLines(body);
    (void)gismt::productInfoLines(200, body, body, QStringLiteral("04600000000017"), false);
    (void)gismt::readSearchPage(body);
    (void)gismt::readTaskList(body, true);
    (void)gismt::taskRow(body);
    (void)gismt::retryAfterSeconds(body);
    return 0;
}
