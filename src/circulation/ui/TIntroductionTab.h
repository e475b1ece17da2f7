#pragma once
#include "codes/ui/TabPage.h"

#include "circulation/Introduction.h"

#include <functional>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
namespace gismt {
class GisSession;
}

// "Ввод в оборот": the kind of introduction, its fields, the upload file and its sending.
class TIntroductionTab : public TabPage
{
    Q_OBJECT
public:
    explicit TIntroductionTab(TabHost& host, QWidget* parent = nullptr);
    void startUp(const IniFile& ini) override;
    void followTable(bool filled) override;
    void followToken(bool on, bool haveToken) override;

    void setGisSession(gismt::GisSession* session) { m_gis = session; }
    // The window tints and focuses its INN field after a refusal of the INN.
    std::function<void(bool tint)> innRefused;
    // The TN VED a report found for the codes.
    void setTnved(const QString& code);
    // "?" beside the TN VED field: the window opens the TN VED reference tree.
    std::function<void()> openTnvedPicker;
    // A code picked in that tree; hint: its parent node's text, two blanks, its own.
    void setTnvedChoice(const QString& code, const QString& hint);

    void cbVvodVidChange();
    void btnVvodOborotXMLClick();
    void btnGisSendVvodClick();
    circulation::IntroFields fields() const;

private:
    void focusField(int field, bool tint);
    void applyButtons();

    gismt::GisSession* m_gis = nullptr;
    bool m_filled = false;
    bool m_token = false;
    QComboBox* cbVvodVid;
    QLabel* lbDateVvod;
    QDateEdit* DateVvod;
    QLineEdit* edTnVED;
    QComboBox* cbSertSootv;
    QLineEdit* edSertSootv;
    QDateEdit* DateSertSootv;
    QLineEdit* edFTS;
    QDateEdit* dtFTS;
    QLineEdit* edNameTovar;
    QComboBox* cbTrans;
    QLineEdit* eExportInn;
    QLineEdit* eNameInn;
    QLineEdit* edPDNamber;
    QDateEdit* PDDate;
    QComboBox* cbTipZakaz;
    QWidget* pDate;
    QWidget* pTnved;
    QWidget* pSert;
    QWidget* pFts;
    QWidget* pName;
    QWidget* pCross;
    QPushButton* btnVvodOborotXML;
    QPushButton* btnGisSendVvod;
};
