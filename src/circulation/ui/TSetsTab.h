#pragma once
#include "codes/ui/TabPage.h"

#include "circulation/SetsExchange.h"

#include <functional>

class QPushButton;
class QTableWidget;
namespace gismt {
class GisSession;
}

// "Наборы" (nicotine products only): set codes from files identified in the National Catalogue,
// item codes matched to them, the GIS MT checks, SETS_AGGREGATION, the upload file, the workbook
// and the print run of set and item labels.
class TSetsTab : public TabPage
{
    Q_OBJECT
public:
    explicit TSetsTab(TabHost& host, QWidget* parent = nullptr);
    void followTable(bool filled) override;

    const circulation::SetGrid& grid() const { return m_grid; }

    // What the main window lends the page: the ordinary code file import, its tabs and the
    // GIS MT window for the exchange setup.
    std::function<void()> importCodeFiles;
    circulation::SetsHooks hooks;

private:
    void sbOpenKINClick();
    void sbNaborCodeClick();
    void sbCreateNaborClick();
    void sbSaveNaborXmlClick();
    void sbSaveNaborXlsxClick();
    void sbSaveGISClick();
    void showGrid();

    circulation::SetGrid m_grid;
    QTableWidget* sgNabor;
    QPushButton* sbOpenKIN;
    QPushButton* sbNaborCode;
    QPushButton* sbCreateNabor;
    QPushButton* sbSaveNaborXml;
    QPushButton* sbSaveNaborXlsx;
    QPushButton* sbSaveGIS;
};
