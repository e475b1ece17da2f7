// `tarvenkol import`: loads code files exactly as the main window does and prints the table.
#include "app/CliImport.h"

#include "codes/CodeFiles.h"
#include "codes/CodeImport.h"
#include "codes/CodeTable.h"
#include "core/IniFile.h"
#include "core/SessionSettings.h"

#include <QFileInfo>

#include <cstdio>
#include <unistd.h>

namespace {

// The file kinds the verb loads; CodeFiles is the default when none of --xlsx, --pdf or --tsd is
// given.
enum class Kind { CodeFiles, Xlsx, Pdf, Tsd };

// The carriage return rewrites the same stderr line, so a long read shows one moving counter, and
// the flush makes each step visible at once.
void printPageProgress(int done, int total)
{
    fprintf(stderr, "\rСтраница %d из %d", done, total);
    fflush(stderr);
}

} // namespace

const QString kMsgFilterRange = QStringLiteral("Номер фильтра должен быть от 1 до 5");

codes::ImportedTable importCodeFilesExplained(const QStringList& files, int filter, const QString& inn)
{
    const QVector<codes::CodeFile> read = codes::readCodeFiles(files);
    codes::ImportedTable imported = codes::importCodeFiles(read, codes::CodeFileFilter(filter), inn);
    // Only the unreadable-file error gets an explanation; success and every other error return
    // unchanged.
    if (imported.ok || imported.error != codes::kMsgCodeFileUnreadable)
        return imported;
    // Files are checked in order and at most one reason is added: the loop stops at the first file
    // that could not be read, at the first holding a zero byte, or at the first whose whole
    // content exceeds 1 << 20 = 1,048,576 bytes.
    for (const codes::CodeFile& f : read) {
        if (!f.readOk)
            break;
        if (f.bytes.contains('\0')) {
            imported.error += QStringLiteral("\nФайл \"") + f.path +
                              QStringLiteral("\" не текстовый: в нем есть двоичные данные (нулевые байты)");
            break;
        }
        if (f.bytes.size() > (1 << 20)) {
            imported.error += QStringLiteral("\nВ файле \"") + f.path +
                              QStringLiteral("\" есть строка длиннее 1 МБ: это не файл с кодами маркировки");
            break;
        }
    }
    return imported;
}

bool loadImported(codes::ImportedTable imported, CodeTable& table, QString* error)
{
    // A failed import leaves the table untouched and passes its message through.
    if (!imported.ok) {
        *error = imported.error;
        return false;
    }
    codes::applyImport(table, std::move(imported));
    if (imported.fit)
        codes::estimateColumnWidths(table);
    codes::applyAfterFit(table, imported);
    return true;
}

int runImport(CliContext& ctx)
{
    // --inn overrides the stored INN; the settings file is read even when --inn is given, because
    // the default argument is computed before the call.
    const QString inn = ctx.opts.value(
        "inn", OwnerSettings(IniFile(ctx.paths.iniFile(), IniFile::kMainWindowReadLimit)).inn().trimmed());
    int filter = 1;
    if (ctx.opts.isSet("filter") && !ctx.opts.intValue("filter", 1, 5, &filter))
        return ctx.fail(kMsgFilterRange);
    Kind kind = Kind::CodeFiles;
    // --filter counts as a choice of kind too, so --filter 2 --pdf makes kinds 2 and is refused;
    // with several flags set, kind would hold the last one, but the count stops the run first.
    int kinds = ctx.opts.isSet("filter") ? 1 : 0;
    for (const auto& [name, k] : {std::pair{"xlsx", Kind::Xlsx}, {"pdf", Kind::Pdf}, {"tsd", Kind::Tsd}}) {
        if (ctx.opts.isSet(name)) {
            kind = k;
            ++kinds;
        }
    }
    if (kinds > 1)
        return ctx.fail(QStringLiteral("Укажите один вид файла: --filter N, --xlsx, --pdf или --tsd"));
    const QString requisites = ctx.opts.value("requisites");
    const QStringList& files = ctx.opts.positional;
    if (files.isEmpty())
        return ctx.fail(QStringLiteral("Не указан файл для загрузки"));
    // Only code files may be several; XLSX, PDF and TSD each take the first and only positional
    // file.
    if (kind != Kind::CodeFiles && files.size() > 1)
        return ctx.fail(QStringLiteral("Этот вид файла загружается по одному"));

    CodeTable table;
    codes::ImportedTable imported;
    switch (kind) {
    case Kind::CodeFiles:
        imported = importCodeFilesExplained(files, filter, inn);
        break;
    case Kind::Xlsx:
        imported = codes::importXlsxTable(files.first());
        break;
    case Kind::Pdf: {
        // The notice depends on the PDF's size in bytes; an empty notice means no warning is
        // written.
        const QString notice = codes::pdfPatienceMessage(QFileInfo(files.first()).size());
        if (!notice.isEmpty())
            ctx.err += notice.toUtf8() + '\n';
        // A long read shows how far it is on a terminal; stdout carries nothing but the table.
        const bool terminal = isatty(STDERR_FILENO);
        // The page limit comes from the settings file read without the main window's read limit.
        imported =
            codes::importPdf(files.first(), terminal ? codes::Progress(printPageProgress) : codes::Progress(),
                             codes::maxPdfPages(IniFile(ctx.paths.iniFile())));
        // Ends the progress line so that later stderr text starts on a fresh line.
        if (terminal)
            fputs("\n", stderr);
        break;
    }
    case Kind::Tsd:
        imported = codes::importTsdFile(files.first());
        break;
    }
    QString error;
    if (!loadImported(std::move(imported), table, &error))
        return ctx.fail(error);
    // An import that succeeded but produced no codes is still a failure.
    if (!table.isFilled())
        return ctx.fail(kMsgNoCodes);
    if (kind == Kind::Pdf) {
        // The PDF import writes a CSV at pdfCsvPath of the input; if that path names the
        // requisites file, the run stops before anything is written.
        const QString same = outputIsInputText(codes::pdfCsvPath(files.first()), {requisites});
        if (!same.isEmpty())
            return ctx.fail(same);
        const codes::PdfFinish done = codes::finishPdfImport(table, files.first(), false);
        if (!done.tailMessage.isEmpty())
            ctx.err += done.tailMessage.toUtf8() + '\n';
        if (!done.csvWritten)
            return ctx.fail(codes::kMsgCsvNotCreated);
    }
    // Requisites are added after any PDF finish step, and the column widths are estimated again on
    // the changed table.
    if (!requisites.isEmpty()) {
        if (!codes::addLabelRequisites(table, requisites))
            return ctx.fail(codes::kMsgRequisitesUnreadable);
        codes::estimateColumnWidths(table);
        codes::requisitesAfterFit(table);
    }
    ctx.out += codes::tableAsText(table);
    return 0;
}
