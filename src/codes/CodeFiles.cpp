#include "codes/CodeFiles.h"
#include "codes/XlsxFile.h"

#include "codes/CodeRules.h"
#include "codes/CodeTable.h"
#include "core/Cp1251.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <cstdio>

namespace codes {

QByteArray codeFileBytes(const CodeTable& table, bool idOnly)
{
    QByteArray utf8;
    utf8.reserve(qsizetype(table.rowCount()) * 48);
    bool ascii = true;
    for (int r = 0; r < table.rowCount(); ++r) {
        const qsizetype from = utf8.size();
        table.appendCellUtf8(utf8, r, CodeTable::Id);
        if (!idOnly)
            table.appendCellUtf8(utf8, r, CodeTable::Key);
        for (qsizetype i = from; i < utf8.size() && ascii; ++i)
            ascii = uchar(utf8[i]) < 0x80;
        utf8 += "\r\n";
    }
    // Codes are ASCII, the same bytes in either encoding.
    return ascii ? utf8 : cp1251::encode(QString::fromUtf8(utf8));
}

WriteResult saveCodeFile(const CodeTable& table, const QString& path, bool idOnly)
{
    return writeFileAtomically(path, codeFileBytes(table, idOnly));
}

WriteResult saveTableXlsx(const CodeTable& table, const QString& path)
{
    return writeXlsxAtomically(path, [&table](lxw_workbook* wb) {
        const TableSheet t = addTableSheet(wb, QStringLiteral("Описания товаров"));
        lxw_worksheet* ws = t.sheet;
        lxw_format* head = t.head;
        lxw_format* body = t.boxed;
        const int cols = table.columnCount();
        for (int c = 0; c < cols; ++c) {
            worksheet_set_column_pixels(ws, lxw_col_t(c), lxw_col_t(c), std::max(0, table.width(c)), nullptr);
            worksheet_write_string(ws, 0, lxw_col_t(c), xlsxCellText(table.header(c)).toUtf8().constData(),
                                   head);
        }
        for (int r = 0; r < table.rowCount(); ++r) {
            const QStringList row = table.row(r);
            for (int c = 0; c < cols; ++c)
                worksheet_write_string(ws, lxw_row_t(r + 1), lxw_col_t(c),
                                       xlsxCellText(row.value(c)).toUtf8().constData(), body);
        }
    });
}

QString splitPartName(const QString& path, int part, int partCount)
{
    const QFileInfo fi(path);
    const int digits = int(QString::number(partCount).size());
    return fi.absolutePath() + QLatin1Char('/') + fi.completeBaseName().left(14) + QLatin1String("_N") +
           QStringLiteral("%1").arg(part, digits, 10, QLatin1Char('0')) + QLatin1String(".csv");
}

SplitResult splitCodeFile(const QString& path, int size, const std::function<void(int, int)>& progress)
{
    QFile f(path);
    if (size <= 0 || !f.open(QIODevice::ReadOnly))
        return {SplitResult::ReadFailed, 0};
    QList<QByteArray> lines;
    for (QByteArray& l : f.readAll().split('\n')) {
        if (l.endsWith('\r'))
            l.chop(1);
        if (!l.isEmpty())
            lines.append(std::move(l));
    }
    if (lines.isEmpty())
        return {SplitResult::ReadFailed, 0};
    const int parts = int((lines.size() + size - 1) / size);
    SplitResult result;
    for (int p = 0; p < parts; ++p) {
        QByteArray bytes;
        for (qsizetype i = qsizetype(p) * size;
             i < std::min<qsizetype>(lines.size(), qsizetype(p + 1) * size); ++i) {
            bytes += lines[i];
            bytes += "\r\n";
        }
        if (!writeFileAtomically(splitPartName(path, p + 1, parts), bytes).ok) {
            result.status = SplitResult::WriteFailed;
            return result;
        }
        ++result.partsWritten;
        if (progress)
            progress(p + 1, parts);
    }
    return result;
}

} // namespace codes

namespace codes {
namespace {
// The kind and header lines; true when the table has no rows to print.
bool tableTextHead(const CodeTable& table, QByteArray& out)
{
    out += "kind\t" + table.kind().toUtf8() + '\n';
    out += table.headers().join(QLatin1Char('\t')).toUtf8() + '\n';
    return !table.isFilled() && table.rowCount() == 1;
}

void appendRowText(const CodeTable& table, int r, QByteArray& out)
{
    for (int c = 0; c < table.columnCount(); ++c) {
        if (c > 0)
            out += '\t';
        table.appendCellUtf8(out, r, c);
    }
    out += '\n';
}
} // namespace

QByteArray tableAsText(const CodeTable& table)
{
    QByteArray out;
    if (tableTextHead(table, out))
        return out;
    qsizetype size = out.size();
    for (int r = 0; r < table.rowCount(); ++r)
        for (int c = 0; c < table.columnCount(); ++c)
            size += table.byteLength(r, c) + 1;
    out.reserve(size);
    for (int r = 0; r < table.rowCount(); ++r)
        appendRowText(table, r, out);
    return out;
}

void writeTableAsText(const CodeTable& table, const std::function<void(QByteArrayView)>& sink)
{
    constexpr qsizetype kBlock = 1 << 16;
    QByteArray out;
    out.reserve(kBlock + 4096);
    if (!tableTextHead(table, out)) {
        for (int r = 0; r < table.rowCount(); ++r) {
            appendRowText(table, r, out);
            if (out.size() >= kBlock) {
                sink(out);
                out.resize(0);
            }
        }
    }
    if (!out.isEmpty())
        sink(out);
}
} // namespace codes
