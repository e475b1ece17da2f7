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

// The target every print run of the windows uses: the system's printers unless a test or a
// headless run installed another (the caller keeps ownership; nullptr restores the system's).
Printers& activePrinters();
void installPrinters(Printers* printers);

} // namespace labels
