#pragma once
#include "codes/ui/TabPage.h"

class LabelPrintController;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace labels {
class Printers;
}

// "Печать кодов": layout, printer, range, numbering, the extra lines and the EAN-13 of the
// labels. The print run itself is LabelPrintController's, made and owned by the page.
class TPrintTab : public TabPage
{
    Q_OBJECT
public:
    TPrintTab(TabHost& host, labels::Printers& printers, QWidget* parent = nullptr);

    LabelPrintController& printing() const { return *m_printing; }

    // The stored EAN-13 of the participant (of the program when no INN is known) and the
    // print settings.
    void startUp(const IniFile& ini) override;
    void followTable(bool filled) override;
    // Activation: the printer list rebuilt from scratch, the stored printer chosen.
    void fillPrinters(const IniFile& ini);
    void setRangeEnd(int rows);
    void setFirstLabelNumber(const QString& number);

    // The controls the print run reads.
    QComboBox* cbRazm;
    QComboBox* cbPrint;
    QLineEdit* edN;
    QLineEdit* edK;
    QCheckBox* cbNom;
    QLineEdit* edFirstNMB;
    QCheckBox* cbView;
    QCheckBox* cbOstatki;
    QCheckBox* cbCZ;
    QWidget* pEAN13;
    QCheckBox* cbEAN13;
    QLineEdit* edEan13;
    QPushButton* sbEANParam;
    QWidget* pOstatki;
    QComboBox* cbGender;
    QComboBox* cbProduction;
    QCheckBox* cbOstat1;
    QComboBox* cbKTN;
    QPushButton* btnPrint;
    QPushButton* sbEditLayout;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void previewShown(bool on);

    labels::Printers& m_printers;
    QWidget* pRazm;
    QList<QWidget*> m_printerAndRange; // hidden while the preview is chosen
    LabelPrintController* m_printing;
};
