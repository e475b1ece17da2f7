// `tarvenkol import`: loads code files exactly as the main window does and prints the table.
#include "app/CliImport.h"

#include "codes/CodeFiles.h"
#include "codes/CodeImport.h"
#include "codes/CodeTable.h"
#include "core/IniFile.h"
#include "core/SessionSettings.h"

#include <QFileInfo>

namespace {

enum class Kind { CodeFiles, Xlsx, Pdf, Tsd };

} // namespace

bool loadImported(const codes::ImportedTable& imported, CodeTable& table, QString* error)
{
    if (!imported.ok) {
        *error = imported.error;
        return false;
    }
    codes::applyImport(table, imported);
    if (imported.fit)
        codes::estimateColumnWidths(table);
    codes::applyAfterFit(table, imported);
    return true;
}

int runImport(CliContext& ctx)
{
    QString inn = OwnerSettings(IniFile(ctx.paths.iniFile(), IniFile::kMainWindowReadLimit)).inn().trimmed();
    Kind kind = Kind::CodeFiles;
    int filter = 1;
    QString requisites;
    QStringList files;
    for (int i = 0; i < ctx.args.size(); ++i) {
        const QString& a = ctx.args[i];
        const bool hasValue = i + 1 < ctx.args.size();
        if (a == QLatin1String("--inn") && hasValue) {
            inn = ctx.args[++i];
        } else if (a == QLatin1String("--filter") && hasValue) {
            bool ok = false;
            filter = ctx.args[++i].toInt(&ok);
            if (!ok || filter < 1 || filter > 5)
                return ctx.fail(QStringLiteral("Номер фильтра должен быть от 1 до 5"));
            kind = Kind::CodeFiles;
        } else if (a == QLatin1String("--xlsx")) {
            kind = Kind::Xlsx;
        } else if (a == QLatin1String("--pdf")) {
            kind = Kind::Pdf;
        } else if (a == QLatin1String("--tsd")) {
            kind = Kind::Tsd;
        } else if (a == QLatin1String("--requisites") && hasValue) {
            requisites = ctx.args[++i];
        } else {
            files << a;
        }
    }
    if (files.isEmpty())
        return ctx.fail(QStringLiteral("Не указан файл для загрузки"));
    if (kind != Kind::CodeFiles && files.size() > 1)
        return ctx.fail(QStringLiteral("Этот вид файла загружается по одному"));

    CodeTable table;
    codes::ImportedTable imported;
    switch (kind) {
    case Kind::CodeFiles:
        imported = codes::importCodeFiles(codes::readCodeFiles(files), codes::CodeFileFilter(filter), inn);
        break;
    case Kind::Xlsx:
        imported = codes::importXlsxTable(files.first());
        break;
    case Kind::Pdf: {
        const QString notice = codes::pdfPatienceMessage(QFileInfo(files.first()).size());
        if (!notice.isEmpty())
            ctx.err += notice.toUtf8() + '\n';
        imported = codes::importPdf(files.first());
        break;
    }
    case Kind::Tsd:
        imported = codes::importTsdFile(files.first());
        break;
    }
    QString error;
    if (!loadImported(imported, table, &error))
        return ctx.fail(error);
    if (kind == Kind::Pdf) {
        const codes::PdfFinish done = codes::finishPdfImport(table, files.first(), false);
        if (!done.tailMessage.isEmpty())
            ctx.err += done.tailMessage.toUtf8() + '\n';
        if (!done.csvWritten)
            return ctx.fail(codes::kMsgCsvNotCreated);
    }
    if (!requisites.isEmpty()) {
        if (!codes::addLabelRequisites(table, requisites))
            return ctx.fail(codes::kMsgRequisitesUnreadable);
        codes::estimateColumnWidths(table);
        codes::requisitesAfterFit(table);
    }
    ctx.out += codes::tableAsText(table);
    return 0;
}
