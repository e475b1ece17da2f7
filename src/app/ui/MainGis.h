#pragma once

class TMarkirovka;
class TSUZ_Form;
namespace gismt {
class GisSession;
}

// Joins the main window and the GIS MT connection: the token steps of activation and of the
// renewal timer, the token-dependent commands, the participant and product group the
// exchanges read, and the GIS MT window opened by "Честный знак".
void connectGis(TMarkirovka& window, gismt::GisSession& session);

// The GIS MT window of the main window with every part plugged in (connectGis makes it).
TSUZ_Form* gisWindow(TMarkirovka& window);
