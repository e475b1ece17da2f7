#pragma once
#include "codes/CodeTableRows.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class CodeTable;
class IniFile;

// Code files into the code table. Each importer reads bytes or a path and returns what the
// table should hold, or the program's message; the main window and the `import` verb apply
// the result the same way (applyImport, then column fitting, then applyAfterFit). Lines go
// straight from the file's bytes into the rows' buffers, one at a time.
namespace codes {

// The kinds of the code-file dialog, in filter order.
enum class CodeFileFilter {
    Account = 1, // exports of the personal account, or a plain list (dialect detected)
    Kontur = 2,  // tab-separated export
    Ofd = 3,     // quoted list with a "Code" header
    Xml = 4,     // UPD or GIS MT document
    Excel = 5,   // one code per line, maybe quoted
};

// Dialog texts and their settings keys (section Application).
extern const QString kCodeFilesTitle;
extern const QString kCodeFilesFilter;
extern const QString kXlsxTitle;
extern const QString kXlsxFilter;
extern const QString kPdfTitle;
extern const QString kPdfFilter;
extern const QString kTsdTitle;
extern const QString kTsdFilter;
extern const QString kRequisitesTitle;
extern const QString kRequisitesFilter;
extern const QString kLoadedFileCaption; // "Загружен файл: "

// Messages.
extern const QString kMsgCodeFileUnreadable;
extern const QString kMsgAccountEmpty;
extern const QString kMsgXlsxUnreadable;
extern const QString kMsgPdfUnreadable;
extern const QString kMsgCsvNotCreated;
extern const QString kMsgTsdUnreadable;
extern const QString kMsgRequisitesUnreadable;
QString pdfPatienceMessage(qint64 fileSize); // empty for files up to 5 000 000 bytes
QString tailSeparatorMessage(const QString& rowList);

using Progress = std::function<void(int done, int total)>;

// What an import hands to the table.
struct ImportedTable
{
    bool ok = false;
    QString error;             // the program's message when !ok
    bool clearOnError = false; // the table is cleared before the step that failed

    QString kind = QStringLiteral("CZ");
    QStringList headers;
    QVector<int> widths;
    CodeRows rows; // column 0 left empty: the table numbers its rows

    int productGroup = -1;        // an account export switches the session's group (0..2)
    bool fit = true;              // the window fits the columns to their text
    bool setPrintRange = false;   // the print range end follows the row count
    bool statusBar = true;        // "Загружен файл: " + path in the status bar
    bool narrowKeyHidden = false; // column 2 hidden (text too short to be a key)
    bool clearNarrowKeyHeader = false;
    QMap<int, int> minWidths; // widened after fitting, when visible

    static ImportedTable failure(const QString& message, bool clearOnError = false)
    {
        ImportedTable t;
        t.error = message;
        t.clearOnError = clearOnError;
        return t;
    }
};

// One file chosen in the dialog: its name (for messages) and its bytes.
struct CodeFile
{
    QString path;
    QByteArray bytes;
    bool readOk = true;
};
// Reads the files as the code-file dialog does; a file that cannot be read is marked.
QVector<CodeFile> readCodeFiles(const QStringList& paths);

// ImportCodeFiles after the dialog: every file kind of the code-file dialog.
ImportedTable importCodeFiles(const QVector<CodeFile>& files, CodeFileFilter filter,
                              const QString& participantInn, const Progress& progress = {});

// The single importers, on the kept lines (trimmed, longer than 12 characters).
ImportedTable importAccountExport(const QList<QByteArray>& lines, const Progress& progress = {});
ImportedTable importPlainList(const QStringList& lines, const QString& participantInn);
ImportedTable importKontur(const QStringList& lines);
ImportedTable import1C(const QStringList& lines);
ImportedTable importOfd(const QStringList& lines);
ImportedTable importExcelList(const QStringList& lines);
ImportedTable importXml(const QByteArray& bytes);

enum class TextDialect { Plain, Kontur, OneC };
TextDialect detectDialect(const QStringList& lines);
// "productGroup=TOBACCO/OTP/NCP" in the first kept line: 0, 1, 2; -1 for other files.
int accountExportGroup(const QByteArray& firstLine);

// Text of a file: UTF-8 when it holds a byte-order mark or is valid UTF-8, else Windows-1251.
QString decodeText(const QByteArray& bytes);
bool isUtf8(const QByteArray& bytes);
QStringList splitTextLines(const QString& text);
// The lines of a text as a list editor would show them: CR, LF and CR LF end a line.
QList<QByteArray> splitLines(const QByteArray& bytes);
// Comma-separated record with double-quote quoting.
QStringList parseCsvRecord(const QString& line);

// Account export display words.
QString accountStatusWord(const QString& status);
QString emissionKindWord(const QString& code);
QString packageKindWord(const QString& code);

// "Просмотр файла выгрузки из ТСД".
ImportedTable importTsd(const QByteArray& bytes);
ImportedTable importTsdFile(const QString& path);

// XLSX table: first sheet, first row as headers.
ImportedTable importXlsxTable(const QString& path);

// PDF label sheet. Pages are read one by one; progress(page, pages) after each, stop() before
// each (true ends the import with kMsgPdfStopped). A file of more than maxPages pages is refused
// before any page is read.
inline constexpr int kDefaultMaxPdfPages = 2000; // MaxPdfPages in section Application
int maxPdfPages(const IniFile& ini);
QString pdfTooManyPagesMessage(int pages, int maxPages);
extern const QString kMsgPdfStopped;
ImportedTable importPdf(const QString& path, const Progress& progress = {},
                        int maxPages = kDefaultMaxPdfPages, const std::function<bool()>& stop = {});
QString pdfCsvPath(const QString& pdfPath); // the PDF's full name + ".csv"
// After the PDF's codes are in the table: the tail separator check (rows marked "ERROR") and
// the CSV beside the PDF.
struct PdfFinish
{
    QString tailMessage; // empty when every key is well formed
    bool csvWritten = false;
};
PdfFinish finishPdfImport(CodeTable& table, const QString& pdfPath, bool idOnly);

// Puts an import into the table: headers, widths, rows and kind at once. The second form hands
// the rows over instead of sharing them.
void applyImport(CodeTable& table, const ImportedTable& imported);
void applyImport(CodeTable& table, ImportedTable&& imported);
// Rules that come after the columns were fitted to their text.
void applyAfterFit(CodeTable& table, const ImportedTable& imported);
// Column widths from the text when no window measures them: a monospace estimate.
void estimateColumnWidths(CodeTable& table);

// "Открыть файл с дополнительными реквизитами": semicolon-separated, first line the names.
// Returns false (and leaves the table as it was) when the file cannot be read.
bool addLabelRequisites(CodeTable& table, const QString& path);
void addLabelRequisitesText(CodeTable& table, const QString& text);
// After the window fitted the new columns: column 2 hidden and unnamed when there are more
// than three columns.
void requisitesAfterFit(CodeTable& table);

} // namespace codes
