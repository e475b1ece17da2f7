// `tarvenkol labels`: a label run from a code file to a PDF or a printer, through the same
// label engine, checks and printers as the print tab.
#include "app/CliLabels.h"

#include "app/CliImport.h"

#include "codes/CodeImport.h"
#include "codes/CodeTable.h"
#include "core/IniFile.h"
#include "core/SessionSettings.h"
#include "labels/LabelLayout.h"
#include "labels/LabelRenderer.h"
#include "labels/LabelTemplate.h"
#include "labels/PrintSettings.h"
#include "labels/Printers.h"

// The owner INN and company name come from the settings, read with the main window's limit.
int runLabels(CliContext& ctx)
{
    const OwnerSettings owner(IniFile(ctx.paths.iniFile(), IniFile::kMainWindowReadLimit));
    labels::LabelOptions opt;
    opt.inn = owner.inn().trimmed();
    opt.company = owner.user();
    opt.numbering = false;
    const CliArgs& args = ctx.opts;
    int layoutIndex = 0;
    // --layout picks one of the built-in layouts 0 to 5; a --template, applied further down,
    // replaces it.
    if (args.isSet("layout") && !args.intValue("layout", 0, 5, &layoutIndex))
        return ctx.fail(QStringLiteral("Номер макета должен быть от 0 до 5"));
    // As the print tab's first-number field: a value that is not a number counts as 1.
    opt.numbering = args.isSet("numbering");
    int firstNumber = 1;
    // When intValue fails, firstNumber is reset to 1; any integer, negative included, is accepted.
    if (opt.numbering && !args.intValue("numbering", INT_MIN, INT_MAX, &firstNumber))
        firstNumber = 1;
    opt.vid = args.value("vid");
    opt.prz = args.value("prz");
    // Without --range the pages run from 1 to INT_MAX, that is, to the last page of the run.
    int firstPage = 1, lastPage = INT_MAX;
    const bool ranged = args.isSet("range");
    if (ranged) {
        // Example: '3-5' splits into two parts and gives pages 3 to 5, and '5-3' fails the order
        // check; '3' and '3-5-7' do not give two parts, and '-3' has an empty first part, so they
        // all fail.
        const QStringList parts = args.value("range").split(QLatin1Char('-'));
        bool ok = false, ok2 = false;
        if (parts.size() == 2) {
            firstPage = parts[0].toInt(&ok);
            lastPage = parts[1].toInt(&ok2);
        }
        if (!ok || !ok2 || firstPage < 1 || lastPage < firstPage)
            return ctx.fail(QStringLiteral("Диапазон печати задается как A-B: номера первой и последней "
                                           "страницы, первая не больше последней"));
    }
    const QString templ = args.value("template"), requisites = args.value("requisites");
    const QString pdf = args.value("pdf"), printer = args.value("printer");
    if (args.positional.isEmpty())
        return ctx.fail(QStringLiteral("Не указан файл с кодами маркировки"));
    if (args.positional.size() > 1)
        return ctx.fail(QStringLiteral("Укажите один файл с кодами маркировки"));
    const QString file = args.positional.first();
    // Exactly one destination: both or neither is refused.
    if (pdf.isEmpty() == printer.isEmpty())
        return ctx.fail(QStringLiteral("Укажите либо файл PDF (--pdf), либо принтер (--printer)"));
    if (!pdf.isEmpty()) {
        // The PDF must not overwrite the code file, the template or the requisites file.
        const QString same = outputIsInputText(pdf, {file, templ, requisites});
        if (!same.isEmpty())
            return ctx.fail(same);
    }
    // The printer is checked before the codes are read, so a wrong name costs nothing.
    std::unique_ptr<labels::Printers> printers;
    if (!printer.isEmpty()) {
        printers = labels::systemPrinters();
        // A null result from systemPrinters() counts as a system with no printers; otherwise the
        // failure text lists the available names.
        const QStringList names = printers ? printers->names() : QStringList();
        if (!names.contains(printer))
            return ctx.fail(labels::unknownPrinterText(printer) +
                            (names.isEmpty() ? QStringLiteral(". В системе нет принтеров")
                                             : QStringLiteral(". Доступные принтеры: ") +
                                                   names.join(QStringLiteral(", "))));
    }

    // Code files only, with filter 1; the table is filled directly rather than through
    // loadImported, so no column widths are estimated.
    const codes::ImportedTable imported = importCodeFilesExplained({file}, 1, opt.inn);
    if (!imported.ok)
        return ctx.fail(imported.error);
    CodeTable table;
    codes::applyImport(table, imported);
    codes::applyAfterFit(table, imported);
    if (!table.isFilled())
        return ctx.fail(kMsgNoCodes);
    if (!requisites.isEmpty() && !codes::addLabelRequisites(table, requisites))
        return ctx.fail(codes::kMsgRequisitesUnreadable);
    // Column 0 is overwritten with a running number for every row, starting at firstNumber, which
    // stays 1 when --numbering is absent.
    for (int r = 0; r < table.rowCount(); ++r)
        table.setCell(r, 0, QString::number(qint64(firstNumber) + r)); // no overflow past INT_MAX

    // Rows that cannot be printed stop the run before any layout or output work, and the message
    // lists them.
    const QList<int> bad = labels::unprintableRows(table.rows());
    if (!bad.isEmpty())
        return ctx.fail(labels::printImpossibleText(bad).trimmed());

    labels::LabelLayout layout = labels::builtinLayout(layoutIndex);
    if (!templ.isEmpty()) {
        const labels::TemplateResult t = labels::loadTemplate(templ);
        if (!t.ok)
            return ctx.fail(t.error);
        for (const QString& w : t.warnings)
            ctx.err += w.toUtf8() + '\n';
        layout = t.layout;
        opt.userLayout = true;
    }
    const labels::LabelSource source(table.rows(), opt);
    // The page count depends on the final layout, so it is computed after any template has been
    // applied.
    const int pages = labels::pageCount(layout, source.count());
    // A range that starts past the last page is refused; one that only ends past it is clipped.
    if (ranged && firstPage > pages)
        return ctx.fail(QStringLiteral("Диапазон печати %1-%2 вне страниц этой печати (всего %3)")
                            .arg(firstPage)
                            .arg(lastPage)
                            .arg(pages));
    // One copy of pages first..last, as the print tab's direct printing sends it.
    const QString error = printers ? printers->print(printer, layout, source, firstPage, lastPage)
                                   : labels::writePdf(pdf, layout, source, firstPage, lastPage);
    if (!error.isEmpty())
        return ctx.fail(error);
    // Pages reported are min(lastPage, pages) − firstPage + 1: with 5 pages, --range 2-99 reports
    // 4, and no range reports all 5.
    ctx.print(QStringLiteral("Этикеток: %1, страниц: %2")
                  .arg(source.count())
                  .arg(std::min(lastPage, pages) - firstPage + 1));
    return 0;
}
