#pragma once
#include "labels/Printers.h"

#include <functional>

class Dialogs;

// The system's printers through Qt print support (CUPS on Linux), and "PDF".
namespace labels {

class QtPrinters final : public Printers
{
public:
    // Where "PDF" writes: asked for each run; an empty answer cancels the run quietly.
    std::function<QString()> pdfPath;

    QStringList names() const override;
    QString defaultName() const override;
    QString print(const QString& printer, const LabelLayout& layout, const LabelSource& src, int firstPage,
                  int lastPage) override;
};

// "PDF" asks for its file through the program's save dialog.
void askPdfPathThrough(QtPrinters& printers, Dialogs& dialogs);

} // namespace labels
