#pragma once
#include "codes/ui/TabPage.h"

#include <QStringList>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QWidget;

namespace circulation {
struct WriteOffFields;
}

// "Списание": the write-off of the table's codes (WRITE_OFF) with a reason and a source
// document, or the XLSX table for upload in the personal account.
class TWriteOffTab : public TabPage
{
    Q_OBJECT
public:
    explicit TWriteOffTab(TabHost& host, QWidget* parent = nullptr);
    void startUp(const IniFile& ini) override;
    void followTable(bool filled) override;
    void followToken(bool on, bool haveToken) override;

    void sbKillClick();
    void sbVibitieXMLClick();
    void cbReasonSelect();
    void cbVidAktSelect();
    void tsDroppedShow();
    circulation::WriteOffFields fields() const;

    // The places of activity the order station knows into the FIAS, KPP and address lists.
    void bbGetKppClick();
    void setPlaces(const QStringList& fias, const QStringList& kpp, const QStringList& addresses);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showAddress(int index);
    void exporterColour();

    QComboBox* cbReason;
    QComboBox* cbVidAkt;
    QLineEdit* edNamePD;
    QLineEdit* DocKill;
    QDateEdit* DateKill;
    QCheckBox* cbChild;
    QWidget* pExport;
    QWidget* pCountry;
    QComboBox* cbOksmVib;
    QLineEdit* edINNexpVib;
    QWidget* pFias;
    QWidget* pKpp;
    QComboBox* cbAdres;
    QComboBox* cbKppVib;
    QLabel* lbAdresFias;
    QLabel* lbAdresKpp;
    QPushButton* bbGetKpp;
    QPushButton* bbMyModOff;
    QPushButton* sbVibitieXML;
    QPushButton* sbVibitie;
    QStringList m_addresses;
};
