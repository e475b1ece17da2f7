#pragma once
#include "labels/Printers.h"

// The system's printers through Qt print support (CUPS on Linux).
namespace labels {

class QtPrinters final : public Printers
{
public:
    QStringList names() const override;
    QString defaultName() const override;
    QString print(const QString& printer, const LabelLayout& layout, const LabelSource& src, int firstPage,
                  int lastPage) override;
};

} // namespace labels
