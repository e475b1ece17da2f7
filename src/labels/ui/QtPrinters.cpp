/*
 * Implements Printers over Qt print support. names lists the system's printers and always adds the
 * PDF entry, and defaultName falls back to that entry when the system reports no default. print
 * sends one run either to a system printer through renderRun or, for the PDF entry when no system
 * printer carries that name, to writePdf at a path asked from pdfPath. askPdfPathThrough connects
 * pdfPath to the program's save dialog; without it a PDF run gets an empty path and returns an
 * empty string.
 */
#include "labels/ui/QtPrinters.h"
#include "platform/Dialogs.h"

#include "labels/LabelRenderer.h"

#include <QPrinter>
#include <QPrinterInfo>

namespace labels {

namespace {
// Command-line runs reach the system's printers through the factory; this file is linked
// wherever the print tab is.
[[maybe_unused]] const bool kRegistered =
    (registerSystemPrinters([]() -> std::unique_ptr<Printers> { return std::make_unique<QtPrinters>(); }),
     true);
} // namespace

QStringList QtPrinters::names() const
{
    QStringList names = QPrinterInfo::availablePrinterNames();
    if (!names.contains(kPdfPrinter))
        names << kPdfPrinter;
    return names;
}

QString QtPrinters::defaultName() const
{
    const QString name = QPrinterInfo::defaultPrinterName();
    return name.isEmpty() ? kPdfPrinter : name;
}

QString QtPrinters::print(const QString& printer, const LabelLayout& layout, const LabelSource& src,
                          int firstPage, int lastPage)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(printer);
    // The PDF branch is taken only when no system printer has the PDF name, so a real printer with
    // that name wins. An empty path, from an unset callback or a cancelled dialog, returns an
    // empty string and the run ends without a message.
    if (info.isNull() && printer == kPdfPrinter) {
        const QString path = pdfPath ? pdfPath() : QString();
        return path.isEmpty() ? QString() : writePdf(path, layout, src, firstPage, lastPage);
    }
    if (info.isNull())
        return unknownPrinterText(printer);
    // Full page puts the label coordinates at the paper edge rather than inside the printer's
    // margins; each call prints one copy.
    QPrinter p(info, QPrinter::HighResolution);
    p.setFullPage(true);
    p.setCopyCount(1);
    p.setDocName(QStringLiteral("Tarvenkol"));
    return renderRun(p, layout, src, firstPage, lastPage);
}

void askPdfPathThrough(QtPrinters& printers, Dialogs& dialogs)
{
    // The lambda holds dialogs by reference, so the Dialogs object must outlive every PDF run of
    // these printers.
    printers.pdfPath = [&dialogs] {
        FileDialogSpec fileDialog;
        fileDialog.title = QStringLiteral("Сохранить этикетки в PDF");
        fileDialog.filter = QStringLiteral("PDF файлы (*.pdf)|*.pdf");
        fileDialog.defaultExt = QStringLiteral("pdf");
        fileDialog.proposedName = QStringLiteral("Этикетки.pdf");
        return dialogs.saveFile(fileDialog);
    };
}

} // namespace labels
