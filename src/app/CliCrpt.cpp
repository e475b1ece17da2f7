#include "app/CliCrpt.h"

#include "codes/CodeFiles.h"
#include "codes/CodeTable.h"
#include "fiscal/CrptReader.h"

int runCrpt(CliContext& ctx)
{
    if (ctx.opts.positional.size() != 1)
        return ctx.fail(QStringLiteral("Укажите один файл выгрузки из ККТ: crpt FILE"));
    // The report is printed as it is read: an export of a year holds millions of lines.
    fiscal::CrptReport report = fiscal::readCrptFile(
        ctx.opts.positional.first(), [&ctx](QStringView block) { ctx.write(block.toUtf8()); });
    if (!report.ok)
        return ctx.fail(report.error);
    if (!report.codes.isEmpty()) {
        CodeTable table;
        fiscal::fillCodeTable(table, std::move(report.codes));
        codes::writeTableAsText(table, [&ctx](QByteArrayView block) { ctx.write(block); });
    }
    return 0;
}
