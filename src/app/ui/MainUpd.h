#pragma once

class TMarkirovka;
class TEDO_OutForm;
namespace gismt {
class GisSession;
}

// "Создать УПД для отгрузки" of the shipment tab: the checks, the status check and the UPD window.
void connectUpd(TMarkirovka& window, gismt::GisSession& session);

// The UPD window of the main window (made on first use, kept until shut-down).
TEDO_OutForm* updWindow(TMarkirovka& window, gismt::GisSession& session);
