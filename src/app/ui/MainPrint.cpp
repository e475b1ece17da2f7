// Label printing from the main window: the one-label print of the table's context menu, the
// DataMatrix picture of the preview and the product names of layout 5. The print tab and its
// run live in labels/ui.
#include "app/ui/TMarkirovka.h"

#include "labels/ui/LabelPrintController.h"

#include <QAction>
#include <QPushButton>

void TMarkirovka::setUpPrinting()
{
    LabelPrintController& run = printing();
    connect(act("nPrintOne"), &QAction::triggered, &run, &LabelPrintController::PrintCurrentLabel);
    connect(SpeedButton5, &QPushButton::clicked, &run, &LabelPrintController::SaveDataMatrixPicture);
    // Layout 5 prints product names: they come from the status check of the whole table.
    connect(&run, &LabelPrintController::namesWanted, this, [this] {
        if (m_gis)
            btnCheckClick();
    });
}
