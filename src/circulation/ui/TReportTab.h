#pragma once
#include "codes/ui/TabPage.h"

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;
namespace gismt {
class GisSession;
}
namespace suz {
class SuzClient;
}
namespace circulation {
struct Place;
class ReportDesk;
} // namespace circulation

// "Нанесение/Отбраковка": the application or dropout report of the code table to the order
// station, its polling, receipt and the remembered reports; places of activity and the FIAS
// identifier by address.
class TReportTab : public TabPage
{
    Q_OBJECT
public:
    explicit TReportTab(TabHost& host, QWidget* parent = nullptr);
    ~TReportTab() override;
    void startUp(const IniFile& ini) override;
    void followTable(bool filled) override;
    void followToken(bool on, bool haveToken) override;

    // The GIS MT session and the order station client of the GIS MT window; none until the
    // program sets them.
    void setConnection(gismt::GisSession* session, std::function<suz::SuzClient*()> client);
    // The window's part of a refusal of the participant INN (tint and focus of its field), the
    // TN VED found for the introduction tab.
    std::function<void(const QString& message)> innRefused;
    std::function<void(const QString& tnved)> tnvedFound;
    // The product group changed: the places are emptied (and asked again when there were some).
    void groupChanged();

    void cbOtchetChange();
    void sbOtchetClick();
    void tmOtchetTimer();
    void sbStatusReportClick();
    void sbKvitanceClick();
    void bbGetFiasClick();
    void bbMyFiasClick();
    void cbRepDropDown();
    bool polling() const;

private:
    circulation::ReportDesk* desk();
    void fiasChosen(int index);
    void setFollowing(bool on);
    bool sendAllowed() const;

    gismt::GisSession* m_gis = nullptr;
    std::function<suz::SuzClient*()> m_client;
    std::unique_ptr<circulation::ReportDesk> m_desk;
    suz::SuzClient* m_deskClient = nullptr;

    QComboBox* cbOtchet;
    QPushButton* sbOtchet;
    QWidget* pBrak;
    QComboBox* cbBrak;
    QWidget* pFias;
    QComboBox* acbFias;
    QPushButton* bbGetFias;
    QWidget* pKpp;
    QLabel* lbKpp;
    QComboBox* edKPP;
    QCheckBox* cbAllInside;
    QComboBox* edAdresVib;
    QPushButton* bbMyFias;
    QComboBox* cbRep;
    QLabel* pReportStatus;
    QPushButton* sbStatusReport;
    QPushButton* sbKvitance;
    QTimer* tmOtchet;
    bool m_allowed = false;
};
