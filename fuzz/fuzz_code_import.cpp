// Text code files: every kind of the code-file dialog (the first byte picks the filter), the
// terminal export and the additional requisites, on the same bytes.
#include "codes/CodeImport.h"
#include "codes/CodeTable.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const auto filter = codes::CodeFileFilter(data[0] % 5 + 1);
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    codes::importCodeFiles({codes::CodeFile{QStringLiteral("f"), bytes, true}}, filter,
                           QStringLiteral("7707083893"));
    codes::importTsd(bytes);
    CodeTable table;
    table.setRows({{QString(), QStringLiteral("0104600000000017215abcdef"), QString()}});
    codes::addLabelRequisitesText(table, codes::decodeText(bytes));
    return 0;
}
