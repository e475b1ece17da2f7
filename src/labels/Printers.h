#pragma once
#include "labels/LabelLayout.h"
#include "labels/LabelSource.h"

#include <QList>
#include <QStringList>

#include <memory>

// Where label runs go. The program prints to the system's printers; tests and headless runs
// use PdfPrinters, which turns each job into a PDF file.
namespace labels {

class Printers
{
public:
    virtual ~Printers() = default;
    virtual QStringList names() const = 0;
    virtual QString defaultName() const = 0;
    // One copy of pages first..last, without a dialog. Returns an error text, empty on success.
    virtual QString print(const QString& printer, const LabelLayout& layout, const LabelSource& src,
                          int firstPage, int lastPage) = 0;
};

class PdfPrinters final : public Printers
{
public:
    explicit PdfPrinters(QString folder, QStringList names = {QStringLiteral("PDF")});

    struct Job
    {
        QString printer;
        int firstPage;
        int lastPage;
        QString file;
    };

    QStringList names() const override { return m_names; }
    QString defaultName() const override { return m_names.value(0); }
    QString print(const QString& printer, const LabelLayout& layout, const LabelSource& src, int firstPage,
                  int lastPage) override;

    QList<Job> jobs;

private:
    QString m_folder;
    QStringList m_names;
};

QString unknownPrinterText(const QString& printer);

// The printer that writes a PDF file chosen in a save dialog, offered beside the system's
// printers (and alone where there is none).
inline const QString kPdfPrinter = QStringLiteral("PDF");

// The system's printers. The window library registers them (Qt print support, so CUPS on
// Linux); a program without it has none. TARVENKOL_PRINT_TO_PDF=FOLDER replaces them by one
// printer "PDF" whose jobs land in FOLDER as job1.pdf, job2.pdf…, so that headless runs and
// tests can see what a printer would get.
using PrintersFactory = std::unique_ptr<Printers> (*)();
void registerSystemPrinters(PrintersFactory factory);
std::unique_ptr<Printers> systemPrinters();

} // namespace labels
