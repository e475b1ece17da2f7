#pragma once
#include "codes/ui/TabPage.h"

class QComboBox;
class QLineEdit;
class QPushButton;
namespace gismt {
class GisSession;
}

// "Формирование упаковки": aggregation files, SSCC of the chosen row, the pack list of GIS MT
// and the loading of a pack's contents into the table.
class TPackingTab : public TabPage
{
    Q_OBJECT
public:
    explicit TPackingTab(TabHost& host, QWidget* parent = nullptr);
    void followTable(bool filled) override;
    void followToken(bool on, bool haveToken) override;

    // The GIS MT connection the pack requests use; none until the program sets it.
    void setGisSession(gismt::GisSession* session) { m_gis = session; }
    // The table's current row: its code as SSCC where it is one.
    void showRowCode(const QString& cell);

private:
    void btnGetAgregatDokClick();
    void packChosen(int index);

    gismt::GisSession* m_gis = nullptr;
    QPushButton* cbtnAgregatXML;
    QPushButton* btnAgregat;
    QLineEdit* edSSCC;
    QPushButton* sbCheckSSCC;
    QList<QPushButton*> m_tableCommands; // need a filled table
    QComboBox* cbATK;
    QPushButton* btnGetAgregatDok;
};
