// PDF label sheets: the DataMatrix symbols of each page.
#include "codes/CodeImport.h"
#include "codes/CodeRules.h"
#include "codes/CodeTable.h"

#include "codes/CodeFiles.h"
#include "codes/PdfCodeReader.h"
#include "core/IniFile.h"
#include "core/ShellSettings.h"

namespace codes {

// Reported when the stop callback ends reading.
const QString kMsgPdfStopped = QStringLiteral("Загрузка файла pdf прервана");

// The page limit from the settings in the ini file, or kDefaultMaxPdfPages.
int maxPdfPages(const IniFile& ini)
{
    return ApplicationSettings(ini).maxPdfPages(kDefaultMaxPdfPages);
}

QString pdfTooManyPagesMessage(int pages, int maxPages)
{
    return QStringLiteral("В файле pdf %1 страниц, больше допустимых %2 (MaxPdfPages в Tarvenkol.ini). "
                          "Файл не загружен")
        .arg(pages)
        .arg(maxPages);
}

// Failures are checked in order: unopened, then too many pages, then stopped. Each decoded symbol
// text becomes a row of four columns.
ImportedTable importPdf(const QString& path, const Progress& progress, int maxPages,
                        const std::function<bool()>& stop)
{
    const pdfcodes::ReadResult read = pdfcodes::readPdf(path, progress, {maxPages, stop});
    if (!read.opened)
        return ImportedTable::failure(kMsgPdfUnreadable, true);
    if (read.tooManyPages)
        return ImportedTable::failure(pdfTooManyPagesMessage(read.pages, maxPages));
    if (read.stopped)
        return ImportedTable::failure(kMsgPdfStopped);
    ImportedTable t;
    t.ok = true;
    t.fit = false;
    // Four columns: the default headers plus an empty fourth. Key is 790 wide and the last column
    // -1.
    t.headers = CodeTable::kDefaultHeaders + QStringList{QString()};
    t.widths = {CodeTable::kDefaultWidths[0], CodeTable::kDefaultWidths[1], 790, -1};
    t.rows.reserve(read.texts.size());
    for (QString text : read.texts) {
        // One leading FNC1 or 'e' is removed before the split.
        if (text.startsWith(FNC1) || text.startsWith(QLatin1Char('e')))
            text.remove(0, 1);
        // A 29-character code splits 21 + 8; any other splits 25 + the rest, with an empty key
        // when it is 25 or shorter.
        if (text.size() == 29)
            t.rows << QStringList{QString(), text.left(21), text.mid(21), QString()};
        else
            t.rows << QStringList{QString(), text.left(25), text.mid(25), QString()};
    }
    return t;
}

// Any message about tail separators is kept, and csvWritten tells whether saving the table to the
// CSV path made from the PDF path succeeded.
PdfFinish finishPdfImport(CodeTable& table, const QString& pdfPath, bool idOnly)
{
    PdfFinish f;
    const QString bad = table.checkTailSeparators();
    if (!bad.isEmpty())
        f.tailMessage = tailSeparatorMessage(bad);
    f.csvWritten = saveCodeFile(table, pdfCsvPath(pdfPath), idOnly).ok;
    return f;
}

} // namespace codes
