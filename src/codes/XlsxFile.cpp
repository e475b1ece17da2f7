/*
 * Writes XLSX files with libxlsxwriter. writeXlsxAtomically reserves a temporary name in the
 * target folder and lets the caller's fill callback add sheets, usually made with addTableSheet.
 * It then closes the workbook and renames the file over the target, removing the temporary file on
 * every failure path. xlsxCellText escapes the group separator before text goes into a cell.
 */
#include "codes/XlsxFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <cstdio>

namespace codes {

QString xlsxCellText(const QString& cell)
{
    QString out = cell;
    // U+001D cannot appear raw in XML 1.0, so it is written in the _xHHHH_ escape form that XLSX
    // cell text uses.
    out.replace(QChar(0x1D), QLatin1String("_x001D_"));
    return out;
}

WriteResult writeXlsxAtomically(const QString& path, const std::function<void(lxw_workbook*)>& fill)
{
    const QFileInfo target(path);
    if (!target.absoluteDir().exists())
        return {false, QStringLiteral("no such folder")};
    // libxlsxwriter writes to a name of its own choosing; it is renamed into place afterwards.
    QString tmpPath;
    {
        // The temporary file only reserves a unique name in the same folder. With auto-removal
        // off, it stays on disk when this block closes it, and libxlsxwriter overwrites it.
        QTemporaryFile tmp(target.absoluteDir().filePath(QStringLiteral(".tarvenkol-XXXXXX.xlsx")));
        tmp.setAutoRemove(false);
        if (!tmp.open())
            return {false, tmp.errorString()};
        tmpPath = tmp.fileName();
    }
    const QByteArray tmpName = QFile::encodeName(tmpPath);
    lxw_workbook* wb = workbook_new(tmpName.constData());
    if (!wb) {
        QFile::remove(tmpPath);
        return {false, QStringLiteral("cannot create workbook")};
    }
    lxw_doc_properties props = {};
    static char company[] = "Tarvenkol";
    props.company = company;
    workbook_set_properties(wb, &props);
    fill(wb);
    const lxw_error err = workbook_close(wb);
    if (err != LXW_NO_ERROR) {
        QFile::remove(tmpPath);
        return {false, QString::fromUtf8(lxw_strerror(err))};
    }
    // Gives owner read-write and read for group and others, since QTemporaryFile creates its file
    // readable by the owner only.
    QFile::setPermissions(tmpPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                       QFileDevice::ReadOther);
    // The temporary file sits in the target's folder, so the rename stays on one file system.
    if (std::rename(tmpName.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        QFile::remove(tmpPath);
        return {false, QStringLiteral("rename failed")};
    }
    return {true, {}};
}

TableSheet addTableSheet(lxw_workbook* wb, const QString& name, bool headBoxed)
{
    TableSheet t;
    // Sheet names are passed as UTF-8.
    t.sheet = workbook_add_worksheet(wb, name.toUtf8().constData());
    t.head = workbook_add_format(wb);
    format_set_bold(t.head);
    format_set_align(t.head, LXW_ALIGN_CENTER);
    if (headBoxed)
        format_set_border(t.head, LXW_BORDER_THIN);
    t.boxed = workbook_add_format(wb);
    format_set_border(t.boxed, LXW_BORDER_THIN);
    worksheet_set_paper(t.sheet, 9); // A4
    worksheet_set_landscape(t.sheet);
    return t;
}

} // namespace codes
