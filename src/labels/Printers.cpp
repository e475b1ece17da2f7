#include "labels/Printers.h"

#include "labels/LabelRenderer.h"

#include <QDir>

namespace labels {

PdfPrinters::PdfPrinters(QString folder, QStringList names)
    : m_folder(std::move(folder)), m_names(std::move(names))
{
}

QString PdfPrinters::print(const QString& printer, const LabelLayout& layout, const LabelSource& src,
                           int firstPage, int lastPage)
{
    const QString file = QDir(m_folder).filePath(QStringLiteral("job%1.pdf").arg(jobs.size() + 1));
    const QString error = writePdf(file, layout, src, firstPage, lastPage);
    if (error.isEmpty())
        jobs.append({printer, firstPage, lastPage, file});
    return error;
}

} // namespace labels
