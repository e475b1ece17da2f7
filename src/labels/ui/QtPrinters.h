#pragma once
#include "labels/Printers.h"

#include <functional>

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

} // namespace labels
