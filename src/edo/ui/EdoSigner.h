#pragma once
#include "signature/Signatory.h"

#include <functional>

class QWidget;
namespace gismt {
class GisSession;
}

// The signer dialog of an EDO document: the hook when set (tests), else TSignForm. False when
// cancelled.
bool askSignatory(gismt::GisSession& session, QWidget* parent, const std::function<bool(Signatory&)>& hook,
                  Signatory* out);

// Opens a saved PDF with the hook when set, else with the system's viewer.
void openPdfFile(const QString& path, const std::function<void(const QString&)>& hook);
