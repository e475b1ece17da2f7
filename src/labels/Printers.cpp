/*
 * Chooses where label runs go. When the environment variable names a folder, systemPrinters
 * returns a PDF backend; otherwise it returns whatever the registered factory builds, or null when
 * none was registered. PdfPrinters writes each job with writePdf and records the successful ones.
 */
#include "labels/Printers.h"

#include "labels/LabelRenderer.h"

#include <QDir>

namespace labels {

namespace {
PrintersFactory g_factory = nullptr; // constant-initialised: registration may run at static init
}

QString unknownPrinterText(const QString& printer)
{
    return QStringLiteral("Принтер \"") + printer + QStringLiteral("\" не найден");
}

void registerSystemPrinters(PrintersFactory factory)
{
    g_factory = factory;
}

std::unique_ptr<Printers> systemPrinters()
{
    const QString folder = qEnvironmentVariable("TARVENKOL_PRINT_TO_PDF");
    if (!folder.isEmpty())
        return std::make_unique<PdfPrinters>(folder);
    // Without a registered factory the result is null, so callers must handle having no printers.
    return g_factory ? g_factory() : nullptr;
}

PdfPrinters::PdfPrinters(QString folder, QStringList names)
    : m_folder(std::move(folder)), m_names(std::move(names))
{
}

QString PdfPrinters::print(const QString& printer, const LabelLayout& layout, const LabelSource& src,
                           int firstPage, int lastPage)
{
    // Files are numbered from the recorded jobs, and a failed job is not recorded, so the next job
    // reuses its file name.
    const QString file = QDir(m_folder).filePath(QStringLiteral("job%1.pdf").arg(jobs.size() + 1));
    const QString error = writePdf(file, layout, src, firstPage, lastPage);
    if (error.isEmpty())
        jobs.append({printer, firstPage, lastPage, file});
    return error;
}

} // namespace labels
