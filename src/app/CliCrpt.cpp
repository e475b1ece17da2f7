#include "app/CliCrpt.h"

#include "codes/CodeFiles.h"
#include "codes/CodeTable.h"
#include "fiscal/CrptReader.h"

int runCrpt(CliContext& ctx)
{
    if (ctx.opts.positional.size() != 1)
        return ctx.fail(QStringLiteral("Укажите один файл выгрузки из ККТ: crpt FILE"));
    const fiscal::CrptReport report = fiscal::readCrptFile(ctx.opts.positional.first());
    if (!report.ok)
        return ctx.fail(report.error);
    for (const QString& line : report.lines)
        ctx.print(line);
    if (!report.codes.isEmpty()) {
        CodeTable table;
        fiscal::fillCodeTable(table, report.codes);
        ctx.out += codes::tableAsText(table);
    }
    return 0;
}
