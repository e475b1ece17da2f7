#include "app/CliCrpt.h"

#include "codes/CodeFiles.h"
#include "codes/CodeTable.h"
#include "fiscal/CrptReader.h"

#include <QStringEncoder>

int runCrpt(CliContext& ctx)
{
    if (ctx.opts.positional.size() != 1)
        return ctx.fail(QStringLiteral("Укажите один файл выгрузки из ККТ: crpt FILE"));
    // The report is printed as it is read: an export of a year holds millions of lines. Each
    // block is encoded into the same buffer.
    QByteArray utf8;
    QStringEncoder encoder(QStringEncoder::Utf8);
    fiscal::CrptReport report = fiscal::readCrptFile(ctx.opts.positional.first(), [&](QStringView block) {
        utf8.resize(encoder.requiredSpace(block.size()));
        const char* end = encoder.appendToBuffer(utf8.data(), block);
        ctx.write(QByteArrayView(utf8.constData(), end));
    });
    if (!report.ok)
        return ctx.fail(report.error);
    if (!report.codes.isEmpty()) {
        CodeTable table;
        fiscal::fillCodeTable(table, std::move(report.codes));
        codes::writeTableAsText(table, [&ctx](QByteArrayView block) { ctx.write(block); });
    }
    return 0;
}
